/*
 * Turns canvas edits into QUndoCommand steps: property values, adding, deleting, grouping,
 * reordering, transforms and picture swaps. The base command's undo() and redo() hold the document
 * guard while the subclass's undoChange() or redoChange() runs, then ask for a render if the step
 * did not ask itself. Some commands record the old state when constructed, others on their first
 * redo, so it matters whether the caller changes the objects before or after the push. Commands
 * keep handles to their objects, parents and snapshots, which lets a removed object come back, and
 * their destructors hand those handles to releaseDetachedObjects. The functions at the end build
 * commands and push them through the canvas.
 */
#include "project/UndoCommands.h"

#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "panels/PropertyCaptions.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The list is a copy, so what a command stores does not follow later changes of the selection.
// Without a canvas or a selection group it is empty.
QList<TGraphicsBase> selectedForUndo(vGLWidget *canvas)
{
    if (!canvas)
        return {};
    const vxGraphics group = canvas->selectionGroup(false);
    return groupOf(group) ? groupOf(group)->childList().toList() : QList<TGraphicsBase>();
}

// commChangeSourcePict casts to LrSectionData on the strength of this test alone, so the id
// compared here has to remain that class's id.
bool isSectionLayer(const vxGraphics &object)
{
    return object && object->classId() == 0x01000182u;
}

// A missing object yields a null rectangle, which QRectF::united ignores, so callers can add up
// bounds without testing each handle.
QRectF boundsOf(const vxGraphics &object)
{
    return object ? baseOf(object)->boundingRect() : QRectF();
}

// Puts objects back at the indexes they had in their parents: per parent all are taken out
// first, then put in by ascending index, so each lands where it stood whatever order the list
// gives them in.
struct Placement
{
    vxGraphics object;
    // Null when the object had no parent; restorePlacements then takes it out of where it is and
    // does not put it back anywhere.
    vxGraphics parent;
    int index;
};

// Takes the list by value because it sorts it. With children A B C D and B, C taken out, A D is
// left: inserting B at 1 gives A B D, then C at 2 gives A B C D, whereas C first would end as A B
// D C. Both out parameters may be null; touched receives the parents left and the parents returned
// to, without repeats.
void restorePlacements(QList<Placement> placements, QRectF *rect, QList<vxGraphics> *touched)
{
    // This pass has to finish before the first insert: an object still standing in its temporary
    // place would shift the indexes of its siblings.
    for (const Placement &p : qAsConst(placements)) {
        const vxGraphics current = baseOf(p.object)->parent();
        if (current) {
            baseOf(current)->removeChild(p.object);
            if (touched && !touched->contains(current))
                touched->append(current);
        }
    }
    // Sorting by index across different parents does no harm, since only the relative order within
    // one parent matters for the inserts.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement &a, const Placement &b) { return a.index < b.index; });
    for (const Placement &p : qAsConst(placements)) {
        if (!p.parent)
            continue;
        baseOf(p.parent)->insertChild(p.index, p.object);
        GraphicsBaseData::setParent(p.object, p.parent);
        p.object->markChanged();
        if (touched && !touched->contains(p.parent))
            touched->append(p.parent);
        // Measured after the object is back under its parent, so the area covers the place it
        // returns to.
        if (rect)
            *rect = rect->united(boundsOf(p.object));
    }
}

// Templates of the touched groups whose strokes group is not locked and meets the moved objects
// regenerate; their groups rebuild the mask, since the order of what masks them changed.
class RenderSourceCurvesSetter : public vxObjectAcceptor
{
public:
    explicit RenderSourceCurvesSetter(const QRectF &rect) : rect(rect) {}

    bool visit(const vxGraphics &object) override
    {
        StrokesTemplateData *templ = StrokesTemplateData::fromHandle(object);
        if (!templ)
            return false;
        skipChildren = true;
        StrokesGroupData *group = StrokesGroupData::fromHandle(templ->parent());
        // An empty rectangle intersects nothing, so a move of objects without extent invalidates
        // no group here.
        if (!group || group->isLocked() || !group->boundingRect().intersects(rect))
            return false;
        group->maskDirty = true;
        group->mask_changed = true;
        group->invalidate(8);
        templ->invalidate(1);
        return false;
    }

private:
    QRectF rect;
};

// Wraps the touched parents in a temporary group so that one visitor walks them all. Callers pass
// the parents that lost objects as well as those that gained them, because the masks can change at
// both ends of a move.
void refreshTouched(const QList<vxGraphics> &touched, const QRectF &rect)
{
    // The walk's own group must not outlive the walk: its destructor tells the children they
    // were removed, so the children are taken out by hand first.
    vxGraphics walk = GraphicsGroupData::create(touched.toVector());
    RenderSourceCurvesSetter visitor(rect);
    walk->accept(&visitor);
    groupOf(walk)->clear();
}

} // namespace

// Frame ------------------------------------------------------------------------------------------

UndoCommandFrame::UndoCommandFrame(const QString &text, vGLWidget *canvas, QUndoCommand *parent)
    : QUndoCommand(text, parent), canvas(canvas)
{}

// Listens to startRender while undoChange() runs, so a step that emits the signal itself is not
// followed by a second request from here.
void UndoCommandFrame::undo()
{
    // Whatever the step put back is rendered as an edit is, when rendering is automatic: a
    // step that restores templates whole asks for no pass of its own.
    bool asked = false;
    const QMetaObject::Connection watch =
        QObject::connect(hub(), &vEnvironment::startRender, [&asked] { asked = true; });
    {
        // The braces matter: the hold ends with them, before the fallback render request below is
        // emitted.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        undoChange();
    }
    // The lambda refers to a local variable, so the connection must be gone before this function
    // returns; it also keeps the emit below from reaching it.
    QObject::disconnect(watch);
    if (!asked)
        emit hub()->startRender();
}

