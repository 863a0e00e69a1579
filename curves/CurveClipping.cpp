#include "curves/CurveClipping.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <algorithm>
#include <cmath>

namespace {

int outCode(const QPointF &p, const QRectF &r)
{
    int code = 0;
    if (p.x() < r.left())
        code |= 8;
    else if (p.x() > r.x() + r.width())
        code |= 4;
    if (p.y() < r.top())
        code |= 2;
    else if (p.y() > r.y() + r.height())
        code |= 1;
    return code;
}

// Moves p along the chord towards q onto the first edge whose outcode bit p carries.
void moveOntoEdge(QPointF &p, const QPointF &q, int code, const QRectF &r)
{
    const double right = r.x() + r.width();
    const double bottom = r.y() + r.height();
    if (code & 8) {
        p = QPointF(r.left(), p.y() + (r.left() - p.x()) * (q.y() - p.y()) / (q.x() - p.x()));
    } else if (code & 4) {
        p = QPointF(right, p.y() + (right - p.x()) * (q.y() - p.y()) / (q.x() - p.x()));
    } else if (code & 2) {
        p = QPointF(p.x() + (r.top() - p.y()) * (q.x() - p.x()) / (q.y() - p.y()), r.top());
    } else if (code & 1) {
        p = QPointF(p.x() + (bottom - p.y()) * (q.x() - p.x()) / (q.y() - p.y()), bottom);
    }
}

// The widening that lets a straight horizontal or vertical curve meet a rectangle at all.
QRectF widened(QRectF b)
{
    if (b.height() == 0.0)
        b = QRectF(b.x(), b.y() - 1e-4, b.width(), 2e-4);
    if (b.width() == 0.0)
        b = QRectF(b.x() - 1e-4, b.y(), 2e-4, b.height());
    return b;
}

// Crossings as clipping consumes them: a crossing at the very start is the end of the previous
// segment's walk, and the list always closes at the segment's end.
void prepareCrossings(QVector<double> &crossings)
{
    if (!crossings.isEmpty() && crossings.first() == 0.0)
        crossings.removeFirst();
    if (crossings.isEmpty() || crossings.last() < 1.0)
        crossings.append(1.0);
}

// The bounds of a segment's control polygon, which holds the segment.
QRectF controlPolygonBounds(const CubicSegment &s)
{
    const QPointF p1 = s.control1();
    const QPointF p2 = s.control2();
    const QPointF p3 = s.endPoint();
    const double left = std::min(std::min(s.d.x(), p1.x()), std::min(p2.x(), p3.x()));
    const double right = std::max(std::max(s.d.x(), p1.x()), std::max(p2.x(), p3.x()));
    const double top = std::min(std::min(s.d.y(), p1.y()), std::min(p2.y(), p3.y()));
    const double bottom = std::max(std::max(s.d.y(), p1.y()), std::max(p2.y(), p3.y()));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The margin covers the rounding of the control points and the widening of a flat segment's
// bounds, so that a segment judged by its control polygon is judged as its exact bounds would be.
constexpr double polygonMargin = 1e-3;

// Whether the segment lies well inside the rect, judged by its control polygon: cheaper than the
// exact bounds, and most segments of a clipped curve pass it.
bool wellInside(const CubicSegment &s, const QRectF &r)
{
    const QRectF b = controlPolygonBounds(s);
    return b.left() > r.left() + polygonMargin && b.right() < r.x() + r.width() - polygonMargin &&
           b.top() > r.top() + polygonMargin && b.bottom() < r.y() + r.height() - polygonMargin;
}

// Whether the segment's control polygon lies wholly beyond one side of the rect, by more than the
// same margin: then its exact bounds miss the rect as well. The outer turns of a spiral or the
// circles past a corner are mostly such segments.
bool wellOutside(const CubicSegment &s, const QRectF &r)
{
    const QRectF b = controlPolygonBounds(s);
    return b.right() < r.left() - polygonMargin || b.left() > r.x() + r.width() + polygonMargin ||
           b.bottom() < r.top() - polygonMargin || b.top() > r.y() + r.height() + polygonMargin;
}

} // namespace

bool clipChordToRect(QPointF &p, QPointF &q, const QRectF &r)
{
    int cp = outCode(p, r);
    int cq = outCode(q, r);
    // Each move clears a bit, so four moves per end suffice in exact arithmetic; rounding at a
    // corner could otherwise bounce a point between two edges.
    for (int guard = 0; (cp | cq) != 0 && (cp & cq) == 0; ++guard) {
        if (guard >= 16)
            return false;
        if (cp != 0) {
            moveOntoEdge(p, q, cp, r);
            cp = outCode(p, r);
        } else {
            moveOntoEdge(q, p, cq, r);
            cq = outCode(q, r);
        }
    }
    return (cp & cq) == 0;
}

bool onRectBorder(const QPointF &p, const QRectF &r)
{
    const double right = r.x() + r.width();
    const double bottom = r.y() + r.height();
    if ((std::abs(p.x() - r.left()) < 1e-10 || std::abs(p.x() - right) < 1e-8) &&
        r.top() <= p.y() && p.y() <= bottom)
        return true;
    return (std::abs(p.y() - r.top()) < 1e-10 || std::abs(p.y() - bottom) < 1e-8) &&
           r.left() <= p.x() && p.x() <= right;
}

bool rectCrossings(const CubicSegment &segment, const QRectF &r, QVector<double> &out,
                   double offset)
{
    QPointF a = segment.pointAt(0.0);
    for (int k = 1; k <= 10; ++k) {
        const double h0 = (k - 1) / 10.0;
        const QPointF b = segment.pointAt(k / 10.0);
        QPointF e0 = a;
        QPointF e1 = b;
        if (clipChordToRect(e0, e1, r)) {
            const double chord = std::hypot(b.x() - a.x(), b.y() - a.y());
            for (const QPointF &e : {e0, e1}) {
                if (!onRectBorder(e, r))
                    continue;
                const double along =
                    chord > 0.0 ? std::hypot(e.x() - a.x(), e.y() - a.y()) / chord : 0.0;
                out.append(h0 + 0.1 * along + offset);
            }
        }
        a = b;
    }
    return !out.isEmpty();
}

// ---- Curve clipping ---------------------------------------------------------------------------

void CurveData::appendSegmentNodes(const CubicSegment &segment, const CurveNodeList &source)
{
    const int n = source.size();
    if (n == 0 || segment.index < 0 || segment.index >= n)
        return;
    if (nodes.isEmpty())
        nodes.append(source.at(segment.index));
    switch (segment.kind) {
    case 1:
    case 2:
        nodes.append(source.at((segment.index + 1) % n));
        break;
    case 3:
    case 4:
        for (int k = 1; k <= 3; ++k)
            nodes.append(source.at((segment.index + k) % n));
        break;
    default:
        break;
    }
    markChanged();
}

namespace {

// The first two phases of the update protocol on the curve itself, so that its bounds and
// segment count are current before it is cut.
void bringUpToDate(CurveData &curve)
{
    if (curve.updateState == UpdateClean) {
        curve.updateState = curve.update() ? UpdateUpdated : UpdateUnchanged;
    } else if (curve.updateState == UpdateChanged) {
        curve.update();
        curve.updateState = UpdateUpdated;
    }
    if (curve.updateState == UpdateUpdated) {
        curve.postUpdate();
        curve.updateState = UpdatePostUpdated;
    }
}

void emitPiece(vxGraphics &current, QVector<vxGraphics> &out)
{
    current.as<CurveData>()->trimEndNodes();
    out.append(current);
    current = CurveData::create();
}

} // namespace

int CurveData::clipToRect(const QRectF &rect, QVector<vxGraphics> &out)
{
    bringUpToDate(*this);
    const QRectF b = widened(boundingRect());
    if (rect.contains(b)) {
        out.append(vxGraphics(this));
        return 1;
    }
    if (!rect.intersects(b))
        return 0;

    const int before = out.size();
    vxGraphics current = CurveData::create();
    bool inside = false;
    if (!nodes.isEmpty() && rect.contains(nodes.constFirst().point())) {
        current.as<CurveData>()->nodes.append(nodes.constFirst());
        inside = true;
    }
    QVector<double> crossings;
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s)) {
        CurveData *cur = current.as<CurveData>();
        if (wellInside(s, rect)) {
            cur->appendSegmentNodes(s, nodes);
            continue;
        }
        if (wellOutside(s, rect))
            continue;
        const QRectF sb = widened(s.bounds());
        if (rect.contains(sb)) {
            cur->appendSegmentNodes(s, nodes);
            continue;
        }
        if (!rect.intersects(sb))
            continue;
        // Without crossings the segment only bulges out (or in) between two chord ends: it
        // counts as lying wholly on the side where it starts.
        crossings.clear();
        rectCrossings(s, rect, crossings, 0.0);
        prepareCrossings(crossings);
        double f = 0.0;
        for (double g : crossings) {
            if (inside) {
                CurveData *piece = current.as<CurveData>();
                const bool started = !piece->nodes.isEmpty();
                // A crossing at a chord end comes more than once; the pieces between the copies
                // have no length and are not kept.
                if (g > f)
                    piece->appendSegment(s.subSegment(f, g));
                if (started) {
                    if (piece->nodes.size() >= 2)
                        emitPiece(current, out);
                    else
                        current = CurveData::create();
                }
                if (g < 1.0)
                    inside = false;
            } else if (g < 1.0) {
                inside = true;
            }
            f = g;
        }
        if (!inside && current.as<CurveData>()->nodes.size() >= 2)
            emitPiece(current, out);
    }
    if (current.as<CurveData>()->nodes.size() > 1) {
        current.as<CurveData>()->trimEndNodes();
        out.append(current);
    }
    return out.size() > before ? 2 : 0;
}

