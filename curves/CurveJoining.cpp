/*
 * Joins curves at their ends and splices drawn strokes into existing curves. For joining,
 * chainCurves repeats chainPass, which sorts the end points of the open curves, scores close pairs
 * with endJoinScore and merges the best through appendCurve, until a pass joins nothing. Joining
 * works in place on the curves behind the handles, which is why joinCurvesByEnds copies the open
 * ones first. continueWith and replaceRange instead assemble a new node list from whole or cut
 * segments and store it in the curve at the end, while applyMotif builds a new curve from scaled
 * copies of a motif.
 */
#include "curves/CurveJoining.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Used twice: as the largest gap between two ends, and as the bound a score must stay below.
constexpr double kJoinDistance = 0.1;
// Any value of at least kJoinDistance would do, since chainPass accepts only smaller scores.
constexpr double kNoJoin = 9999.0;

bool sameSpot(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

// True for an empty list, so callers that need nodes check for them separately.
bool finiteNodes(const CurveNodeList &nodes)
{
    return std::all_of(nodes.cbegin(), nodes.cend(),
                       [](const CurveNode &n) { return std::isfinite(n.x) && std::isfinite(n.y); });
}

// A line of length 1 from `from` towards `to`; of length 0 when the two coincide.
QLineF unitLine(const QPointF &from, const QPointF &to)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // The negated test also catches a NaN length, which would otherwise spread into the direction.
    if (!(length > 0.0))
        return QLineF(from, from);
    return QLineF(from, from + d / length);
}

// One end of an open curve as chainPass sorts and scores it.
struct EndRecord
{
    // Index into the list given to the pass; both records of a curve carry the same one, which is
    // how a join bars the other end too.
    int curve;
    QPointF point;
    // Points from the end into the curve, for the start and the end record alike.
    QLineF direction;
    bool isStart;
    // Coordinate along the sorting axis; filled in only when all records are known, as the axis
    // depends on them.
    double key;
};

// The two end records of an open curve that can be joined; false for curves that pass a chaining
// unchanged.
bool endRecords(const vxGraphics &handle, int index, EndRecord &start, EndRecord &end)
{
    if (!isCurve(handle))
        return false;
    const CurveData &curve = *handle.as<CurveData>();
    if (curve.closed || curve.nodes.size() < 2)
        return false;
    // A node that is not a number would poison the sort and every score around it.
    if (!finiteNodes(curve.nodes))
        return false;
    const QPointF first = curve.nodes.constFirst().point();
    const QPointF last = curve.nodes.constLast().point();
    int cursor = 0;
    CubicSegment firstSegment;
    if (!curve.nextSegment(cursor, firstSegment))
        return false;
    CubicSegment lastSegment = firstSegment;
    CubicSegment s;
    while (curve.nextSegment(cursor, s))
        lastSegment = s;
    // The direction is taken from a point one hundredth into the segment, not from the control
    // point, which may lie on the anchor and give no direction.
    start = {index, first, unitLine(first, firstSegment.pointAt(0.01)), true, 0.0};
    end = {index, last, unitLine(last, lastSegment.pointAt(0.99)), false, 0.0};
    return true;
}

