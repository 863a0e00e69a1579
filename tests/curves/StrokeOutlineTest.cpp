#include "curves/StrokeOutline.h"
#include "curves/CurveData.h"

#include <gtest/gtest.h>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace StrokeOutlineTestFile {

namespace {

QVector<QPointF> straightLine(int points)
{
    QVector<QPointF> out;
    for (int i = 0; i < points; ++i)
        out.append(QPointF(i, 0.5 * i));
    return out;
}

QVector<QPointF> arc(int points, double radius, double sweep)
{
    QVector<QPointF> out;
    for (int i = 0; i < points; ++i) {
        const double a = sweep * i / (points - 1);
        out.append(QPointF(radius * std::cos(a), radius * std::sin(a)));
    }
    return out;
}

CurveData &curveOf(const vxGraphics &handle)
{
    return *handle.as<CurveData>();
}

} // namespace

TEST(StrokeOutline, ThreeNodesComeBackUnchanged)
{
    const vxGraphics input =
        CurveData::fromPoints({{0, 0}, {5, 1}, {9, -2}}, true, Qt::red, Qt::red);
    const vxGraphics result = buildStrokeOutline(input, 0.001, 1.0);
    ASSERT_EQ(curveOf(result).nodeCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curveOf(result).nodes.at(i).point(), curveOf(input).nodes.at(i).point());
    EXPECT_FALSE(curveOf(result).closed);
}

// Every piece spans at most 24 of the N ≥ 10 steps (25 at the last), each step 1/N of the
// curve; the pieces lie on the line and the ends stay where they were.
TEST(StrokeOutline, AStraightPolylineBecomesAFewPiecesOnTheLine)
{
    const QVector<QPointF> points = straightLine(100);
    const vxGraphics result = buildStrokeOutlineFromPoints(points, 0.001, 1.0);
    const CurveData &c = curveOf(result);
    EXPECT_FALSE(c.closed);
    const CubicSegmentList segments = c.segments();
    const double length = std::hypot(99.0, 49.5);
    const int steps = int(length);
    ASSERT_GE(segments.size(), (steps + 24) / 25);
    EXPECT_LE(segments.size(), steps / 3 + 1);
    EXPECT_EQ(c.nodes.first().point(), points.first());
    EXPECT_NEAR(c.nodes.last().x, points.last().x(), 1e-9);
    EXPECT_NEAR(c.nodes.last().y, points.last().y(), 1e-9);
    for (const CubicSegment &s : segments) {
        const double span = std::hypot(s.endPoint().x() - s.startPoint().x(),
                                       s.endPoint().y() - s.startPoint().y());
        EXPECT_LE(span, 25.0 * length / steps + 1e-6);
        for (double u = 0.0; u <= 1.0; u += 0.125) {
            const QPointF p = s.pointAt(u);
            EXPECT_NEAR(p.y(), 0.5 * p.x(), 1e-6);
        }
    }
}

// Refitted curves follow what they replace: an arc sampled every degree stays within a small
// fraction of its radius.
TEST(StrokeOutline, AnArcIsFollowedClosely)
{
    const double radius = 50.0;
    for (double tolerance : {0.001, 0.05, 1.0}) {
        const vxGraphics result =
            buildStrokeOutlineFromPoints(arc(181, radius, M_PI), tolerance, 4.0);
        for (const CubicSegment &s : curveOf(result).segments()) {
            for (double u = 0.0; u <= 1.0; u += 0.1) {
                const QPointF p = s.pointAt(u);
                EXPECT_NEAR(std::hypot(p.x(), p.y()), radius, 0.05) << tolerance;
            }
        }
    }
}

// A short stub at an end is merged into its neighbour instead of starting a piece of its own.
TEST(StrokeOutline, ShortEndStubsAreMerged)
{
    const QVector<QPointF> points = {{0, 0}, {0.1, 0.3}, {20, 0}, {40, 0}, {60, 0}, {60.1, -0.3}};
    StrokeOutlineFitter fitter;
    CurveNodeList out;
    fitter.fitPoints(points.constData(), points.size(), 10.0, 1.0, out);
    ASSERT_GE(out.size(), 4);
    EXPECT_EQ(out.first().point(), QPointF(0, 0));
    EXPECT_NEAR(out.last().x, 60.1, 1e-9);
    EXPECT_NEAR(out.last().y, -0.3, 1e-9);
}

// Geometry from damaged files: huge or missing coordinates give a bounded curve at once.
TEST(StrokeOutline, HugeAndMissingCoordinatesStayBounded)
{
    const QVector<QVector<QPointF>> inputs = {
        {{0, 0}, {1e30, 0}, {1e30, 1e30}, {0, 1e30}, {5, 5}},
        {{0, 0}, {qQNaN(), 1}, {2, 2}, {3, qInf()}, {4, 4}},
    };
    for (const QVector<QPointF> &points : inputs) {
        StrokeOutlineFitter fitter;
        CurveNodeList out;
        fitter.fitPoints(points.constData(), points.size(), 0.001, 1000.0, out);
        EXPECT_LE(out.size(), 1 + 3 * (StrokeOutlineFitter::MaxSteps / 2 + 1));
        EXPECT_GE(out.size(), 4);
    }
}

// Under a tolerance that no turn can exceed (the contour tracer's 10 radians) only the step limit
// ends a piece. The wave's directions all lie within a right angle of the x axis, so they differ
// by less than pi: a tolerance just under 2 pi, decided by taking every angle, must cut the same
// pieces at the same points.
TEST(StrokeOutline, ATurnBeyondAnyAngleCutsByStepsAsTakingTheAnglesDoes)
{
    QVector<QPointF> wave;
    for (int i = 0; i <= 400; ++i)
        wave.append(QPointF(0.5 * i, 30.0 * std::sin(i / 9.0) + 4.0 * std::sin(i / 1.7)));
    for (double density : {1.0, 3.0}) {
        StrokeOutlineFitter beyond;
        StrokeOutlineFitter measured;
        CurveNodeList fast;
        CurveNodeList taken;
        beyond.fitPoints(wave.constData(), wave.size(), 10.0, density, fast);
        measured.fitPoints(wave.constData(), wave.size(), 2.0 * M_PI - 1e-3, density, taken);
        ASSERT_EQ(fast.size(), taken.size()) << density;
        ASSERT_GT(fast.size(), 4);
        for (int k = 0; k < fast.size(); ++k) {
            EXPECT_EQ(fast.at(k).point(), taken.at(k).point()) << density << " " << k;
            EXPECT_EQ(fast.at(k).state, taken.at(k).state) << density << " " << k;
        }
    }
}

} // namespace StrokeOutlineTestFile
