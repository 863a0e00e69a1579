/*
 * Shows a round marker on a template curve and lets the user slide it along, storing its place as
 * a fraction from 0 to 1 in the curve's `allocation_t`. postUpdate() rebuilds a polyline of the
 * curve in document coordinates and sets the marker on it; drawing, hovering and dragging rely on
 * that polyline. The `hover` flag ties the events together: it is set on entry, is required for a
 * drag or click, and holds off rebuilding meanwhile. dragMoved() writes the fraction back, and
 * dragFinished() starts a render for a template's curve.
 */
#include "project/AllocationControlData.h"

#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesGroupData.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace {

// Diameter on screen. Hit tests divide it by the zoom to get document units: at zoom 2 it spans 5
// units.
constexpr double MarkerPixels = 10.0;

// The form a template curve's strokes are laid on, when the curve is one of a form's template.
FormCalculator *formOf(const vxGraphics &curve)
{
    const vxGraphics templ = curve ? baseOf(curve)->parent() : vxGraphics();
    if (!templ || (templ->classId() & ClassIds::TemplateFamily) != ClassIds::TemplateFamily)
        return nullptr;
    return FreeMeshData::formCalculator(baseOf(templ)->parent());
}

} // namespace

AllocationControlData::AllocationControlData(vGLWidget *canvas)
    : AbstractToolData(canvas), bound(CurveData::create()), resampled(CurveData::create())
{}

AllocationControlData::~AllocationControlData() = default;

vxGraphics AllocationControlData::create(vGLWidget *canvas)
{
    return vxGraphics(new AllocationControlData(canvas));
}

AllocationControlData *AllocationControlData::of(const vxGraphics &object)
{
    return object && object->classId() == AllocationControl
               ? dynamic_cast<AllocationControlData *>(object.data())
               : nullptr;
}

void AllocationControlData::setTemplateCurve(const vxGraphics &control, const vxGraphics &curve,
                                             const QTransform &transform)
{
    AllocationControlData *c = of(control);
    if (!c || !isCurve(curve))
        return;
    // A handle that is not a curve has returned above, leaving the earlier binding in place.
    // `transform` matters only for a curve without a form, since resample() prefers the form's
    // map.
    c->bound = curve;
    c->transform = transform;
    c->markChanged();
}

void AllocationControlData::dispose()
{
    bound.reset();
    resampled.reset();
    segments = CurveSegments();
    self.reset();
    GraphicsBaseData::dispose();
}

// Returns 0 when there is no canvas or the scale is not finite, so callers must test for a
// positive value before dividing by it.
double AllocationControlData::zoom() const
{
    vGLWidget *c = canvas();
    const double z = c ? std::abs(c->viewScale()) : 0.0;
    return std::isfinite(z) ? z : 0.0;
}

bool AllocationControlData::update()
{
    // updateObject() stands first so that the bound curve is updated even when this control is
    // itself marked changed.
    return updateObject(bound) || updateState == UpdateChanged;
}

void AllocationControlData::resample()
{
    const CurveData *c = isCurve(bound) ? bound.as<CurveData>() : nullptr;
    // Empty segments are the sign of nothing to show: draw() skips the marker, and hovering and
    // dragging are refused.
    if (!c || c->nodes.size() < 2 || !curveHasSegments(bound)) {
        segments = CurveSegments();
        return;
    }
    // Evenly by arc length in the curve's own coordinates, then into the document.
    resampled = resampleCurve(bound, 10, QTransform());
    CurveData *polyline = resampled.as<CurveData>();
    if (!polyline)
        return;
    FormCalculator *form = formOf(bound);
    const QTransform chain = transformUpTo(vxGraphics());
    for (CurveNode &node : polyline->nodes) {
        const QPointF p = node.point();
        // The form's map replaces `transform` rather than adding to it; `chain` is applied last in
        // both cases.
        node.setPoint(chain.map(form ? form->map(p) : transform.map(p)));
    }
    polyline->refresh();
    segments = CurveSegments(resampled);
}

void AllocationControlData::postUpdate()
{
    postUpdateObject(bound);
    const CurveData *c = isCurve(bound) ? bound.as<CurveData>() : nullptr;
    allocation = c ? c->allocation_t : 0.5;
    // Clamping cannot be relied on for NaN, so a value that is not finite becomes the middle of
    // the curve first. The curve's own field is left as it is.
    if (!std::isfinite(allocation))
        allocation = 0.5;
    allocation = qBound(0.0, allocation, 1.0);
    // While the pointer rests on the marker (every drag of it included) the path stays as the
    // user sees it.
    if (!hover) {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        resample();
    }
    // Positions count in segments: with 20 segments, an allocation of 0.25 is position 5.
    // dragMoved() does the reverse.
    if (segments.segmentCount() > 0)
        marker = segments.pointAt(allocation * segments.segmentCount());
    markerBounds = QRectF(marker - QPointF(5, 5), QSizeF(10, 10));
}

