#include "curves/CurveIntersections.h"
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CurveIntersectionsTestFile {

namespace {

vxGraphics polyline(const QVector<QPointF> &points, bool closed = false)
{
    vxGraphics curve = CurveData::fromPoints(points, closed, Qt::black, QColor(0, 0, 0, 0));
    curve.as<CurveData>()->refresh();
    return curve;
}

CurveData *curveOf(const vxGraphics &h)
{
    return h.as<CurveData>();
}

} // namespace

TEST(CurveIntersections, LineCrossingsTable)
{
    const QVector<QPointF> hook = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case
    {
        const char *name;
        bool closed;
        QPointF p1, p2;
        std::vector<double> expected; // parameters; the points must lie on the line
    };
    const std::vector<Case> cases = {
        {"vertical through the middle", false, {5, -1}, {5, 11}, {0.5, 2.5}},
        // The whole straight line counts, not only the stretch from p1 to p2.
        {"short stretch near the bottom", false, {5, -1}, {5, 0.5}, {0.5, 2.5}},
        {"reversed direction", false, {5, 11}, {5, -1}, {0.5, 2.5}},
        {"horizontal", false, {-1, 4}, {11, 4}, {1.4}},
        {"closed square", true, {-1, 4}, {11, 4}, {1.4, 3.6}},
        // Touches only the corner (10, 0): a point on the line is on the positive side.
        {"corner touch", true, {0, -10}, {20, 10}, {}},
        {"cuts the corner", true, {0, -9}, {20, 11}, {0.9, 1.1}},
        {"far stretch", false, {50, 50}, {60, 80}, {}},
    };
    for (const Case &c : cases) {
        CurveSegments evaluator(polyline(hook, c.closed));
        QVector<double> out;
        EXPECT_EQ(evaluator.intersectLine(c.p1, c.p2, out), !c.expected.empty()) << c.name;
        ASSERT_EQ(out.size(), int(c.expected.size())) << c.name;
        const QLineF line(c.p1, c.p2);
        for (int i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i], c.expected[size_t(i)], 1e-4) << c.name << i;
            const QPointF q = evaluator.pointAt(out[i]);
            const double cross = (q.x() - c.p1.x()) * (c.p2.y() - c.p1.y()) -
                                 (q.y() - c.p1.y()) * (c.p2.x() - c.p1.x());
            EXPECT_LT(std::abs(cross) / line.length(), 1e-3) << c.name << i;
        }
    }
}

TEST(CurveIntersections, LineCrossingsOfACurvedSegment)
{
    // A half-circle-like arch crossed twice by a horizontal line inside one segment.
    CurveNodeList nodes = {{0, 0, NodeKind::Anchor},
                           {0, 20, NodeKind::BezierControl},
                           {20, 20, NodeKind::BezierControl},
                           {20, 0, NodeKind::Anchor}};
    vxGraphics arch = CurveData::fromNodes(nodes, false, Qt::black, Qt::transparent);
    CurveSegments evaluator(arch);
    QVector<double> out;
    ASSERT_TRUE(evaluator.intersectLine({-5, 10}, {25, 10}, out));
    ASSERT_EQ(out.size(), 2);
    for (double t : out)
        EXPECT_NEAR(evaluator.pointAt(t).y(), 10.0, 1e-3);
    EXPECT_LT(out[0], 0.5);
    EXPECT_GT(out[1], 0.5);
}

TEST(CurveIntersections, LineCrossingsEndOnBrokenSegments)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CubicSegment good;
    good.c = QPointF(10, 0);
    good.kind = CubicSegment::Line;
    CubicSegment broken = good;
    broken.d = QPointF(10, nan);
    CurveSegments evaluator(CubicSegmentList{good, broken, good});
    QVector<double> out;
    evaluator.intersectLine({5, -1}, {5, 1}, out);
    EXPECT_LE(out.size(), 64);
    QVector<double> none;
    EXPECT_FALSE(CurveSegments().intersectLine({0, 0}, {1, 1}, none));
}

TEST(CurveIntersections, NearestPointSearch)
{
    const CubicSegmentList line = curveOf(polyline({{0, 0}, {10, 0}}))->segments();
    double u = -1;
    QPointF nearest;
    EXPECT_NEAR(nearestPoint(line[0], {3.14, 2}, u, nearest, 0.01), std::hypot(0.04, 2), 1e-9);
    EXPECT_NEAR(u, 0.31, 1e-12);
    EXPECT_EQ(nearest, line[0].pointAt(u));

    // A finer precision takes a third pass.
    nearestPoint(line[0], {3.14, 2}, u, nearest, 0.001);
    EXPECT_NEAR(u, 0.314, 1e-12);

    // Before the start: the start itself, with its point written.
    nearest = QPointF(99, 99);
    EXPECT_NEAR(nearestPoint(line[0], {-3, 4}, u, nearest, 0.1), 5.0, 1e-12);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(nearest, QPointF(0, 0));

    // A precision of zero must not refine forever.
    EXPECT_NEAR(nearestPoint(line[0], {7, 1}, u, nearest, 0.0), 1.0, 1e-9);
}

