/*
 * Tests the free mesh, a grid of cells bounded by row and column curves, and the curl mesh built
 * on the same grid. A typical test creates a mesh, changes or reads its grid, compares edge nodes,
 * cell counts and parent links, and then calls dispose, because edges and mesh refer to each
 * other. XML tests go through text and a fresh mesh; tests of the older forms build an element or
 * a byte stream by hand and expect a failed read to leave the grid in place. The last tests
 * compare counts of live objects around a read, so there the scope of the XML context matters.
 */
#include "../strokes/TestTemplate.h"

#include "curves/CurveData.h"
#include "meshes/CurlMeshData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "tests/model/StreamFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace FreeMeshTestFile {

namespace {

// The result is a plain pointer, so the handle passed in has to stay in scope for as long as the
// pointer is used.
FreeMeshData *meshOf(const vxGraphics &handle)
{
    return FreeMeshData::fromHandle(handle);
}

// Callers dereference the result without a check, so the handle must be known to hold a curve.
CurveData *curve(const vxGraphics &handle)
{
    return handle.as<CurveData>();
}

// Returns the whole node list, Bezier controls included. It suits edges that are still plain
// polylines; once an edge has been split by an insert, onCurvePoints gives the comparable list.
QVector<QPointF> points(const vxGraphics &edge)
{
    QVector<QPointF> result;
    for (const CurveNode &node : curve(edge)->nodes)
        result.append(node.point());
    return result;
}

// The indexes count through the full node list, controls included, so they can be used directly on
// nodes but not on the list that onCurvePoints returns.
QVector<int> gridNodeIndexes(const vxGraphics &edge)
{
    QVector<int> result;
    const CurveNodeList &nodes = curve(edge)->nodes;
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes[i].state & NodeFlag::GridNode)
            result.append(i);
    }
    return result;
}

// The tolerance applies to each axis on its own, not to the distance, and a difference equal to it
// still passes.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Curve files keep coordinates to a few decimals.
bool sameNodes(const vxGraphics &a, const vxGraphics &b)
{
    // Coordinates may differ by up to 0.001 on each axis, but the state has to match exactly, so a
    // grid flag lost on the way makes the edges differ.
    const CurveNodeList &x = curve(a)->nodes;
    const CurveNodeList &y = curve(b)->nodes;
    if (x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i) {
        if (!near(x[i].point(), y[i].point(), 1e-3) || x[i].state != y[i].state)
            return false;
    }
    return true;
}

// Leaves out Bezier controls, so the result grows by one point when an edge is split once, however
// many controls the split adds.
QVector<QPointF> onCurvePoints(const vxGraphics &edge)
{
    QVector<QPointF> result;
    for (const CurveNode &node : curve(edge)->nodes) {
        if (node.onCurve())
            result.append(node.point());
    }
    return result;
}

// Writes the mesh with a context (so shared edges become references) and reads the text back
// into a new mesh of the class its newInstance makes.
vxGraphics roundTrip(const vxGraphics &mesh, bool *ok = nullptr)
{
    QDomDocument document;
    QDomElement element;
    XmlIoContext writeContext;
    // The element is handed in null and filled by the call; it joins the document only afterwards,
    // and that must happen before toString or the text would lack it.
    writeObjectReference(mesh, element, QStringLiteral("Object"), document, &writeContext, true);
    document.appendChild(element);
    QDomDocument reparsed;
    // Parsing the text again, instead of reading the element just built, makes the copy depend on
    // what the written text really holds.
    EXPECT_TRUE(reparsed.setContent(document.toString()));
    vxGraphics copy(mesh->newInstance());
    // Reading gets a context of its own, so references have to be resolved from the text and not
    // from objects the writing context has met.
    XmlIoContext readContext;
    const bool read = copy->readXml(reparsed.documentElement(), &readContext);
    // A caller that passes ok judges the result itself; otherwise a failed read is reported here
    // as a test failure.
    if (ok)
        *ok = read;
    else
        EXPECT_TRUE(read);
    return copy;
}

// A ring form: three closed rows of four corner nodes (all grid nodes) around the origin, and
// four radial columns from the inner to the outer ring.
FormApplyData ringForm()
{
    FormApplyData data;
    data.closed = true;
    // Counts are in cells: three rings bound two rows of cells, and five radial columns bound
    // four.
    data.rows = 2;
    data.columns = 4;
    const QPointF directions[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (double radius : {10.0, 20.0, 30.0}) {
        FormCurveData row;
        // The index runs to 4 and wraps, so the fifth node repeats the first: for radius 10 the
        // nodes are (10, 0), (0, 10), (-10, 0), (0, -10) and (10, 0) again. The repeat gives the
        // closing column a grid node of its own in the data.
        for (int k = 0; k <= 4; ++k)
            row.nodes.append(CurveNode(directions[k % 4] * radius, NodeKind::Anchor));
        row.gridNodes = {0, 1, 2, 3, 4};
        data.rowCurves.append(row);
    }
    // The column for k = 4 lies exactly on the one for k = 0. A mesh built from this data is
    // expected to hold that seam as one shared edge.
    for (int k = 0; k <= 4; ++k) {
        FormCurveData column;
        for (double radius : {10.0, 20.0, 30.0})
            column.nodes.append(CurveNode(directions[k % 4] * radius, NodeKind::Anchor));
        column.gridNodes = {0, 1, 2};
        data.columnCurves.append(column);
    }
    return data;
}

TEST(FreeMeshTest, CreateBuildsOneCellOnTheDefaultRectangle)
{
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(handle->classId(), 0x01004101u);
    EXPECT_EQ(handle->caption, QStringLiteral("Form"));
    EXPECT_EQ(mesh->rows, 1);
    EXPECT_EQ(mesh->columns, 1);
    ASSERT_EQ(mesh->rowEdges.size(), 2);
    ASSERT_EQ(mesh->columnEdges.size(), 2);
    // Both rows run left to right and both columns top to bottom. Opposite edges therefore run the
    // same way instead of following each other around the outline.
    EXPECT_EQ(points(mesh->rowEdges[0]), QVector<QPointF>({{0, 0}, {100, 0}}));
    EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 100}, {100, 100}}));
    EXPECT_EQ(points(mesh->columnEdges[0]), QVector<QPointF>({{0, 0}, {0, 100}}));
    EXPECT_EQ(points(mesh->columnEdges[1]), QVector<QPointF>({{100, 0}, {100, 100}}));
    for (const vxGraphics &edge : mesh->rowEdges + mesh->columnEdges) {
        // Each edge is a single segment whose two ends are corners of the cell, so both of its
        // nodes carry the grid flag.
        EXPECT_EQ(gridNodeIndexes(edge), QVector<int>({0, 1}));
        EXPECT_EQ(curve(edge)->nodes[0].kind(), NodeKind::Anchor);
        EXPECT_EQ(edge.as<GraphicsBaseData>()->parent(), handle);
    }
    // Grid lines come from inner edges, and a single cell has none.
    EXPECT_EQ(mesh->gridLines().size(), 0);
    // The edges' parent links hold the mesh, so letting the handle go out of scope would not free
    // it; dispose has to break the links.
    handle->dispose();
}

