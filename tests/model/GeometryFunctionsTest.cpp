/*
 * Checks the geometry helpers against results worked out by hand, mostly as tables of cases run
 * through one loop. The helpers that can fail report it in their return value and deliver their
 * numbers through reference arguments, so a test looks at the return value first and reads the
 * numbers only after success. The quad test works the other way round: it builds a point from
 * known parameters and expects to get them back.
 */
#include "model/GeometryFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Forward mapping that quadParameters has to invert. It fixes the corner order: c0 is at (u, v) =
// (0, 0), c1 at (0, 1), c2 at (1, 0) and c3 at (1, 1), so u runs from c0 to c2 and v from c0 to
// c1.
QPointF bilinear(double u, double v, const QPointF &c0, const QPointF &c1, const QPointF &c2,
                 const QPointF &c3)
{
    return (1 - u) * (1 - v) * c0 + (1 - u) * v * c1 + u * (1 - v) * c2 + u * v * c3;
}

} // namespace

TEST(GeometryFunctions, SolveQuadratic)
{
    // Roots beyond count are fillers that the loop does not compare.
    struct Case
    {
        double a, b, c;
        int count;
        double r1, r2;
    };
    const std::vector<Case> cases = {
        {1, -3, 2, 2, 2, 1},  // roots in the order (−b + √D) / 2a, (−b − √D) / 2a
        {-1, 3, -2, 2, 1, 2}, // a negative a swaps them
        {0, 2, -4, 1, 2, 0},  // linear
        {0, 0, 5, 0, 0, 0},   // no equation
        {1, 2, 1, 1, -1, 0},  // double root
        {1, 0, 1, 0, 0, 0},   // no real root
    };
    for (const Case &c : cases) {
        double r1 = 0.0;
        double r2 = 0.0;
        const int count = solveQuadratic(c.a, c.b, c.c, r1, r2);
        ASSERT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c;
        if (count >= 1) {
            EXPECT_DOUBLE_EQ(r1, c.r1) << c.a << " " << c.b << " " << c.c;
        }
        if (count == 2) {
            EXPECT_DOUBLE_EQ(r2, c.r2) << c.a << " " << c.b << " " << c.c;
        }
    }
}

TEST(GeometryFunctions, IntersectLines)
{
    double t = -1.0;
    double s = -1.0;
    // The lines cross at (1, 0): a quarter of the way from x = 0 to 4, and a quarter of the way
    // from y = -1 to 3.
    ASSERT_TRUE(intersectLines({0, 0}, {4, 0}, {1, -1}, {1, 3}, t, s));
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_DOUBLE_EQ(s, 0.25);

    // Beyond the segments: no range check.
    ASSERT_TRUE(intersectLines({0, 0}, {1, 1}, {3, 0}, {3, 1}, t, s));
    // The line y = x meets x = 3 at (3, 3), three lengths along either segment.
    EXPECT_DOUBLE_EQ(t, 3.0);
    EXPECT_DOUBLE_EQ(s, 3.0);

    // Directions (1, 1) and (2, 2) are parallel, and in the next call the first line has no
    // direction at all; both must be refused.
    EXPECT_FALSE(intersectLines({0, 0}, {1, 1}, {0, 1}, {2, 3}, t, s));
    EXPECT_FALSE(intersectLines({0, 0}, {0, 0}, {0, 1}, {2, 3}, t, s));
}

TEST(GeometryFunctions, PointOnSegment)
{
    // The tolerance is a distance, not a share of t: a point about 0.002 past an end still counts
    // and its t is clamped to 0 or 1, while one about 0.01 away is rejected. For a rejected point
    // t is a filler.
    struct Case
    {
        QPointF p, a, b;
        bool on;
        double t;
    };
    const std::vector<Case> cases = {
        {{2, 1}, {0, 0}, {4, 2}, true, 0.5},
        {{0, 3}, {0, 0}, {0, 4}, true, 0.75},        // vertical: t from y
        {{4.002, 2.001}, {0, 0}, {4, 2}, true, 1.0}, // just past the end, clamped
        {{4.01, 2.005}, {0, 0}, {4, 2}, false, 0},   // too far past the end
        {{-0.002, 0}, {0, 0}, {4, 0}, true, 0.0},
        {{2, 0.01}, {0, 0}, {4, 0}, false, 0}, // off the line
        {{1, 1}, {1, 1}, {1, 1}, false, 0},    // degenerate segment
    };
    for (const Case &c : cases) {
        double t = -7.0;
        EXPECT_EQ(pointOnSegment(c.p, c.a, c.b, t), c.on) << c.p.x() << "," << c.p.y();
        if (c.on) {
            EXPECT_NEAR(t, c.t, 1e-12) << c.p.x() << "," << c.p.y();
        }
    }
}

