/*
 * Turns a curve's segments into a painter path at construction and strokes that stored path on
 * each paint, while the bounds are read from the curve itself.
 */
#include "curves/vCurveItem.h"

#include "curves/CurveData.h"

#include <QPainter>

vCurveItem::vCurveItem(const vxGraphics &shown, QGraphicsItem *parent, const QPen &itemPen)
    : QGraphicsObject(parent), curve(shown), path(buildPath(shown)), pen(itemPen)
{}

QPainterPath vCurveItem::buildPath(const vxGraphics &curve)
{
    QPainterPath built;
    if (!isCurve(curve))
        return built;
    int index = 0;
    CubicSegment s;
    bool first = true;
    while (CurveData::nextSegment(curve, index, s)) {
        // Only the first segment's start is used; each later one continues from the previous end
        // point.
        if (first) {
            built.moveTo(s.startPoint());
            first = false;
        }
        if (s.kind == CubicSegment::Line)
            built.lineTo(s.endPoint());
        else
            built.cubicTo(s.control1(), s.control2(), s.endPoint());
    }
    return built;
}

QRectF vCurveItem::boundingRect() const
{
    if (!isCurve(curve))
        return QRectF();
    const QRectF r = curve.as<CurveData>()->boundingRect();
    // One unit of margin per side: x 5, width 10 becomes x 4, width 12.
    return QRectF(r.x() - 1.0, r.y() - 1.0, r.width() + 2.0, r.height() + 2.0);
}

void vCurveItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The brush stays the painter's own, and drawPath fills with it.
    painter->setPen(pen);
    painter->drawPath(path);
}
