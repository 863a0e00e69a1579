#include "strokes/CurvePiece.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/GeometryFunctions.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

constexpr double Nudge = 1e-5;
// A whole curve, however short, is sampled into this many pieces at least.
constexpr int LeastPiecesOfWholeCurve = 15;

// The number of pieces for a curve of this length: at least `minimum`, and bounded so that a huge
// length, a huge density or a value that is not a number cannot ask for an endless walk.
int pieceCount(double length, double density, int minimum)
{
    const double wanted = length * density;
    if (!(wanted >= minimum))
        return minimum;
    if (wanted >= MaxPiecesPerCurve)
        return MaxPiecesPerCurve;
    return int(wanted);
}

// Samples the curve as it is drawn and hands each piece to `keep`, which says whether it goes into
// the list.
template <class Keep>
CurvePieceList sampleCurve(const vxGraphics &curve, int minimum, double density, int role,
                           int listIndex, Keep keep)
{
    CurvePieceList pieces;
    if (!isCurve(curve))
        return pieces;
    CurveData *data = curve.as<CurveData>();
    if (data->nodes.size() < 2)
        return pieces;
    if (data->segmentCount < 1)
        data->refresh();
    if (data->segmentCount < 1)
        return pieces;

    CurveSegments path(curve);
    const int segments = path.count;
    if (segments < 1)
        return pieces;
    const int n = pieceCount(data->length(5), density, minimum);

    // A width function without segments gives no offset: there is nothing to evaluate. Nor does
    // one whose offsets are all 0 (no bas-relief), which is most of them: its thousands of
    // segments are not worth building.
    CurveSegments offsets;
    const vxGraphics &widthFunction = data->widthFunction();
    if (isCurve(widthFunction)) {
        const CurveNodeList &nodes = widthFunction.as<CurveData>()->nodes;
        if (std::any_of(nodes.cbegin(), nodes.cend(),
                        [](const CurveNode &node) { return node.x != 0.0; }))
            offsets = CurveSegments(widthFunction);
    }
    const bool shifted = offsets.count > 0;

    pieces.reserve(n);
    CurvePiece piece;
    piece.count = n;
    piece.curve = curve;
    piece.role = role;
    piece.listIndex = listIndex;
    QPointF previous;
    for (int i = 0; i <= n; ++i) {
        // The last sample lies just inside the last segment.
        const double t = segments * i / (n + 1e-7);
        QPointF p = path.pointAt(t);
        if (shifted) {
            const double d = offsets.pointAt(double(offsets.count) * i / n).x();
            p += d * path.normalAt(t, 1.0);
        }
        if (i > 0 && keep(previous, p)) {
            piece.index = i - 1;
            piece.setEnds(previous, p);
            pieces.append(piece);
        }
        previous = p;
    }
    return pieces;
}

bool finitePiece(const CurvePiece &p)
{
    return std::isfinite(p.x0) && std::isfinite(p.y0) && std::isfinite(p.x1) &&
           std::isfinite(p.y1) && std::isfinite(p.minY) && std::isfinite(p.maxY);
}

// What the sweep reads of a piece, in sweep order, so that its inner loop walks one array.
struct SweepKey
{
    double x0;
    double x1;
    double minY;
    double maxY;
    int role;
};

struct Hit
{
    int first; // sweep positions, first < second
    int second;
    double u;
    double v;
};

void fillSide(const CurvePiece &piece, double fraction, double &t, double &count, vxGraphics &curve,
              qint32 &role, qint32 &listIndex)
{
    t = piece.index + (piece.reversed ? 1.0 - fraction : fraction);
    count = piece.count;
    curve = piece.curve;
    role = piece.role;
    listIndex = piece.listIndex;
}

// Horizontal bands over the y range of the pieces: a pair of pieces is looked at in the band that
// holds the lower end of their common y range, so each pair at most once, and a piece is compared
// only with pieces near it in y as well as in x. Without bands a sweep by x alone compares every
// piece with every piece above and below it, which grows with the square of the strokes on a
// page.
struct Bands
{
    double low = 0.0;
    double height = 1.0;
    int count = 1;

