// What other parts of the program ask the window to do: colours chosen for objects, objects that
// arrive on the canvas, extra docks, the background picture, a picture loaded into a section and
// the one-step moves among siblings.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "app/PictureFileCheck.h"
#include "canvas/vGLWidget.h"
#include "model/AppLog.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/PropertyCaptions.h"
#include "project/UndoCommands.h"
#include "strokes/SourcePictureVisitors.h"

#include <QColorDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace {

constexpr quint32 colorProperty = 0x2040000u;
constexpr quint32 sectionMask = 0x1000182u;

// True only when every bit of the mask is set, not just some of them: with sectionMask 0x1000182,
// an id of 0x1000082 lacks the 0x100 bit and fails. A null object gives false.
bool hasAllBits(const vxGraphics &object, quint32 mask)
{
    return object && (object->classId() & mask) == mask;
}

} // namespace

// The position is local to the dock that the panel number selects, and is turned into screen
// coordinates. For a panel other than 1 or 2 it is ignored and the dialog goes to the screen's
// origin.
QPoint MainWindow::colorDialogPosition(int panel, const QPoint &position) const
{
    if (panel == 1)
        return layersDock->mapToGlobal(position);
    if (panel == 2)
        return propertiesDock->mapToGlobal(position);
    return QPoint(0, 0);
}

// Leaves chosen untouched and returns false when the dialog is cancelled, so callers must test the
// result before they use the colour.
bool MainWindow::askColor(int panel, const QPoint &position, QRgb &chosen)
{
    QColorDialog dialog;
    // Qt's own dialog is a plain widget, so the move below decides where it opens; a platform
    // dialog may choose its own place.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.move(colorDialogPosition(panel, position));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.selectedColor().rgba();
    return true;
}

// The whole list goes into one command, so a single undo step covers every object that was
// coloured together. The colour travels as an unsigned integer in the variant.
void MainWindow::pushColor(QRgb colour, const QList<TGraphicsBase> &objects)
{
    const QString title = tr("edit %1").arg(propertyCaption(colorProperty).toLower());
    canvas->pushUndoCommand(
        new commSetProperty(title, colorProperty, QVariant(uint(colour)), objects, canvas), true);
}

void MainWindow::_change_color_request(TGraphicsBase object, int panel, QPoint position)
{
    QRgb colour = 0;
    if (askColor(panel, position, colour))
        pushColor(colour, {object});
}

void MainWindow::_change_colors_request(QList<TGraphicsBase> objects, int panel, QPoint position)
{
    QRgb colour = 0;
    if (!askColor(panel, position, colour))
        return;
    // The default strokes stand outside the document's history: they change at once.
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    QList<TGraphicsBase> undoable;
    // Only direct children of the default strokes are changed on the spot; everything else is
    // gathered for one undoable command.
    for (const vxGraphics &object : objects) {
        const auto *base = object.as<GraphicsBaseData>();
        if (defaults && base && base->parent() == defaults)
            object->setProperty(colorProperty, QVariant(uint(colour)));
        else
            undoable.append(object);
    }
    // With nothing but default strokes in the list there is nothing to undo, and an empty step
    // must not enter the history.
    if (!undoable.isEmpty())
        pushColor(colour, undoable);
}

// Docks are remembered by their widget. A second request for the same widget finds its dock and
// only shows or hides it; the title and the area count on the first request alone.
void MainWindow::_append_dock_widget_request(QString title, QWidget *widget,
                                             Qt::DockWidgetArea area, bool visible)
{
    QDockWidget *dock = appendedDocks.value(widget);
    if (!dock) {
        dock = new QDockWidget(title);
        // Named, so that the dock state saved at the close can hold it.
        dock->setObjectName(title);
        dock->setWidget(widget);
        appendedDocks.insert(widget, dock);
        addDockWidget(area, dock);
    }
    dock->setVisible(visible);
}

