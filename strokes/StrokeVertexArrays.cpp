#include "strokes/StrokeVertexArrays.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/CurveStepper.h"
#include "model/DocumentData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <cmath>

// Store -----------------------------------------------------------------------------------------

StrokeVertexArrayStore &StrokeVertexArrayStore::shared()
{
    static StrokeVertexArrayStore store;
    return store;
}

void StrokeVertexArrayStore::clear()
{
    QMap<quint32, StrokeVertexArrayList> old;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old.swap(arrays);
    }
    // The old lists are released outside the lock.
}

void StrokeVertexArrayStore::insert(quint32 templateId, const StrokeVertexArrayList &list)
{
    StrokeVertexArrayList old;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = arrays.find(templateId);
    if (it == arrays.end()) {
        arrays.insert(templateId, list);
        return;
    }
    old = it.value();
    it.value() = list;
}

void StrokeVertexArrayStore::remove(quint32 templateId)
{
    StrokeVertexArrayList old;
    std::lock_guard<std::mutex> lock(mutex);
    old = arrays.take(templateId);
}

bool StrokeVertexArrayStore::find(quint32 templateId, StrokeVertexArrayList &out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = arrays.constFind(templateId);
    if (it == arrays.constEnd()) {
        out.clear();
        return false;
    }
    out = it.value();
    return true;
}

bool StrokeVertexArrayStore::contains(quint32 templateId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return arrays.contains(templateId);
}

int StrokeVertexArrayStore::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return arrays.size();
}

// Builders --------------------------------------------------------------------------------------

