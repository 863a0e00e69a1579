/*
 * Exercises the base step of stroke templates: curves given on the unit square are carried onto a
 * form as chains of cubic pieces, or onto the template rectangle when the context has no form. One
 * fixture prepares a mesh of 2 × 2 cells for whole runs through generateBase, the other a one-cell
 * mesh for hand-made nodes sent straight to mapOntoForm. Mapping puts its output in the template's
 * own source group, so the tests read results from the group that held the input. A mesh must be
 * prepared before its context is used. The last test checks how a group combines mask curves.
 */
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A linear template that counts how often its kind generates.
class CountingLinear : public LinearStrokesTemplateData
{
public:
    void generate(StrokesRenderContext &context) override
    {
        ++generated;
        LinearStrokesTemplateData::generate(context);
    }
    int generated = 0;
};

// Returns a reference into the template's source group, not a copy, so read it after generating or
// mapping and only while the template lives.
const QVector<vxGraphics> &sourceList(const StrokesTemplateData &t)
{
    return t.sourceCurves().as<GraphicsGroupData>()->childList();
}

// A form of straight row and column edges over the rect, every node a grid node.
FormApplyData gridForm(const QRectF &rect, int rows, int columns)
{
    // Row curve i and column curve j both take their shared corner from the same helper, so the
    // two sets of edges meet exactly. Both counts must be above zero because the helper divides by
    // them. With a 200 × 100 rect and 2 × 2 cells, row 1 and column 2 give the point (200, 50).
    FormApplyData data;
    data.rows = rows;
    data.columns = columns;
    const auto at = [&rect, rows, columns](int i, int j) {
        return QPointF(rect.left() + rect.width() * j / columns,
                       rect.top() + rect.height() * i / rows);
    };
    for (int i = 0; i <= rows; ++i) {
        FormCurveData row;
        for (int j = 0; j <= columns; ++j) {
            row.nodes.append(CurveNode(at(i, j), NodeKind::Anchor));
            // No node lies between two crossings, so the index of a node in its curve is also the
            // index of the grid line it sits on.
            row.gridNodes.append(j);
        }
        data.rowCurves.append(row);
    }
    for (int j = 0; j <= columns; ++j) {
        FormCurveData column;
        for (int i = 0; i <= rows; ++i) {
            column.nodes.append(CurveNode(at(i, j), NodeKind::Anchor));
            column.gridNodes.append(i);
        }
        data.columnCurves.append(column);
    }
    return data;
}

// A 200 × 100 mesh cut into 2 × 2 cells of 100 × 50 by a middle row and a middle column.
struct GridMesh
{
    GridMesh()
    {
        // The form has to be in the mesh before prepareRender fills the prepared form and context
        // from it. The handle already exists here, since member initializers run before the
        // constructor body.
        mesh()->applyFormData(gridForm(QRectF(0, 0, 200, 100), 2, 2));
        mesh()->prepareRender(StrokesRenderContext(), prepared);
    }
    ~GridMesh() { handle->dispose(); }
    FreeMeshData *mesh() { return FreeMeshData::fromHandle(handle); }

    vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 200, 100));
    MeshRenderPreparation prepared;
};

// The four points the mapped curve passes through on each of its cubic pieces.
QVector<QVector<QPointF>> mappedPieces(const CurveData &curve)
{
    // Neighbouring pieces share an end node, so k pieces need 3k + 1 nodes and the index advances
    // by three. Seven nodes give the pieces 0 to 3 and 3 to 6; fewer than four give none.
    QVector<QVector<QPointF>> pieces;
    for (int i = 0; i + 3 < curve.nodes.size(); i += 3) {
        pieces.append({curve.nodes[i].point(), curve.nodes[i + 1].point(),
                       curve.nodes[i + 2].point(), curve.nodes[i + 3].point()});
    }
    return pieces;
}

