#include "curves/CurveData.h"
#include "tests/curves/CurveTestSupport.h"
#include "curves/CurveSegments.h"
#include "model/GraphicsGroupData.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

namespace {

using namespace CurveTest;

TEST(CurveModel, NewCurvesAndConstructors)
{
    const vxGraphics fresh = CurveData::create(8);
    EXPECT_EQ(fresh->updateState, UpdateChanged);
    EXPECT_EQ(curveOf(fresh)->segmentCount, -1);
    EXPECT_EQ(curveOf(fresh)->pen, QColor(Qt::black));
    EXPECT_EQ(curveOf(fresh)->brush, QColor(0, 0, 0, 0));
    EXPECT_TRUE(curveOf(fresh)->enbl_width_func);
    EXPECT_FALSE(curveOf(fresh)->hasWidthFunction());
    EXPECT_EQ(curveOf(fresh)->allocation_t, 0.5);
    EXPECT_EQ(curveOf(fresh)->strokeIndex, -1);

    const vxGraphics rect = CurveData::fromRect(QRectF(1, 2, 10, 20), Qt::red, Qt::blue);
    ASSERT_EQ(curveOf(rect)->nodes.size(), 5);
    EXPECT_FALSE(curveOf(rect)->closed);
    EXPECT_EQ(curveOf(rect)->nodes[2].point(), QPointF(11, 22));
    EXPECT_EQ(curveOf(rect)->nodes[4].point(), QPointF(1, 2));
    curveOf(rect)->refresh();
    EXPECT_EQ(curveOf(rect)->nodes.size(), 5); // open curves keep the repeat
    EXPECT_EQ(curveOf(rect)->boundingRect(), QRectF(1, 2, 10, 20));

    const vxGraphics line = CurveData::fromLine(QLineF(0, 0, 3, 4), Qt::green, Qt::yellow);
    EXPECT_EQ(curveOf(line)->brush, QColor(Qt::yellow));
    const vxGraphics two = CurveData::fromTwoPoints({0, 0}, {1, 1}, Qt::cyan);
    EXPECT_EQ(curveOf(two)->pen, QColor(Qt::cyan));
    EXPECT_EQ(curveOf(two)->brush, QColor(Qt::cyan));
    // A line the user draws is listed under its type's name.
    EXPECT_EQ(curveOf(two)->caption, QStringLiteral("Curve"));
    const vxGraphics splines = CurveData::fromPointList({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_EQ(curveOf(splines)->nodes[1].state, S);
}

TEST(CurveModel, RefreshDropsARepeatedAnchorOfClosedCurvesOnly)
{
    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        bool closed;
        int nodesAfter;
        int segments;
    };
    const Case cases[] = {
        {"closed, anchor repeated within 1e-4",
         {{0, 0, A}, {10, 0, A}, {10, 10, A}, {0.00005, 0, A}},
         true,
         3,
         3},
        {"closed, repeat too far", {{0, 0, A}, {10, 0, A}, {10, 10, A}, {0.001, 0, A}}, true, 4, 4},
        {"closed, repeated spline node stays",
         {{0, 0, S}, {10, 0, S}, {10, 10, S}, {0, 0, S}},
         true,
         4,
         4},
        {"open keeps it", {{0, 0, A}, {10, 0, A}, {10, 10, A}, {0, 0, A}}, false, 4, 3},
        // A ring form's row squeezed to no width: its last grid node meets a column there.
        {"closed, repeated grid node stays",
         {{0, 0, A | NodeFlag::GridNode}, {10, 0, A}, {10, 10, A}, {0, 0, A | NodeFlag::GridNode}},
         true,
         4,
         4},
        // A zero scale each way puts every corner of a square on one point.
        {"closed, squeezed onto its first node",
         {{3, 5, A}, {3, 5, A}, {3, 5, A}, {3, 5, A}},
         true,
         1,
         0},
        {"closed, two repeats at the end",
         {{0, 0, A}, {10, 0, A}, {10, 10, A}, {0, 0.00002, A}, {0.00005, 0, A}},
         true,
         3,
         3},
        {"closed, repeats up to a grid node",
         {{0, 0, A}, {10, 0, A}, {0, 0, A | NodeFlag::GridNode}, {0, 0, A}},
         true,
         3,
         3},
    };
    for (const Case &c : cases) {
        const vxGraphics curve = makeCurve(c.nodes, c.closed);
        curveOf(curve)->refresh();
        EXPECT_EQ(curveOf(curve)->nodes.size(), c.nodesAfter) << c.name;
        EXPECT_EQ(curveOf(curve)->segmentCount, c.segments) << c.name;
        // A refresh leaves nothing for the next one: undo reads states back with a refresh.
        const int once = curveOf(curve)->nodes.size();
        curveOf(curve)->refresh();
        EXPECT_EQ(curveOf(curve)->nodes.size(), once) << c.name;
    }
}

TEST(CurveModel, BoundsCoverTheSegmentsAndSurviveAOneNodeCurve)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {0, 10, C}, {10, 10, C}, {10, 0, A}}, false);
    // x(u) = 10u²(3 − 2u): monotone; y peaks at 7.5 at u = 0.5.
    const QRectF b = curveOf(curve)->boundingRect();
    EXPECT_NEAR(b.left(), 0, 1e-12);
    EXPECT_NEAR(b.right(), 10, 1e-12);
    EXPECT_NEAR(b.bottom(), 7.5, 1e-12);
    curveOf(curve)->nodes.resize(1);
    curveOf(curve)->refresh();
    EXPECT_EQ(curveOf(curve)->segmentCount, 0);
    EXPECT_EQ(curveOf(curve)->bounds, b);
}

