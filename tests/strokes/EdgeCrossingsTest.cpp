/*
 * Checks the crossing search between edge pieces and stroke curves, and the reading of width
 * functions along a curve. The search is compared with a general sweep on random input, then tried
 * on hand-placed curves whose crossings can be worked out on paper: at joints of pieces, among
 * damaged nodes, over budget and outside an area. In each case edges are cut into pieces first
 * while strokes go in as whole curves, and a call to find fills the hits, edges and grid count
 * that the checks then read. Width reading is held against evaluation through the function's own
 * segments.
 */
#include "strokes/EdgeCrossings.h"
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "strokes/CurvePiece.h"
#include "curves/WidthReader.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QColor None(0, 0, 0, 0);

// Nine points 6 apart along a random direction, alternately 2 to either side of it, so the curve
// spans 48 points and bends at every inner node. The start lies inside the square of the given
// side, but the curve may run out of it.
vxGraphics wavy(QRandomGenerator &random, double side)
{
    const QPointF start(random.bounded(side), random.bounded(side));
    const double angle = random.bounded(2.0 * M_PI);
    QVector<QPointF> points;
    for (int s = 0; s <= 8; ++s) {
        const double along = 6.0 * s;
        const double across = s % 2 ? 2.0 : -2.0;
        points << start + QPointF(along * std::cos(angle) - across * std::sin(angle),
                                  along * std::sin(angle) + across * std::cos(angle));
    }
    const vxGraphics curve = CurveData::fromPoints(points, false, Qt::black, None);
    curve.as<CurveData>()->refresh();
    return curve;
}

// The common form into which both searches' results are brought before they are compared.
// Parameters are stored as fractions of the whole curve, since each search reports them together
// with its own count.
struct Found
{
    // Identity of the edge curve, compared by address only and never dereferenced.
    const void *edge;
    int stroke;
    double tEdge;
    double tStroke;
    QPointF point;
};

TEST(EdgeCrossings, FindsWhatTheSweepFinds)
{
    // The fixed seed gives the same curves on each run, so a failure can be repeated.
    QRandomGenerator random(5);
    QVector<vxGraphics> edges;
    QVector<vxGraphics> strokes;
    for (int k = 0; k < 60; ++k)
        edges << wavy(random, 150);
    for (int k = 0; k < 80; ++k)
        strokes << wavy(random, 150);
    const CurvePieceList edgePieces = curvesToPieces(edges, 0, 0.5);

    EdgeCrossings grid;
    grid.find(edgePieces, strokes);
    QVector<Found> ours;
    for (const EdgeHit &h : grid.hits) {
        ours.append({grid.edges[h.edge].curve, h.stroke, h.tEdge / h.countEdge,
                     h.tStroke / h.countStroke, h.point});
    }

    // Edges carry list number 0 and strokes 1. The conversion below relies on this split: it takes
    // side A of a crossing as the edge and side B's list index as the stroke's position in its
    // vector.
    CurvePieceList all = edgePieces;
    all += curvesToPieces(strokes, 1, 0.5);
    CurveCrossingList sweep;
    findCurveCrossings(all, sweep, true);
    QVector<Found> theirs;
    for (const CurveCrossing &c : qAsConst(sweep))
        theirs.append({c.curveA.data(), c.listIndexB, c.tA / c.countA, c.tB / c.countB, c.point});

    // Guards against a comparison of two nearly empty results, which would pass without showing
    // anything.
    ASSERT_GT(theirs.size(), 50);
    // The loop below only looks for sweep crossings missing from the grid's hits; the equal count
    // is what rules out extra ones.
    ASSERT_EQ(ours.size(), theirs.size());
    for (const Found &f : qAsConst(theirs)) {
        const auto match = std::find_if(ours.begin(), ours.end(), [&f](const Found &o) {
            return o.edge == f.edge && o.stroke == f.stroke && std::abs(o.tEdge - f.tEdge) < 1e-6 &&
                   std::abs(o.tStroke - f.tStroke) < 1e-6 &&
                   std::hypot(o.point.x() - f.point.x(), o.point.y() - f.point.y()) < 1e-6;
        });
        EXPECT_NE(match, ours.end()) << f.point.x() << " " << f.point.y();
    }

    // Linked along both curves in the order of their parameters.
    for (const EdgeHit &h : grid.hits) {
        // The links are indices into hits, and a negative one ends the chain. Equal parameters are
        // allowed, so two edges may cross a stroke at the same place.
        if (h.nextOnStroke >= 0) {
            EXPECT_EQ(grid.hits[h.nextOnStroke].stroke, h.stroke);
            EXPECT_GE(grid.hits[h.nextOnStroke].tStroke, h.tStroke);
        }
        if (h.nextOnEdge >= 0) {
            EXPECT_EQ(grid.hits[h.nextOnEdge].edge, h.edge);
            EXPECT_GE(grid.hits[h.nextOnEdge].tEdge, h.tEdge);
        }
    }
}