    int of(double y) const
    {
        if (count == 1)
            return 0;
        const double k = (y - low) / height;
        return k >= count - 1 ? count - 1 : int(k);
    }
};

Bands chooseBands(const std::vector<SweepKey> &keys)
{
    Bands bands;
    const int n = int(keys.size());
    double low = keys.front().minY;
    double high = keys.front().maxY;
    double heights = 0.0;
    for (const SweepKey &k : keys) {
        low = std::min(low, k.minY);
        high = std::max(high, k.maxY);
        heights += k.maxY - k.minY;
    }
    const double span = high - low;
    // Small lists are swept in one band; so is a list with no height at all.
    if (n < 64 || !(span > 0.0) || !std::isfinite(span))
        return bands;
    bands.low = low;
    double height = std::max(2.0 * heights / n, span / n);
    // Tall pieces belong to many bands: widen the bands until the memberships stay within a few
    // per piece. Doubling reaches one band after at most log2(n) rounds.
    for (int round = 0; round < 64; ++round) {
        bands.height = height;
        bands.count = std::max(1, std::min(n, int(span / height) + 1));
        qint64 memberships = 0;
        for (const SweepKey &k : keys)
            memberships += bands.of(k.maxY) - bands.of(k.minY) + 1;
        if (bands.count == 1 || memberships <= 4 * qint64(n))
            break;
        height *= 2.0;
    }
    return bands;
}

} // namespace

void CurvePiece::setEnds(const QPointF &earlier, const QPointF &later)
{
    reversed = !(later.x() > earlier.x());
    const QPointF &first = reversed ? later : earlier;
    const QPointF &second = reversed ? earlier : later;
    x0 = first.x();
    y0 = first.y();
    x1 = second.x();
    y1 = second.y();
    minY = std::min(y0, y1);
    maxY = std::max(y0, y1);
    // Widened outwards, a vertical chord keeps x0 < x1: the sweep stops its scan at x1, and a
    // chord whose x1 lay left of its x0 would never be compared with the pieces after it.
    if (x0 == x1) {
        x0 -= Nudge;
        x1 += Nudge;
    }
    if (y0 == y1) {
        y0 += Nudge;
        y1 -= Nudge;
    }
}

CurvePieceList curveToPieces(const vxGraphics &curve, int role, double density, int listIndex)
{
    return sampleCurve(curve, LeastPiecesOfWholeCurve, density, role, listIndex,
                       [](const QPointF &, const QPointF &) { return true; });
}

CurvePieceList curveToPiecesInRect(const vxGraphics &curve, const QRectF &rect, int role,
                                   double density, int listIndex)
{
    return curveToPiecesInRect(curve, rect, role, density, listIndex,
                               [](const QPointF &, const QPointF &) { return true; });
}

CurvePieceList
curveToPiecesInRect(const vxGraphics &curve, const QRectF &rect, int role, double density,
                    int listIndex,
                    const std::function<bool(const QPointF &, const QPointF &)> &near)
{
    const QRectF area = rect.adjusted(-Nudge, -Nudge, Nudge, Nudge).normalized();
    // As QRectF::intersects, inline: the test runs for every sample of every stroke.
    const double left = area.left();
    const double right = area.right();
    const double top = area.top();
    const double bottom = area.bottom();
    const bool usable = area.width() > 0.0 && area.height() > 0.0;
    return sampleCurve(curve, 5, density, role, listIndex,
                       [&](const QPointF &earlier, const QPointF &later) {
                           // The box from the earlier to the later point, its bounds moved by
                           // the nudge, so that a horizontal or vertical chord still has an area.
                           const double x0 = std::min(earlier.x(), later.x()) - Nudge;
                           const double x1 = std::max(earlier.x(), later.x()) + Nudge;
                           const double y0 = std::min(earlier.y(), later.y()) - Nudge;
                           const double y1 = std::max(earlier.y(), later.y()) + Nudge;
                           return usable && x0 < right && left < x1 && y0 < bottom && top < y1 &&
                                  near(earlier, later);
                       });
}

