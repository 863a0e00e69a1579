#include "curves/CurveOutline.h"

#include "curves/CurveStepper.h"
#include "curves/WidthReader.h"

#include <algorithm>
#include <cmath>

int CurveOutlineBuilder::stepsPerSegment(double length, int segments)
{
    if (segments <= 0)
        return 10;
    const double mean = length / segments;
    // Written so that NaN takes the minimum and an infinite or huge length the cap.
    if (!(mean >= 10.0))
        return 10;
    if (!(mean < double(MaxStepsPerSegment)))
        return MaxStepsPerSegment;
    return int(mean);
}

int CurveOutlineBuilder::scaledSteps(int steps, double scale)
{
    const double scaled = double(steps) * scale;
    if (!(scaled >= 1.0))
        return 1;
    if (!(scaled < double(MaxStepsPerSegment)))
        return MaxStepsPerSegment;
    return int(scaled);
}

bool CurveOutlineBuilder::build(const CurveData &curve, const CurveData &widthFunction, int steps,
                                bool fit)
{
    if (!walkSides(curve, widthFunction, steps))
        return false;
    makeSide(sideA, left, fit);
    makeSide(sideB, right, fit);
    // Straight caps: the left side ends at the right side's end, the right side starts at the
    // left side's start.
    sideA.nodes.append(sideB.nodes.constLast());
    sideB.nodes.prepend(sideA.nodes.constFirst());
    buildPath();
    return true;
}

bool CurveOutlineBuilder::buildPolygon(const CurveData &curve, const CurveData &widthFunction,
                                       int steps)
{
    sideA.nodes.clear();
    sideB.nodes.clear();
    if (!walkSides(curve, widthFunction, steps))
        return false;
    path.moveTo(left.constFirst());
    for (int i = 1; i < left.size(); ++i)
        path.lineTo(left.at(i));
    for (int i = right.size() - 1; i >= 0; --i)
        path.lineTo(right.at(i));
    path.closeSubpath();
    return true;
}

bool CurveOutlineBuilder::walk(const CurveData &curve, const CurveData &widthFunction, int steps)
{
    sideA.nodes.clear();
    sideB.nodes.clear();
    return walkSides(curve, widthFunction, steps);
}

bool CurveOutlineBuilder::walkSides(const CurveData &curve, const CurveData &widthFunction,
                                    int steps)
{
    path.clear();
    left.clear();
    right.clear();
    usedSteps = 0;

    int index = 0;
    int n = 0;
    CubicSegment segment;
    while (curve.nextSegment(index, segment))
        ++n;
    if (n == 0)
        return false;

    // The thickness pass writes one anchor per sample: such a function is read from its nodes,
    // without building thousands of segments for the few hundred reads of an outline.
    WidthReader widths(widthFunction);
    const int m = widths.segmentCount();
    // A width function without segments has no parameter range to divide: a single node gives
    // the width everywhere, no node no width at all.
    if (m == 0 && widthFunction.nodes.isEmpty())
        return false;
    const double constantHalf = m == 0 ? 0.5 * widthFunction.nodes.at(0).y : 0.0;

    const int k =
        std::min(std::clamp(steps, 1, MaxStepsPerSegment), std::max(1, MaxStepsPerCurve / n));
    usedSteps = k;
    const double total = double(n) * k;
    const int capacity = n * k + 1;
    left.reserve(capacity);
    right.reserve(capacity);

    CurveStepper stepper(curve, k);
    if (!stepper.next())
        return false;
    const QPointF first = stepper.point;
    if (!stepper.next())
        return false;
    const QPointF second = stepper.point;

    QPointF previous = 2.0 * first - second;
    int kept = 0;
    auto push = [&](const QPointF &p) {
        const QPointF b = previous - p;
        previous = p;
        // Not hypot: it is a tenth of the whole build, and a length that overflows is skipped
        // like any other that is not a finite number.
        const double d = std::sqrt(b.x() * b.x() + b.y() * b.y());
        // Repeated walk points give one sample; points that are not numbers give none.
        if (!(d > 0.0) || !std::isfinite(d))
            return;
        double h = constantHalf;
        if (m > 0)
            h = 0.5 * widths.widthAt(std::min(double(kept) * m / total, double(m)));
        if (!std::isfinite(h))
            h = 0.0;
        const QPointF o = b / d * h;
        left.append(p + QPointF(-o.y(), o.x()));
        right.append(p + QPointF(o.y(), -o.x()));
        ++kept;
    };
    push(first);
    push(second);
    while (stepper.next())
        push(stepper.point);
    return !left.isEmpty();
}

void CurveOutlineBuilder::makeSide(CurveData &side, const QVector<QPointF> &points, bool fit)
{
    if (fit) {
        fitter.setPoints(points);
        fitter.fitNodes(0.02, 0, side.nodes);
        return;
    }
    side.nodes.clear();
    for (const QPointF &p : points)
        side.nodes.append(CurveNode(p, NodeKind::Spline));
    side.trimEndNodes();
}

void CurveOutlineBuilder::buildPath()
{
    // The left side's path, then the right side's reversed and joined to it by a line, as
    // QPainterPath::connectPath would, without the two temporary paths.
    path.reserve(3 * (sideA.nodes.size() + sideB.nodes.size()) + 4);
    path.moveTo(sideA.nodes.constFirst().point());
    int index = 0;
    CubicSegment s;
    while (sideA.nextSegment(index, s))
        path.cubicTo(s.control1(), s.control2(), s.endPoint());
    reversed.clear();
    index = 0;
    while (sideB.nextSegment(index, s))
        reversed.append(s);
    if (reversed.isEmpty())
        return;
    path.lineTo(reversed.constLast().endPoint());
    for (int i = reversed.size() - 1; i >= 0; --i) {
        const CubicSegment &r = reversed.at(i);
        path.cubicTo(r.control2(), r.control1(), r.startPoint());
    }
}