// Works like undo() except for the first call. QUndoStack::push runs redo() at once, and on that
// run pushed is still false, so no fallback render is requested; from the second run on, a silent
// step gets one.
void UndoCommandFrame::redo()
{
    bool asked = false;
    const QMetaObject::Connection watch =
        QObject::connect(hub(), &vEnvironment::startRender, [&asked] { asked = true; });
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        redoChange();
    }
    QObject::disconnect(watch);
    // The push's own redo is the edit itself, which asks for its pass where it needs one.
    if (pushed && !asked)
        emit hub()->startRender();
    // Set only after the test above, otherwise the push itself would already count as a repeated
    // redo.
    pushed = true;
}

// commSetProperty --------------------------------------------------------------------------------

commSetProperty::commSetProperty(const QString &text, quint32 propertyId, const QVariant &value,
                                 const QList<TGraphicsBase> &objects, vGLWidget *canvas)
    : commSetProperty(text, Value{{}, propertyId, VariantKind, 0.0, 0, value}, objects, canvas)
{}

// Like its two siblings, packs the value into a Value whose kind tells which of the three value
// fields counts; the other two stay zero or empty. The object is filled in later, once for each
// entry of the list.
commSetProperty::commSetProperty(const QString &text, quint32 propertyId, int value,
                                 const QList<TGraphicsBase> &objects, vGLWidget *canvas)
    : commSetProperty(text, Value{{}, propertyId, IntKind, 0.0, value, {}}, objects, canvas)
{}

commSetProperty::commSetProperty(const QString &text, quint32 propertyId, double value,
                                 const QList<TGraphicsBase> &objects, vGLWidget *canvas)
    : commSetProperty(text, Value{{}, propertyId, DoubleKind, value, 0, {}}, objects, canvas)
{}

// Reads the old values at construction, so the command must be built before the new value reaches
// the objects; a value already written would be taken for the old one. Null objects get entries
// too, which keeps oldValues and newValues in step with the list, and write() skips them.
commSetProperty::commSetProperty(const QString &text, const Value &given,
                                 const QList<TGraphicsBase> &list, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), objects(list)
{
    selection = selectedForUndo(canvas);
    const quint32 propertyId = given.propertyId;
    for (const vxGraphics &object : list) {
        Value old{object, propertyId, given.kind, 0.0, 0, {}};
        if (object) {
            switch (given.kind) {
            // A template's kept value, not the stand-in it shows while the feature is off.
            case DoubleKind:
                if (const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object))
                    old.doubleValue = t->storedDoubleProperty(propertyId, 0.0);
                else
                    old.doubleValue = object->doubleProperty(propertyId, 0.0);
                break;
            case IntKind:
                if (const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object))
                    old.intValue = t->storedIntProperty(propertyId, 0);
                else
                    old.intValue = object->intProperty(propertyId, 0);
                break;
            case VariantKind:
                old.variantValue = object->property(propertyId, QVariant(QString()));
                break;
            }
        }
        oldValues.append(old);
        Value fresh = given;
        fresh.object = object;
        newValues.append(fresh);
    }
    // Undoing a change of the colour mode takes more than writing the old mode back, so the
    // objects are recorded as well, while they still have their old state. For other properties
    // nothing is recorded here.
    if (propertyId == PropertyIds::ColorMode)
        sideEffects.record(list);
}