CurvePieceList curvesToPieces(const QVector<vxGraphics> &curves, int role, double density)
{
    CurvePieceList pieces;
    for (int k = 0; k < curves.size(); ++k)
        pieces += curveToPieces(curves.at(k), role, density, k);
    return pieces;
}

bool findCurveCrossings(const CurvePieceList &pieces, CurveCrossingList &out, bool differentRoles)
{
    // Sweep order: by x0, equal x0 by position in the list. A coordinate that is not a number
    // would break the ordering of the sort and can give no crossing point.
    std::vector<int> order;
    order.reserve(pieces.size());
    for (int i = 0; i < pieces.size(); ++i) {
        if (finitePiece(pieces.at(i)))
            order.push_back(i);
    }
    const int n = int(order.size());
    if (n < 2)
        return !out.isEmpty();
    std::sort(order.begin(), order.end(), [&pieces](int a, int b) {
        const double xa = pieces.at(a).x0;
        const double xb = pieces.at(b).x0;
        return xa < xb || (xa == xb && a < b);
    });
    std::vector<SweepKey> keys(n);
    for (int i = 0; i < n; ++i) {
        const CurvePiece &p = pieces.at(order[i]);
        keys[i] = {p.x0, p.x1, p.minY, p.maxY, p.role};
    }

    const Bands bands = chooseBands(keys);
    std::vector<int> start(bands.count + 1, 0);
    for (const SweepKey &k : keys) {
        for (int b = bands.of(k.minY), last = bands.of(k.maxY); b <= last; ++b)
            ++start[b + 1];
    }
    for (int b = 0; b < bands.count; ++b)
        start[b + 1] += start[b];
    // Filled in sweep order, so every band lists its pieces by x0 as well.
    std::vector<int> members(start.back());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i) {
        for (int b = bands.of(keys[i].minY), last = bands.of(keys[i].maxY); b <= last; ++b)
            members[fill[b]++] = i;
    }

    std::vector<Hit> hits;
    for (int band = 0; band < bands.count; ++band) {
        const int end = start[band + 1];
        for (int ia = start[band]; ia < end; ++ia) {
            const int a = members[ia];
            const SweepKey &ka = keys[a];
            for (int ib = ia + 1; ib < end; ++ib) {
                const int b = members[ib];
                const SweepKey &kb = keys[b];
                if (kb.x0 > ka.x1)
                    break;
                if (differentRoles && ka.role == kb.role)
                    continue;
                if (ka.minY >= kb.maxY || kb.minY >= ka.maxY)
                    continue;
                if (bands.of(std::max(ka.minY, kb.minY)) != band)
                    continue;
                const CurvePiece &pa = pieces.at(order[a]);
                const CurvePiece &pb = pieces.at(order[b]);
                double u = 0.0;
                double v = 0.0;
                if (!intersectLines(QPointF(pa.x0, pa.y0), QPointF(pa.x1, pa.y1),
                                    QPointF(pb.x0, pb.y0), QPointF(pb.x1, pb.y1), u, v))
                    continue;
                if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)
                    hits.push_back({a, b, u, v});
            }
        }
    }

    // The crossings come in sweep order of their first piece, then of their second.
    std::sort(hits.begin(), hits.end(), [](const Hit &l, const Hit &r) {
        return l.first < r.first || (l.first == r.first && l.second < r.second);
    });
    out.reserve(out.size() + int(hits.size()));
    for (const Hit &hit : hits) {
        const CurvePiece &a = pieces.at(order[hit.first]);
        const CurvePiece &b = pieces.at(order[hit.second]);
        CurveCrossing crossing;
        crossing.point = QPointF(a.x0 + hit.u * (a.x1 - a.x0), a.y0 + hit.u * (a.y1 - a.y0));
        if (std::isnan(crossing.point.x()))
            continue;
        const bool bIsA = b.role < a.role;
        const CurvePiece &onA = bIsA ? b : a;
        const CurvePiece &onB = bIsA ? a : b;
        fillSide(onA, bIsA ? hit.v : hit.u, crossing.tA, crossing.countA, crossing.curveA,
                 crossing.roleA, crossing.listIndexA);
        fillSide(onB, bIsA ? hit.u : hit.v, crossing.tB, crossing.countB, crossing.curveB,
                 crossing.roleB, crossing.listIndexB);
        out.append(crossing);
    }
    return !out.isEmpty();
}