// One pass over the working list: every curve takes part in at most one join. Answers the curves
// that are left.
QVector<vxGraphics> chainPass(const QVector<vxGraphics> &curves)
{
    const int count = curves.size();
    std::vector<EndRecord> records;
    records.reserve(2 * size_t(count));
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    for (int i = 0; i < count; ++i) {
        EndRecord start, end;
        if (!endRecords(curves.at(i), i, start, end))
            continue;
        for (const EndRecord &r : {start, end}) {
            if (records.empty()) {
                minX = maxX = r.point.x();
                minY = maxY = r.point.y();
            }
            minX = std::min(minX, r.point.x());
            maxX = std::max(maxX, r.point.x());
            minY = std::min(minY, r.point.y());
            maxY = std::max(maxY, r.point.y());
            records.push_back(r);
        }
    }
    // Sorting along the axis on which the ends spread wider leaves fewer records within
    // kJoinDistance of each other, so the inner search stops sooner.
    const bool alongX = maxX - minX > maxY - minY;
    for (EndRecord &r : records)
        r.key = alongX ? r.point.x() : r.point.y();
    // Equal keys fall back to the curve index and then start before end, so the same input gives
    // the same joins whatever std::sort does with ties.
    std::sort(records.begin(), records.end(), [](const EndRecord &a, const EndRecord &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.curve != b.curve)
            return a.curve < b.curve;
        return a.isStart && !b.isStart;
    });

    // removed marks curves swallowed by another, used marks curves that have grown in this pass.
    // The records of both are out of date, as reversing and appending move the ends, so neither
    // may be joined again before the next pass collects fresh ones.
    std::vector<char> removed(size_t(count), 0);
    std::vector<char> used(size_t(count), 0);
    std::vector<char> alive(records.size(), 1);
    const int m = int(records.size());
    int r = 0;
    while (r < m) {
        if (!alive[size_t(r)]) {
            ++r;
            continue;
        }
        const EndRecord &cur = records[size_t(r)];
        if (used[size_t(cur.curve)] || removed[size_t(cur.curve)]) {
            ++r;
            continue;
        }
        double best = kJoinDistance;
        int candidate = -1;
        for (int q = r + 1; q < m; ++q) {
            const EndRecord &other = records[size_t(q)];
            // Sorted by key: once one record lies too far along the axis, all later ones do.
            if (other.key - cur.key > kJoinDistance)
                break;
            // A curve listed twice must not be joined onto itself either.
            if (!alive[size_t(q)] || other.curve == cur.curve || used[size_t(other.curve)] ||
                removed[size_t(other.curve)] || curves.at(other.curve) == curves.at(cur.curve))
                continue;
            const QPointF gap = other.point - cur.point;
            if (std::hypot(gap.x(), gap.y()) > kJoinDistance)
                continue;
            // The score is not symmetric: it measures along the normal at the current end, so
            // swapping the two directions can give another value.
            const double score = endJoinScore(cur.direction, other.direction);
            if (score < best) {
                best = score;
                candidate = q;
            }
        }
        if (candidate < 0) {
            ++r;
            continue;
        }
        const EndRecord &cand = records[size_t(candidate)];
        const vxGraphics &f = curves.at(cur.curve);
        const vxGraphics &g = curves.at(cand.curve);
        // appendCurve puts g's first node after f's last, so the meeting ends must be f's end and
        // g's start. If two starts meet, only f is reversed; if two ends meet, only g is.
        if (!cand.isStart)
            reverseCurve(g);
        if (cur.isStart)
            reverseCurve(f);
        appendCurve(f, g);
        removed[size_t(cand.curve)] = 1;
        used[size_t(cur.curve)] = 1;
        alive[size_t(candidate)] = 0;
        alive[size_t(r)] = 0;
        // The record that moves into the joined one's place waits for the next pass.
        int next = r + 1;
        while (next < m && !alive[size_t(next)])
            ++next;
        r = next + 1;
    }

    QVector<vxGraphics> left;
    left.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!removed[size_t(i)])
            left.append(curves.at(i));
    }
    return left;
}

} // namespace

// Changes both curves: f receives the nodes, and g loses its first one when two anchors meet.
// Appending a curve to itself is refused, since head and tail would be the same list.
void appendCurve(const vxGraphics &f, const vxGraphics &g)
{
    if (!isCurve(f) || !isCurve(g) || f == g)
        return;
    CurveNodeList &head = f.as<CurveData>()->nodes;
    CurveNodeList &tail = g.as<CurveData>()->nodes;
    if (!head.isEmpty() && !tail.isEmpty() && head.constLast().kind() == NodeKind::Anchor &&
        tail.constFirst().kind() == NodeKind::Anchor) {
        // Two meeting anchors become one, halfway between them: (0, 0) and (0.1, 0) give (0.05,
        // 0). A pinned anchor of f stays where it is, and g's is dropped all the same.
        CurveNode &meeting = head.last();
        if (!(meeting.state & NodeFlag::Pinned))
            meeting.setPoint((meeting.point() + tail.constFirst().point()) / 2.0);
        tail.removeFirst();
    }
    head += tail;
}