TEST(EdgeCrossings, CrossingAtAJointOfPiecesIsFoundOnce)
{
    // Both curves have a sample point at about (100, 0): the edge at the middle of its 500
    // pieces, the stroke at the middle of its 100.
    const vxGraphics edge = CurveData::fromLine(QLineF(100, -500, 100, 500), Qt::black, None);
    const vxGraphics stroke = CurveData::fromLine(QLineF(0, 0, 200, 0), Qt::black, None);
    for (const vxGraphics &c : {edge, stroke})
        c.as<CurveData>()->refresh();
    EdgeCrossings grid;
    // Pieces are 2 points long on both curves, so the crossing falls on the end of one piece and
    // the start of the next on each side. Up to four pairs of pieces touch there, yet one hit must
    // remain.
    grid.find(curveToPieces(edge, 0, 0.5, 0), {stroke});
    // Within the nudges that keep vertical and horizontal pieces from being degenerate.
    ASSERT_EQ(grid.hits.size(), 1u);
    EXPECT_NEAR(grid.hits[0].point.x(), 100.0, 1e-4);
    EXPECT_NEAR(grid.hits[0].point.y(), 0.0, 1e-4);
    // The crossing is 100 along a stroke of 200 and 500 along an edge of 1000, so both fractions
    // are 0.5.
    EXPECT_NEAR(grid.hits[0].tStroke / grid.hits[0].countStroke, 0.5, 1e-6);
    EXPECT_NEAR(grid.hits[0].tEdge / grid.hits[0].countEdge, 0.5, 1e-6);
}

TEST(EdgeCrossings, DamagedPiecesCrossNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    const vxGraphics damaged =
        CurveData::fromPoints({{0, 0}, {nan, 10}, {1e300, 20}}, false, Qt::black, None);
    // Both nodes are finite, but the difference between them overflows to infinity.
    const vxGraphics farOut =
        CurveData::fromPoints({{-huge, -huge}, {huge, huge}}, false, Qt::black, None);
    const vxGraphics edge = CurveData::fromLine(QLineF(3, -10, 3, 10), Qt::black, None);
    const vxGraphics stroke = CurveData::fromLine(QLineF(-10, 5, 10, 5), Qt::black, None);
    EdgeCrossings grid;
    // The null handle among the strokes must be passed over like a stroke without crossings.
    grid.find(curveToPieces(damaged, 0, 0.5, 0), {stroke, vxGraphics()});
    EXPECT_TRUE(grid.hits.empty());
    // The same object is searched again, so each call has to start from its own input, even when
    // that is empty.
    grid.find(CurvePieceList(), {stroke});
    EXPECT_TRUE(grid.hits.empty());
    // Among damaged edges a sound one still crosses.
    CurvePieceList pieces = curveToPieces(damaged, 0, 0.5, 0);
    pieces += curveToPieces(farOut, 0, 0.5, 1);
    pieces += curveToPieces(edge, 0, 0.5, 2);
    // Only the upright edge at x = 3 meets the stroke at y = 5, giving the single hit at (3, 5).
    grid.find(pieces, {stroke});
    ASSERT_EQ(grid.hits.size(), 1u);
    EXPECT_NEAR(grid.hits[0].point.x(), 3.0, 1e-4);
}

// Edges 0.5 pt off the whole numbers 1..n, upright from 0 to n + 10, and strokes across them
// 0.37 pt off: n x n crossings, none at a joint of pieces.
struct Hatching
{
    explicit Hatching(int n)
    {
        QVector<vxGraphics> edgeCurves;
        for (int k = 1; k <= n; ++k) {
            edgeCurves << CurveData::fromLine(QLineF(k + 0.5, 0, k + 0.5, n + 10), Qt::black, None);
            strokes << CurveData::fromLine(QLineF(0, k + 0.37, n + 10, k + 0.37), Qt::black, None);
        }
        // The concatenated vector is temporary, but its handles refer to the same curves, so the
        // refresh reaches those kept in strokes.
        for (const vxGraphics &c : edgeCurves + strokes)
            c.as<CurveData>()->refresh();
        edges = curvesToPieces(edgeCurves, 0, 0.5);
    }
    CurvePieceList edges;
    QVector<vxGraphics> strokes;
};

// A budget is inclusive: 900 crossings fit a limit of 900, while a limit of 899 makes find return
// false and drop all of them rather than keep the first 899.
TEST(EdgeCrossings, OverItsBudgetTheSearchGivesUpWhole)
{
    const Hatching hatching(30);
    struct Case
    {
        const char *what;
        qint64 gridEntries;
        qint64 hits;
        bool found;
        size_t hitCount;
    };
    const EdgeCrossings::Budget standard;
    const Case cases[] = {
        {"the standard budget", standard.gridEntries, standard.hits, true, 900},
        {"room for every crossing", standard.gridEntries, 900, true, 900},
        {"one crossing too many", standard.gridEntries, 899, false, 0},
        {"a grid too large", 10, standard.hits, false, 0},
    };
    for (const Case &c : cases) {
        EdgeCrossings search;
        search.budget.gridEntries = c.gridEntries;
        search.budget.hits = c.hits;
        EXPECT_EQ(search.find(hatching.edges, hatching.strokes), c.found) << c.what;
        EXPECT_EQ(search.hits.size(), c.hitCount) << c.what;
        if (!c.found) {
            EXPECT_TRUE(search.edges.empty()) << c.what;
            // Clearing a vector keeps its capacity, so a size of zero alone would not show that
            // the memory was released.
            EXPECT_EQ(search.hits.capacity(), 0u) << c.what; // the memory went back
        }
        // Holds for the searches that gave up too: the count must not run past the limit before
        // the search stops.
        EXPECT_LE(search.gridEntries, c.gridEntries) << c.what;
    }
    // A search that gave up leaves nothing behind for the next one.
    EdgeCrossings search;
    search.budget.hits = 10;
    EXPECT_FALSE(search.find(hatching.edges, hatching.strokes));
    search.budget = standard;
    EXPECT_TRUE(search.find(hatching.edges, hatching.strokes));
    EXPECT_EQ(search.hits.size(), 900u);
}

