/*
 * Turns mouse input into curves of free-curve templates, by a drag or click by click. A drag
 * gathers points in dragPoints and fits a curve to them on release; clicks gather nodes in the
 * same list until the polyline is ended. resolveTarget picks or makes the form and template, and a
 * PencilEditRequest takes them with the curve to the pencilEdit service, which records the step.
 * Points arrive in document coordinates, are mapped into the form's own for the request, and end
 * in the unit square of the form. While polyline is set, pending and editedCurve carry its target
 * from click to click.
 */
#include "canvas/PencilToolData.h"

#include "canvas/CanvasServices.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveFitter.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GeometryFunctions.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QKeyEvent>
#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

constexpr double HitTolerance = 0.01;    // unit coordinates: the pointer on the control's curve
constexpr double EndTolerance = 0.1;     // unit coordinates: a stroke ending on the edited curve
constexpr double StraightJoinTurn = 30;  // degrees: joins straightened after fitting
constexpr double PencilFitTolerance = 1.0;
constexpr int FitSmoothing = 10;

// QSettings cannot be copied; returning it as a temporary works because C++17 builds it directly
// in the caller's variable.
QSettings pencilSettings()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

bool isFreeCurve(const vxGraphics &object)
{
    return FreeStrokesTemplateData::isFreeCurveTemplate(object);
}

bool isCloneStrokes(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    return t && t->is_clone_strokes;
}

// The colour the settings hold: a colour name, or the RGB number older settings wrote.
QColor storedColor(const QVariant &value)
{
    // Three forms are tried in turn. A bare number such as 255 gets full alpha by the 0xff000000
    // mask and reads as blue; text such as "#ff0000" fails as a decimal number and is parsed as a
    // name; what neither reading accepts becomes black.
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    bool number = false;
    const uint rgb = value.toString().toUInt(&number);
    if (number)
        return QColor::fromRgb(QRgb(0xff000000u | rgb));
    const QColor named(value.toString());
    return named.isValid() ? named : QColor(Qt::black);
}

} // namespace

// The three groups are made once and live as long as the tool. Strokes only fill and clear them,
// so the canvas can keep the same controls throughout.
PencilToolData::PencilToolData(vGLWidget *canvas)
    : AbstractToolData(canvas), markers(GraphicsGroupData::create()),
      preview(GraphicsGroupData::create()), strokes(GraphicsGroupData::create()),
      strokeCurve(CurveData::create()), rubber(CurveData::create())
{
    QObject::setProperty("tool_type", int(PencilTool));
    connect(hub(), &vEnvironment::renderingFinished, this, &PencilToolData::_rendering_finished);
    setToolCursor(loadCursor(QStringLiteral("pencil_cursor"), true, true));
    storedOptions(drawingColor, averagingValue);
}

void PencilToolData::storedOptions(QColor &color, int &averaging)
{
    // Without stored values this gives black (the default 0 read as an RGB number) and an
    // averaging of 3. The key spellings must stay equal to those in setAveraging and setColor, or
    // saved choices are no longer found.
    QSettings settings = pencilSettings();
    color = storedColor(settings.value(QStringLiteral("pencil_tool.color"), 0));
    averaging = settings.value(QStringLiteral("pencil_tool.averanging"), 3).toInt();
}

PencilToolData::~PencilToolData() = default;

vxGraphics PencilToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new PencilToolData(canvas));
}

namespace {

// A form or template made for a stroke that never became a step has no owner to take it apart,
// and its own parent links would keep it alive.
void dropUnused(PencilEditRequest &request)
{
    // An object that has a parent was taken in by a step and is left alone; only one that is
    // marked as new and still has no parent is disposed.
    if (request.newTemplate && request.templ && !baseOf(request.templ)->parent())
        request.templ->dispose();
    if (request.newMesh && request.mesh && !baseOf(request.mesh)->parent())
        request.mesh->dispose();
}

} // namespace

PencilToolData *PencilToolData::of(const vxGraphics &object)
{
    return dynamic_cast<PencilToolData *>(object.data());
}

void PencilToolData::dispose()
{
    self.reset();
    editedCurve.reset();
    editedMesh.reset();
    editedTemplate.reset();
    // A polyline cut short here may still hold a form and template that no step took, so they are
    // dropped before pending forgets them.
    dropUnused(pending);
    pending = PencilEditRequest();
    GraphicsBaseData::dispose();
}

