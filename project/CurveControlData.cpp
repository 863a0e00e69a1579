/*
 * Puts a curve's nodes and add-node icons on the canvas and turns hovers, clicks and drags on them
 * into undoable edits of that curve. Scene positions of nodes and icons sit in a cache that
 * drawing and hit tests read, while toCurve() takes a pointer position back into curve
 * coordinates. The hover test picks a node or icon, acceptsDrag() chooses between a node, a curve
 * and a form drag, dragStarted() prepares the step, dragMoved() edits the live objects and the
 * drag's end pushes the step. A curve may lie in a template, in a form's grid or stand for a
 * form's outline, and each case has its own mapping and refresh. The last part registers the
 * control with the curve commands and the canvas services.
 */
#include "project/CurveControlData.h"

#include "canvas/CanvasServices.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveHandles.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GeometryFunctions.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "project/CurveCommands.h"
#include "project/MaskCommands.h"
#include "project/MeshCommands.h"
#include "project/UndoCommands.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <mutex>

// Outside any namespace: the resource's initialiser is a global function.
static void initControlResources()
{
    Q_INIT_RESOURCE(controls);
}

namespace {

// Scales the template property read in dragStarted() into the snap step of constrained drags: a
// property of 2.0 gives a step of 5.66.
constexpr double IntervalToPoints = 2.83;
// The low three bits of a node state hold its kind and the flags sit above them, so state 0x9 is a
// kind 1 node with the smooth flag. Mask with 7 before comparing kinds.
constexpr int SmoothFlag = 0x8;
constexpr int ShownSelectedFlag = 0x10;
// A pinned node cannot be hovered, and dragMoved() leaves it in place when its neighbours move.
constexpr int PinnedFlag = 0x20;
constexpr int GridNodeFlag = 0x40;
// A single bit of the kind, so it is also set in kinds 5, 6 and 7; isControlPoint() is the
// stricter test and accepts kind 4 alone.
constexpr int ControlPointBit = 0x4;

// Accepts kinds 1, 3 and 5, the nodes that count as curve nodes as opposed to control points. Kind
// 7 is odd too but does not pass. State 0x19 masks to 1 and passes, whatever its flags.
bool isOddKind(int state)
{
    const int kind = state & 7;
    return kind == 1 || kind == 3 || kind == 5;
}

bool isControlPoint(int state)
{
    return (state & 7) == 4;
}

// The pictures every control draws with, loaded once for the process.
struct MarkerImages
{
    QImage square, circle, squareHover, circleHover, squareSelected, circleSelected, center,
        centerHover, add, addHover;
};

// The first caller loads the images and later callers get the same set; call_once makes a second
// thread wait until loading is done. The reference stays valid until the process ends.
const MarkerImages &markers()
{
    static MarkerImages images;
    static std::once_flag once;
    std::call_once(once, [] {
        // The resource has to be registered before the first ":/" path is opened, or the images
        // would load as null.
        initControlResources();
        auto load = [](const char *name) {
            return QImage(QStringLiteral(":/images/resources/%1.png").arg(QLatin1String(name)));
        };
        images.square = load("size_square");
        images.circle = load("size_circle");
        images.squareHover = load("size_square_h");
        images.circleHover = load("size_circle_h");
        images.squareSelected = load("size_square_h_s");
        images.circleSelected = load("size_circle_h_s");
        images.center = load("size_center");
        images.centerHover = load("size_center_h");
        images.add = load("add_node");
        images.addHover = load("add_node_h");
    });
    return images;
}

QCursor curveSelectorCursor(bool clone)
{
    return AbstractToolData::loadCursor(clone ? QStringLiteral("selector_clone_cursor")
                                              : QStringLiteral("selector_cursor"),
                                        true, false);
}

// A point that can be drawn and compared: NaN nodes from damaged files are never hit.
} // namespace

// The control starts with an empty curve of its own, so the edited handle is set before setCurve()
// is called.
CurveControlData::CurveControlData(vGLWidget *canvas)
    : AbstractToolData(canvas), edited(CurveData::create())
{
    // Loads the images at construction, so that the first draw does not have to wait for them.
    markers();
    QObject::connect(hub(), &vEnvironment::selectionChangedDetails, this,
                     &CurveControlData::_selection_changed);
}

CurveControlData::~CurveControlData()
{
    // A drag the canvas broke off leaves its step here; the curves already moved.
    pushPending();
    // A null curve with index -1 tells listeners that no node is selected any more.
    emit hub()->nodeSelected(vxGraphics(), -1);
}

vxGraphics CurveControlData::create(vGLWidget *canvas)
{
    return vxGraphics(new CurveControlData(canvas));
}

// Gives null for a null handle or an object of another class, which is why the static helpers can
// be called with any object.
CurveControlData *CurveControlData::of(const vxGraphics &object)
{
    return object && object->classId() == CurveNodesControl
               ? dynamic_cast<CurveControlData *>(object.data())
               : nullptr;
}

void CurveControlData::setCurve(const vxGraphics &control, const vxGraphics &curve,
                                const QTransform &transform)
{
    if (CurveControlData *c = of(control))
        c->setCurve(curve, transform);
}

vxGraphics CurveControlData::curve(const vxGraphics &control)
{
    const CurveControlData *c = of(control);
    return c ? c->edited : vxGraphics();
}

bool CurveControlData::removeCurve(const vxGraphics &control)
{
    CurveControlData *c = of(control);
    return c && c->removeCurve();
}

bool CurveControlData::removeSelectedNodes(const vxGraphics &control)
{
    CurveControlData *c = of(control);
    return c && c->removeSelectedNodes();
}

// Anything that is not a curve is ignored and the present curve stays. The transform takes curve
// coordinates to those of the control's parent chain.
void CurveControlData::setCurve(vxGraphics curve, QTransform transform)
{
    if (!isCurve(curve))
        return;
    edited = curve;
    nodeTransform = transform;
    // The indices count nodes and icons of the previous curve and mean nothing in the new one.
    hoverNode = hoverIcon = selectNode = -1;
    positionsDirty = true;
    markChanged();
}

// Switches the control to outline mode, where the edited curve is a copy of the form's outline and
// node drags are written through to the form's edges. It does not fetch the outline: setCurve() or
// a later update() supplies it.
void CurveControlData::setOutlineOf(const vxGraphics &form)
{
    outlineMesh = form;
    positionsDirty = true;
}

void CurveControlData::dispose()
{
    // The unfinished step is pushed first, while the canvas and the recorded curves can still be
    // reached; the handles are dropped afterwards.
    pushPending();
    clonePairs.clear();
    moving.clear();
    mesh.reset();
    outlineMesh.reset();
    outlineEdges.clear();
    self.reset();
    GraphicsBaseData::dispose();
}

// Where the nodes are -----------------------------------------------------------------------------

vxGraphics CurveControlData::templateOfCurve() const
{
    const vxGraphics parent = edited ? baseOf(edited)->parent() : vxGraphics();
    // The whole family mask must be present in the class id, so the result is compared with the
    // mask and not with zero.
    return parent && (parent->classId() & ClassIds::TemplateFamily) == ClassIds::TemplateFamily
               ? parent
               : vxGraphics();
}

