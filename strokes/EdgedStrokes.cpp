#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/IntervalSet.h"
#include "model/PictData.h"
#include "strokes/CurvePiece.h"
#include "strokes/PictureSampler.h"
#include "strokes/PieceOverlap.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QHash>
#include <QLineF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr double PointsPerMm = 2.83;
// A cell whose sides are longer than this many intervals (in millimetres) is no cell: the edges
// around it are too far apart to be neighbouring lines of one hatching.
constexpr double CellReachInIntervals = 5.0 * PointsPerMm;
// The spacing of the kinds, for a kind that has no interval of its own.
constexpr double DefaultInterval = 2.83;
// What a cell centre outside the picture reads: the blue part of QImage::pixel's out-of-range
// value 12345.
constexpr int OutsideBlue = 12345 & 0xff;
// What a break outside the picture reads: blue 128, the dashes pass's value there.
constexpr QRgb OutsideValue = 128;
// Parameters that put the pseudo crossings at the ends of a curve before and after every other.
constexpr double BeforeStart = -1.0;
constexpr double AfterEnd = std::numeric_limits<double>::max();

// Intervals gathered in any order and applied to a set at once. A stroke crossed by hundreds of
// edges would otherwise grow and walk its set once per crossing: sorting the intervals once
// keeps the passes linear in their crossings.
class IntervalBatch
{
public:
    void add(double a, double b)
    {
        if (std::isnan(a) || std::isnan(b))
            return;
        if (a > b)
            std::swap(a, b);
        items.emplace_back(a, b);
    }
    bool isEmpty() const { return items.empty(); }

    // The union, sorted and disjoint; intervals that touch are merged as intervalsUnite does.
    IntervalSet united()
    {
        std::sort(items.begin(), items.end());
        IntervalSet set;
        set.reserve(int(items.size()) * 2);
        for (const auto &[a, b] : items) {
            if (!set.isEmpty() && a <= set.last())
                set.last() = std::max(set.last(), b);
            else
                set << a << b;
        }
        return set;
    }

private:
    std::vector<std::pair<double, double>> items;
};

// `set` minus the sorted, disjoint `cuts`, in one walk over both. As intervalsSubtract does for a
// single cut, a piece that sticks out of a cut by less than 0.01 on both sides goes whole.
void subtractSorted(IntervalSet &set, const IntervalSet &cuts)
{
    if (set.size() < 2 || cuts.size() < 2)
        return;
    const int cutCount = cuts.size() / 2;
    IntervalSet result;
    result.reserve(set.size() + cuts.size());
    int first = 0;
    for (int k = 0; k + 1 < set.size(); k += 2) {
        double p = set.at(k);
        const double q = set.at(k + 1);
        while (first < cutCount && cuts.at(2 * first + 1) < p - 0.01)
            ++first;
        bool alive = true;
        for (int c = first; alive && c < cutCount && cuts.at(2 * c) - 0.01 < q; ++c) {
            const double s = cuts.at(2 * c);
            const double e = cuts.at(2 * c + 1);
            if (p > s - 0.01 && q < e + 0.01) {
                alive = false;
            } else if (s > p && e < q) {
                result << p << s;
                p = e;
            } else if (s > p && s < q) {
                result << p << s;
                alive = false;
            } else if (e > p && e < q) {
                p = e;
            } else if (s <= p && e >= q) {
                alive = false;
            }
        }
        if (alive)
            result << p << q;
    }
    set = result;
}

// True when x lies in one of the intervals, ends included, by a binary search of the bounds.
bool containsSorted(const IntervalSet &set, double x)
{
    const int n = set.size() - set.size() % 2;
    const double *bounds = set.constData();
    const int i = int(std::upper_bound(bounds, bounds + n, x) - bounds);
    if (i % 2 == 1)
        return true;
    return i > 0 && bounds[i - 1] == x;
}

int strokeIndexOf(const vxGraphics &curve)
{
    return isCurve(curve) ? curve.as<CurveData>()->strokeIndex : -1;
}

// Neighbouring edges: the same edge line or the next one of its hatching.
bool neighbouringEdges(const vxGraphics &a, const vxGraphics &b)
{
    if (!a || !b)
        return false;
    return std::abs(qint64(strokeIndexOf(a)) - qint64(strokeIndexOf(b))) <= 1;
}

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// What the passes keep per stroke of the template while they read its crossings.
struct EdgedStroke
{
    vxGraphics handle;
    CurveSegments segments;
    CurveSegments widths; // no segments when the stroke has no usable width function
    IntervalSet continuity;
    IntervalSet dashes;
    IntervalSet edgedStart;
    IntervalBatch edged;
    IntervalBatch dashCuts;
    bool used = false;