namespace StrokeVertexArrays {

namespace {

// Points per millimetre as the strip widths and densities have always counted them.
constexpr double pointsPerMm = 2.83;
// A cap whose half width is this or less would be invisible.
constexpr double minCapHalfWidth = 0.001;
// A traced-area outline shorter than this (rounded, in points) is not drawn.
constexpr int minTracedLength = 5;

// Nodes whose segments can be evaluated without overflow: finite and far below the double range
// (a cubic's coefficients are sums of a few multiples of its nodes).
bool usableNodes(const CurveNodeList &nodes)
{
    for (const CurveNode &node : nodes) {
        if (!(std::abs(node.x) < 1e150) || !(std::abs(node.y) < 1e150))
            return false;
    }
    return true;
}

// A sample count from a measure that may be huge or not a number: `low` for NaN, at most `high`
// (and never more than an int holds).
int boundedCount(double value, int low, double high)
{
    high = std::min(high, 1e9);
    if (!(value >= low))
        return low;
    if (value >= high)
        return int(high);
    return int(value);
}

QPointF unitOf(const QPointF &v)
{
    const double length = std::hypot(v.x(), v.y());
    if (!(length > 0.0) || !std::isfinite(length))
        return QPointF(0.0, 0.0);
    return v / length;
}

// The normal of a direction (dx, dy) is (dy, -dx).
QPointF normalOf(const QPointF &direction)
{
    return QPointF(direction.y(), -direction.x());
}

// Floats hold up to about 3.4e38; a double beyond that has no float (the conversion is
// undefined), and nothing on a page lies anywhere near this far out.
constexpr double maxCoordinate = 1e30;

float toFloat(double v)
{
    return float(v > maxCoordinate ? maxCoordinate : v < -maxCoordinate ? -maxCoordinate : v);
}

void appendVertex(StrokeVertexArray &out, const QPointF &p)
{
    out.append(toFloat(p.x()));
    out.append(toFloat(p.y()));
    out.append(0.0f);
}

void appendPair(StrokeVertexArray &out, const QPointF &left, const QPointF &right)
{
    appendVertex(out, left);
    appendVertex(out, right);
}

// A half circle of radius h around P from P + n·h over the tip P + d·h to P − n·h, written as 17
// pairs (cap point, P) that a triangle strip draws as a fan.
void appendCap(StrokeVertexArray &out, const QPointF &p, const QPointF &n, const QPointF &d,
               double h)
{
    for (int k = 0; k <= 16; ++k) {
        const double l = k / 8.0;
        const double m = l <= 1.0 ? 1.0 - (1.0 - l) * (1.0 - l) : 1.0 - (l - 1.0) * (l - 1.0);
        const double s = std::sqrt(std::max(0.0, 1.0 - m * m));
        const double sign = k <= 8 ? 1.0 : -1.0;
        appendPair(out, p + d * (h * m) + n * (h * s * sign), p);
    }
}

// Where a global parameter lies: its segment and the local parameter there. An integer g > 0 is
// the end of the segment before it, so that an interval's end stays in the interval's segment.
struct Local
{
    int segment = 0;
    double t = 0.0;
};

Local localAt(double g, int count, bool endOfPrevious)
{
    int k = int(std::floor(g));
    if (endOfPrevious && k > 0 && double(k) == g)
        --k;
    k = std::clamp(k, 0, count - 1);
    return {k, g - k};
}

// The visible intervals of a stroke (interval set 6), clipped to the curve's parameter range;
// pairs that are not numbers or run backwards are left out.
void visibleIntervals(const CurveData &stroke, int count, QVector<double> &out)
{
    out.clear();
    if (stroke.intervalSets.size() <= 6)
        return;
    const IntervalSet &set = stroke.intervalSets.at(6);
    for (int i = 0; i + 1 < set.size(); i += 2) {
        const double a = set.at(i);
        const double b = set.at(i + 1);
        if (!std::isfinite(a) || !std::isfinite(b))
            continue;
        const double u = std::clamp(a, 0.0, double(count));
        const double v = std::clamp(b, 0.0, double(count));
        if (v < u)
            continue;
        out.append(u);
        out.append(v);
    }
}

// A closed stroke drawn whole closes its strip on itself instead of ending in caps.
bool isClosedFull(const CurveData &stroke, int count)
{
    if (!stroke.closed || stroke.intervalSets.size() <= 6)
        return false;
    const IntervalSet &set = stroke.intervalSets.at(6);
    return set.size() == 2 && std::abs(set.at(0)) < 1e-9 && std::abs(set.at(1) - count) < 1e-9;
}

void repeatFirstPair(StrokeVertexArray &out)
{
    if (out.size() < 6)
        return;
    for (int i = 0; i < 6; ++i)
        out.append(out.at(i));
}

// The width function of a stroke, read at the stroke's global parameters: x is the offset of the
// strip's centre along the normal, y the full width.
class VertexWidthReader
{
public:
    bool load(const CurveData &stroke, int strokeSegments)
    {
        const vxGraphics &function = stroke.widthFunction();
        if (!stroke.hasWidthFunction() || !isCurve(function))
            return false;
        curve = function.as<CurveData>();
        if (!usableNodes(curve->nodes))
            return false;
        // Width functions carry a node per sample of the thickness pass, far more than a strip
        // has samples: a polyline of anchors (what the pass writes) is read node by node, any
        // other curve walked segment by segment as the strip advances, never cut into a list.
        const int n = curve->nodes.size();
        polyline =
            std::all_of(curve->nodes.cbegin(), curve->nodes.cend(),
                        [](const CurveNode &node) { return node.kind() == NodeKind::Anchor; });
        count = 0;
        if (polyline) {
            count = n < 2 ? 0 : curve->closed ? n : n - 1;
        } else {
            int index = 0;
            CubicSegment s;
            while (curve->nextSegment(index, s))
                ++count;
        }
        if (count == 0) {
            // A function of one node gives its width everywhere; one without nodes gives none.
            if (curve->nodes.isEmpty())
                return false;
            constant = curve->nodes.first().point();
        }
        scale = double(count) / strokeSegments;
        restart();
        return true;
    }
    // Parameters come in increasing order within a strip; an earlier one starts the walk again.
    void at(double g, double &offset, double &halfWidth)
    {
        QPointF w = constant;
        if (count > 0) {
            const double t = std::clamp(g * scale, 0.0, double(count));
            int k = int(t);
            double u = t - k;
            if (k == count || (u == 0.0 && k > 0)) {
                --k;
                u = 1.0;
            }
            if (polyline) {
                const CurveNode &a = curve->nodes.at(k);
                const CurveNode &b = curve->nodes.at(k + 1 < curve->nodes.size() ? k + 1 : 0);
                w = QPointF(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u);
            } else {
                if (k < loaded)
                    restart();
                while (loaded < k && curve->nextSegment(cursor, segment))
                    ++loaded;
                w = segment.pointAt(u);
            }
        }
        offset = w.x();
        halfWidth = w.y() * 0.5;
    }

private:
    void restart()
    {
        cursor = 0;
        loaded = -1;
    }