TEST(FreeMeshTest, ResetFormGivesOutlineAndBounds)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(10, 20, 100, 50));
    FreeMeshData *mesh = meshOf(handle);
    EXPECT_EQ(mesh->boundingRect(), QRectF(10, 20, 100, 50));

    mesh->resetForm(QRectF(0, 0, 100, 50));
    EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 50}, {100, 50}}));
    EXPECT_EQ(points(mesh->columnEdges[1]), QVector<QPointF>({{100, 0}, {100, 50}}));
    // The outline joins the first row, the last column, the last row reversed and the first column
    // reversed. Each corner is listed twice, as the end of one side and the start of the next.
    EXPECT_EQ(points(mesh->outline()),
              QVector<QPointF>(
                  {{0, 0}, {100, 0}, {100, 0}, {100, 50}, {100, 50}, {0, 50}, {0, 50}, {0, 0}}));
    // The answer is false even though the form is an exact rectangle, so it must not be read as a
    // test of the outline's shape.
    EXPECT_FALSE(mesh->isRectangular());
    // The edges have just been replaced, so the bounds are brought up to date before the rectangle
    // is read.
    mesh->refreshBounds();
    EXPECT_EQ(mesh->formRect(), QRectF(0, 0, 100, 50));
    handle->dispose();
}

TEST(FreeMeshTest, InsertRowEdgeUnderSplitsEveryColumn)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 50));
    FreeMeshData *mesh = meshOf(handle);
    const vxGraphics tmpl = TestTemplate::create();
    // The template is attached and settled before the insert, so that the list checked further
    // down reflects the insert alone.
    mesh->appendChild(tmpl);
    TestTemplate::of(tmpl)->settle();

    mesh->insertRowEdgeUnder(0);
    EXPECT_EQ(mesh->rows, 2);
    ASSERT_EQ(mesh->rowEdges.size(), 3);
    // The new row lies halfway between its neighbours: (0 + 50) / 2 = 25. It starts as a plain
    // two-node line, while the columns it crosses are the edges that get split.
    EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 25}, {100, 25}}));
    EXPECT_EQ(gridNodeIndexes(mesh->rowEdges[1]), QVector<int>({0, 1}));
    EXPECT_EQ(mesh->rowEdges[1].as<GraphicsBaseData>()->parent(), handle);
    for (const vxGraphics &column : mesh->columnEdges) {
        // The split segment becomes two Bezier halves; the new grid node sits at its middle.
        const QVector<QPointF> onCurve = onCurvePoints(column);
        ASSERT_EQ(onCurve.size(), 3);
        EXPECT_TRUE(near(onCurve[1], QPointF(onCurve[0].x(), 25)));
        const QVector<int> grid = gridNodeIndexes(column);
        ASSERT_EQ(grid.size(), 3);
        EXPECT_TRUE(near(curve(column)->nodes[grid[1]].point(), onCurve[1]));
    }
    // The list is compared whole, so one insert has to leave exactly one entry; a second
    // notification would fail here although the grid itself were right.
    EXPECT_EQ(TestTemplate::of(tmpl)->levels, QVector<int>({47}));
    // The crossings of the new row are known to the mapping.
    EXPECT_EQ(MeshForm::columnNode(*mesh, 1, 1), gridNodeIndexes(mesh->columnEdges[1])[1]);
    EXPECT_EQ(MeshForm::rowNode(*mesh, 1, 1), 1);

    const CurvePieceList lines = mesh->gridLines();
    // Two rows of cells have one inner edge. Its position is given in the unit square, so y = 25
    // on a form 50 high appears as 0.5, and the line spans x from 0 to 1.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0].x0, 0.0);
    EXPECT_DOUBLE_EQ(lines[0].x1, 1.0);
    EXPECT_DOUBLE_EQ(lines[0].minY, 0.5);
    EXPECT_DOUBLE_EQ(lines[0].maxY, 0.5);
    EXPECT_EQ(lines[0].role, 0);
    ASSERT_TRUE(isCurve(lines[0].curve));
    EXPECT_EQ(curve(lines[0].curve)->nodes.size(), 2);
    handle->dispose();
}

