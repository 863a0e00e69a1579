/*
 * Turns pointer gestures into requests to edit a mask: a drag draws a free outline, Shift clicks
 * set the corners of a polygon, and the held keys choose the mode through gestureMode().
 * chooseTarget() runs first and sets the target, picture and section that the commit functions
 * read later. Points gather in lassoPath, shown by the preview control, until the drag ends or
 * Shift is released. The commit functions then fill a MaskEditRequest for the canvas services,
 * which make the change. Flags such as restart and polygonMode carry the gesture's state between
 * events.
 */
#include "canvas/MaskLassoToolData.h"

#include "canvas/CanvasServices.h"
#include "canvas/MaskEditRequest.h"
#include "canvas/UnplacedObjects.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveFitter.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GeometryFunctions.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/WrinkleSettings.h"

#include <QKeyEvent>
#include <QPixmap>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 WrinkleEndSettingsId = 1002;

// Climbs from the object itself through its parents to the nearest section; null if there is none.
// The depth limit ends the climb should the parent links ever form a ring.
vxGraphics enclosingSection(vxGraphics object)
{
    for (int depth = 0; object && depth < 10000; ++depth) {
        if (isSection(object))
            return object;
        object = baseOf(object)->parent();
    }
    return {};
}

QCursor lassoCursorNamed(const QString &name)
{
    // The loose end of the rope is the hot spot, in the pixmap's logical pixels at either ratio.
    const QCursor loaded = AbstractToolData::loadCursor(name, true, false);
    const QPixmap pixmap = loaded.pixmap();
    return pixmap.isNull() ? loaded : QCursor(pixmap, 11, 25);
}

QColor lassoPen(int mode)
{
    if (mode == MaskLassoToolData::Hole)
        return Qt::blue;
    if (mode == MaskLassoToolData::Wrinkle)
        return Qt::green;
    return Qt::red;
}

} // namespace

MaskLassoToolData::MaskLassoToolData(vGLWidget *canvas)
    : AbstractToolData(canvas), preview(GraphicsGroupData::create()),
      idle(GraphicsGroupData::create()),
      lassoCursor(lassoCursorNamed(QStringLiteral("lasso_cursor"))),
      solidCursor(lassoCursorNamed(QStringLiteral("lasso_solid_cursor"))),
      holeCursor(lassoCursorNamed(QStringLiteral("lasso_hole_cursor"))),
      removeCursor(lassoCursorNamed(QStringLiteral("lasso_remove_cursor"))),
      lineCursor(lassoCursorNamed(QStringLiteral("lasso_line_cursor")))
{
    // QObject:: is written out because graphics objects also have a setProperty that takes a
    // numeric id, as used in commitWrinkle(). MaskLassoForm recognises the tool by this value.
    QObject::setProperty("tool_type", int(LassoMaskTool));
    setToolCursor(lassoCursor);
    const QSettings settings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    storedMode = settings.value(QStringLiteral("mask_lasso_tool_mode"), 2).toInt();
    // With winding fill, a part that the outline circles twice in the same direction stays filled;
    // odd-even would leave it empty. A fresh QPainterPath starts with odd-even, so beginPath() and
    // extendPreview() set the rule again.
    lassoPath.setFillRule(Qt::WindingFill);
    connect(hub(), &vEnvironment::selectionChangedDetails, this,
            &MaskLassoToolData::_selection_changed);
}

MaskLassoToolData::~MaskLassoToolData() = default;

vxGraphics MaskLassoToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new MaskLassoToolData(canvas));
}

MaskLassoToolData *MaskLassoToolData::of(const vxGraphics &object)
{
    return dynamic_cast<MaskLassoToolData *>(object.data());
}

void MaskLassoToolData::dispose()
{
    self.reset();
    target.reset();
    maskPicture.reset();
    section.reset();
    GraphicsBaseData::dispose();
}

void MaskLassoToolData::holdSelf()
{
    // The tool holds a handle to itself, which keeps it alive without another owner until
    // dropSelf() or dispose() lets go.
    self = vxGraphics(this);
}

void MaskLassoToolData::dropSelf()
{
    self.reset();
}

