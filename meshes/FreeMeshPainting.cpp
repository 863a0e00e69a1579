#include "meshes/FreeMeshPainting.h"
#include "meshes/FreeMeshData.h"

#include "curves/CurveOutline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace MeshStroke;

namespace {

constexpr double PointsPerMm = 2.83;

// Painters misbehave on coordinates far outside any page; such segments come only from damaged
// files and are left out.
bool paintable(const CubicSegment &s)
{
    return saneSegment(s);
}

// Bounding rectangle of a stroke without writing the curve's bounds cache.
QRectF strokeBounds(const CubicSegmentList &segments)
{
    QRectF bounds;
    for (const CubicSegment &s : segments) {
        if (paintable(s))
            bounds = bounds.isNull() ? s.bounds() : bounds.united(s.bounds());
    }
    return bounds;
}

bool cancelled(const PaintContext &context)
{
    return !context.ignoreCancel && StrokesGroupData::paintCancelRequested();
}

} // namespace

namespace MeshStroke {

int paintStepsPerSegment(double length, int segments, double pixelsPerPoint, bool fast)
{
    if (segments <= 0)
        return 1;
    const double mean = length / segments;
    double base = mean >= 10.0 ? std::trunc(mean) : 10.0;
    if (!(base <= CurveOutlineBuilder::MaxStepsPerSegment))
        base = CurveOutlineBuilder::MaxStepsPerSegment;
    const double steps = std::trunc(base * (fast ? pixelsPerPoint : 10.0 * pixelsPerPoint));
    if (!(steps >= 1.0))
        return 1;
    return steps < CurveOutlineBuilder::MaxStepsPerSegment
               ? int(steps)
               : CurveOutlineBuilder::MaxStepsPerSegment;
}

} // namespace MeshStroke

MeshStrokePainter::MeshStrokePainter(QPainter &target, const PaintContext &paintContext)
    : painter(target), context(paintContext)
{
    ppp = canvasPixelsPerPoint(300.0 / 72.0);
    ppmm = ppp * 72.0 / 25.4;
}

void MeshStrokePainter::paintTemplate(const vxGraphics &templ)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    if (!t || !t->visible)
        return;
    const vxGraphics parent = t->parent();
    if (parent && !GraphicsBaseData::isVisibleInTree(parent))
        return;
    QColor colour = QColor::fromRgba(t->strokeColor());
    colour.setAlpha(255);
    if (t->drawMode == 1)
        paintSeparateStrokes(templ, colour);
    else if (t->drawMode == 2)
        paintCompoundStrokes(templ, colour);
}

void MeshStrokePainter::addStrokePath(const CurveData &stroke, QPainterPath &path)
{
    bool started = false;
    int index = 0;
    CubicSegment s;
    while (stroke.nextSegment(index, s)) {
        if (!paintable(s))
            continue;
        if (!started) {
            path.moveTo(s.startPoint());
            started = true;
        }
        if (s.kind == CubicSegment::Line)
            path.lineTo(s.endPoint());
        else
            path.cubicTo(s.control1(), s.control2(), s.endPoint());
    }
    if (started && stroke.closed)
        path.closeSubpath();
}

void MeshStrokePainter::paintCompoundStrokes(const vxGraphics &templ, const QColor &colour)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int count = t->strokesCount();
    for (int i = 0; i < count; ++i) {
        const vxGraphics stroke = placedStroke(templ, i);
        if (const CurveData *c = strokeCurve(stroke))
            addStrokePath(*c, path);
        if (cancelled(context))
            break;
    }
    // What was collected before a cancel is still shown.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawPath(path);
}

void MeshStrokePainter::paintSeparateStrokes(const vxGraphics &templ, const QColor &colour)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    const int count = t->strokesCount();
    for (int i = 0; i < count; ++i) {
        const vxGraphics stroke = placedStroke(templ, i);
        const CurveData *c = strokeCurve(stroke);
        if (c && c->nodeCount() >= 2)
            paintStroke(*t, *c, colour);
        if (cancelled(context))
            break;
    }
}