bool rectSideCrossings(const vxGraphics &rectCurve, const vxGraphics &curve, int rectRole,
                       int curveRole, int rectListIndex, int curveListIndex, CurveCrossingList &out)
{
    auto *drawable = rectCurve ? dynamic_cast<GraphicsBaseData *>(rectCurve.data()) : nullptr;
    if (!drawable || !isCurve(curve))
        return !out.isEmpty();
    CurveSegments path(curve);
    if (path.count < 1)
        return !out.isEmpty();
    const QRectF r = drawable->boundingRect();
    const double x = r.x();
    const double y = r.y();
    const double w = r.width();
    const double h = r.height();
    QVector<double> found;
    path.intersectLine(QPointF(x, y), QPointF(x + w, y), found);
    path.intersectLine(QPointF(x, y + h), QPointF(x + w, y + h), found);
    path.intersectLine(QPointF(x, y), QPointF(x, y + h), found);
    path.intersectLine(QPointF(x + w, y), QPointF(x + w, y + h), found);

    const qint32 curveKey = qint32(curve->ensureObjectId());
    const qint32 rectKey = qint32(rectCurve->ensureObjectId());
    for (double t : qAsConst(found)) {
        CurveCrossing crossing;
        crossing.curveA = curve;
        crossing.tA = t;
        crossing.countA = path.count;
        crossing.roleA = curveRole;
        crossing.keyA = curveKey;
        crossing.curveB = rectCurve;
        crossing.roleB = rectRole;
        crossing.keyB = rectKey;
        crossing.listIndexA = curveListIndex;
        crossing.listIndexB = rectListIndex;
        out.append(crossing);
    }
    return !out.isEmpty();
}

