/*
 * Checks how FormCalculator maps template coordinates (u, v) onto a form: a grid of cells bounded
 * by row and column edge curves, with the unit square covering the whole grid. Forms come either
 * from build(), which splits one closed curve into four sides by node counts, or by hand, where
 * the edges and the cell counts are set first and rebuildNodeIndex() runs after them. The map
 * remembers its current cell in cachedRow and cachedColumn, so the tests that change edges or
 * counts under a used form set both to -1 before mapping again. Expected points come from separate
 * formulas or from evaluating the edge curves directly.
 */
#include "strokes/FormCalculator.h"

#include "curves/CurveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int Anchor = NodeKind::Anchor;
constexpr int Control = NodeKind::BezierControl;
// A flag or-ed onto a node kind: Anchor | Grid still reports Anchor through kind(), while state &
// Grid tells whether the node lies on a grid crossing.
constexpr int Grid = NodeFlag::GridNode;

// Refreshes the new curve at once so that its caches match its nodes. The black pen and the
// transparent brush matter too: the extendedEdge test expects both on the derived curve.
vxGraphics curve(const CurveNodeList &nodes, bool closed = false)
{
    vxGraphics c = CurveData::fromNodes(nodes, closed, Qt::black, QColor(0, 0, 0, 0));
    c.as<CurveData>()->refresh();
    return c;
}

// The first digit of a corner's name is its u, the second its v: p10 is the corner at u = 1, v =
// 0. The rows v = 0 and v = 1 are each blended by u, then the two results by v. Values outside 0
// to 1 extrapolate, which the tests use for points outside the form.
QPointF bilinear(double u, double v, const QPointF &p00, const QPointF &p10, const QPointF &p01,
                 const QPointF &p11)
{
    return (1 - v) * ((1 - u) * p00 + u * p10) + v * ((1 - u) * p01 + u * p11);
}

// The tolerance bounds x and y separately, not the distance between the points.
void expectNear(const QPointF &a, const QPointF &b, double tolerance, const std::string &what)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance) << what;
    EXPECT_NEAR(a.y(), b.y(), tolerance) << what;
}

std::string at(double u, double v)
{
    return "(" + std::to_string(u) + ", " + std::to_string(v) + ")";
}

// A form of straight grid lines through the given x and y positions.
FormCalculator rectangularGrid(const std::vector<double> &xs, const std::vector<double> &ys)
{
    FormCalculator form;
    for (double y : ys) {
        CurveNodeList nodes;
        for (double x : xs)
            nodes.append(CurveNode(x, y, Anchor | Grid));
        // Each row gets a flagged node at every x and each column one at every y, so a crossing
        // exists as a node in both curves. The cells are found through these flagged nodes.
        form.rowEdges.append(curve(nodes));
    }
    for (double x : xs) {
        CurveNodeList nodes;
        for (double y : ys)
            nodes.append(CurveNode(x, y, Anchor | Grid));
        form.columnEdges.append(curve(nodes));
    }
    // n positions bound n - 1 cells: the five xs 0, 10, 40, 45, 100 make four columns.
    form.rows = int(ys.size()) - 1;
    form.columns = int(xs.size()) - 1;
    // Must come last: the index is sized by rows and columns and filled from the edges.
    form.rebuildNodeIndex();
    return form;
}

// Where the piecewise-linear grid puts u, by the cell rule of the form.
double gridCoordinate(double u, const std::vector<double> &xs)
{
    const int cells = int(xs.size()) - 1;
    // All cells take an equal share of u whatever their width. With xs 0, 10, 40, 45, 100, u = 0.3
    // gives 4 x 0.3 = 1.2, so cell 1 at 0.2, which is x = 10 + 0.2 x 30 = 16. Truncation goes
    // towards zero, so u = -0.1 stays in cell 0 with f = -0.4 and gives x = -4.
    int k = int(std::trunc(cells * u));
    double f = cells * u - k;
    // A point exactly on a grid line belongs to the cell before it, at its far side: u = 0.5 on
    // four cells goes from cell 2 at 0 to cell 1 at 1. This also brings u = 1 into the last cell.
    // u = 0 is left out, as no cell precedes it.
    if (f == 0.0 && u > 0.0) {
        --k;
        f = 1.0;
    }
    // Past the end the last cell is extrapolated, and f takes up the step taken from k: u = 1.2 on
    // four cells is cell 4 at 0.8, which becomes cell 3 at 1.8, so x = 45 + 1.8 x 55 = 144. One
    // step is enough only for points less than one cell outside.
    if (k >= cells) {
        k = cells - 1;
        f += 1.0;
    } else if (k < 0) {
        k = 0;
        f -= 1.0;
    }
    return xs[k] + f * (xs[k + 1] - xs[k]);
}

