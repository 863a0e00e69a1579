/*
 * Solves the small plane-geometry problems of the drawing code: roots, crossings, inverse patch
 * coordinates, rectangle fitting and stroke profiles. The functions keep no state and hand results
 * back through reference parameters or by value. The patch inversion builds on two of the others:
 * it tries the four edges with the segment test, then solves a quadratic for the interior.
 */
#include "model/GeometryFunctions.h"

#include <QPolygonF>

#include <cmath>

// With a = 1, b = -3, c = 2 the discriminant is 1 and the roots come as 2, then 1. When the count
// is 0 both outputs keep their old values, and with a count of 1 r2 does; a NaN coefficient can
// give a count of 2 with NaN roots, so callers must test the roots.
int solveQuadratic(double a, double b, double c, double &r1, double &r2)
{
    if (a != 0.0) {
        const double d = b * b - 4.0 * a * c;
        if (d < 0.0)
            return 0;
        if (d != 0.0) {
            const double root = std::sqrt(d);
            r1 = (-b + root) / (2.0 * a);
            r2 = (-b - root) / (2.0 * a);
            return 2;
        }
        r1 = -b / (2.0 * a);
        return 1;
    }
    if (b != 0.0) {
        r1 = -c / b;
        return 1;
    }
    return 0;
}

bool intersectLines(const QPointF &p1, const QPointF &p2, const QPointF &p3, const QPointF &p4,
                    double &t, double &s)
{
    // Cramer's rule on the two coordinate equations. For (0,0)-(4,0) and (1,-1)-(1,1) den is -8, t
    // is 0.25 and s is 0.5.
    const double den =
        (p3.y() - p4.y()) * (p2.x() - p1.x()) - (p3.x() - p4.x()) * (p2.y() - p1.y());
    if (den == 0.0)
        return false;
    t = ((p3.x() - p1.x()) * (p3.y() - p4.y()) - (p3.y() - p1.y()) * (p3.x() - p4.x())) / den;
    s = ((p3.y() - p1.y()) * (p2.x() - p1.x()) - (p3.x() - p1.x()) * (p2.y() - p1.y())) / den;
    return true;
}

bool pointOnSegment(const QPointF &p, const QPointF &a, const QPointF &b, double &t)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (std::abs((p.x() - a.x()) * dy - dx * (p.y() - a.y())) > 0.001 || a == b)
        return false;
    // The longer extent gives the better-conditioned parameter.
    const double parameter =
        std::abs(dx) > std::abs(dy) ? (p.x() - a.x()) / dx : (p.y() - a.y()) / dy;
    // Written as a negated range test so that a NaN parameter is refused too. A value such as
    // 1.0005 passes and is clamped to 1 below.
    if (!(parameter >= -0.001 && parameter <= 1.001))
        return false;
    t = qBound(0.0, parameter, 1.0);
    return true;
}