void MaskLassoToolData::_selection_changed(vxGraphics, bool) {}

void MaskLassoToolData::setMode(int mode)
{
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
        .setValue(QStringLiteral("mask_lasso_tool_mode"), mode);
    storedMode = mode;
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

// Gives the free mesh that the gestures act on. A selected strokes template stands for its parent,
// so picking a part of a mesh works like picking the mesh. The result is null unless exactly one
// object is selected.
vxGraphics MaskLassoToolData::selectedMesh() const
{
    vGLWidget *c = canvas();
    if (!c || !c->hasSingleSelection())
        return vxGraphics();
    vxGraphics object = c->firstSelected();
    if (StrokesTemplateData::fromHandle(object))
        object = baseOf(object)->parent();
    return object && object->classId() == ClassIds::FreeMesh ? object : vxGraphics();
}

// The order of the tests decides. With a mesh selected, Ctrl wins over the other keys, and Alt
// with Shift is tested before either alone. clicked() passes vertex as true and the drag handlers
// pass false, so Shift means Vertex for a click and Solid for a drag. With no mesh there is no
// mask to change, and what is not a polygon corner gives NewForm.
int MaskLassoToolData::gestureMode(bool alt, bool shift, bool ctrl, bool vertex) const
{
    if (selectedMesh()) {
        if (ctrl)
            return Wrinkle;
        if (alt && shift)
            return Replace;
        if (alt)
            return Hole;
        if (shift)
            return vertex ? Vertex : Solid;
        return NewForm;
    }
    if (shift && !alt && (vertex || polygonMode))
        return Vertex;
    return NewForm;
}

QCursor MaskLassoToolData::cursorFor(int mode) const
{
    switch (mode) {
    case Solid:
        return solidCursor;
    case Hole:
        return holeCursor;
    case Replace:
        return removeCursor;
    case Vertex:
        return lineCursor;
    default:
        return lassoCursor;
    }
}

// Sets what a commit will work on. A selected mesh becomes the target, with its own source
// picture. Without one a click is refused, while a drag aims at a new form: target is null, the
// picture is the document's, and the section is the one around the selected object or, failing
// that, the canvas's model. In the mesh branch target and maskPicture are set before the section
// is tested, so a false result does not mean they are unchanged.
bool MaskLassoToolData::chooseTarget(bool forClick)
{
    vGLWidget *c = canvas();
    if (!c || !c->document())
        return false;
    if (const vxGraphics mesh = selectedMesh()) {
        // The mask is switched on by the step that paints it: a press that commits nothing, or
        // a step undone, leaves the form as it was.
        target = mesh;
        maskPicture = StrokesGroupData::sourcePicture(mesh);
        selectNew = false;
        section = enclosingSection(mesh);
        return bool(section);
    }
    if (forClick)
        return false;
    vxGraphics start = c->hasSingleSelection() ? c->firstSelected() : vxGraphics();
    if (!start)
        start = c->model();
    section = enclosingSection(start);
    if (!section)
        return false;
    maskPicture = DocumentData::docPict(c->document());
    selectNew = true;
    target.reset();
    return true;
}

bool MaskLassoToolData::acceptsDrag(const vCanvasEvent &)
{
    // After a click that set a corner, a press is not taken as a drag, as dragStarted() would
    // begin a new path and lose the corners.
    return !polygonClick && chooseTarget(false);
}

bool MaskLassoToolData::acceptsClick(const vCanvasEvent &)
{
    return chooseTarget(true);
}

// Builds the map from document points to image pixels by matching the picture's four corners,
// listed in the same order on both sides. A picture spanning 0 to 100 by 0 to 50 in the document,
// with an image of 400 by 200 pixels, takes point (50, 25) to pixel (200, 100). Returns false
// without a picture or image, or when the corners allow no such map.
bool MaskLassoToolData::pictureTransform(QTransform &out) const
{
    if (!maskPicture)
        return false;
    const QImage &image = PictData::image(maskPicture);
    if (image.isNull())
        return false;
    const QRectF rect = baseOf(maskPicture)->boundingRect();
    const QTransform up = baseOf(maskPicture)->transformUpTo(vxGraphics());
    const QPolygonF from({up.map(rect.topLeft()), up.map(rect.topRight()),
                          up.map(rect.bottomRight()), up.map(rect.bottomLeft())});
    const QPolygonF to({QPointF(0, 0), QPointF(image.width(), 0),
                        QPointF(image.width(), image.height()), QPointF(0, image.height())});
    return QTransform::quadToQuad(from, to, out);
}

QPointF MaskLassoToolData::bounded(const QPointF &point) const
{
    // What lies beyond the picture cannot be painted; held to a page's width around it, a
    // far-off pointer keeps the region of a size the painter and the fitter take at once.
    if (!maskPicture)
        return point;
    const QRectF page = baseOf(maskPicture)
                            ->transformUpTo(vxGraphics())
                            .mapRect(baseOf(maskPicture)->boundingRect());
    // A page from 0 to 100 across and 0 to 50 down allows x from -100 to 200 and y from -50 to
    // 100, so a point at (500, 20) is held at (200, 20).
    const QRectF around = page.adjusted(-page.width(), -page.height(), page.width(), page.height());
    return QPointF(std::clamp(point.x(), around.left(), around.right()),
                   std::clamp(point.y(), around.top(), around.bottom()));
}

// Serves both a drag and a polygon's first corner. It adds no point itself: restart tells
// extendPreview() to open the path at the first point it gets.
void MaskLassoToolData::beginPath()
{
    lassoPath = QPainterPath();
    lassoPath.setFillRule(Qt::WindingFill);
    pathPoints = 0;
    groupOf(preview)->clear();
    if (vGLWidget *c = canvas()) {
        if (!c->isControl(preview))
            c->addControl(preview);
    }
    restart = true;
    cancelled = false;
    dragging = true;
    emit hub()->updateWorkspace();
    emit hub()->breakRender();
}

void MaskLassoToolData::extendPreview(const QPointF &given, int mode)
{
    // Tested before bounded(), because clamping would let a NaN through.
    if (!isFinitePoint(given))
        return;
    const QPointF point = bounded(given);
    if (restart) {
        lassoPath = QPainterPath();
        lassoPath.setFillRule(Qt::WindingFill);
        lassoPath.moveTo(point);
        pathPoints = 1;
        restart = false;
    } else {
        if (point == lassoPath.currentPosition())
            return;
        lassoPath.lineTo(point);
        ++pathPoints;
        if (pathPoints > MaxPathPoints) {
            // A drag that goes on and on: every other point goes, the region keeps its shape.
            QPainterPath thinned;
            thinned.setFillRule(Qt::WindingFill);
            const int count = lassoPath.elementCount();
            // Keeps the even indices, and the last point too if its index is odd: of six points 0,
            // 2, 4 and 5 remain, of five 0, 2 and 4. The last one must stay because the next
            // lineTo goes on from it.
            for (int i = 0; i < count; i += 2) {
                const QPointF p = lassoPath.elementAt(i);
                if (i == 0)
                    thinned.moveTo(p);
                else
                    thinned.lineTo(p);
            }
            if ((count - 1) % 2)
                thinned.lineTo(lassoPath.elementAt(count - 1));
            lassoPath.swap(thinned);
            pathPoints = lassoPath.elementCount();
        }
    }
    GraphicsGroupData *group = groupOf(preview);
    if (mode != Solid && mode != Hole && mode != NewForm && mode != Replace && mode != Wrinkle) {
        group->clear();
    } else {
        // One preview curve grows by a node a move: a long lasso costs no more per move than a
        // short one.
        CurveData *curve = group->childCount() == 1 ? group->childList().first().as<CurveData>()
                                                     : nullptr;
        // The curve may grow only if it lacks just the newest point: with 7 nodes and 8 path
        // points one node is appended. When the counts do not fit, as after a thinning, the whole
        // path is converted again.
        if (!curve || curve->nodeCount() + 1 != pathPoints) {
            group->clear();
            QVector<vxGraphics> curves;
            CurveData::fromPainterPath(lassoPath, curves, mode != Wrinkle, lassoPen(mode),
                                       Qt::transparent, 1.0);
            for (const vxGraphics &made : qAsConst(curves))
                group->append(made);
        } else {
            curve->nodes.append(CurveNode(point, NodeKind::Anchor));
            // The held keys can change during a drag, so closing and colour follow the mode at
            // each move; a wrinkle stays open.
            curve->setClosed(mode != Wrinkle);
            curve->setPenColor(lassoPen(mode));
            curve->refresh();
            curve->markChanged();
        }
    }
    preview->markChanged();
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

// Draws the corners set so far, plus the pointer's position when through is given. With three
// corners, a null through gives an open line of three nodes, and a pointer position gives a closed
// outline of four. The position goes into the preview and not into lassoPath, so moving the
// pointer adds no corner.
void MaskLassoToolData::showOpenPolygon(const QPointF *through)
{
    CurveNodeList nodes;
    const int count = lassoPath.elementCount();
    nodes.reserve(count + 1);
    for (int i = 0; i < count; ++i)
        nodes.append(CurveNode(lassoPath.elementAt(i), NodeKind::Anchor));
    if (through)
        nodes.append(CurveNode(bounded(*through), NodeKind::Anchor));
    GraphicsGroupData *group = groupOf(preview);
    group->clear();
    if (!nodes.isEmpty())
        group->append(CurveData::fromNodes(nodes, through != nullptr, Qt::red, Qt::transparent));
    preview->markChanged();
    if (vGLWidget *c = canvas())
        c->validateObjects();
}

// Leaves lassoPath alone, as commitMask() and commitWrinkle() call this first and read the path
// afterwards.
void MaskLassoToolData::dropPreview()
{
    groupOf(preview)->clear();
    preview->markChanged();
    if (vGLWidget *c = canvas()) {
        if (c->isControl(preview))
            c->removeControl(preview);
    }
}

void MaskLassoToolData::dragStarted(const vCanvasEvent &event)
{
    // A drag leaves a polygon that a plain click abandoned.
    polygonMode = false;
    beginPath();
    // The region begins under the press, not at the first move that made the gesture a drag.
    const Qt::KeyboardModifiers keys = event.modifiers();
    int mode = gestureMode(keys & Qt::AltModifier, keys & Qt::ShiftModifier,
                           keys & Qt::ControlModifier, false);
    extendPreview(event.lastScenePos(), mode == Vertex ? Hole : mode);
}

void MaskLassoToolData::dragMoved(const vCanvasEvent &event)
{
    if (cancelled)
        return;
    const Qt::KeyboardModifiers keys = event.modifiers();
    int mode = gestureMode(keys & Qt::AltModifier, keys & Qt::ShiftModifier,
                           keys & Qt::ControlModifier, false);
    if (mode == Vertex) {
        if (vGLWidget *c = canvas())
            c->setCanvasCursor(holeCursor);
        mode = Hole;
    }
    extendPreview(event.scenePos(), mode);
}

void MaskLassoToolData::dragFinished(const vCanvasEvent &event)
{
    dragging = false;
    if (cancelled)
        return;
    const Qt::KeyboardModifiers keys = event.modifiers();
    // The keys held at the release decide what is committed, whatever mode the preview showed
    // during the drag.
    const int mode = gestureMode(keys & Qt::AltModifier, keys & Qt::ShiftModifier,
                                 keys & Qt::ControlModifier, false);
    if (mode == Wrinkle)
        commitWrinkle();
    else
        commitMask(mode == Vertex ? Hole : mode);
}

// Ends the gesture and asks for a raster edit, or hands over to commitVectorMask() when the hub's
// lasso mode is not 1. The raster edit needs a picture that maps to pixels and at least three path
// points; otherwise no request is made.
void MaskLassoToolData::commitMask(int mode)
{
    dropPreview();
    restart = true;
    if (hub()->lassoMode() != 1) {
        // A vector mask needs no picture; a new form is made for mode 3 as in the raster path.
        commitVectorMask(mode, mode == NewForm ? vxGraphics() : target);
        return;
    }
    vGLWidget *c = canvas();
    QTransform transform;
    if (!c || !pictureTransform(transform) || lassoPath.elementCount() < 3)
        return;
    QColor colour(Qt::black);
    vxGraphics form = target;
    bool select = selectNew;
    // A hole is painted white, the other modes black. A null form handle asks for a new form,
    // which is selected once it is made; a replace leaves the selection as it is.
    if (mode == Hole) {
        colour = Qt::white;
    } else if (mode == NewForm) {
        form.reset();
        select = true;
    } else if (mode == Replace) {
        select = false;
    }
    MaskEditRequest request;
    request.section = section;
    request.form = form;
    request.sourceStrokes = hub()->newDefaultStrokes();
    request.path = lassoPath;
    request.brush = QBrush(colour, Qt::SolidPattern);
    request.pictureRect = baseOf(maskPicture)->boundingRect();
    request.pictureTransform = transform;
    request.mode = mode;
    request.growingAllowed = true;
    request.notify = true;
    // Keeps the tool alive through the push: a notified push announces the selection, and the
    // window may change tools on that.
    const vxGraphics keep(this);
    if (canvasServices().maskEdit)
        canvasServices().maskEdit(request, c);
    // When nothing was pushed, no step holds the strokes made for this request, so they go to
    // dropUnplaced().
    if (!request.pushed)
        dropUnplaced({request.sourceStrokes});
    if (request.pushed && select && request.result) {
        c->selectObjects({request.result}, true);
        emit hub()->itemsAdded();
    }
    lassoPath = QPainterPath();
    lassoPath.setFillRule(Qt::WindingFill);
    pathPoints = 0;
    emit hub()->transactionFinished();
    hub()->setRenderAllPending(true);
    emit hub()->startRender();
}

// Moves the points out of lassoPath first, so the path is left empty on every way out. Lasso mode
// 3 makes a rectangle; otherwise a curve is fitted to the points and given up if it has fewer than
// three nodes, too few to enclose a region.
void MaskLassoToolData::commitVectorMask(int mode, const vxGraphics &form)
{
    vGLWidget *c = canvas();
    const int count = lassoPath.elementCount();
    QVector<QPointF> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points.append(lassoPath.elementAt(i));
    lassoPath = QPainterPath();
    lassoPath.setFillRule(Qt::WindingFill);
    pathPoints = 0;
    if (!c || points.size() < 3)
        return;

    vxGraphics curve;
    if (hub()->lassoMode() == 3) {
        // Just the first and last points count. A drag from (10, 40) to (30, 20) gives a box with
        // a height of -20; normalized, its corners are (10, 20) and (30, 40).
        const QRectF box = QRectF(points.first(), points.last()).normalized();
        curve = CurveData::fromNodes({CurveNode(box.topLeft(), NodeKind::Anchor),
                                      CurveNode(box.topRight(), NodeKind::Anchor),
                                      CurveNode(box.bottomRight(), NodeKind::Anchor),
                                      CurveNode(box.bottomLeft(), NodeKind::Anchor)},
                                     true, Qt::red, Qt::transparent);
        baseOf(curve)->caption = QStringLiteral("rect");
    } else {
        CurveFitter fitter(points);
        curve = fitter.fit(1.0, 10);
        CurveData *fitted = curve.as<CurveData>();
        if (!fitted || fitted->nodeCount() < 3)
            return;
        if (fitted->nodeCount() > WrinkleTrimNodes) {
            fitted->nodes.removeLast();
            fitted->refresh();
        }
        fitted->setClosed(true);
    }

    MaskEditRequest request;
    request.kind = MaskEditRequest::VectorCurve;
    request.text = QStringLiteral("Edit mask");
    request.curve = curve;
    request.mode = mode;
    request.section = section;
    request.form = form;
    request.notify = true;
    const vxGraphics keep(this);
    if (canvasServices().maskEdit)
        canvasServices().maskEdit(request, c);
    if (request.pushed && mode == NewForm && request.result) {
        c->selectObjects({request.result}, true);
        emit hub()->itemsAdded();
    }
    emit hub()->transactionFinished();
    hub()->setRenderAllPending(true);
    emit hub()->startRender();
}

// A wrinkle is an open curve on the target mesh, so two nodes are enough and the fitted curve is
// not closed. It is sent as a vector curve whatever the hub's lasso mode is. If nothing is pushed,
// the function returns before it makes a control or emits the closing signals.
void MaskLassoToolData::commitWrinkle()
{
    dropPreview();
    restart = true;
    vGLWidget *c = canvas();
    if (!c || !target)
        return;
    QVector<QPointF> points;
    points.reserve(lassoPath.elementCount());
    for (int i = 0; i < lassoPath.elementCount(); ++i)
        points.append(lassoPath.elementAt(i));
    lassoPath = QPainterPath();
    lassoPath.setFillRule(Qt::WindingFill);
    pathPoints = 0;
    CurveFitter fitter(points);
    const vxGraphics curve = fitter.fit(1.0, 10);
    CurveData *fitted = curve.as<CurveData>();
    if (!fitted || fitted->nodeCount() < 2)
        return;
    if (fitted->nodeCount() > WrinkleTrimNodes) {
        fitted->nodes.removeLast();
        fitted->refresh();
    }
    fitted->setPenColor(Qt::green);
    // The bending a new wrinkle gives the pieces that end at it.
    WrinkleSettings settings;
    settings.smooth = 5;
    settings.shift = 3;
    settings.active = true;
    // Stored before the request goes out, so the curve already carries its settings when the step
    // is pushed.
    baseOf(curve)->setProperty(WrinkleEndSettingsId, QVariant(WrinkleSettings::toXml(settings)));

    MaskEditRequest request;
    request.kind = MaskEditRequest::VectorCurve;
    request.text = QStringLiteral("Add wrinckle");
    request.curve = curve;
    request.mode = Wrinkle;
    request.section = section;
    request.form = target;
    request.notify = true;
    const vxGraphics keep(this);
    if (canvasServices().maskEdit)
        canvasServices().maskEdit(request, c);
    if (!request.pushed)
        return;
    const FreeMeshData *mesh = FreeMeshData::fromHandle(target);
    QTransform unit;
    // The value of unit is not used further; the call tests that the mesh has such a transform.
    // Without it, or without the service, the wrinkle is kept but gets no control and is not
    // announced as selected.
    if (mesh && mesh->fromUnitSquareTransform(unit) && canvasServices().makeCurveControl) {
        const vxGraphics control =
            canvasServices().makeCurveControl(c, curve, QTransform(), target);
        if (control) {
            c->addControl(control);
            control->markChanged();
            c->validateObjects();
        }
        emit hub()->curveSelected(curve);
    }
    emit hub()->transactionFinished();
    hub()->setRenderAllPending(true);
    emit hub()->startRender();
}

// Depending on the held keys, sends a request without an outline (Hole or Replace), adds a polygon
// corner (Vertex) or does nothing more. polygonClick is cleared first and set again at the very
// end, so it records whether the latest click added a corner.
void MaskLassoToolData::clicked(const vCanvasEvent &event)
{
    polygonClick = false;
    vGLWidget *c = canvas();
    if (!c)
        return;
    const Qt::KeyboardModifiers keys = event.modifiers();
    const int mode = gestureMode(keys & Qt::AltModifier, keys & Qt::ShiftModifier,
                                 keys & Qt::ControlModifier, true);
    if (mode == Hole || mode == Replace) {
        lassoPath = QPainterPath();
        pathPoints = 0;
        QTransform transform;
        if (!pictureTransform(transform))
            return;
        MaskEditRequest request;
        request.section = section;
        request.form = target;
        // A copy: the hub's own default strokes must never become part of a form.
        request.sourceStrokes = hub()->newDefaultStrokes();
        request.brush = QBrush(Qt::white, Qt::SolidPattern);
        request.pictureRect = baseOf(maskPicture)->boundingRect();
        request.pictureTransform = transform;
        // Hole and Replace clicks are both sent as Replace. The request's path stays empty and
        // growing is off, which sets it apart from the request a dragged outline makes.
        request.mode = Replace;
        request.growingAllowed = false;
        request.notify = true;
        const vxGraphics keep(this);
        if (canvasServices().maskEdit)
            canvasServices().maskEdit(request, c);
        if (!request.pushed)
            dropUnplaced({request.sourceStrokes});
        if (request.pushed && selectNew && target)
            c->selectObjects({target}, true);
        emit hub()->transactionFinished();
        emit hub()->startRender();
        return;
    }
    if (mode != Vertex)
        return;
    polygonMode = true;
    const QPointF point = bounded(event.scenePos());
    if (!isFinitePoint(point))
        return;
    // The first corner picks its target by the rules of a drag, which allow a new form where no
    // mesh is selected, and then starts the path.
    if (restart) {
        if (!chooseTarget(false))
            return;
        beginPath();
        c->setCanvasCursor(lineCursor);
    }
    extendPreview(point, Solid);
    // extendPreview() has just drawn the outline closed; this replaces it with the open line of
    // corners.
    showOpenPolygon(nullptr);
    polygonClick = true;
}

void MaskLassoToolData::mouseMoved(const vCanvasEvent &event)
{
    if (!polygonMode || lassoPath.elementCount() == 0)
        return;
    const QPointF point = event.scenePos();
    if (!isFinitePoint(point))
        return;
    showOpenPolygon(&point);
    emit hub()->updateWorkspace();
}

bool MaskLassoToolData::keyPressed(QKeyEvent *key)
{
    vGLWidget *c = canvas();
    const int k = key->key();
    // Escape is taken just while a gesture runs. For a drag, cancelled makes dragMoved() and
    // dragFinished() ignore what is left of it, until beginPath() clears the flag.
    if (k == Qt::Key_Escape) {
        if (!dragging)
            return false;
        dropPreview();
        cancelled = true;
        dragging = false;
        restart = true;
        if (c) {
            c->validateObjects();
            c->update();
        }
        return true;
    }
    if (k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt)
        return false;
    // The key itself may not yet be among the event's modifiers.
    Qt::KeyboardModifiers held = key->modifiers();
    if (k == Qt::Key_Shift)
        held |= Qt::ShiftModifier;
    if (k == Qt::Key_Control)
        held |= Qt::ControlModifier;
    if (k == Qt::Key_Alt)
        held |= Qt::AltModifier;
    // polygonClick takes the place of vertex here, so on a selected mesh Shift shows the line
    // cursor after a click that set a corner and the solid cursor otherwise.
    const int mode = gestureMode(held & Qt::AltModifier, held & Qt::ShiftModifier,
                                 held & Qt::ControlModifier, polygonClick);
    if (c && mode != Wrinkle)
        c->setCanvasCursor(cursorFor(mode));
    return true;
}

// Releasing Shift is what finishes a polygon. The release of another key just brings the plain
// lasso cursor back.
void MaskLassoToolData::keyReleased(QKeyEvent *key)
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(lassoCursor);
    if (key->key() != Qt::Key_Shift || !polygonMode)
        return;
    polygonMode = false;
    dragging = false;
    // Without a selected form the polygon makes a new one.
    if (!lassoPath.isEmpty())
        commitMask(target ? Solid : NewForm);
    else
        dropPreview();
}

void MaskLassoToolData::toolActivated()
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    c->setCanvasCursor(QCursor(blank));
    // Clearing comes first, since it would otherwise take idle away again.
    c->clearControls();
    c->addControl(idle);
    c->setCanvasCursor(lassoCursor);
    target = selectedMesh();
}

void MaskLassoToolData::toolDeactivated()
{
    // A tool replaced mid-drag (Space, Z) takes its preview away: nothing of it stays behind.
    if (vGLWidget *c = canvas()) {
        if (c->isControl(preview))
            c->removeControl(preview);
        if (c->isControl(idle))
            c->removeControl(idle);
    }
    // Without these resets the next use of the tool could go on with the old path or still count
    // as a polygon.
    groupOf(preview)->clear();
    lassoPath = QPainterPath();
    pathPoints = 0;
    restart = true;
    dragging = false;
    polygonMode = false;
    polygonClick = false;
    AbstractToolData::toolDeactivated();
}