// Tells how far sideways the second curve passes the first end; smaller is better. With P = (0,
// 0), d1 pointing to (1, 0), Q = (−0.05, 0.02) and d2 pointing to (−1, 0), the normal at P meets
// the line of d2 at (0, 0.02), so the score is 0.02.
double endJoinScore(const QLineF &d1, const QLineF &d2)
{
    const QPointF p = d1.p1();
    const QPointF q = d2.p1();
    // Touching ends are the best join there is; the tests below cannot see it, as Q − P is 0.
    if (sameSpot(p, q))
        return 0.0;
    const QPointF dir(d1.dx(), d1.dy());
    const QPointF gap = q - p;
    // d1 points into its curve, so a negative product means that Q lies beyond the end, where a
    // continuation belongs. A d1 of length 0 gives 0 and is refused.
    if (!(dir.x() * gap.x() + dir.y() * gap.y() < 0.0))
        return kNoJoin;
    // Normal of d1 at P: P + s·(dy, −dx); line of d2: Q + u·e.
    const QPointF normal(dir.y(), -dir.x());
    const QPointF e(d2.dx(), d2.dy());
    // Zero when d2 runs along the normal or has length 0; there is no single meeting point then.
    const double det = normal.x() * (-e.y()) - normal.y() * (-e.x());
    if (det == 0.0 || !std::isfinite(det))
        return kNoJoin;
    const double s = (gap.x() * (-e.y()) - gap.y() * (-e.x())) / det;
    const QPointF meet = p + s * normal;
    const double distance = std::hypot(meet.x() - p.x(), meet.y() - p.y());
    return std::isfinite(distance) ? distance : kNoJoin;
}

// The curves behind the handles are reversed and extended in place; callers that need the
// originals pass copies.
QVector<vxGraphics> chainCurves(const QVector<vxGraphics> &curves)
{
    QVector<vxGraphics> working = curves;
    for (;;) {
        const int before = working.size();
        // Each join takes one curve off the list, so an equal size means nothing was joined, and
        // the loop must end. Three curves in a row can go from 3 to 2 to 1, and a last pass
        // confirms the 1.
        working = chainPass(working);
        if (working.size() == before)
            return working;
    }
}

// Closed curves come first in the result, as the same handles; the open ones follow as copies,
// joined where possible.
QVector<vxGraphics> joinCurvesByEnds(const QVector<vxGraphics> &curves)
{
    QVector<vxGraphics> result;
    QVector<vxGraphics> open;
    for (const vxGraphics &curve : curves) {
        if (isCurve(curve) && curve.as<CurveData>()->closed)
            result.append(curve);
        else
            open.append(isCurve(curve) ? copyCurve(curve) : curve);
    }
    result += chainCurves(open);
    return result;
}

// Keeps the curve up to parameter t, counted in segments, and goes on with the stroke. A curve
// without segments simply becomes the stroke.
void continueWith(const vxGraphics &curve, const vxGraphics &stroke, double t)
{
    if (!isCurve(curve) || !isCurve(stroke) || !std::isfinite(t) ||
        !finiteNodes(stroke.as<CurveData>()->nodes))
        return;
    CurveData &data = *curve.as<CurveData>();
    CurveSegments strokeSegments(stroke.as<CurveData>()->segments());
    if (strokeSegments.count == 0)
        return;
    CurveSegments segments(data.segments());
    if (segments.count > 0) {
        t = std::clamp(t, 0.0, double(segments.count));
        const double a1 = segments.angleAt(t);
        const double a2 = strokeSegments.angleAt(0.0);
        // The distance between the two unit direction vectors: below √2 the angle between them is
        // under 90°. Comparing vectors avoids the jump of angles at a full turn.
        const double dist = std::hypot(std::cos(a1) - std::cos(a2), std::sin(a1) - std::sin(a2));
        if (!(dist < std::sqrt(2.0))) {
            data.reverse();
            // Reversing makes the parameter count from the other end: with 4 segments, 3 becomes
            // 1. The segments are then read again, as the old ones run the wrong way.
            t = segments.count - t;
            segments = CurveSegments(data.segments());
        }
    }
    const CubicSegmentList &s = segments.segmentList();
    const vxGraphics built =
        CurveData::create(data.nodes.size() + stroke.as<CurveData>()->nodes.size());
    CurveData &n = *built.as<CurveData>();
    // For t = 2.5 kept is 1.5: the loop takes segments 0 and 1, and the step after it adds the
    // first half of segment 2.
    const double kept = std::max(t - 1.0, 0.0);
    for (int j = 0; j < s.size() && j < kept; ++j)
        n.appendSegment(s.at(j));
    if (kept < s.size() - 1) {
        const int k = int(kept + 1.0);
        const double u = kept - std::trunc(kept);
        // A remainder of a tenth of a segment or less is left out rather than added as a tiny
        // segment.
        if (u > 0.1)
            n.appendSegment(s.at(k).subSegment(0.0, u));
    }
    for (const CubicSegment &segment : strokeSegments.segmentList())
        n.appendSegment(segment);
    if (n.nodes.size() > 1) {
        data.nodes = n.nodes;
        data.markChanged();
    }
}