// Row numbers shift with every insert. The rows start at y = 0 and 80; the first insert gives 0,
// 40, 80 and the second 0, 20, 40, 80, so index 1 means a different edge after each call.
TEST(FreeMeshTest, InsertAboveTwicePutsTheSecondEdgeNextToTheFormer)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 80));
    FreeMeshData *mesh = meshOf(handle);
    mesh->insertRowEdgeAbove(1); // y = 40 between rows 0 and 1
    const vxGraphics first = mesh->rowEdges[1];
    mesh->insertRowEdgeAbove(1); // between row 0 and the first new edge: y = 20
    ASSERT_EQ(mesh->rowEdges.size(), 4);
    // Compares handles, not positions: the earlier edge must be the same object moved up one
    // place, not a rebuilt one.
    EXPECT_EQ(mesh->rowEdges[2], first);
    EXPECT_TRUE(near(curve(mesh->rowEdges[1])->nodes[0].point(), QPointF(0, 20)));
    for (const vxGraphics &column : mesh->columnEdges) {
        // Both inserts split the columns, so each now has its two ends and two inner crossings
        // flagged.
        EXPECT_EQ(gridNodeIndexes(column).size(), 4);
        EXPECT_TRUE(near(onCurvePoints(column)[1], QPointF(onCurvePoints(column)[0].x(), 20)));
    }

    // The column goes in at x = 50, halfway between 0 and 100, and this time the rows are the
    // edges that are split, including the two inserted before.
    mesh->insertColumnEdgeRight(0);
    EXPECT_EQ(mesh->columns, 2);
    EXPECT_TRUE(near(curve(mesh->columnEdges[1])->nodes[0].point(), QPointF(50, 0)));
    for (const vxGraphics &row : mesh->rowEdges)
        EXPECT_EQ(gridNodeIndexes(row).size(), 3);
    // Cells are equal in the unit square whatever their size on the form: v = 1/3 and 2/3 for
    // four on-curve nodes per column, u = 1/2 for three per row.
    const CurvePieceList lines = mesh->gridLines();
    // One inner column and two inner rows; the checks below rely on the column line coming first.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_NEAR((lines[0].x0 + lines[0].x1) / 2, 0.5, 1e-12);
    // On the form this row is at y = 20 of 80, a quarter of the way down, yet it maps to a third
    // because the position follows the node count and not the length.
    EXPECT_NEAR(lines[1].y0, 1.0 / 3.0, 1e-4);
    EXPECT_NEAR(lines[2].y0, 2.0 / 3.0, 1e-4);

    // No neighbour on the chosen side: nothing is inserted.
    mesh->insertRowEdgeAbove(0);
    // Three column edges have indexes 0 to 2, so edge 2 has nothing to its right.
    mesh->insertColumnEdgeRight(2);
    EXPECT_EQ(mesh->rowEdges.size(), 4);
    EXPECT_EQ(mesh->columnEdges.size(), 3);
    handle->dispose();
}

// Each flag bit blocks one edit: 0x2 inserting rows, 0x4 inserting columns, 0x8 removing rows and
// 0x10 removing columns. The last case, 0x1e, is the sum of the four and leaves the grid at two by
// two throughout.
TEST(FreeMeshTest, FormFlagsBlockOnlyTheirEdits)
{
    struct Case
    {
        // The flags are set just before the edits under test, so building the starting grid and
        // trimming it back are not blocked by them.
        int flags;
        int rowsAfterInsert;
        int columnsAfterInsert;
        int rowsAfterRemove;
        int columnsAfterRemove;
    };
    // Starting from two by two cells.
    const Case cases[] = {
        {0x0, 3, 3, 1, 1}, {0x2, 2, 3, 1, 1},  {0x4, 3, 2, 1, 1},
        {0x8, 3, 3, 2, 1}, {0x10, 3, 3, 1, 2}, {0x1e, 2, 2, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        const vxGraphics handle = FreeMeshData::create();
        FreeMeshData *mesh = meshOf(handle);
        mesh->insertRowEdgeUnder(0);
        mesh->insertColumnEdgeRight(0);
        mesh->formFlags = c.flags;
        mesh->insertRowEdgeUnder(0);
        mesh->insertColumnEdgeRight(0);
        EXPECT_EQ(mesh->rows, c.rowsAfterInsert);
        EXPECT_EQ(mesh->columns, c.columnsAfterInsert);
        // Trims the grid back to two by two with no flags set, so the removal check starts from
        // the same grid whether or not the insert went through.
        mesh->formFlags = 0;
        while (mesh->rows > 2)
            mesh->removeGridEdge(mesh->rowEdges[1]);
        while (mesh->columns > 2)
            mesh->removeGridEdge(mesh->columnEdges[1]);
        mesh->formFlags = c.flags;
        // Edge 1 is the one inner edge of a two-cell direction. Removing it leaves one cell, and a
        // blocked removal leaves two.
        mesh->removeGridEdge(mesh->rowEdges[1]);
        mesh->removeGridEdge(mesh->columnEdges[1]);
        EXPECT_EQ(mesh->rows, c.rowsAfterRemove);
        EXPECT_EQ(mesh->columns, c.columnsAfterRemove);
        handle->dispose();
    }
}

TEST(FreeMeshTest, RemoveGridEdgeDropsInnerEdgesOnly)
{
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    mesh->insertRowEdgeUnder(0);
    // A curve that belongs to no mesh: passing it must change nothing, the same as passing an edge
    // of the outline.
    const vxGraphics stranger = CurveData::fromRect(QRectF(0, 0, 5, 5), Qt::black, Qt::black);
    for (const vxGraphics &edge :
         {mesh->rowEdges.first(), mesh->rowEdges.last(), mesh->columnEdges.first(), stranger}) {
        // With three row edges the first and last are the outline, so the counts have to stay at
        // three rows and two columns after each attempt.
        mesh->removeGridEdge(edge);
        EXPECT_EQ(mesh->rowEdges.size(), 3);
        EXPECT_EQ(mesh->columnEdges.size(), 2);
    }
    // One column cell: no column edge may go.
    mesh->removeGridEdge(mesh->columnEdges.last());
    EXPECT_EQ(mesh->columns, 1);

    mesh->removeGridEdge(mesh->rowEdges[1]);
    EXPECT_EQ(mesh->rows, 1);
    ASSERT_EQ(mesh->rowEdges.size(), 2);
    for (const vxGraphics &column : mesh->columnEdges) {
        EXPECT_EQ(onCurvePoints(column).size(), 3); // the node stays, only its flag goes
        // Only the two ends remain grid nodes. The last index is taken from the list size because
        // the split added controls that the removal keeps.
        EXPECT_EQ(gridNodeIndexes(column), QVector<int>({0, curve(column)->nodes.size() - 1}));
    }
    // After the removal row 1 is the bottom edge again, so the lookup must pass over the former
    // crossing in the middle and return the column's last node.
    EXPECT_EQ(MeshForm::columnNode(*mesh, 0, 1), curve(mesh->columnEdges[0])->nodes.size() - 1);
    handle->dispose();
}

TEST(FreeMeshTest, XmlRoundTripKeepsEdgeOrderAndSettings)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 200, 100));
    FreeMeshData *mesh = meshOf(handle);
    // The inserts give rows at y = 0, 50, 75 and 100 and columns at x = 0, 100 and 200. The uneven
    // rows make edges that come back in the wrong order show up as wrong coordinates.
    mesh->insertRowEdgeUnder(0);
    mesh->insertRowEdgeUnder(1);
    mesh->insertColumnEdgeLeft(1);
    mesh->z_mask_enbl = true;
    mesh->z_mask_mode = 3;
    mesh->z_mask_quality = 6;
    FreeMeshData::setCenter(handle, QPointF(12.5, -4));

    const vxGraphics copyHandle = roundTrip(handle);
    FreeMeshData *copy = meshOf(copyHandle);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->rowEdges.size(), mesh->rowEdges.size());
    ASSERT_EQ(copy->columnEdges.size(), mesh->columnEdges.size());
    // Edges are compared index by index, so the same set in another order fails.
    for (int i = 0; i < mesh->rowEdges.size(); ++i)
        EXPECT_TRUE(sameNodes(copy->rowEdges[i], mesh->rowEdges[i])) << i;
    for (int i = 0; i < mesh->columnEdges.size(); ++i) {
        EXPECT_TRUE(sameNodes(copy->columnEdges[i], mesh->columnEdges[i])) << i;
        // The parent must be the copy; a link to the mesh that was written would tie the two grids
        // together.
        EXPECT_EQ(copy->columnEdges[i].as<GraphicsBaseData>()->parent(), copyHandle);
    }
    EXPECT_EQ(copy->rows, 3);
    EXPECT_EQ(copy->columns, 2);
    EXPECT_EQ(copy->gridLines().size(), mesh->gridLines().size());
    EXPECT_TRUE(copy->z_mask_enbl);
    EXPECT_EQ(copy->z_mask_mode, 3);
    EXPECT_EQ(copy->z_mask_quality, 6);
    EXPECT_EQ(FreeMeshData::center(copyHandle), QPointF(12.5, -4));
    // A mesh just read has to be marked dirty, so that data derived from its gathers is not taken
    // as current.
    EXPECT_TRUE(copy->gathersDirty);
    handle->dispose();
    copyHandle->dispose();
}

