#pragma once

#include "curves/CurveNode.h"
#include "model/vxGraphics.h"

#include <QPointF>
#include <QVector>

#include <vector>

// Turns a dense polyline (a pencil line, a traced contour, one side of a variable-width outline)
// into a few cubic Bezier segments: the points are thinned to at least 0.1 apart, optionally
// smoothed by a moving average, split where x, y or the distance to a span's chord turn back by
// more than the tolerance, and each span gets the least-squares cubic with its end points fixed.
//
// A fitter keeps its buffers between uses, so the outline painters refit side after side without
// allocating per point. One thread uses one fitter.
class CurveFitter
{
public:
    CurveFitter() = default;
    explicit CurveFitter(const QVector<QPointF> &points);

    // Points that are not finite are left out; points within 0.1 of the last kept point too.
    void setPoints(const QPointF *points, int count);
    void setPoints(const QVector<QPointF> &points) { setPoints(points.constData(), points.size()); }

    // A new open curve of anchors and Bezier control points. Smoothing works on the fitter's
    // points, so a second call starts from the smoothed ones. No points: an empty curve.
    vxGraphics fit(double tolerance, int window);
    // The same nodes into `out` (cleared first, its capacity kept).
    void fitNodes(double tolerance, int window, CurveNodeList &out);

    // The steps of fit, open for tests and for callers that want the split points.
    void smooth(int window);
    const std::vector<int> &findSplits(double tolerance);
    void splitSpan(double tolerance, int start, int end);
    bool accumulate(int start, int end);
    bool solveSpan(QPointF &control1, QPointF &control2) const;

    const std::vector<QPointF> &points() const { return pts; }
    const std::vector<int> &splits() const { return splitList; }
    double step() const { return sampleStep; }

    // Samples a span may take; longer spans are sampled more sparsely, evenly along their length,
    // so a stroke 1e12 long from a damaged file costs no more than a long honest one.
    static constexpr int MaxSamplesPerSpan = 1 << 20;

private:
    std::vector<QPointF> pts;
    std::vector<QPointF> scratch; // prefix sums of the smoothing
    std::vector<int> splitList;
    double sampleStep = 1.0;

    // The span being fitted: its ends and the moment sums St1..St6, Sx0..Sx3, Sy0..Sy3, in t = k/K.
    QPointF p0;
    QPointF p3;
    double st[7] = {};
    double sx[4] = {};
    double sy[4] = {};
};

// Distance of p from the line through a and b, signed by the side; NaN when a equals b.
double signedDistanceToLine(const QPointF &p, const QPointF &a, const QPointF &b);
