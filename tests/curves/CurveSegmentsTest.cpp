/*
 * Checks the geometry of curves once a node list has become cubic segments. A segment is held in
 * power form, p(u) = a u³ + b u² + c u + d for u from 0 to 1, and CurveSegments addresses the
 * whole curve by one parameter t that selects a segment and a place on it. The tests go from exact
 * coefficients to points, tangents, bounds, splitting, lengths and stepping. Results are compared
 * with hand-worked values, dense samples or the curve before a change.
 */
#include "curves/CurveSegments.h"
#include "curves/CurveData.h"
#include "curves/CurveStepper.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <vector>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CurveSegmentsTestFile {

namespace {

constexpr int A = NodeKind::Anchor;
constexpr int S = NodeKind::Spline;
constexpr int C = NodeKind::BezierControl;
constexpr int I = NodeKind::Interior;

// d is the start of the segment, c its tangent there, and a + b + c + d its end. In the table
// below, kind is 1 for a line, 2 for a spline and 3 for a cubic given by control or interior
// points.
struct Expected
{
    QPointF a, b, c, d;
    int index;
    int kind;
};

struct SegmentCase
{
    const char *name;
    CurveNodeList nodes;
    bool closed;
    std::vector<Expected> segments;
};

CurveData *curveOf(const vxGraphics &h)
{
    return h.as<CurveData>();
}

vxGraphics makeCurve(const CurveNodeList &nodes, bool closed)
{
    return CurveData::fromNodes(nodes, closed, Qt::black, QColor(0, 0, 0, 0));
}

bool near(const QPointF &p, const QPointF &q, double eps = 1e-9)
{
    return std::abs(p.x() - q.x()) <= eps && std::abs(p.y() - q.y()) <= eps;
}

std::string show(const QPointF &p)
{
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

TEST(CurveSegments, NodeListsGiveTheseCubics)
{
    const QPointF o(0, 0);
    // For Bezier points P0 to P3, c = 3(P1 - P0), b = 3(P0 - 2 P1 + P2) and a = P3 - P0 + 3(P1 -
    // P2), which gives (0, 30), (30, -30) and (-20, 0) in the control case. A spline's tangent at
    // a node is half the vector between its neighbours. Node 0 of the closed spline lies between
    // (10, 10) and (10, 0), so c = (0, -5); in the open one its missing neighbour is mirrored to
    // (-10, 0), so c = (10, 0).
    const std::vector<SegmentCase> cases = {
        {"open anchors",
         {{0, 0, A}, {10, 0, A}, {10, 10, A}},
         false,
         {{o, o, {10, 0}, {0, 0}, 0, 1}, {o, o, {0, 10}, {10, 0}, 1, 1}}},
        {"closed anchors add the way back",
         {{0, 0, A}, {10, 0, A}, {10, 10, A}},
         true,
         {{o, o, {10, 0}, {0, 0}, 0, 1},
          {o, o, {0, 10}, {10, 0}, 1, 1},
          {o, o, {-10, -10}, {10, 10}, 2, 1}}},
        {"open spline mirrors both ends",
         {{0, 0, S}, {10, 0, S}, {20, 10, S}},
         false,
         {{{0, 5}, {0, -5}, {10, 0}, {0, 0}, 0, 2}, {{0, -5}, {0, 10}, {10, 5}, {10, 0}, 1, 2}}},
        {"closed spline wraps its neighbours",
         {{0, 0, S}, {10, 0, S}, {10, 10, S}},
         true,
         {{{-15, 0}, {25, 5}, {0, -5}, {0, 0}, 0, 2},
          {{0, -15}, {-5, 20}, {5, 5}, {10, 0}, 1, 2},
          {{15, 15}, {-20, -25}, {-5, 0}, {10, 10}, 2, 2}}},
        {"anchor beside a spline node is mirrored",
         {{0, 0, A}, {10, 0, S}, {10, 10, A}},
         false,
         {{{-5, 5}, {5, -5}, {10, 0}, {0, 0}, 0, 2}, {{5, -5}, {-10, 10}, {5, 5}, {10, 0}, 1, 2}}},
        {"bezier controls",
         {{0, 0, A}, {0, 10, C}, {10, 10, C}, {10, 0, A}},
         false,
         {{{-20, 0}, {30, -30}, {0, 30}, {0, 0}, 0, 3}}},
        {"interior points",
         {{0, 0, A}, {1, 1, I}, {2, 1, I}, {3, 0, A}},
         false,
         {{{0, 0}, {0, -4.5}, {3, 4.5}, {0, 0}, 0, 3}}},
        {"stray control borrows the wrapped start",
         {{0, 0, A}, {10, 0, A}, {20, 0, C}, {30, 0, A}},
         false,
         // Bezier 10 → (20, 0), (30, 0) → back to node 0.
         {{o, o, {10, 0}, {0, 0}, 0, 1}, {{-40, 0}, {0, 0}, {30, 0}, {10, 0}, 1, 3}}},
        {"control point where a segment should start ends the curve",
         {{0, 0, C}, {10, 0, A}, {20, 0, A}},
         false,
         {}},
        {"a node without a kind ends the curve",
         {{0, 0, A}, {10, 0, A}, {0, 0, 0}, {30, 0, A}},
         false,
         {{o, o, {10, 0}, {0, 0}, 0, 1}}},
    };
    for (const SegmentCase &c : cases) {
        const vxGraphics curve = makeCurve(c.nodes, c.closed);
        const CubicSegmentList list = curveOf(curve)->segments();
        ASSERT_EQ(list.size(), int(c.segments.size())) << c.name;
        for (int i = 0; i < list.size(); ++i) {
            const CubicSegment &s = list.at(i);
            const Expected &e = c.segments[i];
            EXPECT_TRUE(near(s.a, e.a)) << c.name << " #" << i << " a " << show(s.a);
            EXPECT_TRUE(near(s.b, e.b)) << c.name << " #" << i << " b " << show(s.b);
            EXPECT_TRUE(near(s.c, e.c)) << c.name << " #" << i << " c " << show(s.c);
            EXPECT_TRUE(near(s.d, e.d)) << c.name << " #" << i << " d " << show(s.d);
            EXPECT_EQ(s.index, e.index) << c.name << " #" << i;
            EXPECT_EQ(s.kind, e.kind) << c.name << " #" << i;
        }
        // After refresh the stored segmentCount has to agree with the list built above, also when
        // that list is empty.
        curveOf(curve)->refresh();
        EXPECT_EQ(curveOf(curve)->segmentCount, list.size()) << c.name;
    }
}

TEST(CurveSegments, InteriorPointsLieOnTheCubic)
{
    // Interior points are passed at u = 1/3 and u = 2/3, whereas Bezier control points in general
    // lie off the curve.
    const vxGraphics curve = makeCurve({{0, 0, A}, {4, 7, I}, {9, -2, I}, {12, 3, A}}, false);
    CurveSegments eval(curve);
    ASSERT_EQ(eval.count, 1);
    EXPECT_TRUE(near(eval.pointAt(1.0 / 3.0), QPointF(4, 7), 1e-9));
    EXPECT_TRUE(near(eval.pointAt(2.0 / 3.0), QPointF(9, -2), 1e-9));
    EXPECT_TRUE(near(eval.pointAt(1.0), QPointF(12, 3), 1e-9));
}

// An open three-segment curve of anchors (0,0) → (10,0) → (10,10) → (0,10).
vxGraphics openSquare()
{
    return makeCurve({{0, 0, A}, {10, 0, A}, {10, 10, A}, {0, 10, A}}, false);
}

TEST(CurveSegments, ParameterAddressingWrapsAndExtrapolates)
{
    const vxGraphics curve = openSquare();
    CurveSegments eval(curve);
    ASSERT_EQ(eval.count, 3);
    struct Probe
    {
        double t;
        QPointF expected;
    };
    // The expected points follow from cutting t toward zero: 3.5 is segment 3, wrapped to 0, at u
    // = 0.5, and -1.5 is segment -1, wrapped to 2, at u = -0.5. There the line from (10, 10) to
    // (0, 10) is prolonged backwards to (15, 10).
    const Probe probes[] = {
        {0.0, {0, 0}},     {0.5, {5, 0}},
        {2.0, {10, 10}}, // the end of segment 1, not the start of segment 2
        {3.0, {0, 10}},    {3.0 - 0.00005, {0, 10}}, // snaps to the end
        {3.5, {5, 0}},    // beyond the end wraps to segment 0, open or not
        {-0.5, {-5, 0}},  // segment 0 extrapolated
        {-1.5, {15, 10}}, // segment 2 at u = −0.5
        {1.25, {10, 2.5}},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(near(eval.pointAt(p.t), p.expected))
            << "t=" << p.t << " got " << show(eval.pointAt(p.t));
}

TEST(CurveSegments, TangentsAnglesAndNormals)
{
    const vxGraphics curve = openSquare();
    CurveSegments eval(curve);
    // The tangent is the derivative by u and not a unit vector: a side of 10 gives length 10.
    EXPECT_TRUE(near(eval.tangentAt(0.5), QPointF(10, 0)));
    // An integer parameter is the end of the segment before it.
    EXPECT_TRUE(near(eval.tangentAt(1.0), QPointF(10, 0)));
    EXPECT_TRUE(near(eval.tangentAt(1.5), QPointF(0, 10)));
    // The normal is the tangent (x, y) turned to (y, -x) and scaled to the given distance: (10, 0)
    // at distance 2 gives (0, -2), and (0, 10) at distance 3 gives (3, 0).
    EXPECT_TRUE(near(eval.normalAt(0.5, 2.0), QPointF(0, -2)));
    EXPECT_TRUE(near(eval.normalAt(1.0, 2.0), QPointF(0, -2)));
    EXPECT_TRUE(near(eval.normalAt(1.5, 3.0), QPointF(3, 0)));
    EXPECT_NEAR(eval.angleAt(0.5), 0.0, 1e-12);
    EXPECT_NEAR(eval.angleAt(1.5), M_PI_2, 1e-12);
    EXPECT_NEAR(eval.angleAt(2.5), M_PI, 1e-12);

    // A cusp: the derivative vanishes at u = 0.5.
    CubicSegment cusp;
    // Here x' = 1 - 2u is 0 at u = 0.5, and y' is 0 throughout. There is no direction to scale and
    // no speed to divide by, so normal and curvature have to be 0 and not NaN. d is not set
    // because it drops out of derivatives.
    cusp.a = QPointF(0, 0);
    cusp.b = QPointF(-1, 0);
    cusp.c = QPointF(1, 0);
    EXPECT_EQ(cusp.normalAt(0.5, 4.0), QPointF(0, 0));
    EXPECT_EQ(cusp.curvatureAt(0.5), 0.0);
}

TEST(CurveSegments, DerivativesAgreeWithThePowerForm)
{
    QRandomGenerator random(7);
    for (int k = 0; k < 50; ++k) {
        CubicSegment s;
        s.a = QPointF(random.bounded(200.0) - 100, random.bounded(200.0) - 100);
        s.b = QPointF(random.bounded(200.0) - 100, random.bounded(200.0) - 100);
        s.c = QPointF(random.bounded(200.0) - 100, random.bounded(200.0) - 100);
        s.d = QPointF(random.bounded(200.0) - 100, random.bounded(200.0) - 100);
        for (double u = 0.0; u <= 1.0; u += 0.125) {
            EXPECT_TRUE(near(s.derivative(u), s.tangentAt(u), 1e-9));
            EXPECT_TRUE(near(s.secondDerivative(u), 6.0 * s.a * u + 2.0 * s.b, 1e-9));
        }
    }
}

TEST(CurveSegments, BoundsEqualTheBoundsOfDenseSamples)
{
    QRandomGenerator random(11);
    for (int k = 0; k < 200; ++k) {
        const CurveNodeList nodes = {{random.bounded(100.0), random.bounded(100.0), A},
                                     {random.bounded(100.0), random.bounded(100.0), C},
                                     {random.bounded(100.0), random.bounded(100.0), C},
                                     {random.bounded(100.0), random.bounded(100.0), A}};
        // The segment is copied out because the curve and its list are temporaries that end with
        // this statement.
        const CubicSegment s = curveOf(makeCurve(nodes, false))->segments().at(0);
        const QRectF exact = s.bounds();
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        const int samples = 20000;
        // Both ends are sampled, so an extreme at an end point is hit. One inside is missed by at
        // most half a step, 0.000025 in u; with coordinates below 100 that costs less than 1e-6,
        // well within the 1e-4 allowed.
        for (int i = 0; i <= samples; ++i) {
            const QPointF p = s.pointAt(double(i) / samples);
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        // Dense samples never leave the exact box and come within the sampling error of it.
        EXPECT_LE(exact.left(), left + 1e-9);
        EXPECT_GE(exact.right(), right - 1e-9);
        EXPECT_LE(exact.top(), top + 1e-9);
        EXPECT_GE(exact.bottom(), bottom - 1e-9);
        EXPECT_NEAR(exact.left(), left, 1e-4);
        EXPECT_NEAR(exact.right(), right, 1e-4);
        EXPECT_NEAR(exact.top(), top, 1e-4);
        EXPECT_NEAR(exact.bottom(), bottom, 1e-4);
    }
}

TEST(CurveSegments, QuadraticRootsInsideTheUnitInterval)
{
    struct Case
    {
        double qa, qb, qc;
        int count;
        double r1, r2;
    };
    // The roots of qa u² + qb u + qc come smaller first. A double root counts once, and with qa =
    // 0 the equation is solved as a line: 2u - 1 = 0 gives 0.5.
    const Case cases[] = {
        {1, -1, 0.21, 2, 0.3, 0.7}, // (u − 0.3)(u − 0.7)
        {1, -1.3, 0.3, 1, 0.3, 0},  // roots 0.3 and 1.0: 1 is not strictly inside
        {1, -1, 0.25, 1, 0.5, 0},   // double root
        {1, 0, 1, 0, 0, 0},         // no real root
        {0, 2, -1, 1, 0.5, 0},      // linear
        {0, 0, 1, 0, 0, 0},         // constant
        {1, -3, 2, 0, 0, 0},        // roots 1 and 2
    };
    for (const Case &c : cases) {
        double r1 = -9, r2 = -9;
        const int count = quadraticRootsInUnit(c.qa, c.qb, c.qc, r1, r2);
        EXPECT_EQ(count, c.count) << c.qa << " " << c.qb << " " << c.qc;
        if (count >= 1) {
            EXPECT_NEAR(r1, c.r1, 1e-12);
        }
        if (count == 2) {
            EXPECT_NEAR(r2, c.r2, 1e-12);
        }
    }
}

TEST(CurveSegments, SplittingKeepsTheShape)
{
    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        bool closed;
        int segment;
        double u;
        int addedNodes;
    };
    // Two joined cubics take seven nodes where one takes four, hence 3 added nodes for the
    // Beziers. In the closed curve, segment 1 runs from (50, 0) back to the first node.
    const Case cases[] = {
        {"bezier", {{0, 0, A}, {0, 30, C}, {40, 30, C}, {50, 0, A}}, false, 0, 0.3, 3},
        {"second bezier of a closed curve",
         {{0, 0, A}, {0, 30, C}, {40, 30, C}, {50, 0, A}, {60, -20, C}, {-10, -40, C}},
         true,
         1,
         0.61,
         3},
        {"line", {{0, 0, A}, {20, 10, A}, {40, 0, A}}, false, 1, 0.5, 3},
    };
    for (const Case &c : cases) {
        const vxGraphics original = makeCurve(c.nodes, c.closed);
        const vxGraphics split = makeCurve(c.nodes, c.closed);
        curveOf(split)->splitSegment(c.segment, c.u);
        EXPECT_EQ(curveOf(split)->nodes.size(), c.nodes.size() + c.addedNodes) << c.name;
        CurveSegments before(original);
        CurveSegments after(split);
        ASSERT_EQ(after.count, before.count + 1) << c.name;
        double worst = 0.0;
        for (int i = 0; i <= 1000; ++i) {
            const double t = before.count * i / 1000.0;
            // At t = count the index is held at the last segment, with u = 1. Parameters before
            // the split segment stay as they are and later ones move up by one. Within it both
            // parts are stretched to full segments: with c.u = 0.3, u = 0.15 maps to k + 0.5 and u
            // = 0.65 to k + 1 + 0.35 / 0.7 = k + 1.5.
            const int k = std::min(int(t), before.count - 1);
            const double u = t - k;
            double mapped;
            if (k < c.segment)
                mapped = t;
            else if (k > c.segment)
                mapped = t + 1;
            else if (u <= c.u)
                mapped = k + (c.u > 0 ? u / c.u : 0);
            else
                mapped = k + 1 + (u - c.u) / (1 - c.u);
            const QPointF p = before.pointAt(t);
            const QPointF q = after.pointAt(mapped);
            worst = std::max(worst, std::hypot(p.x() - q.x(), p.y() - q.y()));
        }
        EXPECT_LT(worst, 1e-9) << c.name;
    }
}

TEST(CurveSegments, SubSegmentReparametrises)
{
    const CubicSegment s =
        curveOf(makeCurve({{0, 0, A}, {5, 20, C}, {30, -10, C}, {40, 5, A}}, false))
            ->segments()
            .at(0);
    // The part has its own parameter from 0 to 1, so v stands for u = 0.2 + 0.55 v. Its index of
    // -1 marks it as no segment of the curve's own list.
    const CubicSegment part = s.subSegment(0.2, 0.75);
    EXPECT_EQ(part.index, -1);
    EXPECT_EQ(part.kind, 3);
    for (double v = 0.0; v <= 1.0; v += 0.1)
        EXPECT_TRUE(near(part.pointAt(v), s.pointAt(0.2 + 0.55 * v), 1e-9));
}

TEST(CurveSegments, SegmentLengths)
{
    const CubicSegment straight =
        curveOf(makeCurve({{0, 0, A}, {10, 0, C}, {20, 0, C}, {30, 0, A}}, false))
            ->segments()
            .at(0);
    EXPECT_NEAR(straight.length(4), 30.0, 1e-12);
    // The argument sets the step in u: 2.5 means steps of 0.4, of which two fit, so the sum below
    // stops at 0.8 with 24 of 30. With 0.5 no whole step fits and the length is 0.
    EXPECT_EQ(straight.length(0.5), 0.0);
    EXPECT_NEAR(straight.length(2.5), 24.0, 1e-12); // up to u = 0.8

    const vxGraphics bent = makeCurve({{0, 0, A}, {0, 30, C}, {40, 30, C}, {50, 0, A}}, false);
    const CubicSegment curved = curveOf(bent)->segments().at(0);
    // An argument of 4 gives the length of the control polygon, which is an upper limit for the
    // curve. Chords between points on the curve fall short of it, more so with 3 than with 100.
    EXPECT_GT(curved.length(4), curved.length(100));
    EXPECT_GT(curved.length(100), curved.length(3));
    // The control polygon: 30 + 40 + sqrt(100 + 900).
    EXPECT_NEAR(curveOf(bent)->length(4), 70.0 + std::sqrt(1000.0), 1e-12);
    // cachedLength is read right after length(4) and has to hold that result, while measureLength
    // answers with the sum for 3.
    EXPECT_NEAR(curveOf(bent)->cachedLength, 70.0 + std::sqrt(1000.0), 1e-12);
    EXPECT_NEAR(curveOf(bent)->measureLength(), curved.length(3), 1e-12);
}

TEST(CurveSegments, AdvanceByLength)
{
    const vxGraphics curve = openSquare();
    CurveSegments eval(curve);
    struct Case
    {
        double t0, distance, expected;
    };
    // Every side is 10 long and run at even speed, so a distance of 10 is 1 in t: 2.5 - 12 / 10 =
    // 1.3. Past either end t is held at 0 or 3 and does not wrap as it does in pointAt.
    const Case cases[] = {
        {0.0, 5.0, 0.5},   // along the first side
        {0.0, 15.0, 1.5},  // round the corner
        {0.5, 0.0, 0.5},   // nothing to move
        {2.5, -12.0, 1.3}, // backwards round the corner
        {2.0, 50.0, 3.0},  // stops at the end
        {1.0, -50.0, 0.0}, // stops at the start
    };
    for (const Case &c : cases) {
        double t = -1;
        eval.advanceByLength(c.t0, c.distance, t, 0.01);
        EXPECT_NEAR(t, c.expected, 0.0011) << c.t0 << " + " << c.distance;
    }
}

TEST(CurveSegments, ResampledByLengthSpacesNodesEvenly)
{
    // Two lines, 10 and 30 long: equal parameter steps would crowd the short one.
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}, {10, 30, A}}, false);
    const vxGraphics resampled = resampleCurve(curve, 4, QTransform::fromTranslate(100, 0));
    const CurveNodeList &nodes = curveOf(resampled)->nodes;
    // Four steps for each of two segments make 8 steps and 9 nodes. The whole length is 40, so a
    // step is 5, two on the short line and six on the long one. The corner falls on a node, so no
    // chord cuts it and the straight distances below equal the lengths along the curve.
    ASSERT_EQ(nodes.size(), 2 * 4 + 1);
    EXPECT_FALSE(curveOf(resampled)->closed);
    EXPECT_TRUE(near(nodes.first().point(), QPointF(100, 0)));
    EXPECT_TRUE(near(nodes.last().point(), QPointF(110, 30), 1e-9));
    for (int i = 0; i + 1 < nodes.size(); ++i) {
        const double step = std::hypot(nodes[i + 1].x - nodes[i].x, nodes[i + 1].y - nodes[i].y);
        EXPECT_EQ(nodes[i].state, A);
        EXPECT_NEAR(step, 5.0, 1e-6) << i;
    }
}

