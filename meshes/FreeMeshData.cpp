/*
 * Holds a mesh form as a grid of row and column curves and keeps their crossings together through
 * loading, editing, transforming and rendering. Loading and form replacement fill the two edge
 * lists, and nodeIndex then tells which node of a row and which node of a column lie at a
 * crossing. Inserting, removing and following edges look nodes up there, so an edit of the lists
 * or nodes has to be followed by a rebuilt index and an invalidated cell. Rendering first bakes a
 * pending transform into the edges, then works on a copy of the form.
 */
#include "meshes/FreeMeshData.h"
#include "meshes/FreeMeshGathers.h"

#include <QVarLengthArray>

#include "curves/CurveData.h"
#include "curves/CurveHandles.h"
#include "curves/CurveSegments.h"
#include "model/ObjStreamReader.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"

#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <set>

using namespace Invalidation;

namespace {

constexpr int GridFlag = NodeFlag::GridNode;
// Bits of formFlags, each forbidding one kind of grid edit in insertEdge or removeGridEdge. As
// separate bits they can be combined: 0x2 | 0x10 forbids inserting rows and removing columns but
// still allows the other two edits.
constexpr int NoRowInsert = 0x2;
constexpr int NoColumnInsert = 0x4;
constexpr int NoRowRemoval = 0x8;
constexpr int NoColumnRemoval = 0x10;

// A re-projected mask map larger than this would only come from a degenerate transform.
constexpr qint64 maxMaskMapPixels = 200LL * 1000 * 1000;

// A missing attribute gives the default, but text that is present and not a decimal integer gives
// 0. For a default of 1, a missing value therefore reads as 1 and "abc" as 0.
int readIntAttribute(const QDomElement &e, const QString &name, int defaultValue)
{
    const QString text = e.attribute(name);
    if (text.isNull())
        return defaultValue;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Missing or malformed text, infinities and NaN become 0, so a coordinate taken from here is
// finite.
double readDoubleAttribute(const QDomElement &e, const QString &name)
{
    bool ok = false;
    const double value = e.attribute(name).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// The node counts of an older form curve describe its four sides, which meet at shared corner
// nodes: together they cover every segment of the curve, and every side needs two nodes. Counts
// that leave segments over would start the first column away from the first row's corner.
bool sideCountsFit(const vxGraphics &formCurve, qint64 a, qint64 b, qint64 d, qint64 e)
{
    CurveData *curve = curveOf(formCurve);
    if (!curve || a < 2 || b < 2 || d < 2 || e < 2)
        return false;
    // The counts are 64-bit because they come from files: adding four large 32-bit numbers could
    // overflow and seem to match.
    const qint64 segments = curve->segments().size();
    // A side of k nodes spans k - 1 segments, hence the 4 taken off. A closed rectangle with two
    // nodes on each side gives 2 + 2 + 2 + 2 - 4 = 4, its four segments.
    return a + b + d + e - 4 == segments;
}

// Turns a segment number into the number of its first node, or -1 when there is no such segment.
int segmentStartNode(CurveData &curve, int segment)
{
    const CubicSegmentList list = curve.segments();
    return segment >= 0 && segment < list.size() ? list.at(segment).index : -1;
}

// The segment that starts at a node, or the segment count for the end: an open curve's last node
// or a closed one's first node met again after its last (a ring's last column). Unlike
// `segmentOfNode`, a closed curve's last node starts the segment that closes it.
int segmentStartingAt(const CurveData &curve, int node)
{
    int index = 0;
    int count = 0;
    int found = -1;
    CubicSegment segment;
    while (curve.nextSegment(index, segment)) {
        if (segment.index == node && found < 0)
            found = count;
        ++count;
    }
    const int n = curve.nodes.size();
    if (count == 0)
        return -1;
    // The end is tested before the search result. On a closed curve with four plain nodes, nodes 0
    // to 3 start segments 0 to 3, while node 4 is no entry of the list and yields the count, 4. A
    // node that starts no segment, such as a Bezier control, ends up as -1.
    if (curve.closed ? node == n : node == n - 1)
        return count;
    return found;
}

} // namespace

// Form helpers ----------------------------------------------------------------------------------

namespace MeshForm {

// Walks round the form: along the first row, down the last column, back along the last row and up
// the first column. The last two edges run against that direction, so they are appended reversed.
// Where open edges meet, both add their corner node. Without rows or columns the curve stays
// empty.
vxGraphics outline(const FormCalculator &form)
{
    vxGraphics result = CurveData::create();
    CurveData *out = result.as<CurveData>();
    if (form.rowEdges.isEmpty() || form.columnEdges.isEmpty())
        return result;
    const auto append = [out](const vxGraphics &edge, bool reversed) {
        const CurveData *curve = curveOf(edge);
        if (!curve)
            return;
        if (!reversed) {
            out->nodes += curve->nodes;
            return;
        }
        // A temporary curve is turned so that the node states travel with their nodes.
        const vxGraphics turned =
            reverseCurve(CurveData::fromNodes(curve->nodes, false, Qt::black, QColor(0, 0, 0, 0)));
        out->nodes += turned.as<CurveData>()->nodes;
    };
    append(form.rowEdges.first(), false);
    append(form.columnEdges.last(), false);
    append(form.rowEdges.last(), true);
    append(form.columnEdges.first(), true);
    return result;
}

// Lists the edges by object identity, rows before columns, and skips null ones. A closed form
// holds one curve as both its first and last column; callers that transform or update edges rely
// on getting it once, as a second pass would apply a transform twice.
QVector<vxGraphics> distinctEdges(const FormCalculator &form)
{
    QVector<vxGraphics> result;
    QSet<const GraphicsData *> seen;
    for (const QVector<vxGraphics> *list : {&form.rowEdges, &form.columnEdges}) {
        for (const vxGraphics &edge : *list) {
            if (edge && !seen.contains(edge.data())) {
                seen.insert(edge.data());
                result.append(edge);
            }
        }
    }
    return result;
}

// Drops the cached cell, measures the refreshed outline and sets the form's corners. An outline
// with fewer than two nodes gives an empty rectangle.
QRectF refreshBounds(FormCalculator &form)
{
    form.invalidateCell();
    const vxGraphics curve = outline(form);
    CurveData *c = curve.as<CurveData>();
    c->refresh();
    form.setCorners();
    return c->nodes.size() > 1 ? c->boundingRect() : QRectF();
}

// Gives the node number, within the row curve, of the crossing of a column and a row. The index is
// stored column first. Positions it does not cover give -1, which callers must test before using
// the number. On a closed row the last column's number can equal the node count.
int rowNode(const FormCalculator &form, int column, int row)
{
    if (column < 0 || row < 0 || column >= int(form.nodeIndex.size()) ||
        row >= int(form.nodeIndex[column].size()))
        return -1;
    return form.nodeIndex[column][row].row;
}

int columnNode(const FormCalculator &form, int column, int row)
{
    if (column < 0 || row < 0 || column >= int(form.nodeIndex.size()) ||
        row >= int(form.nodeIndex[column].size()))
        return -1;
    return form.nodeIndex[column][row].column;
}

} // namespace MeshForm

// Construction ----------------------------------------------------------------------------------

FreeMeshData::FreeMeshData(const QRectF &rect)
{
    caption = QStringLiteral("Form");
    resetForm(rect);
}

FreeMeshData::~FreeMeshData()
{
    releaseVertexBuffers();
}

vxGraphics FreeMeshData::create(const QRectF &rect)
{
    return vxGraphics(new FreeMeshData(rect));
}

vxGraphics FreeMeshData::create()
{
    return create(QRectF(0, 0, 100, 100));
}

// Casts only after the type check and gives null for anything else. The static accessors below
// build on this, so on a handle that is no mesh they return a default and the setters do nothing.
FreeMeshData *FreeMeshData::fromHandle(const vxGraphics &object)
{
    return isMeshObject(object) ? object.as<FreeMeshData>() : nullptr;
}

// The mesh is its own calculator: the pointer leads to the live form, not to a copy, and must not
// outlive the mesh.
FormCalculator *FreeMeshData::formCalculator(const vxGraphics &mesh)
{
    return fromHandle(mesh);
}

QVector<vxGraphics> FreeMeshData::rowEdgesOf(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m ? m->rowEdges : QVector<vxGraphics>();
}

QVector<vxGraphics> FreeMeshData::columnEdgesOf(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m ? m->columnEdges : QVector<vxGraphics>();
}

QPointF FreeMeshData::center(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m ? m->center_ : QPointF();
}

void FreeMeshData::setCenter(const vxGraphics &mesh, const QPointF &point)
{
    if (FreeMeshData *m = fromHandle(mesh))
        m->center_ = point;
}

bool FreeMeshData::gathersEnabled(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m && m->z_mask_enbl;
}

int FreeMeshData::gatherMode(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m ? m->z_mask_mode : 0;
}

int FreeMeshData::gatherQuality(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m ? m->z_mask_quality : 1;
}

void FreeMeshData::resetForm(const vxGraphics &mesh, const QRectF &rect)
{
    if (FreeMeshData *m = fromHandle(mesh))
        m->resetForm(rect);
}

// A closed form's shared column sits in the list twice and is visited twice, so a visitor that
// counts or collects must expect the same handle again. Null edges are passed on as well.
void FreeMeshData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    StrokesGroupData::forEachOwned(visit);
    for (const vxGraphics &edge : rowEdges)
        visit(edge);
    for (const vxGraphics &edge : columnEdges)
        visit(edge);
}

void FreeMeshData::dispose()
{
    // The counts and the index are cleared together with the lists, since loops over rows and
    // columns would otherwise address edges that are gone.
    rowEdges.clear();
    columnEdges.clear();
    rows = 0;
    columns = 0;
    nodeIndex.clear();
    invalidateCell();
    releaseVertexBuffers();
    StrokesGroupData::dispose();
}

template <class Op> void FreeMeshData::forEachTemplate(Op op) const
{
    for (const vxGraphics &child : children) {
        if (StrokesTemplateData *t = StrokesTemplateData::fromHandle(child))
            op(*t);
    }
}

void FreeMeshData::invalidateTemplates(int level)
{
    invalidate(level);
}

// Form replacement ------------------------------------------------------------------------------

void FreeMeshData::adoptEdges()
{
    const vxGraphics me(this);
    for (const vxGraphics &edge : qAsConst(rowEdges))
        if (edge)
            setParent(edge, me);
    for (const vxGraphics &edge : qAsConst(columnEdges))
        if (edge)
            setParent(edge, me);
}

void FreeMeshData::dropDrawCaches()
{
    // The strip arrays and gather outlines belong to the previous grid, so they are emptied when
    // edges are replaced, inserted or removed.
    stripFirsts.clear();
    stripCounts.clear();
    stripTotals.clear();
    setGatherOutlines({}, {});
    indexChildren();
}

bool FreeMeshData::setForm(const vxGraphics &formCurve, int firstRowNodes, int firstColumnNodes,
                           int lastRowNodes, int lastColumnNodes)
{
    // The argument order changes here: callers name both first sides and then both last ones,
    // while build takes the sides in the order of the outline, which is first row, last column,
    // last row, first column. On failure the function returns before it touches the cell or the
    // parents.
    if (!build(formCurve, firstRowNodes, lastColumnNodes, lastRowNodes, firstColumnNodes))
        return false;
    invalidateCell();
    adoptEdges();
    return true;
}

void FreeMeshData::resetForm(const QRectF &rect)
{
    const vxGraphics curve = CurveData::fromRect(rect, Qt::black, QColor(0, 0, 0, 0));
    // Two nodes a side are just the corners, so the rectangle becomes a form of a single cell.
    build(curve, 2, 2, 2, 2);
    invalidateCell();
    adoptEdges();
}

bool FreeMeshData::applyFormData(const FormApplyData &data)
{
    // A closed form replaces its last column by its first, which takes two columns. The test comes
    // before any change, so a refusal leaves the mesh as it was.
    if (data.closed && data.columnCurves.size() < 2)
        return false;
    // Flags are added to those already set; applying another form does not lift an earlier
    // restriction.
    formFlags |= data.flags;
    rowEdges.clear();
    columnEdges.clear();
    const vxGraphics me(this);

    const auto makeEdge = [&me](const FormCurveData &item, bool close) {
        vxGraphics edge = CurveData::fromNodes(item.nodes, false, Qt::black, QColor(0, 0, 0, 0));
        CurveData *curve = edge.as<CurveData>();
        curve->markChanged();
        for (int index : item.gridNodes) {
            // Indexes come from a generator plug-in: one outside the node list is ignored.
            if (index >= 0 && index < curve->nodes.size())
                curve->nodes[index].state |= GridFlag;
        }
        // For a ring the last node is dropped and the closing segment leads back to the first node
        // instead. This has to follow the loop above, whose indexes still count the dropped node.
        if (close && !curve->nodes.isEmpty()) {
            curve->nodes.removeLast();
            curve->setClosed(true);
        }
        setParent(edge, me);
        return edge;
    };
    for (const FormCurveData &item : data.rowCurves)
        rowEdges.append(makeEdge(item, data.closed));
    for (const FormCurveData &item : data.columnCurves)
        columnEdges.append(makeEdge(item, false));
    if (data.closed) {
        // The ring's seam becomes one shared curve: columns A, B, C, D turn into A, B, C, A, so
        // editing one end of the ring edits the other. That leaves four edges and three columns.
        columnEdges.removeLast();
        columnEdges.append(columnEdges.first());
    }

    // Counts that disagree with the lists would send the mapping past the edges.
    rows = data.rows == rowEdges.size() - 1 ? data.rows : rowEdges.size() - 1;
    columns = data.columns == columnEdges.size() - 1 ? data.columns : columnEdges.size() - 1;
    // An empty list would give a count of -1, which is raised to 0.
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    invalidateCell();
    rebuildNodeIndex();
    invalidateCell();
    if (rowEdges.size() >= 2 && columnEdges.size() >= 2)
        formBounds = MeshForm::refreshBounds(*this);
    invalidate(ContinuityLevel);
    dropDrawCaches();
    return true;
}

bool FreeMeshData::isRectangular() const
{
    const vxGraphics curve = outline();
    const CurveNodeList &n = curve.as<CurveData>()->nodes;
    if (n.size() != 4)
        return false;
    // The comparisons are exact and expect the first side to be horizontal. Nodes (0,0), (100,0),
    // (100,100), (0,100) pass, but the same square listed as (0,0), (0,100), (100,100), (100,0)
    // fails at the first test.
    return n[0].y == n[1].y && n[1].x == n[2].x && n[2].y == n[3].y && n[3].x == n[0].x;
}

// Edge editing ----------------------------------------------------------------------------------

namespace {

// Builds the curve halfway between two edges: a copy of the first whose nodes each move half the
// way to the matching point of the neighbour. An index outside the list gives a null handle, which
// insertEdge takes as nothing to insert.
vxGraphics midEdge(const QVector<vxGraphics> &edges, int index, int neighbour)
{
    if (index < 0 || index >= edges.size() || neighbour < 0 || neighbour >= edges.size())
        return vxGraphics();
    const CurveData *a = curveOf(edges.at(index));
    if (!a)
        return vxGraphics();
    vxGraphics copy = copyCurve(edges.at(index));
    CurveSegments b(edges.at(neighbour));
    const int m = b.count;
    const int n = a->nodes.size();
    // One node, or a neighbour without segments, leaves the copy where it is.
    if (n < 2 || m < 1 || !curveOf(edges.at(neighbour)))
        return copy;
    // Each node is paired with the point of B at the same share of the curve, measured in
    // segments: after an insert of the other direction an edge holds Bezier controls, and
    // counting nodes instead would pull its grid nodes off the crossings.
    QVarLengthArray<double, 32> parameter(n);
    // -1 marks nodes that no segment has claimed yet; real parameters are never negative.
    std::fill(parameter.begin(), parameter.end(), -1.0);
    int segmentsOfA = 0;
    int cursor = 0;
    CubicSegment segment;
    while (a->nextSegment(cursor, segment)) {
        const int first = segment.index;
        const int next = std::min(cursor, n); // n when the segment closes the curve
        // Nodes inside a segment share it evenly. For a Bezier segment from node 0 to node 3,
        // nodes 0, 1 and 2 get 0, 1/3 and 2/3, and node 3 starts the next segment at 1.
        for (int j = first; j < next; ++j)
            parameter[j] = segmentsOfA + double(j - first) / (next - first);
        ++segmentsOfA;
    }
    // The end node of an open curve lies at its end.
    for (double &t : parameter) {
        if (t < 0.0)
            t = segmentsOfA;
    }
    CurveNodeList &nodes = copy.as<CurveData>()->nodes;
    for (int p = 0; p < n; ++p) {
        // Scales from segments of A to segments of B. With two segments in A and four in B, A's
        // middle node has parameter 1 and meets B at 1 * 4 / 2 = 2, its middle too. If A has no
        // segments, the node number gives the share; n is at least 2 here, so the divisor is not
        // zero.
        const double t = segmentsOfA > 0 ? parameter[p] * m / segmentsOfA : double(p) * m / (n - 1);
        nodes[p].setPoint((a->nodes.at(p).point() + b.pointAt(t)) * 0.5);
    }
    return copy;
}

} // namespace

vxGraphics FreeMeshData::makeMidRowEdge(int index, int neighbour) const
{
    return midEdge(rowEdges, index, neighbour);
}

vxGraphics FreeMeshData::makeMidColumnEdge(int index, int neighbour) const
{
    return midEdge(columnEdges, index, neighbour);
}

// Adds an edge between the edge at index and its neighbour, then gives each crossing curve a grid
// node for it. The position is where the new edge goes in the list. A forbidding flag or a missing
// neighbour leaves the grid unchanged.
void FreeMeshData::insertEdge(bool rowEdge, int index, int neighbour, int position)
{
    if (formFlags & (rowEdge ? NoRowInsert : NoColumnInsert))
        return;
    QVector<vxGraphics> &edges = rowEdge ? rowEdges : columnEdges;
    // Without an edge on the chosen side there is nothing to insert between.
    const vxGraphics edge =
        rowEdge ? makeMidRowEdge(index, neighbour) : makeMidColumnEdge(index, neighbour);
    if (!edge)
        return;
    edges.insert(position, edge);
    setParent(edge, vxGraphics(this));

    const QVector<vxGraphics> &crossing = rowEdge ? columnEdges : rowEdges;
    // A closed form's shared column appears twice among the crossing curves; without this set it
    // would be split twice and gain a node too many.
    QSet<quint32> handled;
    for (int j = 0; j < crossing.size(); ++j) {
        CurveData *curve = curveOf(crossing.at(j));
        if (!curve)
            continue;
        const quint32 key = curve->ensureObjectId();
        if (handled.contains(key))
            continue;
        handled.insert(key);
        // The index still describes the grid before the insertion, so index and neighbour are
        // valid old positions here. Rebuilding it before this loop ends would make these lookups
        // hit the wrong crossings.
        const int a =
            rowEdge ? MeshForm::columnNode(*this, j, index) : MeshForm::rowNode(*this, index, j);
        const int b = rowEdge ? MeshForm::columnNode(*this, j, neighbour)
                              : MeshForm::rowNode(*this, neighbour, j);
        if (a < 0 || b < 0)
            continue;
        const int sa = segmentStartingAt(*curve, a);
        const int sb = segmentStartingAt(*curve, b);
        if (sa < 0 || sb < 0)
            continue;
        // The mean works whichever side the neighbour is on. Crossings that start segments 2 and 3
        // give int(2.5) = 2: segment 2 is halved, and the node that then starts segment 3 becomes
        // the new crossing.
        const int s = int((sa + sb) * 0.5);
        curve->splitSegment(s, 0.5);
        // The new node is looked up by segment, because on a curve with Bezier controls node and
        // segment numbers differ.
        const int made = segmentStartNode(*curve, s + 1);
        if (made >= 0)
            curve->nodes[made].state |= GridFlag;
    }

    if (rowEdge)
        ++rows;
    else
        ++columns;
    invalidate(EverythingLevel);
    rebuildNodeIndex();
    invalidateCell();
    dropDrawCaches();
}

// For row 2 the new edge lies between rows 1 and 2 and takes position 2, moving the old row 2 to
// 3. For row 0 the neighbour is -1, so nothing is inserted.
void FreeMeshData::insertRowEdgeAbove(int index)
{
    insertEdge(true, index, index - 1, index);
}

// For row 2 the new edge takes position 3, between rows 2 and 3. Under the last row there is no
// neighbour and nothing happens.
void FreeMeshData::insertRowEdgeUnder(int index)
{
    insertEdge(true, index, index + 1, index + 1);
}

void FreeMeshData::insertColumnEdgeLeft(int index)
{
    insertEdge(false, index, index - 1, index);
}

void FreeMeshData::insertColumnEdgeRight(int index)
{
    insertEdge(false, index, index + 1, index + 1);
}

// Takes an inner edge out of the grid. The crossing curves keep their nodes and lose only the grid
// mark there, so the call itself does not move them. An edge that is not in this mesh is ignored.
void FreeMeshData::removeGridEdge(const vxGraphics &edge)
{
    if (!edge)
        return;
    const int rowPosition = rowEdges.indexOf(edge);
    const bool isRow = rowPosition >= 0;
    const int k = isRow ? rowPosition : columnEdges.indexOf(edge);
    if (k < 0)
        return;
    QVector<vxGraphics> &edges = isRow ? rowEdges : columnEdges;
    // The first and last edges bound the form and stay, and at least one cell must remain each
    // way. A ring's shared column is found at position 0, so it is refused as well.
    if ((formFlags & (isRow ? NoRowRemoval : NoColumnRemoval)) || (isRow ? rows : columns) < 2 ||
        k == 0 || k == edges.size() - 1)
        return;

    edges.removeAt(k);
    if (isRow)
        --rows;
    else
        --columns;
    const QVector<vxGraphics> &crossing = isRow ? columnEdges : rowEdges;
    // As in insertEdge, the index is still the old one, so k names the removed edge until the
    // rebuild below.
    for (int j = 0; j < crossing.size(); ++j) {
        CurveData *curve = curveOf(crossing.at(j));
        const int node = isRow ? MeshForm::columnNode(*this, j, k) : MeshForm::rowNode(*this, k, j);
        if (!curve || node < 0)
            continue;
        // A closed row's crossing with the last column stands for its first node.
        const int n = curve->nodes.size();
        if (n > 0) {
            curve->nodes[node % n].state &= ~GridFlag;
            // Refreshed at the next update like any edited curve, so that the step's result is
            // the one every later refresh keeps (a plain node on a closed row's first goes).
            curve->markChanged();
        }
    }
    invalidate(EverythingLevel);
    rebuildNodeIndex();
    invalidateCell();
    dropDrawCaches();
}

// Moves the crossing nodes of the other direction onto the given edge, which itself stays put. It
// relies on a current nodeIndex, and marks the moved curves as changed so that the second pass in
// update picks them up.
void FreeMeshData::followEdge(const vxGraphics &edge)
{
    const int e = rowEdges.indexOf(edge);
    if (e >= 0) {
        const CurveData *row = curveOf(edge);
        if (!row || row->nodes.isEmpty())
            return;
        for (int j = 0; j <= columns && j < columnEdges.size(); ++j) {
            CurveData *column = curveOf(columnEdges.at(j));
            const int r = MeshForm::rowNode(*this, j, e);
            const int q = MeshForm::columnNode(*this, j, e);
            if (!column || r < 0 || q < 0 || q >= column->nodes.size())
                continue;
            // On a closed row of four nodes the last column's crossing has number 4, and 4 % 4
            // leads back to node 0.
            column->moveNode(q, row->nodes.at(r % row->nodes.size()).point());
            column->markChanged();
        }
        return;
    }
    const int c = columnEdges.indexOf(edge);
    if (c < 0)
        return;
    const CurveData *column = curveOf(edge);
    if (!column)
        return;
    for (int i = 0; i <= rows && i < rowEdges.size(); ++i) {
        CurveData *row = curveOf(rowEdges.at(i));
        const int r = MeshForm::rowNode(*this, c, i);
        const int q = MeshForm::columnNode(*this, c, i);
        if (!row || r < 0 || q < 0 || q >= column->nodes.size())
            continue;
        // A closed row keeps its crossing with the last column in its first node.
        if (r >= row->nodes.size() && !(row->closed && r == row->nodes.size()))
            continue;
        row->moveNode(r, column->nodes.at(q).point());
        row->markChanged();
    }
}

// Update phases ---------------------------------------------------------------------------------

bool FreeMeshData::update()
{
    bool result = StrokesGroupData::update();
    QVector<vxGraphics> edges = MeshForm::distinctEdges(*this);
    QVector<vxGraphics> changed;
    for (const vxGraphics &edge : qAsConst(edges)) {
        if (updateObject(edge))
            changed.append(edge);
    }
    if (!changed.isEmpty()) {
        // Refreshing may alter an edge's node list, so the index is rebuilt before followEdge uses
        // it.
        rebuildNodeIndex();
        invalidateCell();
        // Rows come first in this list. If a row and a column that cross have both changed, the
        // row moves the column's node first, and the column then hands the same point back, so the
        // row's position wins.
        for (const vxGraphics &edge : qAsConst(changed))
            followEdge(edge);
        invalidate(BaseLevel);
    }
    for (const vxGraphics &edge : qAsConst(edges)) {
        updateObject(edge);
        if (edge->updateState == UpdateUpdated) {
            gathersDirty = true;
            postUpdateObject(edge);
            result = true;
        }
    }
    return result;
}

void FreeMeshData::postUpdate()
{
    // The edges are finished first because the bounds and the index are computed from them; the
    // base class comes last and finds the form up to date.
    for (const vxGraphics &edge : MeshForm::distinctEdges(*this))
        postUpdateObject(edge);
    refreshBounds();
    rebuildNodeIndex();
    invalidateCell();
    StrokesGroupData::postUpdate();
}

void FreeMeshData::endUpdate()
{
    StrokesGroupData::endUpdate();
    for (const vxGraphics &edge : MeshForm::distinctEdges(*this)) {
        if (edge->updateState != 1)
            endUpdateObject(edge);
    }
}

// Geometry --------------------------------------------------------------------------------------

QRectF FreeMeshData::boundingRect() const
{
    // A QRectF of zero size is null, and uniting it with another returns the other, so the origin
    // is not pulled into the result.
    QRectF result(0, 0, 0, 0);
    for (const vxGraphics &edge : MeshForm::distinctEdges(*this))
        result = result.united(edge.as<GraphicsBaseData>()->boundingRect());
    return result;
}

// Bakes the transform into the edge nodes and passes it on to the children, centre and mask. It
// takes the place of a pending objectTransform and is not combined with it, which is why
// bakePendingTransform passes the pending one in.
void FreeMeshData::setTransform(const QTransform &transform)
{
    // A copy: the caller may pass the object's own transform, which is reset below.
    const QTransform t = transform;
    if (objectTransform.isIdentity() && t.isIdentity())
        return;
    objectTransform.reset();
    for (const vxGraphics &edge : MeshForm::distinctEdges(*this)) {
        edge.as<GraphicsBaseData>()->setTransform(t);
        postUpdateObject(edge);
    }
    invalidateCell();
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child)
            continue;
        auto *base = child.as<GraphicsBaseData>();
        // Children keep a transform of their own. QTransform products apply from left to right, so
        // the child's own transform acts first and the mesh's after it.
        base->changeTransform(base->transform() * t);
    }
    // A centre of (0,0) counts as not set, so it is left alone; mapping it would turn it into a
    // real point.
    if (!center_.isNull())
        center_ = t.map(center_);
    transformMask(t);
    invalidate(BaseLevel);
    // A mere shift leaves the strip arrays valid; scaling, rotation, shear or projection clears
    // them.
    if (t.type() > QTransform::TxTranslate) {
        stripFirsts.clear();
        stripCounts.clear();
        stripTotals.clear();
    }
    if (joined_mask) {
        for (const vxGraphics &curve : qAsConst(maskCurves))
            if (curve)
                curve.as<GraphicsBaseData>()->setTransform(t);
        for (const vxGraphics &curve : qAsConst(wrinkles))
            if (curve)
                curve.as<GraphicsBaseData>()->setTransform(t);
    }
    gathersDirty = true;
    markChanged();
}