void AllocationControlData::endUpdate()
{
    if (bound && bound->updateState != 1)
        endUpdateObject(bound);
}

void AllocationControlData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    // A control bound to nothing shows nothing.
    if (!painter || !visible || segments.segmentCount() <= 0)
        return;
    painter->save();
    // The transform is saved before the reset and used only to place the centre, so the circle
    // keeps its 10 pixels at any zoom.
    const QTransform toWidget = painter->transform();
    painter->resetTransform();
    QPen pen(Qt::red);
    pen.setWidthF(hover ? 2.0 : 1.0);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF at = toWidget.map(marker);
    painter->drawEllipse(QRectF(at - QPointF(MarkerPixels / 2, MarkerPixels / 2),
                                QSizeF(MarkerPixels, MarkerPixels)));
    painter->restore();
}

// Tests a square around the marker, not the circle: at zoom 4 it reaches 5 / 4 = 1.25 document
// units each way.
bool AllocationControlData::acceptsHover(const vCanvasEvent &event)
{
    const double z = zoom();
    if (!(z > 0.0) || segments.segmentCount() <= 0)
        return false;
    const double half = MarkerPixels / 2 / z;
    const QPointF d = event.scenePos() - marker;
    return std::abs(d.x()) <= half && std::abs(d.y()) <= half;
}

void AllocationControlData::hoverEntered(const vCanvasEvent &)
{
    hover = true;
    emit hub()->updateWorkspace();
}

void AllocationControlData::hoverLeft(const vCanvasEvent &)
{
    hover = false;
    emit hub()->updateWorkspace();
}

bool AllocationControlData::acceptsDrag(const vCanvasEvent &)
{
    // A drag can start only after hoverEntered(), so the polyline stays fixed while postUpdate()
    // runs during the drag.
    return hover;
}

void AllocationControlData::dragMoved(const vCanvasEvent &event)
{
    const double z = zoom();
    CurveData *c = isCurve(bound) ? bound.as<CurveData>() : nullptr;
    const int count = segments.segmentCount();
    if (!c || !(z > 0.0) || count <= 0)
        return;
    double distance = MarkerPixels / z;
    double t = 0.0;
    QPointF nearest;
    // A pointer farther from the curve than the marker's diameter changes nothing; the marker
    // waits at its last place.
    if (!segments.hitSegment(event.scenePos(), distance, t, nearest))
        return;
    marker = nearest;
    markerBounds = QRectF(marker - QPointF(5, 5), QSizeF(10, 10));
    // With 20 segments, a hit at position 5 stores 0.25. This must precede validateObjects(), so
    // that the update it asks for finds the new value.
    c->allocation_t = qBound(0.0, t / count, 1.0);
    bound->markChanged();
    if (vGLWidget *canvasWidget = canvas()) {
        // Saved with the project, though no undo step takes it back: closing asks to save it.
        canvasWidget->setModified(true);
        canvasWidget->validateObjects();
    }
    emit hub()->updateWorkspace();
}

// Work on the strokes group waits until the drag ends instead of running at each move. A curve
// whose parent is not a template returns before any render is started.
void AllocationControlData::dragFinished(const vCanvasEvent &)
{
    const vxGraphics templ = bound ? baseOf(bound)->parent() : vxGraphics();
    if (!templ || (templ->classId() & ClassIds::TemplateFamily) != ClassIds::TemplateFamily)
        return;
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(baseOf(templ)->parent())) {
        group->invalidate(1);
        group->indexChildren();
    }
    emit hub()->startRender();
}

bool AllocationControlData::acceptsClick(const vCanvasEvent &)
{
    return hover;
}

void AllocationControlData::clicked(const vCanvasEvent &)
{
    emit hub()->updateWorkspace();
}

void AllocationControlData::doubleClicked(const vCanvasEvent &)
{
    emit hub()->updateWorkspace();
    emit hub()->transactionFinished();
    emit hub()->startRender();
}

void AllocationControlData::toolDeactivated()
{
    emit hub()->curveControlDeactivated();
}
