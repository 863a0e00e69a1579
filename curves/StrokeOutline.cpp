#include "curves/StrokeOutline.h"

#include <algorithm>
#include <cmath>

namespace {

void appendCubic(const CubicSegment &s, CurveNodeList &out)
{
    const int n = out.size();
    out.resize(n + 3);
    CurveNode *node = out.data() + n;
    node[0] = CurveNode(s.control1(), NodeKind::BezierControl);
    node[1] = CurveNode(s.control2(), NodeKind::BezierControl);
    node[2] = CurveNode(s.endPoint(), NodeKind::Anchor);
}

// The point at t of the curve of `count` segments, as CurveSegments::pointAt finds it, read in
// place: the fit's trial points jump from segment to segment, and the evaluator would copy each
// segment it reaches into its cursor.
inline QPointF pointOnSegments(const CubicSegment *segments, int count, double t)
{
    double u;
    const int k = pointSegmentAt(t, count, u);
    return segments[k % count].pointAt(u);
}

// A straight segment is measured by its vector; only curved ones are walked along `chords` chords.
// Vectors whose squares would overflow or underflow are walked as well.
double segmentLength(const CubicSegment &s, double chords)
{
    if (s.kind == CubicSegment::Line && s.a.isNull() && s.b.isNull()) {
        const double square = s.c.x() * s.c.x() + s.c.y() * s.c.y();
        if (square > 1e-290 && square < 1e290)
            return std::sqrt(square);
    }
    return s.length(chords);
}

// Whether points on the segment, and the differences between them, stay far from overflow.
bool modestSegment(const CubicSegment &s)
{
    constexpr double bound = 1e100;
    for (const QPointF &p : {s.a, s.b, s.c, s.d}) {
        if (!(std::abs(p.x()) < bound) || !(std::abs(p.y()) < bound))
            return false;
    }
    return true;
}

} // namespace

void StrokeOutlineFitter::setTolerance(double tolerance)
{
    if (tolerance == toleranceSet)
        return;
    toleranceSet = tolerance;
    // The cross and dot products decide by the tangent of the angle, with a margin far above
    // their rounding (about 1e-15 rad) on either side; closer cases take the exact arctangents.
    constexpr double margin = 1e-11;
    quickAngles = tolerance > 1e3 * margin && tolerance < 1.0;
    if (quickAngles) {
        tanBelow = std::tan(tolerance - margin);
        tanAbove = std::tan(tolerance + margin);
    }
}

inline bool StrokeOutlineFitter::sameDirection(const QPointF &u, const QPointF &v) const
{
    if (quickAngles) {
        const double dot = u.x() * v.x() + u.y() * v.y();
        const double cross = std::abs(u.x() * v.y() - u.y() * v.x());
        // Bounds on the products keep out overflow, and vectors so short that they underflow.
        constexpr double tiny = 1e-280;
        constexpr double huge = 1e280;
        if (dot > tiny && dot < huge && cross < huge) {
            if (cross > dot * tanAbove)
                return false;
            // The fitter compares the two atan2 values themselves, which differ by about 2 pi
            // for directions on either side of the negative x axis: only a pair on one side of
            // an axis through the origin is decided here.
            if (cross < dot * tanBelow &&
                ((u.x() > 0.0 && v.x() > 0.0) || (u.y() > 0.0 && v.y() > 0.0) ||
                 (u.y() < 0.0 && v.y() < 0.0)))
                return true;
        } else if (dot < -tiny && dot > -huge) {
            // More than a right angle apart, however the angles are taken.
            return false;
        }
    }
    return std::abs(std::atan2(u.y(), u.x()) - std::atan2(v.y(), v.x())) < toleranceSet;
}

void StrokeOutlineFitter::fit(const CurveNodeList &nodes, double tolerance, double density,
                              CurveNodeList &out)
{
    // The working copy shares the caller's nodes; nothing here writes them.
    work.nodes = nodes;
    work.closed = false;
    segments.clear();
    int index = 0;
    CubicSegment s;
    while (work.nextSegment(index, s))
        segments.append(s);
    work.nodes = CurveNodeList();
    // A clean-up rebuilds the curve with at least four nodes; an untouched input of three nodes
    // or fewer is handed back as it is.
    if (segments.size() > 2) {
        cleanEnds();
    } else if (nodes.size() <= 3) {
        out.append(nodes);
        return;
    }
    refit(tolerance, density, out);
}

void StrokeOutlineFitter::fitPoints(const QPointF *points, int count, double tolerance,
                                    double density, CurveNodeList &out)
{
    if (count <= 3) {
        for (int i = 0; i < count; ++i)
            out.append(CurveNode(points[i], NodeKind::Anchor));
        return;
    }
    segments.clear();
    segments.resize(count - 1);
    CubicSegment *line = segments.data();
    for (int i = 0; i + 1 < count; ++i, ++line) {
        line->d = points[i];
        line->c = points[i + 1] - points[i];
        line->kind = CubicSegment::Line;
        line->index = i;
    }
    cleanEnds();
    refit(tolerance, density, out);
}