TEST(EdgeCrossings, AnAreaKeepsPiecesFarOffItOutOfTheGrid)
{
    // A short edge on the page and a long one far off it, each crossed by one stroke.
    const vxGraphics near = CurveData::fromLine(QLineF(3, -10, 3, 10), Qt::black, None);
    const vxGraphics far = CurveData::fromLine(QLineF(1000, 0, 1000, 20000), Qt::black, None);
    const vxGraphics onPage = CurveData::fromLine(QLineF(-10, 5, 10, 5), Qt::black, None);
    const vxGraphics offPage = CurveData::fromLine(QLineF(990, 100, 1010, 100), Qt::black, None);
    for (const vxGraphics &c : {near, far, onPage, offPage})
        c.as<CurveData>()->refresh();
    CurvePieceList pieces = curveToPieces(near, 0, 0.5, 0);
    pieces += curveToPieces(far, 0, 0.5, 1);

    EdgeCrossings whole;
    ASSERT_TRUE(whole.find(pieces, {onPage, offPage}));
    EXPECT_EQ(whole.hits.size(), 2u);
    // The far edge is 20000 points long, so its pieces dominate the grid when no area is given.
    EXPECT_GT(whole.gridEntries, 5000);

    EdgeCrossings page;
    // The area runs from -20 to 20 both ways. It holds the crossing at (3, 5) and leaves out the
    // one at (1000, 100).
    ASSERT_TRUE(page.find(pieces, {onPage, offPage}, QRectF(-20, -20, 40, 40)));
    ASSERT_EQ(page.hits.size(), 1u);
    EXPECT_NEAR(page.hits[0].point.x(), 3.0, 1e-4);
    EXPECT_NEAR(page.hits[0].point.y(), 5.0, 1e-4);
    // A hit's stroke is its position in the list passed to find, here the first.
    EXPECT_EQ(page.hits[0].stroke, 0);
    EXPECT_LT(page.gridEntries, 50);
}

TEST(WidthReader, ReadsAsTheCurveDoes)
{
    // A polyline of anchors, read from its nodes, and one with spline nodes, read through its
    // segments, against the curve's own evaluation.
    QVector<QPointF> points;
    // The node's y is the width and its x the offset. The factor i % 3 makes the widths jump:
    // nodes 3, 4 and 5 have 1.0, 1.2 and 1.5, so reading from a wrong node shows up.
    for (int i = 0; i < 40; ++i)
        points << QPointF(0.3 * std::sin(i * 0.7), 1.0 + 0.05 * i * (i % 3));
    const vxGraphics polyline = CurveData::fromPoints(points, false, Qt::black, None);
    const vxGraphics spline = CurveData::fromPointList(points);
    for (const vxGraphics &function : {polyline, spline}) {
        function.as<CurveData>()->refresh();
        const vxGraphics stroke = CurveData::fromLine(QLineF(0, 0, 10, 0), Qt::black, None);
        stroke.as<CurveData>()->setWidthFunction(function);
        WidthReader reader(stroke);
        CurveSegments segments(function);
        ASSERT_TRUE(reader.valid());
        ASSERT_EQ(reader.segmentCount(), segments.count);
        // A step of 0.173 does not divide a segment evenly, so the samples fall at varying places
        // within the segments instead of on the nodes.
        for (double t = 0.0; t <= segments.count; t += 0.173) {
            const QPointF expected = segments.pointAt(t);
            EXPECT_NEAR(reader.widthAt(t), expected.y(), 1e-9) << t;
            EXPECT_NEAR(reader.offsetAt(t), expected.x(), 1e-9) << t;
        }
    }
    // No widths, or a single node: nothing to read.
    const vxGraphics bare = CurveData::fromLine(QLineF(0, 0, 10, 0), Qt::black, None);
    EXPECT_FALSE(WidthReader(bare).valid());
    // One node spans no segment, so there is nothing to interpolate. A new reader is built for
    // each check, after the function is set.
    bare.as<CurveData>()->setWidthFunction(CurveData::fromPoints({{0, 1}}, false, Qt::black, None));
    EXPECT_FALSE(WidthReader(bare).valid());
}

} // namespace