void PencilToolData::holdSelf()
{
    // A handle to itself keeps the tool alive without any outside holder, until dropSelf or
    // dispose resets it.
    self = vxGraphics(this);
}

void PencilToolData::dropSelf()
{
    self.reset();
}

void PencilToolData::setAveraging(int value)
{
    // Stored at once for the next start. In this session the value decides which selected template
    // resolveTarget accepts directly and what averaging a new one gets; existing templates are not
    // altered.
    pencilSettings().setValue(QStringLiteral("pencil_tool.averanging"), value);
    averagingValue = value;
}

void PencilToolData::setColor(const QColor &value)
{
    // Written as a colour name; the reader also takes the RGB numbers of older settings.
    pencilSettings().setValue(QStringLiteral("pencil_tool.color"), value.name(QColor::HexRgb));
    drawingColor = value;
}

void PencilToolData::addControls()
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // Groups already on the canvas are skipped, so this can be called again at each press, click
    // and finished step without adding one twice.
    for (const vxGraphics &group : {markers, preview, strokes}) {
        if (!c->isControl(group))
            c->addControl(group);
    }
}

void PencilToolData::toolActivated()
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    c->removeControls(int(TransformFrameControl));
    showToolCursor();
    addControls();
}

void PencilToolData::toolDeactivated()
{
    // A polyline left by a change of tool (Space, Z) is ended as a double click ends it.
    if (polyline)
        finishPolyline(true);
    if (vGLWidget *c = canvas()) {
        for (const vxGraphics &group : {markers, preview, strokes}) {
            if (c->isControl(group))
                c->removeControl(group);
        }
    }
    AbstractToolData::toolDeactivated();
}

void PencilToolData::_rendering_finished(bool)
{
    // The rendered strokes now stand where the copies of the fitted curves stood; the preview
    // of a drawing under way stays.
    groupOf(strokes)->clear();
    strokes->markChanged();
    if (!polyline && !editMode && groupOf(preview)->childCount() > 0) {
        groupOf(preview)->clear();
        preview->markChanged();
    }
    groupOf(markers)->clear();
}

// Targets ----------------------------------------------------------------------------------------

bool PencilToolData::resolveTarget(PencilEditRequest &request)
{
    vGLWidget *c = canvas();
    // Starts from an empty request. Each failing return below comes before the first object is
    // made, so a false result leaves the caller nothing to drop.
    request = PencilEditRequest();
    if (!c || !c->document())
        return false;
    vxGraphics s = c->firstSelected();
    // A clone draws the strokes of another template, so the search goes on from that source
    // instead.
    if (isFreeCurve(s) && isCloneStrokes(s))
        s = StrokesTemplateData::fromHandle(s)->sourceStrokes();
    vxGraphics model;
    if (isFreeCurve(s)) {
        const FreeStrokesTemplateData *t = FreeStrokesTemplateData::of(s);
        // A selected template is taken directly only if its averaging, cut to a whole number,
        // equals the tool's. Otherwise the search moves up to its form.
        if (int(t->averaning()) == averagingValue && isFreeMesh(t->parent())) {
            request.templ = s;
            request.mesh = t->parent();
            request.layer = baseOf(request.mesh)->parent();
            return true;
        }
        s = t->parent();
    } else if (StrokesTemplateData::fromHandle(s)) {
        // A selected strokes template of another kind cannot take the curve, but it serves as the
        // model whose parameters a new template copies, and its parent is tried as the form.
        model = s;
        s = baseOf(s)->parent();
    }
    if (isFreeMesh(s)) {
        request.mesh = s;
        const QVector<vxGraphics> &children = groupOf(s) ? groupOf(s)->childList()
                                                         : QVector<vxGraphics>();
        if (!children.isEmpty() && isFreeCurve(children.last())) {
            // The first free-curve template that draws its own strokes; a clone would send the
            // curve to the template it copies.
            for (const vxGraphics &child : children) {
                if (isFreeCurve(child) && !isCloneStrokes(child)) {
                    request.templ = child;
                    request.layer = baseOf(s)->parent();
                    return true;
                }
            }
        }
    }
    vxGraphics layer;
    // The layer comes from the form found, else from a selected section, else from the canvas's
    // active layer.
    if (request.mesh)
        layer = baseOf(request.mesh)->parent();
    else if (isSection(s))
        layer = s;
    else
        c->activeLayer(layer);
    if (!layer)
        return false;
    request.layer = layer;
    if (!request.mesh) {
        vxGraphics picture;
        if (!LrSectionData::sourcePict(layer, picture, true) || !picture)
            return false;
        // The 0.1 by 0.1 rectangle only holds the place: for a new form grownRect disregards the
        // present size and returns the bounds of the curve with a margin.
        request.mesh = FreeMeshData::create(QRectF(0, 0, 0.1, 0.1));
        request.newMesh = true;
    }
    const vxGraphics templ = FreeCurveStrokesTemplateData::create();
    FreeStrokesTemplateData *t = FreeStrokesTemplateData::of(templ);
    // Copied first, so that the averaging and colour set below win over those of the model.
    if (model)
        t->copyParameters(model);
    t->averaning_ = averagingValue;
    t->color = drawingColor.rgba();
    // Black and white have modes of their own, any other colour is mode 2. rgb() leaves the alpha
    // out, so a half transparent black still counts as black.
    if (drawingColor.rgb() == QColor(Qt::black).rgb())
        t->color_mode = 0;
    else if (drawingColor.rgb() == QColor(Qt::white).rgb())
        t->color_mode = 1;
    else
        t->color_mode = 2;
    templ->markChanged();
    request.templ = templ;
    request.newTemplate = true;
    return true;
}