// The straight quadrilateral (10, 10), (110, 20), (120, 100), (0, 90) as a closed form curve.
vxGraphics quadrilateral()
{
    return curve({CurveNode(10, 10, Anchor), CurveNode(110, 20, Anchor),
                  CurveNode(120, 100, Anchor), CurveNode(0, 90, Anchor)},
                 true);
}

// A closed form curve with curved sides: the top has two segments (one Bezier), the right one
// Bezier, the bottom one Bezier, the left two segments.
vxGraphics curvedForm()
{
    // The last two controls belong to the segment that closes the curve back to (0, 0). That makes
    // six segments, which the tests share out as 2 + 1 + 1 + 2.
    return curve({CurveNode(0, 0, Anchor), CurveNode(30, -20, Control), CurveNode(60, -10, Control),
                  CurveNode(80, 0, Anchor), CurveNode(150, 10, Anchor), CurveNode(170, 40, Control),
                  CurveNode(140, 80, Control), CurveNode(160, 120, Anchor),
                  CurveNode(100, 150, Control), CurveNode(40, 90, Control),
                  CurveNode(-10, 130, Anchor), CurveNode(5, 60, Anchor),
                  CurveNode(-20, 30, Control), CurveNode(10, 15, Control)},
                 true);
}

} // namespace

TEST(FormCalculator, StraightOneCellFormIsBilinear)
{
    FormCalculator form;
    // Each side has two nodes, its corners. A corner counts for both sides that meet there, so 2 +
    // 2 + 2 + 2 stands for four nodes.
    ASSERT_TRUE(form.build(quadrilateral(), 2, 2, 2, 2));
    EXPECT_EQ(form.rows, 1);
    EXPECT_EQ(form.columns, 1);
    const QPointF p00(10, 10), p10(110, 20), p01(0, 90), p11(120, 100);
    // Inside, on the border and up to one cell outside (the extended sides are straight too).
    for (double u : {-0.5, -0.1, 0.0, 0.25, 0.5, 0.8, 1.0, 1.3}) {
        for (double v : {-0.4, 0.0, 0.1, 0.5, 0.9, 1.0, 1.7}) {
            expectNear(form.map(u, v), bilinear(u, v, p00, p10, p01, p11), 1e-9, at(u, v));
        }
    }
    expectNear(form.map(0.5, 0.5), (p00 + p10 + p01 + p11) / 4.0, 1e-9, "centre");
    // The size equals the extent of the outline, x from 0 to 120 and y from 10 to 100, but the
    // rectangle starts at the origin and not at the form's own top left.
    EXPECT_EQ(form.templateRect(), QRectF(0, 0, 120, 90));
}