    double S() const { return segments.count; }
    // The curve parameter of a piece parameter on this stroke.
    double parameter(double t, double count) const { return t * segments.count / count; }
    double widthAt(double t, double count, double fallback)
    {
        if (widths.count < 1)
            return fallback;
        return widths.pointAt(t * widths.count / count).y();
    }
};

// The common start of both passes: the crossings of the context's edges with the template's
// whole source curves, and a table of the strokes they cross.
class EdgedPass
{
public:
    EdgedPass(StrokesTemplateData &owner, StrokesRenderContext &context)
        : owner(owner), context(context)
    {
        const double interval = owner.doubleProperty(PropertyIds::Interval, DefaultInterval);
        cellReach = CellReachInIntervals * interval;
        if (owner.sourceCurves())
            sources = owner.sourceCurves().as<GraphicsGroupData>()->childList();
        table.resize(sources.size());
        sampler.setSource(context.sourcePicture);
        const vxGraphics &picture = owner.dashes_pict ? owner.dashes_pict : context.sourcePicture;
        if (picture && (picture->classId() & ~1u) == 0x01000200u)
            image = &PictData::image(picture);
    }

    // False when no edge crosses a stroke.
    bool findCrossings()
    {
        if (context.edges.isEmpty())
            return false;
        CurvePieceList pieces = context.edges;
        owner.strokePieces(pieces, 1, -1);
        overlapPieces(pieces);
        findCurveCrossings(pieces, crossings, true);
        dropRepeatedCrossings(crossings);
        return !crossings.isEmpty();
    }

    // The table entry of the crossing's stroke, made on first use; null for a piece that does
    // not belong to the source curves.
    EdgedStroke *strokeOf(const CurveCrossing &c)
    {
        const int k = c.listIndexB;
        if (k < 0 || k >= int(table.size()) || c.curveB != sources.at(k))
            return nullptr;
        EdgedStroke &s = table[k];
        if (!s.used) {
            s.used = true;
            s.handle = c.curveB;
            s.segments = CurveSegments(c.curveB);
            CurveData *curve = c.curveB.as<CurveData>();
            if (isCurve(curve->widthFunction()) &&
                curve->widthFunction().as<CurveData>()->nodeCount() >= 2)
                s.widths = CurveSegments(curve->widthFunction());
            s.continuity = CurveData::intervalSet(c.curveB, 0);
            s.edgedStart = CurveData::intervalSet(c.curveB, 5);
            s.dashes = CurveData::intervalSet(c.curveB, 2);
            if (s.dashes.isEmpty())
                s.dashes = makeInterval(0.0, s.segments.count);
            entryOf.insert(c.curveB.data(), k);
        }
        return s.segments.count > 0 ? &s : nullptr;
    }

    EdgedStroke *entryFor(const vxGraphics &stroke)
    {
        const auto found = entryOf.constFind(stroke.data());
        return found == entryOf.constEnd() ? nullptr : &table[*found];
    }

    // Blue of the pixel nearest to a page point, divided by 255.
    double blueAt(const QPointF &point) const
    {
        const QPointF p = sampler.pixelOf(point);
        int blue = OutsideBlue;
        if (image && std::abs(p.x()) < 1e9 && std::abs(p.y()) < 1e9) {
            const int x = int(std::lround(p.x()));
            const int y = int(std::lround(p.y()));
            if (image->valid(x, y))
                blue = qBlue(image->pixel(x, y));
        }
        return blue / 255.0;
    }

    // The dash lightness J of a page point, as the dashes pass reads it without a profile: 0 up
    // to the white-down limit, growing towards 1 for light points.
    double lightnessAt(const QPointF &point) const
    {
        const QPointF p = sampler.pixelOf(point);
        QRgb value = OutsideValue;
        if (image && p.x() >= 0.0 && p.y() >= 0.0 && p.x() <= image->width() - 1.0 &&
            p.y() <= image->height() - 1.0)
            value = image->pixel(int(p.x()), int(p.y()));
        int b = PictureSampler::grey(value, owner.channel_invert);
        if (owner.invert_dotted)
            b = 255 - b;
        const int c = owner.white_down_limit;
        return b > c ? double(b - c) / (256.0 - c) : 0.0;
    }

    // The share of a span kept (breaks) or the part of the centred line not drawn (cells), from
    // `length_black` on black to `length_white` on white.
    double share(double brightness) const
    {
        return (1.0 - brightness) * (0.5 - owner.length_black / 200.0) +
               brightness * (0.5 - owner.length_white / 200.0);
    }

    StrokesTemplateData &owner;
    StrokesRenderContext &context;
    QVector<vxGraphics> sources;
    std::vector<EdgedStroke> table;
    QHash<const GraphicsData *, int> entryOf;
    CurveCrossingList crossings;
    PictureSampler sampler;
    const QImage *image = nullptr;
    double cellReach = 0.0;
};

