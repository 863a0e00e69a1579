/*
 * Each test builds small curves with makeCurve, joins, continues, replaces or repeats them, and
 * compares the resulting node coordinates with values worked out by hand. Curves are shared
 * handles and much of the joining works in place, so a test often reads its result from the handle
 * it passed in, and inputs used twice have to be rebuilt or expected to have changed.
 * joinCurvesByEnds and applyMotif are checked for the opposite: their inputs keep their nodes.
 * Unusable input, such as NaN coordinates, null handles or curves with too few nodes, must come
 * through without a change.
 */
#include "curves/CurveJoining.h"
#include "tests/curves/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace CurveTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

vxGraphics line(const QPointF &a, const QPointF &b)
{
    return makeCurve({{a.x(), a.y(), A}, {b.x(), b.y(), A}}, false);
}

// The nodes' points; with anchorsOnly the points the curve passes through, as a part cut out of a
// segment keeps its control nodes.
QVector<QPointF> points(const vxGraphics &curve, bool anchorsOnly = false)
{
    QVector<QPointF> out;
    for (const CurveNode &n : curveOf(curve)->nodes) {
        if (!anchorsOnly || n.kind() == NodeKind::Anchor)
            out.append(n.point());
    }
    return out;
}

// Takes the list by value, so the caller's path stays in its own order and can be compared both
// ways round in one expression.
QVector<QPointF> reversed(QVector<QPointF> list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

TEST(CurveJoining, AppendMergesMeetingAnchorsAtTheirMidpointUnlessPinned)
{
    // The end (10, 0) and the start (10, 2) become one node halfway between, (10, 1), so two
    // curves of two nodes give three.
    const vxGraphics f = line({0, 0}, {10, 0});
    const vxGraphics g = line({10, 2}, {20, 0});
    appendCurve(f, g);
    EXPECT_EQ(points(f), (QVector<QPointF>{{0, 0}, {10, 1}, {20, 0}}));
    // The merged node is taken out of the appended curve too: g is changed by the call and must
    // not be used afterwards as if it were whole.
    EXPECT_EQ(points(g), (QVector<QPointF>{{20, 0}}));

    // A pinned end does not move to the midpoint (10, 1); the other curve's start gives way and
    // the joint stays at (10, 0).
    const vxGraphics pinned = makeCurve({{0, 0, A}, {10, 0, A | NodeFlag::Pinned}}, false);
    appendCurve(pinned, line({10, 2}, {20, 0}));
    EXPECT_EQ(points(pinned), (QVector<QPointF>{{0, 0}, {10, 0}, {20, 0}}));

    // A control node at the meeting keeps both nodes.
    const vxGraphics bezier = makeCurve({{0, 0, A}, {3, 3, C}, {7, 3, C}, {10, 0, A}}, false);
    const vxGraphics tail = makeCurve({{10, 0, C}, {20, 0, A}}, false);
    appendCurve(bezier, tail);
    EXPECT_EQ(curveOf(bezier)->nodes.size(), 6);
}

TEST(CurveJoining, EndScore)
{
    // Each line starts at a curve's end. In the offset case the lines start 0.05 apart along the
    // first and 0.03 across it, and the score is 0.03: a gap along the direction costs nothing, a
    // sideways offset counts in full. Where the second end lies on the wrong side, or its line
    // runs parallel to the normal at the first end, the score is 9999, far above that of ends that
    // meet.
    struct Case
    {
        const char *name;
        QLineF d1, d2;
        double score;
    };
    const Case cases[] = {
        {"coincident ends", {0, 0, -1, 0}, {0, 0, 1, 0}, 0.0},
        {"coincident, any directions", {5, 5, 5, 6}, {5, 5, 5, 6}, 0.0},
        {"collinear gap behind", {0, 0, -1, 0}, {0.05, 0, 1.05, 0}, 0.0},
        {"offset gap behind", {0, 0, -1, 0}, {0.05, 0.03, 1.05, 0.03}, 0.03},
        {"other end ahead", {0, 0, -1, 0}, {-0.05, 0, -1.05, 0}, 9999.0},
        {"parallel to the normal", {0, 0, -1, 0}, {0.05, 0, 0.05, 1}, 9999.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(endJoinScore(c.d1, c.d2), c.score, 1e-9) << c.name;
}

TEST(CurveJoining, LinesEndToEndChainThroughTheSharedPoint)
{
    const QPointF p(0, 0), q(10, 5), r(20, 0);
    // The result must not depend on which piece is listed first. The direction of the chained
    // curve is left open, so both orders of the points are accepted.
    for (bool swapped : {false, true}) {
        const vxGraphics pq = line(p, q);
        const vxGraphics qr = line(q, r);
        const QVector<vxGraphics> input =
            swapped ? QVector<vxGraphics>{qr, pq} : QVector<vxGraphics>{pq, qr};
        const QVector<vxGraphics> out = chainCurves(input);
        ASSERT_EQ(out.size(), 1) << swapped;
        const QVector<QPointF> got = points(out.at(0));
        EXPECT_TRUE(got == (QVector<QPointF>{p, q, r}) || got == (QVector<QPointF>{r, q, p}))
            << swapped;
    }
}

TEST(CurveJoining, LinesHeadToHeadChainWithOneReversed)
{
    const QPointF p(0, 0), q(10, 5), r(20, 0);
    // The first pair shares its end points and the second its start points, so in either case one
    // line has to be turned round before a last node can meet a first node.
    for (const auto &pair :
         {std::make_pair(line(p, q), line(r, q)), std::make_pair(line(q, p), line(q, r))}) {
        const QVector<vxGraphics> out = chainCurves({pair.first, pair.second});
        ASSERT_EQ(out.size(), 1);
        const QVector<QPointF> got = points(out.at(0));
        EXPECT_TRUE(got == (QVector<QPointF>{p, q, r}) || got == (QVector<QPointF>{r, q, p}));
    }
}

TEST(CurveJoining, EndsApartOrTurnedAwayStaySeparate)
{
    struct Case
    {
        const char *name;
        QPointF secondStart;
        QPointF secondEnd;
        int curves;
    };
    // The distances bracket the reach of a join: about 0.092 (0.02 along, 0.09 across) still
    // joins, 0.2 does not. Being near is not enough, as the last two cases start only 0.05 from
    // the end yet stay separate, one for its direction and one because it starts before the end it
    // would continue.
    const Case cases[] = {
        {"gap of 0.2 in line", {10.2, 0}, {20, 0}, 2},
        {"gap of 0.05 in line", {10.05, 0}, {20, 0}, 1},
        {"gap 0.09 across the end", {10.02, 0.09}, {20, 0.09}, 1},
        {"near but turned across", {10.05, 0}, {10.1, 10}, 2},
        {"overlapping start ahead of the end", {9.95, 0}, {20, 0}, 2},
    };
    for (const Case &c : cases) {
        const QVector<vxGraphics> out =
            chainCurves({line({0, 0}, {10, 0}), line(c.secondStart, c.secondEnd)});
        EXPECT_EQ(out.size(), c.curves) << c.name;
    }
}

TEST(CurveJoining, ACurveNeverJoinsItsOwnEnds)
{
    // The first and last nodes coincide, which would be a perfect match if a curve were compared
    // with itself. The same handle must come back with its four nodes.
    const vxGraphics loop = makeCurve({{0, 0, A}, {10, 0, A}, {5, 8, A}, {0, 0, A}}, false);
    const QVector<vxGraphics> out = chainCurves({loop});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.at(0), loop);
    EXPECT_EQ(curveOf(loop)->nodes.size(), 4);
}

TEST(CurveJoining, ShuffledPiecesOfAZigzagChainIntoOneCurve)
{
    // Neighbouring points are about 3.6 apart, far beyond the joining reach, so a piece can only
    // meet the pieces that truly share its end points.
    QVector<QPointF> path;
    for (int i = 0; i <= 200; ++i)
        path.append(QPointF(i * 3.0, (i % 2) * 2.0));
    QVector<vxGraphics> pieces;
    // Every third piece, from the first on, runs backwards, so the chain has to reverse pieces as
    // well as sort them.
    for (int i = 0; i < 200; ++i)
        pieces.append(i % 3 ? line(path[i], path[i + 1]) : line(path[i + 1], path[i]));
    // A fixed seed gives the same order on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    std::shuffle(pieces.begin(), pieces.end(), random);

    const QVector<vxGraphics> out = chainCurves(pieces);
    ASSERT_EQ(out.size(), 1);
    const QVector<QPointF> got = points(out.at(0));
    EXPECT_TRUE(got == path || got == reversed(path));
}

TEST(CurveJoining, ACurveListedTwiceIsNotJoinedOntoItself)
{
    const vxGraphics loop = makeCurve({{0, 0, A}, {10, 0, A}, {5, 8, A}, {0, 0, A}}, false);
    // Both entries are the same object, so joining them would append a node list to itself. The
    // list comes back with two entries and the nodes as they were.
    const QVector<vxGraphics> out = chainCurves({loop, loop});
    EXPECT_EQ(out.size(), 2);
    EXPECT_EQ(points(loop), (QVector<QPointF>{{0, 0}, {10, 0}, {5, 8}, {0, 0}}));
}

TEST(CurveJoining, JoinByEndsGivesClosedCurvesFirstAndLeavesTheInputs)
{
    const vxGraphics open1 = line({0, 0}, {10, 0});
    const vxGraphics closed = makeCurve({{0, 0, A}, {5, 0, A}, {5, 5, A}}, true);
    const vxGraphics open2 = line({10, 0}, {20, 0});
    EXPECT_TRUE(joinCurvesByEnds({}).isEmpty());

    // The closed curve stands second in the input but first in the output. The open lines share
    // (10, 0), so they become one curve of 2 + 2 - 1 = 3 nodes.
    const QVector<vxGraphics> out = joinCurvesByEnds({open1, closed, open2});
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out.at(0), closed);
    // The joined curve is a new object. Chaining alone would extend one of the given curves, so
    // the open ones must be copied before they are chained.
    EXPECT_NE(out.at(1), open1);
    EXPECT_NE(out.at(1), open2);
    EXPECT_EQ(curveOf(out.at(1))->nodes.size(), 3);
    EXPECT_EQ(points(open1), (QVector<QPointF>{{0, 0}, {10, 0}}));
    EXPECT_EQ(points(open2), (QVector<QPointF>{{10, 0}, {20, 0}}));
}

TEST(CurveJoining, BadCurvesPassChainingUnchanged)
{
    // The bad curves are placed to tempt a join: nanEnd, single and controlsOnly start at (10, 0),
    // where the two good lines meet, and nanInside starts at (20, 0), where the joined line ends.
    const vxGraphics nanEnd = makeCurve({{10, 0, A}, {kNaN, 0, A}}, false);
    const vxGraphics nanInside = makeCurve({{20, 0, A}, {kNaN, kNaN, A}, {30, 0, A}}, false);
    const vxGraphics empty = makeCurve({}, false);
    const vxGraphics single = makeCurve({{10, 0, A}}, false);
    const vxGraphics controlsOnly = makeCurve({{10, 0, C}, {11, 0, C}}, false);
    const vxGraphics first = line({0, 0}, {10, 0});
    const vxGraphics second = line({10, 0}, {20, 0});
    const QVector<vxGraphics> input{nanEnd,       vxGraphics(), empty,     single,
                                    controlsOnly, first,        nanInside, second};
    const QVector<vxGraphics> out = chainCurves(input);
    // Only first and second merge, which takes one from the eight entries. The null handle
    // therefore still has its place in the result.
    ASSERT_EQ(out.size(), input.size() - 1);
    EXPECT_TRUE(out.contains(nanEnd));
    EXPECT_TRUE(out.contains(empty));
    EXPECT_TRUE(out.contains(single));
    EXPECT_EQ(curveOf(single)->nodes.size(), 1);
    EXPECT_EQ(curveOf(controlsOnly)->nodes.size(), 2);
    // The joined line is found in the handle of first: chaining extended that curve in place.
    EXPECT_EQ(points(first), (QVector<QPointF>{{0, 0}, {10, 0}, {20, 0}}));
}

TEST(CurveJoining, ContinueBelowOneKeepsOnlyTheStroke)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}, {30, 0, A}}, false);
    // Set to clean first, so that the check below proves the call itself marked the curve as
    // changed.
    curve->updateState = UpdateClean;
    // The parameter 0.7 lies within the first segment, so no whole segment comes before it, and
    // nothing of the old curve remains: the nodes are exactly the stroke's.
    continueWith(curve, line({5, 0}, {15, 1}), 0.7);
    EXPECT_EQ(points(curve), (QVector<QPointF>{{5, 0}, {15, 1}}));
    EXPECT_EQ(curve->updateState, UpdateChanged);
}

