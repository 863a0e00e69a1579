/*
 * Checks how CurveFitter turns a list of points into a curve of anchors and Bézier controls. Some
 * tests call the single stages, such as smooth, findSplits, accumulate and solveSpan, while others
 * run fit, which takes a tolerance and a smoothing window, and look at the resulting nodes. Inputs
 * are simple shapes whose corners are known beforehand, so split indices and nodes can be compared
 * directly. The last tests cover spans without a solution and input that is empty, not finite or
 * extremely large.
 */
#include "curves/CurveFitter.h"
#include "curves/CurveData.h"
#include "tests/curves/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace CurveTest;

// Runs a complete fit and returns the nodes by value, so they outlive the curve handle that is
// released here.
CurveNodeList fitted(const QVector<QPointF> &points, double tolerance, int window)
{
    CurveFitter fitter(points);
    const vxGraphics curve = fitter.fit(tolerance, window);
    return curveOf(curve)->nodes;
}

TEST(CurveFitter, TwoPointsGiveOneStraightSegment)
{
    const CurveNodeList nodes = fitted({{0, 0}, {5, 0}}, 0.02, 0);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].point(), QPointF(0, 0));
    EXPECT_EQ(nodes[1].point(), QPointF(5, 0));
    EXPECT_EQ(nodes[0].state, A);
    EXPECT_EQ(nodes[1].state, A);
}

TEST(CurveFitter, OnePointComesBackTwice)
{
    CurveFitter fitter({{3, 4}});
    // The only span runs from index 0 to itself. Both of its ends become nodes, so even a single
    // point gives a curve with two nodes.
    EXPECT_EQ(fitter.findSplits(0.02), (std::vector<int>{0, 0}));
    const CurveNodeList nodes = curveOf(fitter.fit(0.02, 0))->nodes;
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].point(), QPointF(3, 4));
    EXPECT_EQ(nodes[1].point(), QPointF(3, 4));
}

TEST(CurveFitter, PointsNearerThanATenthAreDroppedAndSetTheStep)
{
    // 0.05 and 0.0999 from the last kept point go; 0.3 stays and is the smallest spacing.
    CurveFitter fitter({{0, 0}, {0.05, 0}, {0.0999, 0}, {0.3, 0}, {0.3, 1e-13}, {2.3, 0}});
    // Distance is measured from the last point kept, not from the previous one in the input:
    // 0.0999 is compared with 0 and goes. The point 1e-13 away from (0.3, 0) goes too, leaving x =
    // 0, 0.3 and 2.3 with spacings of 0.3 and 2.
    ASSERT_EQ(fitter.points().size(), 3u);
    EXPECT_EQ(fitter.points()[1], QPointF(0.3, 0));
    EXPECT_NEAR(fitter.step(), 0.3, 1e-12);

    CurveFitter coarse({{0, 0}, {4, 0}, {10, 0}});
    EXPECT_EQ(coarse.step(), 1.0); // never above 1
}