QRectF PencilToolData::grownRect(const QRectF &form, const QRectF &bounds, bool newForm)
{
    // The curve gets a margin of 1 on each side. For a form from (0, 0) to (100, 100) and bounds
    // from (90, 10) to (120, 20), the wanted area is (89, 9) to (121, 21) and the result (0, 0) to
    // (121, 100).
    const QRectF wanted = bounds.adjusted(-1, -1, 1, 1);
    // A null rectangle tells the step to leave the form as it is.
    if (!newForm && form.contains(wanted))
        return QRectF();
    // A form less than 1 wide and high is replaced rather than united, so its old position does
    // not stretch the result.
    if (newForm || (form.width() < 1 && form.height() < 1))
        return wanted;
    return form.united(wanted);
}

QTransform PencilToolData::documentToLocal(const PencilEditRequest &request) const
{
    // A new form lies in its layer's coordinates; an existing one in its own.
    const vxGraphics frame = request.newMesh ? request.layer : request.mesh;
    if (!frame)
        return QTransform();
    bool invertible = false;
    const QTransform inverse = baseOf(frame)->transformUpTo(vxGraphics()).inverted(&invertible);
    // A frame that cannot be inverted, such as one scaled to zero, falls back to the identity and
    // leaves points in document coordinates.
    return invertible ? inverse : QTransform();
}

void PencilToolData::refreshReach()
{
    // A pointer far off the page would make a form of any size: it is held to a page's width
    // around the picture and every form, so that a stroke inside a form larger than the picture
    // is not cut short. Taken once a stroke or click, as the forms' bounds walk the tree.
    reach = QRectF();
    vGLWidget *c = canvas();
    const vxGraphics document = c ? c->document() : vxGraphics();
    if (!document)
        return;
    QRectF page;
    if (const vxGraphics picture = DocumentData::docPict(document))
        page =
            baseOf(picture)->transformUpTo(vxGraphics()).mapRect(baseOf(picture)->boundingRect());
    QRectF forms;
    if (const vxGraphics model = c->model()) {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        forms = baseOf(model)->boundingRect();
    }
    const auto finite = [](const QRectF &r) {
        return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
               std::isfinite(r.height());
    };
    // Leaves reach null, which bounded takes as no limit.
    if (!page.isValid() || !finite(page))
        return;
    QRectF all = page;
    if (forms.isValid() && finite(forms))
        all = all.united(forms);
    // A picture from (0, 0) to (800, 600) with no form beyond it gives a reach from (-800, -600)
    // to (1600, 1200); bounded then moves a point at (5000, 100) to (1600, 100).
    reach = all.adjusted(-page.width(), -page.height(), page.width(), page.height());
}

QPointF PencilToolData::bounded(const QPointF &point) const
{
    // With no reach the point passes through unchanged, whatever its value, which is why the
    // callers still test it with isFinitePoint.
    if (!reach.isValid())
        return point;
    return QPointF(std::clamp(point.x(), reach.left(), reach.right()),
                   std::clamp(point.y(), reach.top(), reach.bottom()));
}

