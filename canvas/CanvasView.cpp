// The view transform of the canvas: zoom steps with their limits, the mouse wheel, fitting a
// rectangle into the window and the mappings between widget and document coordinates.

#include "canvas/vGLWidget.h"

#include "model/DocumentData.h"
#include "model/FiniteValues.h"
#include "model/GeometryFunctions.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"

#include <QWheelEvent>

#include <cmath>

// A transform that cannot be inverted is dropped without a signal, because the widget-to-document
// mappings in this file all go through the inverse of the view.
void vGLWidget::setViewTransform(const QTransform &transform)
{
    if (!transform.isInvertible())
        return;
    view = transform;
    update();
    emit viewPointChanged();
}

// Only the sign of delta matters, not its size: each call moves the scale by 1/25 of its current
// value. The view is rebuilt from a uniform scale and a shift, so any rotation or shear it held is
// lost.
void vGLWidget::zoomAt(double delta, const QPointF &scenePoint)
{
    if (!isFinite(scenePoint) || !std::isfinite(delta))
        return;
    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    const vxGraphics document = link ? link->document() : installedDocument;
    double r = DocumentData::pixelsPerPoint(document);
    // Written as a negated comparison so that NaN also falls back to 1; r divides and multiplies
    // the limits below.
    if (!(r > 0.0) || !std::isfinite(r))
        r = 1.0;

    const double s = view.m11();
    // One step is 4% of the scale; a delta of 0 zooms in.
    const double sign = delta * r >= 0.0 ? 1.0 : -1.0;
    double next = s + sign * s / 25.0;
    if (next < 0.01)
        next = 0.01;
    else if (next > 1000.0 * r)
        next = 1000.0 * r;
    // Runs last, so this floor wins over the other limits. With r = 2 the scale stays between 0.5
    // and 2000; the 0.01 floor only counts once r exceeds 100.
    if (next < 1.0 / r)
        next = 1.0 / r;

    // The point keeps its widget position.
    const QPointF widgetPoint = view.map(scenePoint);
    // moved is the document point that the bare new scale would put at widgetPoint; shifting by
    // the difference brings scenePoint there. From scale 1 to 1.04, a point at x = 100 gives
    // moved.x of about 96.15, a shift of about -3.85, and 1.04 * 96.15 is 100 again.
    QTransform scaled = QTransform::fromScale(next, next);
    const QPointF moved = scaled.inverted().map(widgetPoint);
    scaled.translate(moved.x() - scenePoint.x(), moved.y() - scenePoint.y());
    view = scaled;
    update();
    emit viewPointChanged();
}

void vGLWidget::zoomIn()
{
    zoomAt(120, visibleSceneRect().center());
}

void vGLWidget::zoomOut()
{
    zoomAt(-120, visibleSceneRect().center());
}

void vGLWidget::zoomIncreaseTo(double d, QPointF gl_pos)
{
    zoomAt(d, gl_pos);
}

void vGLWidget::fitRectToView(const QRectF &sceneRect)
{
    // An empty, inverted or broken rectangle has no square to fit: the view stays.
    if (!isFiniteRect(sceneRect) || !(sceneRect.width() > 0.0) || !(sceneRect.height() > 0.0) ||
        width() <= 0 || height() <= 0)
        return;
    // The margin is a tenth of the longer side at each end, so the square is 1.2 times that side.
    // A 200 x 100 rectangle gives a square of 240; in a 600 x 400 window it is fitted to 400
    // pixels, a scale of about 1.67.
    const double e = std::max(sceneRect.width(), sceneRect.height()) / 10.0;
    const double side = std::max(sceneRect.width() + 2 * e, sceneRect.height() + 2 * e);
    QRectF source(0, 0, side, side);
    source.moveCenter(sceneRect.center());
    const double m = std::min(width(), height());
    QRectF target(0, 0, m, m);
    target.moveCenter(QRectF(rect()).center());

    QTransform fitted;
    if (!QTransform::quadToQuad(QPolygonF({source.topLeft(), source.topRight(),
                                           source.bottomRight(), source.bottomLeft()}),
                                QPolygonF({target.topLeft(), target.topRight(),
                                           target.bottomRight(), target.bottomLeft()}),
                                fitted))
        return;
    view = fitted;
    emit viewPointChanged();
}

