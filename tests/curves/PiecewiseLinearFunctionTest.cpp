/*
 * Checks a function given by sample points that may be appended in any order and are joined by
 * straight lines, with the end segments extended beyond the range. Lookups remember a segment
 * between calls, so the tests mix lookups with appends, clears, jumps and walks in both directions
 * to show that this state never affects a result.
 */
#include "curves/PiecewiseLinearFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Without points the value is 0, and a single point gives its y everywhere; neither counts as
// valid.
TEST(PiecewiseLinearFunctionTest, NoPointsAndOnePoint)
{
    PiecewiseLinearFunction f;
    EXPECT_FALSE(f.isValid());
    for (const double x : {-10.0, 0.0, 3.5})
        EXPECT_EQ(f.value(x), 0) << x;

    f.append(QPointF(2, 5));
    EXPECT_FALSE(f.isValid());
    for (const double x : {-10.0, 2.0, 3.5})
        EXPECT_EQ(f(x), 5) << x;
}

TEST(PiecewiseLinearFunctionTest, InterpolatesAndExtrapolatesUnsortedPoints)
{
    struct Case
    {
        double x;
        double expected;
    };
    // Looked up out of order so that the remembered segment moves both ways and is skipped by
    // the extrapolations.
    const Case cases[] = {{0.5, 1}, {1.5, 3}, {3, 6}, {-1, -2},    {1.5, 3},
                          {0, 0},   {2, 4},   {1, 2}, {0.25, 0.5}, {-3, -6}};
    PiecewiseLinearFunction f;
    f.append(QPointF(2, 4));
    f.append(QPointF(0, 0));
    f.append(QPointF(1, 2));
    EXPECT_TRUE(f.isValid());
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(f.value(c.x), c.expected) << c.x;
}

// The new point changes the last segment to (2, 4) to (3, 0), slope -4, which gives 2 at 2.5 and
// -4 at 4.
TEST(PiecewiseLinearFunctionTest, AppendAfterLookupSortsAgain)
{
    PiecewiseLinearFunction f;
    f.append(QPointF(2, 4));
    f.append(QPointF(0, 0));
    f.append(QPointF(1, 2));
    EXPECT_DOUBLE_EQ(f.value(1.5), 3);
    f.append(QPointF(3, 0));
    EXPECT_DOUBLE_EQ(f.value(2.5), 2);
    EXPECT_DOUBLE_EQ(f.value(0.5), 1);
    EXPECT_DOUBLE_EQ(f.value(4), -4);
}

// Two points are not enough for validity: their y values must differ too. Clearing must also reset
// the y range, or the single point at 7 would still report -2 and 1.
TEST(PiecewiseLinearFunctionTest, ValidityFollowsTheRangeOfY)
{
    PiecewiseLinearFunction f;
    f.append(QPointF(0, 1));
    f.append(QPointF(5, 1));
    EXPECT_FALSE(f.isValid());
    f.append(QPointF(6, -2));
    EXPECT_TRUE(f.isValid());
    EXPECT_EQ(f.minY(), -2);
    EXPECT_EQ(f.maxY(), 1);

    f.clear();
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(f.value(1), 0);
    f.append(QPointF(0, 7));
    EXPECT_EQ(f.minY(), 7);
    EXPECT_EQ(f.maxY(), 7);
}

// The lookup at 9.5 leaves the last of ten segments remembered; after the clear only one segment
// exists, so a kept index would point past the end.
TEST(PiecewiseLinearFunctionTest, ClearForgetsTheRememberedSegment)
{
    PiecewiseLinearFunction f;
    for (int i = 0; i <= 10; ++i)
        f.append(QPointF(i, i * i));
    EXPECT_DOUBLE_EQ(f.value(9.5), 90.5);
    f.clear();
    f.append(QPointF(0, 0));
    f.append(QPointF(1, 10));
    EXPECT_DOUBLE_EQ(f.value(0.5), 5);
    EXPECT_DOUBLE_EQ(f.value(2), 20);
}

// A dense walk forwards and then backwards must agree everywhere with the straight line between
// the two samples around x, whatever segment the previous lookup left behind.
TEST(PiecewiseLinearFunctionTest, MonotonicWalksMatchTheSamples)
{
    PiecewiseLinearFunction f;
    const int samples = 50;
    // Appended from right to left, so the first lookup has to sort.
    for (int i = samples - 1; i >= 0; --i)
        f.append(QPointF(i * 0.5, std::sin(i * 0.3)));
    auto expected = [](double x) {
        // The cap puts the last sample, x = 24.5, in segment 48, since there is no segment 49.
        const int k = std::min(int(std::floor(x / 0.5)), samples - 2);
        const double y0 = std::sin(k * 0.3);
        const double y1 = std::sin((k + 1) * 0.3);
        return y0 + (y1 - y0) * (x - k * 0.5) / 0.5;
    };
    // The step 1/16 is exact in binary, so the sum gathers no error and the walk lands on each
    // sample.
    for (double x = 0; x <= (samples - 1) * 0.5; x += 0.0625)
        ASSERT_NEAR(f.value(x), expected(x), 1e-12) << x;
    for (double x = (samples - 1) * 0.5; x >= 0; x -= 0.0625)
        ASSERT_NEAR(f.value(x), expected(x), 1e-12) << x;
    // Jumps across many segments at once.
    for (const double x : {20.0, 1.0, 23.9, 0.1, 12.3})
        ASSERT_NEAR(f.value(x), expected(x), 1e-12) << x;
}

// The two samples at x = 1 span a segment of zero width, where a slope would divide by zero. Only
// finiteness is required, not a particular value at the step.
TEST(PiecewiseLinearFunctionTest, SamplesAtTheSameXGiveAFiniteStep)
{
    PiecewiseLinearFunction f;
    f.append(QPointF(0, 0));
    f.append(QPointF(1, 0));
    f.append(QPointF(1, 1));
    f.append(QPointF(2, 1));
    for (const double x : {-1.0, 0.5, 1.0, 1.5, 3.0})
        EXPECT_TRUE(std::isfinite(f.value(x))) << x;
}