TEST(FreeMeshTest, MissingAttributesReadAsDefaultsAndNoCentreIsWritten)
{
    const vxGraphics handle = FreeMeshData::create();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("FreeMesh"));
    XmlIoContext context;
    handle->writeXml(element, document, &context);
    // The centre was not set on this mesh, and the writer then leaves out both coordinates instead
    // of writing zeros.
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("cx")));
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("cy")));
    for (const char *name : {"z_mask_enbl", "z_mask_mode", "z_mask_quality"})
        element.removeAttribute(QLatin1String(name));

    const vxGraphics copyHandle = FreeMeshData::create();
    FreeMeshData *copy = meshOf(copyHandle);
    // The target starts with values that differ from the defaults. A reader that merely skipped
    // absent attributes would leave these in place and fail the checks below.
    copy->z_mask_enbl = true;
    copy->z_mask_mode = 5;
    copy->z_mask_quality = 9;
    copy->setCenterPoint(QPointF(3, 3));
    XmlIoContext readContext;
    ASSERT_TRUE(copy->readXml(element, &readContext));
    EXPECT_FALSE(copy->z_mask_enbl);
    EXPECT_EQ(copy->z_mask_mode, 0);
    // The default quality is 1, not 0 like the mode, so clearing the fields to zero would not be
    // enough.
    EXPECT_EQ(copy->z_mask_quality, 1);
    EXPECT_EQ(copy->centerPoint(), QPointF(0, 0));
    handle->dispose();
    copyHandle->dispose();
}

// On a ring the first and last column are one edge held in two slots of the list. The test follows
// that identity through applying the form, writing and reading, and an insert.
TEST(FreeMeshTest, RingFormKeepsOneSharedColumnThroughXml)
{
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    mesh->applyFormData(ringForm());
    ASSERT_EQ(mesh->rowEdges.size(), 3);
    // Four columns of cells still take five slots, so code that uses edges j and j + 1 as the
    // sides of cell j works on a ring as well.
    ASSERT_EQ(mesh->columnEdges.size(), 5);
    EXPECT_EQ(mesh->columnEdges.first(), mesh->columnEdges.last());
    for (const vxGraphics &row : mesh->rowEdges) {
        EXPECT_TRUE(curve(row)->closed);
        // The data gave five nodes per ring with the last repeating the first; the closed flag
        // replaces the repeat, so four are left.
        EXPECT_EQ(curve(row)->nodes.size(), 4);
    }
    // A closed row counts its first node again: u = 0.25, 0.5, 0.75 inside the square.
    int vertical = 0;
    // A line that spans the full height comes from a column. The seam lies on the border of the
    // square and is not counted, so the five slots give three inner lines.
    for (const CurvePiece &line : mesh->gridLines())
        vertical += line.minY == 0.0 && line.maxY == 1.0 ? 1 : 0;
    EXPECT_EQ(vertical, 3);

    const vxGraphics copyHandle = roundTrip(handle);
    FreeMeshData *copy = meshOf(copyHandle);
    ASSERT_EQ(copy->columnEdges.size(), 5);
    // The shared column must come back as one object. Two equal curves would look the same at
    // first but could drift apart with later edits.
    EXPECT_EQ(copy->columnEdges.first(), copy->columnEdges.last());
    EXPECT_TRUE(curve(copy->rowEdges[1])->closed);

    // An insert splits the shared first-and-last column once.
    copy->insertRowEdgeUnder(0);
    // The column had three on-curve nodes, one for each ring. One split gives four; splitting once
    // per slot would give five.
    EXPECT_EQ(onCurvePoints(copy->columnEdges.first()).size(), 4);
    EXPECT_EQ(gridNodeIndexes(copy->columnEdges.first()).size(), 4);
    for (int j = 1; j < 4; ++j)
        EXPECT_EQ(onCurvePoints(copy->columnEdges[j]).size(), 4);
    handle->dispose();
    copyHandle->dispose();
}