TEST(FormCalculator, CellRuleOnARectangularGrid)
{
    // The spacing is uneven on purpose of the rule: each column takes a quarter of u but spans 10,
    // 30, 5 or 55, so a point put in the wrong cell lands visibly elsewhere.
    const std::vector<double> xs = {0, 10, 40, 45, 100};
    const std::vector<double> ys = {0, 30, 100};
    FormCalculator form = rectangularGrid(xs, ys);
    for (double u : {-0.2, -0.1, 0.0, 0.1, 0.25, 0.3, 0.5, 0.75, 0.9, 1.0, 1.2}) {
        for (double v : {-0.3, 0.0, 0.2, 0.5, 0.7, 1.0, 1.4}) {
            const QPointF expected(gridCoordinate(u, xs), gridCoordinate(v, ys));
            expectNear(form.map(u, v), expected, 1e-9, at(u, v));
        }
    }

    // On the inner line u = 0.5 the point belongs to cell 1 at its far side.
    form.map(0.5, 0.2);
    EXPECT_EQ(form.cachedColumn, 1);
    EXPECT_EQ(form.cachedRow, 0);
    // v = 0.2 on two rows is 0.4 of the first one, and 0.4 x 30 = 12.
    expectNear(form.map(0.5, 0.2), QPointF(40, 12), 1e-12, "inner line");

    // (1, 1) is the far corner of the last cell: the last node of the last row curve.
    expectNear(form.map(1.0, 1.0), QPointF(100, 100), 1e-12, "(1, 1)");
    EXPECT_EQ(form.cachedColumn, 3);
    EXPECT_EQ(form.cachedRow, 1);

    // Left of the form the first cell is extrapolated along the extended rows.
    FormCalculator two = rectangularGrid({0, 50, 100}, {0, 100});
    // On two columns u = -0.1 is -0.2 of a cell, and -0.2 x 50 = -10.
    expectNear(two.map(-0.1, 0.5), QPointF(-10, 50), 1e-9, "u = -0.1");
    EXPECT_EQ(two.cachedColumn, 0);
}

TEST(FormCalculator, CurvedFormMapsTheUnitSquareOntoItsOutline)
{
    FormCalculator form;
    // Sides in node counts: top 3 (2 segments), right 2, bottom 2, left 3.
    ASSERT_TRUE(form.build(curvedForm(), 3, 2, 2, 3));
    // The sides are evaluated straight from the edge curves, as a reference that does not pass
    // through the map.
    CurveSegments top(form.rowEdges.at(0));
    CurveSegments bottom(form.rowEdges.at(1));
    CurveSegments left(form.columnEdges.at(0));
    CurveSegments right(form.columnEdges.at(1));
    ASSERT_EQ(top.count, 2);
    ASSERT_EQ(right.count, 1);
    ASSERT_EQ(bottom.count, 1);
    ASSERT_EQ(left.count, 2);

    expectNear(form.map(0, 0), QPointF(0, 0), 1e-9, "corner 00");
    expectNear(form.map(1, 0), QPointF(150, 10), 1e-9, "corner 10");
    expectNear(form.map(1, 1), QPointF(160, 120), 1e-9, "corner 11");
    expectNear(form.map(0, 1), QPointF(-10, 130), 1e-9, "corner 01");

    for (double s : {0.0, 0.1, 0.3, 0.5, 0.62, 0.9, 1.0}) {
        // The form is one cell, so u runs evenly over the segments of a side, not over its length.
        // With two segments s = 0.62 is curve parameter 1.24, the second segment at 0.24; the
        // one-segment sides take s unchanged.
        expectNear(form.map(s, 0), top.pointAt(2 * s), 1e-9, "top " + std::to_string(s));
        expectNear(form.map(s, 1), bottom.pointAt(s), 1e-9, "bottom " + std::to_string(s));
        expectNear(form.map(0, s), left.pointAt(2 * s), 1e-9, "left " + std::to_string(s));
        expectNear(form.map(1, s), right.pointAt(s), 1e-9, "right " + std::to_string(s));
    }
    // The bottom side runs from the bottom-left corner, against the form curve's direction.
    expectNear(bottom.pointAt(0.0), QPointF(-10, 130), 1e-12, "bottom start");
    expectNear(left.pointAt(0.0), QPointF(0, 0), 1e-12, "left start");

    // The interior has no simple reference value, so the centre is only bounded loosely.
    const QPointF inside = form.map(0.5, 0.5);
    EXPECT_GT(inside.x(), 0);
    EXPECT_LT(inside.x(), 150);
    EXPECT_GT(inside.y(), 10);
    EXPECT_LT(inside.y(), 120);
}