// Checks that the lines are cut wherever they cross an inner grid line: each cubic piece must stay
// within a single cell, while the whole line still runs from border to border.
TEST(BaseGeneration, LinearLinesFollowTheGridCellByCell)
{
    GridMesh grid;
    ASSERT_EQ(grid.prepared.form.rows, 2);
    ASSERT_EQ(grid.prepared.form.columns, 2);
    // Two rows and two columns leave one inner line in each direction.
    ASSERT_EQ(grid.prepared.context.gridLines.size(), 2);

    const vxGraphics object = LinearStrokesTemplateData::create();
    auto *t = LinearStrokesTemplateData::of(object);
    t->interval = 7.0;
    t->angle = 30.0; // tilted, so that lines cross both middle edges
    t->generateBase(grid.prepared.context);

    const QVector<vxGraphics> &curves = sourceList(*t);
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_GT(curves.size(), 10);
    int crossingCurves = 0;
    for (int i = 0; i < curves.size(); ++i) {
        const auto *c = curves[i].as<CurveData>();
        EXPECT_EQ(c->strokeIndex, i);
        // At least one whole piece, and no nodes left over after the last one; mappedPieces would
        // silently skip such a remainder.
        ASSERT_GE(c->nodes.size(), 4);
        EXPECT_EQ((c->nodes.size() - 1) % 3, 0);
        QSet<int> cells;
        for (const QVector<QPointF> &piece : mappedPieces(*c)) {
            // The cell of the piece's middle; all four points must lie in it.
            const QPointF mid = (piece[1] + piece[2]) / 2.0;
            // The middle decides the cell because an end point may lie on an edge shared by two
            // cells. A middle of (130, 20) gives column 1 and row 0, so cell number 1 and the
            // rectangle from (100, 0) to (200, 50).
            const int column = mid.x() < 100.0 ? 0 : 1;
            const int row = mid.y() < 50.0 ? 0 : 1;
            cells.insert(row * 2 + column);
            const QRectF cell(column * 100.0, row * 50.0, 100.0, 50.0);
            // Grid-line pieces are tilted by 1e-5 of the unit square so that the crossing
            // search never meets a zero extent: on this form that is up to 0.002 points.
            const double slack = 0.01;
            for (const QPointF &p : piece) {
                EXPECT_GE(p.x(), cell.left() - slack) << i;
                EXPECT_LE(p.x(), cell.right() + slack) << i;
                EXPECT_GE(p.y(), cell.top() - slack) << i;
                EXPECT_LE(p.y(), cell.bottom() + slack) << i;
            }
        }
        if (cells.size() > 1)
            ++crossingCurves;
        // Each line runs from border to border of the form.
        for (const QPointF &end : {c->nodes.first().point(), c->nodes.last().point()}) {
            const bool onBorder = std::abs(end.x()) < 1e-6 || std::abs(end.x() - 200) < 1e-6 ||
                                  std::abs(end.y()) < 1e-6 || std::abs(end.y() - 100) < 1e-6;
            EXPECT_TRUE(onBorder) << i << " " << end.x() << "," << end.y();
        }
    }
    // Without enough lines that visit several cells, the containment check above would say nothing
    // about cutting at the grid.
    EXPECT_GT(crossingCurves, 5);
}

