#include "curves/CurveIntersections.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/CurveStepper.h"

#include <cmath>

namespace {

double intersectionDistance(const QPointF &p, const QPointF &q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

double nearestPoint(const CubicSegment &segment, const QPointF &p, double &u, QPointF &nearest,
                    double precision)
{
    // A step that never gets below a zero or negative precision would refine forever.
    precision = std::max(precision, 1e-12);
    double best = intersectionDistance(segment.pointAt(0.0), p);
    u = 0.0;
    nearest = segment.pointAt(0.0);
    double lo = 0.1;
    double hi = 1.0;
    double v = 0.1;
    while (v >= precision) {
        // Samples by index, so that rounding never drops the last one of a range.
        const int steps = int(std::floor((hi - lo) / v + 1e-9));
        for (int j = 0; j <= steps; ++j) {
            const double s = lo + j * v;
            const QPointF q = segment.pointAt(s);
            const double d = intersectionDistance(q, p);
            if (d <= best) {
                best = d;
                u = s;
                nearest = q;
            }
        }
        lo = std::max(u - v, 0.0);
        hi = std::min(u + v, 1.0);
        v /= 10.0;
    }
    return best;
}

double distanceToChord(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    const double t = QPointF::dotProduct(p - a, ab);
    if (t > 0.0 && t < lengthSquared)
        return std::abs(ab.x() * (p.y() - a.y()) - ab.y() * (p.x() - a.x())) /
               std::sqrt(lengthSquared);
    return std::min(intersectionDistance(p, a), intersectionDistance(p, b));
}

// ---- Evaluator queries ------------------------------------------------------------------------

bool CurveSegments::intersectLine(const QPointF &p1, const QPointF &p2, QVector<double> &out)
{
    if (count <= 0)
        return false;
    // An evaluator made from a bare segment list has no bounds yet.
    if (bounds.isNull()) {
        for (const CubicSegment &s : qAsConst(segments))
            bounds |= s.bounds();
    }
    const QRectF grown = bounds.adjusted(-1e-5, -1e-5, 1e-5, 1e-5);
    const QRectF stretch(p1.x() - 0.01, p1.y() - 0.01, p2.x() - p1.x() + 0.02,
                         p2.y() - p1.y() + 0.02);
    if (!grown.intersects(stretch))
        return false;

    const double kx = p2.x() - p1.x();
    const double ky = p1.y() - p2.y();
    const double k0 = p1.x() * p2.y() - p2.x() * p1.y();
    auto side = [&](double l) {
        const QPointF q = pointAt(l);
        return kx * q.y() + ky * q.x() + k0 >= 0.0 ? 1 : -1;
    };

    const double m = 0.25;
    int h = side(0.0);
    double l = 0.0;
    // Every outer round moves on by m from a point past the last crossing; the inner walks are
    // bounded as well because a NaN node or rounding could keep a side test from ever flipping.
    const int maxRounds = 2 * int(std::ceil(count / m)) + 16;
    for (int round = 0; l < count && round < maxRounds; ++round) {
        l = std::min(l + m, double(count));
        if (side(l) == h)
            continue;
        double u = -m / 4.0;
        while (std::abs(u) > m * 1e-5) {
            for (int n = 0; n < 64; ++n) {
                l += u;
                if (side(l) == h)
                    break;
            }
            for (int n = 0; n < 64; ++n) {
                l -= u / 2.0;
                if (side(l) != h)
                    break;
            }
            u /= 4.0;
        }
        out.append(l);
        h = -h;
    }
    return !out.isEmpty();
}

bool CurveSegments::hitSegment(const QPointF &p, double &maxDistance, double &t,
                               QPointF &nearest) const
{
    bool hit = false;
    for (int i = 0; i < count; ++i) {
        const double d = maxDistance;
        const QRectF sb = segments.at(i).bounds();
        const QRectF area(sb.x() - d, sb.y() - d, sb.width() + 2.0 * d, sb.height() + 2.0 * d);
        if (!area.contains(p))
            continue;
        double u = 0.0;
        QPointF q;
        const double f = nearestPoint(segments.at(i), p, u, q, 0.01);
        if (f < maxDistance) {
            maxDistance = f;
            t = i + u;
            nearest = q;
            hit = true;
        }
    }
    return hit;
}

// ---- Hit tests of curves ----------------------------------------------------------------------

double CurveData::distanceTo(const QPointF &point, double tolerance) const
{
    const double b = GraphFuncData::distanceTo(point, tolerance);
    if (tolerance < b || nodes.size() < 2)
        return tolerance;
    double best = tolerance;
    CurveStepper stepper(*this, 10);
    // The first point's `previous` is a mirrored node, not a point of the curve.
    if (!stepper.next())
        return tolerance;
    while (stepper.next())
        best = std::min(best, distanceToChord(point, stepper.previous, stepper.point));
    return best;
}

bool CurveData::hitTestDistance(const QPointF &point, double tolerance) const
{
    // Grown by the tolerance: a straight horizontal or vertical curve has bounds without area,
    // which contain no point at all.
    const QRectF near = bounds.adjusted(-tolerance, -tolerance, tolerance, tolerance);
    if (!near.contains(point))
        return false;
    if (closed && path().contains(point))
        return true;
    return distanceTo(point, tolerance) < tolerance;
}

bool CurveData::hitTest(const QPointF &point, HitRecord &record)
{
    if (closed) {
        if (!path().contains(point))
            return false;
        record.object = vxGraphics(this);
        record.distance = 0.0;
        record.transform = transform();
        return true;
    }
    const double x = distanceTo(point, record.distance);
    if (x >= record.distance)
        return false;
    record.distance = x;
    record.object = vxGraphics(this);
    record.transform = transform();
    return true;
}
