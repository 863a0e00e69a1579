/*
 * Checks edits of a curve's node list, from appending, moving and smoothing nodes to trimming and
 * rotating them, and the building of curves from a painter path. Several tests set the update
 * state to clean, run one edit and read the state again, so an edit that does nothing must also
 * leave it clean. For the moving average a second implementation, referenceSmoothing, gives the
 * expected nodes for random input.
 */
#include "curves/CurveData.h"
#include "tests/curves/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

namespace {

using namespace CurveTest;

double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Appending to an empty curve stores start, two controls and end. The start keeps the source's
// spline kind, the end becomes an anchor, and the shape has to stay the same within 1e-9.
TEST(CurveEditing, AppendedSplineSegmentIsStoredInBezierForm)
{
    const vxGraphics source = makeCurve({{0, 0, S}, {10, 5, S}, {20, 0, S}}, false);
    const CubicSegment s = curveOf(source)->segments().at(0);
    const vxGraphics curve = CurveData::create();
    curve->updateState = UpdateClean;
    curveOf(curve)->appendSegment(s);
    const CurveNodeList &n = curveOf(curve)->nodes;
    ASSERT_EQ(n.size(), 4);
    EXPECT_EQ(n[0].state, S);
    EXPECT_EQ(n[1].state, C);
    EXPECT_EQ(n[2].state, C);
    EXPECT_EQ(n[3].state, A);
    EXPECT_EQ(curve->updateState, UpdateChanged);
    const CubicSegment again = curveOf(curve)->segments().at(0);
    for (double u = 0; u <= 1.0; u += 0.1)
        EXPECT_NEAR(std::hypot(again.pointAt(u).x() - s.pointAt(u).x(),
                               again.pointAt(u).y() - s.pointAt(u).y()),
                    0.0, 1e-9);
}

TEST(CurveEditing, ReplaceAndCurveSegments)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}}, false);
    CubicSegment cubic;
    cubic.kind = CubicSegment::Cubic;
    cubic.c = QPointF(3, 3);
    curveOf(curve)->replaceSegment(0, cubic); // another kind: nothing happens
    EXPECT_EQ(curveOf(curve)->nodes[1].point(), QPointF(10, 0));

    curveOf(curve)->makeSegmentCurved(1);
    ASSERT_EQ(curveOf(curve)->nodes.size(), 5);
    // The controls go at thirds of the line: 10 + 10/3 = 40/3.
    EXPECT_EQ(curveOf(curve)->nodes[2].point(), QPointF(40.0 / 3.0, 0));
    EXPECT_EQ(curveOf(curve)->nodes[2].state, C);
    curveOf(curve)->makeSegmentCurved(1); // now a Bezier: left alone
    EXPECT_EQ(curveOf(curve)->nodes.size(), 5);
}

TEST(CurveEditing, MovingAnAnchorCarriesItsHandles)
{
    const vxGraphics curve =
        makeCurve({{0, 0, C}, {10, 0, A}, {20, 0, C}, {30, 0, A}, {40, 0, A}}, false);
    // The node moves by (0, 5), and the control on each side moves by the same step; the anchor at
    // x = 30 stays.
    curveOf(curve)->moveNode(1, QPointF(10, 5));
    EXPECT_EQ(curveOf(curve)->nodes[0].point(), QPointF(0, 5));
    EXPECT_EQ(curveOf(curve)->nodes[2].point(), QPointF(20, 5));
    EXPECT_EQ(curveOf(curve)->nodes[3].point(), QPointF(30, 0));
    curveOf(curve)->moveNode(3, QPointF(30, 1)); // neighbours: a control and an anchor
    EXPECT_EQ(curveOf(curve)->nodes[2].point(), QPointF(20, 6));
    EXPECT_EQ(curveOf(curve)->nodes[4].point(), QPointF(40, 0));
    curveOf(curve)->moveNode(9, QPointF(1, 1)); // out of range on an open curve
    EXPECT_EQ(curveOf(curve)->nodes[4].point(), QPointF(40, 0));
}