void vGLWidget::zoomToFit()
{
    // Nothing to fit to: the view stays as it is.
    if (!installedDocument)
        return;
    const QRectF page = installedDocument.as<GraphicsBaseData>()->boundingRect();
    // The page is trimmed by 20 units on each side, so one that is 40 units or less in width or
    // height is rejected by fitRectToView and the view stays.
    fitRectToView(page.adjusted(20, 20, -20, -20));
    update();
}

void vGLWidget::zoomToRect(QRectF scene_rec)
{
    const vxGraphics root = model();
    const QTransform own = root ? root.as<GraphicsBaseData>()->transform() : QTransform();
    fitRectToView(own.mapRect(scene_rec));
}

void vGLWidget::zoomToSelected()
{
    if (!accumulateSelection())
        return;
    QRectF bounds;
    bool first = true;
    for (const vxGraphics &object : selection.as<GraphicsGroupData>()->childList()) {
        if (!object)
            continue;
        vxGraphics measured = object;
        // A template that has a parent is measured by that parent's bounds instead of its own.
        if (isTemplate(measured) && measured.as<GraphicsBaseData>()->parent())
            measured = measured.as<GraphicsBaseData>()->parent();
        const QRectF r = measured.as<GraphicsBaseData>()->boundingRect();
        bounds = first ? r : bounds.united(r);
        first = false;
    }
    const vxGraphics root = model();
    const QTransform own = root ? root.as<GraphicsBaseData>()->transform() : QTransform();
    fitRectToView(own.mapRect(bounds));
    update();
}

void vGLWidget::wheelEvent(QWheelEvent *event)
{
    if (!view.isInvertible())
        return;
    const QPointF point = view.inverted().map(event->position());
    const QPoint angle = event->angleDelta();
    const bool horizontal = angle.x() != 0 && angle.y() == 0;
    const double delta = horizontal ? angle.x() : angle.y();
    if (altHeld) {
        // wheelTime is set only by the step that begins a burst, so the 100 ms run from there:
        // with events at 0, 60 and 120 ms, the third starts a new burst with its own direction.
        if (lastZoomDelta != 0.0 && wheelTime >= 0 && now() - wheelTime < 100) {
            // A burst of wheel events keeps the direction of the step that began it.
            lastZoomDelta /= 2.0;
            zoomAt(lastZoomDelta, point);
        } else {
            lastZoomDelta = delta;
            zoomAt(delta, point);
            wheelTime = now();
        }
    } else {
        const double pixels = delta / 10.0;
        // translate works in document units, so the pixel distance is divided by the scale: a
        // delta of 120 is 12 pixels, or 6 units at scale 2.
        const double s = view.m11();
        if (s != 0.0) {
            if (horizontal)
                view.translate(pixels / s, 0);
            else
                view.translate(0, pixels / s);
        }
        update();
        emit viewPointChanged();
    }
    event->accept();
}

void vGLWidget::resizeGL(int w, int h)
{
    if (!view.isInvertible())
        return;
    const QTransform inverse = view.inverted();
    const QRectF now = inverse.mapRect(QRectF(0, 0, w, h));
    const QRectF before =
        lastPaintedRect.isValid() ? inverse.mapRect(QRectF(lastPaintedRect)) : QRectF();
    // Shifting by half the growth keeps the document point at the window's centre in place: from
    // 800 to 1000 pixels wide at scale 2, the shift is 50 units, or 100 pixels.
    view.translate((now.width() - before.width()) / 2, (now.height() - before.height()) / 2);
}

QPointF vGLWidget::mapToScene(const QPoint &point) const
{
    return view.inverted().map(QPointF(point));
}

QRectF vGLWidget::visibleSceneRect() const
{
    // Under a rotated view this is the bounding box of the visible area, so it can reach beyond
    // what is shown.
    return view.inverted().mapRect(QRectF(rect())).normalized();
}

QPointF vGLWidget::sceneCursorPos() const
{
    return mapToScene(cursorWidgetPos);
}

void vGLWidget::drawRuler(QPainter *painter, QRect canvasRect)
{
    ruler.draw(painter, canvasRect, view);
}