// True when the curve's parent is a template and that template's parent is a free mesh. Node
// coordinates then go through the form's calculator instead of nodeTransform, and callers may
// dereference the template's parent without a further check.
bool CurveControlData::isTemplateCurve() const
{
    const vxGraphics templ = templateOfCurve();
    const vxGraphics owner = templ ? baseOf(templ)->parent() : vxGraphics();
    return owner && owner->classId() == ClassIds::FreeMesh;
}

// A form as parent is not enough to make the curve a grid edge; it must also be among the form's
// row or column edges.
vxGraphics CurveControlData::gridFormOfCurve() const
{
    const vxGraphics form = meshOfCurve();
    if (!form)
        return vxGraphics();
    return FreeMeshData::rowEdgesOf(form).contains(edited) ||
                   FreeMeshData::columnEdgesOf(form).contains(edited)
               ? form
               : vxGraphics();
}

vxGraphics CurveControlData::meshOfCurve() const
{
    const vxGraphics parent = edited ? baseOf(edited)->parent() : vxGraphics();
    return parent && parent->classId() == ClassIds::FreeMesh ? parent : vxGraphics();
}

// A drag step changes the edited curve, its neighbours in the template (clones, moved curves) and
// the form that holds them (edges, outline, place); only that form is validated. A curve outside
// any strokes group is rare enough to take the whole validation.
void CurveControlData::validateDragStep(vGLWidget *c) const
{
    // An outline's form comes first, then a form that is being moved; otherwise the parents are
    // searched.
    vxGraphics scope = outlineMesh ? outlineMesh : (meshMove ? mesh : vxGraphics());
    vxGraphics group;
    // The first free mesh on the way up ends the walk, even when a strokes group was passed before
    // it. The nearest strokes group is kept as the fallback for curves with no free mesh above
    // them.
    for (vxGraphics up = edited ? baseOf(edited)->parent() : vxGraphics(); up && !scope;
         up = baseOf(up) ? baseOf(up)->parent() : vxGraphics()) {
        if (isFreeMesh(up))
            scope = up;
        else if (!group && isStrokesGroup(up))
            group = up;
    }
    if (!scope)
        scope = group;
    if (scope) {
        c->validateWithin(scope);
    } else {
        c->validateObjects();
        emit hub()->updateWorkspace();
    }
}

// Returns 0 without a canvas or for a scale that is not finite, so callers test for more than 0
// before they divide by it. A negative scale counts by its size.
double CurveControlData::zoom() const
{
    vGLWidget *c = canvas();
    const double z = c ? c->viewScale() : 0.0;
    return std::isfinite(z) ? std::abs(z) : 0.0;
}

// Maps each node from curve coordinates through the form or nodeTransform and then through the
// parent chain. The chain used is kept, so that ensurePositions() can notice when a parent has
// moved. Without a curve both lists end up empty.
void CurveControlData::rebuildPositions()
{
    positionsDirty = false;
    const CurveData *c = curveOf(edited);
    cachedChain = transformUpTo(vxGraphics());
    nodeScene.resize(0);
    iconScene.resize(0);
    if (!c)
        return;
    // Stays null for curves outside a template, and nodeTransform is used then.
    FormCalculator *form = nullptr;
    if (isTemplateCurve())
        form = FreeMeshData::formCalculator(baseOf(templateOfCurve())->parent());
    const int n = c->nodes.size();
    nodeScene.resize(n);
    for (int i = 0; i < n; ++i) {
        const QPointF p = c->nodes.at(i).point();
        nodeScene[i] = cachedChain.map(form ? form->map(p) : nodeTransform.map(p));
    }
    // One icon is placed at the middle of each segment in the order of nextSegment(), so an icon's
    // index doubles as the segment number handed to splitSegment().
    int index = 0;
    CubicSegment segment;
    while (c->nextSegment(index, segment)) {
        const QPointF p = segment.pointAt(0.5);
        iconScene.append(cachedChain.map(form ? form->map(p) : nodeTransform.map(p)));
    }
}

// Rebuilds on three signs: the dirty flag, a changed node count or a changed parent chain. A node
// that moves without changing the count is not noticed here, so code that moves nodes has to set
// positionsDirty. The read hold covers the rebuild, which walks the curve and its form.
void CurveControlData::ensurePositions()
{
    const CurveData *c = curveOf(edited);
    if (positionsDirty || (c && c->nodes.size() != nodeScene.size()) ||
        transformUpTo(vxGraphics()) != cachedChain) {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        rebuildPositions();
    }
}

// An index out of range gives the point (0, 0), which looks like a real position, so check the
// index first where that matters.
QPointF CurveControlData::nodePosition(int index)
{
    ensurePositions();
    return index >= 0 && index < nodeScene.size() ? nodeScene.at(index) : QPointF();
}

QPointF CurveControlData::iconPosition(int segment)
{
    ensurePositions();
    return segment >= 0 && segment < iconScene.size() ? iconScene.at(segment) : QPointF();
}

// The inverse of the mapping in rebuildPositions(). With an identity chain and a nodeTransform
// that scales by 200, scene point (50, 20) becomes (0.25, 0.1). A chain that cannot be inverted
// gives a NaN point, so callers test the result with isFinitePoint().
QPointF CurveControlData::toCurve(const QPointF &scenePoint) const
{
    bool invertible = false;
    const QPointF inChain = transformUpTo(vxGraphics()).inverted(&invertible).map(scenePoint);
    if (!invertible)
        return QPointF(qQNaN(), qQNaN());
    const QTransform inverse = nodeTransform.inverted(&invertible);
    const QPointF projective = invertible ? inverse.map(inChain) : QPointF(qQNaN(), qQNaN());
    if (isTemplateCurve()) {
        // The form map is projective on parallelograms only: elsewhere its own inverse, found
        // by search, where the point lies on the form.
        const vxGraphics form = baseOf(templateOfCurve())->parent();
        FormCalculator *map = FreeMeshData::formCalculator(form);
        // The quick inverse is accepted if mapping it forward through the form lands within 1e-6
        // of the starting point; otherwise the form's own search is tried.
        if (isFinitePoint(projective) && map && QLineF(map->map(projective), inChain).length() < 1e-6)
            return projective;
        const FreeMeshData *m = FreeMeshData::fromHandle(form);
        // Without mesh data the point is set to 1e9, which the next test rejects. An x below 1e6
        // counts as found; anything else falls back to the projective result.
        const QPointF grid = m ? m->inverseMap(inChain) : QPointF(1e9, 1e9);
        if (grid.x() < 1e6)
            return grid;
    }
    return projective;
}

// Update protocol ---------------------------------------------------------------------------------