TEST(CurveJoining, ContinueForwardsKeepsTheCurveUpToT)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}, {30, 0, A}}, false);
    const vxGraphics stroke = makeCurve({{25, 0, A}, {40, 0, A}, {50, 0, A}}, false);
    // Parameter 2.5 is halfway along the third segment, at (25, 0), where the stroke begins. The
    // cut end and the stroke's start merge into one anchor, and the curve's old end (30, 0) is
    // gone.
    continueWith(curve, stroke, 2.5);
    EXPECT_EQ(points(curve, true),
              (QVector<QPointF>{{0, 0}, {10, 0}, {20, 0}, {25, 0}, {40, 0}, {50, 0}}));
}

TEST(CurveJoining, ContinueAgainstTheCurveReversesItFirst)
{
    const vxGraphics curve = makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}, {30, 0, A}}, false);
    // The stroke leaves (5, 0) towards smaller x, against the curve. Once the curve of three
    // segments is reversed, 0.5 becomes 3 - 0.5 = 2.5, so the long part from (30, 0) to (5, 0) is
    // kept, although the parameter given is below one.
    continueWith(curve, line({5, 0}, {-10, 0}), 0.5);
    EXPECT_EQ(points(curve, true), (QVector<QPointF>{{30, 0}, {20, 0}, {10, 0}, {5, 0}, {-10, 0}}));
}

