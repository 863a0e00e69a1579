#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/IntervalSet.h"
#include "strokes/StrokesRenderContext.h"
#include "model/GraphicsGroupData.h"

#include <QLineF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Straight pieces per cubic segment of a source curve: the gather parts are small against the
// curves, and a piece's crossings are found exactly.
constexpr int PiecesPerSegment = 16;
constexpr int Buckets = 128;

// The polygons' edges and the polygons themselves sorted into a coarse grid over the unit
// square, so that a piece of a curve meets only what lies near it.
struct GatherIndex
{
    QVector<const QPolygonF *> polygons;
    std::vector<std::vector<int>> edgeBuckets;    // edge = polygon << 20 | vertex... (pairs)
    std::vector<std::vector<int>> polygonBuckets; // polygon indices
    std::vector<std::pair<int, int>> edges;       // polygon, first vertex
    std::vector<QRectF> boxes;

    static int bucketOf(double x)
    {
        if (!(x >= 0.0))
            return 0;
        return std::min(Buckets - 1, int(x * Buckets));
    }

    void add(const QVector<QPolygonF> &list)
    {
        for (const QPolygonF &p : list)
            if (p.size() >= 3)
                polygons.append(&p);
    }

    void build()
    {
        edgeBuckets.assign(Buckets * Buckets, {});
        polygonBuckets.assign(Buckets * Buckets, {});
        for (int i = 0; i < polygons.size(); ++i) {
            const QPolygonF &p = *polygons.at(i);
            const QRectF box = p.boundingRect();
            boxes.push_back(box);
            for (int y = bucketOf(box.top()); y <= bucketOf(box.bottom()); ++y)
                for (int x = bucketOf(box.left()); x <= bucketOf(box.right()); ++x)
                    polygonBuckets[size_t(y * Buckets + x)].push_back(i);
            for (int v = 0; v < p.size(); ++v) {
                const QPointF &a = p.at(v);
                const QPointF &b = p.at((v + 1) % p.size());
                const int e = int(edges.size());
                edges.emplace_back(i, v);
                for (int y = bucketOf(std::min(a.y(), b.y())); y <= bucketOf(std::max(a.y(), b.y())); ++y)
                    for (int x = bucketOf(std::min(a.x(), b.x()));
                         x <= bucketOf(std::max(a.x(), b.x())); ++x)
                        edgeBuckets[size_t(y * Buckets + x)].push_back(e);
            }
        }
    }

    bool inside(const QPointF &point) const
    {
        for (int i : polygonBuckets[size_t(bucketOf(point.y()) * Buckets + bucketOf(point.x()))]) {
            if (boxes[size_t(i)].contains(point) &&
                polygons.at(i)->containsPoint(point, Qt::OddEvenFill))
                return true;
        }
        return false;
    }

    // Parameters (0 … 1) along a → b where polygon edges cross it.
    void crossings(const QPointF &a, const QPointF &b, std::vector<double> &out,
                   std::vector<int> &seen, int stamp) const
    {
        const QPointF d = b - a;
        for (int y = bucketOf(std::min(a.y(), b.y())); y <= bucketOf(std::max(a.y(), b.y())); ++y) {
            for (int x = bucketOf(std::min(a.x(), b.x())); x <= bucketOf(std::max(a.x(), b.x()));
                 ++x) {
                for (int e : edgeBuckets[size_t(y * Buckets + x)]) {
                    if (seen[size_t(e)] == stamp)
                        continue;
                    seen[size_t(e)] = stamp;
                    const QPolygonF &p = *polygons.at(edges[size_t(e)].first);
                    const int v = edges[size_t(e)].second;
                    const QPointF c = p.at(v);
                    const QPointF f = p.at((v + 1) % p.size()) - c;
                    const double den = d.x() * f.y() - d.y() * f.x();
                    if (den == 0.0)
                        continue;
                    const QPointF g = c - a;
                    const double t = (g.x() * f.y() - g.y() * f.x()) / den;
                    const double s = (g.x() * d.y() - g.y() * d.x()) / den;
                    if (t > 0.0 && t < 1.0 && s >= 0.0 && s <= 1.0)
                        out.push_back(t);
                }
            }
        }
    }
};

} // namespace

// Interval set 3 of every base curve (unit square) becomes its stretches inside the context's
// gather polygons (page_b 0: front and back, 1: front, 2: back); curves wholly outside are
// dropped, since an empty set 3 means "not cut" to the mapping.
void limitCurvesToGathers(const vxGraphics &curves, int pageB, const StrokesRenderContext &context)
{
    if (!curves)
        return;
    GatherIndex index;
    if (pageB == 0 || pageB == 1)
        index.add(context.frontGatherPolygons);
    if (pageB == 0 || pageB == 2)
        index.add(context.backGatherPolygons);
    index.build();

    auto *group = curves.as<GraphicsGroupData>();
    const QVector<vxGraphics> list = group->childList();
    group->clear();
    std::vector<double> cuts;
    std::vector<int> seen(index.edges.size(), -1);
    int stamp = 0;
    for (const vxGraphics &curve : list) {
        if (!isCurve(curve))
            continue;
        CurveSegments segments(curve);
        const int n = segments.count;
        if (n < 1)
            continue;
        IntervalSet inside;
        const int pieces = n * PiecesPerSegment;
        QPointF a = segments.pointAt(0.0);
        for (int i = 0; i < pieces; ++i) {
            const double t0 = double(n) * i / pieces;
            const double t1 = double(n) * (i + 1) / pieces;
            const QPointF b = segments.pointAt(t1);
            cuts.clear();
            cuts.push_back(0.0);
            index.crossings(a, b, cuts, seen, stamp++);
            cuts.push_back(1.0);
            std::sort(cuts.begin(), cuts.end());
            for (size_t k = 1; k < cuts.size(); ++k) {
                if (cuts[k] - cuts[k - 1] <= 0.0)
                    continue;
                const double middle = (cuts[k - 1] + cuts[k]) / 2.0;
                if (index.inside(a + (b - a) * middle))
                    intervalsUnite(inside, t0 + (t1 - t0) * cuts[k - 1],
                                   t0 + (t1 - t0) * cuts[k]);
            }
            a = b;
        }
        // A curve wholly hidden is not drawn at all; an empty set 3 would mean "not cut".
        if (inside.isEmpty())
            continue;
        CurveData::setIntervalSet(curve, 3, inside);
        group->append(curve);
    }
}