bool CurveControlData::update()
{
    // Skipped during node and form drags: the drag itself changes the form, and dragMoved() is
    // still working on the present copy of the outline.
    if (outlineMesh && !nodeDrag && !meshMove && outlineMesh->updateState == UpdateUpdated) {
        // The form changed under the outline (an undo, a move): the copy is made anew.
        if (const FreeMeshData *form = FreeMeshData::fromHandle(outlineMesh))
            edited = form->outline();
        positionsDirty = true;
    }
    bool changed = updateObject(edited);
    if (isTemplateCurve()) {
        const vxGraphics form = baseOf(templateOfCurve())->parent();
        changed = changed || form->updateState == UpdateUpdated;
    } else if (const vxGraphics form = meshOfCurve()) {
        changed = changed || form->updateState == UpdateUpdated;
    }
    if (changed)
        positionsDirty = true;
    // A dirty cache counts as a change even when neither the curve nor its form reports one, as
    // after setCurve().
    return changed || positionsDirty;
}

void CurveControlData::postUpdate()
{
    // The curve finishes its own update first, since the rebuild reads its nodes.
    postUpdateObject(edited);
    rebuildPositions();
}

void CurveControlData::endUpdate()
{
    if (edited && edited->updateState != 1)
        endUpdateObject(edited);
}

// The rectangle is in the curve's own coordinates, without nodeTransform applied.
QRectF CurveControlData::boundingRect() const
{
    const CurveData *c = curveOf(edited);
    return c ? c->boundingRect() : QRectF();
}

// Drawing -----------------------------------------------------------------------------------------

void CurveControlData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    const CurveData *c = curveOf(edited);
    if (!painter || !c || !visible)
        return;
    ensurePositions();
    // The painter's transform is kept and then reset, so that markers are drawn at a fixed size in
    // widget coordinates whatever the zoom; points are mapped by hand from here on.
    const QTransform toWidget = painter->transform();
    painter->save();
    painter->resetTransform();

    QPen pen(c->penColor());
    pen.setCosmetic(true);
    pen.setWidthF(1.5);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (isTemplateCurve()) {
        // Template curves are drawn through the form, as their strokes are.
        QPolygonF line;
        const CurveData *curveData = c;
        int index = 0;
        CubicSegment segment;
        FormCalculator *form =
            FreeMeshData::formCalculator(baseOf(templateOfCurve())->parent());
        while (form && curveData->nextSegment(index, segment)) {
            // Each segment is sampled in steps of 1/8. The first gives nine points, and later ones
            // leave out k = 0, where the previous segment ended: two segments make 9 + 8 = 17
            // points.
            for (int k = line.isEmpty() ? 0 : 1; k <= 8; ++k)
                line.append(toWidget.map(cachedChain.map(form->map(segment.pointAt(k / 8.0)))));
        }
        painter->drawPolyline(line);
    } else {
        // Qt applies the left factor first, so the path goes through nodeTransform, then the
        // parent chain, then the view.
        painter->drawPath((cachedChain * toWidget).map(nodeTransform.map(c->path())));
    }

    const MarkerImages &images = markers();
    const int n = qMin(nodeScene.size(), c->nodes.size());
    for (int i = 0; i < n; ++i) {
        const int state = c->nodes.at(i).state;
        const int kind = state & 7;
        // Nodes of kinds 0, 2, 6 and 7 get no marker.
        if (kind != 1 && kind != 3 && kind != 4 && kind != 5)
            continue;
        // Squares mark corners, that is kinds 1 and 3 without the smooth flag. Smooth nodes,
        // control points and kind 5 are shown as circles.
        const bool square = (kind == 1 || kind == 3) && !(state & SmoothFlag);
        const QImage *image = square ? &images.square : &images.circle;
        // Selection wins over hover, so a selected node keeps its picture when the pointer is on
        // it.
        if (i == selectNode || (state & ShownSelectedFlag))
            image = square ? &images.squareSelected : &images.circleSelected;
        else if (hover && i == hoverNode)
            image = square ? &images.squareHover : &images.circleHover;
        const QPointF at = toWidget.map(nodeScene.at(i));
        // The corner is floored to whole widget units, which keeps the picture sharp: a node at x
        // 103.7 has its marker drawn from x 98. Points that are not finite are left out.
        if (isFinitePoint(at))
            painter->drawImage(QPointF(std::floor(at.x()) - 5, std::floor(at.y()) - 5), *image);
    }
    if (c->caption != QLatin1String("rect")) {
        const int half = images.add.width() / 2;
        for (int s = 0; s < iconScene.size(); ++s) {
            const QPointF at = toWidget.map(iconScene.at(s));
            if (isFinitePoint(at))
                painter->drawImage(QPointF(std::floor(at.x()) - half, std::floor(at.y()) - half),
                                   s == hoverIcon ? images.addHover : images.add);
        }
    }
    painter->restore();
}

// Hover and clicks --------------------------------------------------------------------------------

bool CurveControlData::acceptsHover(const vCanvasEvent &event)
{
    const CurveData *c = curveOf(edited);
    const double z = zoom();
    hoverNode = -1;
    hoverIcon = -1;
    if (!c || !(z > 0.0))
        return false;
    ensurePositions();
    const QPointF p = event.scenePos();
    // Nodes are hit within 8 screen units on either side, whatever the zoom: at zoom 2 that is 4
    // scene units. The test is a square around the node, not a circle.
    const double half = 8.0 / z;
    double best = std::numeric_limits<double>::infinity();
    const int n = qMin(nodeScene.size(), c->nodes.size());
    for (int i = 0; i < n; ++i) {
        if (c->nodes.at(i).state & PinnedFlag)
            continue;
        const QPointF d = nodeScene.at(i) - p;
        if (!(std::abs(d.x()) <= half && std::abs(d.y()) <= half))
            continue;
        const double distance = d.x() * d.x() + d.y() * d.y();
        // The nearest node wins, and the comparison lets equal distances through, so of coincident
        // nodes the one later in the list is taken.
        if (distance <= best) {
            best = distance;
            hoverNode = i;
        }
    }
    // Icons are tried after all nodes have missed, so a node wins where the two overlap. Their
    // reach is half as wide, and the first icon within it is taken.
    if (hoverNode < 0) {
        const double iconHalf = 4.0 / z;
        for (int s = 0; s < iconScene.size(); ++s) {
            const QPointF d = iconScene.at(s) - p;
            if (std::abs(d.x()) <= iconHalf && std::abs(d.y()) <= iconHalf) {
                hoverIcon = s;
                break;
            }
        }
    }
    return hoverNode >= 0 || hoverIcon >= 0;
}

void CurveControlData::hoverEntered(const vCanvasEvent &)
{
    hover = true;
    emit hub()->updateWorkspace();
}

void CurveControlData::hoverLeft(const vCanvasEvent &)
{
    // Only a cursor this control set is taken back.
    hover = false;
    hoverNode = hoverIcon = -1;
    emit hub()->updateWorkspace();
}

// The hover flag decides alone; which node or icon is meant was settled by the last
// acceptsHover().
bool CurveControlData::acceptsClick(const vCanvasEvent &)
{
    return hover;
}