// Hit detection ----------------------------------------------------------------------------------

bool PencilToolData::hitTest(const QPointF &documentPoint)
{
    // The last hit is forgotten before anything is tested, so a miss or an early return cannot
    // leave an old curve as the target of an edit.
    onEditedCurve = false;
    editedCurve.reset();
    editedMesh.reset();
    editedTemplate.reset();
    hitParameter = -1.0;
    vGLWidget *c = canvas();
    if (!c || !isFinitePoint(documentPoint))
        return false;
    // Only a curve whose nodes are shown by a control can be redrawn; the first such control
    // counts, and without the curveOfControl service nothing is hit.
    const QList<TGraphicsBase> controls = c->controlsOfType(int(CurveNodesControl));
    if (controls.isEmpty() || !canvasServices().curveOfControl)
        return false;
    const vxGraphics curve = canvasServices().curveOfControl(controls.first());
    const vxGraphics templ = curve ? baseOf(curve)->parent() : vxGraphics();
    if (!isFreeCurve(templ))
        return false;
    const vxGraphics mesh = baseOf(templ)->parent();
    const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!m)
        return false;
    bool invertible = false;
    const QTransform toLocal = m->transformUpTo(vxGraphics()).inverted(&invertible);
    if (!invertible)
        return false;
    // Template curves are held in the unit square of their form, so the point goes from the
    // document to the form and from there to the square. HitTolerance is measured in that square
    // too, so its extent on the page grows with the form.
    const QPointF unit = m->toUnitSquareTransform().map(toLocal.map(documentPoint));
    CurveSegments segments(curve);
    if (segments.segmentCount() < 1)
        return false;
    double distance = HitTolerance;
    double t = 0;
    QPointF nearest;
    if (!segments.hitSegment(unit, distance, t, nearest))
        return false;
    onEditedCurve = true;
    editedCurve = curve;
    editedMesh = mesh;
    editedTemplate = templ;
    // Kept for the release, where dragFinished uses it as the start of the range to redraw.
    hitParameter = t;
    return true;
}

void PencilToolData::_hit_detection()
{
    hitTest(pointer);
}

void PencilToolData::_clear_hit_info()
{
    // During a polyline editedCurve is the curve that clicks extend, so it must survive until the
    // polyline has ended.
    if (polyline)
        return;
    editedCurve.reset();
    onEditedCurve = false;
    if (groupOf(markers)->childCount() > 0) {
        groupOf(markers)->clear();
        if (vGLWidget *c = canvas())
            c->validateObjects();
    }
}

void PencilToolData::mouseMoved(const vCanvasEvent &event)
{
    // hitTest resets editedCurve, which would cut a running polyline off from the curve its next
    // click has to extend.
    if (!polyline)
        _hit_detection();
    pointer = event.scenePos();
    if (polyline) {
        updateRubber();
        if (vGLWidget *c = canvas())
            c->validateObjects();
        emit hub()->updateWorkspace();
    }
}

// Free-hand strokes ------------------------------------------------------------------------------

void PencilToolData::dragStarted(const vCanvasEvent &event)
{
    // Both ways of drawing share dragPoints, strokeCurve and the preview, so an open polyline is
    // finished before the drag takes them over.
    if (polyline)
        finishPolyline(true);
    addControls();
    emit hub()->breakRender();
    // Must come before the first bounded call, which would otherwise hold the press to the area of
    // an earlier stroke.
    refreshReach();
    const QPointF press = bounded(event.lastScenePos());
    // The press alone decides whether this drag redraws the edited curve or adds a new one.
    editMode = hitTest(press);
    dragPoints.clear();
    groupOf(preview)->clear();
    CurveNodeList nodes;
    if (isFinitePoint(press)) {
        dragPoints << press;
        nodes << CurveNode(press, NodeKind::Anchor);
    }
    strokeCurve = CurveData::fromNodes(nodes, false, Qt::red, Qt::transparent);
    groupOf(preview)->append(strokeCurve);
    preview->markChanged();
}