TEST(BaseGeneration, CloneCopiesItsSourcesMappedCurvesWithoutGenerating)
{
    GridMesh grid;
    const vxGraphics sourceHandle(new CountingLinear);
    // The cast is valid because the handle was built from a CountingLinear just above.
    auto *source = static_cast<CountingLinear *>(sourceHandle.as<StrokesTemplateData>());
    source->interval = 9.0;
    source->generateBase(grid.prepared.context);
    // Shows that the counter does react to a generating run, which gives the zero expected of the
    // clone its meaning.
    EXPECT_EQ(source->generated, 1);

    const vxGraphics cloneHandle(new CountingLinear);
    auto *clone = static_cast<CountingLinear *>(cloneHandle.as<StrokesTemplateData>());
    clone->copyParameters(sourceHandle);
    ASSERT_TRUE(clone->setSourceStrokes(sourceHandle));
    // Both flags are cleared first, so finding them set afterwards proves that generateBase raised
    // them: new base curves make the later continuity and colour results stale.
    clone->continuityDirty = clone->colorDirty = false;
    clone->generateBase(grid.prepared.context);

    EXPECT_EQ(clone->generated, 0);
    EXPECT_FALSE(clone->baseDirty);
    EXPECT_TRUE(clone->continuityDirty);
    EXPECT_TRUE(clone->colorDirty);
    EXPECT_EQ(clone->templateRect(), grid.prepared.form.templateRect());
    const QVector<vxGraphics> &copies = sourceList(*clone);
    const QVector<vxGraphics> &originals = sourceList(*source);
    ASSERT_EQ(copies.size(), originals.size());
    for (int i = 0; i < copies.size(); ++i) {
        // The handles must differ while the geometry agrees, so the clone holds curves of its own
        // rather than sharing those of its source.
        EXPECT_NE(copies[i], originals[i]);
        EXPECT_EQ(copies[i].as<CurveData>()->nodes.size(),
                  originals[i].as<CurveData>()->nodes.size());
        EXPECT_EQ(copies[i].as<CurveData>()->nodes.last().point(),
                  originals[i].as<CurveData>()->nodes.last().point());
        EXPECT_EQ(copies[i].as<CurveData>()->strokeIndex, i);
    }
}

TEST(BaseGeneration, CloneWithoutSourceGeneratesItsOwnLines)
{
    GridMesh grid;
    const vxGraphics handle(new CountingLinear);
    auto *t = static_cast<CountingLinear *>(handle.as<StrokesTemplateData>());
    // The flag says clone, but no source was ever set, so the template has to fall back on
    // generating.
    t->is_clone_strokes = true; // as dispose leaves it
    t->generateBase(grid.prepared.context);
    EXPECT_EQ(t->generated, 1);
    EXPECT_FALSE(sourceList(*t).isEmpty());
}

TEST(BaseGeneration, ResetSourceCurvesPutsTheTemplateRectOnTheUnitSquare)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate *t = TestTemplate::of(handle);
    t->setTemplateRect(QRectF(10, 20, 100, 50));
    auto *group = t->sourceCurves().as<GraphicsGroupData>();
    // With the rect at (10, 20) and sized 100 × 50, x = 60 becomes (60 - 10) / 100 = 0.5 and y =
    // 30 becomes (30 - 20) / 50 = 0.2.
    group->append(CurveData::fromLine(QLineF(10, 30, 60, 30), Qt::black, Qt::transparent));
    t->resetSourceCurves();

    ASSERT_EQ(group->childCount(), 1); // the rectangle is gone again
    // The scaling has to end up in the node coordinates themselves; the checks below read raw
    // nodes and would miss a transform left on the group.
    EXPECT_TRUE(group->transform().isIdentity());
    const auto *line = group->childAt(0).as<CurveData>();
    EXPECT_NEAR(line->nodes[0].x, 0.0, 1e-12);
    EXPECT_NEAR(line->nodes[0].y, 0.2, 1e-12);
    EXPECT_NEAR(line->nodes[1].x, 0.5, 1e-12);
    EXPECT_NEAR(line->nodes[1].y, 0.2, 1e-12);
}

// Mapping of hand-made base curves onto a one-cell 100 × 100 form.
struct OneCell
{
    OneCell() { mesh.as<FreeMeshData>()->prepareRender(StrokesRenderContext(), prepared); }
    ~OneCell() { mesh->dispose(); }