// The bounds fill themselves on a curve never refreshed, or refreshed before it had a segment;
// a refreshed curve whose bounds are a point (scaled to nothing) is read without a write, as
// the render passes read a shared curve from several threads at once.
TEST(CurveModel, ReadingBoundsFillsThemOnlyOnACurveNotYetCut)
{
    const vxGraphics fresh = makeCurve({{1, 2, A}, {5, 8, A}}, false);
    EXPECT_EQ(curveOf(fresh)->boundingRect(), QRectF(1, 2, 4, 6));
    EXPECT_EQ(curveOf(fresh)->segmentCount, 1);

    const vxGraphics grown = makeCurve({{1, 2, A}}, false);
    curveOf(grown)->refresh();
    curveOf(grown)->nodes.append(CurveNode(5, 8, A));
    EXPECT_EQ(curveOf(grown)->boundingRect(), QRectF(1, 2, 4, 6));

    const vxGraphics point = makeCurve({{3, 3, A}, {3, 3, C}, {3, 3, C}, {3, 3, A}}, false);
    curveOf(point)->refresh();
    ASSERT_EQ(curveOf(point)->segmentCount, 1);
    curveOf(point)->cachedLength = 7.0; // a refresh would forget it
    EXPECT_EQ(curveOf(point)->boundingRect(), QRectF(3, 3, 0, 0));
    EXPECT_EQ(curveOf(point)->cachedLength, 7.0);
}

// Long winding curves pass most segments over when the bounds so far hold them; the bounds must
// still be those of every segment's turning points, also when a late segment bulges out between
// ends that lie inside.
TEST(CurveModel, BoundsOfLongWindingCurvesAreTheUnionOfTheirSegments)
{
    CurveNodeList spiral;
    for (int k = 0; k < 400; ++k) {
        const double angle = k * 0.1;
        const double r = 5.0 + 2.0 * angle;
        spiral.append(CurveNode(r * std::sin(angle), r * std::cos(angle), S));
    }
    const double k = 0.5522847498;
    CurveNodeList circle = {{10, 0, A},  {10, 10 * k, C},   {10 * k, 10, C},
                            {0, 10, A},  {-10 * k, 10, C},  {-10, 10 * k, C},
                            {-10, 0, A}, {-10, -10 * k, C}, {-10 * k, -10, C},
                            {0, -10, A}, {10 * k, -10, C},  {10, -10 * k, C}};
    // Waves running to the right: each arc widens the bounds to its right end only, but the
    // last crest rises higher than the others.
    CurveNodeList wave = {{0, 0, A}};
    for (int i = 0; i < 40; ++i) {
        const double crest = i == 39 ? 12.0 : 8.0;
        const double side = i % 2 ? -crest : crest;
        wave += {{10.0 * i + 3, side, C}, {10.0 * i + 7, side, C}, {10.0 * i + 10, 0, A}};
    }
    // A square of straight sides, then an arc whose ends lie inside it and whose top does not.
    CurveNodeList bulge = {{0, 0, A},   {100, 0, A},  {100, 100, A}, {0, 100, A},
                           {10, 90, A}, {50, 140, C}, {60, 140, C},  {90, 90, A}};
    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        bool closed;
    };
    const Case cases[] = {{"spiral", spiral, false},
                          {"circle", circle, true},
                          {"wave", wave, false},
                          {"bulge", bulge, false}};
    for (const Case &c : cases) {
        const vxGraphics curve = makeCurve(c.nodes, c.closed);
        curveOf(curve)->refresh();
        QRectF expected;
        for (const CubicSegment &s : curveOf(curve)->segments())
            expected = expected.isNull() ? s.bounds() : expected.united(s.bounds());
        EXPECT_EQ(curveOf(curve)->bounds, expected) << c.name;
    }
    // The arc's top: 90 + 3/4 of the controls' rise of 50; the last crest 3/4 of 12 below 0.
    EXPECT_NEAR(curveOf(makeCurve(bulge, false))->boundingRect().bottom(), 127.5, 1e-12);
    const QRectF waveBounds = curveOf(makeCurve(wave, false))->boundingRect();
    EXPECT_NEAR(waveBounds.top(), -9.0, 1e-12);
    EXPECT_NEAR(waveBounds.bottom(), 6.0, 1e-12);
    EXPECT_NEAR(waveBounds.right(), 400.0, 1e-12);
}