// Returns false without a canvas or curve. The segment number is not checked here, so callers pass
// one taken from the present curve. The fraction 0.5 is the same at which the icon is placed.
bool CurveControlData::splitSegment(int segment, bool notifyPush)
{
    vGLWidget *c = canvas();
    if (!c || !edited)
        return false;
    c->pushUndoCommand(new commDivideSeg(QStringLiteral("Add node"), edited, segment, 0.5, c),
                       notifyPush);
    if (CurveData *curve = curveOf(edited))
        curve->refresh();
    positionsDirty = true;
    return true;
}

void CurveControlData::clicked(const vCanvasEvent &)
{
    // A click on the selected node deselects it, and a click that meets no node leaves the
    // selection at -1.
    selectNode = hoverNode == selectNode ? -1 : hoverNode;
    if (hoverIcon >= 0) {
        // The number is copied out before the indices are cleared. They must be cleared because
        // the division renumbers nodes and segments.
        const int segment = hoverIcon;
        hoverIcon = hoverNode = selectNode = -1;
        hover = false;
        splitSegment(segment, false);
        afterEditRefresh(false);
        emit hub()->startRender();
    }
    emit hub()->nodeSelected(edited, selectNode);
    emit hub()->updateWorkspace();
}

// Acts on kind 1 nodes and has three outcomes: a smooth node loses its smoothness, a corner next
// to a control point becomes smooth, and a node without control points beside it has its adjoining
// straight segments divided.
void CurveControlData::doubleClicked(const vCanvasEvent &)
{
    vGLWidget *c = canvas();
    CurveData *curve = curveOf(edited);
    if (!c || !curve || hoverNode < 0 || hoverNode >= curve->nodes.size())
        return;
    const CurveNode node = curve->nodes.at(hoverNode);
    if ((node.state & 7) != 1)
        return;
    bool render = true;
    CurveNode previous, next;
    const bool hasPrevious = curve->nodeAt(hoverNode - 1, previous);
    const bool hasNext = curve->nodeAt(hoverNode + 1, next);
    if (node.state & SmoothFlag) {
        c->pushUndoCommand(
            new commSmoothNode(QStringLiteral("Unsmooth node"), edited, hoverNode, false, c), true);
        render = false;
    } else if ((hasPrevious && isControlPoint(previous.state)) ||
               (hasNext && isControlPoint(next.state))) {
        c->pushUndoCommand(
            new commSmoothNode(QStringLiteral("Smooth node"), edited, hoverNode, true, c), true);
    } else {
        // Segment s is the one after the node. It is divided first, because an insertion behind
        // the node leaves the node's index and segment s - 1 as they were. For nodes A, B, C with
        // B at index 1, segment 1 goes first, then segment 0, and the latter moves B up.
        const int s = curve->segmentOfNode(hoverNode);
        if (hasNext && (next.state & 7) == 1 && s >= 0)
            splitSegment(s, false);
        if (hasPrevious && (previous.state & 7) == 1 && s > 0) {
            // The node moves up by what the division inserted, whatever kind of nodes it made.
            const int before = curve->nodes.size();
            splitSegment(s - 1, false);
            hoverNode += curve->nodes.size() - before;
        }
    }
    edited->markChanged();
    positionsDirty = true;
    selectNode = -1;
    afterEditRefresh(true);
    c->validateObjects();
    emit hub()->updateWorkspace();
    emit hub()->transactionFinished();
    if (render)
        emit hub()->startRender();
}

// Drags -------------------------------------------------------------------------------------------

bool CurveControlData::acceptsDrag(const vCanvasEvent &event)
{
    curveHit = false;
    meshMove = false;
    const CurveData *c = curveOf(edited);
    if (!c)
        return false;
    if (hover && hoverNode >= 0)
        return true;
    // Pinned nodes have to stay where they are, so a curve that has some cannot be dragged as a
    // whole.
    if (c->hasPinnedNodes())
        return false;
    // Under the pencil a drag on the curve or inside the form draws: the control keeps only
    // its node drags.
    if (canvas() && canvas()->activeTool() &&
        canvas()->activeTool()->classId() == AbstractToolData::PencilTool)
        return false;
    const QPointF p = event.lastScenePos();
    const QPointF q = toCurve(p);
    vGLWidget *canvasWidget = canvas();
    // When another control has a node under the pointer, this one does not claim the drag for its
    // line.
    bool otherNodeHovered = false;
    if (canvasWidget) {
        for (const vxGraphics &control : canvasWidget->controlsOfType(int(CurveNodesControl))) {
            const CurveControlData *other = of(control);
            if (other && other->hover && other->hoverNode >= 0)
                otherNodeHovered = true;
        }
    }
    // Horizontal scale from curve to document units, used to convert the hit tolerance: with a
    // scale of 200 the tolerance of 2 becomes 0.01 in curve coordinates. A scale of 0 is kept away
    // from the divisions.
    const double m11 = std::abs(nodeTransform.m11());
    if (outlineMesh) {
        // The outline is the form's edge: a drag on it or inside it moves the form.
        mesh = outlineMesh;
        meshMove = true;
        double distance = m11 > 0.0 ? 2.0 / m11 : 0.0;
        double t = 0.0;
        QPointF nearest;
        CurveSegments segments(edited);
        return isFinitePoint(q) && (c->path().contains(q) ||
                             (segments.segmentCount() > 0 &&
                              segments.hitSegment(q, distance, t, nearest)));
    }
    if (!otherNodeHovered && m11 > 0.0 && isFinitePoint(q)) {
        // The template curves lie in the unit square: the tolerance is 2 document units there.
        double distance = 2.0 / m11;
        double t = 0.0;
        QPointF nearest;
        CurveSegments segments(edited);
        if (segments.segmentCount() > 0 && segments.hitSegment(q, distance, t, nearest)) {
            // The first step in dragMoved() is measured from here; an old value would make the
            // curve jump.
            lastLocal = q;
            curveHit = true;
            return true;
        }
    }
    const vxGraphics form = outlineMesh ? outlineMesh : meshOfCurve();
    if (!form)
        return false;
    mesh = form;
    meshMove = true;
    bool invertible = false;
    const QPointF local = transformUpTo(vxGraphics()).inverted(&invertible).map(p);
    // The press missed the line, so what counts is whether it lies inside the curve's area; such a
    // drag moves the whole form.
    return invertible && c->path().contains(nodeTransform.inverted().map(local));
}