void PencilToolData::dragMoved(const vCanvasEvent &event)
{
    const QPointF point = bounded(event.scenePos());
    // A pointer that has not moved adds nothing, so no two neighbouring points are equal. The list
    // may be empty here if the press was not finite.
    if (!isFinitePoint(point) || (!dragPoints.isEmpty() && dragPoints.last() == point))
        return;
    dragPoints << point;
    CurveData *curve = strokeCurve.as<CurveData>();
    if (dragPoints.size() > MaxStrokePoints) {
        // Every other point goes: the stroke keeps its shape and the fit its bound.
        QVector<QPointF> thinned;
        thinned.reserve(dragPoints.size() / 2 + 1);
        // With nine points, 0 to 8, this keeps 0, 2, 4, 6 and 8; with an even number the last
        // point is missed and is added below, so the stroke still reaches the pointer. The
        // preview's nodes are then rebuilt to match.
        for (int i = 0; i < dragPoints.size(); i += 2)
            thinned << dragPoints.at(i);
        if (thinned.last() != dragPoints.last())
            thinned << dragPoints.last();
        dragPoints.swap(thinned);
        curve->nodes.clear();
        for (const QPointF &p : qAsConst(dragPoints))
            curve->nodes << CurveNode(p, NodeKind::Anchor);
    } else {
        curve->nodes << CurveNode(point, NodeKind::Anchor);
    }
    curve->refresh();
    curve->markChanged();
    preview->markChanged();
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

void PencilToolData::dragFinished(const vCanvasEvent &event)
{
    // The flag is lowered before any return, so an abandoned stroke does not leave the tool in
    // edit mode; the local copy serves the rest of the release.
    const bool editing = editMode;
    editMode = false;
    vGLWidget *c = canvas();
    if (!c)
        return;
    PencilEditRequest request;
    if (editing && editedCurve) {
        request.mesh = editedMesh;
        request.templ = editedTemplate;
        request.layer = baseOf(editedMesh)->parent();
    } else if (!resolveTarget(request)) {
        // Nowhere to draw: the stroke stays in view until the next render finishes.
        return;
    }
    emit hub()->breakRender();
    groupOf(preview)->clear();
    preview->markChanged();
    if (dragPoints.size() < MinStrokePoints) {
        // resolveTarget may already have made a form and template, so each way out from here to
        // the push has to drop them.
        dropUnused(request);
        return;
    }

    CurveFitter fitter(dragPoints);
    const vxGraphics fitted = fitter.fit(PencilFitTolerance, FitSmoothing);
    CurveData *curve = fitted.as<CurveData>();
    if (!curve || curve->nodeCount() < 2) {
        dropUnused(request);
        return;
    }
    curve->smoothJoins(StraightJoinTurn);
    curve->refresh();
    // The copy is taken while the curve is still in document coordinates, before the transform
    // below. It stands in for the stroke until _rendering_finished clears the group.
    groupOf(strokes)->append(curve->clone());
    strokes->markChanged();

    // Into the form's own coordinates; the step maps it into the unit square.
    curve->setTransform(documentToLocal(request));
    curve->setPenColor(drawingColor);
    curve->setBrushColor(drawingColor);
    const QRectF local = curve->boundingRect();
    // A new form has no bounds worth keeping, so only the curve counts.
    const QRectF form = request.newMesh ? QRectF() : baseOf(request.mesh)->boundingRect();
    request.grownForm = grownRect(form, local, request.newMesh);
    request.curve = fitted;

    if (editing && editedCurve) {
        // The release on the edited curve ends the redrawn range there; elsewhere the curve
        // continues with the stroke.
        request.kind = PencilEditRequest::EditCurve;
        // The range runs from the parameter hit at the press to the one at the release. A release
        // 0.05 off the curve in unit coordinates is within EndTolerance and sets an end; one 0.3
        // away leaves -1.
        request.text = QStringLiteral("edit curve");
        request.editedCurve = editedCurve;
        request.from = hitParameter;
        request.to = -1.0;
        const FreeMeshData *m = FreeMeshData::fromHandle(editedMesh);
        const QPointF release = bounded(event.scenePos());
        const CurveData *edited = editedCurve.as<CurveData>();
        if (m && edited && edited->nodeCount() > 1 && isFinitePoint(release)) {
            const QPointF u =
                m->toUnitSquareTransform().map(documentToLocal(request).map(release));
            CurveSegments segments(editedCurve);
            double distance = EndTolerance;
            double t = 0;
            QPointF nearest;
            if (segments.segmentCount() > 0 && segments.hitSegment(u, distance, t, nearest))
                request.to = t;
        }
    } else {
        request.kind = PencilEditRequest::AddCurve;
        request.text = QStringLiteral("pencil");
    }
    request.showControl = true;
    // A handle held over the call keeps the tool alive even if the service leads to its other
    // handles being released.
    const vxGraphics keep(this);
    if (canvasServices().pencilEdit)
        canvasServices().pencilEdit(request, c);
    // pushed starts as false, so a service that is not set ends here as well as a step that was
    // refused.
    if (!request.pushed) {
        dropUnused(request);
        return;
    }
    if (request.kind == PencilEditRequest::AddCurve)
        editedCurve = request.unitCurve;
    afterPush(request);
}

void PencilToolData::afterPush(const PencilEditRequest &request)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    if (request.newTemplate) {
        // With the new template selected, the next stroke finds it through firstSelected and joins
        // it instead of making another.
        c->selectObjects({request.templ}, true);
        emit hub()->itemsAdded();
    } else if (request.newMesh) {
        emit hub()->itemsAdded();
    }
    addControls();
    c->validateObjects();
    emit hub()->updateWorkspace();
    emit hub()->startRender();
}

