#pragma once

// The real main window on the display for a test of its own: native dialogs off, every question
// of the project handler answered without a dialog (Discard, warnings dropped), no new-project
// wizard, and the window's stores cleared before and after. A fixture puts its document on the
// canvas in `install`, which runs once the window is shown.

#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <memory>

struct RealWindowFixture : ::testing::Test
{
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        clearStores();
        window = std::make_unique<MainWindow>();
        handler = vProjectHandler::instance();
        vProjectAskers askers;
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        askers.warn = [](const QString &) {};
        handler->setAskers(askers);
        setNewProjectWizardMaker(nullptr);
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        install();
    }
    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
        window.reset();
        clearStores();
    }
    static void clearStores()
    {
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    virtual void install() {}

    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    // The text of the step the history would undo next.
    QString topText() const
    {
        QUndoStack *stack = canvas()->undoStack();
        return stack->index() > 0 ? stack->text(stack->index() - 1) : QString();
    }

    std::unique_ptr<MainWindow> window;
    vProjectHandler *handler = nullptr;
};
