/*
 * Turns a generated stroke into samples that can be outlined or capped, and fetches such strokes
 * from templates. Sampler::load collects the stroke's segments and opens its width function; the
 * sampling methods then combine a point and normal with the offset and half width read there. A
 * caller loads first and joins the width ends afterwards, as load resets that choice. capPoints
 * turns one sample into the points of a rounded end.
 */
#include "meshes/MeshStrokeSampler.h"

#include "model/DocumentData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <array>
#include <limits>

namespace MeshStroke {

const double *profile9()
{
    static const std::array<double, 9> table = [] {
        std::array<double, 9> p{};
        for (int j = 0; j <= 8; ++j) {
            // S runs from 0 at the side to 1 at the tip in shrinking steps: j = 4 gives S = 0.75
            // and a profile of about 0.661, j = 8 gives 1 and 0.
            const double S = 1.0 - (1.0 - j / 8.0) * (1.0 - j / 8.0);
            p[j] = std::sqrt(std::max(0.0, 1.0 - S * S));
        }
        return p;
    }();
    return table.data();
}

const double *circleProfile()
{
    static const std::array<double, 101> table = [] {
        std::array<double, 101> c{};
        for (int i = 0; i <= 100; ++i)
            c[i] = std::sqrt(std::max(0.0, 1.0 - (i / 100.0) * (i / 100.0)));
        return c;
    }();
    return table.data();
}

double canvasPixelsPerPoint(double fallback)
{
    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    const vxGraphics document = link ? link->document() : vxGraphics();
    const double ppp = isDocument(document) ? DocumentData::pixelsPerPoint(document) : 0.0;
    return ppp > 0.0 && std::isfinite(ppp) ? ppp : fallback;
}

bool saneSegment(const CubicSegment &s)
{
    const QPointF points[] = {s.a, s.b, s.c, s.d};
    for (const QPointF &p : points) {
        // Written as a negated less-than so that a NaN coordinate, for which the comparison is
        // false, is rejected too.
        if (!(std::abs(p.x()) < FarCoordinate && std::abs(p.y()) < FarCoordinate))
            return false;
    }
    return true;
}

bool Sampler::load(const CurveData &stroke)
{
    curve.segments.clear();
    int index = 0;
    CubicSegment s;
    bool sane = true;
    while (stroke.nextSegment(index, s)) {
        sane = sane && saneSegment(s);
        curve.segments.append(s);
    }
    if (!sane)
        curve.segments.clear();
    curve.count = curve.segments.size();
    curve.cursorIndex = -1;
    closed = stroke.closed;
    joinedEnds = false;
    widthCurve = stroke.hasWidthFunction() && isCurve(stroke.widthFunction())
                     ? stroke.widthFunction().as<CurveData>()
                     : nullptr;
    width = widthCurve ? WidthReader(*widthCurve) : WidthReader();
    return curve.count > 0;
}

QPointF Sampler::widthAt(double t)
{
    if (!width.valid())
        return QPointF();
    const int last = width.segmentCount();
    // The last segment gives way to a straight blend back to the start value: with 10 segments, t
    // = 9.25 gives three quarters of the value at 9 and one quarter of that at 0.
    if (joinedEnds && t > last - 1) {
        const QPointF a = width.at(last - 1);
        const QPointF b = width.at(0.0);
        const double f = std::min(1.0, t - (last - 1));
        return a + (b - a) * f;
    }
    return width.at(t);
}

QPointF Sampler::widthNear(double t)
{
    if (!width.valid())
        return QPointF();
    if (joinedEnds && t > width.segmentCount() - 1)
        return widthAt(t);
    return width.nearAt(t);
}

Sample Sampler::at(int segment, double u, double divisor)
{
    const CubicSegment &seg = curve.segments.at(segment);
    Sample out;
    out.point = seg.pointAt(u);
    out.normal = seg.normalAt(u, 1.0);
    if (width.valid()) {
        // Scales the curve parameter to the width function's own: segment 2 at u = 0.5, with 8
        // width segments and a divisor of 4, reads at 5. Without a width function, offset and half
        // stay 0, so both sides fall on the point itself.
        const QPointF w = widthAt((segment + u) * width.segmentCount() / divisor);
        out.offset = w.x();
        out.half = w.y() / 2.0;
    }
    out.centre = out.point + out.offset * out.normal;
    return out;
}

Sample Sampler::atParameter(double t, double divisor)
{
    int s = int(std::floor(std::max(0.0, t)));
    double u = std::max(0.0, t) - s;
    // With 4 segments, t = 4 becomes segment 3 at u = 1. An empty curve has no segment to fall
    // back on, so load must have succeeded.
    if (s >= curve.count) {
        s = curve.count - 1;
        u = 1.0;
    }
    return at(s, u, divisor);
}

Sample Sampler::onCurve(double t, double divisor)
{
    Sample out;
    out.point = curve.pointAt(t);
    out.normal = curve.normalAt(t, 1.0);
    if (width.valid()) {
        const QPointF w = widthAt(t * width.segmentCount() / divisor);
        out.offset = w.x();
        out.half = w.y() / 2.0;
    }
    out.centre = out.point + out.offset * out.normal;
    return out;
}

double Sampler::maxWidth() const
{
    if (!widthCurve)
        return 0.0;
    double best = 0.0;
    for (const CurveNode &node : widthCurve->nodes) {
        if (std::isfinite(node.y))
            best = std::max(best, node.y);
    }
    return best;
}

double Sampler::length(int chords) const
{
    double total = 0.0;
    for (const CubicSegment &s : curve.segments)
        total += s.length(chords);
    return total;
}

void capPoints(const Sample &sample, const QPointF &direction, QPointF out[17])
{
    const double *p = profile9();
    const double h = sample.half;
    for (int k = 0; k <= 16; ++k) {
        // k = 8 is the tip; the second half reads the profile backwards with the sign flipped, so
        // k = 4 and k = 12 lie opposite each other.
        const int j = k <= 8 ? k : 16 - k;
        const double S = 1.0 - (1.0 - j / 8.0) * (1.0 - j / 8.0);
        const double sign = k <= 8 ? 1.0 : -1.0;
        out[k] = sample.centre + h * S * direction + sign * h * p[j] * sample.normal;
    }
}

const IntervalSet &visibleIntervals(const CurveData &stroke)
{
    static const IntervalSet none;
    return stroke.intervalSets.size() > 6 ? stroke.intervalSets.at(6) : none;
}

} // namespace MeshStroke

vxGraphics templateChildAt(const vxGraphics &templ, int index)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    if (!t)
        return vxGraphics();
    QTransform placement;
    const vxGraphics stroke = t->strokeAt(index, placement);
    if (placement.isIdentity() || !isCurve(stroke))
        return stroke;
    const CurveData *source = stroke.as<CurveData>();
    const vxGraphics placed = source->transformed(placement);
    CurveData *copy = placed.as<CurveData>();
    copy->pen = source->pen;
    copy->brush = source->brush;
    copy->lineWidth = source->lineWidth;
    copy->enbl_width_func = source->enbl_width_func;
    copy->setWidthFunction(source->widthFunction());
    // Intervals are stretches of the curve parameter, not positions, so they are taken over
    // unmapped.
    copy->intervalSets = source->intervalSets;
    return placed;
}