void MainWindow::_background_menu_triggered(QAction *action)
{
    QMenu *menu = ui->menuBackground;
    const bool blocked = menu->blockSignals(true);
    // The entries are made exclusive by hand: all are unticked, then the chosen one is ticked. The
    // menu's own signals are held back meanwhile, and their earlier blocked state is put back
    // afterwards.
    for (QAction *entry : menu->actions())
        entry->setChecked(false);
    action->setChecked(true);
    const int index = action->data().toInt();
    vxGraphics picture;
    // The entry's number counts from 1, so 1 takes sourcePictures.at(0). Zero, or a number past
    // the end of the list, leaves the picture null, and the canvas is then given no source
    // picture.
    if (index > 0 && index <= sourcePictures.size())
        picture = sourcePictures.at(index - 1);
    menu->blockSignals(blocked);
    canvas->setSourcePicture(picture);
    emit vEnvironment::instance()->updateWorkspace();
}

// The answer comes back through the pointer, so the sender must wait for this slot: the connection
// has to be a direct one. A null pointer still asks the question but drops the reply.
void MainWindow::_change_section_src_pict_request(bool *answer)
{
    const auto button = QMessageBox::question(
        this, QStringLiteral("Workspace"), QStringLiteral("Change current section source image ?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer)
        *answer = button == QMessageBox::Yes;
}

void MainWindow::_curve_control_deactivated()
{
    // setChecked does not emit triggered, so clearing the tick does not run the action's triggered
    // handler.
    ui->actionFrame_Control->setChecked(false);
}

void MainWindow::_focus_changed(QWidget *, QWidget *)
{
    // Which widgets lost and gained the focus does not matter. Each change of focus is taken as an
    // occasion to work out all actions afresh, Paste included.
    _validate_actions();
}

// Climbs the parent links from the active layer until a section is met. Running past the root
// leaves section null and returns false; without an active layer section is not touched at all.
bool MainWindow::sectionForPicture(vxGraphics &section) const
{
    vxGraphics layer;
    if (!canvas->activeLayer(layer))
        return false;
    // A working or legacy layer has no picture of its own: the picture goes to the section that
    // holds it, which the strokes inside sample anyway.
    while (layer && !hasAllBits(layer, sectionMask))
        layer = layer.as<GraphicsBaseData>()->parent();
    section = layer;
    return !section.isNull();
}

// Everything that can fail comes first: the layer, its section, the file and the memory for the
// picture. The section is changed only after all of these have succeeded, so a failed load leaves
// the document as it was.
void MainWindow::_load_image(QString path)
{
    vxGraphics layer;
    if (!canvas->activeLayer(layer))
        return;
    vxGraphics section;
    if (!sectionForPicture(section)) {
        showWarning(this, tr("Place Image"),
                    tr("The active layer belongs to no section that could "
                       "take a picture."));
        return;
    }
    QImage image;
    QString reason;
    if (!readCheckedPicture(path, image, reason)) {
        appendLog(QStringLiteral("Can't open ") + path);
        showWarning(this, tr("Place Image"),
                    tr("%1 could not be read.\n%2").arg(QDir::toNativeSeparators(path), reason));
        return;
    }

    double h = 0.0;
    double v = 0.0;
    const vxGraphics composite = DocumentData::docPict(canvas->document());
    if (composite) {
        h = PictData::hResolution(composite);
        v = PictData::vResolution(composite);
    }
    // The resolution of the document's picture wins, so that a new picture lies at the same scale;
    // the file's own is used for an axis where that is missing or not positive. It is counted in
    // pixels per point: a file of 300 dpi gives 300 / 72, about 4.17. Written as a negation, the
    // test also catches a value that is not a number.
    if (!(h > 0.0))
        h = image.physicalDpiX() / 72.0;
    if (!(v > 0.0))
        v = image.physicalDpiY() / 72.0;

    const vxGraphics picture = BigPictData::create(image, h, v);
    if (!picture) {
        showWarning(this, tr("Place Image"), tr("There is not enough memory for this picture."));
        return;
    }
    picture->caption = QFileInfo(path).fileName();
    picture->markChanged();
    PictData::setOpacity(picture, 0.5);
    LrSectionData::setSourcePict(section, picture);
    picture->locked = true;
    // Marked a second time because the lock was set after the first mark.
    picture->markChanged();

    NeedRenderAll renderAll;
    section->accept(&renderAll);
    canvas->setActiveLayer(section);
    canvas->addViewOptions(8 | 16);
    canvas->validateObjects();
    _update_status_bar();
    canvas->zoomToRect(picture.as<GraphicsBaseData>()->boundingRect());
    emit vEnvironment::instance()->sourcePictChanged();
    setSourceImageVisible(true);
}

void MainWindow::moveAmongSiblings(int indexFromFront, const QString &title)
{
    emit vEnvironment::instance()->requestReorder(reorderParent, {reorderObject}, indexFromFront,
                                                  title);
}

// Gives -1 when no object was captured or it has no parent.
int MainWindow::reorderIndex() const
{
    const auto *object = reorderObject.as<GraphicsBaseData>();
    if (!object || !object->parent())
        return -1;
    return object->parent().as<GraphicsBaseData>()->indexOf(reorderObject);
}

void MainWindow::_move_up()
{
    // The reorder command inserts at a slot of the list as it was before the object left it;
    // the slot just behind the object itself (n - i - 1) would put it back where it was. One
    // step forward is the slot after its next sibling.
    const int n = reorderParent ? reorderParent.as<GraphicsBaseData>()->childCount() : 0;
    // With 5 children and the object at index 2, the slot is 5 - 2 - 2 = 1. For the front object
    // the sum would be -1, which qMax turns into 0, the very front.
    moveAmongSiblings(qMax(0, n - reorderIndex() - 2), QStringLiteral("Bring Forward"));
}

void MainWindow::_move_down()
{
    const int n = reorderParent ? reorderParent.as<GraphicsBaseData>()->childCount() : 0;
    // Slot n - i lies directly behind the object and would not move it, so one step back is one
    // further: with 5 children and the object at index 2, slot 4. _validate_actions disables Send
    // Backward for the rearmost child.
    moveAmongSiblings(n - reorderIndex() + 1, QStringLiteral("Send Backward"));
}

void MainWindow::_objects_arrived(QList<TGraphicsBase> objects)
{
    vxGraphics layer;
    if (!canvas->activeLayer(layer)) {
        // The arrivals are ours alone; a clone's parts hold it through their parent links, so
        // one that no layer takes is taken apart, or it stays.
        for (const vxGraphics &object : qAsConst(objects))
            object->dispose();
        return;
    }
    for (const vxGraphics &object : objects) {
        // Each arrival is visited by the cleaner before its command puts it into the layer, and
        // each gets a command of its own.
        SourceImageCleaner cleaner;
        object->accept(&cleaner);
        canvas->pushUndoCommand(
            new commAddToModel(QStringLiteral("add item"), layer, object, canvas), true);
    }
    canvas->selectObjects(objects, true);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

// Returns true when a transform control was found. The 0x1001003 control is applied and removed
// here; a 0x1001004 control is only reported and stays on the canvas.
bool MainWindow::applyTransformControl()
{
    if (!canvas->hasControl(0x1001003))
        return canvas->hasControl(0x1001004);
    auto *hub = vEnvironment::instance();
    // Sent while the control is still on the canvas, so that whoever applies the changes can still
    // reach it. The removal has to come after.
    emit hub->applyChanges();
    canvas->removeControls(0x1001003);
    canvas->validateObjects();
    emit hub->updateWorkspace();
    emit hub->transformDeactivated();
    emit hub->transactionFinished();
    if (toolToRestore > 0) {
        const int tool = toolToRestore;
        // Cleared before the switch, so that whatever setToolByType sets off finds no tool left to
        // restore.
        toolToRestore = -1;
        canvas->setToolByType(tool);
    }
    emit hub->startRender();
    return true;
}

void MainWindow::_fit_to_zoom_update_workspace()
{
    canvas->zoomToFit();
    setSourceImageVisible(true);
}

bool MainWindow::_is_empty_project()
{
    // Unsaved changes make the project count as not empty, even when there is no document.
    if (canvas->isModified())
        return false;
    return canvas->document().isNull();
}