int CurveData::clipIntervals(const QRectF &rect, IntervalSet &out)
{
    bringUpToDate(*this);
    const QRectF b = widened(boundingRect());
    if (segmentCount < 0)
        refresh();
    const double e = segmentCount;
    if (rect.contains(b)) {
        intervalsUnite(out, std::min(0.0, e), std::max(0.0, e));
        return 1;
    }
    if (!rect.intersects(b))
        return 0;

    bool inside = !nodes.isEmpty() && rect.contains(nodes.constFirst().point());
    double g = 0.0;
    QVector<double> crossings;
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s)) {
        const double o = s.index;
        const QRectF sb = widened(s.bounds());
        if (rect.contains(sb)) {
            const double l = std::min(o + 1.0, e);
            intervalsUnite(out, std::min(g, l), std::max(g, l));
            g = l;
            continue;
        }
        if (!rect.intersects(sb))
            continue;
        // Without crossings the segment only bulges out (or in) between two chord ends: it
        // counts as lying wholly on the side where it starts.
        crossings.clear();
        rectCrossings(s, rect, crossings, 0.0);
        prepareCrossings(crossings);
        double t = 0.0;
        for (double u : crossings) {
            if (inside) {
                if (u > t)
                    intervalsUnite(out, o + t, o + u);
                if (!out.isEmpty())
                    g = out.last();
                if (u < 1.0)
                    inside = false;
            } else if (u < 1.0) {
                inside = true;
            }
            t = u;
        }
    }
    return out.isEmpty() ? 0 : 2;
}