bool quadParameters(const QPointF &p, const QPointF &c0, const QPointF &c1, const QPointF &c2,
                    const QPointF &c3, double &u, double &v)
{
    // The edges come first and give an exact 0 or 1 for the coordinate that is constant along
    // them. A corner lies on two edges, and the first match decides.
    double t = 0.0;
    if (pointOnSegment(p, c0, c1, t)) {
        u = 0.0;
        v = t;
        return true;
    }
    if (pointOnSegment(p, c2, c3, t)) {
        u = 1.0;
        v = t;
        return true;
    }
    if (pointOnSegment(p, c0, c2, t)) {
        u = t;
        v = 0.0;
        return true;
    }
    if (pointOnSegment(p, c1, c3, t)) {
        u = t;
        v = 1.0;
        return true;
    }

    // Crossing h − v·f with e + v·g removes u and leaves a quadratic in v. For a parallelogram g
    // is zero, so qa is 0 and solveQuadratic takes its linear branch: corners (0,0), (0,2), (4,0),
    // (4,2) and p = (1,1) give 8v − 4 = 0, so v = 0.5, and then u = 1/4.
    const QPointF e = c2 - c0;
    const QPointF f = c1 - c0;
    const QPointF g = c3 - c2 - c1 + c0;
    const QPointF h = p - c0;
    const double qa = f.y() * g.x() - f.x() * g.y();
    const double qb = f.y() * e.x() + h.x() * g.y() - h.y() * g.x() - f.x() * e.y();
    const double qc = h.x() * e.y() - h.y() * e.x();
    double r1 = 0.0;
    double r2 = 0.0;
    const int roots = solveQuadratic(qa, qb, qc, r1, r2);
    if (roots == 0)
        return false;
    // Both comparisons are false for NaN, so a NaN root is never accepted. If both roots are in
    // range, r1 is taken.
    auto inside = [](double x) { return x > -0.001 && x < 1.001; };
    double vv;
    if (inside(r1))
        vv = r1;
    else if (roots == 2 && inside(r2))
        vv = r2;
    else
        return false;

    // h − v·F = u·(E + v·G) holds in both components; the one with the larger divisor is the
    // better conditioned, and the only usable one when the patch has no extent in the other.
    const double denX = e.x() + vv * g.x();
    const double denY = e.y() + vv * g.y();
    double uu;
    if (std::abs(denX) >= std::abs(denY)) {
        if (denX == 0.0)
            return false;
        uu = (h.x() - vv * f.x()) / denX;
    } else {
        uu = (h.y() - vv * f.y()) / denY;
    }
    if (!(uu >= -0.001 && uu <= 1.001))
        return false;
    u = qBound(0.0, uu, 1.0);
    v = qBound(0.0, vv, 1.0);
    return true;
}

QRectF fitRect(const QRectF &shape, const QRectF &target)
{
    // A shape without extent has no aspect ratio; dividing by it would give NaN.
    if (!(shape.width() > 0.0) && !(shape.height() > 0.0))
        return QRectF(target.center(), QSizeF(0.0, 0.0));
    // The shape is scaled to fill one side of the target, and if the other side then sticks out,
    // both are reduced. A 100 x 80 shape in a 200 x 100 target first gets h = 160, which is too
    // high, so w becomes 100 · 200 / 160 = 125 and h becomes 100.
    double w;
    double h;
    if (shape.width() < shape.height()) {
        w = shape.width() * target.height() / shape.height();
        if (target.width() < w) {
            h = target.height() * target.width() / w;
            w = target.width();
        } else {
            h = target.height();
        }
    } else {
        h = shape.height() * target.width() / shape.width();
        if (target.height() < h) {
            w = target.height() * target.width() / h;
            h = target.height();
        } else {
            w = target.width();
        }
    }
    QRectF result(0.0, 0.0, w, h);
    result.moveCenter(target.center());
    return result;
}

QTransform rectToRectTransform(const QRectF &from, const QRectF &to)
{
    // A polygon made from a QRectF repeats its first corner as a fifth point; mid(0, 4) keeps the
    // four distinct corners, which pair up by index.
    const QPolygonF a(from);
    const QPolygonF b(to);
    QTransform transform;
    QTransform::quadToQuad(a.mid(0, 4), b.mid(0, 4), transform);
    return transform;
}

void fillProfile9(double (&profile)[9])
{
    // At i = 4, a is 0.5 and s is 0.75, which gives √(1 − 0.5625), about 0.661.
    for (int i = 0; i <= 8; ++i) {
        const double a = 1.0 - i / 8.0;
        const double s = 1.0 - a * a;
        profile[i] = std::sqrt(1.0 - s * s);
    }
}

void fillCircleProfile(double (&profile)[101])
{
    // Element 60, for instance, is √(1 − 0.36) = 0.8.
    for (int i = 0; i <= 100; ++i) {
        const double x = i / 100.0;
        profile[i] = std::sqrt(1.0 - x * x);
    }
}