    const CurveData *curve = nullptr;
    bool polyline = false;
    int count = 0;
    int cursor = 0;
    int loaded = -1;
    CubicSegment segment;
    QPointF constant;
    double scale = 1.0;
};

// One sample of a strip: the centre P and the unitOf normal and direction there.
struct StripSample
{
    QPointF centre;
    QPointF normal;
    QPointF direction;
    double halfWidth = 0.0;
};

StripSample sampleSegment(const CubicSegment &segment, double t, VertexWidthReader &width, double g)
{
    StripSample s;
    s.direction = unitOf(segment.tangentAt(t));
    s.normal = normalOf(s.direction);
    double offset = 0.0;
    width.at(g, offset, s.halfWidth);
    s.centre = segment.pointAt(t) + s.normal * offset;
    return s;
}

void appendSample(StrokeVertexArray &out, const StripSample &s)
{
    appendPair(out, s.centre + s.normal * s.halfWidth, s.centre - s.normal * s.halfWidth);
}

// Strips of every other kind with a width function: at least ten samples per segment, more for
// long segments at a low resolution.
void adaptiveStrips(CurveData &stroke, const CubicSegmentList &segments, bool caps,
                    double pixelsPerMm, StrokeVertexArrayList &out)
{
    const int count = segments.size();
    const bool closedFull = isClosedFull(stroke, count);
    if (closedFull) {
        // The strip closes on itself, so the width where it ends must be the width it starts with.
        if (CurveData *function =
                isCurve(stroke.widthFunction()) ? stroke.widthFunction().as<CurveData>() : nullptr;
            function && function->nodes.size() > 1)
            function->nodes.last() = function->nodes.first();
    }
    VertexWidthReader width;
    if (!width.load(stroke, count))
        return;
    QVector<double> intervals;
    visibleIntervals(stroke, count, intervals);
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const double u = intervals.at(i);
        const double v = intervals.at(i + 1);
        StrokeVertexArray strip;
        if (caps && !closedFull) {
            const Local start = localAt(u, count, false);
            const StripSample s = sampleSegment(segments.at(start.segment), start.t, width, u);
            if (s.halfWidth > minCapHalfWidth)
                appendCap(strip, s.centre, s.normal, -s.direction, s.halfWidth);
        }
        QPointF lastRight;
        double position = u;
        for (int k = localAt(u, count, false).segment; k < count; ++k) {
            const CubicSegment &segment = segments.at(k);
            const double begin = std::max(0.0, position - k);
            const double end = v >= k + 1 ? 1.0 : v - k;
            const double measure = segment.length(4);
            if (measure > 0.0) {
                const double perSegment =
                    std::min(std::max(10.0, measure * pointsPerMm / pixelsPerMm),
                             double(maxSamplesPerSegment));
                const double tau = 1.0 / perSegment;
                double t = begin;
                for (int j = 0; t <= end; t = begin + (++j) * tau) {
                    const StripSample s = sampleSegment(segment, t, width, k + t);
                    appendSample(strip, s);
                    lastRight = s.centre - s.normal * s.halfWidth;
                    if (end < t + tau && t < end) {
                        const StripSample e = sampleSegment(segment, end, width, k + end);
                        appendSample(strip, e);
                        lastRight = e.centre - e.normal * e.halfWidth;
                        break;
                    }
                }
            }
            position = k + end;
            if (position >= v)
                break;
        }
        if (closedFull) {
            repeatFirstPair(strip);
        } else if (caps) {
            const Local stop = localAt(v, count, true);
            const StripSample s = sampleSegment(segments.at(stop.segment), stop.t, width, v);
            if (s.halfWidth > minCapHalfWidth) {
                appendCap(strip, s.centre, s.normal, s.direction, s.halfWidth);
                appendPair(strip, lastRight, s.centre);
            }
        }
        out.append(strip);
    }
}

// Strips of the outlines kind: about one sample per point of length, evenly in the parameter.
void uniformStrips(CurveData &stroke, CurveSegments &curve, bool caps, StrokeVertexArrayList &out)
{
    const int count = curve.count;
    double length = 0.0;
    for (const CubicSegment &s : curve.segments)
        length += s.length(5);
    if (!(length >= 1e-10) || stroke.nodes.size() < 2)
        return;
    {
        CurveStepper stepper(stroke, 2);
        if (!stepper.next() || !stepper.next())
            return;
    }
    VertexWidthReader width;
    if (!width.load(stroke, count))
        return;
    const bool closedFull = isClosedFull(stroke, count);
    const int divisions = boundedCount(std::round(length), 2, double(maxSamplesPerSegment) * count);
    const double step = double(count) / divisions;

    const auto sampleAt = [&curve, &width](double g) {
        StripSample s;
        const QPointF n = unitOf(curve.normalAt(g, 1.0));
        s.normal = n;
        s.direction = QPointF(-n.y(), n.x());
        double offset = 0.0;
        width.at(g, offset, s.halfWidth);
        s.centre = curve.pointAt(g) + n * offset;
        return s;
    };

    QVector<double> intervals;
    visibleIntervals(stroke, count, intervals);
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const double u = intervals.at(i);
        const double v = intervals.at(i + 1);
        const int spanned = std::max(1, int(std::ceil(v - u)));
        const int samples =
            boundedCount(std::round((v - u) / step), 2, double(maxSamplesPerSegment) * spanned);
        const double delta = (v - u) / samples;
        StrokeVertexArray strip;
        strip.reserve(6 * (samples + 1) + (caps ? 2 * 6 * 17 : 0));
        QPointF previous;
        StripSample last;
        for (int j = 0; j <= samples; ++j) {
            const double g = std::min(u + j * delta, double(count));
            const StripSample s = sampleAt(g);
            const QPointF a = curve.pointAt(g);
            if (j > 0 && std::hypot(a.x() - previous.x(), a.y() - previous.y()) < 1e-9)
                continue;
            if (j == 0 && caps && !closedFull)
                appendCap(strip, s.centre, s.normal, -s.direction, s.halfWidth);
            previous = a;
            appendSample(strip, s);
            last = s;
        }
        if (closedFull)
            repeatFirstPair(strip);
        else if (caps)
            appendCap(strip, last.centre, last.normal, last.direction, last.halfWidth);
        out.append(strip);
    }
}

