#pragma once

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <QPointF>
#include <QVector>

// Refits a polyline or curve into a few smooth cubic pieces for PostScript output: the curve is
// stepped about `density` times per unit of length (at least 10 steps), and each piece grows one
// step at a time from its start while the cubic through its start, thirds and end leaves and
// arrives in the directions of the curve there (within `tolerance` radians), up to 24 steps.
// Before that, a first or last segment much shorter than its neighbour is merged into it, so
// that a tiny stub at an end does not bend the first or last piece. Curves of three nodes or
// fewer come back unchanged; the result is always open.
//
// The fitter keeps its buffers between calls, so a writer that refits thousands of outlines
// allocates only while its largest outline grows. One thread uses one fitter.
class StrokeOutlineFitter
{
public:
    // The step count is capped for lengths from damaged files (a 1e30-long stroke): at most
    // MaxSteps steps, hence at most MaxSteps / 2 pieces.
    static constexpr int MaxSteps = 1 << 20;
    // Writers that fit many generated outlines also bound the steps by the input: at most this
    // many per input segment (0: no such bound). Normal outlines step about once per input
    // point, far below it.
    int maxStepsPerSegment = 0;
    // Steps that the following fits may take together (negative: no limit); once spent, each fit
    // takes the least number of steps. Writers reset it per stroke, so that one damaged stroke
    // cannot cost minutes.
    qint64 stepBudget = -1;

    // Appends the refitted nodes of the open curve through `nodes` to `out` (anchors and Bezier
    // control points; a three-node input is appended as it is).
    void fit(const CurveNodeList &nodes, double tolerance, double density, CurveNodeList &out);
    // The same for an open polyline of corner points.
    void fitPoints(const QPointF *points, int count, double tolerance, double density,
                   CurveNodeList &out);

private:
    void cleanEnds();
    void refit(double tolerance, double density, CurveNodeList &out);
    void setTolerance(double tolerance);
    // Whether atan2(u) and atan2(v) differ by less than the tolerance, mostly without taking
    // them: the fitter makes two such comparisons per step it tries.
    bool sameDirection(const QPointF &u, const QPointF &v) const;

    double toleranceSet = -1.0;
    double tanBelow = 0.0;
    double tanAbove = 0.0;
    bool quickAngles = false;

    CurveData work;
    CubicSegmentList segments;
};

// A new open curve (black pen, transparent brush) refitted from `curve` as above.
vxGraphics buildStrokeOutline(const vxGraphics &curve, double tolerance, double density);
// The refit of the open polyline of corner points.
vxGraphics buildStrokeOutlineFromPoints(const QVector<QPointF> &points, double tolerance,
                                        double density);