// Four cells whose edges are curved: neighbouring cells share their edge pieces, so the map is
// continuous across inner grid lines and runs along the inner grid curves.
TEST(FormCalculator, CurvedGridIsContinuousAcrossCells)
{
    auto gridPoint = [](int i, int j) {
        return QPointF(100 * i + 6 * std::sin(1.3 * j), 80 * j + 5 * std::cos(0.7 * i));
    };
    // Joins the points with S-shaped Beziers. The controls sit at the thirds of the chord, shifted
    // to opposite sides by the chord length times the bulge: from (0, 0) to (100, 0) with bulge
    // 0.1 they are about (33.3, 10) and (66.7, -10).
    auto bentPath = [](const QVector<QPointF> &points, double bulge) {
        CurveNodeList nodes;
        for (int i = 0; i < points.size(); ++i) {
            if (i > 0) {
                const QPointF a = points[i - 1];
                const QPointF b = points[i];
                const QPointF normal(-(b - a).y() * bulge, (b - a).x() * bulge);
                // Both controls go in before the anchor they lead to, and the first point has
                // none, which gives the order anchor, control, control, anchor.
                nodes.append(CurveNode(a + (b - a) / 3 + normal, Control));
                nodes.append(CurveNode(a + 2 * (b - a) / 3 - normal, Control));
            }
            nodes.append(CurveNode(points[i], Anchor | Grid));
        }
        return curve(nodes);
    };
    // Each row and column gets its own bulge, so an edge piece taken from the wrong curve breaks
    // the checks below.
    FormCalculator form;
    for (int j = 0; j <= 2; ++j)
        form.rowEdges.append(
            bentPath({gridPoint(0, j), gridPoint(1, j), gridPoint(2, j)}, 0.1 + 0.05 * j));
    for (int i = 0; i <= 2; ++i)
        form.columnEdges.append(
            bentPath({gridPoint(i, 0), gridPoint(i, 1), gridPoint(i, 2)}, -0.12 + 0.04 * i));
    form.rows = 2;
    form.columns = 2;
    form.rebuildNodeIndex();

    CurveSegments middleColumn(form.columnEdges.at(1));
    CurveSegments middleRow(form.rowEdges.at(1));
    for (double s : {0.0, 0.2, 0.5, 0.71, 1.0}) {
        // The two samples lie 2e-9 apart in u or v on a grid about 200 by 160, so a continuous map
        // moves far less than the tolerance of 1e-5, while cells that disagree about their common
        // edge would exceed it.
        const double eps = 1e-9;
        expectNear(form.map(0.5 - eps, s), form.map(0.5 + eps, s), 1e-5,
                   "u = 0.5 at " + std::to_string(s));
        expectNear(form.map(s, 0.5 - eps), form.map(s, 0.5 + eps), 1e-5,
                   "v = 0.5 at " + std::to_string(s));
        // Exactly on the inner line the map must follow the grid curve itself. It has one segment
        // per cell, hence 2 * s: s = 0.71 is the second segment at 0.42.
        expectNear(form.map(0.5, s), middleColumn.pointAt(2 * s), 1e-9, "middle column");
        expectNear(form.map(s, 0.5), middleRow.pointAt(2 * s), 1e-9, "middle row");
    }
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            expectNear(form.map(i / 2.0, j / 2.0), gridPoint(i, j), 1e-9, "grid node");
}

TEST(FormCalculator, LengthsAreMeasuredOnTheForm)
{
    FormCalculator form = rectangularGrid({0, 200}, {0, 100});
    // With only c set the segment runs straight from (0, 0) to (1, 1), which the form stretches to
    // its whole diagonal.
    CubicSegment diagonal;
    diagonal.c = QPointF(1, 1);
    EXPECT_NEAR(form.mappedSegmentLength(diagonal), std::hypot(200.0, 100.0), 1e-9);

    // A cubic that doubles back: the three chords see the turn.
    CubicSegment back = cubicThroughPoints({0, 0.5}, {1, 0.5}, {0, 0.5}, {1, 0.5});
    EXPECT_NEAR(form.mappedSegmentLength(back), 600.0, 1e-9);

    vxGraphics line =
        curve({CurveNode(0, 0.5, Anchor), CurveNode(0.5, 0.5, Anchor), CurveNode(1, 0.5, Anchor)});
    EXPECT_NEAR(form.curveLength(line), 200.0, 1e-9);
    // The length takes the curve's own transform into account: halving x leaves the line covering
    // u from 0 to 0.5, half of the 200 wide form.
    line.as<CurveData>()->changeTransform(QTransform::fromScale(0.5, 1.0));
    EXPECT_NEAR(form.curveLength(line), 100.0, 1e-9);

    // A curve whose caches were never refreshed is refreshed first.
    vxGraphics fresh = CurveData::fromNodes({CurveNode(0, 0, Anchor), CurveNode(0, 1, Anchor)},
                                            false, Qt::black, Qt::transparent);
    EXPECT_NEAR(form.curveLength(fresh), 100.0, 1e-9);
    // A curve without nodes and a null handle both have length exactly 0.
    EXPECT_EQ(form.curveLength(CurveData::create()), 0.0);
    EXPECT_EQ(form.curveLength(vxGraphics()), 0.0);
}