// Strips of one width all along: steps of a tenth of a segment, down to a hundredth where the
// curve turns tighter than the segment is long.
void constantStrips(const CurveData &stroke, const CubicSegmentList &segments, double halfWidth,
                    StrokeVertexArrayList &out)
{
    const int count = segments.size();
    const bool closedFull = isClosedFull(stroke, count);
    QVector<double> intervals;
    visibleIntervals(stroke, count, intervals);
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const double b0 = intervals.at(i);
        const double b1 = intervals.at(i + 1);
        StrokeVertexArray strip;
        int k = localAt(b0, count, false).segment;
        double measure = segments.at(k).length(4);
        // Writes the pair at local t of segment k; answers the step to the next sample.
        const auto sample = [&](double t) {
            const CubicSegment &segment = segments.at(k);
            if (measure == 0.0)
                return 0.1;
            const QPointF a = segment.pointAt(t);
            const QPointF n = segment.normalAt(t, halfWidth);
            appendPair(strip, a + n, a - n);
            const double curvature = segment.curvatureAt(t);
            if (curvature != 0.0 && 1.0 / curvature < measure)
                return std::max(0.01, 0.1 * (1.0 / curvature) / measure);
            return 0.1;
        };
        double b = b0;
        for (;;) {
            double at;
            double step;
            if (b > k + 1 && k + 1 < count) {
                sample(1.0);
                ++k;
                measure = segments.at(k).length(4);
                at = k;
                step = sample(0.0);
            } else {
                at = b;
                step = sample(std::min(1.0, b - k));
            }
            if (at >= b1)
                break;
            // Steps of a tenth add up to a hair below the end; that hair is no sample of its own.
            b = b1 - (at + step) < 1e-9 ? b1 : at + step;
        }
        if (closedFull) {
            const QPointF a = segments.first().pointAt(0.0);
            const QPointF n = segments.first().normalAt(0.0, halfWidth);
            appendPair(strip, a + n, a - n);
        }
        out.append(strip);
    }
}