    // The source curves of a fresh template after mapping `nodes`.
    QVector<vxGraphics> map(const CurveNodeList &nodes, bool closed = false,
                            const IntervalSet &edgeSet = IntervalSet())
    {
        // Each call starts from a new template, so curves of an earlier call cannot mix with the
        // result. The member keeps the template after the return, while the list itself is handed
        // back by value.
        templ = TestTemplate::create();
        vxGraphics curve = CurveData::fromNodes(nodes, closed, Qt::black, Qt::transparent);
        curve.as<CurveData>()->refresh();
        // Set 3 is written only when stretches are given, so the other tests run on a curve
        // without that set.
        if (!edgeSet.isEmpty())
            CurveData::setIntervalSet(curve, 3, edgeSet);
        TestTemplate::of(templ)->sourceCurves().as<GraphicsGroupData>()->append(curve);
        TestTemplate::of(templ)->mapOntoForm(prepared.context);
        return sourceList(*TestTemplate::of(templ));
    }

    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
    MeshRenderPreparation prepared;
    vxGraphics templ;
};

CurveNodeList polyline(const QVector<QPointF> &points)
{
    CurveNodeList nodes;
    for (const QPointF &p : points)
        nodes.append(CurveNode(p, NodeKind::Anchor));
    return nodes;
}

TEST(BaseGeneration, MappedPieceCountFollowsTheBendAndTheLength)
{
    OneCell cell;
    // Unit lengths 0.0625, 1/256 and 0.5: 6.25, 0.39 and 50 points on the form, which is flat.
    // The short ones take one piece each (they are not joined: one piece through both would
    // move the point where they meet along the line, and the samples taken along the stroke
    // with it); the long one is cut by its length.
    const QVector<vxGraphics> out = cell.map(
        polyline({{0.125, 0.125}, {0.1875, 0.125}, {0.19140625, 0.125}, {0.19140625, 0.625}}));
    ASSERT_EQ(out.size(), 1);
    const auto *m = out[0].as<CurveData>();
    // Twelve pieces of three nodes each plus the starting node make 37.
    EXPECT_EQ(m->nodes.size(), 1 + 3 * (1 + 1 + 10));
    EXPECT_EQ(m->segmentCount, 12);
    EXPECT_FALSE(m->closed);
    // The mapped curve passes exactly through the images of the source points.
    EXPECT_NEAR(m->nodes[0].x, 12.5, 1e-9);
    // Each short segment yields one piece, so nodes 3 and 6 are the images of the second and third
    // source points: 0.1875 × 100 = 18.75.
    EXPECT_NEAR(m->nodes[3].x, 18.75, 1e-9);
    EXPECT_NEAR(m->nodes[6].x, 19.140625, 1e-9);
    EXPECT_NEAR(m->nodes.last().y, 62.5, 1e-9);
    EXPECT_EQ(m->nodes[1].kind(), NodeKind::Interior);
    EXPECT_EQ(m->nodes[3].kind(), NodeKind::Anchor);
}

TEST(BaseGeneration, EvenShortPiecesOfAStraightLineAreJoined)
{
    OneCell cell;
    // Twenty pieces of 0.4 points in a row: one piece of 8 points, through the same line with
    // the same pace.
    QVector<QPointF> points;
    // Twenty-one points from 0.1 to 0.18, which the form stretches to 10 and 18.
    for (int i = 0; i <= 20; ++i)
        points.append(QPointF(0.1 + 0.004 * i, 0.3));
    const QVector<vxGraphics> out = cell.map(polyline(points));
    ASSERT_EQ(out.size(), 1);
    const auto *m = out[0].as<CurveData>();
    EXPECT_EQ(m->segmentCount, 1);
    EXPECT_NEAR(m->nodes.first().x, 10.0, 1e-9);
    // A straight cubic with an even pace has its first inner point a third of the way along: 10 +
    // 8 / 3. Another value would keep the line but shift the samples taken along it.
    EXPECT_NEAR(m->nodes[1].x, 10.0 + 8.0 / 3.0, 1e-9);
    EXPECT_NEAR(m->nodes.last().x, 18.0, 1e-9);
}

