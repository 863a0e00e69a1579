/*
 * Measures and builds cubic curve segments stored as polynomial coefficients, a·u³ + b·u² + c·u +
 * d, with u running from 0 to 1 along the segment. Bounds come from the roots of the derivative,
 * while derivatives are weighted sums of the four control points, and curvature is computed from
 * those. Angles and normals start from the tangent and share one angle convention with the free
 * line function. The methods are const and keep no state between calls.
 */
#include "curves/CubicSegment.h"

#include <cmath>

namespace {

double distance(const QPointF &p, const QPointF &q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// The result runs from -π/2 up to, but not including, 3π/2, unlike atan2: (-1, -1) gives π/4 + π =
// 5π/4, not -3π/4. A zero vector gives -π/2.
double directionAngle(double dx, double dy)
{
    if (dx != 0.0) {
        const double angle = std::atan(dy / dx);
        return dx < 0.0 ? angle + M_PI : angle;
    }
    return dy > 0.0 ? M_PI_2 : -M_PI_2;
}

} // namespace

// Substitutes u = u0 + k·v and regroups by powers of v, so the piece again runs from 0 to 1. With
// u0 = 0.5 and u1 = 1, k is 0.5 and a shrinks to an eighth.
CubicSegment CubicSegment::subSegment(double u0, double u1) const
{
    const double k = u1 - u0;
    CubicSegment s;
    s.a = a * (k * k * k);
    s.b = (3.0 * a * u0 + b) * (k * k);
    s.c = ((3.0 * a * u0 + 2.0 * b) * u0 + c) * k;
    s.d = pointAt(u0);
    // The piece carries no index of the segment it was cut from.
    s.index = -1;
    s.kind = Cubic;
    return s;
}

QRectF CubicSegment::bounds() const
{
    const QPointF p0 = d;
    const QPointF p1 = endPoint();
    double left = std::min(p0.x(), p1.x());
    double right = std::max(p0.x(), p1.x());
    double top = std::min(p0.y(), p1.y());
    double bottom = std::max(p0.y(), p1.y());
    auto include = [&](double u) {
        const QPointF p = pointAt(u);
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    // A straight segment (every width function is one) lies between its ends.
    if (a.x() == 0.0 && a.y() == 0.0 && b.x() == 0.0 && b.y() == 0.0)
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    double r1 = 0.0;
    double r2 = 0.0;
    // Extremes lie at the ends, already included, or where a coordinate's derivative 3a·u² + 2b·u
    // + c is zero; y is solved first, then x.
    int roots = quadraticRootsInUnit(3.0 * a.y(), 2.0 * b.y(), c.y(), r1, r2);
    if (roots > 0)
        include(r1);
    if (roots > 1)
        include(r2);
    roots = quadraticRootsInUnit(3.0 * a.x(), 2.0 * b.x(), c.x(), r1, r2);
    if (roots > 0)
        include(r1);
    if (roots > 1)
        include(r2);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF CubicSegment::derivative(double u) const
{
    const QPointF b0 = d;
    const QPointF b1 = control1();
    const QPointF b2 = control2();
    const QPointF b3 = endPoint();
    return b0 * (-3.0 + 6.0 * u - 3.0 * u * u) + b1 * (3.0 - 12.0 * u + 9.0 * u * u) +
           b2 * (6.0 * u - 9.0 * u * u) + b3 * (3.0 * u * u);
}

QPointF CubicSegment::secondDerivative(double u) const
{
    return d * (6.0 - 6.0 * u) + control1() * (18.0 * u - 12.0) + control2() * (6.0 - 18.0 * u) +
           endPoint() * (6.0 * u);
}

// Cross product of the two derivatives over speed cubed. The result is unsigned, so it does not
// tell which way the curve bends, and it is 0 where the speed is zero.
double CubicSegment::curvatureAt(double u) const
{
    const QPointF d1 = derivative(u);
    const QPointF d2 = secondDerivative(u);
    const double speedSquared = d1.x() * d1.x() + d1.y() * d1.y();
    const double denominator = speedSquared * std::sqrt(speedSquared);
    if (denominator == 0.0)
        return 0.0;
    return std::abs(d1.x() * d2.y() - d1.y() * d2.x()) / denominator;
}

double CubicSegment::angleAt(double u) const
{
    const QPointF t = tangentAt(u);
    return directionAngle(t.x(), t.y());
}

// The tangent turned a quarter: (1, 0) with length 2 gives (0, -2). A negative length points to
// the other side, and a zero tangent yields a zero vector instead of a division by zero.
QPointF CubicSegment::normalAt(double u, double length) const
{
    const QPointF t = tangentAt(u);
    if (t.x() == 0.0 && t.y() == 0.0)
        return QPointF(0.0, 0.0);
    const double scale = length / std::hypot(t.x(), t.y());
    return QPointF(t.y() * scale, -t.x() * scale);
}

bool CubicSegment::hasNaN() const
{
    return std::isnan(a.x()) || std::isnan(a.y()) || std::isnan(b.x()) || std::isnan(b.y()) ||
           std::isnan(c.x()) || std::isnan(c.y()) || std::isnan(d.x()) || std::isnan(d.y());
}

double CubicSegment::length(double n) const
{
    // Exactly 4 selects the length of the control polygon, which is never shorter than the curve;
    // other values sum chords between sampled points, which approach the length from below.
    if (n == 4.0) {
        const QPointF b1 = control1();
        const QPointF b2 = control2();
        return distance(b1, d) + distance(b2, b1) + distance(endPoint(), b2);
    }
    if (n < 1.0)
        return 0.0;
    const int steps = int(std::floor(n));
    double total = 0.0;
    QPointF previous = d;
    for (int k = 1; k <= steps; ++k) {
        const QPointF p = pointAt(k / n);
        total += distance(p, previous);
        previous = p;
    }
    return total;
}

// Returns how many roots lie strictly between 0 and 1. Callers must go by the count, since r1 may
// be written even when 0 is returned.
int quadraticRootsInUnit(double qa, double qb, double qc, double &r1, double &r2)
{
    auto inside = [](double r) { return r > 0.0 && r < 1.0; };
    if (qa != 0.0) {
        const double discriminant = qb * qb - 4.0 * qa * qc;
        if (discriminant > 0.0) {
            const double root = std::sqrt(discriminant);
            // x1 is the smaller root only when qa is positive: 8, -8, 1.5 gives 0.25 then 0.75,
            // and the same coefficients negated give 0.75 then 0.25.
            const double x1 = (-qb - root) / (2.0 * qa);
            const double x2 = (root - qb) / (2.0 * qa);
            if (inside(x1) && inside(x2)) {
                r1 = x1;
                r2 = x2;
                return 2;
            }
            if (inside(x1)) {
                r1 = x1;
                return 1;
            }
            if (inside(x2)) {
                r1 = x2;
                return 1;
            }
            return 0;
        }
        if (discriminant == 0.0) {
            r1 = -qb / (2.0 * qa);
            return inside(r1) ? 1 : 0;
        }
        return 0;
    }
    if (qb != 0.0) {
        r1 = -qc / qb;
        return inside(r1) ? 1 : 0;
    }
    return 0;
}

// The curve passes p0, p1, p2 and p3 at u = 0, 1/3, 2/3 and 1. Evenly spaced values 0, 1, 2, 3
// make a and b zero and c = 3, a straight line.
CubicSegment cubicThroughPoints(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                const QPointF &p3)
{
    CubicSegment s;
    s.a = 13.5 * (p3 / 3.0 - p2 + p1 - p0 / 3.0);
    s.b = 4.5 * (2.0 * p0 / 3.0 + p3 / 3.0 - p1) - (4.0 / 3.0) * s.a;
    s.c = p3 - p0 - s.a - s.b;
    s.d = p0;
    s.kind = CubicSegment::Cubic;
    return s;
}

// The whole part of t picks the list position, and the index stored there is returned: 2.7 reads
// the third segment. From the list's size upwards the last segment answers; a negative t or an
// empty list gives 0.
int curveSegmentIndexAt(const CubicSegmentList &segments, double t)
{
    if (t < 0.0 || segments.isEmpty())
        return 0;
    if (t < segments.size())
        return segments.at(int(t)).index;
    return segments.constLast().index;
}

// The angle points from the second point towards the first: (0, 0) and (1, 0) give π.
double lineAngle(double x1, double y1, double x2, double y2)
{
    return directionAngle(x1 - x2, y1 - y2);
}