TEST(CurveFitter, SmoothingWindows)
{
    const QVector<QPointF> points = {{0, 0}, {1, 4}, {2, 0}, {3, 4}, {4, 0}, {5, 4}, {6, 0}};
    {
        CurveFitter fitter(points);
        fitter.smooth(1); // half of 1 is 0: nothing moves
        EXPECT_EQ(fitter.points()[1], QPointF(1, 4));
    }
    // Both windows halve to 1 in whole numbers, so they must act alike. Each inner point becomes
    // the mean of itself and the next one: (1, 4) and (2, 0) give (1.5, 2). The two end points
    // never move.
    for (int window : {2, 3}) {
        CurveFitter fitter(points);
        fitter.smooth(window);
        const auto &p = fitter.points();
        EXPECT_EQ(p[0], QPointF(0, 0)) << window;
        for (int j = 1; j < 6; ++j) {
            const QPointF expected = (points[j] + points[j + 1]) / 2.0;
            EXPECT_NEAR(p[size_t(j)].x(), expected.x(), 1e-12) << window << " " << j;
            EXPECT_NEAR(p[size_t(j)].y(), expected.y(), 1e-12) << window << " " << j;
        }
        EXPECT_EQ(p[6], QPointF(6, 0)) << window;
    }
    {
        // Window 4: inner points take 4 neighbours, points near the ends fewer.
        CurveFitter fitter(points);
        // Half the window is 2, so point 3 averages points 2 to 5, giving 8 / 4 = 2. Points 1 and
        // 5 have only one neighbour on their outer side and average three points, giving 4 / 3.
        fitter.smooth(4);
        const auto &p = fitter.points();
        EXPECT_NEAR(p[1].y(), (0 + 4 + 0) / 3.0, 1e-12);     // points 0..2
        EXPECT_NEAR(p[3].y(), (4 + 0 + 4 + 0) / 4.0, 1e-12); // points 2..5
        EXPECT_NEAR(p[5].y(), (0 + 4 + 0) / 3.0, 1e-12);     // points 4..6
        EXPECT_EQ(p[6], QPointF(6, 0));
    }
    {
        // A window far wider than the line is bounded by half the point count.
        CurveFitter fitter(points);
        fitter.smooth(1 << 30);
        EXPECT_EQ(fitter.points().size(), 7u);
        EXPECT_EQ(fitter.points()[6], QPointF(6, 0));
    }
}

// A line along y whose x zigzags with legs of four points: below the tolerance it stays one span,
// above it splits at the extremes of x and nowhere else.
QVector<QPointF> zigzagInX(double amplitude)
{
    // One full swing takes eight points: x rises from 0 to the amplitude at phase 4 and falls back
    // to 0. The extremes therefore lie at indices divisible by 4, which the expected splits rely
    // on.
    QVector<QPointF> points;
    for (int i = 0; i <= 24; ++i) {
        const int phase = i % 8;
        const double tri = phase < 4 ? phase / 4.0 : (8 - phase) / 4.0;
        points.append(QPointF(amplitude * tri, 0.5 * i));
    }
    return points;
}

TEST(CurveFitter, ZigzagSplitsOnlyAboveTheTolerance)
{
    {
        CurveFitter fitter(zigzagInX(0.3));
        // Neighbouring points are a little over 0.5 apart, so none is dropped as too near and the
        // split indices are also indices into the input.
        EXPECT_EQ(fitter.findSplits(0.5), (std::vector<int>{0, 24}));
        const CurveNodeList nodes = curveOf(CurveFitter(zigzagInX(0.3)).fit(0.5, 0))->nodes;
        int anchors = 0;
        // Only anchors are counted, because the single span may also carry control nodes.
        for (const CurveNode &node : nodes)
            anchors += node.state == A;
        EXPECT_EQ(anchors, 2);
    }
    {
        CurveFitter fitter(zigzagInX(0.3));
        EXPECT_EQ(fitter.findSplits(0.05), (std::vector<int>{0, 4, 8, 12, 16, 20, 24}));
        const CurveNodeList nodes = curveOf(CurveFitter(zigzagInX(0.3)).fit(0.05, 0))->nodes;
        ASSERT_EQ(nodes.size(), 7); // straight legs: anchors only
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(nodes[i].point(), zigzagInX(0.3)[4 * i]) << i;
    }
}

TEST(CurveFitter, VPolylineGivesExactlyItsThreeCorners)
{
    struct Case
    {
        const char *name;
        double spacing;
    };
    for (const Case &c : {Case{"corners only", 10.0}, Case{"dense", 0.25}, Case{"dense", 1.0}}) {
        QVector<QPointF> points;
        // The small allowance keeps the end point when repeated addition lands slightly above 20.
        // A spacing of 10 gives 3 points and 0.25 gives 81, yet both must reduce to the same three
        // corners.
        for (double x = 0; x <= 20.0 + 1e-9; x += c.spacing)
            points.append(QPointF(x, x <= 10.0 ? x : 20.0 - x));
        const CurveNodeList nodes = fitted(points, 0.02, 0);
        ASSERT_EQ(nodes.size(), 3) << c.name << " " << c.spacing;
        EXPECT_EQ(nodes[0].point(), QPointF(0, 0)) << c.name;
        EXPECT_EQ(nodes[1].point(), QPointF(10, 10)) << c.name;
        EXPECT_EQ(nodes[2].point(), QPointF(20, 0)) << c.name;
        for (const CurveNode &node : nodes)
            EXPECT_EQ(node.state, A) << c.name;
    }
}