// Redraws the mask map so that it follows the mesh. Nothing happens unless the mask is joined and
// both a map and a source picture exist.
void FreeMeshData::transformMask(const QTransform &t)
{
    if (!joined_mask || maskMap.isNull() || !findSourcePicture())
        return;
    const QTransform p = pictureTransform();
    bool invertible = false;
    const QTransform pInverse = p.inverted(&invertible);
    if (!invertible)
        return;
    // A point goes through pInverse, then t, then back through p. With p a scale of 2 and t a
    // shift of 10, x = 20 becomes 10, then 20, then 40: the mask moves by 20.
    const QTransform toPixels = pInverse * t * p;
    const QPolygonF q = toPixels.map(rectCorners(mask_map_rect));
    const QPolygonF pixels = rectCorners(QRectF(maskMap.rect()));
    QTransform m;
    if (!QTransform::quadToQuad(pixels, q, m))
        return;
    // A transform that leaves the map no pixels (a zero scale) or too many keeps the map and its
    // rectangle as they were: a rectangle without the map's own size would be fitted anew by the
    // next rebuild, and no later transform could bring the pixels back.
    const QRect r = m.mapRect(maskMap.rect());
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, more than an int holds.
    const qint64 area = qint64(r.width()) * r.height();
    if (r.width() <= 0 || r.height() <= 0 || area > maxMaskMapPixels)
        return;
    QImage image(r.width(), r.height(), QImage::Format_ARGB32);
    if (image.isNull())
        return;
    // Pixels the moved map does not cover take this background, black for an inverted mask and
    // white otherwise.
    image.fill(invert_mask ? QColor(Qt::black) : QColor(Qt::white));
    QTransform n;
    const QPointF origin = q.boundingRect().topLeft();
    // The moved map may lie anywhere, even at negative coordinates; n shifts it so that its top
    // left corner falls on the new image's origin.
    if (!QTransform::quadToQuad(q, q.translated(-origin), n))
        return;
    {
        QPainter painter(&image);
        painter.setTransform(m * n);
        // Source mode overwrites the background, alpha included; blending would let the fill show
        // through translucent mask pixels.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, maskMap);
    }
    maskMap = image;
    mask_map_rect = QRectF(r);
    maskDirty = true;
    mask_changed = true;
    vEnvironment::instance()->setRenderAllPending(true);
}