TEST(FormCalculator, ExtendedEdgeAddsOneSegmentAtEachEnd)
{
    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"open polyline",
         {CurveNode(0, 0, Anchor), CurveNode(10, 5, Anchor), CurveNode(20, 0, Anchor)},
         false},
        {"open bezier",
         {CurveNode(0, 0, Anchor), CurveNode(5, 10, Control), CurveNode(15, 10, Control),
          CurveNode(20, 0, Anchor)},
         false},
        {"closed polygon",
         {CurveNode(0, 0, Anchor), CurveNode(10, 0, Anchor), CurveNode(10, 10, Anchor)},
         true},
        {"closed with bezier ends",
         {CurveNode(0, 0, Anchor), CurveNode(3, -4, Control), CurveNode(7, -4, Control),
          CurveNode(10, 0, Anchor), CurveNode(10, 10, Anchor), CurveNode(4, 14, Control),
          CurveNode(-3, 6, Control)},
         true},
    };
    // The cases cover straight and Bezier end segments on open and closed curves, because the
    // added segments come from the ends.
    for (const Case &c : cases) {
        const vxGraphics original = curve(c.nodes, c.closed);
        const vxGraphics extended = FormCalculator::extendedEdge(original);
        ASSERT_TRUE(extended) << c.name;
        const CurveData *e = extended.as<CurveData>();
        // The result is open even for a closed original: its closing segment becomes an ordinary
        // one between the two added ones.
        EXPECT_FALSE(e->closed) << c.name;
        EXPECT_EQ(e->penColor(), QColor(Qt::black)) << c.name;
        EXPECT_EQ(e->brushColor(), QColor(0, 0, 0, 0)) << c.name;
        const CubicSegmentList inner = original.as<CurveData>()->segments();
        const CubicSegmentList outer = e->segments();
        // One more segment in front shifts the originals by one, so outer[s + 1] is compared with
        // inner[s]. They must keep their shape and parameter, not only their ends.
        ASSERT_EQ(outer.size(), inner.size() + 2) << c.name;
        for (int s = 0; s < inner.size(); ++s) {
            for (double u : {0.0, 0.3, 1.0})
                expectNear(outer[s + 1].pointAt(u), inner[s].pointAt(u), 1e-12, c.name);
        }
        // Each added segment joins its neighbour.
        expectNear(outer.first().endPoint(), inner.first().startPoint(), 1e-12, c.name);
        expectNear(outer.last().startPoint(), inner.last().endPoint(), 1e-12, c.name);
        if (c.closed) {
            // The wrapped neighbours: the closing segment before, the first segment after.
            expectNear(outer.first().pointAt(0.4), inner.last().pointAt(0.4), 1e-12, c.name);
            expectNear(outer.last().pointAt(0.4), inner.first().pointAt(0.4), 1e-12, c.name);
        }
    }
    const vxGraphics open = curve({CurveNode(1, 2, Anchor), CurveNode(4, 6, Anchor)});
    const vxGraphics openExtended = FormCalculator::extendedEdge(open);
    const CurveNodeList &nodes = openExtended.as<CurveData>()->nodes;
    ASSERT_EQ(nodes.size(), 4);
    // A straight end is continued by its own length and direction. The segment runs by (3, 4), so
    // the new ends are (1, 2) - (3, 4) = (-2, -2) and (4, 6) + (3, 4) = (7, 10).
    EXPECT_EQ(nodes.first().point(), QPointF(-2, -2));
    EXPECT_EQ(nodes.last().point(), QPointF(7, 10));

    // Without a segment there is nothing to continue: a null handle and a single node both give a
    // null result.
    EXPECT_FALSE(FormCalculator::extendedEdge(vxGraphics()));
    EXPECT_FALSE(FormCalculator::extendedEdge(curve({CurveNode(1, 1, Anchor)})));
}