TEST(FreeMeshTest, ApplyFormDataToleratesBadGeneratorData)
{
    FormApplyData data = ringForm();
    data.rows = 40;                          // disagrees with three row curves
    data.rowCurves[0].gridNodes << -3 << 99; // outside the node list
    data.flags = 0x2;
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    mesh->applyFormData(data);
    // The count follows from the three row curves, 3 - 1 = 2, and the stated 40 is not used.
    EXPECT_EQ(mesh->rows, 2);
    EXPECT_TRUE(mesh->hasFormFlag(0x2));
    // The returned point is not checked. The call makes the mapping look up crossings, which is
    // where the grid nodes -3 and 99 could lead outside a node list.
    mesh->map(0.3, 0.7); // must stay within the edges
    handle->dispose();
}

TEST(FreeMeshTest, RingFormWithoutTwoColumnCurvesIsRefusedWhole)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 50));
    FreeMeshData *mesh = meshOf(handle);
    // The saved lists hold handles, so the comparisons below demand the very same edge objects and
    // not merely equal shapes.
    const QVector<vxGraphics> rowsBefore = mesh->rowEdges;
    const QVector<vxGraphics> columnsBefore = mesh->columnEdges;
    for (int columnCurves : {0, 1}) {
        SCOPED_TRACE(columnCurves);
        FormApplyData data = ringForm();
        data.columnCurves = data.columnCurves.mid(0, columnCurves);
        // The flag is set so that a refusal which had already copied part of the data would show.
        data.flags = 0x2;
        EXPECT_FALSE(mesh->applyFormData(data));
        EXPECT_EQ(mesh->rowEdges, rowsBefore);
        EXPECT_EQ(mesh->columnEdges, columnsBefore);
        EXPECT_EQ(mesh->rows, 1);
        EXPECT_EQ(mesh->columns, 1);
        EXPECT_FALSE(mesh->hasFormFlag(0x2));
    }
    // Two column curves make one column cell around the whole ring.
    FormApplyData two = ringForm();
    // A closed ring needs its seam at both ends, so the two curves end up as one edge in two
    // slots, bounding a single cell that goes all the way round.
    two.columnCurves = two.columnCurves.mid(0, 2);
    two.columns = 1;
    // With one cell around the ring each row has a single crossing, node 0, where the ring starts.
    for (FormCurveData &row : two.rowCurves)
        row.gridNodes = {0};
    EXPECT_TRUE(mesh->applyFormData(two));
    ASSERT_EQ(mesh->columnEdges.size(), 2);
    EXPECT_EQ(mesh->columnEdges.first(), mesh->columnEdges.last());
    EXPECT_EQ(mesh->rowEdges.size(), 3);
    handle->dispose();
}

// An element in the older grid form: a closed form curve and the node counts of its sides.
QDomElement olderGridElement(QDomDocument &document, const vxGraphics &formCurve, int r0, int c1,
                             int r1, int c0)
{
    QDomElement element = document.createElement(QStringLiteral("FreeMesh"));
    // The counts are written in the order in which the form is walked: first row, last column,
    // last row, first column.
    element.setAttribute(QStringLiteral("row0_nodes_cnt"), r0);
    element.setAttribute(QStringLiteral("col1_nodes_cnt"), c1);
    element.setAttribute(QStringLiteral("row1_nodes_cnt"), r1);
    element.setAttribute(QStringLiteral("col0_nodes_cnt"), c0);
    QDomElement curveElement;
    writeGraphicsObject(formCurve, curveElement, QStringLiteral("FormCurve"), document, nullptr);
    element.appendChild(curveElement);
    // The element becomes the document's root; a caller that wants it nested has to move it.
    document.appendChild(element);
    return element;
}

TEST(FreeMeshTest, OlderFormCurveReads)
{
    // Six segments: first row of three nodes, last column of two, last row of three, first
    // column of two.
    const vxGraphics form =
        CurveData::fromPoints({{0, 0}, {50, 0}, {100, 0}, {100, 60}, {50, 60}, {0, 60}, {0, 0}},
                              false, Qt::black, Qt::transparent);
    QDomDocument document;
    // Neighbouring sides share their corner, so n nodes cover n - 1 segments: 2 + 1 + 2 + 1 = 6,
    // all the segments of the form.
    QDomElement element = olderGridElement(document, form, 3, 2, 3, 2);
    // The current form next to it is ignored.
    const vxGraphics other = FreeMeshData::create(QRectF(500, 500, 1, 1));
    // Puts a mesh at (500, 500) in the current form into the same element. If the reader preferred
    // it, the coordinates below would be far off.
    meshOf(other)->writeGrid(element, document, nullptr);

    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    XmlIoContext context;
    ASSERT_TRUE(mesh->readGrid(element, &context));
    ASSERT_EQ(mesh->rowEdges.size(), 2);
    ASSERT_EQ(mesh->columnEdges.size(), 2);
    EXPECT_EQ(points(mesh->rowEdges[0]), QVector<QPointF>({{0, 0}, {50, 0}, {100, 0}}));
    // The form walks this side from right to left, (100, 60) to (0, 60). The reader has to reverse
    // it so that both rows run the same way, and the first column is turned round likewise.
    EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 60}, {50, 60}, {100, 60}}));
    EXPECT_EQ(points(mesh->columnEdges[0]), QVector<QPointF>({{0, 0}, {0, 60}}));
    EXPECT_EQ(mesh->rowEdges[0].as<GraphicsBaseData>()->parent(), handle);
    EXPECT_EQ(mesh->rows, 1);
    handle->dispose();
    other->dispose();
}