// Maps the unit square onto the form's four corners, so curved sides have no influence. It works
// on a copy to leave the mesh's own cell cache alone, and returns false if the corners allow no
// such mapping.
bool FreeMeshData::fromUnitSquareTransform(QTransform &out) const
{
    FormCalculator form;
    form.copyFrom(*this);
    form.invalidateCell();
    const QPolygonF quad({form.map(0, 0), form.map(1, 0), form.map(1, 1), form.map(0, 1)});
    return QTransform::quadToQuad(rectCorners(QRectF(0, 0, 1, 1)), quad, out);
}

// The opposite direction, from the form's corners to the unit square. Corners that allow no
// mapping give the identity, which a caller cannot tell from a real result.
QTransform FreeMeshData::toUnitSquareTransform() const
{
    FormCalculator form;
    form.copyFrom(*this);
    MeshForm::refreshBounds(form);
    const QPolygonF quad({form.map(0, 0), form.map(1, 0), form.map(1, 1), form.map(0, 1)});
    QTransform result;
    if (!QTransform::quadToQuad(quad, rectCorners(QRectF(0, 0, 1, 1)), result))
        return QTransform();
    return result;
}

// Render preparation ----------------------------------------------------------------------------

CurvePieceList FreeMeshData::gridLines() const
{
    const auto positions = [](const QVector<vxGraphics> &edges) {
        std::set<int> keys;
        for (const vxGraphics &edge : edges) {
            const CurveData *curve = curveOf(edge);
            if (!curve)
                continue;
            // A closed curve meets its first node again at the end, so that node counts twice:
            // four nodes give five positions, 0, 2500, 5000, 7500 and 10000.
            int count = curve->closed ? 1 : 0;
            for (const CurveNode &node : curve->nodes)
                count += node.onCurve() ? 1 : 0;
            if (count < 2)
                continue;
            // Positions are whole ten-thousandths so that equal ones from different edges merge in
            // the set. Three nodes on the curve give 0, 5000 and 10000, and only 5000 becomes a
            // line, at 0.5. The test above keeps the divisor from being zero.
            for (int k = 0; k < count; ++k)
                keys.insert(int(std::lround(k * 10000.0 / (count - 1))));
        }
        return keys;
    };
    // Role 0 for all: the crossing search never pairs two grid lines.
    CurvePieceList result;
    const auto line = [&result](const QPointF &a, const QPointF &b) {
        CurvePiece gridLine;
        gridLine.setEnds(a, b);
        gridLine.count = 1;
        gridLine.curve = CurveData::fromLine(QLineF(a, b), Qt::black, QColor(0, 0, 0, 0));
        result.append(gridLine);
    };
    for (int b : positions(rowEdges)) {
        if (b > 0 && b < 10000)
            line(QPointF(b / 10000.0, 0.0), QPointF(b / 10000.0, 1.0));
    }
    for (int b : positions(columnEdges)) {
        if (b > 0 && b < 10000)
            line(QPointF(0.0, b / 10000.0), QPointF(1.0, b / 10000.0));
    }
    return result;
}