TEST(CurveModel, SignedAreaIsTheFullShoelaceSumAndForgetsOnRefresh)
{
    // A 10 × 10 square, first corner not repeated: the closing pair (0,10) → (0,0) contributes 0
    // here, so take a square away from the origin where it matters.
    const vxGraphics square = makeCurve({{5, 5, A}, {15, 5, A}, {15, 15, A}, {5, 15, A}}, true);
    EXPECT_DOUBLE_EQ(curveOf(square)->signedArea(), 200.0); // twice the area
    const vxGraphics reversed = makeCurve({{5, 15, A}, {15, 15, A}, {15, 5, A}, {5, 5, A}}, true);
    EXPECT_DOUBLE_EQ(curveOf(reversed)->signedArea(), -200.0);

    curveOf(square)->moveNode(2, QPointF(25, 15));
    curveOf(square)->refresh();
    EXPECT_DOUBLE_EQ(curveOf(square)->signedArea(), 300.0);
}

TEST(CurveModel, TransformsBakeIntoTheNodes)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}, {10, 5, A}}, false);
    curve->updateState = UpdateClean;
    curveOf(curve)->setTransform(QTransform());
    EXPECT_EQ(curve->updateState, UpdateClean);

    curveOf(curve)->setTransform(QTransform::fromTranslate(1, 2).scale(2, 2));
    EXPECT_EQ(curveOf(curve)->nodes[2].point(), QPointF(21, 12));
    EXPECT_EQ(curveOf(curve)->transform(), QTransform());
    EXPECT_EQ(curveOf(curve)->boundingRect(), QRectF(1, 2, 20, 10));
    EXPECT_EQ(curve->updateState, UpdateChanged);

    curveOf(curve)->fitTo(QRectF(0, 0, -1, 5));
    EXPECT_EQ(curveOf(curve)->boundingRect(), QRectF(1, 2, 20, 10));
    curveOf(curve)->fitTo(QRectF(100, 100, 40, 40));
    const QRectF fitted = curveOf(curve)->boundingRect();
    EXPECT_NEAR(fitted.left(), 100, 1e-9);
    EXPECT_NEAR(fitted.bottom(), 140, 1e-9);

    curveOf(curve)->rotate(QPointF(100, 100), M_PI_2);
    EXPECT_NEAR(curveOf(curve)->nodes[0].x, 100, 1e-9);
    EXPECT_NEAR(curveOf(curve)->nodes[1].x, 100, 1e-9);
    EXPECT_NEAR(curveOf(curve)->nodes[1].y, 140, 1e-9);
    EXPECT_EQ(curveOf(curve)->bounds, fitted); // stale until the next refresh
}

TEST(CurveModel, CopiesKeepNodesColoursAndSourceId)
{
    const vxGraphics curve = makeCurve({{0, 0, A | 0x100}, {10, 0, S}}, true);
    curveOf(curve)->setPenColor(Qt::red);
    curveOf(curve)->setBrushColor(Qt::blue);
    curveOf(curve)->allocation_t = 0.9;
    curveOf(curve)->setWidth(3);
    curve->setDynamicProperty("source_object_id", 77u);
    CurveData::intervalSet(curve, 2) = makeInterval(0.1, 0.2);

    const vxGraphics copy = copyCurve(curve);
    ASSERT_NE(copy, curve);
    EXPECT_EQ(curveOf(copy)->nodes[0].state, A); // low eight bits
    EXPECT_EQ(curveOf(copy)->nodes[1].point(), QPointF(10, 0));
    EXPECT_TRUE(curveOf(copy)->closed);
    EXPECT_EQ(curveOf(copy)->pen, QColor(Qt::red));
    EXPECT_EQ(curveOf(copy)->brush, QColor(Qt::blue));
    EXPECT_EQ(curveOf(copy)->allocation_t, 0.5);
    EXPECT_EQ(curveOf(copy)->width(), 0.0);
    EXPECT_TRUE(curveOf(copy)->intervalSets.isEmpty());
    EXPECT_EQ(copy->dynamicProperty("source_object_id").toUInt(), 77u);

    const vxGraphics moved = curveOf(curve)->transformed(QTransform::fromTranslate(5, 0));
    EXPECT_EQ(curveOf(moved)->nodes[1].point(), QPointF(15, 0));
    EXPECT_EQ(curveOf(moved)->pen, QColor(Qt::black));
    EXPECT_EQ(moved->dynamicProperty("source_object_id").toUInt(), 77u);

    EXPECT_EQ(reverseCurve(curve), curve);
    EXPECT_EQ(curveOf(curve)->nodes[0].point(), QPointF(10, 0));
    EXPECT_TRUE(curveHasSegments(curve));
    EXPECT_FALSE(curveHasSegments(vxGraphics()));
    EXPECT_FALSE(curveHasSegments(CurveData::fromPoints({{1, 1}}, false, Qt::black, Qt::black)));
}