// Click by click ---------------------------------------------------------------------------------

void PencilToolData::clicked(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    refreshReach();
    const QPointF p = bounded(event.scenePos());
    if (!isFinitePoint(p))
        return;
    if (!polyline) {
        // The target is settled once, at the first click, and kept in pending, so a change of
        // selection between clicks does not move the rest of the polyline elsewhere.
        if (!resolveTarget(pending))
            return;
        polyline = true;
        polylineStep = nullptr;
        dragPoints.clear();
        editedCurve.reset();
        strokeCurve = CurveData::fromNodes({}, false, drawingColor, Qt::transparent);
    } else if (!dragPoints.isEmpty() && QLineF(dragPoints.last(), p).length() < 0.5) {
        // The second press of a double click, or a click on the last node: no node of its own.
        return;
    }
    GraphicsGroupData *group = groupOf(preview);
    if (!group->contains(strokeCurve))
        group->append(strokeCurve);
    dragPoints << p;
    CurveData *shown = strokeCurve.as<CurveData>();
    shown->nodes << CurveNode(p, NodeKind::Anchor);
    shown->refresh();
    shown->markChanged();
    pointer = p;
    updateRubber();

    const QTransform toLocal = documentToLocal(pending);
    const QPointF local = toLocal.map(p);
    // By hand: QRectF::united passes over rectangles of no size, as a line's bounds may be.
    if (dragPoints.size() == 1) {
        polylineBounds = QRectF(local, QSizeF(0, 0));
    } else {
        polylineBounds.setLeft(std::min(polylineBounds.left(), local.x()));
        polylineBounds.setRight(std::max(polylineBounds.right(), local.x()));
        polylineBounds.setTop(std::min(polylineBounds.top(), local.y()));
        polylineBounds.setBottom(std::max(polylineBounds.bottom(), local.y()));
    }
    if (dragPoints.size() == 2) {
        // The curve joins the template, in one step with all its target needs.
        CurveNodeList nodes;
        for (const QPointF &d : qAsConst(dragPoints))
            nodes << CurveNode(toLocal.map(d), NodeKind::Anchor);
        // Works on a copy, since the curve, kind and growth belong to this step alone while
        // pending goes on serving later clicks.
        PencilEditRequest request = pending;
        request.kind = PencilEditRequest::AddCurve;
        request.text = QStringLiteral("drawing");
        request.curve = CurveData::fromNodes(nodes, false, drawingColor, Qt::transparent);
        const QRectF form = request.newMesh ? QRectF() : baseOf(request.mesh)->boundingRect();
        // Clicks at (10, 20) and (50, 20) have bounds 40 wide and 0 high; for a new form the
        // margin makes that (9, 19) to (51, 21), so even a level line gets a form with some
        // height.
        request.grownForm = grownRect(form, polylineBounds, request.newMesh);
        request.showControl = false;
        const vxGraphics keep(this);
        if (canvasServices().pencilEdit)
            canvasServices().pencilEdit(request, c);
        if (!request.pushed) {
            dropUnused(request);
            finishPolyline(false);
            return;
        }
        // Remembered so that finishPolyline can ask for the growth of the form within this same
        // step.
        polylineStep = request.pushedStep;
        editedCurve = request.unitCurve;
        // Later clicks and the growth at the end go to the form and template the step made.
        pending.newMesh = false;
        pending.newTemplate = false;
        afterPush(request);
    } else if (dragPoints.size() > 2 && editedCurve) {
        // Later clicks extend the same curve: the step that added it holds it whole.
        const FreeMeshData *m = FreeMeshData::fromHandle(pending.mesh);
        CurveData *curve = editedCurve.as<CurveData>();
        if (m && curve) {
            // The curve is already part of the document, so its nodes are changed under the guard.
            DocumentGuard::Hold hold;
            // The form does not grow yet, so a click beyond it gives coordinates outside 0 to 1:
            // on a form from x = 10 to 50, a click at x = 90 becomes 2. finishPolyline makes the
            // form large enough.
            curve->nodes << CurveNode(m->toUnitSquareTransform().map(local), NodeKind::Anchor);
            curve->refresh();
            curve->markChanged();
            StrokesTemplateData::invalidateHandle(pending.templ, 1);
        }
    }
    addControls();
    c->validateObjects();
    emit hub()->updateWorkspace();
}