void FreeMeshData::bakePendingTransform()
{
    if (!objectTransform.isIdentity()) {
        const QTransform pending = objectTransform;
        setTransform(pending);
    }
}

// Gathers what a render needs into out. The pending transform is baked first, because the form
// copy, the unit square mapping and the grid lines are all taken from the edges.
void FreeMeshData::prepareRender(const StrokesRenderContext &context, MeshRenderPreparation &out)
{
    bakePendingTransform();

    out.context = context;
    StrokesRenderContext &k = out.context;
    k.sourcePicture = findSourcePicture();
    k.unitSquareTransform = toUnitSquareTransform();

    out.form.copyFrom(*this);
    out.formBounds = MeshForm::refreshBounds(out.form);
    // The context points into out, so out must stay in place and alive for as long as the context
    // is used.
    k.form = &out.form;

    k.pictureTransform = k.sourcePicture
                             ? k.sourcePicture.as<GraphicsBaseData>()->transformUpTo(vxGraphics())
                             : QTransform();
    k.gridLines = gridLines();

    k.wrinkleCurves.clear();
    for (const vxGraphics &wrinkle : qAsConst(wrinkles)) {
        if (!isCurve(wrinkle))
            continue;
        const vxGraphics resampled = resampleCurve(wrinkle, 10, QTransform());
        // Resampling yields a separate curve, so these two properties are copied over to it by
        // hand.
        for (quint32 id : {1001u, 1002u})
            resampled->setProperty(id, wrinkle->property(id, QString()));
        k.wrinkleCurves.append(resampled);
    }

    // The incoming context may carry polygons already; without clearing them, a mesh with gathers
    // switched off would still hand them on.
    k.frontGatherPolygons.clear();
    k.backGatherPolygons.clear();
    k.gathersOn = z_mask_enbl;
    k.clipToEdges = z_mask_enbl;
    if (z_mask_enbl) {
        // Computed here on the render's own form copy and handed over whole; the GUI thread may
        // compute them at the same time from the panel, and whichever finishes last stays.
        if (gathersDirty) {
            // Cleared before the computation: if it were cleared afterwards, a change flagged in
            // the meantime would be lost.
            gathersDirty = false;
            setGathers(MeshGathers::computeGathers(out.form, z_mask_mode, z_mask_quality));
            invalidate(EverythingLevel);
        }
        // Front and back polygons are taken from one fetched result, so they belong together.
        const GatherLists lists = gathers();
        k.frontGatherPolygons = lists.frontPolygons;
        k.backGatherPolygons = lists.backPolygons;
    }
}