TEST(CurveModel, IntervalSetsGrowByIndex)
{
    const vxGraphics curve = CurveData::create();
    CurveData::setIntervalSet(curve, 0, makeInterval(0, 1));
    CurveData::setIntervalSet(curve, 3, makeInterval(2, 3));
    ASSERT_EQ(curveOf(curve)->intervalSets.size(), 4);
    EXPECT_EQ(curveOf(curve)->intervalSets[0], makeInterval(0, 1));
    EXPECT_TRUE(curveOf(curve)->intervalSets[1].isEmpty());
    EXPECT_EQ(curveOf(curve)->intervalSets[3], makeInterval(2, 3));
    CurveData::setIntervalSet(curve, 0, makeInterval(5, 6));
    EXPECT_EQ(curveOf(curve)->intervalSets.size(), 4);
    EXPECT_EQ(curveOf(curve)->intervalSets[0], makeInterval(5, 6));

    CurveData::intervalSet(curve, 6).append({0.5, 0.7});
    ASSERT_EQ(curveOf(curve)->intervalSets.size(), 7);
    EXPECT_EQ(curveOf(curve)->intervalSets[6], makeInterval(0.5, 0.7));
}

TEST(CurveModel, UpdatePassRefreshesAndForwardsToTheWidthFunction)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}}, false);
    const vxGraphics function = makeCurve({{0, 1, A}, {0, 3, A}}, false);
    curveOf(curve)->setWidthFunction(function);
    curve->updateState = UpdateClean;
    function->updateState = UpdateChanged;
    curveOf(curve)->nodes.append(CurveNode(10, 10, A));

    validateObjects({curve});
    // The width function's change carried the curve through the pass, which refreshed it.
    EXPECT_EQ(curveOf(curve)->segmentCount, 2);
    EXPECT_EQ(curveOf(function)->segmentCount, 1);
    EXPECT_FALSE(curveOf(function)->bounds.isNull());
    EXPECT_EQ(curve->updateState, UpdateClean);
    EXPECT_EQ(function->updateState, UpdateClean);
    EXPECT_TRUE(curveOf(curve)->drawDirty);
}

TEST(CurveModel, GroupsCopyTheirCurvesTransformed)
{
    const vxGraphics inner = GraphicsGroupData::create(
        {makeCurve({{1, 1, A}, {2, 2, A}}, false), vxGraphics(new GraphicsBaseData)});
    const vxGraphics outer =
        GraphicsGroupData::create({makeCurve({{0, 0, A}, {1, 0, A}}, true), inner});
    const vxGraphics copy =
        outer.as<GraphicsGroupData>()->transformedCurves(QTransform::fromTranslate(10, 0));
    const auto *group = copy.as<GraphicsGroupData>();
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_TRUE(group->parent().isNull());
    EXPECT_EQ(curveOf(group->childAt(0))->nodes[1].point(), QPointF(11, 0));
    EXPECT_TRUE(curveOf(group->childAt(0))->closed);
    const auto *nested = group->childAt(1).as<GraphicsGroupData>();
    ASSERT_EQ(nested->childCount(), 1); // the non-curve child is left out
    EXPECT_EQ(curveOf(nested->childAt(0))->nodes[0].point(), QPointF(11, 1));
}

TEST(CurveModel, PathFollowsTheSegments)
{
    const vxGraphics curve =
        makeCurve({{0, 0, A}, {0, 10, C}, {10, 10, C}, {10, 0, A}, {20, 0, A}}, true);
    const QPainterPath path = curveOf(curve)->path();
    // moveTo, 3 cubicTo (3 elements each), closeSubpath adds a lineTo only when needed.
    ASSERT_GE(path.elementCount(), 10);
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(10, 0));
    EXPECT_TRUE(path.contains(QPointF(5, 5)));
    EXPECT_FALSE(path.contains(QPointF(5, -5)));
    EXPECT_EQ(curveOf(curve)->segmentOfNode(0), 0);
    EXPECT_EQ(curveOf(curve)->segmentOfNode(1), -1);
    EXPECT_EQ(curveOf(curve)->segmentOfNode(3), 1);
    EXPECT_EQ(curveOf(curve)->segmentOfNode(4), 3);
    EXPECT_EQ(curveOf(curve)->segmentOfNode(5), 3);
}

} // namespace