TEST(BaseGeneration, EndsThatMeetCloseTheMappedCurve)
{
    struct Case
    {
        const char *name;
        QVector<QPointF> points;
        bool closed;
        IntervalSet edgeSet;
        bool expectClosed;
    };
    // The form multiplies by 100, so a gap of 0.0005 becomes 0.05 points and closes, while 0.002
    // becomes 0.2 points and stays open. The last two cases share their points: edge stretches
    // alone keep the mapped curve of a closed source open.
    const Case cases[] = {
        {"ends 0.05 apart", {{0.1, 0.1}, {0.5, 0.5}, {0.1, 0.1005}}, false, {}, true},
        {"ends 0.2 apart", {{0.1, 0.1}, {0.5, 0.5}, {0.1, 0.102}}, false, {}, false},
        {"closed source", {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.1}}, true, {}, true},
        {"closed source with edge stretches",
         {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.1}},
         true,
         {0.0, 1.0},
         false},
    };
    for (const Case &c : cases) {
        OneCell cell;
        const QVector<vxGraphics> out = cell.map(polyline(c.points), c.closed, c.edgeSet);
        ASSERT_EQ(out.size(), 1) << c.name;
        EXPECT_EQ(out[0].as<CurveData>()->closed, c.expectClosed) << c.name;
    }
}

TEST(BaseGeneration, CurvesWithoutMappedLengthAreDropped)
{
    // A form without cells takes every point to the origin.
    FormCalculator empty;
    StrokesRenderContext context;
    context.form = &empty;
    const vxGraphics handle = TestTemplate::create();
    TestTemplate *t = TestTemplate::of(handle);
    t->sourceCurves().as<GraphicsGroupData>()->append(CurveData::fromNodes(
        polyline({{0.1, 0.1}, {0.9, 0.9}}), false, Qt::black, Qt::transparent));
    t->mapOntoForm(context);
    // The source curve has length on the unit square, so it is the mapped length that decides
    // whether a curve is dropped.
    EXPECT_TRUE(sourceList(*t).isEmpty());
}

TEST(BaseGeneration, WithoutFormTheUnitSquareLiesOnTheTemplateRect)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate *t = TestTemplate::of(handle);
    t->setTemplateRect(QRectF(0, 0, 40, 20));
    t->sourceCurves().as<GraphicsGroupData>()->append(CurveData::fromNodes(
        polyline({{0.0, 0.5}, {1.0, 0.5}}), false, Qt::black, Qt::transparent));
    StrokesRenderContext context;
    // The context is left without a form, so the 40 × 20 rect takes its place: (0, 0.5) lands on
    // (0, 10) and (1, 0.5) on (40, 10).
    t->mapOntoForm(context);
    ASSERT_EQ(sourceList(*t).size(), 1);
    const auto *m = sourceList(*t)[0].as<CurveData>();
    EXPECT_EQ(m->segmentCount, 10); // 40 points long: the most pieces a segment gets
    EXPECT_NEAR(m->nodes.first().x, 0.0, 1e-9);
    EXPECT_NEAR(m->nodes.last().x, 40.0, 1e-9);
    EXPECT_NEAR(m->nodes.last().y, 10.0, 1e-9);
}