void FreeMeshData::render(StrokesRenderContext &context)
{
    // This local owns the form the context points to, so it has to last until the base class has
    // finished rendering.
    MeshRenderPreparation prepared;
    prepareRender(context, prepared);
    StrokesGroupData::render(prepared.context);
}

// XML -------------------------------------------------------------------------------------------

void FreeMeshData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    StrokesGroupData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("z_mask_enbl"), z_mask_enbl ? 1 : 0);
    element.setAttribute(QStringLiteral("z_mask_mode"), z_mask_mode);
    element.setAttribute(QStringLiteral("z_mask_quality"), z_mask_quality);
    // An unset centre is left out, and readXml turns the missing attributes back into (0,0).
    if (!center_.isNull()) {
        element.setAttribute(QStringLiteral("cx"), center_.x());
        element.setAttribute(QStringLiteral("cy"), center_.y());
    }
    writeGrid(element, document, context);
}

void FreeMeshData::writeGrid(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    const auto write = [&](const QVector<vxGraphics> &edges, const QString &tag) {
        // The order of the elements is the order of the edges; readGrid takes positions and counts
        // from it, as no counts are written.
        for (const vxGraphics &edge : edges) {
            if (!edge)
                continue;
            QDomElement child;
            writeObjectReference(edge, child, tag, document, context, true);
            element.appendChild(child);
        }
    };
    write(rowEdges, QStringLiteral("row_grid_edge"));
    write(columnEdges, QStringLiteral("col_grid_edge"));
}