TEST(CurveStepper, YieldsEveryChordPoint)
{
    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        bool closed;
        int n;
    };
    const Case cases[] = {
        {"straight n=4", {{0, 0, A}, {8, 4, A}}, false, 4},
        {"straight n=1", {{0, 0, A}, {8, 4, A}}, false, 1},
        {"two segments n=2", {{0, 0, A}, {8, 4, A}, {8, 12, A}}, false, 2},
        {"bezier and spline n=7",
         {{0, 0, A}, {0, 30, C}, {40, 30, C}, {50, 0, A}, {70, 10, S}, {90, -5, S}},
         false,
         7},
        {"closed n=3", {{0, 0, A}, {10, 0, A}, {10, 10, A}}, true, 3},
    };
    for (const Case &c : cases) {
        const vxGraphics curve = makeCurve(c.nodes, c.closed);
        CurveSegments eval(curve);
        CurveStepper stepper(*curveOf(curve), c.n, 0);
        std::vector<QPointF> points;
        std::vector<QPointF> previous;
        while (stepper.next()) {
            points.push_back(stepper.point);
            previous.push_back(stepper.previous);
        }
        // A segment adds n points and the start adds one, since a joint between two segments is
        // given once: two segments with n = 2 make 5 points.
        ASSERT_EQ(int(points.size()), eval.count * c.n + 1) << c.name;
        // The first point has no chord behind it, so previous is node 1 mirrored about node 0: (0,
        // 0) and (8, 4) give (-8, -4). In the Bezier case node 1 is the control point (0, 30),
        // which gives (0, -30).
        EXPECT_TRUE(near(previous[0], 2.0 * c.nodes[0].point() - c.nodes[1].point()));
        for (size_t k = 0; k < points.size(); ++k) {
            const double t = double(k) / c.n;
            EXPECT_TRUE(near(points[k], eval.pointAt(t), 1e-9))
                << c.name << " point " << k << " " << show(points[k]);
            if (k > 0) {
                EXPECT_TRUE(near(previous[k], points[k - 1], 1e-9)) << c.name << " " << k;
            }
        }
    }
}

} // namespace

} // namespace CurveSegmentsTestFile