TEST(FormCalculator, NodeIndexCountsGridNodes)
{
    FormCalculator form;
    // A closed row whose first node is a grid node meets it again after its last node.
    form.rowEdges = {curve({CurveNode(0, 0, Anchor | Grid), CurveNode(5, 0, Anchor),
                            CurveNode(10, 0, Anchor | Grid), CurveNode(10, 10, Anchor)},
                           true),
                     curve({CurveNode(0, 20, Anchor | Grid), CurveNode(3, 20, Control),
                            CurveNode(7, 20, Control), CurveNode(10, 20, Anchor | Grid),
                            CurveNode(20, 20, Anchor | Grid)})};
    form.columnEdges = {curve({CurveNode(0, 0, Anchor | Grid), CurveNode(0, 20, Anchor | Grid)}),
                        curve({CurveNode(10, 0, Anchor | Grid), CurveNode(10, 9, Anchor),
                               CurveNode(10, 20, Anchor | Grid)}),
                        curve({CurveNode(0, 0, Anchor | Grid), CurveNode(20, 20, Anchor | Grid)})};
    form.rows = 1;
    form.columns = 2;
    form.rebuildNodeIndex();
    // The outer index is the column line and the inner one the row line, each one more than the
    // number of cells: 3 by 2 entries for two columns and one row.
    ASSERT_EQ(form.nodeIndex.size(), 3u);
    for (const auto &column : form.nodeIndex)
        ASSERT_EQ(column.size(), 2u);
    // In an entry, row is the node's position in the row curve's list and column its position in
    // the column curve's list. Unflagged nodes are skipped as crossings but still count as
    // positions: the plain anchor at (5, 0) puts the second crossing of the first row at 2, and
    // two controls put that of the second row at 3.
    EXPECT_EQ(form.nodeIndex[0][0].row, 0);
    EXPECT_EQ(form.nodeIndex[1][0].row, 2);
    EXPECT_EQ(form.nodeIndex[2][0].row, 4) << "the first node again, at index n";
    EXPECT_EQ(form.nodeIndex[0][1].row, 0);
    EXPECT_EQ(form.nodeIndex[1][1].row, 3);
    EXPECT_EQ(form.nodeIndex[2][1].row, 4);
    EXPECT_EQ(form.nodeIndex[1][0].column, 0);
    EXPECT_EQ(form.nodeIndex[1][1].column, 2);
}