// Values that are not numbers or are huge give a bounded amount of work and output.
TEST(BaseGeneration, DamagedValuesNeverLoop)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QRectF rect;
        QVector<QPointF> points;
        bool withGrid;
        int maxSegments;
    };
    // The limits are upper bounds on the segments of all resulting curves together. Without a
    // grid, a single source segment may give at most ten.
    const Case cases[] = {
        {"huge rect", QRectF(0, 0, 1e308, 1e308), {{0.0, 0.0}, {1.0, 1.0}}, false, 10},
        {"infinite rect", QRectF(0, 0, inf, inf), {{0.0, 0.0}, {1.0, 1.0}}, false, 10},
        {"rect that is not a number", QRectF(0, 0, nan, nan), {{0.0, 0.0}, {1.0, 1.0}}, false, 1},
        {"curve that is not a number", QRectF(0, 0, 10, 10), {{nan, 0.0}, {1.0, nan}}, true, 10},
        {"huge curve on a grid", QRectF(0, 0, 10, 10), {{-1e300, 0.5}, {1e300, 0.5}}, true, 30},
    };
    GridMesh grid;
    for (const Case &c : cases) {
        const vxGraphics handle = TestTemplate::create();
        TestTemplate *t = TestTemplate::of(handle);
        t->setTemplateRect(c.rect);
        t->sourceCurves().as<GraphicsGroupData>()->append(
            CurveData::fromNodes(polyline(c.points), false, Qt::black, Qt::transparent));
        StrokesRenderContext context;
        if (c.withGrid)
            context = grid.prepared.context;
        t->mapOntoForm(context);
        int segments = 0;
        for (const vxGraphics &curve : sourceList(*t))
            segments += curve.as<CurveData>()->segmentCount;
        // A curve that is dropped altogether counts as zero and passes too; what matters is that
        // the mapping returns and its output stays bounded.
        EXPECT_LE(segments, c.maxSegments) << c.name;
    }
}

// A template kind whose strokes mask the strokes of the other templates of its group.
class MaskingTemplate : public TestTemplate
{
public:
    // Hands out whatever the test has put in the public list, so a case switches this mask on by
    // appending a square.
    QList<vxGraphics> strokeMaskCurves() const override { return curves; }
    QList<vxGraphics> curves;
};

vxGraphics square(double x, double y, double size)
{
    return CurveData::fromRect(QRectF(x, y, size, size), Qt::black, Qt::transparent);
}

TEST(BaseGeneration, MaskCurvesOfATemplate)
{
    struct Case
    {
        const char *name;
        bool groupMask;
        bool otherMask;
        int expectedCurves;
        QRectF expectedBounds;
    };
    // The group's square spans 0 to 10 and the other template's 5 to 15, so their overlap spans 5
    // to 10 on both axes. When no curve is expected, the bounds are not looked at.
    const Case cases[] = {
        {"nothing masks", false, false, 0, {}},
        {"only the group's mask", true, false, 1, QRectF(0, 0, 10, 10)},
        {"only another template's mask", false, true, 1, QRectF(5, 5, 10, 10)},
        {"both: their intersection", true, true, 1, QRectF(5, 5, 5, 5)},
    };
    for (const Case &c : cases) {
        const vxGraphics groupHandle = StrokesGroupData::create();
        auto *group = StrokesGroupData::fromHandle(groupHandle);
        const vxGraphics own = TestTemplate::create();
        const vxGraphics otherHandle(new MaskingTemplate);
        // Both templates join the group before the query, since the mask of the second one reaches
        // the first only through their common group.
        group->appendChild(own);
        group->appendChild(otherHandle);
        if (c.groupMask)
            group->addCurve(square(0, 0, 10));
        if (c.otherMask)
            static_cast<MaskingTemplate *>(otherHandle.as<StrokesTemplateData>())
                ->curves.append(square(5, 5, 10));
        const QList<vxGraphics> result = group->collectMaskCurves(own);
        ASSERT_EQ(result.size(), c.expectedCurves) << c.name;
        if (c.expectedCurves == 1) {
            // The overlap of two axis-parallel squares is itself a rectangle, and the four
            // expected bounds tell it apart from either input.
            const QRectF bounds = result[0].as<CurveData>()->path().boundingRect();
            EXPECT_NEAR(bounds.left(), c.expectedBounds.left(), 1e-9) << c.name;
            EXPECT_NEAR(bounds.top(), c.expectedBounds.top(), 1e-9) << c.name;
            EXPECT_NEAR(bounds.width(), c.expectedBounds.width(), 1e-9) << c.name;
            EXPECT_NEAR(bounds.height(), c.expectedBounds.height(), 1e-9) << c.name;
        }
        groupHandle->dispose();
    }
}

} // namespace
