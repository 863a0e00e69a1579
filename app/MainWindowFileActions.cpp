// The File and Edit menus' commands and the editing commands that stand in no menu.

#include "app/MainWindow.h"

#include "app/DlgAbout.h"
#include "app/MainWindowForm.h"
#include "app/PictureFileCheck.h"
#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"
#include "presets/PictureIntake.h"
#include "project/ProjectFormat.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"
#include "strokes/SourcePictureVisitors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

// The patterns of a filter are separated by spaces: Qt's own dialog reads "(*.a;*.b;)" as one
// pattern that no file matches, and lists nothing but folders.
QString runFileDialog(QWidget *parent, const QString &caption, const QString &filter,
                      QFileDialog::FileMode mode, const QString &folder)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    // An empty result means that nothing was chosen, and both callers stop on it. ExistingFiles
    // mode lets the user pick several files; the first one is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

// Project formats are asked first, then the part after the last dot decides in lower case:
// "scan.v2.PNG" gives "png" and so OpenPicture. For pictures the name alone counts here; openFile
// finds out whether the contents can be read.
MainWindow::OpenKind MainWindow::openKindOf(const QString &path)
{
    if (projectFormatOf(path) != ProjectFormat::None)
        return OpenProject;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
        suffix == QLatin1String("jpeg") || suffix == QLatin1String("bmp"))
        return OpenPicture;
    return OpenNothing;
}

void MainWindow::on_actionNew_triggered()
{
    // Asked before anything changes: on false the open document, the tool in use and a running
    // render stay as they are.
    if (!projectHandler->maybeSave())
        return;
    on_actionSelectorTool_triggered();
    projectHandler->breakRender();
    emit vEnvironment::instance()->actionWizardRequest(true);
}

void MainWindow::on_actionOpen_triggered()
{
    // The question about unsaved changes comes before the file dialog, so nobody picks a file in
    // vain.
    if (!projectHandler->maybeSave())
        return;
    QSettings store("tessarin_config", "project_config");
    const QString path = runFileDialog(
        this, tr("Open"),
        tr("All (*.tzpx *.kvrx *.kvr *.tzp *.bmp *.png *.jpg *.jpeg);;Engraving Projects "
           "(*.tzpx *.kvrx *.kvr *.tzp);;Images (*.bmp *.png *.jpg *.jpeg)"),
        QFileDialog::ExistingFiles, store.value("projects_path", QString()).toString());
    if (path.isEmpty())
        return;
    // The same store goes along, so that openFile can remember the folder for the next dialog.
    openFile(path, store);
    // Runs after a refused file too, since openFile reports no result.
    on_actionSelectorTool_triggered();
}

void MainWindow::openFile(const QString &path, QSettings &store)
{
    // One branch by the lower-cased suffix: a case-sensitive pattern missed "A.PNG" and could
    // match a folder name, running both the project reader and the wizard on one file.
    switch (openKindOf(path)) {
    case OpenProject:
        // Remembered before the open is tried, so the next dialog starts in this folder even if
        // the project is refused.
        store.setValue("projects_path", QFileInfo(path).path());
        // An open that did nothing and said nothing left the user before an unchanged window.
        if (!projectHandler->openProject(path))
            showWarning(this, tr("Open"), projectOpenRefusal(path));
        break;
    case OpenPicture: {
        QImage image;
        QString reason;
        QString damage;
        // Three outcomes: an unreadable file ends here, a picture that pageRefusal turns down ends
        // below, and a damaged picture that still decoded gets a warning and goes on to the
        // wizard.
        if (!readCheckedPicture(path, image, reason, &damage)) {
            showWarning(
                this, tr("Open"),
                tr("%1 could not be read.\n%2").arg(QDir::toNativeSeparators(path), reason));
            return;
        }
        const QString tooSmall = PictureIntake::pageRefusal(image);
        if (!tooSmall.isEmpty()) {
            showWarning(
                this, tr("Open"),
                tr("%1 cannot start a project.\n%2").arg(QDir::toNativeSeparators(path), tooSmall));
            return;
        }
        if (!damage.isEmpty())
            showWarning(this, tr("Open"),
                        tr("%1 is damaged: parts of the picture may be missing or grey.\nThe "
                           "decoder reports: %2")
                            .arg(QDir::toNativeSeparators(path), damage));
        // Reached once the picture has passed both checks, so a refused file does not move the
        // remembered folder. Place Image reads and writes the same key.
        store.setValue("source_image_path", QFileInfo(path).absolutePath());
        emit vEnvironment::instance()->actionWizardExec(true, image);
        break;
    }
    case OpenNothing:
        showWarning(this, tr("Open"),
                    tr("%1 is neither a project nor a picture this program reads.")
                        .arg(QDir::toNativeSeparators(path)));
        break;
    }
}

void MainWindow::on_actionSave_triggered()
{
    projectHandler->saveProject();
}

void MainWindow::on_actionSave_As_triggered()
{
    projectHandler->saveProjectAs();
}

void MainWindow::on_actionExport_triggered()
{
    projectHandler->exportProject();
}

void MainWindow::on_actionSave_Image_triggered()
{
    projectHandler->saveImage();
}

void MainWindow::on_actionAbout_triggered()
{
    DlgAbout box(this);
    box.exec();
}

void MainWindow::on_actionUndo_triggered()
{
    canvas->undo();
}

void MainWindow::on_actionRedo_triggered()
{
    canvas->redo();
}

void MainWindow::on_actionCopy_AICB_triggered()
{
    projectHandler->copyAICB();
}

void MainWindow::on_actionDelete_triggered()
{
    deleteSelection();
}

void MainWindow::on_actionBring_to_Front_triggered()
{
    _send_front();
}

void MainWindow::on_actionBring_Forward_triggered()
{
    _move_up();
}

void MainWindow::on_actionSend_to_Back_triggered()
{
    _send_back();
}

void MainWindow::on_actionSend_Backward_triggered()
{
    _move_down();
}

void MainWindow::on_actionClear_All_triggered()
{
    // A null group has to be caught here, because accept() is called through it below.
    const vxGraphics selection = canvas->selectionGroup(false);
    if (!selection)
        return;
    ClearSourceImages clear;
    selection->accept(&clear);
}

void MainWindow::on_actionPlace_Image_triggered()
{
    QSettings store("tessarin_config", "project_config");
    QString folder =
        store.value("source_image_path", QCoreApplication::applicationDirPath()).toString();
    // The default above serves a missing key. A stored folder that has since been deleted, or
    // whose drive is not mounted, fails isDir(), and the dialog then starts in the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString path = runFileDialog(
        this, tr("Load image"),
        tr("All Images (*.bmp *.png *.jpg *.jpeg);;Image Files (*.bmp);;PNG Files (*.png);;Jpeg "
           "(*.jpg *.jpeg)"),
        QFileDialog::ExistingFile, folder);
    if (path.isEmpty())
        return;
    // Stored before loading, so the folder is kept whatever becomes of the file.
    store.setValue("source_image_path", QFileInfo(path).absolutePath());
    _load_image(path);
}