// Outline of a traced area: about one point per point of length, the end point left out (the
// tessellator closes the polygon).
void tracedPolyline(const CurveData &stroke, const CubicSegmentList &segments,
                    StrokeVertexArrayList &out)
{
    const double length = stroke.measureLength();
    if (!(length >= minTracedLength - 0.5))
        return;
    StrokeVertexArray line;
    for (const CubicSegment &segment : segments) {
        const int m = boundedCount(segment.length(15), 2, maxSamplesPerSegment);
        for (int k = 0; k < m; ++k)
            appendVertex(line, segment.pointAt(double(k) / m));
    }
    out.append(line);
}

// One closed outline per halftone cell, placed by the cell's transform.
void halftoneOutline(const CubicSegmentList &segments, const QTransform &placement, int factor,
                     StrokeVertexArrayList &out)
{
    CurveSegments curve(segments);
    const int count = curve.count;
    const qint64 wanted = 10LL * std::clamp(factor, 1, maxHalftoneFactor) * count;
    const int samples = int(std::min<qint64>(wanted, qint64(maxSamplesPerSegment) * count));
    StrokeVertexArray line;
    line.reserve(3 * (samples + 1));
    for (int k = 0; k <= samples; ++k)
        appendVertex(line, placement.map(curve.pointAt(double(k) * count / samples)));
    out.append(line);
}

} // namespace

double constantHalfWidth(double baseWidth)
{
    return baseWidth * pointsPerMm * 0.5;
}

bool build(StrokesTemplateData &templ, double pixelsPerMm, StrokeVertexArrayList &out)
{
    const quint32 kind = templ.classId();
    const bool traced = kind == 0x01001109u;
    const bool halftone = kind == 0x01001106u;
    const bool outlines = kind == 0x01001107u;
    const bool constantWidth = templ.hasConstantWidth();
    const bool caps = templ.curve_cup == 1;
    const double halfWidth = constantHalfWidth(templ.base_width);
    if (!(pixelsPerMm > 0.0) || !std::isfinite(pixelsPerMm))
        pixelsPerMm = 300.0 / 25.4;

    const int n = templ.strokesCount();
    for (int i = 0; i < n; ++i) {
        if (i >= templ.strokesCount())
            return false;
        const vxGraphics handle = templ.strokeAt(i);
        if (!isCurve(handle))
            continue;
        CurveData &stroke = *handle.as<CurveData>();
        if (!usableNodes(stroke.nodes))
            continue;
        const CubicSegmentList segments = stroke.segments();
        if (segments.isEmpty())
            continue;
        if (traced) {
            tracedPolyline(stroke, segments, out);
        } else if (halftone) {
            halftoneOutline(segments, templ.strokePlacement(i), templ.vertexStep, out);
        } else if (outlines) {
            if (stroke.hasWidthFunction()) {
                CurveSegments curve(segments);
                uniformStrips(stroke, curve, caps, out);
            }
        } else if (constantWidth) {
            if (std::isfinite(halfWidth))
                constantStrips(stroke, segments, halfWidth, out);
        } else if (stroke.hasWidthFunction()) {
            adaptiveStrips(stroke, segments, caps, pixelsPerMm, out);
        }
    }
    return true;
}

void buildInto(StrokeVertexArrayStore &store, const vxGraphics &handle, double pixelsPerMm)
{
    StrokesTemplateData *templ = StrokesTemplateData::fromHandle(handle);
    if (!templ)
        return;
    const quint32 id = templ->ensureObjectId();
    StrokeVertexArrayList arrays;
    if (!build(*templ, pixelsPerMm, arrays)) {
        store.remove(id);
        return;
    }
    templ->imageCache = QImage();
    templ->imageCacheValid = false;
    store.insert(id, arrays);
}

double canvasPixelsPerMm()
{
    const vCanvasLink *canvas = vEnvironment::instance()->canvasLink();
    const vxGraphics document = canvas ? canvas->document() : vxGraphics();
    const double value = document ? DocumentData::pixelsPerMm(document) : 0.0;
    return value > 0.0 && std::isfinite(value) ? value : 300.0 / 25.4;
}

} // namespace StrokeVertexArrays
