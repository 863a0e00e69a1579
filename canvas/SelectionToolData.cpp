/*
 * Selects and moves objects, draws the rubber band and opens a curve control on a click. For a
 * drag, acceptsDrag() tests the press point and chooses band or move, dragStarted() prepares the
 * band or the drag set, dragMoved() follows the pointer and dragFinished() selects or commits.
 * They must run in that order, since they share the band flag, the grabbed object, the drag set
 * and the summed translation. For a click, acceptsClick() finds the object and clicked() tries the
 * curve control before it changes the selection.
 */
#include "canvas/SelectionToolData.h"

#include "canvas/CanvasLiveMove.h"
#include "canvas/CanvasServices.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesGroupData.h"

#include <QKeyEvent>
#include <QUndoCommand>

namespace {

constexpr quint32 CurveId = 0x01002400u;
constexpr double PickDistance = 25.0;
constexpr double CurvePickDistance = 2.0;

QCursor selectorCursor(bool clone)
{
    return AbstractToolData::loadCursor(clone ? QStringLiteral("selector_clone_cursor")
                                              : QStringLiteral("selector_cursor"),
                                        true, false);
}

} // namespace

void emitUnselectAll(bool notify)
{
    emit hub()->unselectAll(notify);
}

void emitTransactionFinished()
{
    emit hub()->transactionFinished();
}

// A group that is found is not searched further, so groups nested in it are not listed beside it.
bool StrokesGroupAccumulator::visit(const vxGraphics &object)
{
    if (hasBits(object, ClassIds::StrokesGroupFamily)) {
        found.append(object);
        skipChildren = true;
    }
    return false;
}

SelectionToolData::SelectionToolData(vGLWidget *canvas)
    : AbstractToolData(canvas), movedObjects(GraphicsGroupData::create())
{
    QObject::setProperty("tool_type", int(SelectionTool));
    setToolCursor(selectorCursor(false));
}

SelectionToolData::~SelectionToolData() = default;

vxGraphics SelectionToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new SelectionToolData(canvas));
}

SelectionToolData *SelectionToolData::of(const vxGraphics &object)
{
    return dynamic_cast<SelectionToolData *>(object.data());
}

void SelectionToolData::dispose()
{
    // The drag set is a group of document objects: its children keep it as their holder only
    // through this handle, but its list keeps them alive.
    groupOf(movedObjects)->clear();
    band.reset();
    clickedObject.reset();
    grabbedObject.reset();
    self.reset();
    GraphicsBaseData::dispose();
}

void SelectionToolData::toolActivated()
{
    showToolCursor();
}

void SelectionToolData::toolDeactivated()
{
    AbstractToolData::toolDeactivated();
}

void SelectionToolData::holdSelf()
{
    self = vxGraphics(this);
}

void SelectionToolData::dropSelf()
{
    self.reset();
}

void SelectionToolData::showSelectorCursor(bool clone)
{
    setToolCursor(selectorCursor(clone));
    showToolCursor();
}

// The walk starts at the object itself, so a mesh counts as inside itself and the innermost mesh
// wins. On false, `mesh` is left as it was.
bool SelectionToolData::isInsideFreeMesh(const vxGraphics &object, vxGraphics &mesh)
{
    for (vxGraphics o = object; o; o = baseOf(o)->parent()) {
        if (o->classId() == ClassIds::FreeMesh) {
            mesh = o;
            return true;
        }
    }
    return false;
}