namespace {

// Links the crossings that share a key, in order of their parameter along that curve. The order
// of equal parameters is left to their positions; a parameter that is not a number goes last, so
// that the sort keeps a strict order.
template <class Key, class Param, class Link>
void linkAlong(CurveCrossingList &crossings, Key key, Param param, Link link)
{
    std::vector<int> order(crossings.size());
    for (int i = 0; i < crossings.size(); ++i)
        order[i] = i;
    auto rank = [&](int i) {
        const double t = param(crossings.at(i));
        return std::make_tuple(quint32(key(crossings.at(i))), std::isnan(t),
                               std::isnan(t) ? 0.0 : t, i);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
    for (size_t k = 0; k < order.size(); ++k) {
        const quint32 own = quint32(key(crossings.at(order[k])));
        const bool hasPrev = k > 0 && quint32(key(crossings.at(order[k - 1]))) == own;
        const bool hasNext =
            k + 1 < order.size() && quint32(key(crossings.at(order[k + 1]))) == own;
        qint32 &prev = link(crossings[order[k]], false);
        qint32 &next = link(crossings[order[k]], true);
        prev = hasPrev ? crossings.at(order[k - 1]).index : -1;
        next = hasNext ? crossings.at(order[k + 1]).index : -1;
    }
}

qint32 keyOf(const vxGraphics &curve)
{
    return curve ? qint32(curve->ensureObjectId()) : 0;
}

} // namespace

void linkCrossings(CurveCrossingList &crossings)
{
    for (int i = 0; i < crossings.size(); ++i) {
        CurveCrossing &c = crossings[i];
        c.index = i;
        c.keyB = keyOf(c.curveB);
        c.keyA = keyOf(c.curveA);
    }
    linkAlong(
        crossings, [](const CurveCrossing &c) { return c.keyB; },
        [](const CurveCrossing &c) { return c.tB; },
        [](CurveCrossing &c, bool next) -> qint32 & { return next ? c.nextB : c.prevB; });
    linkAlong(
        crossings, [](const CurveCrossing &c) { return c.keyA; },
        [](const CurveCrossing &c) { return c.tA; },
        [](CurveCrossing &c, bool next) -> qint32 & { return next ? c.nextA : c.prevA; });
}

bool StrokesTemplateData::strokePieces(CurvePieceList &out, int role, int intervalSet,
                                       int limit) const
{
    if (!source_curves)
        return true;
    const QVector<vxGraphics> &curves = source_curves.as<GraphicsGroupData>()->childList();
    const int had = out.size();
    // A count of the pieces there will be at least refuses most of what would go over the limit
    // before a part is cut or a piece recorded: a whole curve gives as many as its length asks, a
    // part as many as the whole segments inside it ask (its cut end segments add to that), and
    // never fewer than a whole curve's least. The count of what is made holds the limit exactly.
    if (limit < std::numeric_limits<int>::max()) {
        qint64 least = had;
        std::vector<double> reach; // length from the curve's start to each segment's start
        for (const vxGraphics &curve : curves) {
            if (least > limit)
                break;
            if (!isCurve(curve))
                continue;
            const CurveData *data = curve.as<CurveData>();
            if (intervalSet >= 0 && (intervalSet >= data->intervalSets.size() ||
                                     data->intervalSets.at(intervalSet).isEmpty()))
                continue;
            reach.assign(1, 0.0);
            int index = 0;
            CubicSegment segment;
            while (data->nextSegment(index, segment))
                reach.push_back(reach.back() + segment.length(5));
            const double count = double(reach.size() - 1);
            if (count < 1.0)
                continue;
            if (intervalSet < 0) {
                least += pieceCount(reach.back(), 0.5, LeastPiecesOfWholeCurve);
                continue;
            }
            const IntervalSet &set = data->intervalSets.at(intervalSet);
            for (int i = 0; i + 1 < set.size(); i += 2) {
                const double a = set.at(i);
                const double b = set.at(i + 1);
                if (!(b > a))
                    continue;
                double inside = 0.0;
                if (a >= 0.0 && b <= count && std::floor(b) > std::ceil(a))
                    inside =
                        (reach[size_t(std::floor(b))] - reach[size_t(std::ceil(a))]) * (1.0 - 1e-9);
                least += pieceCount(inside, 0.5, LeastPiecesOfWholeCurve);
            }
        }
        if (least > limit)
            return false;
    }
    for (int k = 0; k < curves.size(); ++k) {
        const vxGraphics &curve = curves.at(k);
        if (!isCurve(curve))
            continue;
        if (intervalSet < 0) {
            out += curveToPieces(curve, role, 0.5, k);
        } else {
            // Read without growing the curve's list of sets: a source curve is not changed here.
            const CurveData *data = curve.as<CurveData>();
            if (intervalSet >= data->intervalSets.size() ||
                data->intervalSets.at(intervalSet).isEmpty())
                continue;
            QVector<vxGraphics> parts;
            CurveSegments(curve).splitByIntervals(data->intervalSets.at(intervalSet), parts, false);
            for (const vxGraphics &part : qAsConst(parts)) {
                part.as<CurveData>()->strokeIndex = data->strokeIndex;
                out += curveToPieces(part, role, 0.5, k);
            }
        }
        if (out.size() > limit) {
            out.resize(had);
            return false;
        }
    }
    return true;
}
