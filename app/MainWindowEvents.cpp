// Closing the window (the program's shut-down) and the keys and geometry changes the window
// answers itself.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "canvas/vGLWidget.h"
#include "model/PreviewedEdits.h"
#include "model/vEnvironment.h"
#include "presets/vGalleriesManager.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStackedWidget>

void MainWindow::togglePanels()
{
    // The welcome page has no panels: showing them would lay the workspace's docks over it.
    if (ui->stackedWidget->currentIndex() == 0)
        return;
    setUpdatesEnabled(false);
    const bool show = layersDock->isHidden();
    layersDock->setVisible(show);
    propertiesDock->setVisible(show);
    historyDock->setVisible(show);
    vGalleriesManager::instance()->setDocksVisible(show);
    setUpdatesEnabled(true);
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Qt spends Tab on moving the focus before any key handler sees it; here is where it
    // arrives from every widget of the window. The welcome page keeps Tab for its buttons.
    if (next && ui->stackedWidget->currentIndex() != 0) {
        togglePanels();
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Widgets that keep Tab for themselves (the canvas) pass it up unhandled.
    if (event->key() == Qt::Key_Tab) {
        togglePanels();
        event->accept();
    }
}

bool MainWindow::escapeCanvasEdit()
{
    if (contextMenu) {
        contextMenu->close();
        return true;
    }
    if (canvas->hasControl(0x1001003)) {
        // A pending transform is taken back and the frame stays; without one the frame goes.
        if (!cancelPreviewedEdits())
            canvas->removeControls(0x1001003);
        canvas->validateObjects();
        emit vEnvironment::instance()->updateWorkspace();
        return true;
    }
    if (canvas->hasControl(0x1001004)) {
        canvas->removeControls(0x1001004);
    } else if (canvas->accumulateSelection()) {
        canvas->unselectAll(true);
    } else {
        return false;
    }
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    return true;
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (applyTransformControl()) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (escapeCanvasEdit())
            return;
        break;
    default:
        break;
    }
    // Delete in a panel's text field edits the text, never the document.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        focusWidget() == canvas)
        deleteSelection();
    event->ignore();
}

void MainWindow::moveEvent(QMoveEvent *)
{
    placeOverlay();
}

void MainWindow::resizeEvent(QResizeEvent *)
{
    placeOverlay();
    // Only widths change here: the title, the resolution and the recent-files menu (whose
    // rebuild reads and rewrites the settings) stay as they are; the path is elided anew.
    layoutStatusBar(progressStrip->isVisible());
    if (!readingProject && !vProjectHandler::currentProjectFileName().isEmpty())
        pathLabel->setText(pathLabel->fontMetrics().elidedText(
            vProjectHandler::currentProjectFilePath(), Qt::ElideMiddle, pathLabel->width()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!projectHandler->maybeSave()) {
        event->ignore();
        return;
    }
    emit vEnvironment::instance()->applicationClosed();
    // The render thread reads the document that the teardown below starts to take apart: it is
    // stopped and waited for first (a running pass breaks off at its next check).
    projectHandler->breakRender();
    projectHandler->renderThread().stop();

    QSettings store("tessarin_config", "project_config");
    vEnvironment::saveWindowState(this, store);
    store.setValue("show_preview", previewDock->isVisible());
    store.setValue("show_history", historyDock->isVisible());
    store.setValue("show_advanced", advancedDock->isVisible());

    const QUrl empty(QStringLiteral("qrc:/qml/resources/qml/Empty.qml"));
    if (propertiesView)
        propertiesView->setSource(empty);
    if (layersView)
        layersView->setSource(empty);
    event->accept();
}