TEST(CurveJoining, ContinueIgnoresUnusableInput)
{
    const QVector<QPointF> before{{0, 0}, {10, 0}};
    const vxGraphics curve = line(before[0], before[1]);
    // In turn: a stroke of one node, a NaN parameter, a null stroke, and a stroke whose ends are
    // finite but whose middle node is not. The last shows that checking the ends alone would not
    // do.
    continueWith(curve, makeCurve({{3, 3, A}}, false), 1.0);
    continueWith(curve, line({0, 0}, {1, 1}), kNaN);
    continueWith(curve, vxGraphics(), 1.0);
    continueWith(curve, makeCurve({{10, 0, A}, {kNaN, 5, A}, {30, 0, A}}, false), 1.0);
    EXPECT_EQ(points(curve), before);

    // An empty curve has nothing to cut, so it takes the whole stroke, even with a parameter far
    // beyond its range.
    const vxGraphics empty = makeCurve({}, false);
    continueWith(empty, line({0, 0}, {1, 1}), 5.0);
    EXPECT_EQ(points(empty), (QVector<QPointF>{{0, 0}, {1, 1}}));
}

// Nodes stand 10 apart on the x axis, so parameter t is the point x = 10t and the valid range is 0
// to 5.
vxGraphics fiveSegments()
{
    return makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}, {30, 0, A}, {40, 0, A}, {50, 0, A}},
                     false);
}