TEST(GeometryFunctions, QuadParametersInvertTheBilinearPatch)
{
    struct Quad
    {
        const char *name;
        QPointF c0, c1, c2, c3;
    };
    const std::vector<Quad> quads = {
        {"unit square", {0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {"general", {10, 10}, {0, 90}, {110, 20}, {120, 100}},
        // u runs along y only: the u formula has nothing to divide by in x.
        {"turned", {0, 0}, {-5, 0}, {0, 8}, {-5, 8}},
        {"trapezoid", {0, 0}, {20, 30}, {100, 0}, {70, 30}},
    };
    for (const Quad &q : quads) {
        for (double u : {0.1, 0.37, 0.5, 0.9}) {
            for (double v : {0.2, 0.5, 0.77}) {
                // The point comes from known u and v, so the inverse must return the same pair,
                // here to within 1e-9.
                const QPointF p = bilinear(u, v, q.c0, q.c1, q.c2, q.c3);
                double gu = -1.0;
                double gv = -1.0;
                ASSERT_TRUE(quadParameters(p, q.c0, q.c1, q.c2, q.c3, gu, gv))
                    << q.name << " " << u << " " << v;
                EXPECT_NEAR(gu, u, 1e-9) << q.name;
                EXPECT_NEAR(gv, v, 1e-9) << q.name;
            }
        }
    }
}

TEST(GeometryFunctions, QuadParametersAtEdgesAndOutside)
{
    const QPointF c0(0, 0), c1(0, 1), c2(1, 0), c3(1, 1);
    double u = -1.0;
    double v = -1.0;
    ASSERT_TRUE(quadParameters({0.5, 0.5}, c0, c1, c2, c3, u, v));
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);

    // A point 0.0005 outside an edge is accepted and its parameter clamped, so v comes back as 0
    // and not -0.0005. Further down, 0.2 outside is too far and fails.
    ASSERT_TRUE(quadParameters({0.3, -0.0005}, c0, c1, c2, c3, u, v));
    EXPECT_DOUBLE_EQ(u, 0.3);
    EXPECT_DOUBLE_EQ(v, 0.0);

    ASSERT_TRUE(quadParameters({1.0005, 0.6}, c0, c1, c2, c3, u, v));
    EXPECT_DOUBLE_EQ(u, 1.0);
    EXPECT_DOUBLE_EQ(v, 0.6);

    EXPECT_FALSE(quadParameters({1.5, 0.5}, c0, c1, c2, c3, u, v));
    EXPECT_FALSE(quadParameters({0.5, -0.2}, c0, c1, c2, c3, u, v));
    // A patch collapsed onto a line maps nothing off that line.
    EXPECT_FALSE(quadParameters({0.5, 0.5}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, u, v));
}

TEST(GeometryFunctions, FitRect)
{
    struct Case
    {
        // The shape is scaled by the smaller of the two side ratios and centred. For 200 x 100 in
        // 100 x 100 the factor is min(0.5, 1) = 0.5, which gives 100 x 50 with (100 - 50) / 2 = 25
        // above it. A shape without size becomes an empty rectangle at the target's centre.
        QRectF shape, target, expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 200, 100}, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {{5, 5, 100, 200}, {0, 0, 100, 100}, {25, 0, 50, 100}},
        {{0, 0, 100, 300}, {10, 10, 20, 100}, {10, 30, 20, 60}}, // tall shape, narrow target
        {{0, 0, 300, 100}, {0, 0, 100, 20}, {20, 0, 60, 20}},    // wide shape, flat target
        {{0, 0, 50, 50}, {0, 0, 80, 40}, {20, 0, 40, 40}},
        {{0, 0, 0, 0}, {0, 0, 80, 40}, {40, 20, 0, 0}},
    };
    for (const Case &c : cases) {
        const QRectF r = fitRect(c.shape, c.target);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST(GeometryFunctions, RectToRectTransformMapsCorners)
{
    // The axes scale independently, x by 20 / 100 = 0.2 and y by 200 / 50 = 4, so the centre (60,
    // 45) lands on (5, 100).
    const QRectF from(10, 20, 100, 50);
    const QRectF to(-5, 0, 20, 200);
    const QTransform t = rectToRectTransform(from, to);
    EXPECT_EQ(t.map(from.topLeft()), to.topLeft());
    EXPECT_EQ(t.map(from.bottomRight()), to.bottomRight());
    const QPointF centre = t.map(from.center());
    EXPECT_NEAR(centre.x(), to.center().x(), 1e-9);
    EXPECT_NEAR(centre.y(), to.center().y(), 1e-9);
}

TEST(GeometryFunctions, Profiles)
{
    double profile[9];
    fillProfile9(profile);
    // With s = 1 - i / 8 these are 1 - (1 - s²)²; for i = 4, s is 0.5 and the value is 1 - 0.75² =
    // 0.4375. They are exact in binary, so the square root is the one rounded step on this side.
    const double squares[9] = {1.0,    0.945068359375, 0.80859375, 0.628662109375,
                               0.4375, 0.261474609375, 0.12109375, 0.031005859375,
                               0.0};
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(profile[i], std::sqrt(squares[i])) << i;

    double circle[101];
    fillCircleProfile(circle);
    EXPECT_DOUBLE_EQ(circle[0], 1.0);
    // Entry i stands for x = i / 100 on a unit circle: sqrt(1 - 0.6²) = 0.8. Both ends are
    // included, hence 101 entries.
    EXPECT_DOUBLE_EQ(circle[60], 0.8);
    EXPECT_DOUBLE_EQ(circle[100], 0.0);
}
