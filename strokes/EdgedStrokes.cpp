#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/IntervalSet.h"
#include "curves/WidthReader.h"
#include "model/AppLog.h"
#include "model/PictData.h"
#include "strokes/CurvePiece.h"
#include "strokes/EdgeCrossings.h"
#include "strokes/PictureSampler.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokeUnits.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A cell whose sides are longer than this many intervals (in millimetres) is no cell: the edges
// around it are too far apart to be neighbouring lines of one hatching.
constexpr double CellReachInIntervals = 5.0 * StrokeUnits::PointsPerMm;
// The spacing of the kinds, for a kind that has no interval of its own.
constexpr double DefaultInterval = 2.83;
// What a cell centre outside the picture reads: the blue part of QImage::pixel's out-of-range
// value 12345.
constexpr int OutsideBlue = 12345 & 0xff;
// What a break outside the picture reads: blue 128, the dashes pass's value there.
constexpr QRgb OutsideValue = 128;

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
        // Crossings are mostly read along their stroke: the intervals often come sorted.
        if (!std::is_sorted(items.begin(), items.end()))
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

// Whether a and b are at most `reach` apart.
bool within(const QPointF &a, const QPointF &b, double reach)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy <= reach * reach;
}

// What the passes keep per stroke of the template while they read its crossings.
struct EdgedStroke
{
    vxGraphics handle;
    CurveSegments segments;
    WidthReader widths;
    bool widthsRead = false;
    IntervalSet continuity;
    IntervalSet dashes;
    IntervalSet edgedStart;
    IntervalBatch edged;
    IntervalBatch dashCuts;
    bool used = false;