void CurveControlData::dragStarted(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    CurveData *curve = curveOf(edited);
    if (!c || !curve)
        return;
    // A step a broken-off drag left behind goes first.
    pushPending();
    const bool alt = event.modifiers() & Qt::AltModifier;
    // Alt on a curve node first adds a node with the same state and position at its index, so that
    // the drag pulls one out of two coincident nodes. An outline is left out, being a copy of the
    // form's edges.
    if (alt && hoverNode >= 0 && hoverNode < curve->nodes.size() &&
        isOddKind(curve->nodes.at(hoverNode).state) && !outlineMesh) {
        c->pushUndoCommand(new commAddNode(QStringLiteral("Add node"), edited, hoverNode,
                                           curve->nodes.at(hoverNode), c),
                           true);
        positionsDirty = true;
    }
    clone = constrain = offsetMode = false;
    side = 0;
    snapStep = 0.0;
    moving.clear();
    const vxGraphics templ = templateOfCurve();
    if (templ && templ->classId() == ClassIds::FreeCurveTemplate) {
        // The step stays 0 for curves outside a free-curve template, and dragMoved() does not snap
        // then.
        snapStep = templ->doubleProperty(0x11000001u, 1.0) * IntervalToPoints;
        if (alt && hoverNode < 0) {
            clone = true;
            setToolCursor(curveSelectorCursor(true));
            showToolCursor();
            QList<TGraphicsBase> copies;
            QList<CurveControlData *> controls;
            // Every curve control on the canvas takes part, not just the dragged one. The pairs of
            // source and copy stay in clonePairs after the drag, so a later Ctrl drag can lay the
            // copies out again.
            for (const vxGraphics &control : c->controlsOfType(int(CurveNodesControl))) {
                CurveControlData *other = of(control);
                if (!other || !other->edited)
                    continue;
                const vxGraphics copy = copyCurve(other->edited);
                clonePairs.append(qMakePair(other->edited, copy));
                copies.append(copy);
                moving.append(copy);
                controls.append(other);
            }
            auto *command = new commAddCurveToFreeTmpl(
                copies.size() > 1 ? QStringLiteral("Clone curves") : QStringLiteral("Clone curve"),
                copies, templ, c, true);
            // Copies and controls were filled in the same loop, so index i matches. From here the
            // controls edit the copies and the originals stay where they are.
            for (int i = 0; i < controls.size(); ++i)
                controls.at(i)->setCurve(copies.at(i), controls.at(i)->nodeTransform);
            c->pushUndoCommand(command, false);
            // The control now edits the copy, so the pointer to the curve's data has to be fetched
            // again.
            curve = curveOf(edited);
        }
    }
    if (!clone) {
        // The curves of all curve controls move together, and a curve shown by two controls is
        // entered once, or it would move twice as far.
        for (const vxGraphics &control : c->controlsOfType(int(CurveNodesControl))) {
            const CurveControlData *other = of(control);
            if (other && other->edited && !moving.contains(other->edited))
                moving.append(other->edited);
        }
        if (moving.isEmpty())
            moving.append(edited);
    }
    pressPoint = event.lastScenePos();

    if (curveHit) {
        // Ctrl re-lays the copies of earlier clone drags too: the step records them as well.
        QList<TGraphicsBase> recorded = moving;
        for (const auto &pair : qAsConst(clonePairs)) {
            if (!recorded.contains(pair.second))
                recorded.append(pair.second);
        }
        // The command records the state before the edit at construction, so it has to be made
        // before the first dragMoved() touches a node.
        pending = new commChangeCurve(moving.size() > 1 ? QStringLiteral("Move curves")
                                                        : QStringLiteral("Move curve"),
                                      recorded, c);
    } else if (meshMove) {
        // A form drag has no pending command: the movement is summed up here and
        // finishOutlineDrag() makes the step from it.
        meshTransform.reset();
    } else if (hoverNode >= 0 && hoverNode < curve->nodes.size()) {
        grabbedNode = nodePosition(hoverNode);
        nodeDrag = true;
        if (outlineMesh) {
            // The outline stands for the boundary edges: the step records the edges under the
            // dragged node.
            outlineEdges.clear();
            // Edge nodes are matched by position because the outline holds copies of them. A form
            // corner lies on two edges, and both are then recorded.
            const QPointF at = curve->nodes.at(hoverNode).point();
            QVector<vxGraphics> edges = FreeMeshData::rowEdgesOf(outlineMesh);
            edges += FreeMeshData::columnEdgesOf(outlineMesh);
            for (const vxGraphics &edge : qAsConst(edges)) {
                const CurveData *e = curveOf(edge);
                if (!e)
                    continue;
                for (const CurveNode &node : e->nodes) {
                    if (std::abs(node.x - at.x()) < 1e-9 && std::abs(node.y - at.y()) < 1e-9) {
                        outlineEdges.append(edge);
                        break;
                    }
                }
            }
            pending = new commChangeCurve(QStringLiteral("Move nodes"), outlineEdges, c);
        } else if (const vxGraphics form = gridFormOfCurve()) {
            // The crossing edges follow a grid node: the step records the whole grid, the
            // dragged edge last (its form is refreshed from it).
            QList<TGraphicsBase> grid;
            QVector<vxGraphics> edges = FreeMeshData::rowEdgesOf(form);
            edges += FreeMeshData::columnEdgesOf(form);
            for (const vxGraphics &edge : qAsConst(edges)) {
                if (edge != edited)
                    grid.append(edge);
            }
            grid.append(edited);
            pending = new commChangeCurve(QStringLiteral("Move nodes"), grid, c);
        } else {
            pending = new commChangeCurve(QStringLiteral("Move nodes"), edited, c);
        }
        // Announces the change before it happens; dragMoved() reports it afterwards with the same
        // node index.
        emitNodeSnippet(true, hoverNode);
    }
}

void CurveControlData::emitNodeSnippet(bool will, int index)
{
    if (!edited)
        return;
    const QString snippet = QStringLiteral("<curve id='%1' node_ix='%2'/>")
                                .arg(edited->ensureObjectId())
                                .arg(index);
    if (will)
        emit hub()->objectWillBeChanged(edited, snippet);
    else
        emit hub()->objectChanged(edited, snippet);
}

void CurveControlData::moveOutlineNode(int index, const QPointF &target)
{
    CurveData *outline = curveOf(edited);
    if (!outline || index < 0 || index >= outline->nodes.size())
        return;
    // The old position is kept before anything moves, since it is what identifies the matching
    // nodes on the edges and at the end of the outline.
    const QPointF from = outline->nodes.at(index).point();
    for (const vxGraphics &edge : qAsConst(outlineEdges)) {
        CurveData *e = curveOf(edge);
        if (!e)
            continue;
        for (CurveNode &node : e->nodes) {
            if (std::abs(node.x - from.x()) < 1e-9 && std::abs(node.y - from.y()) < 1e-9)
                node.setPoint(target);
        }
        e->refresh();
        edge->markChanged();
    }
    outline->nodes[index].setPoint(target);
    // A closed outline may repeat its first node at the end.
    const int last = outline->nodes.size() - 1;
    if (index == 0 && last > 0 && outline->nodes.at(last).point() == from)
        outline->nodes[last].setPoint(target);
    outline->refresh();
    edited->markChanged();
    // The form's cell and bounds derive from its edges, so they are renewed once the edges have
    // moved.
    if (FreeMeshData *m = FreeMeshData::fromHandle(outlineMesh)) {
        m->invalidateCell();
        m->refreshBounds();
        m->markChanged();
    }
}