void MeshStrokePainter::paintStroke(const StrokesTemplateData &templ, const CurveData &stroke,
                                    const QColor &colour)
{
    if (!sampler.load(stroke))
        return;
    if (context.scale != 1.0) {
        const QRectF bounds = strokeBounds(sampler.curve.segments).adjusted(-0.1, -0.1, 0.1, 0.1);
        const QRectF device = painter.transform().mapRect(bounds);
        if (!(device.width() * device.height() >= 2.0))
            return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    const double length = sampler.length(5);
    if (!(length >= 1e-10))
        return;
    if (stroke.hasWidthFunction()) {
        paintFilledOutline(stroke, templ.curve_cup == 1);
    } else if (stroke.closed) {
        paintNodePolygon(stroke);
    } else {
        const int steps =
            paintStepsPerSegment(length, sampler.segmentCount(), ppp, context.fastSampling);
        paintCentreLine(stroke, colour, templ.base_width * PointsPerMm, templ.curve_cup == 1,
                        steps);
    }
}

void MeshStrokePainter::paintNodePolygon(const CurveData &curve)
{
    polygon.clear();
    const QTransform &transform = curve.transform();
    const bool mapped = !transform.isIdentity();
    for (const CurveNode &node : curve.nodes) {
        const QPointF p = mapped ? transform.map(node.point()) : node.point();
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            polygon.append(p);
    }
    painter.drawPolygon(polygon.constData(), polygon.size(), Qt::WindingFill);
}

void MeshStrokePainter::paintCentreLine(const CurveData &stroke, const QColor &colour, double width,
                                        bool roundCaps, int steps)
{
    const IntervalSet &intervals = visibleIntervals(stroke);
    const double N = sampler.segmentCount();
    QPen pen(colour, width, Qt::SolidLine, roundCaps ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    int budget = MaxSamplesPerStroke;
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const double a = std::max(0.0, std::min(intervals.at(i), N));
        const double b = std::max(0.0, std::min(intervals.at(i + 1), N));
        if (!(a < b))
            continue;
        const double wanted = std::ceil((b - a) * steps);
        const int count = int(std::max(1.0, std::min(wanted, double(budget))));
        budget -= count;
        polygon.clear();
        for (int k = 0; k <= count; ++k) {
            const QPointF p = sampler.curve.pointAt(a + (b - a) * k / count);
            if (std::abs(p.x()) < FarCoordinate && std::abs(p.y()) < FarCoordinate)
                polygon.append(p);
        }
        if (polygon.size() >= 2)
            painter.drawPolyline(polygon.constData(), polygon.size());
        if (budget <= 0)
            break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
}

void MeshStrokePainter::paintFilledOutline(const CurveData &stroke, bool roundedCaps)
{
    const IntervalSet &intervals = visibleIntervals(stroke);
    if (intervals.size() < 2)
        return;
    const int N = sampler.segmentCount();
    const bool wholeClosed =
        stroke.closed && intervals.size() == 2 && intervals.at(0) == 0.0 && intervals.at(1) == N;
    // A ring's outline closes on itself: its width is read so that the end meets the start.
    sampler.setJoinedWidthEnds(wholeClosed);
    const bool caps = roundedCaps && !wholeClosed;
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        front.clear();
        back.clear();
        const auto body = [this](const QVector<QPointF> &l, const QVector<QPointF> &r) {
            back += l;
            front += r;
        };
        const auto cap = [this](const QPointF *points, bool atEnd) {
            QVector<QPointF> &side = atEnd ? front : back;
            for (int k = 16; k >= 0; --k)
                side.append(points[k]);
        };
        walkOutlineInterval(sampler, intervals.at(i), intervals.at(i + 1), caps, 28.3 / ppmm, left,
                            right, body, cap);
        polygon.clear();
        for (int k = front.size() - 1; k >= 0; --k)
            polygon.append(front.at(k));
        polygon += back;
        if (polygon.size() <= 5)
            continue;
        if (wholeClosed)
            polygon.append(polygon.first());
        painter.drawPolygon(polygon.constData(), polygon.size(), Qt::OddEvenFill);
    }
}

void FreeMeshData::paint(QPainter &painter, const PaintContext &context)
{
    if (context.level >= 0 && (context.level >= children.size() ||
                               !StrokesTemplateData::fromHandle(children.at(context.level))))
        return;
    if (!context.ignoreCancel)
        StrokesGroupData::clearPaintCancel();
    MeshStrokePainter strokes(painter, context);
    if (context.level < 0) {
        const QVector<vxGraphics> templates = children;
        for (const vxGraphics &templ : templates) {
            strokes.paintTemplate(templ);
            if (cancelled(context))
                break;
        }
    } else {
        strokes.paintTemplate(children.at(context.level));
    }
}
