/*
 * Opens the real main window and checks that triggering a plug-in's action in its forms menu shows
 * that plug-in's dock, and that a second trigger hides it. The plug-ins are loaded first, and the
 * rosette editor is detached at the end because it outlives the window.
 */
#include "PluginTestFolder.h"

#include "app/MainWindow.h"
#include "project/NewProjectWizard.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace PluginTestFolder;

TEST(PluginMainWindow, TheFormsMenuSwitchesEachPluginsDock)
{
    path(); // registered before the window is made, as the program does at start
    // A window layout stored by an earlier run could change where the dock appears, so the
    // settings are emptied before and after.
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
    {
        MainWindow window;
        setNewProjectWizardMaker(nullptr);
        window.resize(1000, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        auto *forms = window.findChild<QMenu *>(QStringLiteral("menuForms"));
        ASSERT_TRUE(forms);
        const QList<QAction *> actions = forms->actions();
        ASSERT_EQ(actions.size(), 3);
        // The actions follow the order of the plug-in file names, and each carries its type id as
        // data.
        EXPECT_EQ(actions[0]->data().toUInt(), RosetteId);
        EXPECT_EQ(actions[1]->data().toUInt(), SpacedId);
        EXPECT_EQ(actions[2]->data().toUInt(), SquaresId);

        actions[0]->trigger();
        QWidget *editor = rosette()->widget();
        auto *dock = qobject_cast<QDockWidget *>(editor->parentWidget());
        ASSERT_TRUE(dock);
        EXPECT_EQ(dock->windowTitle(), QStringLiteral("Rosette"));
        EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        EXPECT_TRUE(dock->isVisible());
        actions[0]->trigger();
        EXPECT_FALSE(dock->isVisible());
        // The dock goes with the window; the plug-in's widget must not.
        dock->setWidget(nullptr);
        // A widget deletes its children, so an editor still parented inside the window would be
        // deleted at the end of this block.
        editor->setParent(nullptr);
        window.close();
    }
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
}