void PencilToolData::doubleClicked(const vCanvasEvent &)
{
    if (polyline)
        finishPolyline(true);
}

void PencilToolData::updateRubber()
{
    GraphicsGroupData *group = groupOf(preview);
    CurveData *shown = strokeCurve.as<CurveData>();
    if (polyline && shown && shown->nodeCount() > 0) {
        CurveData *r = rubber.as<CurveData>();
        // The rubber line has just two nodes, replaced at each call: the last one clicked and the
        // pointer. It is not part of strokeCurve, so it never reaches the template.
        r->nodes = {CurveNode(shown->nodes.last().point(), NodeKind::Anchor),
                    CurveNode(pointer, NodeKind::Anchor)};
        r->setPenColor(Qt::red);
        r->refresh();
        r->markChanged();
        if (!group->contains(rubber))
            group->append(rubber);
    } else if (group->contains(rubber)) {
        group->remove(rubber);
    }
    preview->markChanged();
}

void PencilToolData::finishPolyline(bool render)
{
    vGLWidget *c = canvas();
    // With two points the form was already fitted by the step that added the curve; only later
    // clicks can have gone beyond it.
    if (c && polylineStep && editedCurve && dragPoints.size() > 2) {
        // The form grows round the whole polyline inside the step that added it.
        const QRectF form = baseOf(pending.mesh)->boundingRect();
        const QRectF grown = grownRect(form, polylineBounds, false);
        // Null means that the form already holds the polyline with its margin, so no request is
        // sent.
        if (!grown.isNull()) {
            PencilEditRequest request = pending;
            request.kind = PencilEditRequest::GrowForm;
            request.text = QStringLiteral("drawing");
            request.grownForm = grown;
            request.step = polylineStep;
            if (canvasServices().pencilEdit)
                canvasServices().pencilEdit(request, c);
        }
    }
    polyline = false;
    polylineStep = nullptr;
    dragPoints.clear();
    // A polyline of one click never made a step: what it was to go into is nobody's.
    dropUnused(pending);
    // Emptied only after dropUnused has seen it. Once a step was pushed its new flags are false,
    // so the form and template now in the document are not touched.
    pending = PencilEditRequest();
    GraphicsGroupData *group = groupOf(preview);
    if (group->contains(rubber))
        group->remove(rubber);
    preview->markChanged();
    if (c)
        c->validateObjects();
    emit hub()->updateWorkspace();
    // The caller passes false when the step was refused, as the document then has nothing new to
    // draw.
    if (render)
        emit hub()->startRender();
}

bool PencilToolData::keyPressed(QKeyEvent *key)
{
    if (key->key() != Qt::Key_Escape || !polyline)
        return false;
    // Escape ends the polyline and keeps what was clicked so far. Other keys, or Escape with no
    // polyline open, are reported as not handled.
    finishPolyline(true);
    return true;
}

void PencilToolData::keyReleased(QKeyEvent *)
{
    GraphicsGroupData *group = groupOf(preview);
    if (group->contains(rubber))
        group->remove(rubber);
    // Lowered first, because _clear_hit_info does nothing while a polyline is running.
    polyline = false;
    _clear_hit_info();
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}
