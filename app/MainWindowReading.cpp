// The window's answer to a project being read: the cover and the progress strip while the reader
// works, a message when it fails.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "app/SolvenarOvershadowForm.h"
#include "app/WelcomePage.h"
#include "canvas/vGLWidget.h"
#include "model/AppLog.h"
#include "project/ProjectFormat.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"
#include "qmlbridge/vDataServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

QString MainWindow::readErrorReason(int code)
{
    switch (code) {
    case 3:
        return tr("The file is damaged: a stored object could not be read.");
    case 4:
        return tr("The file holds content this version cannot use.");
    case 5:
        return tr("The file cannot be opened or is not a project.");
    default:
        return tr("The file could not be read (error %1).").arg(code);
    }
}

void MainWindow::_project_reader_started(vProjectReader *)
{
    on_actionSelectorTool_triggered();
    readingProject = true;
    _validate_actions();
    _update_status_bar();
    _show_overshadow(true);
}

void MainWindow::_project_reader_progress(vProjectReader *reader, int percent)
{
    _show_overshadow(true);
    if (overlay && reader)
        overlay->setMessage(tr("Reading %1").arg(QFileInfo(reader->fileName()).fileName()),
                            percent);
    layoutStatusBar(true);
    progressStrip->show();
    QCoreApplication::processEvents();
}

void MainWindow::_project_reader_finished(vProjectReader *)
{
    readingProject = false;
    progressStrip->hide();
    _update_status_bar();
    _hide_overshadow();
    QPointer<vDataServer> server(dataServer);
    QTimer::singleShot(100, this, [server] {
        if (server)
            server->buildControls();
    });
}

void MainWindow::_project_reader_error(vProjectReader *reader, int code)
{
    readingProject = false;
    progressStrip->hide();
    _update_status_bar();
    const QString file = reader ? reader->fileName() : QString();
    appendLog(QStringLiteral("%1 read error %2").arg(file).arg(code));
    if (reader)
        QTimer::singleShot(100, reader, &QObject::deleteLater);
    _hide_overshadow();
    // The log alone left the user looking at an unchanged window with no idea why.
    showWarning(
        this, tr("Open"),
        tr("%1 could not be read.\n%2").arg(QDir::toNativeSeparators(file), readErrorReason(code)));
}

void MainWindow::_read_project_request(QString name)
{
    if (!projectHandler->maybeSave())
        return;
    if (!projectHandler->openProject(name))
        showWarning(this, tr("Open"), projectOpenRefusal(name));
    on_actionSelectorTool_triggered();
}

void MainWindow::_show_overshadow(bool showGear)
{
    if (overlay)
        return;
    overlay = new SolvenarOvershadowForm(showGear, this);
    placeOverlay();
    overlay->show();
    overlay->raise();
    if (ui->stackedWidget->currentIndex() == 0)
        ui->welcomePage->hide();
    overlayGeometryTimer.start();
}

void MainWindow::_hide_overshadow()
{
    overlayGeometryTimer.stop();
    if (overlay) {
        overlay->fadeOutAndDelete();
        overlay = nullptr;
    }
    if (ui->stackedWidget->currentIndex() == 0)
        ui->welcomePage->show();
    canvas->setFocus(Qt::OtherFocusReason);
}

void MainWindow::_work_progress(const QString &text, int percent)
{
    const bool shownBefore = overlay && overlay->message() == text;
    if (!overlay)
        _show_overshadow(true);
    if (!overlay)
        return;
    overlay->setMessage(text, percent);
    if (shownBefore) {
        // The work goes on with the document held for reading: events run now could change it
        // under the writer. Only the cover is painted again, at once.
        overlay->repaint();
        return;
    }
    // The work holds the event loop: no fade would run and nothing would be painted. The cover is
    // dimmed at once, and what lay under a closed dialog is drawn again with it, before the work
    // goes on.
    overlay->showDimmedNow();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void MainWindow::_work_finished()
{
    _hide_overshadow();
}

void MainWindow::_exported(const QString &fileName)
{
    statusBar()->showMessage(tr("Exported %1").arg(QDir::toNativeSeparators(fileName)), 4000);
}

void MainWindow::_on_adjust_geometry_overshadow_timer()
{
    placeOverlay();
}

void MainWindow::placeOverlay()
{
    if (!overlay)
        return;
    overlay->setGeometry(SolvenarOvershadowForm::coverRect(this));
    overlay->raise();
}

void MainWindow::_document_installed(TGraphicsBase)
{
    _update_status_bar();
}