// Returns the object under a scene point. `out` is emptied first, so it is null after any failure.
bool SelectionToolData::objectAt(const QPointF &scenePoint, vxGraphics &out) const
{
    out.reset();
    vGLWidget *c = canvas();
    if (!c)
        return false;
    const vxGraphics root = c->model();
    if (!root)
        return false;
    // The read hold lasts to the end of the function and so covers both the mesh test and the tree
    // search.
    DocumentGuard::Hold hold(DocumentGuard::Read);

    vxGraphics mesh;
    // A mesh that is, or holds, the single selected object gets the first claim on the point,
    // before the search of the whole tree. If it is hidden, locked, not invertible or missed, the
    // ordinary search decides.
    if (c->hasSingleSelection() && isInsideFreeMesh(c->firstSelected(), mesh) && mesh->visible &&
        !GraphicsBaseData::isLockedInTree(mesh)) {
        bool invertible = false;
        const QTransform toMesh = baseOf(mesh)->transformUpTo(vxGraphics()).inverted(&invertible);
        if (invertible && FreeMeshData::hitsImage(mesh, toMesh.map(scenePoint))) {
            out = mesh;
            return true;
        }
    }

    bool invertible = false;
    // A transform that can't be inverted yields the identity here, so mapping does no harm before
    // the check below drops the result.
    const QPointF local = baseOf(root)->transform().inverted(&invertible).map(scenePoint);
    if (!invertible)
        return false;
    // The whole tree is searched for kind 4 before kind 1, so a hit of kind 4 wins even if one of
    // kind 1 is nearer. Each pass gets a new record, so nothing carries over from the first.
    for (const quint32 kinds : {4u, 1u}) {
        HitRecord record;
        record.distance = PickDistance;
        record.kinds = kinds;
        if (baseOf(root)->hitTest(local, record) && record.object) {
            out = record.object;
            return true;
        }
    }
    return false;
}

bool SelectionToolData::acceptsDrag(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    // While a curve node control is on the canvas this tool takes no drag.
    if (!c || c->hasControl(int(CurveNodesControl)))
        return false;
    rubberBand = false;
    gestureEnded = false;
    // Asked on the first move: what lies under the press decides, not where the pointer went.
    objectAt(event.lastScenePos(), grabbedObject);
    if (!grabbedObject)
        rubberBand = true;
    return true;
}

void SelectionToolData::dragStarted(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    emit hub()->breakRender();
    cloneFlag = false;
    // Any of the four modifiers shows the clone cursor; the flag tells dragFinished() to put the
    // plain one back.
    if (event.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        cloneFlag = true;
        showSelectorCursor(true);
    }
    // The drag is taken on the first move; it starts where the button went down, so the first
    // move's way counts too.
    lastPosition = pressPosition = event.lastScenePos();

    if (rubberBand) {
        if (!(event.modifiers() & Qt::ShiftModifier))
            c->clearControls();
        // The band's top left corner stays at the press; later moves only set the opposite corner.
        bandRect = QRectF(pressPosition, QSizeF(1, 1));
        // The frame is only the visible part. Without a makeFrame service the band is still
        // tracked in bandRect and still selects at release.
        if (canvasServices().makeFrame)
            band = canvasServices().makeFrame(c);
        if (band) {
            baseOf(band)->fitTo(bandRect);
            c->addControl(band);
        }
        return;
    }

    // The sum starts at the identity, and the set is emptied because the same group serves every
    // drag.
    moved.reset();
    auto *set = groupOf(movedObjects);
    set->clear();
    vxGraphics grabbed = grabbedObject;
    // A template is dragged by its parent, so the form moves and not the template within it.
    if (hasBits(grabbed, ClassIds::TemplateFamily))
        grabbed = baseOf(grabbed)->parent();
    if (!grabbed)
        return;

    QList<TGraphicsBase> candidates;
    vxGraphics ancestor;
    // Under a selected section, the strokes groups found in that section become the candidates.
    // Otherwise an object that isn't selected first clears the selection and is then dragged; a
    // selected one comes in through the selection below.
    if (GraphicsBaseData::selectedAncestor(grabbed, ancestor) &&
        hasBits(ancestor, ClassIds::SectionFamily)) {
        StrokesGroupAccumulator groups;
        ancestor->accept(&groups);
        candidates = groups.found;
    } else if (!grabbed->selected) {
        emitUnselectAll(false);
        c->clearControls();
        candidates.append(grabbed);
    }
    // Read after the unselect request above; read earlier, the list would still hold the objects
    // that were selected before.
    const vxGraphics selection = c->selectionGroup(false);
    if (auto *group = groupOf(selection)) {
        for (const vxGraphics &object : group->childList())
            candidates.append(object);
    }
    collectDragSet(candidates);
    QList<TGraphicsBase> moving;
    for (const vxGraphics &object : set->childList())
        moving.append(object);
    CanvasLiveMove::begin(c, moving);
}

