/*
 * Checks how curves are cut by a rectangle and by ranges of their own parameter. The tests go from
 * single chords and border points through the crossings of one segment to whole curves, where
 * clipToRect gives curves and clipIntervals gives the same cuts as pairs of parameters. The last
 * ones cut by parameter through a CurveSegments evaluator. A parameter is a segment's index plus u
 * from 0 to 1 inside it, so 2.25 lies a quarter into the third segment.
 */
#include "curves/CurveClipping.h"
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int A = NodeKind::Anchor;
constexpr int S = NodeKind::Spline;

vxGraphics polyline(const QVector<QPointF> &points, bool closed = false)
{
    vxGraphics curve = CurveData::fromPoints(points, closed, Qt::black, QColor(0, 0, 0, 0));
    curve.as<CurveData>()->refresh();
    return curve;
}

// Borrows the pointer from the handle, so the handle has to outlive its use; node lists taken from
// temporary handles are therefore copied below, not bound by reference.
CurveData *curveOf(const vxGraphics &h)
{
    return h.as<CurveData>();
}

bool near(const QPointF &p, const QPointF &q, double eps = 1e-6)
{
    return std::abs(p.x() - q.x()) <= eps && std::abs(p.y() - q.y()) <= eps;
}

QPointF firstPoint(const vxGraphics &curve)
{
    return curveOf(curve)->nodes.first().point();
}

QPointF lastPoint(const vxGraphics &curve)
{
    return curveOf(curve)->nodes.last().point();
}

const QRectF box(0, 0, 10, 10);

} // namespace