// The form has four segments, which counts of 2, 2, 2, 2 would use up. The case -5, 2, 2, 9 also
// adds up to four segments, -6 + 1 + 1 + 8, so each count has to be checked and not just the sum.
// The counts near the limits of int would overflow a careless sum.
TEST(FreeMeshTest, OlderFormCurveWithBadCountsFailsTheRead)
{
    const vxGraphics form = CurveData::fromPoints({{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}},
                                                  false, Qt::black, Qt::transparent);
    struct Case
    {
        int r0, c1, r1, c0;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 2, 2, 2},          {2, 2, 2, 3},           {-5, 2, 2, 9},
        {3, 3, 3, 3}, {2147483647, 2, 2, 2}, {2, 2, -2147483647, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r0 << " " << c.c1 << " " << c.r1 << " " << c.c0);
        QDomDocument document;
        const QDomElement element = olderGridElement(document, form, c.r0, c.c1, c.r1, c.c0);
        // The 7 by 7 grid matches neither the default size nor the form, so any replaced edge
        // shows in the coordinates.
        const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 7, 7));
        FreeMeshData *mesh = meshOf(handle);
        XmlIoContext context;
        EXPECT_FALSE(mesh->readGrid(element, &context));
        // The grid in place stays usable.
        EXPECT_EQ(mesh->rowEdges.size(), 2);
        EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 7}, {7, 7}}));
        handle->dispose();
    }
}

// A closed form curve of ten segments: one along the top, three down the right, three back
// along the bottom and three up the left.
const QVector<QPointF> tenSegmentForm = {{0, 0},   {100, 0}, {100, 20}, {100, 40}, {100, 60},
                                         {60, 60}, {30, 60}, {0, 60},   {0, 45},   {0, 30}};

// The fields follow the walk around the form, the same order as the arguments of olderGridElement.
// Each count includes both corners of its side.
struct SideCounts
{
    int firstRow, lastColumn, lastRow, firstColumn;
    // The expected result of the read: true when the four counts, each less one, add up to the
    // number of segments.
    bool fits;
};

// Counts whose sides use every segment of the ten-segment form, and counts that leave some over
// or need more.
const SideCounts tenSegmentCounts[] = {
    {2, 4, 4, 4, true},  {3, 3, 4, 4, true},  {2, 4, 4, 3, false},
    {2, 2, 2, 2, false}, {2, 4, 4, 5, false}, {11, 2, 2, 2, false},
};

// The form has ten segments. Counts 2, 4, 4, 4 use 1 + 3 + 3 + 3 = 10 and are accepted; 2, 4, 4, 3
// use 9 and 2, 4, 4, 5 need 11, so both are refused. Leaving out the surplus quietly would give a
// grid that does not close.
TEST(FreeMeshTest, OlderFormCurveCountsMustUseEverySegment)
{
    // The curve is closed by its flag, not by a repeated point, so the tenth segment from (0, 30)
    // back to (0, 0) exists only implicitly and the reader has to supply its end.
    const vxGraphics form = CurveData::fromPoints(tenSegmentForm, true, Qt::black, Qt::transparent);
    for (const SideCounts &c : tenSegmentCounts) {
        SCOPED_TRACE(testing::Message() << c.firstRow << " " << c.lastColumn << " " << c.lastRow
                                        << " " << c.firstColumn);
        QDomDocument document;
        const QDomElement element =
            olderGridElement(document, form, c.firstRow, c.lastColumn, c.lastRow, c.firstColumn);
        const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 7, 7));
        FreeMeshData *mesh = meshOf(handle);
        XmlIoContext context;
        EXPECT_EQ(mesh->readGrid(element, &context), c.fits);
        ASSERT_EQ(mesh->rowEdges.size(), 2);
        ASSERT_EQ(mesh->columnEdges.size(), 2);
        if (c.fits) {
            // The first column closes the form at the first row's corner.
            EXPECT_EQ(points(mesh->columnEdges[0]).first(), points(mesh->rowEdges[0]).first());
            EXPECT_EQ(points(mesh->columnEdges[0]).first(), QPointF(0, 0));
        } else {
            // After a refused read the second row must still be the one of the 7 by 7 grid.
            EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 7}, {7, 7}}));
        }
        handle->dispose();
    }
}

// The body of a free mesh record of the older stream: an empty strokes group part, the form
// curve as a polyline of plain nodes, the four side counts and the fields the reader skips.
QByteArray olderMeshStream(const QVector<QPointF> &form, bool closed, const SideCounts &counts)
{
    // These numbers are chosen here. They work because finish writes a table that binds them to
    // the class names, so the records and that table must use the same ones.
    constexpr qint32 lineClass = 50;
    constexpr qint32 nodeClass = 51;
    StreamBuilder s;
    s.int32(0).string("Form");
    s.byte(0).byte(0).byte(0).byte(0); // no mask curves, three flags
    s.record(lineClass, -1).string("form curve").string("");
    for (int i = 0; i < 6; ++i)
        s.double80(1.0);
    s.int32(0).int32(0xffffff).byte(1).int32(0).byte(0).byte(0).byte(0);
    // The flag comes before the node count, and the count covers only the nodes written, without a
    // repeat of the first for a closed curve.
    s.byte(closed ? 1 : 0).int32(form.size());
    // Coordinates are stored as 32-bit floats. The form uses small whole numbers, which a float
    // holds exactly, so the tests can compare without a tolerance.
    for (const QPointF &p : form)
        s.record(nodeClass, -1).byte(0).float32(float(p.x())).float32(float(p.y()));
    // The stream puts the last row before the last column, unlike SideCounts and the XML
    // attributes. Keep this order when touching either.
    s.int32(counts.firstRow).int32(counts.lastRow).int32(counts.lastColumn);
    s.int32(counts.firstColumn);
    // The values from here on matter only by their types and number: the reader steps over them,
    // so one too few or too many would shift whatever follows.
    s.byte(0).double80(0.0);
    for (int i = 0; i < 6; ++i)
        s.byte(0);
    for (int i = 0; i < 6; ++i)
        s.int32(0);
    for (int i = 0; i < 6; ++i)
        s.double80(0.0);
    return s.finish({{"TLine", lineClass}, {"TNodeXY", nodeClass}});
}

