#include "app/DlgAbout.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSysInfo>
#include <QTest>

// The About box shown on the display and driven by mouse input.

namespace {

class AboutBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // Shows the box and waits until it is on screen, as exec would show it.
    static void show(DlgAbout &box)
    {
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
};

TEST_F(AboutBoxTest, ShowsProductVersionPlatformAndBuild)
{
    DlgAbout box(nullptr);
    show(box);
    auto *version = box.findChild<QLabel *>(QStringLiteral("labelVersion"));
    auto *build = box.findChild<QLabel *>(QStringLiteral("labelBuild"));
    ASSERT_TRUE(version && build);

    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Tessarin 2.1 ")));
    const QString platform = version->text().mid(QStringLiteral("Tessarin 2.1 ").size());
    EXPECT_FALSE(platform.isEmpty());
    EXPECT_NE(platform, QStringLiteral("Win"));
    EXPECT_EQ(platform, DlgAbout::platformName());
#ifdef Q_OS_LINUX
    EXPECT_EQ(QSysInfo::kernelType(), QStringLiteral("linux"));
    EXPECT_EQ(platform, QStringLiteral("Linux"));
#endif
    EXPECT_EQ(build->text(), QStringLiteral("Build 17052017"));

    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.size(), QSize(326, 486));
    const QImage grab = box.grab().toImage();
    EXPECT_EQ(grab.size(), QSize(326, 486));
    grab.save(testArtifactPath(QStringLiteral("about"), QStringLiteral("about.png")));
    // The icon is painted at the top: not one flat colour there.
    const QImage top = grab.copy(0, 0, grab.width(), grab.height() / 3);
    bool varied = false;
    for (int y = 0; y < top.height() && !varied; y += 3) {
        for (int x = 0; x < top.width() && !varied; x += 3)
            varied = top.pixel(x, y) != top.pixel(0, 0);
    }
    EXPECT_TRUE(varied);
}

// A click anywhere closes the box, on the texts as well as on the background.
TEST_F(AboutBoxTest, ClickClosesWherever)
{
    for (const char *target : {"", "labelVersion", "labelBuild", "labelCopyright", "label"}) {
        SCOPED_TRACE(target);
        DlgAbout box(nullptr);
        show(box);
        QPoint at(5, box.height() - 5);
        if (*target) {
            auto *child = box.findChild<QWidget *>(QLatin1String(target));
            ASSERT_TRUE(child);
            at = child->mapTo(&box, child->rect().center());
        }
        QWidget *hit = box.childAt(at);
        QTest::mouseClick(hit ? hit : &box, Qt::LeftButton, Qt::NoModifier,
                          hit ? hit->mapFrom(&box, at) : at);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(AboutBoxTest, DragDoesNotClose)
{
    DlgAbout box(nullptr);
    show(box);
    const QPoint start(40, 40);
    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, start);
    // A move with the button held, as the window system delivers it during a drag.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 20),
                     box.mapToGlobal(start + QPoint(30, 20)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 20));
    EXPECT_TRUE(box.isVisible());

    // The next plain click still closes it.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AboutBoxTest, EscapeCloses)
{
    DlgAbout box(nullptr);
    show(box);
    box.activateWindow();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
