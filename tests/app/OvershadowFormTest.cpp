#include "app/SolvenarOvershadowForm.h"
#include "tests/app/ScreenGrab.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QQuickView>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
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

// Once the work is over the cover only fades: a click given meanwhile is the window's. And the
// fade's animation may not advance at all (in the program it waits on the frames of QML windows,
// which drew none for seconds while the cover lay invisible over the page and took the first
// click on it): the cover still goes when its fade should have ended.
TEST(OvershadowFormTest, AFadingCoverLetsClicksThroughAndGoesWhenItsFadeStalls)
{
    CoveredWindow covered(false);
    covered.client->setFocusPolicy(Qt::ClickFocus);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    int presses = 0;
    struct PressCount : QObject
    {
        explicit PressCount(int &count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::MouseButtonPress;
            return false;
        }
        int &count;
    } pressCount(presses);
    covered.client->installEventFilter(&pressCount);
    const QPoint inClient = covered.client->geometry().center();

    auto *form = new SolvenarOvershadowForm(false, &covered.window);
    form->setGeometry(SolvenarOvershadowForm::coverRect(&covered.window));
    form->show();
    form->raise();
    form->showDimmedNow();
    QTest::mouseClick(covered.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, inClient);
    EXPECT_EQ(presses, 0) << "the shown cover let a click through";
    EXPECT_EQ(covered.window.focusWidget(), form);

    // Animations advance only when this driver is told to, which it never is.
    QAnimationDriver stalled;
    stalled.install();
    QPointer<SolvenarOvershadowForm> fading(form);
    QElapsedTimer clock;
    clock.start();
    form->fadeOutAndDelete();
    QTest::mouseClick(covered.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, inClient);
    EXPECT_EQ(presses, 1) << "the fading cover took the click";
    EXPECT_EQ(covered.window.focusWidget(), covered.client);
    QTest::qWait(SolvenarOvershadowForm::fadeOutMs / 2);
    ASSERT_FALSE(fading.isNull());
    // Where a QML window of an earlier test installed its own driver first, that one runs the fade.
    if (stalled.isRunning())
        EXPECT_EQ(fading->opacity(), SolvenarOvershadowForm::shownOpacity) << "no stall";
    QTRY_VERIFY_WITH_TIMEOUT(fading.isNull(), 5000);
    stalled.uninstall();
    EXPECT_GE(clock.elapsed(), SolvenarOvershadowForm::fadeOutMs);
}

