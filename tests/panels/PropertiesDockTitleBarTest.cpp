// The properties dock's own title bar in a real dock of a shown main window, driven by clicks.
#include "panels/PropertiesDockTitleBar.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

bool showsIcon(QToolButton *button, const QIcon &icon)
{
    return button->icon().cacheKey() == icon.cacheKey();
}

} // namespace

TEST(PropertiesDockTitleBar, FloatsDocksAndClosesItsDock)
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("page")));
    auto *dock = new QDockWidget(QStringLiteral("Properties"), &window);
    dock->setWidget(new QLabel(QStringLiteral("properties")));
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    auto *bar = new PropertiesDockTitleBar(dock);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(dock->titleBarWidget(), bar);
    EXPECT_EQ(bar->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("Properties"));

    auto *floatButton = bar->findChild<QToolButton *>("floatButton");
    auto *closeButton = bar->findChild<QToolButton *>("closeButton");
    ASSERT_TRUE(floatButton && closeButton);
    EXPECT_TRUE(showsIcon(floatButton, PropertiesDockTitleBar::dockedIcon()));

    QSignalSpy topLevel(dock, &QDockWidget::topLevelChanged);
    QTest::mouseClick(floatButton, Qt::LeftButton);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(topLevel.size(), 1);
    EXPECT_TRUE(showsIcon(floatButton, PropertiesDockTitleBar::floatingIcon()));

    QTest::mouseClick(floatButton, Qt::LeftButton);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_TRUE(showsIcon(floatButton, PropertiesDockTitleBar::dockedIcon()));
    EXPECT_EQ(dock->parentWidget(), &window);

    // Floated from elsewhere (a double click, the host): the icon follows the dock.
    dock->setFloating(true);
    EXPECT_TRUE(showsIcon(floatButton, PropertiesDockTitleBar::floatingIcon()));
    dock->setFloating(false);

    ASSERT_TRUE(dock->isVisible());
    QTest::mouseClick(closeButton, Qt::LeftButton);
    EXPECT_FALSE(dock->isVisible());
}

// Without a dock, or once the dock is gone, the slots change nothing and do not crash.
TEST(PropertiesDockTitleBar, WithoutADockItsSlotsDoNothing)
{
    PropertiesDockTitleBar orphan(nullptr, QStringLiteral("none"));
    for (const char *slot : {"_close_dock", "_flat_dock", "_refresh_properties"})
        EXPECT_TRUE(QMetaObject::invokeMethod(&orphan, slot)) << slot;
    EXPECT_TRUE(QMetaObject::invokeMethod(&orphan, "_top_level_changed", Q_ARG(bool, true)));
    EXPECT_TRUE(showsIcon(orphan.findChild<QToolButton *>("floatButton"),
                          PropertiesDockTitleBar::dockedIcon()));
}
