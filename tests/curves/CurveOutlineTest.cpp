/*
 * Checks how a curve and a width function, itself a curve, become a filled outline. The builder
 * walks the curve's segments in a given number of steps and pushes points out to the left and
 * right by half the local width. It then joins them into one closed path, through fitted or spline
 * sides or as a plain polygon. In these coordinates a line running towards positive x has its left
 * side at negative y. Results stay in the builder, so they are read after a build and before the
 * next one.
 */
#include "curves/CurveOutline.h"
#include "tests/curves/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace CurveTest;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The y values are full widths and x is the position along the curve, from 0 at its start to 1 at
// its end.
vxGraphics widthLine(double start, double end)
{
    return makeCurve({{0, start, A}, {1, end, A}}, false);
}

TEST(CurveOutline, StepsPerSegmentFollowTheMeanSegmentLength)
{
    constexpr int cap = CurveOutlineBuilder::MaxStepsPerSegment;
    struct Case
    {
        double length;
        int segments;
        int steps;
    };
    // The mean length is cut to a whole number and kept between 10 and cap: 25.9 * 2 over 2
    // segments gives 25, while 4.7 is raised to 10. NaN, negative lengths and segment counts of
    // zero or less fall to 10 too.
    const Case cases[] = {
        {4.7 * 3, 3, 10}, {25.9 * 2, 2, 25}, {100, 1, 100}, {5, 1, 10},
        {10, 1, 10},      {nan, 1, 10},      {inf, 1, cap}, {1e12, 1, cap},
        {-inf, 1, 10},    {100, 0, 10},      {-5, 1, 10},   {1e12, -3, 10},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CurveOutlineBuilder::stepsPerSegment(c.length, c.segments), c.steps)
            << c.length << " over " << c.segments;
    }
    struct Scaled
    {
        int steps;
        double scale;
        int result;
    };
    // Here the lower bound is 1, not 10: 25 * 0.25 = 6.25 gives 6, and a tiny, negative or NaN
    // scale still leaves one step.
    const Scaled scaled[] = {{25, 0.25, 6}, {25, 1.0, 25},  {10, 0.01, 1},   {25, nan, 1},
                             {25, -1, 1},   {25, inf, cap}, {25, 1e12, cap}, {cap, 2.0, cap}};
    for (const Scaled &s : scaled) {
        EXPECT_EQ(CurveOutlineBuilder::scaledSteps(s.steps, s.scale), s.result)
            << s.steps << " × " << s.scale;
    }
}

TEST(CurveOutline, ConstantWidthGivesSidesAtHalfTheWidth)
{
    const vxGraphics line = makeCurve({{0, 0, A}, {100, 0, A}}, false);
    const vxGraphics width = widthLine(4, 4);
    for (bool fit : {false, true}) {
        CurveOutlineBuilder builder;
        ASSERT_TRUE(builder.build(*curveOf(line), *curveOf(width), 100, fit));
        EXPECT_EQ(builder.stepsUsed(), 100);
        ASSERT_EQ(builder.leftPoints().size(), 101);
        for (int i = 0; i <= 100; ++i) {
            EXPECT_NEAR(builder.leftPoints()[i].x(), i, 1e-9);
            EXPECT_NEAR(builder.leftPoints()[i].y(), -2, 1e-12);
            EXPECT_NEAR(builder.rightPoints()[i].y(), 2, 1e-12);
        }
        // Fitted sides end in straight caps; spline sides round them a little past the ends.
        if (fit) {
            const QRectF box = builder.outline().boundingRect();
            EXPECT_NEAR(box.left(), 0, 1e-9);
            EXPECT_NEAR(box.right(), 100, 1e-9);
            EXPECT_NEAR(box.top(), -2, 1e-9);
            EXPECT_NEAR(box.bottom(), 2, 1e-9);
        }
        EXPECT_TRUE(builder.outline().contains(QPointF(50, 1.9)));
        EXPECT_FALSE(builder.outline().contains(QPointF(50, 2.1)));
    }
}

