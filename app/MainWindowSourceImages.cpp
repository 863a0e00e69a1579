/*
 * Lets the user choose the picture behind one of four links of the selected object and records the
 * choice for undo. The four action slots differ only in the link number they pass to
 * editPropertySourcePicture. That method finds a starting picture, runs the dialog, sets the link
 * under a document hold, then pushes the command and asks for a render.
 */
#include "app/MainWindow.h"

#include "app/SourceImagesForm.h"
#include "canvas/vGLWidget.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "project/UndoCommands.h"

namespace {

// An object without a picture under this link cannot be edited here.
constexpr quint32 OwnSourcePicture = 0x11000100u;

QString stepTitle(int linkId)
{
    switch (linkId) {
    case 0x11000101:
        return MainWindow::tr("Continuity picture");
    case 0x11000102:
        return MainWindow::tr("Bas-relief picture");
    case 0x11000103:
        return MainWindow::tr("Thickness picture");
    case 0x11000104:
        return MainWindow::tr("Dashes picture");
    default:
        return MainWindow::tr("Source picture");
    }
}

} // namespace

void MainWindow::editPropertySourcePicture(int linkId)
{
    if (!canvas || !canvas->hasSingleSelection())
        return;
    const vxGraphics object = canvas->firstSelected();
    auto *holder = dynamic_cast<GraphicsBaseData *>(object.data());
    vxGraphics source;
    if (!holder || !holder->link(OwnSourcePicture, source) || !source)
        return;
    vxGraphics linked;
    holder->link(quint32(linkId), linked);
    // The picture already linked comes first. Without one, an object with all the TemplateFamily
    // bits starts from its source picture; others stop here.
    vxGraphics start = linked;
    if (!start && (object->classId() & ClassIds::TemplateFamily) == ClassIds::TemplateFamily)
        start = source;
    if (!start)
        return;

    SourceImagesForm dialog(this);
    dialog.setPicture(start, PictData::processing(start));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const vxGraphics result = dialog.result();
    // Applied unchanged, the dialog gives back the picture it was opened with: the object reads
    // the same picture as before, so there is nothing to record.
    if (result == linked || (!linked && result == start))
        return;
    // Created before setLink, while the object still has its old link; storeAfterState must follow
    // the change.
    auto *step = new commChangeObject(stepTitle(linkId), object, canvas);
    {
        // A render pass may be reading the pictures: it leaves the tree before they change.
        DocumentGuard::Hold hold;
        holder->setLink(quint32(linkId), result);
        object->markChanged();
        step->storeAfterState();
    }
    canvas->pushUndoCommand(step, true);
    emit vEnvironment::instance()->startRender();
}

void MainWindow::on_actionContinuity_triggered()
{
    editPropertySourcePicture(0x11000101);
}

void MainWindow::on_actionBasrelief_triggered()
{
    editPropertySourcePicture(0x11000102);
}

void MainWindow::on_actionThickness_triggered()
{
    editPropertySourcePicture(0x11000103);
}

void MainWindow::on_actionDashes_triggered()
{
    editPropertySourcePicture(0x11000104);
}
