/*
 * Turns the panels' requests into hub signals or into changes on the selected model items. The
 * three insert calls meet in requestReorder, which gathers the dragged objects, refuses a
 * destination inside one of them and leaves the move itself to the hub; canInsert runs the same
 * tests without moving anything. Requests that name an object find it through itemsById, so an
 * unknown id changes nothing. The halftone calls refill the providers afterwards.
 */
#include "qmlbridge/vDataServer.h"

#include "canvas/vGLWidget.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/ObjectRegistry.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDockWidget>
#include <QSettings>

#include <memory>

// Handles the actions that carry no state. The codes that need a checked flag fall to the default
// branch and do nothing; they belong to the overload below.
void vDataServer::doAction(int action)
{
    vEnvironment *hub = vEnvironment::instance();
    switch (action) {
    case AddLayer:
        emit hub->addLayer();
        break;
    case AddForm:
        emit hub->addForm();
        break;
    case AddTmpl:
        emit hub->addTemplate();
        break;
    case RemoveSelected:
        requestRemoveSelected();
        break;
    case CloneStrokes:
        emit hub->cloneStrokes();
        break;
    case EditingStarted:
        hub->setPanelEditing(true);
        break;
    case EditingFinished:
        hub->setPanelEditing(false);
        break;
    default:
        break;
    }
}

void vDataServer::doAction(int action, bool checked)
{
    // Codes that are not toggles are turned away before the selection is read.
    if (action != LockSelected && action != PinSelected && action != MaskTransparent &&
        action != FusionOfTemplates)
        return;
    vCanvasLink *link = canvas();
    // The selection is fetched once, as a list of its own, before any item changes. Objects
    // without a model item are passed over.
    for (const vxGraphics &object : selectedObjects()) {
        ModelItem *item = object ? itemsById.value(object->objectId()) : nullptr;
        if (!item)
            continue;
        switch (action) {
        case LockSelected:
            item->setLocked(checked);
            break;
        case PinSelected:
            item->setPinnedMask(checked);
            break;
        case MaskTransparent:
            item->setMaskTransparent(checked);
            // The setter works on the item; the canvas is asked separately to redraw the area the
            // object covers.
            if (link)
                link->updateRect(static_cast<GraphicsBaseData *>(object.data())->boundingRect());
            break;
        case FusionOfTemplates:
            item->setFusionOfTemplates(checked);
            break;
        }
    }
    // Sent once after the loop, so locking ten objects refreshes the panels one time. The signal
    // comes back to this server as buildControls.
    if (action == LockSelected)
        emit vEnvironment::instance()->updateUIRequest();
}

// Reordering ------------------------------------------------------------------------------------

QList<TGraphicsBase> vDataServer::draggedObjects(ModelItem *object) const
{
    // Dragging one row of a kind while two others of that kind and one of another are selected
    // moves three objects; the one of the other kind stays. The order is that of the selection,
    // with the dragged object last if it was not selected. Callers have checked that `object` and
    // its data are not null.
    QList<TGraphicsBase> moved;
    const vxGraphics &dragged = object->object();
    const quint32 kind = dragged->classId();
    for (const vxGraphics &selected : selectedObjects()) {
        if (selected && selected->classId() == kind && !moved.contains(selected))
            moved.append(selected);
    }
    if (!moved.contains(dragged))
        moved.append(dragged);
    return moved;
}

// A group moved into its own branch would leave the tree with nothing holding it.
bool vDataServer::insideMoved(const vxGraphics &destination, const QList<TGraphicsBase> &moved)
{
    // One match refuses the whole drop. With group H inside group G, moving G into H is refused
    // because H descends from G, while moving H into G passes. `destination` must not be null.
    for (const vxGraphics &m : moved) {
        if (destination == m ||
            static_cast<GraphicsBaseData *>(destination.data())->isDescendantOf(m))
            return true;
    }
    return false;
}

void vDataServer::requestReorder(const vxGraphics &destination, ModelItem *object, int position,
                                 const QString &text)
{
    const QList<TGraphicsBase> moved = draggedObjects(object);
    if (insideMoved(destination, moved))
        return;
    emit vEnvironment::instance()->requestReorder(destination, moved, position, text);
}