TEST(CurveOutline, FittedSidesAreAnchorsAndUnfittedSidesSplineNodes)
{
    const vxGraphics line = makeCurve({{0, 0, A}, {100, 0, A}}, false);
    const vxGraphics width = widthLine(4, 4);
    CurveOutlineBuilder builder;
    ASSERT_TRUE(builder.build(*curveOf(line), *curveOf(width), 100, true));
    // Straight sides fit into one segment each; the caps add the other side's end.
    ASSERT_EQ(builder.leftSide().size(), 3);
    EXPECT_EQ(builder.leftSide()[0].point(), QPointF(0, -2));
    EXPECT_EQ(builder.leftSide()[1].point(), QPointF(100, -2));
    EXPECT_EQ(builder.leftSide()[2].point(), QPointF(100, 2));
    // The right side begins at the left side's start, (0, -2), just as the left side finishes at
    // (100, 2); these shared points close the ends.
    ASSERT_EQ(builder.rightSide().size(), 3);
    EXPECT_EQ(builder.rightSide()[0].point(), QPointF(0, -2));
    EXPECT_EQ(builder.rightSide()[1].point(), QPointF(0, 2));

    // The same builder is used again: the count below holds only if build() drops the sides of the
    // previous run.
    ASSERT_TRUE(builder.build(*curveOf(line), *curveOf(width), 100, false));
    // 101 spline nodes, the near-end nodes kept (they are evenly spaced), plus the caps.
    EXPECT_EQ(builder.leftSide().size(), 102);
    EXPECT_EQ(builder.leftSide()[50].state, S);
}

TEST(CurveOutline, WidthFollowsTheWidthFunctionAlongTheCurve)
{
    const vxGraphics line = makeCurve({{0, 0, A}, {50, 0, A}, {100, 0, A}}, false);
    const vxGraphics width = widthLine(2, 6);
    CurveOutlineBuilder builder;
    // Two segments of 10 steps give 21 samples. The width runs over the whole curve, not per
    // segment: at j = 10, the middle node, it is 2 + 4 * 10 / 20 = 4, so y is 2.
    ASSERT_TRUE(builder.build(*curveOf(line), *curveOf(width), 10, false));
    const QVector<QPointF> &right = builder.rightPoints();
    ASSERT_EQ(right.size(), 21);
    for (int j = 0; j <= 20; ++j)
        EXPECT_NEAR(right[j].y(), 0.5 * (2 + 4 * j / 20.0), 1e-12) << j;
}

TEST(CurveOutline, RepeatedWalkPointsGiveOneSample)
{
    // The middle segment has no length: its ten walk points repeat its start.
    const vxGraphics line = makeCurve({{0, 0, A}, {10, 0, A}, {10, 0, A}, {20, 0, A}}, false);
    const vxGraphics width = widthLine(0, 30);
    CurveOutlineBuilder builder;
    ASSERT_TRUE(builder.build(*curveOf(line), *curveOf(width), 10, false));
    // Three segments of 10 steps walk 31 points; the ten repeats are dropped, as they give no
    // direction to push a point along, which leaves 21.
    ASSERT_EQ(builder.leftPoints().size(), 21);
    // The width parameter advanced only with the kept points: the last is at 20/30 of W.
    EXPECT_NEAR(builder.rightPoints().last().y(), 0.5 * 30 * 20 / 30.0, 1e-9);
    EXPECT_EQ(builder.rightPoints().last().x(), 20);
}