QVector<vxGraphics> withoutCrossStrokes(const QVector<vxGraphics> &strokes)
{
    QVector<vxGraphics> kept;
    kept.reserve(strokes.size());
    for (const vxGraphics &stroke : strokes) {
        if (strokeIndexOf(stroke) != StrokesTemplateData::CrossStrokeIndex)
            kept.append(stroke);
    }
    return kept;
}

// A cross stroke drawn whole, its width running from wE to wG.
vxGraphics crossStroke(const QPointF &from, const QPointF &to, double wE, double wG,
                       const IntervalSet &whole)
{
    const QColor none(0, 0, 0, 0);
    const vxGraphics stroke = CurveData::fromLine(QLineF(from, to), Qt::black, none);
    CurveData *curve = stroke.as<CurveData>();
    curve->strokeIndex = StrokesTemplateData::CrossStrokeIndex;
    curve->refresh();
    CurveData::setIntervalSet(stroke, 5, whole);
    CurveData::setIntervalSet(stroke, 0, whole);
    CurveData::setIntervalSet(stroke, 1, whole);
    const vxGraphics widths =
        CurveData::fromPoints({QPointF(0, wE), QPointF(0, wG)}, false, Qt::black, none);
    widths.as<CurveData>()->refresh();
    curve->setWidthFunction(widths);
    return stroke;
}

} // namespace

void StrokesTemplateData::applyEdgedStrokes(StrokesRenderContext &context)
{
    // Cross strokes of an earlier render are made again here, or are no longer wanted.
    bool hasCrossStrokes = false;
    for (const vxGraphics &stroke : qAsConst(children))
        hasCrossStrokes = hasCrossStrokes || strokeIndexOf(stroke) == CrossStrokeIndex;
    if (hasCrossStrokes) {
        children = withoutCrossStrokes(children);
        rebuildDrawing = true;
    }
    if (!edged_strokes)
        return;
    switch (crossed_dir) {
    case 0:
    case 2:
    case 3:
        crossStrokesInCells(context, children);
        break;
    case 1:
        breakStrokesAtEdges(context, children);
        break;
    default:
        break;
    }
}

void StrokesTemplateData::crossStrokesInCells(StrokesRenderContext &context,
                                              const QVector<vxGraphics> &strokes)
{
    const QVector<vxGraphics> rendered = withoutCrossStrokes(strokes);
    EdgedPass pass(*this, context);
    if (!pass.findCrossings()) {
        if (rendered.size() != strokes.size()) {
            children = rendered;
            rebuildDrawing = true;
        }
        return;
    }
    CurveCrossingList &x = pass.crossings;
    for (const CurveCrossing &c : qAsConst(x))
        pass.strokeOf(c);
    linkCrossings(x);

    const double fallbackWidth = base_width * PointsPerMm;
    const IntervalSet whole = makeInterval(0.0, 1.0);
    QVector<vxGraphics> made;
    for (const CurveCrossing &e : qAsConst(x)) {
        if (e.keyA == 0 || e.keyB == 0 || e.nextB < 0)
            continue;
        const CurveCrossing &g = x.at(e.nextB);
        if (!neighbouringEdges(e.curveA, g.curveA))
            continue;
        EdgedStroke *s = pass.strokeOf(e);
        if (!s)
            continue;

        // The far corner u near g and the near corner w near e, each on its own edge, or
        // extrapolated from the neighbouring crossings when the edge ends there.
        QPointF u;
        QPointF w;
        if (g.nextA >= 0)
            u = x.at(g.nextA).point;
        else if (g.prevA >= 0)
            u = g.point - (x.at(g.prevA).point - g.point) * 0.5;
        else if (e.nextA >= 0)
            u = g.point + (x.at(e.nextA).point - e.point) * 0.5;
        else if (e.prevA >= 0)
            u = g.point - (x.at(e.prevA).point - e.point) * 0.5;
        else
            continue;
        if (e.nextA >= 0)
            w = x.at(e.nextA).point;
        else if (e.prevA >= 0)
            w = e.point - (x.at(e.prevA).point - e.point) * 0.5;
        else if (g.nextA >= 0)
            w = e.point + (x.at(g.nextA).point - g.point) * 0.5;
        else
            w = e.point - (x.at(g.prevA).point - g.point) * 0.5;

        if (!(distance(e.point, g.point) <= pass.cellReach) ||
            !(distance(e.point, w) <= pass.cellReach))
            continue;

        const QPointF mid = (e.point + g.point) / 2.0;
        const double b = pass.blueAt(mid);
        const double M = s->parameter(e.tB, e.countB);
        const double N = s->parameter(g.tB, g.countB);
        if (!containsSorted(s->continuity, M) || !containsSorted(s->continuity, N))
            continue;
        const double O = pass.share(b);
        const double P = (N - M) * O * 0.5;
        s->dashCuts.add(M - P, N + P);
        s->edged.add(M, N);

        // A stroke without widths crosses with its base width.
        const double wE = s->widthAt(e.tB, e.countB, fallbackWidth);
        const double wG = s->widthAt(g.tB, g.countB, fallbackWidth);

        double a = QLineF(e.point, w).angleTo(QLineF(e.point, g.point));
        if (a > 180.0)
            a = 360.0 - a;
        const QPointF dst = ((crossed_dir == 0 && a < 90.0) || crossed_dir == 2)
                                ? (g.point + u) / 2.0
                                : (e.point + w) / 2.0;
        const QPointF start = 2.0 * mid - dst;
        made.append(crossStroke(start + O * (dst - start), start + (1.0 - O) * (dst - start), wE,
                                wG, whole));
    }

    children = made + rendered;
    rebuildDrawing = true;
    for (const vxGraphics &stroke : rendered) {
        EdgedStroke *s = pass.entryFor(stroke);
        if (!s)
            continue;
        IntervalBatch &edged = s->edged;
        for (int k = 0; k + 1 < s->edgedStart.size(); k += 2)
            edged.add(s->edgedStart.at(k), s->edgedStart.at(k + 1));
        IntervalSet kept = CurveData::intervalSet(stroke, 0);
        subtractSorted(kept, edged.united());
        CurveData::setIntervalSet(stroke, 0, kept);
        subtractSorted(s->dashes, s->dashCuts.united());
        CurveData::setIntervalSet(stroke, 2, s->dashes);
    }
}