TEST(FormCalculator, BuildTakesTheSidesInCurveOrder)
{
    // Six straight segments around a hexagon-like outline.
    const QVector<QPointF> p = {{0, 0}, {50, -5}, {100, 0}, {105, 80}, {50, 85}, {0, 80}};
    CurveNodeList nodes;
    for (const QPointF &q : p)
        nodes.append(CurveNode(q, Anchor));
    FormCalculator form;
    // The counts run top, right, bottom, left. Each side has one segment less than nodes, so 3 + 2
    // + 3 + 2 - 4 = 6 segments, all that the outline has.
    ASSERT_TRUE(form.build(curve(nodes, true), 3, 2, 3, 2));

    // Also checks that straight sides hold anchors only, with no controls added.
    auto nodesOf = [](const vxGraphics &h) {
        QVector<QPointF> out;
        for (const CurveNode &n : h.as<CurveData>()->nodes) {
            EXPECT_EQ(n.kind(), Anchor);
            out.append(n.point());
        }
        return out;
    };
    // Top and right keep the direction of the outline. Bottom and left are turned round, so that
    // both rows run from left to right and both columns from top to bottom.
    EXPECT_EQ(nodesOf(form.rowEdges.at(0)), (QVector<QPointF>{p[0], p[1], p[2]}));
    EXPECT_EQ(nodesOf(form.columnEdges.at(1)), (QVector<QPointF>{p[2], p[3]}));
    EXPECT_EQ(nodesOf(form.rowEdges.at(1)), (QVector<QPointF>{p[5], p[4], p[3]}));
    EXPECT_EQ(nodesOf(form.columnEdges.at(0)), (QVector<QPointF>{p[0], p[5]}));
    // Only the ends of each side are grid nodes.
    const CurveNodeList &top = form.rowEdges.at(0).as<CurveData>()->nodes;
    EXPECT_TRUE(top.first().state & Grid);
    EXPECT_FALSE(top.at(1).state & Grid);
    EXPECT_TRUE(top.last().state & Grid);
    // The middle node p[4] is no crossing, so the second grid node of the bottom row is at
    // position 2.
    EXPECT_EQ(form.nodeIndex[1][1].row, 2);

    // Curved segments keep their Bezier controls; reversed sides swap them.
    FormCalculator curved;
    ASSERT_TRUE(curved.build(curvedForm(), 3, 2, 2, 3));
    const CurveNodeList &bottom = curved.rowEdges.at(1).as<CurveData>()->nodes;
    ASSERT_EQ(bottom.size(), 4);
    EXPECT_EQ(bottom.at(1).point(), QPointF(40, 90));
    EXPECT_EQ(bottom.at(1).kind(), Control);
    EXPECT_EQ(bottom.at(2).point(), QPointF(100, 150));

    // Counts the curve cannot hold leave the form as it was.
    for (const auto &counts : std::vector<std::vector<int>>{
             {3, 2, 3, 3}, {1, 3, 3, 3}, {2, 2, 2, 0}, {2000000000, 2000000000, 2, 2}}) {
        // The first set needs 7 segments where the curve has 6. The second and third hold a side
        // with fewer than two nodes, although 1 + 3 + 3 + 3 - 4 gives the right 6, so the total
        // alone is not enough. The sum of the last one exceeds a 32-bit int.
        EXPECT_FALSE(form.build(curve(nodes, true), counts[0], counts[1], counts[2], counts[3]));
        // The form still has the sides of the successful build, so a refused build must not have
        // replaced its edges.
        EXPECT_EQ(nodesOf(form.rowEdges.at(0)), (QVector<QPointF>{p[0], p[1], p[2]}));
    }
    EXPECT_FALSE(form.build(vxGraphics(), 2, 2, 2, 2));
}

TEST(FormCalculator, CornersAndSidesFromTheEdges)
{
    FormCalculator form;
    ASSERT_TRUE(form.build(quadrilateral(), 2, 2, 2, 2));
    form.setCorners();
    // The corners go row by row, top left, top right, bottom left, bottom right, and not around
    // the outline.
    EXPECT_EQ(form.corners[0], QPointF(10, 10));
    EXPECT_EQ(form.corners[1], QPointF(110, 20));
    EXPECT_EQ(form.corners[2], QPointF(0, 90));
    EXPECT_EQ(form.corners[3], QPointF(120, 100));
    // One segment of the form and one added at each end. The real side therefore starts at
    // parameter 1, which is why the next check reads pointAt(1.0).
    for (const CurveSegments &side : form.sides)
        EXPECT_EQ(side.count, 3);
    expectNear(form.sides[2].pointAt(1.0), QPointF(10, 10), 1e-12, "left side start");

    // On a grid with a cell other than the first cached, the map must not mix the first cell's
    // sides into that cell.
    FormCalculator grid = rectangularGrid({0, 10, 20}, {0, 10, 20});
    // This leaves cell (1, 1) cached. The same point is mapped again after setCorners(), which
    // works with the outer sides.
    expectNear(grid.map(0.75, 0.75), QPointF(15, 15), 1e-12, "before");
    grid.setCorners();
    expectNear(grid.map(0.75, 0.75), QPointF(15, 15), 1e-12, "after setCorners");
}

// The render thread copies a form and resets the copy's cell; a copy must never map through side
// records left from another form.
TEST(FormCalculator, CopiesMapLikeTheOriginal)
{
    FormCalculator original;
    ASSERT_TRUE(original.build(curvedForm(), 3, 2, 2, 3));
    FormCalculator other = rectangularGrid({0, 1}, {0, 1});
    other.map(0.5, 0.5); // caches cell (0, 0) of a different form

    other.copyFrom(original);
    EXPECT_EQ(other.rows, 1);
    EXPECT_EQ(other.columns, 1);
    // The copy holds the same curve handles, so an edit of a curve through one form reaches the
    // other as well.
    EXPECT_EQ(other.rowEdges.at(0), original.rowEdges.at(0)) << "curves are shared";
    // Makes the next map load the sides of the copied edges instead of those kept from the
    // one-by-one grid mapped before.
    other.cachedRow = other.cachedColumn = -1;
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.0, 0.6, 1.0})
            EXPECT_EQ(other.map(u, v), original.map(u, v)) << at(u, v);

    // The loop above has just mapped through the original, so it has a cell cached when it is
    // copied.
    FormCalculator whole = original; // a whole copy with its cache
    EXPECT_EQ(whole.map(0.2, 0.7), original.map(0.2, 0.7));
}