TEST(FreeMeshTest, OlderStreamCountsMustUseEverySegment)
{
    for (const SideCounts &c : tenSegmentCounts) {
        SCOPED_TRACE(testing::Message() << c.firstRow << " " << c.lastColumn << " " << c.lastRow
                                        << " " << c.firstColumn);
        QBuffer buffer;
        buffer.setData(olderMeshStream(tenSegmentForm, true, c));
        buffer.open(QIODevice::ReadOnly);
        ObjStreamReader reader(&buffer);
        // The header has to be read before the mesh body, which then starts at the current
        // position of the reader.
        ASSERT_TRUE(reader.readHeader());
        const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 7, 7));
        FreeMeshData *mesh = meshOf(handle);
        EXPECT_EQ(mesh->readStream(reader), c.fits);
        ASSERT_EQ(mesh->columnEdges.size(), 2);
        if (c.fits) {
            EXPECT_EQ(points(mesh->columnEdges[0]).first(), QPointF(0, 0));
            // This corner catches swapped counts. For 3, 3, 4, 4 the last column takes segments 3
            // and 4 and ends at (100, 60); with the last row's count in its place it would run on
            // to (60, 60).
            EXPECT_EQ(points(mesh->columnEdges[1]).last(), QPointF(100, 60));
        } else {
            EXPECT_EQ(points(mesh->rowEdges[1]), QVector<QPointF>({{0, 7}, {7, 7}}));
        }
        handle->dispose();
    }
}

TEST(FreeMeshTest, GridWithoutEnoughEdgesFailsTheRead)
{
    const vxGraphics handle = FreeMeshData::create();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("FreeMesh"));
    meshOf(handle)->writeGrid(element, document, nullptr);
    // One column edge is left, and a grid needs at least two to bound a cell.
    element.removeChild(element.lastChildElement(QStringLiteral("col_grid_edge")));
    XmlIoContext context;
    EXPECT_FALSE(meshOf(handle)->readGrid(element, &context));

    // An edge element that is no curve.
    QDomElement bad = document.createElement(QStringLiteral("row_grid_edge"));
    bad.setAttribute(QStringLiteral("type"), 0x01000100);
    element.appendChild(bad);
    EXPECT_FALSE(meshOf(handle)->readGrid(element, &context));
    // Both reads failed, and the mesh must still hold the two column edges it was created with.
    EXPECT_EQ(meshOf(handle)->columnEdges.size(), 2);
    handle->dispose();
}

TEST(FreeMeshTest, CurlMeshCopiesStayCurlMeshes)
{
    const vxGraphics handle = CurlMeshData::create();
    EXPECT_EQ(handle->classId(), 0x01000102u);
    EXPECT_EQ(handle->caption, QStringLiteral("Curl"));
    // Goes through the free mesh accessor, which has to accept a curl mesh as well, since both
    // share the grid code.
    meshOf(handle)->insertRowEdgeUnder(0);
    // The class must be carried on by newInstance too; an instance of the base class here would
    // turn copies into plain free meshes.
    const vxGraphics instance(handle->newInstance());
    EXPECT_EQ(instance->classId(), 0x01000102u);
    const vxGraphics copy = cloneObject(handle);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->classId(), 0x01000102u);
    // The insert made two rows before cloning, so a clone that just built a default grid would
    // show one.
    EXPECT_EQ(meshOf(copy)->rows, 2);
    EXPECT_TRUE(FreeMeshData::fromHandle(copy));
    handle->dispose();
    copy->dispose();
    instance->dispose();
}

TEST(FreeMeshTest, DisposeEmptiesTheGrid)
{
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    // The handle still holds the object, so its fields can be read after dispose; the grid must be
    // empty and the bounds must cope with having no edges.
    mesh->dispose();
    EXPECT_TRUE(mesh->rowEdges.isEmpty());
    EXPECT_TRUE(mesh->columnEdges.isEmpty());
    EXPECT_EQ(mesh->rows, 0);
    EXPECT_EQ(mesh->columns, 0);
    EXPECT_EQ(mesh->boundingRect(), QRectF(0, 0, 0, 0));
}

} // namespace

// On a form of 200 by 100 the inserted row lies at y = 50 and the inserted column at x = 100. Both
// must have a grid node at (100, 50), whichever was inserted first.
TEST(FreeMeshInsert, EdgesInsertedInBothDirectionsMeetAtTheirGridNodes)
{
    // After an insert of one direction the edges of the other hold Bezier controls; the next
    // insert must still put its grid nodes on the crossings.
    for (bool rowFirst : {true, false}) {
        SCOPED_TRACE(rowFirst ? "row first" : "column first");
        const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 200, 100));
        FreeMeshData *mesh = FreeMeshData::fromHandle(handle);
        if (rowFirst) {
            mesh->insertRowEdgeUnder(0);
            mesh->insertColumnEdgeRight(0);
        } else {
            mesh->insertColumnEdgeRight(0);
            mesh->insertRowEdgeUnder(0);
        }
        auto gridPoints = [](const vxGraphics &edge) {
            QVector<QPointF> points;
            // Picks the flagged nodes from the full list, so controls added by the first insert do
            // not get into the comparison.
            for (const CurveNode &node : edge.as<CurveData>()->nodes) {
                if (node.state & 0x40)
                    points.append(node.point());
            }
            return points;
        };
        const QVector<vxGraphics> rows = FreeMeshData::rowEdgesOf(handle);
        const QVector<vxGraphics> columns = FreeMeshData::columnEdgesOf(handle);
        ASSERT_EQ(rows.size(), 3);
        ASSERT_EQ(columns.size(), 3);
        // Three points in order: the row's two ends and the crossing between them. A grid node
        // placed on a control would give another middle point.
        EXPECT_EQ(gridPoints(rows.at(1)),
                  (QVector<QPointF>{QPointF(0, 50), QPointF(100, 50), QPointF(200, 50)}));
        EXPECT_EQ(gridPoints(columns.at(1)),
                  (QVector<QPointF>{QPointF(100, 0), QPointF(100, 50), QPointF(100, 100)}));
        handle->dispose();
    }
}