void StrokeOutlineFitter::cleanEnds()
{
    const int n = segments.size();
    if (n <= 2)
        return;
    if (segmentLength(segments.at(1), 10) > 3.0 * segmentLength(segments.at(0), 10)) {
        const CubicSegment &second = segments.at(1);
        const CubicSegment merged =
            cubicThroughPoints(segments.at(0).startPoint(), second.pointAt(1.0 / 3.0),
                               second.pointAt(2.0 / 3.0), second.endPoint());
        segments.removeFirst();
        segments[0] = merged;
    }
    const int m = segments.size();
    if (m >= 2 &&
        segmentLength(segments.at(m - 2), 10) > 3.0 * segmentLength(segments.at(m - 1), 10)) {
        const CubicSegment &before = segments.at(m - 2);
        const CubicSegment merged =
            cubicThroughPoints(before.startPoint(), before.pointAt(1.0 / 3.0),
                               before.pointAt(2.0 / 3.0), segments.at(m - 1).endPoint());
        segments.removeLast();
        segments.last() = merged;
    }
}

void StrokeOutlineFitter::refit(double tolerance, double density, CurveNodeList &out)
{
    const int T = segments.size();
    if (T == 0)
        return;
    double length = 0.0;
    for (const CubicSegment &s : qAsConst(segments))
        length += segmentLength(s, 3);
    const double steps = length * density;
    int N = 10;
    if (std::isfinite(steps))
        N = int(std::max(10.0, std::min(double(MaxSteps), std::floor(steps))));
    if (maxStepsPerSegment > 0)
        N = std::min(
            N, std::max(10, int(std::min<qint64>(MaxSteps, qint64(maxStepsPerSegment) * (T + 1)))));

    if (stepBudget >= 0) {
        N = int(std::max<qint64>(10, std::min<qint64>(N, stepBudget)));
        stepBudget = std::max<qint64>(0, stepBudget - N);
    }
    const CubicSegment *pieces = segments.constData();
    const auto at = [pieces, T](double t) { return pointOnSegments(pieces, T, t); };
    const double perStep = double(T) / N;

    setTolerance(tolerance);
    // Two directions taken by atan2 are never more than 2 pi apart, so under a larger tolerance
    // every cubic fits as long as its points are finite, and only the step limit ends a piece:
    // the trial cubics need not be built.
    bool everyTurnPasses = tolerance > 2.0 * M_PI + 1e-9;
    for (int k = 0; everyTurnPasses && k < T; ++k)
        everyTurnPasses = modestSegment(pieces[k]);
    int a = 0;
    int b = 3;
    bool first = true;
    while (N > a) {
        const double ta = a * perStep;
        const QPointF p0 = at(ta);
        const QPointF leaving = at(ta + 0.001) - p0;
        if (first) {
            out.append(CurveNode(p0, NodeKind::Anchor));
            first = false;
        }
        // The last cubic that passed, kept for when the piece ends there.
        CubicSegment passed;
        int passedEnd = -1;
        int e = b;
        for (;;) {
            const double tb = std::min(b * perStep, double(T));
            bool fits = b - a < 25;
            CubicSegment q;
            if (fits && !everyTurnPasses) {
                const QPointF p3 = at(tb);
                q = cubicThroughPoints(p0, at(ta + (tb - ta) / 3.0), at(ta + 2.0 * (tb - ta) / 3.0),
                                       p3);
                fits = sameDirection(leaving, q.c) &&
                       sameDirection(p3 - at(tb - 0.001), q.pointAt(1.0) - q.pointAt(0.999));
            }
            if (fits) {
                passed = q;
                passedEnd = b;
                if (b + 1 <= N) {
                    ++b;
                    continue;
                }
                e = b;
            } else {
                e = b + 1 <= N ? b - 1 : b;
            }
            break;
        }
        if (e == passedEnd && !everyTurnPasses) {
            appendCubic(passed, out);
        } else {
            const double te = std::min(e * perStep, double(T));
            appendCubic(cubicThroughPoints(p0, at(ta + (te - ta) / 3.0),
                                           at(ta + 2.0 * (te - ta) / 3.0), at(te)),
                        out);
        }
        a = e;
        b = std::min(e + 3, N);
    }
}

vxGraphics buildStrokeOutline(const vxGraphics &curve, double tolerance, double density)
{
    const vxGraphics result = CurveData::create();
    if (!isCurve(curve))
        return result;
    StrokeOutlineFitter fitter;
    CurveData *out = result.as<CurveData>();
    fitter.fit(curve.as<CurveData>()->nodes, tolerance, density, out->nodes);
    out->refresh();
    return result;
}

vxGraphics buildStrokeOutlineFromPoints(const QVector<QPointF> &points, double tolerance,
                                        double density)
{
    const vxGraphics result = CurveData::create();
    StrokeOutlineFitter fitter;
    CurveData *out = result.as<CurveData>();
    fitter.fitPoints(points.constData(), points.size(), tolerance, density, out->nodes);
    out->refresh();
    return result;
}