bool FreeMeshData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesGroupData::readXml(element, context))
        return false;
    maskPicture.reset();
    z_mask_enbl = readIntAttribute(element, QStringLiteral("z_mask_enbl"), 0) != 0;
    z_mask_quality = readIntAttribute(element, QStringLiteral("z_mask_quality"), 1);
    z_mask_mode = readIntAttribute(element, QStringLiteral("z_mask_mode"), 0);
    center_ = QPointF(readDoubleAttribute(element, QStringLiteral("cx")),
                      readDoubleAttribute(element, QStringLiteral("cy")));
    gathersDirty = true;
    // If only the grid fails to load, the settings above have already been taken over while the
    // old edges stay.
    return readGrid(element, context);
}

// Accepts two layouts: one outline curve with a node count for each side, or a list of row and
// column edges. Both fill local lists, and the members change only after the checks have passed.
bool FreeMeshData::readGrid(const QDomElement &element, XmlIoContext *context)
{
    // A failed read leaves the grid as it was, so the mesh stays usable.
    QVector<vxGraphics> rowsRead;
    QVector<vxGraphics> columnsRead;
    const QDomElement formCurve = element.firstChildElement(QStringLiteral("FormCurve"));
    if (!formCurve.isNull()) {
        const int r0 = readIntAttribute(element, QStringLiteral("row0_nodes_cnt"), 0);
        const int r1 = readIntAttribute(element, QStringLiteral("row1_nodes_cnt"), 0);
        const int c0 = readIntAttribute(element, QStringLiteral("col0_nodes_cnt"), 0);
        const int c1 = readIntAttribute(element, QStringLiteral("col1_nodes_cnt"), 0);
        const vxGraphics curve = readGraphicsObject(formCurve, context);
        if (!isCurve(curve))
            return false;
        // Closed before the check, because the closing segment counts: a four-node rectangle has
        // three segments open and four closed, and the side counts 2, 2, 2, 2 call for four.
        curve.as<CurveData>()->setClosed(true);
        if (!sideCountsFit(curve, r0, c1, r1, c0))
            return false;
        FormCalculator built;
        if (!built.build(curve, r0, c1, r1, c0))
            return false;
        rowsRead = built.rowEdges;
        columnsRead = built.columnEdges;
    } else {
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const bool row = child.tagName() == QLatin1String("row_grid_edge");
            // Elements with other tags under the same parent are no edges and are passed over; an
            // edge element that holds no curve makes the whole read fail.
            if (!row && child.tagName() != QLatin1String("col_grid_edge"))
                continue;
            const vxGraphics edge = readGraphicsObject(child, context);
            if (!isCurve(edge))
                return false;
            (row ? rowsRead : columnsRead).append(edge);
        }
    }
    // A form needs two edges each way; fewer would leave the mapping without a cell.
    if (rowsRead.size() < 2 || columnsRead.size() < 2)
        return false;

    rowEdges = rowsRead;
    columnEdges = columnsRead;
    rows = rowEdges.size() - 1;
    columns = columnEdges.size() - 1;
    adoptEdges();
    invalidateCell();
    // The edges come from outside, so the crossings have to be found anew before anything looks up
    // a node.
    rebuildNodeIndex();
    invalidateCell();
    invalidate(EverythingLevel);
    dropDrawCaches();
    return true;
}