// Reduces the candidates to the objects that get the translation themselves. Groups with enbl_move
// off are passed over.
void SelectionToolData::collectDragSet(const QList<TGraphicsBase> &candidates)
{
    auto *set = groupOf(movedObjects);
    for (const vxGraphics &candidate : candidates) {
        if (!candidate)
            continue;
        if (!candidate->editable)
            return;
        if (const StrokesGroupData *group = StrokesGroupData::fromHandle(candidate)) {
            if (!group->enbl_move)
                continue;
        }
        // An object can come from both the section's groups and the selection; held twice, it
        // would move twice at each step.
        if (set->contains(candidate))
            continue;
        // A candidate that holds another candidate is left out, and the inner one moves. With a
        // section and a group inside it, only the group is kept; moving both would shift the group
        // twice.
        bool holdsOther = false;
        for (const vxGraphics &other : candidates) {
            if (other && other != candidate && baseOf(other)->isDescendantOf(candidate)) {
                holdsOther = true;
                break;
            }
        }
        if (!holdsOther)
            set->append(candidate);
    }
}

// Moves by the way since the last event and adds it to the sum. A press at (10, 10) with moves to
// (13, 10) and (15, 14) gives steps of (3, 0) and (2, 4), so `moved` ends as (5, 4).
void SelectionToolData::moveDragSet(const QPointF &scenePos)
{
    const QPointF delta = scenePos - lastPosition;
    lastPosition = scenePos;
    const QTransform step = QTransform::fromTranslate(delta.x(), delta.y());
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    for (const vxGraphics &object : groupOf(movedObjects)->childList()) {
        if (object)
            baseOf(object)->changeTransform(baseOf(object)->transform() * step);
    }
    moved *= step;
}

void SelectionToolData::dragMoved(const vCanvasEvent &event)
{
    if (rubberBand) {
        // Dragging up or left makes the size negative: from (50, 50) to (20, 30) it is -30 by -20.
        // dragFinished() normalizes this to a 30 by 20 rectangle at (20, 30).
        bandRect.setBottomRight(event.scenePos());
        if (band)
            baseOf(band)->fitTo(bandRect);
    } else if (!gestureEnded) {
        moveDragSet(event.scenePos());
    }
    emit hub()->updateWorkspace();
}

void SelectionToolData::commitMove()
{
    vGLWidget *c = canvas();
    const QVector<vxGraphics> &objects = groupOf(movedObjects)->childList();
    QString text = QStringLiteral("translate selected");
    if (objects.size() == 1 && objects.first() && !objects.first()->caption.isEmpty())
        text = QStringLiteral("translate '%1'").arg(objects.first()->caption);

    // A single object whose userFlag is off gets no undo step, and without a moveCommand service
    // no move does.
    const bool unrecorded =
        objects.size() == 1 && objects.first() && !baseOf(objects.first())->userFlag;
    if (unrecorded || !canvasServices().moveCommand) {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        for (const vxGraphics &object : objects) {
            if (object)
                baseOf(object)->setTransform(moved);
        }
        return;
    }
    QList<TGraphicsBase> list;
    for (const vxGraphics &object : objects)
        list.append(object);
    // The command gets the summed translation, so a drag of many moves makes one undo step.
    c->pushUndoCommand(canvasServices().moveCommand(text, list, moved, c), true);
}

// Ends either kind of drag. transactionFinished goes out on each path, also without a canvas and
// after Escape, when nothing is selected or committed.
void SelectionToolData::dragFinished(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (cloneFlag) {
        cloneFlag = false;
        showSelectorCursor(false);
    }
    if (!c) {
        emitTransactionFinished();
        return;
    }
    // This also runs after a band drag, for which begin() was not called.
    CanvasLiveMove::end(c);
    if (rubberBand) {
        c->unselectAll(true);
        if (band)
            c->removeControl(band);
        c->selectInRect(bandRect.normalized(), bool(event.modifiers() & Qt::ShiftModifier));
        band.reset();
        rubberBand = false;
        c->validateObjects();
        emit hub()->updateWorkspace();
    } else if (!gestureEnded) {
        commitMove();
    }
    emitTransactionFinished();
}

// Accepts a click on empty space too, because clicked() needs it to cancel controls or unselect.
bool SelectionToolData::acceptsClick(const vCanvasEvent &event)
{
    objectAt(event.scenePos(), clickedObject);
    return true;
}