TEST(CurveJoining, ReplaceRangePutsTheStrokesInnerSegmentsBetweenTheKeptEnds)
{
    const vxGraphics curve = fiveSegments();
    const vxGraphics stroke = makeCurve({{15, 5, A}, {20, 5, A}, {30, 5, A}, {35, 5, A}}, false);
    curve->updateState = UpdateClean;
    replaceRange(curve, stroke, 2.0, 3.0);
    // Of the stroke only (30, 5) remains, the end of its middle segment; its first and last
    // segments serve as run-in and run-out. The curve keeps its first two nodes and its last, so
    // the nodes at 20, 30 and 40 all go.
    EXPECT_EQ(points(curve), (QVector<QPointF>{{0, 0}, {10, 0}, {30, 5}, {50, 0}}));
    EXPECT_EQ(curve->updateState, UpdateChanged);
}

TEST(CurveJoining, ReplaceRangeBackwardsReversesTheStroke)
{
    const vxGraphics curve = fiveSegments();
    const vxGraphics stroke = makeCurve({{15, 5, A}, {20, 5, A}, {30, 5, A}, {35, 5, A}}, false);
    replaceRange(curve, stroke, 3.0, 2.0);
    // The reversal is done on the caller's stroke, not on a copy. Its middle segment now ends at
    // (20, 5), which is why that point appears in the curve instead of (30, 5).
    EXPECT_EQ(points(stroke), (QVector<QPointF>{{35, 5}, {30, 5}, {20, 5}, {15, 5}}));
    EXPECT_EQ(points(curve), (QVector<QPointF>{{0, 0}, {10, 0}, {20, 5}, {50, 0}}));
}

