/*
 * Copies a curve's segments and drawing attributes out of its CurveData and answers geometric
 * queries from that copy. The tangent, angle and normal queries go through locate, which moves the
 * shared cursor to the wanted segment, so even a query changes the object. Walking by length
 * samples pointAt instead and adds up chords.
 */
#include "curves/CurveSegments.h"

#include "curves/CurveData.h"

#include <cmath>

CurveSegments::CurveSegments(const vxGraphics &curve)
{
    // A null handle leaves the member defaults, with a count of 0, which advanceByLength tests
    // for.
    if (!curve)
        return;
    CurveData *data = curve.as<CurveData>();
    segments = data->segments();
    count = segments.size();
    penColor = data->penColor();
    brushColor = data->brushColor();
    widthFunction = data->widthFunction();
    tag = data->userValue;
    bounds = data->boundingRect();
    width = data->width();
    closed = data->closed;
}

CurveSegments::CurveSegments(const CubicSegmentList &list) : segments(list), count(list.size()) {}

double CurveSegments::locate(double t)
{
    int k = int(t);
    double u = t - k;
    // With t = 2.0, k = 2 and u = 0 become the end of segment 1. Without this, t equal to count
    // would wrap round to segment 0 in load.
    if (u == 0.0 && t > 0.0) {
        --k;
        u = 1.0;
    }
    load(k);
    return u;
}

QPointF CurveSegments::tangentAt(double t)
{
    const double u = locate(t);
    return cursor.tangentAt(u);
}

double CurveSegments::angleAt(double t)
{
    const double u = locate(t);
    return cursor.angleAt(u);
}

QPointF CurveSegments::normalAt(double t, double length)
{
    const double u = locate(t);
    return cursor.normalAt(u, length);
}

void CurveSegments::advanceByLength(double t0, double distance, double &t, double tolerance)
{
    t = t0;
    if (distance == 0.0 || count == 0)
        return;
    QPointF p = pointAt(t0);
    const double target = std::abs(distance);
    double travelled = 0.0;
    // Walk forwards or backwards in parameter steps, halving a step that overshoots.
    const bool forward = distance > 0.0;
    const double end = forward ? double(count) : 0.0;
    double step = forward ? 0.1 : -0.1;
    while (std::abs(travelled - target) > tolerance && (forward ? t < end : t > end)) {
        double r;
        QPointF q;
        double reached;
        // The chord sum never passes the target, and a halved step stays halved. On a straight,
        // evenly parameterised segment of length 10, going 2.5 from t0 = 0 takes two steps of 0.1
        // and one of 0.05, ending near t = 0.25.
        for (;;) {
            r = forward ? std::min(t + step, end) : std::max(t + step, end);
            q = pointAt(r);
            reached = travelled + std::hypot(q.x() - p.x(), q.y() - p.y());
            if (reached <= target)
                break;
            step /= 2.0;
            // A NaN node or a step lost in rounding would never get below the target.
            if (std::abs(step) < 1e-12)
                return;
        }
        t = r;
        p = q;
        travelled = reached;
    }
}