void SelectionToolData::clicked(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    emit hub()->applyChanges();
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // A click used by the curve control stops here and leaves the selection step below undone.
    if (editCurveAt(event.scenePos(), shift))
        return;
    if (clickedObject) {
        // Without Shift the clicked object replaces the selection; with Shift it joins it.
        if (!shift)
            c->unselectAll(false);
        c->setSelected(clickedObject, true, true);
        clickedObject.reset();
    } else if (!c->cancelEditControls()) {
        // Reached only when cancelEditControls() returned false, so one click on empty space
        // doesn't both cancel controls and unselect.
        c->unselectAll(true);
    }
    emitTransactionFinished();
    c->validateObjects();
    emit hub()->updateWorkspace();
}

// Opens a node control for a curve of the first selected object. True means the click is used up;
// false lets clicked() go on to select. A selected curve is taken wherever the click fell, while a
// mesh needs a grid edge or template curve near the point.
bool SelectionToolData::editCurveAt(const QPointF &scenePoint, bool shift)
{
    vGLWidget *c = canvas();
    if (!c)
        return false;
    if (shift)
        c->clearControls();
    vxGraphics s = c->firstSelected();
    bool hadCurveControl = false;
    // For a selected template the search goes on in its parent. Whether a node control was open is
    // noted for the miss case below.
    if (s && s->classId() == ClassIds::FreeCurveTemplate) {
        hadCurveControl = c->hasControl(int(CurveNodesControl));
        s = baseOf(s)->parent();
    }
    if (!s)
        return false;

    vxGraphics curve;
    vxGraphics editorParent;
    vxGraphics templ;
    QTransform toDocument;
    if (s->classId() == CurveId) {
        curve = s;
        editorParent = baseOf(s)->parent();
    } else if (s->classId() == ClassIds::FreeMesh) {
        emit hub()->breakRender();
        if (GraphicsBaseData::isLockedInTree(s))
            return false;
        DocumentGuard::Hold hold(DocumentGuard::Read);
        bool invertible = false;
        const QPointF local =
            baseOf(s)->transformUpTo(vxGraphics()).inverted(&invertible).map(scenePoint);
        if (!invertible)
            return false;
        double distance = CurvePickDistance;
        double parameter = -1.0;
        QPointF nearest;
        vxGraphics edge;
        FreeMeshData::nearestGridEdge(s, local, distance, parameter, nearest, edge);
        curve = edge;
        QTransform unit;
        const FreeMeshData *mesh = FreeMeshData::fromHandle(s);
        // Template curves are searched after the grid edges, with the same distance variable, and
        // one that is found replaces the edge. Its control also gets the unit square transform; an
        // edge's control gets the identity.
        if (mesh && mesh->fromUnitSquareTransform(unit)) {
            vxGraphics templateCurve;
            if (FreeMeshData::nearestTemplateCurve(s, local, distance, parameter, nearest,
                                                   templateCurve, templ)) {
                curve = templateCurve;
                if (templ)
                    toDocument = unit;
            }
            if (!curve)
                return hadCurveControl && !shift;
        }
        editorParent = s;
    }
    const CanvasServices &services = canvasServices();
    // Both services are needed: one makes the control, the other tells below which curve a control
    // edits.
    if (!curve || !services.makeCurveControl || !services.curveOfControl)
        return false;
    // A curve that already has a control gets no second one.
    for (const vxGraphics &control : c->controlsOfType(int(CurveNodesControl))) {
        if (services.curveOfControl(control) == curve)
            return !shift;
    }
    const vxGraphics editor = services.makeCurveControl(c, curve, toDocument, editorParent);
    if (!editor)
        return false;
    if (templ)
        c->selectObjects({templ}, true);
    c->removeControls(int(AllocationControl));
    c->addControl(editor);
    c->validateObjects();
    emit hub()->updateWorkspace();
    emit hub()->curveSelected(curve);
    return true;
}

// Escape ends only a band drag; a move under way doesn't react to it and the key is passed on.
bool SelectionToolData::keyPressed(QKeyEvent *key)
{
    if (key->key() != Qt::Key_Escape || !rubberBand)
        return false;
    vGLWidget *c = canvas();
    if (band && c)
        c->removeControl(band);
    band.reset();
    rubberBand = false;
    // With the band flag off, the rest of the drag would otherwise count as a move and shift the
    // set left from an earlier drag.
    gestureEnded = true;
    if (c)
        c->validateObjects();
    emit hub()->updateWorkspace();
    return true;
}

// The release of any key brings the plain cursor back, even during a drag.
void SelectionToolData::keyReleased(QKeyEvent *)
{
    showSelectorCursor(false);
}