TEST(CurveJoining, ReplaceRangeClampsParametersAndKeepsCurvesItCannotMake)
{
    const vxGraphics stroke = makeCurve({{15, 5, A}, {20, 5, A}, {30, 5, A}, {35, 5, A}}, false);
    const vxGraphics beyond = fiveSegments();
    // Both parameters lie past the end at 5, so the whole curve is kept. What follows its six
    // nodes is left open, hence the size check before the comparison.
    replaceRange(beyond, stroke, 40.0, 90.0);
    const QVector<QPointF> got = points(beyond);
    ASSERT_GE(got.size(), 6);
    EXPECT_EQ(got.mid(0, 6), points(fiveSegments()));

    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        double a, b;
    };
    const Case cases[] = {
        {"one node", {{4, 4, A}}, 0.0, 1.0},
        {"no node", {}, -5.0, 5.0},
        {"NaN parameter", {{0, 0, A}, {10, 0, A}}, kNaN, 1.0},
        {"infinite parameter", {{0, 0, A}, {10, 0, A}}, 0.0, INFINITY},
    };
    const vxGraphics shortStroke = line({1, 1}, {2, 2});
    const vxGraphics nanStroke = makeCurve({{1, 1, A}, {kNaN, 2, A}, {3, 3, A}, {4, 4, A}}, false);
    for (const Case &c : cases) {
        const vxGraphics curve = makeCurve(c.nodes, false);
        // A refused call must also leave the update state alone, or an unchanged curve would be
        // processed again for nothing.
        curve->updateState = UpdateClean;
        replaceRange(curve, shortStroke, c.a, c.b);
        // The range is finite here; the NaN sits in an inner node of the stroke, between usable
        // ends.
        replaceRange(curve, nanStroke, 0.0, 1.0);
        EXPECT_EQ(curveOf(curve)->nodes.size(), c.nodes.size()) << c.name;
        EXPECT_EQ(curve->updateState, UpdateClean) << c.name;
    }
}