void replaceRange(const vxGraphics &curve, const vxGraphics &stroke, double a, double b)
{
    if (!isCurve(curve) || !isCurve(stroke) || !std::isfinite(a) || !std::isfinite(b) ||
        !finiteNodes(stroke.as<CurveData>()->nodes))
        return;
    CurveData &data = *curve.as<CurveData>();
    const CubicSegmentList s = data.segments();
    // A stroke drawn against the curve's direction is turned round, in the caller's object, before
    // its segments are read below.
    if (a > b) {
        stroke.as<CurveData>()->reverse();
        std::swap(a, b);
    }
    const int count = s.size();
    // With 10 segments, a = 3.5 and b = 6.5, from is 2.5 and to is 7.5: segments 0 to 2 and 7 to 9
    // stay, and 3 to 6 make way for the patch. The limits keep both loops within the list for any
    // finite a and b.
    const double from = std::min(std::max(a - 1.0, 0.0), double(count));
    const double to = std::max(std::min(b + 1.0, double(count - 1)), 0.0);
    const CubicSegmentList patch = stroke.as<CurveData>()->segments();

    const vxGraphics built = CurveData::create(data.nodes.size());
    CurveData &n = *built.as<CurveData>();
    for (int j = 0; j < count && j < from; ++j)
        n.appendSegment(s.at(j));
    for (int j = 1; j < patch.size() - 1; ++j)
        n.appendSegment(patch.at(j));
    for (int i = int(to); i < count; ++i)
        n.appendSegment(s.at(i));
    // A stretch that swallows the whole curve would leave a point or nothing: keep the curve.
    if (n.nodes.size() < 2)
        return;
    data.nodes = n.nodes;
    data.markChanged();
}

// Lays a copy of the motif along each full group of `step` guide nodes, from the group's first
// node to its last, and strings the copies into one open curve. Unusable input gives a null
// handle.
vxGraphics applyMotif(const vxGraphics &guide, const vxGraphics &motif, double heightScale,
                      int step)
{
    if (!isCurve(guide) || !isCurve(motif) || step < 1 || !std::isfinite(heightScale))
        return vxGraphics();
    const CurveNodeList &g = guide.as<CurveData>()->nodes;
    const CurveNodeList &shape = motif.as<CurveData>()->nodes;
    if (shape.isEmpty() || !finiteNodes(shape) || !finiteNodes(g))
        return vxGraphics();
    // The motif's length is the x distance between its first and last nodes, not its bounding
    // width; it is the divisor below, so 0 is refused.
    const double w = shape.constLast().x - shape.constFirst().x;
    if (w == 0.0)
        return vxGraphics();

    // 64 bits, so that adding a very large step to the index cannot overflow.
    const qint64 n = g.size();
    CurveNodeList out;
    // With 10 nodes and a step of 4 the groups are 0 to 3 and 4 to 7; nodes 8 and 9 do not fill a
    // group and are left out.
    for (qint64 idx = 0; idx < n - 1 && idx + step - 1 < n; idx += step) {
        const vxGraphics copy = copyCurve(motif);
        CurveData &m = *copy.as<CurveData>();
        const QPointF a = g.at(int(idx)).point();
        const QPointF e = g.at(int(idx + step - 1)).point();
        const double s = std::hypot(e.x() - a.x(), e.y() - a.y()) / w;
        const QRectF r = m.boundingRect();
        // Both corners are scaled about the origin, so the position scales along with the size;
        // setHeight then keeps the top edge and moves the bottom one.
        QRectF target(r.topLeft() * s, r.bottomRight() * s);
        target.setHeight(target.height() * heightScale);
        m.fitTo(target);
        const double theta = lineAngle(e.x(), e.y(), a.x(), a.y());
        m.setTransform(QTransform().rotateRadians(theta));
        // The first node is read only after the rotation has been set, so that the shift is
        // measured from where it lies by then.
        m.setTransform(QTransform::fromTranslate(a.x() - m.nodes.constFirst().x,
                                                 a.y() - m.nodes.constFirst().y));
        out += m.nodes;
    }
    return CurveData::fromNodes(out, false, Qt::black, QColor(0, 0, 0, 0));
}