// Gathers the handles in one vector and empties the members before the release, so the command
// itself holds no further reference when releaseDetachedObjects receives them. newValues adds
// nothing to the vector because it names the same objects as oldValues. The other destructors
// follow this pattern, and a new handle member needs the same treatment.
commSetProperty::~commSetProperty()
{
    QVector<vxGraphics> held = objects.toVector() + selection.toVector();
    for (const Value &v : qAsConst(oldValues))
        held << v.object;
    objects.clear();
    selection.clear();
    oldValues.clear();
    newValues.clear();
    sideEffects.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

// Uses the setter that matches the kind, the counterpart of the getter the constructor read with,
// so an old value goes back through the same type it came from.
void commSetProperty::write(const Value &value)
{
    if (!value.object)
        return;
    switch (value.kind) {
    case DoubleKind:
        value.object->setDoubleProperty(value.propertyId, value.doubleValue);
        break;
    case IntKind:
        value.object->setIntProperty(value.propertyId, value.intValue);
        break;
    case VariantKind:
        value.object->setProperty(value.propertyId, value.variantValue);
        break;
    }
}

// The first run comes from the push, when the recorded selection is still the current one, so it
// is left alone. Later runs select the recorded objects again, since the user may have selected
// others in between.
void commSetProperty::redoChange()
{
    for (const Value &value : qAsConst(newValues))
        write(value);
    if (!firstRedo && canvas)
        canvas->selectObjects(selection, false);
    firstRedo = false;
    emit hub()->startRender();
}

void commSetProperty::undoChange()
{
    for (const Value &value : qAsConst(oldValues))
        write(value);
    // Comes after the old values are written, so that whatever writing the old mode changes along
    // the way is overwritten by the recorded state.
    sideEffects.restore();
    if (canvas)
        canvas->selectObjects(selection, true);
    emit hub()->startRender();
}

// commEditProperties -----------------------------------------------------------------------------

commEditProperties::commEditProperties(const QString &text, int code,
                                       const QList<TGraphicsBase> &objects, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), code(code), objects(objects)
{}

// Both snapshot maps can hold handles of their own, to objects that are not in the three lists, so
// they are drained into the same vector before the maps are cleared.
commEditProperties::~commEditProperties()
{
    QVector<vxGraphics> held =
        objects.toVector() + selectionBefore.toVector() + selectionAfter.toVector();
    for (SnapshotMap *map : {&before, &after}) {
        for (auto &entry : *map)
            entry.second->takeHandles(held);
        map->clear();
    }
    objects.clear();
    selectionBefore.clear();
    selectionAfter.clear();
    releaseDetachedObjects(std::move(held));
}

// The object must not be null. Its id is the key, and ensureObjectId makes sure there is one, so
// the lookups by objectId() in undo and redo find the entry. Recording an object twice replaces
// its earlier snapshot.
void commEditProperties::recordInto(SnapshotMap &map, const vxGraphics &object)
{
    auto snapshot = std::make_unique<UndoSnapshot>();
    snapshot->record(object);
    map[object->ensureObjectId()] = std::move(snapshot);
}

// Changes nothing on its first run, which only records the state before the edit. The command
// therefore has to be pushed before the caller edits the objects. The state after the edit is
// captured by the first undo, and later redos restore that.
void commEditProperties::redoChange()
{
    // A filled map means the first run is over, so this is a redo after an undo and the after
    // snapshots exist.
    if (!before.empty()) {
        for (const vxGraphics &object : qAsConst(objects)) {
            auto it = after.find(object->objectId());
            if (it != after.end())
                it->second->restore(object);
        }
        if (canvas) {
            canvas->validateObjects();
            canvas->selectObjects(selectionAfter, true);
        }
        return;
    }

    if (canvas && canvas->accumulateSelection())
        selectionBefore = selectedForUndo(canvas);
    if (code == 16) {
        // The mask edit names templates; what changes is the mask of their forms.
        const QList<TGraphicsBase> templates = objects;
        // The names were copied above because the member list is now rebuilt: from here on the
        // command is about the parent forms, and undo and redo walk those.
        objects.clear();
        for (const vxGraphics &templ : templates) {
            if (!hasBits(templ, 0x01001100u))
                continue;
            const vxGraphics form = baseOf(templ)->parent();
            // Several templates can share a form, and it must be recorded once: three templates of
            // one form leave a single entry in objects. The id is looked up only when it is not 0,
            // as a form without an id cannot be in the map.
            if (!form || form->classId() != 0x01004101u || objects.contains(form) ||
                (form->objectId() != 0 && before.count(form->objectId())))
                continue;
            objects.append(form);
            recordInto(before, form);
        }
        return;
    }
    for (const vxGraphics &object : qAsConst(objects)) {
        if (object)
            recordInto(before, object);
    }
}

// The first undo is the last moment at which the edited state can still be seen, so it is recorded
// here before anything is put back. Later undos skip this, as the redo before them restored that
// same state.
void commEditProperties::undoChange()
{
    if (after.empty()) {
        if (canvas && canvas->accumulateSelection())
            selectionAfter = selectedForUndo(canvas);
        for (const vxGraphics &object : qAsConst(objects)) {
            if (object)
                recordInto(after, object);
        }
    }
    for (const vxGraphics &object : qAsConst(objects)) {
        // Null objects and those without a snapshot both end up at end() and are passed over.
        auto it = object ? before.find(object->objectId()) : before.end();
        if (it != before.end())
            it->second->restore(object);
    }
    if (canvas) {
        canvas->validateObjects();
        canvas->selectObjects(selectionBefore, true);
    }
}

// commAddToModel ---------------------------------------------------------------------------------

commAddToModel::commAddToModel(const QString &text, const vxGraphics &parent,
                               const vxGraphics &object, vGLWidget *canvas)
    : commAddToModel(text, -1, parent, object, canvas)
{}

// An index below 0 means append, which is what the shorter constructor passes. The object is not
// inserted here but by redoChange(), when the command is pushed.
commAddToModel::commAddToModel(const QString &text, int index, const vxGraphics &parent,
                               const vxGraphics &object, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), index(index), parent(parent), objects({object})
{}

commAddToModel::~commAddToModel()
{
    // An object added and then undone is freed with the command.
    QVector<vxGraphics> held = objects.toVector() + selection.toVector();
    held << parent << strokesGroup;
    objects.clear();
    selection.clear();
    parent.reset();
    strokesGroup.reset();
    releaseDetachedObjects(std::move(held));
}

// Inserts the object, with two ways of choosing the holder: templates go into a strokes group,
// other objects into the given parent. Without an object or a parent nothing is inserted.
void commAddToModel::redoChange()
{
    if (!selectionRecorded) {
        selection = selectedForUndo(canvas);
        // An empty selection does not count as recorded, so a later redo looks again.
        selectionRecorded = !selection.isEmpty();
    }
    const vxGraphics object = objects.value(0);
    if (!object || !parent)
        return;
    if (hasBits(object, 0x01001100u)) {
        // The group is looked up once and kept, so that undo takes the template out of the same
        // group redo put it in. The given parent may be the strokes group or stand one level below
        // it; when neither fits, nothing is added.
        if (!strokesGroup) {
            if (StrokesGroupData::fromHandle(parent))
                strokesGroup = parent;
            else if (StrokesGroupData::fromHandle(baseOf(parent)->parent()))
                strokesGroup = baseOf(parent)->parent();
        }
        if (!strokesGroup)
            return;
        // Here the index counts among the children of the strokes group, not those of the parent
        // that was passed in.
        if (index < 0)
            baseOf(strokesGroup)->appendChild(object);
        else
            baseOf(strokesGroup)->insertChild(index, object);
        return;
    }
    if (index < 0)
        baseOf(parent)->appendChild(object);
    else
        baseOf(parent)->insertChild(index, object);
    if (canvas)
        canvas->selectObjects(selection, true);
}

// Chooses the holder by the same test as redoChange(). The indexOf check makes the undo of an add
// that never took place leave the tree alone.
void commAddToModel::undoChange()
{
    const vxGraphics object = objects.value(0);
    const vxGraphics holder = hasBits(object, 0x01001100u) ? strokesGroup : parent;
    if (object && holder && baseOf(holder)->indexOf(object) >= 0)
        baseOf(holder)->removeChild(object);
    if (canvas) {
        canvas->removeControls(0x01001003);
        canvas->removeControls(0x01001004);
        // The object just removed may be part of the selection, so the selection is dropped rather
        // than left naming something outside the model.
        canvas->unselectAll(false);
    }
}

// commDelete -------------------------------------------------------------------------------------

commDelete::commDelete(const QString &text, const vxGraphics &group, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas)
{
    // Collects what can be deleted and where it stood. Left out are null handles, the model
    // itself, objects without a parent and repeats of an object already listed. If the handle is
    // not a group, the command stays empty and its redo does nothing.
    const GraphicsGroupData *list = groupOf(group);
    if (!list)
        return;
    const vxGraphics model = canvas ? canvas->model() : vxGraphics();
    for (const vxGraphics &object : list->childList()) {
        if (!object || object == model || !baseOf(object)->parent())
            continue;
        const quint32 serial = object->ensureObjectId();
        if (parents.contains(serial))
            continue;
        const vxGraphics parent = baseOf(object)->parent();
        objects.append(object);
        parents.insert(serial, parent);
        // Read while everything is still in place: children 1 and 2 of a parent are recorded as 1
        // and 2, not as 1 and 1, which is what the ascending inserts of the undo rely on.
        indexes.insert(serial, baseOf(parent)->indexOf(object));
    }
}

commDelete::~commDelete()
{
    // Deleted objects are freed with the command that deleted them.
    QVector<vxGraphics> held = objects.toVector() + parents.values().toVector();
    objects.clear();
    parents.clear();
    releaseDetachedObjects(std::move(held));
}

// Removes the objects and then picks something near the gap to select, so that the user is not
// left without a selection.
void commDelete::redoChange()
{
    if (objects.isEmpty())
        return;
    const vxGraphics first = objects.first();
    const vxGraphics p = parents.value(first->objectId());
    if (!p)
        return;
    QRectF rect;
    const vxGraphics firstParent = baseOf(first)->parent();
    // Must be read before the loop below takes the first object out.
    int b = firstParent ? baseOf(firstParent)->indexOf(first) : -1;
    for (const vxGraphics &object : qAsConst(objects)) {
        const vxGraphics parent = parents.value(object->objectId());
        if (parent)
            baseOf(parent)->removeChild(object);
        rect = rect.united(boundsOf(object));
    }
    if (canvas) {
        canvas->updateRect(rect);
        canvas->unselectAll(false);
    }
    const int count = baseOf(p)->childCount();
    // After the removal, index b names whatever followed the first object. From A B C D without B
    // and C, b is 1 and selects D. Without C and D, b is 2 with two children left, so it drops to
    // 1 and selects B. When no child is left it becomes -1, and the parent is selected instead,
    // unless that is the model.
    if (b >= count)
        b = count - 1;
    if (b >= 0) {
        if (canvas)
            canvas->setSelected(baseOf(p)->childAt(b), true, true);
    } else if (canvas && p != canvas->model()) {
        canvas->setSelected(p, true, true);
    } else {
        emit hub()->unselectAll(true);
    }
    hub()->setRenderAllPending(true);
}

// Needs no list of touched parents, because it does not refresh strokes groups one by one as a
// reorder does; it marks the full render as pending instead.
void commDelete::undoChange()
{
    QList<Placement> placements;
    for (const vxGraphics &object : qAsConst(objects))
        placements.append(
            {object, parents.value(object->objectId()), indexes.value(object->objectId(), -1)});
    QRectF rect;
    restorePlacements(placements, &rect, nullptr);
    if (canvas) {
        canvas->updateRect(rect);
        canvas->unselectAll(false);
        canvas->selectObjects(objects, false);
    }
    hub()->setRenderAllPending(true);
}

// commGroupObjects -------------------------------------------------------------------------------

commGroupObjects::commGroupObjects(const QString &text, const QList<TGraphicsBase> &list,
                                   vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), newLayer(LrSectionData::create())
{
    // The child lists of the whole tree are saved now, before the layer goes in; undo restores
    // this snapshot rather than moving the objects back singly. The command must therefore be
    // built on the tree it is about to change.
    model = canvas ? canvas->model() : vxGraphics();
    if (GraphicsGroupData *root = groupOf(model))
        structure = root->structure();
    struct Accepted
    {
        vxGraphics object;
        Record record;
    };
    QList<Accepted> accepted;
    for (const vxGraphics &object : list) {
        if (!object)
            continue;
        const vxGraphics parent = baseOf(object)->parent();
        // An object below a selected parent is left out, since the parent is the one being grouped
        // and takes its children along.
        if (!isGroupFamily(parent) || parent->selected)
            continue;
        const int index = baseOf(parent)->indexOf(object);
        accepted.append({object, {index, parent}});
        // The records keep the order of the given list while objects is filled in sorted order
        // below, so the two must not be matched by position. Undo finds the parents by asking
        // which one contains the object.
        records.append({index, parent});
        // Starts with the first parent and moves outwards whenever a later parent contains the one
        // held so far, so the layer ends up in the outer of two nested groups.
        if (!commonParent || groupOf(parent)->contains(commonParent))
            commonParent = parent;
    }
    // Sorted by index, stable, so objects of equal indexes from different parents keep the
    // order they were given in.
    std::stable_sort(accepted.begin(), accepted.end(), [](const Accepted &a, const Accepted &b) {
        return a.record.index < b.record.index;
    });
    // Because the list is sorted, the first match has the lowest index. With common-parent
    // children at 2 and 5 and one from a nested group at 0, the nested one is passed over and the
    // layer goes to 2.
    layerIndex = -1;
    for (const Accepted &a : qAsConst(accepted)) {
        objects.append(a.object);
        // The layer takes the place of the first grouped object of the common parent.
        if (a.record.parent == commonParent && layerIndex < 0)
            layerIndex = a.record.index;
    }
    if (layerIndex < 0)
        layerIndex = 0;
}

namespace {

// The structure snapshot holds every object of the tree as it stood when the step was made: an
// object another step added then and took out since is held here too, and that step, gone
// first, could not free it.
void takeStructureHandles(GroupStructure &structure, QVector<vxGraphics> &out)
{
    if (!structure)
        return;
    // Only a sole owner may move the children out, as a shared snapshot still needs them for its
    // other holders. In that case just this reference is dropped. The nested snapshots are treated
    // the same way, each by its own count.
    if (structure->ref.loadRelaxed() == 1) {
        out += std::exchange(structure->children, {});
        for (GroupStructure &nested : structure->nested)
            takeStructureHandles(nested, out);
    }
    structure.reset();
}

} // namespace

commGroupObjects::~commGroupObjects()
{
    QVector<vxGraphics> held = objects.toVector();
    for (const Record &r : qAsConst(records))
        held << r.parent;
    held << newLayer << commonParent << model;
    objects.clear();
    records.clear();
    newLayer.reset();
    commonParent.reset();
    model.reset();
    takeStructureHandles(structure, held);
    releaseDetachedObjects(std::move(held));
}

// Moves the objects into the new layer in sorted order, then puts the layer into the common
// parent. The grouped flag is raised only when this is complete, and undoChange() does nothing
// without it.
void commGroupObjects::redoChange()
{
    grouped = false;
    if (objects.isEmpty() || !commonParent)
        return;
    // Checked for the whole list before anything moves, so one object that cannot be grouped
    // leaves the tree as it was instead of half grouped.
    for (const vxGraphics &object : qAsConst(objects)) {
        if (!hasBits(object, 0x4000u) && !isSectionLayer(object))
            return;
    }
    GraphicsGroupData *layer = groupOf(newLayer);
    layer->clear();
    for (const vxGraphics &object : qAsConst(objects)) {
        const vxGraphics parent = baseOf(object)->parent();
        if (parent)
            baseOf(parent)->removeChild(object);
        layer->append(object);
        GraphicsBaseData::setParent(object, newLayer);
    }
    newLayer->caption = QStringLiteral("Layer");
    newLayer->markChanged();
    // The index needs no correction for the objects just taken out: it is the lowest among the
    // common parent's grouped children, so nothing in front of it has gone.
    groupOf(commonParent)->insert(layerIndex, newLayer);
    GraphicsBaseData::setParent(newLayer, commonParent);
    grouped = true;
    if (canvas) {
        canvas->unselectAll(true);
        canvas->setSelected(newLayer, true, true);
    }
}

// Puts the saved child lists back first, then repairs what they do not cover: the layer's own
// list, the parent links and the selection.
void commGroupObjects::undoChange()
{
    if (!grouped)
        return;
    GraphicsBaseData::setParent(newLayer, vxGraphics());
    if (canvas)
        canvas->unselectAll(true);
    if (GraphicsGroupData *root = groupOf(model))
        root->restoreStructure(structure);
    // The structure snapshot gave the parents their child lists back; the links follow.
    QMap<vxGraphics, vxGraphics> parentOf;
    // Relies on the child lists having been restored just above; before that, the recorded parents
    // would not contain the objects.
    for (const vxGraphics &object : qAsConst(objects)) {
        for (const Record &r : qAsConst(records)) {
            if (r.parent && groupOf(r.parent)->contains(object))
                parentOf.insert(object, r.parent);
        }
    }
    for (int i = objects.size() - 1; i >= 0; --i) {
        const vxGraphics object = objects.at(i);
        // Empties the layer again, since it lives on in the command and must not keep listing
        // objects that are back under their old parents.
        groupOf(newLayer)->remove(object);
        const vxGraphics parent = parentOf.value(object);
        GraphicsBaseData::setParent(object, parent);
        if (parent)
            parent->markChanged();
        object->markChanged();
        if (canvas)
            canvas->setSelected(object, true, true);
    }
    newLayer->markChanged();
    if (commonParent)
        commonParent->markChanged();
    grouped = false;
}

// commUngroupObjects -----------------------------------------------------------------------------

commUngroupObjects::commUngroupObjects(const QString &text, const vxGraphics &layer,
                                       vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), layer(layer)
{
    // Copied because redo takes the children out of the layer one by one, and because undo needs
    // their order after the layer has been emptied.
    if (const GraphicsGroupData *group = groupOf(layer))
        children = group->childList().toList();
    layerParent = layer ? baseOf(layer)->parent() : vxGraphics();
    index = layerParent ? baseOf(layerParent)->indexOf(layer) : -1;
}

commUngroupObjects::~commUngroupObjects()
{
    QVector<vxGraphics> held = children.toVector();
    held << layer << layerParent;
    children.clear();
    layer.reset();
    layerParent.reset();
    releaseDetachedObjects(std::move(held));
}

// The children go to the end of the parent, not into the layer's place: A L B with x and y in L
// becomes A B x y. The layer stays alive, empty, through the handle in this command.
void commUngroupObjects::redoChange()
{
    if (!layerParent || !groupOf(layerParent) || !groupOf(layer))
        return;
    baseOf(layerParent)->removeChild(layer);
    if (canvas)
        canvas->unselectAll(true);
    for (const vxGraphics &child : qAsConst(children)) {
        groupOf(layer)->remove(child);
        groupOf(layerParent)->append(child);
        GraphicsBaseData::setParent(child, layerParent);
        if (canvas)
            canvas->setSelected(child, true, true);
    }
}

// Starts with the same test as redoChange(), so a redo that did nothing has an undo that does
// nothing. From A B x y it takes out x and y, puts L back at index 1 and refills it in the
// recorded order, which gives A L B again.
void commUngroupObjects::undoChange()
{
    if (!layerParent || !groupOf(layerParent) || !groupOf(layer))
        return;
    for (const vxGraphics &child : qAsConst(children))
        groupOf(layerParent)->remove(child);
    groupOf(layerParent)->insert(index, layer);
    GraphicsBaseData::setParent(layer, layerParent);
    for (const vxGraphics &child : qAsConst(children)) {
        groupOf(layer)->append(child);
        GraphicsBaseData::setParent(child, layer);
    }
    if (canvas) {
        canvas->unselectAll(true);
        canvas->setSelected(layer, true, true);
    }
}

// commReorderObjects -----------------------------------------------------------------------------

commReorderObjects::commReorderObjects(const QString &text, const vxGraphics &target,
                                       const QList<TGraphicsBase> &list, int position,
                                       vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), target(target), objects(list), position(position)
{
    // Repeated objects are recorded once. A second record would make redo move the object twice
    // and undo insert it twice.
    QList<quint32> seen;
    for (const vxGraphics &object : list) {
        if (!object)
            continue;
        const quint32 serial = object->ensureObjectId();
        if (seen.contains(serial))
            continue;
        seen.append(serial);
        const vxGraphics parent = baseOf(object)->parent();
        records.append({parent ? baseOf(parent)->indexOf(object) : -1, object, parent});
    }
}

commReorderObjects::~commReorderObjects()
{
    QVector<vxGraphics> held = objects.toVector();
    for (const Record &r : qAsConst(records))
        held << r.object << r.parent;
    held << target;
    objects.clear();
    records.clear();
    target.reset();
    pictures.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

// Moves the recorded objects into the target as one block, in list order, and refreshes the
// strokes groups at both ends. The pictures are recorded on each redo, before anything moves, for
// undoChange() to put back last.
void commReorderObjects::redoChange()
{
    if (!target)
        return;
    // The refresh below marks the masks of every strokes group it meets under the old parents
    // and the target for a rebuild, which fits their maps to their pictures; they are recorded
    // too, not only the moved objects.
    QVector<vxGraphics> roots{target};
    for (const Record &r : qAsConst(records)) {
        roots.append(r.object);
        if (const vxGraphics current = baseOf(r.object)->parent())
            roots.append(current);
    }
    pictures.record(subtreeObjects(roots));
    // The position counts from the end of the child list: 0 puts the objects behind the last
    // child, and 1 in front of it.
    int i = baseOf(target)->childCount() - position;
    QRectF rect;
    QList<vxGraphics> touched;
    for (const Record &r : qAsConst(records)) {
        const vxGraphics object = r.object;
        const vxGraphics current = baseOf(object)->parent();
        if (current && !touched.contains(current))
            touched.append(current);
        if (current == target && baseOf(target)->indexOf(object) >= 0) {
            const int e = baseOf(target)->indexOf(object);
            baseOf(target)->removeChild(object);
            // Taking out an object that stood before the insertion point moves that point down by
            // one. In A B C D with i at 3, moving A leaves B C D, and inserting at 2 gives B C A
            // D; i is still 3, just behind A. An X from another parent then goes in at 3 for B C A
            // X D, and i advances to 4 to keep the block in order.
            if (e < i) {
                baseOf(target)->insertChild(i - 1, object);
            } else {
                baseOf(target)->insertChild(i, object);
                ++i;
            }
        } else {
            if (current)
                baseOf(current)->removeChild(object);
            baseOf(target)->insertChild(i, object);
            ++i;
        }
        GraphicsBaseData::setParent(object, target);
        // Bounds are taken after the object has its new parent, so the refresh looks for groups
        // that meet it in its new surroundings.
        rect = rect.united(boundsOf(object));
    }
    if (!touched.contains(target))
        touched.append(target);
    refreshTouched(touched, rect);
}

// Goes through the recorded parents and indexes, not through the steps of redoChange() in reverse,
// so it does not depend on how the insertion point travelled.
void commReorderObjects::undoChange()
{
    QList<Placement> placements;
    for (const Record &r : qAsConst(records))
        placements.append({r.object, r.parent, r.index});
    QRectF rect;
    QList<vxGraphics> touched;
    restorePlacements(placements, &rect, &touched);
    // Normally the target is listed already as the parent the objects leave; this covers the case
    // where no object was found under it.
    if (target && !touched.contains(target))
        touched.append(target);
    refreshTouched(touched, rect);
    // After the refresh, which would fit a map that waits for its rebuild to the picture of the
    // place it leaves.
    pictures.restore();
}

// commChangeObject -------------------------------------------------------------------------------

commChangeObject::commChangeObject(const QString &text, const vxGraphics &object, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), object(object)
{
    // The state is recorded at construction, so the command must be created before the object is
    // changed.
    before.record(object);
    if (canvas && canvas->accumulateSelection())
        selection = selectedForUndo(canvas);
}

commChangeObject::~commChangeObject()
{
    QVector<vxGraphics> held = selection.toVector();
    held << object;
    before.takeHandles(held);
    after.takeHandles(held);
    selection.clear();
    object.reset();
    releaseDetachedObjects(std::move(held));
}

// To be called once the change is complete and before the command can be redone, because a
// repeated redo restores exactly what is recorded here.
void commChangeObject::storeAfterState()
{
    after.record(object);
}

// On the push the object already has its new state, so the first run only marks it changed.
// Restoring starts with the second run, after an undo.
void commChangeObject::redoChange()
{
    if (!object)
        return;
    if (!firstRedoDone) {
        firstRedoDone = true;
    } else {
        after.restore(object);
        if (canvas)
            canvas->selectObjects(selection, true);
    }
    object->markChanged();
}

void commChangeObject::undoChange()
{
    if (!object)
        return;
    before.restore(object);
    object->markChanged();
    if (canvas)
        canvas->selectObjects(selection, true);
}

// Transforms -------------------------------------------------------------------------------------

void RecordedObjects::record(const QList<TGraphicsBase> &objects)
{
    // Replaces an earlier recording instead of adding to it. Null handles are skipped, so a list
    // of nothing else leaves the record empty.
    snapshots.clear();
    for (const vxGraphics &object : objects) {
        if (!object)
            continue;
        auto snapshot = std::make_unique<UndoSnapshot>();
        snapshot->record(object);
        snapshots.emplace_back(object, std::move(snapshot));
    }
}

// Passes on the recorded objects and the handles inside their snapshots, then empties the record;
// nothing can be restored from it afterwards.
void RecordedObjects::takeHandles(QVector<vxGraphics> &out)
{
    for (auto &entry : snapshots) {
        out << entry.first;
        entry.second->takeHandles(out);
    }
    snapshots.clear();
}

// Leaves the snapshots in place, so the same recording can serve each undo of a command that is
// undone and redone repeatedly.
void RecordedObjects::restore() const
{
    for (const auto &entry : snapshots)
        entry.second->restore(entry.first);
}

namespace {

// Compares the nine entries with a tolerance that grows with the size of the first one's: an
// offset of 2000 may differ by 2e-6, while entries up to 1 may differ by 1e-9. This absorbs
// rounding in transforms that were computed along different paths.
bool sameTransform(const QTransform &a, const QTransform &b)
{
    const double x[] = {a.m11(), a.m12(), a.m13(), a.m21(), a.m22(),
                        a.m23(), a.m31(), a.m32(), a.m33()};
    const double y[] = {b.m11(), b.m12(), b.m13(), b.m21(), b.m22(),
                        b.m23(), b.m31(), b.m32(), b.m33()};
    for (int i = 0; i < 9; ++i) {
        if (std::abs(x[i] - y[i]) > 1e-9 * std::max(1.0, std::abs(x[i])))
            return false;
    }
    return true;
}

} // namespace

commChangeTransformation::commChangeTransformation(const QString &text,
                                                   const QList<TGraphicsBase> &objects,
                                                   const QTransform &transform, vGLWidget *canvas,
                                                   QUndoCommand *parent)
    : UndoCommandFrame(text, canvas, parent), objects(objects), transform(transform)
{}

commChangeTransformation::commChangeTransformation(const QString &text, const vxGraphics &object,
                                                   const QTransform &transform, vGLWidget *canvas,
                                                   QUndoCommand *parent)
    : commChangeTransformation(text, QList<TGraphicsBase>{object}, transform, canvas, parent)
{}

commChangeTransformation::~commChangeTransformation()
{
    QVector<vxGraphics> held = objects.toVector();
    objects.clear();
    recorded.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commChangeTransformation::redoChange()
{
    // The undo puts the recorded objects back rather than applying the inverse: a singular
    // transform ("Edit width" 0) collapses the geometry, and even an invertible one does not
    // map every coordinate back to the same double (13.848958333333334 + 20 - 20 loses its last
    // bit).
    if (recorded.isEmpty()) {
        recorded.record(objects);
        // An object that already carries the very transform to be applied was moved before the
        // push, as a previewed drag does, so its snapshot holds the moved state. The flag tells
        // undo to clear that. Identity is excluded, as it would match an object that was never
        // moved. Null objects get a flag too, which keeps the indexes equal to those of objects.
        shownMoved.clear();
        for (const vxGraphics &object : qAsConst(objects))
            shownMoved.append(object && !transform.isIdentity() &&
                              sameTransform(baseOf(object)->transform(), transform));
    }
    for (const vxGraphics &object : qAsConst(objects)) {
        if (object)
            baseOf(object)->setTransform(transform);
    }
    // A free mesh bakes the transform into its geometry and needs its strokes again.
    emit hub()->startRender();
}

void commChangeTransformation::undoChange()
{
    recorded.restore();
    // Follows the restore because the snapshot of a previewed object brings the previewed
    // transform back with it; resetting earlier would be overwritten.
    for (int i = 0; i < objects.size() && i < shownMoved.size(); ++i) {
        if (shownMoved.at(i) && objects.at(i))
            baseOf(objects.at(i))->changeTransform(QTransform());
    }
    emit hub()->startRender();
}

// Wraps the objects in a group of their own so that one setTransform call on it serves the whole
// list. The group is not part of the model.
commApplyTransform::commApplyTransform(const QString &text, const QList<TGraphicsBase> &objects,
                                       const QTransform &transform, vGLWidget *canvas,
                                       QUndoCommand *parent)
    : UndoCommandFrame(text, canvas, parent),
      group(GraphicsGroupData::create(objects.toVector())), transform(transform)
{}

commApplyTransform::~commApplyTransform()
{
    // The group only lends the objects its transform operation: when it goes, the objects are
    // not being removed from anything.
    QVector<vxGraphics> held = groupOf(group)->childList();
    groupOf(group)->clear();
    recorded.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commApplyTransform::redoChange()
{
    const QList<TGraphicsBase> objects = groupOf(group)->childList().toList();
    // Recorded for the undo, as commChangeTransformation does.
    if (recorded.isEmpty())
        recorded.record(objects);
    baseOf(group)->setTransform(transform);
    // A big picture keeps its place when a group around it is transformed, yet one given here
    // is the object being moved (Transform Image moves a layer's own picture).
    for (const vxGraphics &object : objects) {
        // In Qt's order the left factor is applied first, so the given transform acts on top of
        // the picture's own. With a shift by 10 and a scale by 2, x becomes 2x + 20; the other
        // order would give 2x + 10.
        if (object && object->classId() == ClassIds::BigPict)
            baseOf(object)->changeTransform(baseOf(object)->transform() * transform);
    }
    emit hub()->startRender();
}

void commApplyTransform::undoChange()
{
    // Templates read back from their snapshot drop the strokes the canvas drew and wait for a
    // pass to draw them at the restored place.
    recorded.restore();
    emit hub()->startRender();
}

// commChangeSourcePict ---------------------------------------------------------------------------

commChangeSourcePict::commChangeSourcePict(const QString &text, const vxGraphics &section,
                                           const vxGraphics &picture, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), section(section), newPicture(picture)
{
    // The own picture, not the shown one: undo must return a section that inherited its picture
    // to inheriting, not give it the inherited picture as its own.
    if (isSectionLayer(section))
        oldPicture = static_cast<LrSectionData *>(section.data())->ownSourcePict();
}

commChangeSourcePict::~commChangeSourcePict()
{
    QVector<vxGraphics> held{section, oldPicture, newPicture};
    section.reset();
    oldPicture.reset();
    newPicture.reset();
    releaseDetachedObjects(std::move(held));
}

// Both directions pass through the same setter and differ only in the picture they hand over, so
// the order of calls is fixed by the undo stack alone.
void commChangeSourcePict::redoChange()
{
    LrSectionData::setSourcePict(section, newPicture);
    emit hub()->startRender();
}

void commChangeSourcePict::undoChange()
{
    LrSectionData::setSourcePict(section, oldPicture);
    emit hub()->startRender();
}

// Creators' helpers ------------------------------------------------------------------------------

namespace {

// Builds the undo text from the property's caption in lower case: a caption "Width" gives "edit
// width".
QString editText(quint32 propertyId)
{
    return QStringLiteral("edit %1").arg(propertyCaption(propertyId).toLower());
}

} // namespace

// The value is written by the command when it is pushed, not here, so without a canvas the
// property does not change at all.
void pushPropertyEdit(vGLWidget *canvas, quint32 propertyId, double value,
                      const QList<TGraphicsBase> &objects)
{
    if (!canvas)
        return;
    canvas->pushUndoCommand(
        new commSetProperty(editText(propertyId), propertyId, value, objects, canvas), false);
}

// The type of the argument chooses the overload and with it the setter: a whole number passed as
// int is stored as an int property. A property kept as double needs a double argument, such as
// 2.0.
void pushPropertyEdit(vGLWidget *canvas, quint32 propertyId, int value,
                      const QList<TGraphicsBase> &objects)
{
    if (!canvas)
        return;
    // The colour mode changes which colour controls the panels show.
    const bool notify = propertyId == 0x11000040u;
    canvas->pushUndoCommand(
        new commSetProperty(editText(propertyId), propertyId, value, objects, canvas), notify);
}

// Commands pushed from here until endPropertyEdits() become a single undo step, named after the
// first property edited. Each call needs its matching end, since QUndoStack neither undoes nor
// redoes while a macro is open.
void beginPropertyEdits(vGLWidget *canvas, quint32 firstPropertyId)
{
    if (canvas)
        canvas->undoStack()->beginMacro(editText(firstPropertyId));
}

void endPropertyEdits(vGLWidget *canvas)
{
    if (canvas)
        canvas->undoStack()->endMacro();
}

// Call this before making the edit: the push runs the command's first redo, which records the
// objects as they are at that moment. Called afterwards, undo would return to the edited state.
void storeUndoData(vGLWidget *canvas, const QString &text, int code,
                   const QList<TGraphicsBase> &objects)
{
    if (!canvas)
        return;
    // Not pushUndoCommand: this push never announces the selection.
    canvas->pushUndoCommand(new commEditProperties(text, code, objects, canvas), false);
}