TEST(CurveOutline, BadCurvesAndWidthFunctionsDrawNothingOrStayFinite)
{
    struct Case
    {
        const char *name;
        CurveNodeList curve;
        CurveNodeList width;
        int steps;
        bool built;
    };
    const CurveNodeList line = {{0, 0, A}, {100, 0, A}};
    const CurveNodeList w4 = {{0, 4, A}, {1, 4, A}};
    // A NaN node spoils the segments that touch it: in the middle of three nodes it leaves none,
    // at the end the first segment remains. A width function of one node still gives a width, one
    // without nodes does not.
    const Case cases[] = {
        {"one-node curve", {{1, 1, A}}, w4, 10, false},
        {"no nodes", {}, w4, 10, false},
        {"width function without nodes", line, {}, 10, false},
        {"width function of one node", line, {{0, 4, A}}, 10, true},
        {"NaN widths", line, {{0, nan, A}, {1, 4, A}}, 10, true},
        {"infinite widths", line, {{0, inf, A}, {1, -inf, A}}, 10, true},
        {"NaN node", {{0, 0, A}, {nan, 5, A}, {10, 0, A}}, w4, 10, false},
        {"NaN node at the end", {{0, 0, A}, {10, 0, A}, {nan, 0, A}}, w4, 10, true},
        {"1e12 long", {{0, 0, A}, {1e12, 0, A}}, w4, 1 << 30, true},
        {"negative steps", line, w4, -5, true},
        {"two anchors on one point", {{3, 3, A}, {3, 3, A}}, w4, 10, false},
    };
    for (const Case &c : cases) {
        const vxGraphics curve = makeCurve(c.curve, false);
        const vxGraphics width = makeCurve(c.width, false);
        for (bool fit : {false, true}) {
            CurveOutlineBuilder builder;
            EXPECT_EQ(builder.build(*curveOf(curve), *curveOf(width), c.steps, fit), c.built)
                << c.name;
            EXPECT_LE(builder.stepsUsed(), CurveOutlineBuilder::MaxStepsPerSegment) << c.name;
            // A failed build has to leave an empty path, so a caller that ignores the result draws
            // nothing.
            EXPECT_EQ(builder.outline().isEmpty(), !c.built) << c.name;
            for (const QPointF &p : builder.leftPoints())
                ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << c.name;
        }
    }
}

TEST(CurveOutline, StepsAreCappedPerCurve)
{
    CurveNodeList nodes;
    for (int i = 0; i <= 1000; ++i)
        nodes.append(CurveNode(i * 1000.0, 0, A));
    const vxGraphics curve = makeCurve(nodes, false);
    const vxGraphics width = widthLine(1, 1);
    CurveOutlineBuilder builder;
    // At 1000 steps for each of the 1000 segments there would be a million samples. The limit for
    // the whole curve is shared out evenly among the segments instead.
    ASSERT_TRUE(builder.build(*curveOf(curve), *curveOf(width), 1000, false));
    EXPECT_EQ(builder.stepsUsed(), CurveOutlineBuilder::MaxStepsPerCurve / 1000);
    EXPECT_LE(builder.leftPoints().size(), CurveOutlineBuilder::MaxStepsPerCurve + 1);
}

} // namespace

TEST(CurveOutline, PolygonOutlineJoinsTheSamePushedOutPoints)
{
    const vxGraphics line =
        CurveData::fromPoints({QPointF(0, 0), QPointF(100, 0)}, false, Qt::black, Qt::black);
    const vxGraphics width =
        CurveData::fromPoints({QPointF(0, 4), QPointF(1, 4)}, false, Qt::black, Qt::black);
    CurveOutlineBuilder builder;
    ASSERT_TRUE(builder.buildPolygon(*line.as<CurveData>(), *width.as<CurveData>(), 10));
    const QPainterPath &outline = builder.outline();
    // Along the left side, back along the right side, closed.
    const int points = builder.leftPoints().size();
    ASSERT_EQ(points, 11);
    // Eleven points per side make 22 elements, and closing the path adds a line back to the start.
    // The right side is stored in reverse: its point 0 is element 21, its point 10 element 11.
    ASSERT_EQ(outline.elementCount(), 2 * points + 1);
    for (int i = 0; i < points; ++i) {
        EXPECT_EQ(QPointF(outline.elementAt(i)), builder.leftPoints().at(i));
        EXPECT_EQ(QPointF(outline.elementAt(2 * points - 1 - i)), builder.rightPoints().at(i));
    }
    EXPECT_EQ(outline.boundingRect(), QRectF(0, -2, 100, 4));
}
