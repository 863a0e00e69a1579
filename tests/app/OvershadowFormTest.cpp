#include "app/SolvenarOvershadowForm.h"
#include "tests/app/ScreenGrab.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

// The cover on a window shown on the display: how it fades, what the screen shows through it and
// when the gear starts.

namespace {

// A window whose client area is a flat colour, so the dimmed colour can be computed.
struct CoveredWindow
{
    QMainWindow window;
    QLabel *client = new QLabel;

    explicit CoveredWindow(bool statusBarShown)
    {
        client->setAutoFillBackground(true);
        client->setStyleSheet(QStringLiteral("background-color: #20a040;"));
        window.setCentralWidget(client);
        window.statusBar()->setStyleSheet(QStringLiteral("background-color: #c03030;"));
        window.statusBar()->setMinimumHeight(20);
        window.statusBar()->setVisible(statusBarShown);
        window.resize(400, 300);
        window.show();
    }
};

} // namespace

TEST(OvershadowFormTest, DimsWhatLiesBeneathToEightyPercentAndLeavesAShownStatusBarUncovered)
{
    CoveredWindow covered(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    const QPoint inClient = covered.client->geometry().center();
    const QPoint inBar = covered.window.statusBar()->geometry().center();
    const QColor clientColour(0x20, 0xa0, 0x40);
    const QColor barColour(0xc0, 0x30, 0x30);
    const QImage before = grabScreenUntil(&covered.window, [&](const QImage &grab) {
        return grab.pixelColor(inClient) == clientColour && grab.pixelColor(inBar) == barColour;
    });
    ASSERT_EQ(before.pixelColor(inClient), clientColour);
    ASSERT_EQ(before.pixelColor(inBar), barColour);

    auto *form = new SolvenarOvershadowForm(false, &covered.window);
    form->setGeometry(SolvenarOvershadowForm::coverRect(&covered.window));
    form->show();
    form->raise();
    EXPECT_LT(form->opacity(), 0.05);
    EXPECT_EQ(form->geometry().bottom(), covered.window.statusBar()->geometry().top() - 1);

    QTest::qWait(100);
    EXPECT_GT(form->opacity(), 0.1);
    EXPECT_LT(form->opacity(), 0.75);
    QTRY_COMPARE_WITH_TIMEOUT(form->opacity(), SolvenarOvershadowForm::shownOpacity, 400);

    const QColor dimmed = coveredColour(clientColour);
    const QImage after = grabScreenUntil(&covered.window, [&](const QImage &grab) {
        return colourNear(grab.pixelColor(inClient), dimmed, 3) &&
               grab.pixelColor(inBar) == barColour;
    });
    after.save(testArtifactPath(QStringLiteral("overlay"), QStringLiteral("covered.png")));
    for (const QPoint &at : {inClient, QPoint(5, 5)})
        EXPECT_TRUE(colourNear(after.pixelColor(at), dimmed, 3))
            << at.x() << "," << at.y() << " " << after.pixelColor(at).name().toStdString()
            << " for " << dimmed.name().toStdString();
    EXPECT_EQ(after.pixelColor(inBar), barColour);

    QPointer<SolvenarOvershadowForm> fading(form);
    form->fadeOutAndDelete();
    QTest::qWait(150);
    ASSERT_FALSE(fading.isNull());
    EXPECT_GT(fading->opacity(), 0.1);
    EXPECT_LT(fading->opacity(), 0.7);
    QTRY_VERIFY_WITH_TIMEOUT(fading.isNull(), 600);
    const QImage uncovered = grabScreenUntil(&covered.window, [&](const QImage &grab) {
        return grab.pixelColor(inClient) == clientColour;
    });
    EXPECT_EQ(uncovered.pixelColor(inClient), clientColour);
}

TEST(OvershadowFormTest, CoversTheWholeClientAreaWhileTheStatusBarIsHidden)
{
    CoveredWindow covered(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    EXPECT_EQ(SolvenarOvershadowForm::coverRect(&covered.window), covered.window.rect());
}

TEST(OvershadowFormTest, GearStartsAfterOneSecondAndTurns)
{
    CoveredWindow covered(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    auto *form = new SolvenarOvershadowForm(true, &covered.window);
    form->setGeometry(covered.window.rect());
    form->show();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(800);
    EXPECT_FALSE(form->isGearStarted());
    QTRY_VERIFY_WITH_TIMEOUT(form->isGearStarted(), 1000);
    EXPECT_GE(clock.elapsed(), 950);
    const double angle = form->gearAngle();
    QTest::qWait(200);
    EXPECT_GT(form->gearAngle(), angle);

    // The gear is drawn in the middle: the centre's neighbourhood differs from the plain cover.
    const QImage grab = form->grab().toImage();
    grab.save(testArtifactPath(QStringLiteral("overlay"), QStringLiteral("gear.png")));
    const QPoint centre = form->rect().center();
    bool gearSeen = false;
    for (int dx = -40; dx <= 40 && !gearSeen; dx += 4)
        gearSeen = grab.pixelColor(centre + QPoint(dx, 0)) != grab.pixelColor(5, 5);
    EXPECT_TRUE(gearSeen);
}
