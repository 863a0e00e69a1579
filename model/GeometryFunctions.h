#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cmath>

// Whether both coordinates of the point are finite numbers.
inline bool isFinitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Whether every coordinate of the rectangle is a finite number.
inline bool isFiniteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// Roots of a·x² + b·x + c = 0: the count (0, 1 or 2). Two roots come as (−b + √D) / 2a, then
// (−b − √D) / 2a; a linear equation (a = 0) gives its one root in r1.
int solveQuadratic(double a, double b, double c, double &r1, double &r2);

// Solves p1 + t·(p2 − p1) = p3 + s·(p4 − p3); false for parallel lines. t and s are not limited to
// the segments.
bool intersectLines(const QPointF &p1, const QPointF &p2, const QPointF &p3, const QPointF &p4,
                    double &t, double &s);

// Whether p lies on the segment a–b within 0.001, with t its parameter along the segment (clamped
// to [0, 1]); false for a degenerate segment.
bool pointOnSegment(const QPointF &p, const QPointF &a, const QPointF &b, double &t);

// Inverse of the bilinear patch Q(u, v) = (1−u)(1−v)·c0 + (1−u)v·c1 + u(1−v)·c2 + uv·c3: the (u, v)
// of point p, clamped to the unit square. False when p lies outside the patch by more than 0.001
// in u or v.
bool quadParameters(const QPointF &p, const QPointF &c0, const QPointF &c1, const QPointF &c2,
                    const QPointF &c3, double &u, double &v);

// The largest rectangle with the aspect ratio of `shape`, centred in `target`.
QRectF fitRect(const QRectF &shape, const QRectF &target);

// The transform that maps rectangle `from` onto `to`, corner to corner.
QTransform rectToRectTransform(const QRectF &from, const QRectF &to);

// Cross-section of a rounded stroke end: element i = √(1 − (1 − (1 − i/8)²)²), from 1 down to 0.
void fillProfile9(double (&profile)[9]);

// Quarter circle: element i = √(1 − (i/100)²), from 1 down to 0.
void fillCircleProfile(double (&profile)[101]);