// ---- Cutting by parameters --------------------------------------------------------------------

namespace {

int wrapIndex(qint64 i, int count)
{
    const qint64 m = i % count;
    return int(m < 0 ? m + count : m);
}

} // namespace

vxGraphics CurveSegments::extract(double t0, double t1) const
{
    vxGraphics result = CurveData::create();
    CurveData *curve = result.as<CurveData>();
    const int c = count;
    // A closed curve may be walked past its end, but a range of more than a few turns, or one
    // that is not a number, is a caller's mistake and gives nothing rather than a huge curve.
    if (c <= 0 || !std::isfinite(t0) || !std::isfinite(t1) || std::abs(t0) > 1e9 ||
        std::abs(t1) > 1e9 || t1 - t0 > 4.0 * c + 4.0)
        return result;

    if (std::trunc(t1 - 1e-10) == std::trunc(t0 + 1e-10)) {
        t0 += 1e-10;
        t1 -= 1e-10;
    }
    const qint64 k = qint64(std::trunc(t0));
    if (qint64(std::trunc(t1)) == k) {
        curve->appendSegment(segments.at(wrapIndex(k, c)).subSegment(t0 - k, t1 - k));
    } else if (t0 < t1) {
        const qint64 first = qint64(std::ceil(t0));
        if (t0 != double(first))
            curve->appendSegment(
                segments.at(wrapIndex(first - 1, c)).subSegment(t0 - first + 1.0, 1.0));
        const qint64 m = qint64(std::floor(t1));
        for (qint64 i = first; i <= m - 1; ++i)
            curve->appendSegment(segments.at(wrapIndex(i, c)));
        if (t1 != double(m))
            curve->appendSegment(segments.at(wrapIndex(m, c)).subSegment(0.0, t1 - m));
    }
    return result;
}

bool CurveSegments::splitByIntervals(const IntervalSet &intervals, QVector<vxGraphics> &out,
                                     bool plain) const
{
    const int pairs = intervals.size() / 2;
    CurveSegments w;
    if (!plain && widthFunction)
        w = CurveSegments(widthFunction);
    // A width function without segments has nothing to share out: the pieces go plain.
    if (plain || !widthFunction || w.count == 0 || count == 0) {
        for (int i = 0; i < pairs; ++i) {
            vxGraphics piece = extract(intervals.at(2 * i), intervals.at(2 * i + 1));
            CurveData *curve = piece.as<CurveData>();
            if (curve->nodes.size() <= 1)
                continue;
            curve->setPenColor(penColor);
            curve->setBrushColor(brushColor);
            curve->setWidth(width);
            out.append(piece);
        }
        return !out.isEmpty();
    }

    const double ratio = double(w.count) / count;
    for (int i = 0; i < pairs; ++i) {
        const double s = intervals.at(2 * i);
        const double e = intervals.at(2 * i + 1);
        vxGraphics piece = extract(s, e);
        CurveData *curve = piece.as<CurveData>();
        if (curve->nodes.size() <= 1)
            continue;
        curve->setPenColor(penColor);
        curve->setBrushColor(brushColor);
        const double v = e * ratio - s * ratio;
        const int k = std::max(5, int(std::lround(v)));
        vxGraphics share = CurveData::create(k + 1);
        CurveData *wp = share.as<CurveData>();
        for (int j = 0; j <= k; ++j)
            wp->nodes.append(CurveNode(w.pointAt(j * v / k + s * ratio), NodeKind::Spline));
        if (wp->nodes.size() > 1) {
            wp->refresh();
            curve->setWidthFunction(share);
            out.append(piece);
        }
    }
    return true;
}