TEST(CurveEditing, SmoothNodeLinesUpTheHandles)
{
    const vxGraphics curve =
        makeCurve({{0, 0, A}, {5, 10, C}, {10, 0, A | 0x10}, {20, 5, C}, {30, 0, A}}, false);
    curveOf(curve)->smoothNode(2, true);
    const CurveNodeList &n = curveOf(curve)->nodes;
    EXPECT_TRUE(n[2].state & NodeFlag::Smooth);
    EXPECT_FALSE(n[2].state & 0x10);
    // A zero cross product means both handles lie on one line through the anchor. The second check
    // shows that the next handle was turned, not stretched: its length stays hypot(10, 5), about
    // 11.18.
    EXPECT_NEAR(cross(n[1].point() - n[2].point(), n[3].point() - n[2].point()), 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(n[3].x - 10, n[3].y), std::hypot(10.0, 5.0), 1e-9);

    curve->updateState = UpdateClean;
    curveOf(curve)->smoothNode(1, false); // a control: only 0x10 would be cleared
    EXPECT_EQ(curve->updateState, UpdateClean);
    curveOf(curve)->smoothNode(2, false);
    EXPECT_FALSE(curveOf(curve)->nodes[2].state & NodeFlag::Smooth);
    EXPECT_EQ(curve->updateState, UpdateChanged);

    CurveNode prev(0, 0, C), anchor(5, 5, A), next(0.00005, 0, C);
    CurveData::alignHandles(prev, anchor, next);
    EXPECT_EQ(anchor.state, A);
}

TEST(CurveEditing, SmoothingAveragesPositions)
{
    const vxGraphics curve =
        makeCurve({{0, 0, A}, {1, 3, A}, {2, 0, A}, {3, 3, A}, {4, 0, A}}, false);
    curveOf(curve)->smoothNodes(1, 3); // a window of one does nothing
    EXPECT_EQ(curveOf(curve)->nodes[1].y, 3);
    curveOf(curve)->smoothNodes(3, 2);
    const CurveNodeList &n = curveOf(curve)->nodes;
    ASSERT_EQ(n.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(n[i].x, i);
    // The zigzag of height 3 is flattened.
    double low = 1e9, high = -1e9;
    for (const CurveNode &node : n) {
        low = std::min(low, node.y);
        high = std::max(high, node.y);
    }
    EXPECT_LE(high - low, 1.0 + 1e-12);
}

// The moving average step by step as the rules give it (a queue of points, running sums, nodes
// updated in place), to check the engine's version on many curves, windows and ranges.
void referenceSmoothing(CurveNodeList &nodes, int start, int end, int window, int flags)
{
    // start and end must be valid indexes, and end itself can be rewritten too. For y = 0, 3, 0,
    // 3, 0 with start 0, end 4, window 3 and flags 2 the result is 0, 0, 0, 1, 1.
    const int len = end - start;
    // A window below two returns early, which also skips the removal of a repeated first node at
    // the end.
    const int w = std::min(len, window);
    if (w < 2)
        return;
    // Copied before the walk, as the writes below can change both end nodes.
    const QPointF ps = nodes[start].point();
    const QPointF pe = nodes[end].point();
    // For a range shorter than the window the walk begins len before start, and positions outside
    // the range read as its end points. Start 2, end 5 and window 10 give firstLead −1 and
    // leadLimit 8.
    const int firstLead = len < window ? start - len : start;
    const int leadLimit = len < window ? end + len : end;
    std::deque<QPointF> queue;
    double sx = 0, sy = 0;
    int trail = firstLead, lead = firstLead;
    while (trail < end) {
        const QPointF v = lead < start ? ps : lead >= end ? pe : nodes[lead].point();
        queue.push_back(v);
        sx += v.x();
        sy += v.y();
        ++lead;
        // The queue holds lead − trail points. One is dropped when that exceeds w, and also when
        // lead reaches leadLimit, even if the queue is not too long.
        if (lead - trail > w || lead == leadLimit) {
            sx -= queue.front().x();
            sy -= queue.front().y();
            queue.pop_front();
            ++trail;
        }
        if (queue.empty())
            break;
        // lround takes halves away from zero, so lead 1 and trail 0 give node 1. In the example
        // above node 1 thus becomes 0 before it is read, and its old value 3 never enters a sum:
        // the order of reading and writing is part of the result.
        const int mid = int(std::lround((lead + trail) / 2.0));
        if (mid >= start && mid <= end) {
            if (flags & 1)
                nodes[mid].x = sx / queue.size();
            if (flags & 2)
                nodes[mid].y = sy / queue.size();
        }
    }
    if (nodes.size() > 1 && std::abs(nodes[0].x - nodes[1].x) < 1e-12 &&
        std::abs(nodes[0].y - nodes[1].y) < 1e-12)
        nodes.removeFirst();
}

TEST(CurveEditing, SmoothingMatchesTheMovingAverageStepByStep)
{
    // The fixed seed repeats the same cases with the same standard library; the mapping to
    // coordinates may differ between libraries.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int round = 0; round < 300; ++round) {
        const int count = 2 + int(random() % 40);
        CurveNodeList nodes;
        for (int i = 0; i < count; ++i)
            nodes.append(CurveNode(coordinate(random), coordinate(random), A));
        if (round % 5 == 0)
            nodes[1] = nodes[0]; // a repeated first node is dropped afterwards
        // end never falls below start and stays under count, so the indexes are valid. It may
        // equal start, and window may be 0 or 1, which covers the case where nothing happens.
        const int start = int(random() % count);
        const int end = start + int(random() % (count - start));
        const int window = int(random() % 12);
        const int flags = int(random() % 4);
        CurveNodeList expected = nodes;
        referenceSmoothing(expected, start, end, window, flags);
        const vxGraphics curve = makeCurve(nodes, false);
        curveOf(curve)->smoothNodeRange(start, end, window, flags);
        const CurveNodeList &got = curveOf(curve)->nodes;
        ASSERT_EQ(got.size(), expected.size()) << round;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << round << " node " << i;
            EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << round << " node " << i;
        }
    }
}