TEST(CurveJoining, MotifCopiesSpanEachWindowOfTheGuide)
{
    const vxGraphics motif = makeCurve({{0, 0, A}, {5, 3, A}, {10, 0, A}}, false);
    const vxGraphics guide =
        makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}, {30, 0, A}, {40, 0, A}}, false);
    // A window is two guide nodes, and the next one starts after it: copies run from 0 to 10 and
    // from 20 to 30, and the fifth node is left over. The height factor 2 lifts the motif's middle
    // from 3 to 6.
    const vxGraphics out = applyMotif(guide, motif, 2.0, 2);
    ASSERT_TRUE(out);
    EXPECT_FALSE(curveOf(out)->closed);
    EXPECT_EQ(curveOf(out)->penColor(), QColor(Qt::black));
    EXPECT_EQ(curveOf(out)->brushColor().alpha(), 0);
    const QVector<QPointF> got = points(out);
    const QVector<QPointF> want{{0, 0}, {5, 6}, {10, 0}, {20, 0}, {25, 6}, {30, 0}};
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << i;
        EXPECT_NEAR(got[i].y(), want[i].y(), 1e-9) << i;
    }
    EXPECT_EQ(points(motif), (QVector<QPointF>{{0, 0}, {5, 3}, {10, 0}}));
}

TEST(CurveJoining, MotifCopiesTurnWithTheGuide)
{
    const vxGraphics motif = makeCurve({{0, 0, A}, {5, 3, A}, {10, 0, A}}, false);
    // The ends lie in different directions from the start (2, 3), so a wrong sign in the rotation
    // shows up. Each copy is also stretched: towards (0, 20) the guide is about 17.1 long, so the
    // motif's length of 10 grows by about 1.71.
    for (const QPointF &end : {QPointF(0, 20), QPointF(-7, 7), QPointF(-30, -1), QPointF(4, -9)}) {
        const vxGraphics guide = makeCurve({{2, 3, A}, {end.x(), end.y(), A}}, false);
        const vxGraphics out = applyMotif(guide, motif, 1.0, 2);
        ASSERT_TRUE(out);
        const CurveNodeList &n = curveOf(out)->nodes;
        ASSERT_EQ(n.size(), 3);
        EXPECT_NEAR(n[0].x, 2, 1e-9);
        EXPECT_NEAR(n[0].y, 3, 1e-9);
        EXPECT_NEAR(n[2].x, end.x(), 1e-9) << end.x() << "," << end.y();
        EXPECT_NEAR(n[2].y, end.y(), 1e-9) << end.x() << "," << end.y();
    }
}

TEST(CurveJoining, MotifRefusesUnusableInput)
{
    const vxGraphics motif = makeCurve({{0, 0, A}, {5, 3, A}, {10, 0, A}}, false);
    const vxGraphics guide = makeCurve({{0, 0, A}, {10, 0, A}, {20, 0, A}}, false);
    // This motif is 2 wide, but its first and last nodes share x = 3. The span from first to last
    // is what gets stretched along the guide, and here it is zero.
    EXPECT_FALSE(applyMotif(guide, makeCurve({{3, 0, A}, {5, 4, A}, {3, 8, A}}, false), 1, 2));
    EXPECT_FALSE(applyMotif(guide, makeCurve({}, false), 1, 2));
    EXPECT_FALSE(applyMotif(guide, motif, 1, 0));
    EXPECT_FALSE(applyMotif(guide, motif, 1, -3));
    EXPECT_FALSE(applyMotif(guide, motif, kNaN, 2));
    EXPECT_FALSE(applyMotif(makeCurve({{0, 0, A}, {kNaN, 0, A}}, false), motif, 1, 2));
    EXPECT_FALSE(applyMotif(guide, makeCurve({{0, 0, A}, {INFINITY, 0, A}}, false), 1, 2));
    EXPECT_FALSE(applyMotif(vxGraphics(), motif, 1, 2));

    // A window larger than the guide is not an error: the result is a valid curve without nodes,
    // unlike the null handle for refused input. At this value, a node index of one or more plus
    // the window would overflow an int.
    const vxGraphics huge = applyMotif(guide, motif, 1, std::numeric_limits<int>::max());
    ASSERT_TRUE(huge);
    EXPECT_TRUE(curveOf(huge)->nodes.isEmpty());
}

} // namespace