void CurveControlData::dragMoved(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    CurveData *curve = curveOf(edited);
    if (!c || !curve)
        return;
    QPointF m = event.scenePos();
    const bool alt = event.modifiers() & Qt::AltModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    offsetMode = event.modifiers() & Qt::ControlModifier;
    constrain = shift || offsetMode;

    if (meshMove) {
        if (GraphicsBaseData *form = baseOf(mesh)) {
            // Each event adds its own share and moves pressPoint along: a press at x 10 followed
            // by events at 13 and 18 adds 3 and then 5, 8 in total. The form shows the sum as a
            // preview.
            meshTransform *= QTransform::fromTranslate(m.x() - pressPoint.x(),
                                                       m.y() - pressPoint.y());
            pressPoint = m;
            form->changeTransform(meshTransform);
        }
        validateDragStep(c);
        return;
    }

    if (curveHit) {
        if (constrain && snapStep > 0.0) {
            const QPointF d = m - pressPoint;
            const double length = std::hypot(d.x(), d.y());
            if (length > 0.0) {
                // The length is rounded to whole snap steps and the direction is kept. With a step
                // of 2.83 a drag of length 7 is 2.47 steps, rounds to 2 and becomes 5.66.
                const double snapped = std::round(length / snapStep) * snapStep;
                m = pressPoint + d * (snapped / length);
            }
        }
        QPointF l = toCurve(m);
        // The pointer has no place on the curve's plane, so the event is dropped. lastLocal stays,
        // and the next usable event covers the whole gap.
        if (!isFinitePoint(l))
            return;
        // With Ctrl the copies are laid beside their sources, at the distance the pointer has come
        // from the press, measured in curve coordinates.
        if (offsetMode && !clonePairs.isEmpty()) {
            const QPointF pressLocal = toCurve(pressPoint);
            const double d = std::hypot(l.x() - pressLocal.x(), l.y() - pressLocal.y());
            for (const auto &pair : qAsConst(clonePairs)) {
                CurveData *source = curveOf(pair.first);
                CurveData *copy = curveOf(pair.second);
                // A source with a single node would make the division by nodes - 1 below a
                // division by zero.
                if (!source || !copy || source->nodes.size() < 2)
                    continue;
                CurveSegments segments(pair.first);
                if (segments.segmentCount() <= 0)
                    continue;
                double reach = 10.0 * snapStep;
                double t = 0.0;
                QPointF a;
                // The side is worked out while the pointer is near the source curve. Farther away
                // the last side is kept, and before the first hit it is 0, which makes the
                // requested offset 0.
                if (segments.hitSegment(l, reach, t, a)) {
                    const QPointF b = segments.pointAt(qMin(t + 0.01, double(segments.count)));
                    // The sign of the cross product tells on which side of the curve's direction
                    // the pointer lies. With a at (0, 0), b at (1, 0) and the pointer at (0.5, 2)
                    // it is 1 * 2 - 0 * 0.5 = 2, so the side is 1.
                    const double cross = (b.x() - a.x()) * (l.y() - a.y()) -
                                         (b.y() - a.y()) * (l.x() - a.x());
                    side = cross >= 0.0 ? 1 : -1;
                }
                const int nodes = source->nodes.size();
                for (int j = 0; j < nodes && j < copy->nodes.size(); ++j) {
                    if (copy->nodes.at(j).state & PinnedFlag)
                        continue;
                    // Node numbers are spread evenly over the curve's parameter range: with 5
                    // nodes and 2 segments, node 1 gets 1 * 2 / 4 = 0.5.
                    const double at = double(j) * segments.count / double(nodes - 1);
                    const QPointF normal = segments.normalAt(at, side * d);
                    // The position is computed from the source node and not from the copy's last
                    // place, so offsets of earlier events do not pile up.
                    copy->nodes[j].setPoint(source->nodes.at(j).point() + normal);
                }
                copy->refresh();
                pair.second->markChanged();
            }
        }
        // This is the way since the last event, not since the press, so lastLocal has to move on
        // once the step has been applied.
        const QPointF step = l - lastLocal;
        for (const vxGraphics &moved : qAsConst(moving)) {
            if (GraphicsBaseData *base = baseOf(moved)) {
                base->setTransform(QTransform::fromTranslate(step.x(), step.y()));
                moved->markChanged();
            }
        }
        lastLocal = l;
        positionsDirty = true;
        validateDragStep(c);
        return;
    }

    if (!nodeDrag || hoverNode < 0 || hoverNode >= curve->nodes.size())
        return;
    const double z = zoom();
    // Within 0.8 screen units of the start the node returns exactly to where it was grabbed, so a
    // small tremble does not shift it.
    if (z > 0.0 && QLineF(m, grabbedNode).length() < 0.8 / z)
        m = grabbedNode;
    const QPointF n = toCurve(m);
    if (!isFinitePoint(n))
        return;
    CurveNodeList &nodes = curve->nodes;
    const int count = nodes.size();
    const int i = hoverNode;
    // Taken before the node moves, because neighbours are shifted by the same amount later.
    const QPointF delta = n - nodes.at(i).point();

    if (outlineMesh) {
        if (!(nodes.at(i).state & PinnedFlag))
            moveOutlineNode(i, n);
    } else if (curve->caption == QLatin1String("rect")) {
        const int prev = (i - 1 + count) % count;
        const int next = (i + 1) % count;
        for (const int k : {prev, next}) {
            if (k == i)
                continue;
            // Node i still has its old place here, so the coordinate it shares with the neighbour
            // can be seen. A corner at (0, 0) dragged to (2, 3) takes the neighbour (0, 10) to (2,
            // 10) and the neighbour (10, 0) to (10, 3).
            if (std::abs(nodes.at(k).x - nodes.at(i).x) < 1e-9)
                nodes[k].x += delta.x();
            else
                nodes[k].y += delta.y();
        }
        nodes[i].setPoint(n);
        // A closed rectangle repeats its first corner at the end.
        if (i == 0 && nodes.at(count - 1).point() == nodes.at(0).point() - delta)
            nodes[count - 1].setPoint(n);
    } else {
        CurveNode &node = nodes[i];
        int anchor = -1;
        // With Shift a control point keeps its direction from the curve node beside it and changes
        // just its distance. The node after it is tried first, then the one before.
        if (shift && (node.state & ControlPointBit)) {
            CurveNode probe;
            if (curve->nodeAt(i + 1, probe) && isOddKind(probe.state))
                anchor = i + 1;
            else if (curve->nodeAt(i - 1, probe) && isOddKind(probe.state))
                anchor = i - 1;
        }
        if (!(node.state & PinnedFlag)) {
            if (anchor >= 0) {
                CurveNode a;
                curve->nodeAt(anchor, a);
                const QPointF direction = node.point() - a.point();
                const double length = std::hypot(direction.x(), direction.y());
                const double wanted = std::hypot(n.x() - a.x, n.y() - a.y);
                // The handle is scaled to the pointer's distance from the anchor. With the anchor
                // at (0, 0), the handle at (3, 4) and the pointer at (0, 10) the factor is 10 / 5
                // and the handle goes to (6, 8). A handle on its anchor has no direction and
                // stays.
                if (length > 0.0)
                    node.setPoint(a.point() + direction * (wanted / length));
            } else {
                node.setPoint(n);
            }
        }
        // A curve node takes the control points beside it along, which keeps the curve's shape
        // around it; Alt leaves them behind. Indices wrap round on a closed curve and are ignored
        // past the ends of an open one.
        if (isOddKind(nodes.at(i).state) && !alt) {
            auto follow = [&](int k) {
                if (curve->closed)
                    k = (k + count) % count;
                if (k < 0 || k >= count || k == i)
                    return;
                if (isControlPoint(nodes.at(k).state) && !(nodes.at(k).state & PinnedFlag))
                    nodes[k].setPoint(nodes.at(k).point() + delta);
            };
            follow(i + 1);
            follow(i - 1);
        }
        curve->mirrorHandle(i, alt);
        // In a run of handle, node, handle the opposite handle is two places away, so neighbours
        // up to that distance are looked at as well.
        for (const int k : {i - 2, i - 1, i + 1, i + 2}) {
            if (curve->closed || (k >= 0 && k < count))
                curve->mirrorHandle(curve->closed ? (k + count) % count : k, false);
        }
    }
    curve->refresh();
    edited->markChanged();
    if (const vxGraphics form = gridFormOfCurve()) {
        FreeMeshData *m = FreeMeshData::fromHandle(form);
        // The crossing edges follow before the bounds are renewed, so that the bounds take in
        // their new places.
        m->followEdge(edited);
        m->invalidateCell();
        m->refreshBounds();
        m->markChanged();
    }
    positionsDirty = true;
    emitNodeSnippet(false, hoverNode);
    validateDragStep(c);
}

