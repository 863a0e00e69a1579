#pragma once

#include "curves/CubicSegment.h"

#include <QPointF>

class CurveData;

// A walk along a curve by forward differences, n chords per segment: after a segment is loaded
// every point costs six additions. The curve must have at least two nodes and outlive the
// stepper.
//
// A curve of S segments yields S·n + 1 points: P0(0), P0(1/n), …, P0(1), P1(1/n), …, P(S−1)(1),
// each with the point before it in `previous` (for the first, the mirror of node 1 about node 0).
class CurveStepper
{
public:
    CurveStepper(const CurveData &curve, int n, int startNode = 0);

    bool next();
    bool loadSegment();

    int cursor = 0;
    int step = 0;
    QPointF point;
    QPointF previous;
    CubicSegment segment;
    const CurveData *curve = nullptr;
    int n = 1;
    double dt = 1.0;
    double dt2 = 1.0;
    double dt3 = 1.0;
    QPointF p;
    QPointF d1;
    QPointF d2;
    QPointF d3;

private:
    void advance()
    {
        point = p;
        p += d1;
        d1 += d2;
        d2 += d3;
    }
};