namespace {

// The items come from QML and may be null, and an item may be without an object; the code after
// this test dereferences both.
bool dropArguments(ModelItem *object, ModelItem *target)
{
    return object && target && object->object() && target->object();
}

// The group holding the item's object; null for the model's root, whose parent is the document
// and no place for layers.
vxGraphics parentObject(ModelItem *item)
{
    const vxGraphics parent = static_cast<GraphicsBaseData *>(item->object().data())->parent();
    return groupOf(parent) ? parent : vxGraphics();
}

} // namespace

void vDataServer::insertBeside(ModelItem *object, ModelItem *target, int offset,
                               const QString &text)
{
    if (!dropArguments(object, target))
        return;
    const vxGraphics destination = parentObject(target);
    if (!destination)
        return;
    auto *group = static_cast<GraphicsBaseData *>(destination.data());
    // Counts from the end of the child list, the end that the rows show on top. With 5 children
    // and the target at index 3, offset 0 gives 5 - 3 - 0 = 2 and offset 1 gives 1. After the last
    // child the result is 0, the position insertTo uses.
    const int position = group->childCount() - group->indexOf(target->object()) - offset;
    requestReorder(destination, object, position, text);
}

void vDataServer::insertBefore(ModelItem *object, ModelItem *target)
{
    insertBeside(object, target, 0, QStringLiteral("Insert before"));
}

void vDataServer::insertAfter(ModelItem *object, ModelItem *target)
{
    insertBeside(object, target, 1, QStringLiteral("Insert after"));
}

void vDataServer::insertTo(ModelItem *object, ModelItem *target)
{
    if (!dropArguments(object, target))
        return;
    requestReorder(target->object(), object, 0, QStringLiteral("Insert to"));
}

bool vDataServer::canInsert(ModelItem *object, ModelItem *target, int mode)
{
    if (!dropArguments(object, target))
        return false;
    // Stays null for a mode other than 1, 2 or 3 and for a target whose parent is no group; the
    // null test in the return then answers false before insideMoved can dereference it.
    vxGraphics destination;
    if (mode == 1 || mode == 2)
        destination = parentObject(target);
    else if (mode == 3)
        destination = target->object();
    return destination && !insideMoved(destination, draggedObjects(object));
}

void vDataServer::notifyDragStarted()
{
    emit dragStarted();
}

void vDataServer::notifyDragFinished()
{
    emit dragFinished();
}

// Menus and dialogs -----------------------------------------------------------------------------

void vDataServer::requestContextMenu(Panels panel, int, int)
{
    QDockWidget *dock = panelDocks.value(panel);
    // The coordinates QML passes are not used. The cursor's screen position is mapped to the GL
    // widget instead, or kept as it is when there is no such widget.
    const QPoint global = QCursor::pos();
    QWidget *widget = vEnvironment::instance()->glWidget();
    const QPoint local = widget ? widget->mapFromGlobal(global) : global;
    // The receiver shows its menu modally and does not keep the event.
    const auto event = std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, local, global);
    // The event dies when this method returns, so receivers must be connected directly; a queued
    // one would get a dangling pointer.
    emit vEnvironment::instance()->contextMenuRequested(dock, event.get());
}

void vDataServer::changeColor(uint object_id, Panels panel, int x, int y)
{
    if (ModelItem *item = itemsById.value(object_id))
        emit vEnvironment::instance()->changeColorRequest(item->object(), int(panel), QPoint(x, y));
}

void vDataServer::requestAddHalftoneItemTo(int index, int objectId)
{
    if (ModelItem *item = itemsById.value(quint32(objectId)))
        emit vEnvironment::instance()->addHalftoneItemToRequest(index, item->object());
    // Comes after the request, so the providers are filled from the object as the receivers left
    // it. It also runs when the id is unknown.
    refreshProviders();
}

void vDataServer::removeHalftoneItem(int index, int objdecId)
{
    if (ModelItem *item = itemsById.value(quint32(objdecId)))
        item->removeHalftoneItem(index);
    refreshProviders();
}

bool vDataServer::isShowParametersSelection()
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    bool ok = false;
    // Read from the store on each call. A value that is not a whole number clears `ok` and counts
    // as off: "2" answers true, "0" and "yes" answer false, and a missing key falls back to "0".
    const int value = store.value(QStringLiteral("004"), QStringLiteral("0")).toString().toInt(&ok);
    return ok && value != 0;
}