// Empties the field before pushing, so that the several ways a drag can end push the step once.
// The canvas takes the command over; without a canvas it is deleted here.
void CurveControlData::pushPending()
{
    commChangeCurve *command = std::exchange(pending, nullptr);
    if (!command)
        return;
    vGLWidget *c = canvas();
    if (c)
        c->pushUndoCommand(command, false);
    else
        delete command;
}

// The short way out of a drag: the step is stored and the drag state cleared, but unlike
// dragFinished() it sends no signals itself and starts no validation or render.
void CurveControlData::dragDropped()
{
    if (clone) {
        setToolCursor(curveSelectorCursor(false));
        showToolCursor();
    }
    clone = false;
    moving.clear();
    nodeDrag = false;
    pushPending();
    if (meshMove)
        finishOutlineDrag();
}

void CurveControlData::finishOutlineDrag()
{
    vGLWidget *c = canvas();
    GraphicsBaseData *form = baseOf(mesh);
    // Cleared before the checks, so the form drag is over even when there is no canvas or form to
    // finish it with.
    meshMove = false;
    if (!c || !form)
        return;
    const QTransform moved = meshTransform;
    meshTransform.reset();
    // The preview is taken off before the command brings in the same movement, or the form would
    // move twice as far. A drag that came back to its start leaves no step.
    form->changeTransform(QTransform());
    if (moved.isIdentity())
        return;
    c->pushUndoCommand(new commApplyTransform(QStringLiteral("move '%1'").arg(mesh->caption),
                                              QList<TGraphicsBase>{mesh}, moved, c),
                       false);
    positionsDirty = true;
}

void CurveControlData::dragFinished(const vCanvasEvent &)
{
    vGLWidget *c = canvas();
    if (clone) {
        setToolCursor(curveSelectorCursor(false));
        showToolCursor();
    }
    clone = false;
    moving.clear();
    if (!c)
        return;
    if (meshMove) {
        finishOutlineDrag();
        afterEditRefresh(false);
        emit notify.curveChanged(edited);
        c->validateObjects();
        emit hub()->updateWorkspace();
        emit hub()->transactionFinished();
        emit hub()->startRender();
        return;
    }
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(meshOfCurve()))
        group->invalidate(47);
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(outlineMesh))
        group->invalidate(47);
    // The curves have their final nodes now, which is the state the command records at its first
    // redo, so this comes before the refresh and validation.
    pushPending();
    nodeDrag = false;
    afterEditRefresh(true);
    emit notify.curveChanged(edited);
    c->validateObjects();
    emit hub()->updateWorkspace();
    emit hub()->transactionFinished();
    emit hub()->startRender();
}

// Brings what is derived from the curve up to date. Strokes of a free-curve template are rebuilt
// in either case; the full variant also invalidates the form that holds the curve and indexes its
// children again. In the template case mesh is set to the template's form.
void CurveControlData::afterEditRefresh(bool full)
{
    const vxGraphics templ = templateOfCurve();
    if (templ && templ->classId() == ClassIds::FreeCurveTemplate && isTemplateCurve()) {
        FreeCurveTemplate::refreshStrokes(templ);
        mesh = baseOf(templ)->parent();
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(mesh))
            group->invalidate(1);
    }
    if (!full)
        return;
    const vxGraphics form = outlineMesh ? outlineMesh : meshOfCurve();
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(form)) {
        group->invalidate(1);
        group->indexChildren();
    }
}

void CurveControlData::toolDeactivated()
{
    // The control leaves the canvas: a drag the canvas broke off still becomes its step.
    pushPending();
    if (meshMove)
        finishOutlineDrag();
    emit hub()->curveControlDeactivated();
}

// Removing ----------------------------------------------------------------------------------------

bool CurveControlData::removeCurve()
{
    vGLWidget *c = canvas();
    // This is the control's own parent, not the curve's, so removal works for controls that were
    // given the form as parent when they were made.
    const vxGraphics form = GraphicsBaseData::parent();
    if (!c || !form || form->classId() != ClassIds::FreeMesh || !edited)
        return false;
    mesh = form;
    const vxGraphics templ = templateOfCurve();
    if (templ && templ->classId() == ClassIds::FreeCurveTemplate) {
        c->pushUndoCommand(
            new commRemoveCurveFromFreeTmpl(QStringLiteral("remove curve"), edited, templ, c),
            true);
        FreeCurveTemplate::refreshStrokes(templ);
        return true;
    }
    StrokesGroupData *group = StrokesGroupData::fromHandle(form);
    // From here the list that holds the curve decides which command removes it: the mask curves,
    // then the wrinkles, then the grid edges. A curve in none of them is left alone and the result
    // is false.
    if (group && group->curveList().contains(edited)) {
        c->pushUndoCommand(new commRemoveCurveFromVectorMask(QStringLiteral("remove vector mask"),
                                                             edited, form, c),
                           true);
        return true;
    }
    if (group && group->wrinkles.contains(edited)) {
        c->pushUndoCommand(
            new commRemoveWrinkles(QStringLiteral("remove wrinckles"), edited, form, c), true);
        return true;
    }
    if (FreeMeshData::rowEdgesOf(form).contains(edited) ||
        FreeMeshData::columnEdgesOf(form).contains(edited)) {
        c->pushUndoCommand(
            new commRemoveEdgeFromMesh(QStringLiteral("remove edge"), edited, form, c), true);
        return true;
    }
    return false;
}

void CurveControlData::removeAllCurveControls()
{
    if (vGLWidget *c = canvas())
        c->removeControls(int(CurveNodesControl));
}

