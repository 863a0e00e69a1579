#pragma once

#include <cmath>

#include "curves/CubicSegment.h"
#include "curves/IntervalSet.h"
#include "model/vxGraphics.h"

#include <QColor>
#include <QRectF>

// The evaluator of one curve: its cubic segments and the colours, width and width function the
// painters need, with a cursor on the segment used last. One thread uses one evaluator; queries
// that stay in one segment reuse the cursor, so callers walk parameters in increasing order.
//
// A point of a curve of n segments is addressed by t in [0, n]: the integer part is the segment
// index, the fraction the position u in the segment; an integer t > 0 is the end of segment t − 1.
// Where pointAt finds parameter t on a curve of `count` segments: the segment's index, still to be
// taken modulo count, and the parameter u within it. A t within 1e-4 of the end is the end, a
// whole t the end of the segment before it, and a negative t counts back from the end.
inline int pointSegmentAt(double t, int count, double &u)
{
    if (std::abs(t - count) < 1e-4)
        t = count;
    int k = int(t);
    u = t - k;
    if (u == 0.0 && t > 0.0) {
        --k;
        u = 1.0;
    }
    if (k < -count)
        return 0;
    while (k < 0)
        k += count;
    return k;
}

class CurveSegments
{
public:
    CurveSegments() = default;
    explicit CurveSegments(const vxGraphics &curve);
    explicit CurveSegments(const CubicSegmentList &list);

    // The evaluation queries need count > 0; callers check it first.
    // Inline: the engraving passes call it for every sample.
    QPointF pointAt(double t)
    {
        double u;
        int k = pointSegmentAt(t, count, u);
        if (k != cursorIndex) {
            k %= count;
            cursorIndex = k;
            cursor = segments.at(k);
        }
        return cursor.pointAt(u);
    }
    QPointF tangentAt(double t);
    double angleAt(double t);
    QPointF normalAt(double t, double length);
    // Moves from t0 by `distance` of arc length (negative: backwards) and leaves the parameter
    // reached in t; stops at 0 or at count when the curve ends first.
    void advanceByLength(double t0, double distance, double &t, double tolerance = 0.01);

    // A new open curve of the part between t0 and t1; empty when t0 > t1 in different segments.
    vxGraphics extract(double t0, double t1) const;
    // One new curve per pair of the set; `plain` false gives each piece its share of the width
    // function.
    bool splitByIntervals(const IntervalSet &intervals, QVector<vxGraphics> &out, bool plain) const;
    // Parameters where the curve crosses the whole straight line through p1 and p2.
    bool intersectLine(const QPointF &p1, const QPointF &p2, QVector<double> &out);
    // The nearest point of the curve when closer than maxDistance, which then becomes its distance.
    bool hitSegment(const QPointF &p, double &maxDistance, double &t, QPointF &nearest) const;

    const CubicSegmentList &segmentList() const { return segments; }
    CubicSegmentList segmentsCopy() const { return segments; }
    int segmentCount() const { return count; }

    CubicSegmentList segments;
    CubicSegment cursor;
    int cursorIndex = -1;
    int count = 0;
    QColor penColor;
    QColor brushColor;
    vxGraphics widthFunction;
    QRectF bounds;
    double width = 0.0;
    bool closed = false;
    int tag = 0;

private:
    // Loads segment k mod count into the cursor when it is not there yet.
    void load(int k)
    {
        if (k != cursorIndex) {
            cursorIndex = k;
            int index = k % count;
            if (index < 0)
                index += count;
            cursor = segments.at(index);
        }
    }
    // Splits t into the loaded segment and the local u, the way the tangent queries index.
    double locate(double t);
};