    // The curve parameter of a piece parameter on this stroke.
    double parameter(double t, double count) const { return t * segments.count / count; }
    double widthAt(double t, double count, double fallback)
    {
        if (!widthsRead) {
            widths = WidthReader(handle);
            widthsRead = true;
        }
        if (!widths.valid())
            return fallback;
        return widths.widthAt(t * widths.segmentCount() / count);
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

    // The page the strokes are rendered for, as the source picture lies on it, and as much
    // again around it: crossings further out are never seen. Invalid without a picture.
    QRectF searchArea() const
    {
        const vxGraphics &source = context.sourcePicture;
        if (!source || PictData::image(source).isNull())
            return QRectF();
        const auto *picture = source.as<GraphicsBaseData>();
        const QRectF page = picture->transformUpTo(vxGraphics()).mapRect(picture->boundingRect());
        const double room = std::max(page.width(), page.height()) / 2.0;
        if (!std::isfinite(room))
            return QRectF();
        return page.adjusted(-room, -room, room, room);
    }

    // False when no edge crosses a stroke, or when the crossings are too many to look at.
    bool findCrossings()
    {
        // Without strokes there is nothing to cross: the grid over the edges is not made.
        if (context.edges.isEmpty() || sources.isEmpty())
            return false;
        if (!crossings.find(context.edges, sources, searchArea())) {
            appendLog(QStringLiteral("Edged strokes of \"%1\" left out: %2 edge pieces cross "
                                     "%3 strokes in more ways than the pass can hold.")
                          .arg(owner.caption)
                          .arg(context.edges.size())
                          .arg(sources.size()));
            return false;
        }
        return !crossings.hits.empty();
    }

    const EdgeHit &hit(int i) const { return crossings.hits[i]; }
    int edgeIndexOf(const EdgeHit &h) const { return crossings.edges[h.edge].strokeIndex; }
    // Neighbouring edges: the same edge line or the next one of its hatching.
    bool neighbouring(const EdgeHit &a, const EdgeHit &b) const
    {
        return std::abs(qint64(edgeIndexOf(a)) - qint64(edgeIndexOf(b))) <= 1;
    }

    // The table entry of the crossing's stroke, made on first use; null for a stroke without
    // segments.
    EdgedStroke *strokeOf(const EdgeHit &h)
    {
        EdgedStroke &s = table[h.stroke];
        if (!s.used) {
            const vxGraphics &curve = sources.at(h.stroke);
            s.used = true;
            s.handle = curve;
            s.segments = CurveSegments(curve);
            s.continuity = CurveData::intervalSet(curve, 0);
            s.edgedStart = CurveData::intervalSet(curve, 5);
            s.dashes = CurveData::intervalSet(curve, 2);
            if (s.dashes.isEmpty())
                s.dashes = makeInterval(0.0, s.segments.count);
            entryOf.insert(curve.data(), h.stroke);
        }
        return s.segments.count > 0 ? &s : nullptr;
    }

    EdgedStroke *entryFor(const vxGraphics &stroke)
    {
        const auto found = entryOf.constFind(stroke.data());
        return found == entryOf.constEnd() ? nullptr : &table[*found];
    }

    // The corner of a cell at crossing `near`: the next crossing along its edge, or a point
    // extrapolated from its previous one, or from the neighbours of the cell's other crossing
    // `other` along that one's edge. False when neither crossing has a neighbour.
    bool corner(const EdgeHit &near, const EdgeHit &other, QPointF &out) const
    {
        if (near.nextOnEdge >= 0)
            out = hit(near.nextOnEdge).point;
        else if (near.prevOnEdge >= 0)
            out = near.point - (hit(near.prevOnEdge).point - near.point) * 0.5;
        else if (other.nextOnEdge >= 0)
            out = near.point + (hit(other.nextOnEdge).point - other.point) * 0.5;
        else if (other.prevOnEdge >= 0)
            out = near.point - (hit(other.prevOnEdge).point - other.point) * 0.5;
        else
            return false;
        return true;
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
            value =
                PictureSampler::pixelValue(*image, p, image->width() - 1.0, image->height() - 1.0);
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
    EdgeCrossings crossings;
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
    // Sets 5, 0 and 1 drawn whole, the sets in between empty; one allocation for the list.
    curve->intervalSets.resize(6);
    curve->intervalSets[5] = whole;
    curve->intervalSets[0] = whole;
    curve->intervalSets[1] = whole;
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

    const double fallbackWidth = base_width * StrokeUnits::PointsPerMm;
    const IntervalSet whole = makeInterval(0.0, 1.0);
    QVector<vxGraphics> made;
    const int count = int(pass.crossings.hits.size());
    for (int i = 0; i < count; ++i) {
        const EdgeHit &e = pass.hit(i);
        if (e.nextOnStroke < 0)
            continue;
        const EdgeHit &g = pass.hit(e.nextOnStroke);
        if (!pass.neighbouring(e, g))
            continue;
        EdgedStroke *s = pass.strokeOf(e);
        if (!s)
            continue;

        // The far corner u near g and the near corner w near e, each on its own edge; both
        // exist exactly when either crossing has a neighbour along its edge.
        QPointF u;
        QPointF w;
        if (!pass.corner(g, e, u) || !pass.corner(e, g, w))
            continue;

        if (!within(e.point, g.point, pass.cellReach) || !within(e.point, w, pass.cellReach))
            continue;

        const QPointF mid = (e.point + g.point) / 2.0;
        const double M = s->parameter(e.tStroke, e.countStroke);
        const double N = s->parameter(g.tStroke, g.countStroke);
        if (!containsSorted(s->continuity, M) || !containsSorted(s->continuity, N))
            continue;
        const double O = pass.share(pass.blueAt(mid));
        const double P = (N - M) * O * 0.5;
        s->dashCuts.add(M - P, N + P);
        s->edged.add(M, N);

        // A stroke without widths crosses with its base width.
        const double wE = s->widthAt(e.tStroke, e.countStroke, fallbackWidth);
        const double wG = s->widthAt(g.tStroke, g.countStroke, fallbackWidth);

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
    const int count = int(pass.crossings.hits.size());
    for (int i = 0; i < count; ++i) {
        const EdgeHit &p = pass.hit(i);
        EdgedStroke *s = pass.strokeOf(p);
        if (!s)
            continue;
        // The next crossing along the stroke must be with the same or the next edge line.
        if (p.nextOnStroke < 0)
            continue;
        const EdgeHit &F = pass.hit(p.nextOnStroke);
        if (!pass.neighbouring(p, F))
            continue;
        // The next crossing along the edge, or where the edge ends.
        QPointF q;
        if (p.nextOnEdge >= 0) {
            q = pass.hit(p.nextOnEdge).point;
        } else {
            const CurveData *edge = pass.crossings.edges[p.edge].curve;
            if (!edge || edge->nodes.isEmpty())
                continue;
            q = edge->nodes.last().point();
        }
        if (!within(p.point, F.point, pass.cellReach) || !within(p.point, q, pass.cellReach))
            continue;
        const double v = s->parameter(p.tStroke, p.countStroke);
        const double brightness = pass.lightnessAt(s->segments.pointAt(v));
        const double Pb = brightness == 0.0 ? 0.0 : pass.share(brightness);
        const double H = s->parameter(F.tStroke, F.countStroke);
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