TEST(CurveIntersections, HitSegmentLowersTheLimit)
{
    CurveSegments evaluator(polyline({{0, 0}, {10, 0}, {10, 10}}));
    double limit = 2.0;
    double t = -1.0;
    QPointF nearest;
    EXPECT_TRUE(evaluator.hitSegment({9, 4.02}, limit, t, nearest));
    EXPECT_NEAR(limit, 1.0, 1e-3);
    EXPECT_NEAR(t, 1.4, 1e-2);
    EXPECT_NEAR(nearest.x(), 10.0, 1e-12);

    // Farther than the lowered limit: nothing changes.
    const double before = limit;
    EXPECT_FALSE(evaluator.hitSegment({5, 3}, limit, t, nearest));
    EXPECT_EQ(limit, before);
    EXPECT_NEAR(t, 1.4, 1e-2);
}

TEST(CurveIntersections, DistanceToACurve)
{
    vxGraphics curve = polyline({{0, 0}, {10, 0}, {10, 10}});
    const CurveData *c = curveOf(curve);
    struct Case
    {
        QPointF p;
        double tolerance;
        double expected;
    };
    const std::vector<Case> cases = {
        {{5, 1}, 3, 1},   // inside the bounds, near the first segment
        {{5, 5}, 3, 3},   // inside the bounds, farther than the tolerance
        {{5, -2}, 3, 2},  // outside the bounds, near
        {{30, 30}, 3, 3}, // far outside
        {{12, 12}, 5, std::hypot(2, 2)},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(c->distanceTo(k.p, k.tolerance), k.expected, 1e-9) << k.p.x() << k.p.y();

    vxGraphics lone = polyline({{1, 1}});
    EXPECT_EQ(curveOf(lone)->distanceTo({1, 1}, 4.0), 4.0);
}

TEST(CurveIntersections, HitTestDistance)
{
    vxGraphics open = polyline({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(curveOf(open)->hitTestDistance({9, 5}, 2));
    EXPECT_FALSE(curveOf(open)->hitTestDistance({5, 5}, 2));
    EXPECT_TRUE(curveOf(open)->hitTestDistance({11, 5}, 2)); // outside the bounds, but near
    EXPECT_FALSE(curveOf(open)->hitTestDistance({13, 5}, 2));

    // Straight horizontal and vertical curves have bounds without area.
    struct Case
    {
        QVector<QPointF> line;
        QPointF point;
        bool hit;
    };
    const std::vector<Case> cases = {
        {{{0, 0}, {100, 0}}, {50, 0}, true},    {{{0, 0}, {100, 0}}, {50, 1.5}, true},
        {{{0, 0}, {100, 0}}, {50, 5}, false},   {{{0, 0}, {100, 0}}, {101, 0}, true},
        {{{0, 0}, {100, 0}}, {103, 0}, false},  {{{0, 0}, {0, 100}}, {0, 50}, true},
        {{{0, 0}, {0, 100}}, {-1.5, 50}, true}, {{{0, 0}, {0, 100}}, {5, 50}, false},
    };
    for (const Case &k : cases) {
        vxGraphics line = polyline(k.line);
        EXPECT_EQ(curveOf(line)->hitTestDistance(k.point, 2), k.hit)
            << k.line[1].x() << " " << k.point.x() << " " << k.point.y();
    }

    vxGraphics square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    EXPECT_TRUE(curveOf(square)->hitTestDistance({5, 5}, 0.1));
}

TEST(CurveIntersections, HitTestRecords)
{
    vxGraphics square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    HitRecord record;
    record.distance = 3;
    EXPECT_FALSE(curveOf(square)->hitTest({11, 5}, record)); // near the outline, but outside
    EXPECT_FALSE(record.object);
    EXPECT_EQ(record.distance, 3);
    EXPECT_TRUE(curveOf(square)->hitTest({5, 5}, record));
    EXPECT_EQ(record.object, square);
    EXPECT_EQ(record.distance, 0);

    vxGraphics open = polyline({{0, 0}, {10, 0}, {10, 10}});
    HitRecord near;
    near.distance = 3;
    EXPECT_TRUE(curveOf(open)->hitTest({5, 1}, near));
    EXPECT_EQ(near.object, open);
    EXPECT_NEAR(near.distance, 1.0, 1e-9);
    // A second, farther curve does not take the hit.
    vxGraphics other = polyline({{0, 3}, {10, 3}});
    EXPECT_FALSE(curveOf(other)->hitTest({5, 1}, near));
    EXPECT_EQ(near.object, open);
}

} // namespace CurveIntersectionsTestFile