bool CurveControlData::removeSelectedNodes()
{
    vGLWidget *c = canvas();
    CurveData *curve = curveOf(edited);
    if (!c || !curve || outlineMesh)
        return false;
    // Removing the controls may drop the canvas's handle to this one.
    const vxGraphics keep(this);
    CurveNodeList &nodes = curve->nodes;
    if (selectNode < 0 || selectNode >= nodes.size())
        return false;
    // Made before any node changes, so that it holds the original list. Each way out from here
    // either undoes and deletes it or pushes it.
    auto *command = new commChangeCurve(QStringLiteral("remove node"), edited, c);
    int index = selectNode;
    if (index == 0 && nodes.size() > 3 && isControlPoint(nodes.at(1).state)) {
        // The start moves past the first Bezier segment; the step records it with the removal.
        for (int k = 0; k < 3; ++k)
            nodes.append(nodes.takeFirst());
        index = nodes.size() - 3;
    }
    const int state = nodes.at(index).state;
    // A grid node is not removed. The undo also takes back the move of the first three nodes.
    if (state & GridNodeFlag) {
        command->undo();
        delete command;
        return false;
    }
    const int segments = curve->segments().size();
    // An open curve with one segment or a closed one with two would not survive the loss of a
    // curve node, so the whole curve is removed in a step of its own.
    if (isOddKind(state) && ((!curve->closed && segments <= 1) || (curve->closed && segments <= 2))) {
        command->undo();
        delete command;
        removeAllCurveControls();
        return removeCurve();
    }
    // By index: coincident nodes of equal state are different nodes.
    QVector<int> doomed;
    const int count = nodes.size();
    auto isCp = [&](int k) { return k >= 0 && k < count && isControlPoint(nodes.at(k).state); };
    if (isOddKind(state)) {
        doomed.append(index);
        // With control points on both sides the nearer ones go along and the outer two join into
        // one segment: removing N3 from N0 C1 C2 N3 C4 C5 N6 leaves N0 C1 C5 N6. At the end of a
        // curve the two control points of the lost segment go instead.
        if (isCp(index + 1) && isCp(index - 1)) {
            doomed << index + 1 << index - 1;
        } else if (isCp(index + 1) && isCp(index + 2)) {
            doomed << index + 1 << index + 2;
        } else if (isCp(index - 1) && isCp(index - 2)) {
            doomed << index - 1 << index - 2;
        }
    } else if (state & ControlPointBit) {
        const bool prevOdd = index - 1 >= 0 && isOddKind(nodes.at(index - 1).state);
        const bool nextOdd = index + 1 < count && isOddKind(nodes.at(index + 1).state);
        // Losing its control points makes the segment straight, so the nodes at its ends stop
        // being smooth. In N0 C1 C2 N3 these are indices 0 and 3, whether C1 or C2 is removed.
        if ((prevOdd && index + 2 < count) || (nextOdd && index - 2 >= 0)) {
            const int a = prevOdd ? index - 1 : index - 2;
            const int b = prevOdd ? index + 2 : index + 1;
            if (a >= 0 && a < count)
                nodes[a].state &= ~SmoothFlag;
            if (b >= 0 && b < count)
                nodes[b].state &= ~SmoothFlag;
        }
        int lower = index - 1;
        if (lower < 0)
            lower = count - 2;
        int upper = index + 1;
        if (upper > count - 1)
            upper = 1;
        doomed.append(index);
        if (isCp(qMax(lower, upper)))
            doomed.append(qMax(lower, upper));
        if (isCp(qMin(lower, upper)))
            doomed.append(qMin(lower, upper));
    } else {
        doomed.append(index);
    }
    // Removal runs from the highest index down, so that the remaining indices stay valid. An index
    // listed twice would take away an unrelated node as well, hence the unique step.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    {
        // The edit hold keeps the render thread out while the list shrinks.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        for (int k = doomed.size() - 1; k >= 0; --k) {
            if (doomed.at(k) >= 0 && doomed.at(k) < nodes.size())
                nodes.remove(doomed.at(k));
        }
        // The end nodes of an open curve have a neighbour on one side only, so there is nothing to
        // be smooth with.
        if (!curve->closed && nodes.size() > 1) {
            nodes.first().state &= ~SmoothFlag;
            nodes.last().state &= ~SmoothFlag;
        }
    }
    int odd = 0, controlPoints = 0;
    for (const CurveNode &node : nodes) {
        odd += isOddKind(node.state) ? 1 : 0;
        controlPoints += isControlPoint(node.state) ? 1 : 0;
    }
    // An open curve needs two curve nodes. A closed one with two also needs two control points,
    // since two straight lines between the same nodes enclose nothing.
    const bool degenerate = curve->closed ? (odd == 1 || (odd == 2 && controlPoints < 2))
                                          : odd < 2;
    if (degenerate) {
        // Put the nodes back before the whole curve goes in its own step.
        command->undo();
        delete command;
        removeAllCurveControls();
        return removeCurve();
    }
    curve->refresh();
    edited->markChanged();
    c->pushUndoCommand(command, false);
    // The old indices may now point at other nodes or past the end of the list.
    selectNode = hoverNode = -1;
    positionsDirty = true;
    afterEditRefresh(false);
    c->validateObjects();
    emit hub()->updateWorkspace();
    // Index -1 reports a change of the curve that belongs to no single node.
    emitNodeSnippet(false, -1);
    return true;
}

// Installation ------------------------------------------------------------------------------------

namespace {

vxGraphics makeForCommands(vGLWidget *canvas, const vxGraphics &curve, const QTransform &transform)
{
    const vxGraphics control = CurveControlData::create(canvas);
    CurveControlData::setCurve(control, curve, transform);
    // The free-curve template's form is the control's parent, so that removal and refreshes
    // find it.
    const vxGraphics templ = curve ? baseOf(curve)->parent() : vxGraphics();
    // A curve without a parent gives a control without one, and removeCurve() then has no form to
    // work on and returns false.
    if (templ)
        GraphicsBaseData::setParent(control, baseOf(templ)->parent());
    return control;
}

} // namespace

// Registers two ways to make a control: the hook for the curve commands finds the parent form
// through the curve's template, while the canvas service is handed the parent by its caller. It
// has to run before template-curve commands are expected to show controls.
void installCurveControls()
{
    CurveControlHooks hooks;
    hooks.make = makeForCommands;
    hooks.curveOf = [](const vxGraphics &control) { return CurveControlData::curve(control); };
    setCurveControlHooks(hooks);
    CanvasServices &services = canvasServices();
    services.makeCurveControl = [](vGLWidget *canvas, const vxGraphics &curve,
                                   const QTransform &transform, const vxGraphics &parent) {
        const vxGraphics control = CurveControlData::create(canvas);
        CurveControlData::setCurve(control, curve, transform);
        // Without a parent the control is still returned and can edit its curve's nodes, but it
        // cannot remove the curve.
        if (parent)
            GraphicsBaseData::setParent(control, parent);
        return control;
    };
    services.curveOfControl = [](const vxGraphics &control) {
        return CurveControlData::curve(control);
    };
}