// An edit of the edges followed by the reset of the cached cell must show in the next map, even
// for the cell that was cached.
TEST(FormCalculator, ResetCellSeesEditedEdges)
{
    FormCalculator form = rectangularGrid({0, 100}, {0, 100});
    expectNear(form.map(1.0, 0.0), QPointF(100, 0), 1e-12, "before");
    // The top right corner exists twice, as node 1 of the top row and node 0 of the right column.
    // Both must move together, or the edges of the cell no longer meet there.
    form.rowEdges[0].as<CurveData>()->nodes[1].setPoint(QPointF(200, 0));
    form.rowEdges[0].as<CurveData>()->refresh();
    form.columnEdges[1].as<CurveData>()->nodes[0].setPoint(QPointF(200, 0));
    form.columnEdges[1].as<CurveData>()->refresh();
    // The first map cached the form's only cell, and the next ones ask for that same cell, so
    // nothing else would make them read the edited edges.
    form.cachedRow = -1;
    form.cachedColumn = -1;
    expectNear(form.map(1.0, 0.0), QPointF(200, 0), 1e-12, "after");
    expectNear(form.map(0.5, 0.0), QPointF(100, 0), 1e-12, "after, middle");
}

TEST(FormCalculator, BrokenFormsAndWildInputDoNotCrash)
{
    FormCalculator empty;
    EXPECT_EQ(empty.map(0.5, 0.5), QPointF());
    EXPECT_EQ(empty.templateRect(), QRectF());
    // Nothing to compare here: the call only has to return on a form without edges.
    empty.setCorners();

    // Counts that promise more cells than there are edges or grid nodes.
    FormCalculator lying = rectangularGrid({0, 100}, {0, 100});
    // There are only two column edges, yet with three columns u = 0.9 is 2.7 and asks for cell 2.
    // The map must answer with a null point, both with the old index and after a rebuild under the
    // wrong count.
    lying.columns = 3;
    lying.cachedRow = lying.cachedColumn = -1;
    EXPECT_EQ(lying.map(0.9, 0.5), QPointF());
    lying.rebuildNodeIndex();
    EXPECT_EQ(lying.map(0.9, 0.5), QPointF());

    // Edges without grid nodes have no cell pieces.
    FormCalculator unflagged;
    unflagged.rowEdges = {curve({CurveNode(0, 0, Anchor), CurveNode(1, 0, Anchor)}),
                          curve({CurveNode(0, 1, Anchor), CurveNode(1, 1, Anchor)})};
    unflagged.columnEdges = {curve({CurveNode(0, 0, Anchor), CurveNode(0, 1, Anchor)}),
                             curve({CurveNode(1, 0, Anchor), CurveNode(1, 1, Anchor)})};
    unflagged.rows = unflagged.columns = 1;
    unflagged.rebuildNodeIndex();
    EXPECT_EQ(unflagged.map(0.5, 0.5), QPointF());

    FormCalculator form = rectangularGrid({0, 50, 100}, {0, 100});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Not-a-number passes through to the result instead of being turned into some valid point.
    EXPECT_TRUE(std::isnan(form.map(nan, 0.5).x()));
    // On two columns 1e300 would be cell 2e300, far beyond an int. The map still has to settle on
    // a cell and return a finite x.
    for (double u : {inf, -inf, 1e300, -1e300}) {
        const QPointF p = form.map(u, 0.5);
        EXPECT_TRUE(std::isfinite(p.x())) << u;
    }
    // The wild calls must leave no bad cell behind: u = 0.25 is the middle of the first column, x
    // = 25.
    expectNear(form.map(0.25, 0.5), QPointF(25, 50), 1e-12, "still usable");
}