// Clipping moves p and q in place, so a row gives the ends before and after. The row that misses
// the corner runs along x + y = −1, which has no point in the box although its ends are not both
// beyond the same edge.
TEST(CurveClipping, ChordClippingTable)
{
    struct Case
    {
        const char *name;
        QPointF p, q;
        bool visible;
        QPointF p2, q2;
    };
    const std::vector<Case> cases = {
        {"inside stays", {2, 2}, {8, 3}, true, {2, 2}, {8, 3}},
        {"crosses left to right", {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
        {"enters from the top", {5, -10}, {5, 5}, true, {5, 0}, {5, 5}},
        {"diagonal through corners", {-1, -1}, {11, 11}, true, {0, 0}, {10, 10}},
        {"both left", {-5, 0}, {-1, 8}, false, {-5, 0}, {-1, 8}},
        {"misses the corner", {-5, 4}, {4, -5}, false, {}, {}},
        {"touches an edge", {10, -5}, {10, 15}, true, {10, 0}, {10, 10}},
    };
    for (const Case &c : cases) {
        QPointF p = c.p;
        QPointF q = c.q;
        EXPECT_EQ(clipChordToRect(p, q, box), c.visible) << c.name;
        if (c.visible || c.p2 != QPointF()) {
            EXPECT_TRUE(near(p, c.p2)) << c.name;
            EXPECT_TRUE(near(q, c.q2)) << c.name;
        }
    }
}

// The tolerance depends on the edge: 5e-9 past the right edge or short of the bottom still counts,
// 5e-9 inside the left edge does not. Having an edge's x is not enough either: (0.1, 0.7) lies
// below the bottom at 0.6.
TEST(CurveClipping, BorderTestUsesTheSumEdgesAndTheirTolerances)
{
    const QRectF r(0.1, 0.2, 0.3, 0.4); // right and bottom are not exact in binary
    struct Case
    {
        QPointF p;
        bool on;
    };
    const std::vector<Case> cases = {
        {{0.1, 0.3}, true},         {{0.1 + 0.3, 0.3}, true}, {{0.4 + 5e-9, 0.3}, true},
        {{0.1 + 5e-9, 0.3}, false}, {{0.2, 0.2}, true},       {{0.2, 0.6 - 5e-9}, true},
        {{0.2, 0.4}, false},        {{0.1, 0.7}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(onRectBorder(c.p, r), c.on) << c.p.x() << ", " << c.p.y();
}

TEST(CurveClipping, SegmentCrossingsAreFoundOnTenChords)
{
    const CubicSegmentList line = curveOf(polyline({{-5, 5}, {15, 5}}))->segments();
    QVector<double> out;
    // The last argument is added to the crossings: 0.25 and 0.75 become 2.25 and 2.75.
    EXPECT_TRUE(rectCrossings(line.first(), box, out, 2.0));
    ASSERT_EQ(out.size(), 2);
    EXPECT_NEAR(out[0], 2.25, 1e-12);
    EXPECT_NEAR(out[1], 2.75, 1e-12);

    const QRectF left(-10, 0, 14.5, 10); // right edge at x = 4.5, reached at u = 0.475
    out.clear();
    EXPECT_TRUE(rectCrossings(line.first(), left, out, 0.0));
    ASSERT_EQ(out.size(), 1);
    EXPECT_NEAR(out[0], 0.475, 1e-12);
}

namespace {

// x = 10u, y = 5 + K(u − 0.4)(0.5 − u): above y = 10 only for u in about (0.41, 0.49), which no
// chord end samples.
CubicSegment bumpSegment()
{
    // Multiplied out, the product is −K·u² + 0.9K·u − 0.2K, which gives b, c and d. The peak at u
    // = 0.45 is 5 + 3000 · 0.05 · 0.05 = 12.5, while at u = 0.4 and 0.5 y is back at 5.
    const double k = 3000.0;
    CubicSegment s;
    s.d = QPointF(0, 5 - 0.2 * k);
    s.c = QPointF(10, 0.9 * k);
    s.b = QPointF(0, -k);
    s.a = QPointF(0, 0);
    s.kind = CubicSegment::Cubic;
    return s;
}

} // namespace

// Pins down what testing chords instead of the exact curve means: a bump that leaves and returns
// within one chord goes unseen, and the curve stays in one piece.
TEST(CurveClipping, BumpBetweenChordEndsCountsAsInside)
{
    const QRectF tall(-1, -1000, 12, 1010);
    QVector<double> out;
    EXPECT_FALSE(rectCrossings(bumpSegment(), tall, out, 0.0));

    vxGraphics curve = CurveData::create();
    curveOf(curve)->appendSegment(bumpSegment());
    curveOf(curve)->refresh();
    ASSERT_GT(curveOf(curve)->boundingRect().bottom(), 10.0);
    QVector<vxGraphics> pieces;
    // In these tests the result is 0 for nothing inside, 1 for a curve returned whole and 2 for
    // one that went through cutting, even if, as here, a single piece spans it all.
    ASSERT_EQ(curveOf(curve)->clipToRect(tall, pieces), 2);
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_TRUE(near(firstPoint(pieces[0]), QPointF(0, -595), 1e-9));
    EXPECT_TRUE(near(lastPoint(pieces[0]), QPointF(10, -895), 1e-9));
    IntervalSet intervals;
    EXPECT_EQ(curveOf(curve)->clipIntervals(tall, intervals), 2);
    EXPECT_EQ(intervals, IntervalSet({0.0, 1.0}));
}

TEST(CurveClipping, WholeCurveInsideGivesTheCurveItself)
{
    vxGraphics curve = polyline({{1, 1}, {9, 2}, {5, 8}});
    QVector<vxGraphics> out;
    EXPECT_EQ(curveOf(curve)->clipToRect(box, out), 1);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.first(), curve);

    IntervalSet intervals;
    EXPECT_EQ(curveOf(curve)->clipIntervals(box, intervals), 1);
    // Three points make two segments, so the whole curve is the range 0 to 2.
    EXPECT_EQ(intervals, IntervalSet({0.0, 2.0}));
}

TEST(CurveClipping, CurveOutsideGivesNothing)
{
    vxGraphics curve = polyline({{20, 20}, {30, 25}});
    QVector<vxGraphics> out;
    EXPECT_EQ(curveOf(curve)->clipToRect(box, out), 0);
    EXPECT_TRUE(out.isEmpty());
    IntervalSet intervals;
    EXPECT_EQ(curveOf(curve)->clipIntervals(box, intervals), 0);
    EXPECT_TRUE(intervals.isEmpty());
}

// In the second row the third segment runs backwards, so its piece goes from x = 10 to x = 0. In
// the third, y = 10 on the way from 2 to 20 is 8/18 into segment 1. In the fourth, x = 0 between
// −2 and 5 is 2/7 into segment 0, and x = 10 between 5 and 12 is 5/7 into segment 2.
TEST(CurveClipping, PiecesAndIntervalsOfPolylines)
{
    struct Piece
    {
        QPointF first, last;
    };
    struct Case
    {
        const char *name;
        QVector<QPointF> points;
        std::vector<Piece> pieces;
        IntervalSet intervals;
    };
    const std::vector<Case> cases = {
        // Height-0 bounds: only the widening lets it meet the rectangle.
        {"horizontal line through", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}, {0.25, 0.75}},
        {"in and out twice",
         {{-5, 5}, {15, 5}, {15, 8}, {-5, 8}},
         {{{0, 5}, {10, 5}}, {{10, 8}, {0, 8}}},
         {0.25, 0.75, 2.25, 2.75}},
        {"starts inside, leaves in its second segment",
         {{2, 2}, {8, 2}, {8, 20}},
         {{{2, 2}, {8, 10}}},
         {0.0, 1.0 + 8.0 / 18.0}},
        {"enters, stays, leaves",
         {{-2, 5}, {5, 5}, {5, 7}, {12, 7}},
         {{{0, 5}, {10, 7}}},
         {2.0 / 7.0, 2.0 + 5.0 / 7.0}},
    };
    for (const Case &c : cases) {
        vxGraphics curve = polyline(c.points);
        QVector<vxGraphics> out;
        EXPECT_EQ(curveOf(curve)->clipToRect(box, out), 2) << c.name;
        ASSERT_EQ(out.size(), int(c.pieces.size())) << c.name;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_NE(out[int(i)], curve);
            EXPECT_FALSE(curveOf(out[int(i)])->closed);
            EXPECT_TRUE(near(firstPoint(out[int(i)]), c.pieces[i].first, 1e-9)) << c.name << i;
            EXPECT_TRUE(near(lastPoint(out[int(i)]), c.pieces[i].last, 1e-9)) << c.name << i;
        }
        IntervalSet intervals;
        EXPECT_EQ(curveOf(curve)->clipIntervals(box, intervals), 2) << c.name;
        ASSERT_EQ(intervals.size(), c.intervals.size()) << c.name;
        for (int i = 0; i < intervals.size(); ++i)
            EXPECT_NEAR(intervals[i], c.intervals[i], 1e-9) << c.name << i;
        // The source keeps its nodes.
        EXPECT_EQ(curveOf(curve)->nodes.size(), c.points.size());
    }
}

TEST(CurveClipping, InsideSegmentsCopyTheirNodeRecords)
{
    CurveNodeList nodes = {{2, 2, A}, {4, 3, S}, {6, 2, S}, {8, 4, A}, {8, 20, A}};
    vxGraphics curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::transparent);
    QVector<vxGraphics> out;
    ASSERT_EQ(curveOf(curve)->clipToRect(box, out), 2);
    ASSERT_EQ(out.size(), 1);
    const CurveNodeList &piece = curveOf(out.first())->nodes;
    // The first three segments lie inside, so their four nodes must come over exactly, spline
    // kinds included. How many nodes the segment cut at y = 10 adds is left open, hence only a
    // lower bound.
    ASSERT_GE(piece.size(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(piece[i].state, nodes[i].state) << i;
        EXPECT_EQ(piece[i].point(), nodes[i].point()) << i;
    }
    EXPECT_TRUE(near(piece.last().point(), QPointF(8, 10), 1e-9));
}

TEST(CurveClipping, CrossingAtAChordEndGivesNoEmptyPiece)
{
    // Starts on the left edge and leaves exactly at a chord end (u = 0.5), where three chord
    // ends report the same crossing.
    vxGraphics curve = polyline({{0, 5}, {20, 5}});
    QVector<vxGraphics> out;
    ASSERT_EQ(curveOf(curve)->clipToRect(box, out), 2);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(near(firstPoint(out[0]), QPointF(0, 5)));
    EXPECT_TRUE(near(lastPoint(out[0]), QPointF(10, 5)));
    IntervalSet intervals;
    curveOf(curve)->clipIntervals(box, intervals);
    // x = 10 is reached at 10/20 = 0.5. Bounds are read in pairs, so a crossing kept twice would
    // leave a stray bound or an empty range.
    EXPECT_EQ(intervals, IntervalSet({0.0, 0.5}));
}

TEST(CurveClipping, AppendSegmentNodesCopiesByKind)
{
    CurveNodeList source = {{0, 0, A},
                            {1, 1, NodeKind::BezierControl},
                            {2, 1, NodeKind::BezierControl},
                            {3, 0, A},
                            {4, 0, A}};
    vxGraphics from = CurveData::fromNodes(source, false, Qt::black, Qt::transparent);
    const CubicSegmentList segments = curveOf(from)->segments();
    ASSERT_EQ(segments.size(), 2);

    vxGraphics target = CurveData::create();
    // Set clean by hand so that the check below can see the append mark the curve as changed.
    curveOf(target)->updateState = UpdateClean;
    curveOf(target)->appendSegmentNodes(segments[0], source);
    EXPECT_EQ(curveOf(target)->nodes.size(), 4);
    EXPECT_EQ(curveOf(target)->updateState, UpdateChanged);
    // The first append stored the Bezier's four nodes; this line starts at the last of them and
    // adds only its end, which makes five.
    curveOf(target)->appendSegmentNodes(segments[1], source);
    ASSERT_EQ(curveOf(target)->nodes.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(curveOf(target)->nodes[i].state, source[i].state);

    CubicSegment bad = segments[0];
    // The index points past the five source nodes, and the call must then leave the target as it
    // was.
    bad.index = 99;
    curveOf(target)->appendSegmentNodes(bad, source);
    EXPECT_EQ(curveOf(target)->nodes.size(), 5);
}

TEST(CurveClipping, ExtractBetweenParameters)
{
    vxGraphics curve = polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    CurveSegments evaluator(curve);

    const CurveNodeList whole = curveOf(evaluator.extract(1.0, 3.0))->nodes;
    ASSERT_EQ(whole.size(), 3);
    EXPECT_EQ(whole[0].point(), QPointF(10, 0));
    EXPECT_EQ(whole[1].point(), QPointF(20, 0));
    EXPECT_EQ(whole[2].point(), QPointF(30, 0));

    vxGraphics part = evaluator.extract(1.25, 1.75);
    // Both bounds fall inside segment 1, so the part is one cubic with four nodes, although the
    // source is straight.
    ASSERT_EQ(curveOf(part)->nodes.size(), 4);
    EXPECT_TRUE(near(firstPoint(part), QPointF(12.5, 0)));
    EXPECT_TRUE(near(lastPoint(part), QPointF(17.5, 0)));

    vxGraphics mixed = evaluator.extract(0.5, 2.5);
    EXPECT_TRUE(near(firstPoint(mixed), QPointF(5, 0)));
    EXPECT_TRUE(near(lastPoint(mixed), QPointF(25, 0)));
    // Four nodes for the cubic from 5 to 10, one for the whole segment to 20 and three for the
    // cubic to 25, whose start is already stored.
    EXPECT_EQ(curveOf(mixed)->nodes.size(), 4 + 1 + 3);

    // Reversed bounds, a bound far past the end, NaN and an evaluator without a curve each give a
    // curve without nodes, not a null handle.
    EXPECT_TRUE(curveOf(evaluator.extract(3.0, 1.0))->nodes.isEmpty());
    EXPECT_TRUE(curveOf(evaluator.extract(0.0, 1e12))->nodes.isEmpty());
    EXPECT_TRUE(curveOf(evaluator.extract(std::nan(""), 1.0))->nodes.isEmpty());
    EXPECT_TRUE(curveOf(CurveSegments().extract(0.0, 1.0))->nodes.isEmpty());
}

TEST(CurveClipping, ExtractWrapsAroundAClosedCurve)
{
    vxGraphics square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    CurveSegments evaluator(square);
    ASSERT_EQ(evaluator.count, 4);
    // The closing segment from (0, 10) to (0, 0) has index 3, so 3.5 is (0, 5), and 4.5 goes on
    // past the end to 0.5 on the first segment, (5, 0).
    vxGraphics piece = evaluator.extract(3.5, 4.5);
    EXPECT_TRUE(near(firstPoint(piece), QPointF(0, 5)));
    EXPECT_TRUE(near(lastPoint(piece), QPointF(5, 0)));
    bool passesCorner = false;
    for (const CurveNode &node : curveOf(piece)->nodes)
        passesCorner = passesCorner || node.point() == QPointF(0, 0);
    EXPECT_TRUE(passesCorner);
}

TEST(CurveClipping, SplitByIntervalsPlain)
{
    vxGraphics curve = polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    curveOf(curve)->setPenColor(Qt::red);
    curveOf(curve)->setBrushColor(Qt::blue);
    curveOf(curve)->setWidth(2.5);
    CurveSegments evaluator(curve);
    QVector<vxGraphics> out;
    // The reversed pair gives an empty piece, the dangling bound is no pair.
    EXPECT_TRUE(evaluator.splitByIntervals({0.5, 1.5, 2.5, 1.5, 2.0, 3.0, 0.1}, out, true));
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(near(firstPoint(out[0]), QPointF(5, 0)));
    EXPECT_TRUE(near(lastPoint(out[0]), QPointF(15, 0)));
    EXPECT_TRUE(near(firstPoint(out[1]), QPointF(20, 0)));
    for (const vxGraphics &piece : out) {
        EXPECT_EQ(curveOf(piece)->penColor(), QColor(Qt::red));
        EXPECT_EQ(curveOf(piece)->brushColor(), QColor(Qt::blue));
        EXPECT_EQ(curveOf(piece)->width(), 2.5);
        EXPECT_FALSE(curveOf(piece)->widthFunction());
    }
    QVector<vxGraphics> none;
    // False tells the caller that no pair gave a piece.
    EXPECT_FALSE(evaluator.splitByIntervals({2.0, 1.0}, none, true));
}

TEST(CurveClipping, SplitByIntervalsSharesTheWidthFunction)
{
    vxGraphics curve = polyline({{0, 0}, {10, 0}, {20, 0}});
    // Four width segments over two curve segments: width runs 0 … 8 along the curve.
    vxGraphics widths = polyline({{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 8}});
    curveOf(curve)->setWidthFunction(widths);
    CurveSegments evaluator(curve);
    QVector<vxGraphics> out;
    EXPECT_TRUE(evaluator.splitByIntervals({0.5, 1.0, 1.0, 2.0}, out, false));
    ASSERT_EQ(out.size(), 2);
    struct Expected
    {
        double firstWidth, lastWidth;
        int samples;
    };
    // Width parameters run twice as fast as curve parameters, four segments against two, so 0.5
    // maps to width 2, 1.0 to width 4 and 2.0 to width 8. Both pieces have width 4 where they
    // meet. They cover one and two width segments, yet each gets six samples.
    const Expected expected[2] = {{2.0, 4.0, 6}, {4.0, 8.0, 6}};
    for (int i = 0; i < 2; ++i) {
        vxGraphics share = curveOf(out[i])->widthFunction();
        ASSERT_TRUE(share);
        const CurveNodeList &w = curveOf(share)->nodes;
        EXPECT_EQ(w.size(), expected[i].samples);
        EXPECT_NEAR(w.first().y, expected[i].firstWidth, 1e-9);
        EXPECT_NEAR(w.last().y, expected[i].lastWidth, 1e-9);
        for (const CurveNode &node : w)
            EXPECT_EQ(node.kind(), S);
        EXPECT_TRUE(curveOf(out[i])->hasWidthFunction());
    }

    // A longer piece gets one sample per width segment it covers.
    vxGraphics longCurve = polyline({{0, 0}, {10, 0}});
    QVector<QPointF> many;
    for (int i = 0; i <= 20; ++i)
        many.append(QPointF(0, i));
    curveOf(longCurve)->setWidthFunction(polyline(many));
    QVector<vxGraphics> longOut;
    CurveSegments(longCurve).splitByIntervals({0.0, 1.0}, longOut, false);
    ASSERT_EQ(longOut.size(), 1);
    // Twenty width segments take 21 samples, one for each segment and one for the start.
    EXPECT_EQ(curveOf(curveOf(longOut[0])->widthFunction())->nodes.size(), 21);

    // A width function without segments leaves the pieces plain instead of failing.
    curveOf(curve)->setWidthFunction(polyline({{0, 1}}));
    QVector<vxGraphics> plain;
    EXPECT_TRUE(CurveSegments(curve).splitByIntervals({0.0, 1.0}, plain, false));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_FALSE(curveOf(plain[0])->widthFunction());
}