void StrokesTemplateData::breakStrokesAtEdges(StrokesRenderContext &context,
                                              const QVector<vxGraphics> &strokes)
{
    EdgedPass pass(*this, context);
    if (!pass.findCrossings())
        return;
    CurveCrossingList &x = pass.crossings;
    const int real = x.size();

    // Pseudo crossings at both ends of every stroke and edge met, so that every real crossing
    // has a next one along its edge.
    QSet<const GraphicsData *> met;
    for (int i = 0; i < real; ++i) {
        const CurveCrossing p = x.at(i);
        if (!met.contains(p.curveB.data()) && pass.strokeOf(p)) {
            met.insert(p.curveB.data());
            const CurveData *stroke = p.curveB.as<CurveData>();
            for (const bool start : {true, false}) {
                CurveCrossing end;
                end.curveB = p.curveB;
                end.roleB = p.roleB;
                end.listIndexB = p.listIndexB;
                end.countB = p.countB;
                end.tB = start ? BeforeStart : AfterEnd;
                end.point = (start ? stroke->nodes.first() : stroke->nodes.last()).point();
                x.append(end);
            }
        }
        if (isCurve(p.curveA) && !met.contains(p.curveA.data())) {
            met.insert(p.curveA.data());
            const CurveData *edge = p.curveA.as<CurveData>();
            for (const bool start : {true, false}) {
                CurveCrossing end;
                end.curveA = p.curveA;
                end.roleA = p.roleA;
                end.listIndexA = p.listIndexA;
                end.countA = p.countA;
                end.tA = start ? BeforeStart : AfterEnd;
                end.point = (start ? edge->nodes.first() : edge->nodes.last()).point();
                x.append(end);
            }
        }
    }
    linkCrossings(x);

    for (int i = 0; i < real; ++i) {
        const CurveCrossing &p = x.at(i);
        if (!p.curveA || p.nextB < 0 || p.nextA < 0)
            continue;
        EdgedStroke *s = pass.strokeOf(p);
        if (!s)
            continue;
        const double v = s->parameter(p.tB, p.countB);
        const double brightness = pass.lightnessAt(s->segments.pointAt(v));
        const double Pb = brightness == 0.0 ? 0.0 : pass.share(brightness);
        const CurveCrossing &F = x.at(p.nextB);
        if (!neighbouringEdges(p.curveA, F.curveA))
            continue;
        const QPointF q = x.at(p.nextA).point;
        if (!(distance(p.point, F.point) <= pass.cellReach) ||
            !(distance(p.point, q) <= pass.cellReach))
            continue;
        const double H = s->parameter(F.tB, F.countB);
        const double I = (H - v) * Pb;
        s->edged.add(v + I, H - I);
        s->dashCuts.add(v - I, H + I);
    }

    for (const vxGraphics &stroke : strokes) {
        EdgedStroke *s = pass.entryFor(stroke);
        if (!s)
            continue;
        CurveData::setIntervalSet(stroke, 5, s->edged.united());
        subtractSorted(s->dashes, s->dashCuts.united());
        CurveData::setIntervalSet(stroke, 2, s->dashes);
    }
}