TEST(CurveFitter, AnArcBecomesBezierSegmentsThatFollowIt)
{
    QVector<QPointF> points;
    for (int i = 0; i <= 180; ++i) {
        const double a = i * M_PI / 180.0;
        points.append(QPointF(50 * std::cos(a), 50 * std::sin(a)));
    }
    const vxGraphics curve = CurveFitter(points).fit(0.02, 0);
    const CurveData &c = *curveOf(curve);
    EXPECT_EQ(c.nodes.first().point(), points.first());
    EXPECT_EQ(c.nodes.last().point(), points.last());
    EXPECT_LT(c.nodes.size(), 30);
    bool curved = false;
    for (const CurveNode &node : c.nodes)
        curved = curved || node.state == C;
    EXPECT_TRUE(curved);
    // Every point of the fitted curve lies near the circle.
    int index = 0;
    CubicSegment s;
    // Each call fills the segment and moves the index on, and a false result ends the walk. The
    // parameter step of 0.125 is exact in binary, so all nine samples are taken, both ends
    // included.
    while (c.nextSegment(index, s)) {
        for (double u = 0; u <= 1.0; u += 0.125) {
            const QPointF p = s.pointAt(u);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 50.0, 0.2);
        }
    }
}

// Spans whose least squares cannot be solved (one short piece gives two samples) still end at
// their split point, so no corner and not the end goes missing.
TEST(CurveFitter, SpansThatCannotBeSolvedKeepTheirEnds)
{
    // A zigzag of 1.5 long legs (two samples each at step 1): every span fails to solve.
    QVector<QPointF> points;
    for (int i = 0; i <= 6; ++i)
        points.append(QPointF(i * 1.0, (i % 2) ? 1.1 : 0.0));
    CurveFitter fitter(points);
    const std::vector<int> splits = fitter.findSplits(0.02);
    ASSERT_EQ(splits, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // accumulate has to run first, because solveSpan works on what it gathered. Its success does
    // not mean that the span can be solved, as the next check shows.
    ASSERT_TRUE(fitter.accumulate(0, 1));
    QPointF c1, c2;
    EXPECT_FALSE(fitter.solveSpan(c1, c2));

    const CurveNodeList nodes = curveOf(CurveFitter(points).fit(0.02, 0))->nodes;
    ASSERT_EQ(nodes.size(), 7);
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(nodes[i].point(), points[i]) << i;
}

TEST(CurveFitter, BadInputGivesAFiniteCurveQuickly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        QVector<QPointF> points;
        int nodesAtLeast;
    };
    // The long rows would need about 1e12 samples if the line were walked at its step, so the
    // fitter has to limit its work. In the last row, squaring 1e300 overflows a double, and the
    // nodes still have to be finite. The node counts are lower bounds, not exact results.
    const Case cases[] = {
        {"empty", {}, 0},
        {"all NaN", {{nan, 0}, {0, nan}}, 0},
        {"NaN inside", {{0, 0}, {nan, nan}, {5, 0}, {inf, 1}, {10, 0}}, 2},
        {"1e12 long", {{0, 0}, {1e12, 0}, {1e12, 1e12}}, 3},
        {"1e12 long, tiny step", {{0, 0}, {0.2, 0}, {1e12, 1}}, 2},
        {"huge coordinates", {{-1e300, 0}, {1e300, 1e300}, {1e300, -1e300}}, 2},
    };
    for (const Case &c : cases) {
        const vxGraphics curve = CurveFitter(c.points).fit(0.02, 3);
        const CurveNodeList &nodes = curveOf(curve)->nodes;
        EXPECT_GE(nodes.size(), c.nodesAtLeast) << c.name;
        for (const CurveNode &node : nodes) {
            EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y)) << c.name;
        }
    }
}

} // namespace