namespace {

vxGraphics solidPicture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return PictData::create(image, 1.0, 1.0);
}

// Each call uses a new context with the same settings, so two texts of an unchanged document can
// be compared as strings.
QString writeText(const vxGraphics &object)
{
    QDomDocument document;
    QDomElement element;
    XmlIoContext context;
    context.compressCurves = 1;
    context.writeRendered = 1;
    context.writePreviewIcons = 1;
    writeGraphicsObject(object, element, QStringLiteral("Document"), document, &context);
    document.appendChild(element);
    return document.toString(1);
}

// A document whose objects keep others in every kind of slot: pictures of the document, the
// section and the mesh, the mesh's edges, mask curves and wrinkles, a template with its source
// curves, a curve's width function, a preview icon and a group shared by two groups.
vxGraphics slotsDocument()
{
    const vxGraphics document = DocumentData::create(QSizeF(20, 10), 72);
    DocumentData::addImage(document, solidPicture(4, 3, 0xff204080u));
    const vxGraphics model = DocumentData::model(document);

    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 40, 30));
    FreeMeshData *m = meshOf(mesh);
    m->setSourcePicture(solidPicture(3, 3, 0xff808080u));
    m->appendChild(createGraphicsObject(ClassIds::LinearTemplate));
    m->addCurve(CurveData::fromRect(QRectF(5, 5, 10, 10), Qt::black, Qt::black));
    const vxGraphics wrinkle = CurveData::fromRect(QRectF(1, 1, 3, 3), Qt::black, Qt::black);
    m->wrinkles.append(wrinkle);
    // The wrinkle is put straight into the list, so its parent link is set by hand.
    GraphicsBaseData::setParent(wrinkle, mesh);
    m->setPreviewIcon(solidPicture(2, 2, 0xff00ff00u));

    const vxGraphics line = CurveData::fromRect(QRectF(0, 0, 5, 5), Qt::black, Qt::black);
    GraphFuncData::setWidthFunction(line,
                                    CurveData::fromRect(QRectF(0, 1, 2, 2), Qt::black, Qt::black));
    const vxGraphics shared = GraphicsGroupData::create();
    const vxGraphics holder = GraphicsGroupData::create();
    holder.as<GraphicsGroupData>()->appendChild(shared);

    // The shared group gets a second place here, next to the one inside holder, so the writer has
    // to use a reference for one of them.
    for (const vxGraphics &child : {mesh, line, holder, shared})
        model.as<GraphicsGroupData>()->appendChild(child);
    return document;
}

} // namespace

// The leftovers of a read are released when its context ends; a valid file has none, and
// nothing that the result keeps in a slot of its own may be taken for one.
TEST(FreeMeshXml, AValidDocumentIsTheSameBeforeAndAfterTheReadEnds)
{
    const vxGraphics written = slotsDocument();
    QDomDocument file;
    ASSERT_TRUE(file.setContent(writeText(written)));
    // Disposed before the first count is taken, so the source document does not affect the
    // balance.
    written->dispose();

    const int before = GraphicsData::liveCount();
    vxGraphics read;
    QString whileReading;
    int liveWhileReading = 0;
    {
        // The inner scope ends the context while the result lives on. Text and live count are
        // taken inside it and compared after it, which shows whether ending the context released
        // something the document still uses.
        XmlIoContext context;
        read = readGraphicsObject(file.documentElement(), &context);
        ASSERT_TRUE(isDocument(read));
        whileReading = writeText(read);
        liveWhileReading = GraphicsData::liveCount();
    }
    EXPECT_EQ(writeText(read), whileReading);
    EXPECT_EQ(GraphicsData::liveCount(), liveWhileReading);
    // Guards the comparison above against passing for the wrong reason: two equal texts prove
    // little if a slot was missing from both.
    for (const char *slot : {"<PreviewIcon", "<WidthFunc", "<SourcePict", "<VectorMask",
                             "<Wrinckles", "<row_grid_edge", "<source_curves", "href_id"})
        EXPECT_TRUE(whileReading.contains(QLatin1String(slot))) << slot;
    // Dispose breaks the links between the objects first, and the reset then drops the last
    // handle; the count can return to its start only after both.
    read->dispose();
    read.reset();
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(FreeMeshXml, AMeshThatAStrokesGroupRefusesIsFreed)
{
    // A strokes group holds only templates. The refused mesh, in the older form, builds its
    // edges itself, and their parent links hold it: the group's reader cannot free it alone.
    const vxGraphics form =
        CurveData::fromPoints({{0, 0}, {50, 0}, {100, 0}, {100, 60}, {50, 60}, {0, 60}, {0, 0}},
                              false, Qt::black, Qt::transparent);
    QDomDocument file;
    QDomElement mesh = olderGridElement(file, form, 3, 2, 3, 2);
    // The generic reader picks the class from this attribute, which olderGridElement does not set
    // because its other callers read into an existing mesh.
    mesh.setAttribute(QStringLiteral("type"), ClassIds::FreeMesh);
    // The helper made the mesh the document's root. It is taken out so that the group can be the
    // root and the mesh its child.
    file.removeChild(mesh);
    QDomElement group = file.createElement(QStringLiteral("StrokesGroup"));
    group.setAttribute(QStringLiteral("type"), ClassIds::StrokesGroup);
    group.appendChild(file.createElement(QStringLiteral("Objects"))).appendChild(mesh);
    file.appendChild(group);

    // The form curve is alive at this count and at the last one, so it cancels out.
    const int before = GraphicsData::liveCount();
    vxGraphics read;
    {
        XmlIoContext context;
        read = readGraphicsObject(file.documentElement(), &context);
    }
    ASSERT_TRUE(read);
    // The read succeeds as a whole; just the child that does not belong there is left out.
    EXPECT_EQ(read.as<GraphicsGroupData>()->childCount(), 0);
    read->dispose();
    read.reset();
    // Reaching the starting count means that the refused mesh and its edges went away with the
    // context, since nothing in the result refers to them.
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

} // namespace FreeMeshTestFile