TEST(CurveEditing, TrimReverseRotateAndQueries)
{
    const vxGraphics tiny =
        makeCurve({{0, 0, A}, {0.1, 0, A}, {10, 0, A}, {20, 0, C}, {20.01, 0, A}}, false);
    curveOf(tiny)->trimEndNodes();
    ASSERT_EQ(curveOf(tiny)->nodes.size(), 4); // the start's tiny node goes; the control stays
    EXPECT_EQ(curveOf(tiny)->nodes[1].point(), QPointF(10, 0));

    const vxGraphics ring = makeCurve({{0, 0, A}, {10, 0, A}, {10, 10, A}, {0, 10, A}}, true);
    // Minus two on four nodes counts back from the start to index 2, (10, 10); the order stays, so
    // the last node is the old index 1.
    const vxGraphics turned = CurveData::rotatedToStart(ring, -2);
    ASSERT_EQ(curveOf(turned)->nodes.size(), 4);
    EXPECT_TRUE(curveOf(turned)->closed);
    EXPECT_EQ(curveOf(turned)->nodes[0].point(), QPointF(10, 10));
    EXPECT_EQ(curveOf(turned)->nodes[3].point(), QPointF(10, 0));

    EXPECT_NE(curveOf(ring)->orientation(), 0);
    const vxGraphics straight = makeCurve({{0, 0, A}, {1, 0, A}, {2, 0, A}}, false);
    EXPECT_EQ(curveOf(straight)->orientation(), 0);
    // (5, 5) is inside but (30, 30) is not, so the curve does not count as contained.
    EXPECT_FALSE(curveOf(ring)->containsCurve(makeCurve({{5, 5, A}, {30, 30, A}}, false)));
    EXPECT_TRUE(curveOf(ring)->containsCurve(makeCurve({{2, 2, A}, {8, 8, A}}, false)));
    EXPECT_TRUE(curveOf(ring)->sameNodeKinds(*curveOf(turned)));

    ring->updateState = UpdateClean;
    curveOf(ring)->scatter(0);
    EXPECT_EQ(ring->updateState, UpdateClean);
    curveOf(ring)->scatter(1);
    EXPECT_EQ(ring->updateState, UpdateChanged);
}

TEST(CurveEditing, PainterPathsSplitIntoCurves)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    path.cubicTo(12, 2, 14, 4, 10, 10);
    path.moveTo(50, 50);
    path.lineTo(60, 50);
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(path, curves, true, Qt::red, Qt::blue, 0.5);
    ASSERT_EQ(curves.size(), 2);
    const CurveNodeList &first = curveOf(curves[0])->nodes;
    // Start, line end, two controls and the cubic's end make five nodes; the second moveTo opens a
    // new curve.
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[2].state, C);
    EXPECT_EQ(first[4].point(), QPointF(10, 10));
    EXPECT_EQ(curveOf(curves[1])->nodes[0].point(), QPointF(50, 50));
    EXPECT_TRUE(curveOf(curves[1])->closed);
    EXPECT_EQ(curveOf(curves[1])->opacity, 0.5);
}

} // namespace