// Older stream ----------------------------------------------------------------------------------

bool FreeMeshData::readStream(ObjStreamReader &reader)
{
    if (!StrokesGroupData::readStream(reader))
        return false;
    vxGraphics curve;
    if (!reader.readObject(curve) || !isCurve(curve))
        return false;
    qint32 firstRow = 0, lastRow = 0, lastColumn = 0, firstColumn = 0;
    if (!reader.readInt(firstRow) || !reader.readInt(lastRow) || !reader.readInt(lastColumn) ||
        !reader.readInt(firstColumn))
        return false;
    // The stream stores both rows before the columns, last column first; here the counts are put
    // in outline order, as build expects.
    if (!sideCountsFit(curve, firstRow, lastColumn, lastRow, firstColumn))
        return false;
    FormCalculator built;
    if (!built.build(curve, firstRow, lastColumn, lastRow, firstColumn))
        return false;

    bool flag = false;
    double number = 0.0;
    qint32 integer = 0;
    if (!reader.readBool(flag) || !reader.readDouble(number))
        return false;
    // Read only to advance the reader. CurlMeshData goes on reading right after them, so a changed
    // number or type here would shift its fields too.
    for (int i = 0; i < 6; ++i)
        if (!reader.readBool(flag))
            return false;
    for (int i = 0; i < 6; ++i)
        if (!reader.readInt(integer))
            return false;
    for (int i = 0; i < 6; ++i)
        if (!reader.readDouble(number))
            return false;

    rowEdges = built.rowEdges;
    columnEdges = built.columnEdges;
    // An outline split into its four sides makes a single cell, so there is one row and one
    // column.
    rows = 1;
    columns = 1;
    adoptEdges();
    rebuildNodeIndex();
    refreshBounds();
    return true;
}
