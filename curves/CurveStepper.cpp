/*
 * Walks a curve by forward differences: loadSegment turns a cubic's coefficients into starting
 * differences, and next adds them up, one point per call, until nextSegment has no more to give.
 */
#include "curves/CurveStepper.h"

#include "curves/CurveData.h"

CurveStepper::CurveStepper(const CurveData &walked, int steps, int startNode)
    : cursor(startNode), curve(&walked), n(steps < 1 ? 1 : steps)
{
    dt = 1.0 / n;
    dt2 = dt * dt;
    dt3 = dt2 * dt;
    if (walked.nodes.size() >= 2)
        previous = 2.0 * walked.nodes.at(0).point() - walked.nodes.at(1).point();
}

bool CurveStepper::loadSegment()
{
    if (!curve->nextSegment(cursor, segment))
        return false;
    const QPointF &a3 = segment.a;
    const QPointF &a2 = segment.b;
    const QPointF &a1 = segment.c;
    // These are the third, second and first differences at u = 0 for a step of dt, so they hold
    // for this segment alone.
    d3 = 6.0 * a3 * dt3;
    d2 = 2.0 * a2 * dt2 + 6.0 * a3 * dt3;
    d1 = a1 * dt + a2 * dt2 + a3 * dt3;
    p = segment.d;
    return true;
}

bool CurveStepper::next()
{
    // With n = 2, step 3 loads the second segment, and the extra advance skips its start, already
    // given as the first segment's end. n = 1 needs its own test because step % 1 is never 1.
    if ((step % n == 1 || n == 1) && step > n) {
        if (!loadSegment())
            return false;
        previous = point;
        advance();
    } else if (step == 0) {
        if (!loadSegment())
            return false;
        // The first point's predecessor is the mirrored node set up at construction.
        point = previous;
    }
    previous = point;
    advance();
    ++step;
    return true;
}
