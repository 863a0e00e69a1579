#pragma once

#include "curves/CurveData.h"
#include "curves/CurveFitter.h"
#include "curves/CurveSegments.h"

#include <QPainterPath>
#include <QVector>

// Builds the closed outline of a curve drawn with a varying width: the curve is walked by forward
// differences, each walk point is pushed out to both sides by half the width that the width
// function gives there (the y of its point at the matching parameter; its x, the side offset, is
// not used), the two sides become curves (fitted, or spline nodes through the points) and the
// outline runs along the left side, across the end, back along the right side and across the
// start.
//
// The builder keeps every buffer between calls: once it has built an outline of some size, the
// next ones up to that size allocate nothing. One thread uses one builder; painters that may run
// on several threads keep one per thread.
class CurveOutlineBuilder
{
public:
    // Caps on the walk, for lengths and counts that come from damaged files: a segment is never
    // walked with more than MaxStepsPerSegment steps, nor a curve with more than about
    // MaxStepsPerCurve (a curve with more segments than that gets one step per segment).
    static constexpr int MaxStepsPerSegment = 10000;
    static constexpr int MaxStepsPerCurve = 1 << 18;

    // About one step per unit of mean segment length, never fewer than 10 steps per segment:
    // int(length / segments) when that is 10 or more, else 10; at most MaxStepsPerSegment. Also
    // 10 for a curve without segments or with a length that is not a number.
    static int stepsPerSegment(double length, int segments);
    // int(steps × scale), at least 1 and at most MaxStepsPerSegment (1 when scale is not a number).
    static int scaledSteps(int steps, double scale);

    // Builds the outline of `curve` walked with `steps` per segment (capped as above). With `fit`
    // the sides are fitted with tolerance 0.02 and no smoothing; else they are spline nodes with
    // their end nodes trimmed. False, with an empty outline, when there is nothing to draw: no
    // segments, fewer than two walk points, or no width function points.
    bool build(const CurveData &curve, const CurveData &widthFunction, int steps, bool fit);
    // The same walk, with the pushed-out points joined by straight lines: for thumbnails, where
    // a step is below a pixel and the side curves would cost most of the painting.
    bool buildPolygon(const CurveData &curve, const CurveData &widthFunction, int steps);

    // The walk alone: the pushed-out points, no side curves and an empty outline, for painters
    // that fill the points themselves and draw no outline.
    bool walk(const CurveData &curve, const CurveData &widthFunction, int steps);

    const QPainterPath &outline() const { return path; }
    // The pushed-out walk points of the last build, in walk order.
    const QVector<QPointF> &leftPoints() const { return left; }
    const QVector<QPointF> &rightPoints() const { return right; }
    // The side curves of the last build, caps included.
    const CurveNodeList &leftSide() const { return sideA.nodes; }
    const CurveNodeList &rightSide() const { return sideB.nodes; }
    // Steps per segment the last build walked with, after the caps.
    int stepsUsed() const { return usedSteps; }

private:
    // The walk that both outlines start with: fills `left` and `right`; false when it gives none.
    bool walkSides(const CurveData &curve, const CurveData &widthFunction, int steps);
    void makeSide(CurveData &side, const QVector<QPointF> &points, bool fit);
    void buildPath();

    QVector<QPointF> left;
    QVector<QPointF> right;
    CurveData sideA;
    CurveData sideB;
    CubicSegmentList reversed;
    CurveFitter fitter;
    QPainterPath path;
    int usedSteps = 0;
};