TEST(OvershadowFormTest, CoversTheWholeClientAreaWhileTheStatusBarIsHidden)
{
    CoveredWindow covered(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    EXPECT_EQ(SolvenarOvershadowForm::coverRect(&covered.window), covered.window.rect());
}

// A cover is often deleted before its fade ends: a short save ends within the fade-in, a closing
// window takes the cover with it mid fade-out. The running fade must go with the form rather than
// keep animating the deleted form's effect until the process ends.
TEST(OvershadowFormTest, DeletingTheFormMidFadeDeletesTheRunningFade)
{
    for (const bool fadingOut : {false, true}) {
        SCOPED_TRACE(fadingOut ? "fading out" : "fading in");
        auto *form = new SolvenarOvershadowForm(false);
        if (fadingOut)
            form->fadeOutAndDelete();
        QPointer<QPropertyAnimation> running;
        for (QPropertyAnimation *fade : form->findChildren<QPropertyAnimation *>()) {
            if (fade->state() == QAbstractAnimation::Running)
                running = fade;
        }
        ASSERT_FALSE(running.isNull()) << "no running fade belongs to the form";
        delete form;
        EXPECT_TRUE(running.isNull());
    }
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

TEST(OvershadowFormTest, DrawsTheMessageAndTheProgressBarBelowTheCentre)
{
    CoveredWindow covered(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    auto *form = new SolvenarOvershadowForm(false, &covered.window);
    form->setGeometry(covered.window.rect());
    form->show();
    form->showDimmedNow();
    EXPECT_EQ(form->opacity(), SolvenarOvershadowForm::shownOpacity);
    form->setMessage(QStringLiteral("Saving astro.kvrx"), 50);
    EXPECT_EQ(form->message(), QStringLiteral("Saving astro.kvrx"));
    EXPECT_EQ(form->percent(), 50);

    const QImage grab = form->grab().toImage();
    grab.save(testArtifactPath(QStringLiteral("overlay"), QStringLiteral("message.png")));
    const QColor plain = grab.pixelColor(5, 5);
    // The text's line starts 64 pixels below the centre; some of its pixels differ from the cover.
    const int textTop = form->height() / 2 + 64;
    const int lineHeight = QFontMetrics(QFont(form->font().family(), 14)).height();
    bool textSeen = false;
    for (int y = textTop; y < textTop + lineHeight && !textSeen; ++y)
        for (int x = form->width() / 4; x < form->width() * 3 / 4 && !textSeen; ++x)
            textSeen = grab.pixelColor(x, y) != plain;
    EXPECT_TRUE(textSeen);
    // The bar below the text: filled on its left half, empty on its right.
    int barRow = -1;
    for (int y = textTop + lineHeight; y < form->height() && barRow < 0; ++y)
        if (grab.pixelColor(form->width() / 2 - 20, y) != plain)
            barRow = y;
    ASSERT_GE(barRow, 0);
    const QColor filled = grab.pixelColor(form->width() / 2 - 20, barRow + 3);
    const QColor empty = grab.pixelColor(form->width() / 2 + 20, barRow + 3);
    // The grab keeps the cover's opacity as alpha; the colours are the drawn ones.
    EXPECT_TRUE(colourNear(filled, QColor(0xa4, 0xcd, 0xfd), 2)) << filled.name().toStdString();
    EXPECT_NE(empty, filled);
    EXPECT_NE(empty, plain);
    delete form;
}

// A QML view in a dock is a native window above every widget: the cover puts a dimmed picture of
// it in its place and hides it while it is shown, so it neither shows bright nor takes clicks.
TEST(OvershadowFormTest, CoversTheQmlViewsOfTheDocks)
{
    QTemporaryDir folder;
    const QString qml = folder.filePath(QStringLiteral("Panel.qml"));
    {
        QFile file(qml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick 2.0\nRectangle { color: \"#f0e010\" }\n");
    }
    CoveredWindow covered(false);
    auto *view = new QQuickView;
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl::fromLocalFile(qml));
    ASSERT_EQ(view->status(), QQuickView::Ready);
    auto *dock = new QDockWidget(QStringLiteral("Layers"), &covered.window);
    QWidget *container = QWidget::createWindowContainer(view, dock);
    container->setMinimumSize(160, 200);
    dock->setWidget(container);
    covered.window.addDockWidget(Qt::RightDockWidgetArea, dock);
    covered.window.resize(600, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    int presses = 0;
    struct PressCount : QObject
    {
        explicit PressCount(int &count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++count;
            return false;
        }
        int &count;
    } pressCount(presses);
    view->installEventFilter(&pressCount);

    const QPoint inPanel = container->mapTo(&covered.window, container->rect().center());
    const QColor panelColour(0xf0, 0xe0, 0x10);
    const QImage before = grabScreenUntil(&covered.window, [&](const QImage &grab) {
        return grab.pixelColor(inPanel) == panelColour;
    });
    ASSERT_EQ(before.pixelColor(inPanel), panelColour);

    auto *form = new SolvenarOvershadowForm(false, &covered.window);
    form->setGeometry(SolvenarOvershadowForm::coverRect(&covered.window));
    form->show();
    form->raise();
    EXPECT_EQ(form->coveredPanelCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(form->opacity(), SolvenarOvershadowForm::shownOpacity, 500);
    const QColor dimmed = coveredColour(panelColour);
    const QImage after = grabScreenUntil(&covered.window, [&](const QImage &grab) {
        return colourNear(grab.pixelColor(inPanel), dimmed, 3);
    });
    after.save(testArtifactPath(QStringLiteral("overlay"), QStringLiteral("dock-covered.png")));
    EXPECT_TRUE(colourNear(after.pixelColor(inPanel), dimmed, 3))
        << after.pixelColor(inPanel).name().toStdString() << " for "
        << dimmed.name().toStdString();

    // A click where the panel lies, sent through the X server as a user's is.
    const QPoint global = covered.window.mapToGlobal(inPanel);
    QProcess click;
    click.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                 QString::number(global.x()), QString::number(global.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(click.waitForFinished(10000));
    QTest::qWait(200);
    EXPECT_EQ(presses, 0);

    QPointer<SolvenarOvershadowForm> fading(form);
    form->fadeOutAndDelete();
    // Back at once: a click on the panel right after the work is the panel's.
    EXPECT_TRUE(view->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(fading.isNull(), 800);
    EXPECT_TRUE(view->isVisible());
    const QImage uncovered = grabScreenUntil(&covered.window, [&](const QImage &grab) {
        return grab.pixelColor(inPanel) == panelColour;
    });
    EXPECT_EQ(uncovered.pixelColor(inPanel), panelColour);
}
