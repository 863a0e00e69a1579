#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

// One cubic piece of a curve: P(u) = a·u³ + b·u² + c·u + d for u in [0, 1]. A plain value.
struct CubicSegment
{
    enum Kind { Line = 1, Spline = 2, Cubic = 3 };

    QPointF a;
    QPointF b;
    QPointF c;
    QPointF d;
    // Node where the segment starts; -1 for a derived segment, -2 when the iterator found none.
    int index = -2;
    int kind = 0;

    QPointF pointAt(double u) const { return ((a * u + b) * u + c) * u + d; }
    QPointF startPoint() const { return d; }
    QPointF endPoint() const { return a + b + c + d; }
    // First derivative 3a·u² + 2b·u + c.
    QPointF tangentAt(double u) const { return (3.0 * a * u + 2.0 * b) * u + c; }

    // Bezier control points of the same cubic.
    QPointF control1() const { return d + c / 3.0; }
    QPointF control2() const { return d + 2.0 * c / 3.0 + b / 3.0; }

    // Q(s) = P(u0 + (u1 − u0)·s).
    CubicSegment subSegment(double u0, double u1) const;
    // Exact bounding rectangle: the end points and the extremes of x and y inside the segment.
    QRectF bounds() const;
    // Bernstein forms of the derivatives; equal to the power-form ones.
    QPointF derivative(double u) const;
    QPointF secondDerivative(double u) const;
    double curvatureAt(double u) const;
    // Direction of the derivative, in (−π/2, 3π/2).
    double angleAt(double u) const;
    // The derivative turned to (dy, −dx) and scaled to `length`; (0, 0) where it vanishes.
    QPointF normalAt(double u, double length) const;
    bool hasNaN() const;
    // n == 4: the control polygon length; n < 1: 0; otherwise the polyline through P(k/n),
    // k = 0 … floor(n).
    double length(double n) const;
};
Q_DECLARE_TYPEINFO(CubicSegment, Q_MOVABLE_TYPE);

using CubicSegmentList = QVector<CubicSegment>;

// Roots of qa·u² + qb·u + qc strictly inside (0, 1); the count, the roots in r1 (and r2).
int quadraticRootsInUnit(double qa, double qb, double qc, double &r1, double &r2);

// The cubic through four points at u = 0, 1/3, 2/3 and 1.
CubicSegment cubicThroughPoints(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                const QPointF &p3);

// Start node of the segment that holds curve parameter t.
int curveSegmentIndexAt(const CubicSegmentList &segments, double t);

// Direction of the line from (x2, y2) to (x1, y1).
double lineAngle(double x1, double y1, double x2, double y2);
