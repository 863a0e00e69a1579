#include "strokes/FormCalculator.h"

#include "curves/CubicSegment.h"
#include "curves/CurveData.h"
#include "curves/CurveHandles.h"

#include <QPolygonF>

#include <cmath>

namespace {

// Splits n·u into a cell index and the fraction inside it. A point on an inner grid line belongs
// to the cell before it (at fraction 1); a point up to one cell outside the form belongs to the
// border cell, with a fraction in -1 … 0 or 1 … 2, which the extended edges can evaluate.
void splitCell(double x, int cells, int &cell, double &fraction)
{
    if (std::isnan(x)) {
        cell = 0;
        fraction = x;
        return;
    }
    // Far outside the form the result means nothing anyway; this keeps the cell an int. Within
    // the bound the conversion truncates as std::trunc does, which is no single instruction on
    // the baseline x86-64 this is built for, and every point mapped comes through here twice.
    x = qBound(-1e9, x, 1e9);
    cell = int(x);
    const double whole = cell;
    fraction = x - whole;
    if (fraction == 0.0 && x > 0.0) {
        --cell;
        fraction = 1.0;
    }
    if (cell >= cells) {
        cell = cells - 1;
        fraction += 1.0;
    } else if (cell < 0) {
        cell = 0;
        fraction -= 1.0;
    }
}

bool isStraight(const CubicSegment &s)
{
    if (s.kind == CubicSegment::Line)
        return true;
    const double scale = std::abs(s.c.x()) + std::abs(s.c.y()) + 1.0;
    const double bend =
        std::abs(s.a.x()) + std::abs(s.a.y()) + std::abs(s.b.x()) + std::abs(s.b.y());
    return bend <= 1e-12 * scale;
}

vxGraphics sideCurve(const CubicSegmentList &segments, int first, int last, bool reversed)
{
    CurveNodeList nodes;
    nodes.reserve(3 * (last - first + 1) + 1);
    auto addSegment = [&nodes](const QPointF &start, const QPointF &c1, const QPointF &c2,
                               const QPointF &end, bool straight) {
        if (nodes.isEmpty())
            nodes.append(CurveNode(start, NodeKind::Anchor));
        if (!straight) {
            nodes.append(CurveNode(c1, NodeKind::BezierControl));
            nodes.append(CurveNode(c2, NodeKind::BezierControl));
        }
        nodes.append(CurveNode(end, NodeKind::Anchor));
    };
    if (!reversed) {
        for (int i = first; i <= last; ++i) {
            const CubicSegment &s = segments.at(i);
            addSegment(s.startPoint(), s.control1(), s.control2(), s.endPoint(), isStraight(s));
        }
    } else {
        for (int i = last; i >= first; --i) {
            const CubicSegment &s = segments.at(i);
            addSegment(s.endPoint(), s.control2(), s.control1(), s.startPoint(), isStraight(s));
        }
    }
    nodes.first().state |= NodeFlag::GridNode;
    nodes.last().state |= NodeFlag::GridNode;
    return CurveData::fromNodes(nodes, false, QColor(Qt::black), QColor(0, 0, 0, 0));
}

} // namespace

vxGraphics FormCalculator::extendedEdge(const vxGraphics &curve)
{
    const CurveData *data = curveOf(curve);
    if (!data || data->nodes.size() < 2)
        return vxGraphics();
    const CurveNodeList &in = data->nodes;
    const int n = in.size();
    CurveNodeList out;
    out.reserve(n + 6);
    if (!data->closed) {
        out.append(CurveNode(2.0 * in.at(0).point() - in.at(1).point(), NodeKind::Anchor));
        out += in;
        out.append(CurveNode(2.0 * in.at(n - 1).point() - in.at(n - 2).point(), NodeKind::Anchor));
    } else {
        // The closing segment goes before the first node and the first segment after the last,
        // with the Bezier controls that belong to them.
        if (in.at(n - 1).kind() == NodeKind::BezierControl && n >= 3) {
            out.append(in.at(n - 3));
            out.append(in.at(n - 2));
        }
        out.append(in.at(n - 1));
        out += in;
        out.append(in.at(0));
        if (in.at(1).kind() == NodeKind::BezierControl && n >= 4) {
            out.append(in.at(1));
            out.append(in.at(2));
            out.append(in.at(3));
        } else {
            out.append(in.at(1));
        }
    }
    vxGraphics extended = CurveData::fromNodes(out, false, QColor(Qt::black), QColor(0, 0, 0, 0));
    extended.as<CurveData>()->refresh();
    return extended;
}

void FormCalculator::invalidateCell()
{
    cachedRow = -1;
    cachedColumn = -1;
    cellValid = false;
    dropExtendedEdges();
}

void FormCalculator::dropExtendedEdges()
{
    extendedRows.clear();
    extendedColumns.clear();
}

bool FormCalculator::extendedSide(QVector<CurveSegments> &cache, const QVector<vxGraphics> &edges,
                                  int index, CurveSegments &out)
{
    if (index < 0 || index >= edges.size())
        return false;
    if (cache.size() != edges.size())
        cache.resize(edges.size());
    CurveSegments &entry = cache[index];
    if (entry.count == 0) {
        const vxGraphics extended = extendedEdge(edges.at(index));
        if (!extended)
            return false;
        entry = CurveSegments(extended);
        if (entry.count == 0)
            return false;
    }
    out = entry;
    return true;
}

bool FormCalculator::setUpCell(int r, int k)
{
    cachedRow = r;
    cachedColumn = k;
    cellValid = false;
    if (r + 1 >= rowEdges.size() || k + 1 >= columnEdges.size())
        return false;
    if (int(nodeIndex.size()) < k + 2 || int(nodeIndex[k].size()) < r + 2 ||
        int(nodeIndex[k + 1].size()) < r + 2)
        return false;
    if (!extendedSide(extendedRows, rowEdges, r, sides[0]) ||
        !extendedSide(extendedRows, rowEdges, r + 1, sides[1]) ||
        !extendedSide(extendedColumns, columnEdges, k, sides[2]) ||
        !extendedSide(extendedColumns, columnEdges, k + 1, sides[3]))
        return false;

    // Segment indices of two grid nodes on one curve: the cell's start and span there.
    auto piece = [](const vxGraphics &edge, int fromNode, int toNode, double &start, double &span) {
        const CurveData *curve = curveOf(edge);
        if (!curve || fromNode < 0 || toNode < 0)
            return false;
        const int a = curve->segmentOfNode(fromNode);
        const int b = curve->segmentOfNode(toNode);
        if (a < 0 || b < 0)
            return false;
        start = a;
        span = b - a;
        return true;
    };
    const std::vector<GridNodeIndex> &left = nodeIndex[k];
    const std::vector<GridNodeIndex> &right = nodeIndex[k + 1];
    if (!piece(rowEdges.at(r), left[r].row, right[r].row, rowStarts[0], spans[0]) ||
        !piece(rowEdges.at(r + 1), left[r + 1].row, right[r + 1].row, rowStarts[1], spans[1]) ||
        !piece(columnEdges.at(k), left[r].column, left[r + 1].column, columnStarts[0], spans[2]) ||
        !piece(columnEdges.at(k + 1), right[r].column, right[r + 1].column, columnStarts[1],
               spans[3]))
        return false;

    // Parameters on the extended curves are one segment further on.
    corners[0] = sides[0].pointAt(rowStarts[0] + 1.0);
    corners[1] = sides[0].pointAt(rowStarts[0] + spans[0] + 1.0);
    corners[2] = sides[1].pointAt(rowStarts[1] + 1.0);
    corners[3] = sides[1].pointAt(rowStarts[1] + spans[1] + 1.0);
    cellValid = true;
    return true;
}

QPointF FormCalculator::map(double u, double v)
{
    if (rows < 1 || columns < 1)
        return QPointF();
    int k;
    int r;
    double f;
    double g;
    splitCell(columns * u, columns, k, f);
    splitCell(rows * v, rows, r, g);

    if (r != cachedRow || k != cachedColumn || !cellValid) {
        // A reset cache may follow an edit of the curves: the extended edges are stale too.
        if (cachedRow == -1 && cachedColumn == -1)
            dropExtendedEdges();
        setUpCell(r, k);
    }
    if (!cellValid)
        return QPointF();
    // A point that is not a number maps to none; the curve evaluation would turn it into an int.
    if (std::isnan(f) || std::isnan(g))
        return QPointF(qQNaN(), qQNaN());

    const QPointF r0 = sides[0].pointAt(rowStarts[0] + f * spans[0] + 1.0);
    const QPointF r1 = sides[1].pointAt(rowStarts[1] + f * spans[1] + 1.0);
    const QPointF s0 = sides[2].pointAt(columnStarts[0] + g * spans[2] + 1.0);
    const QPointF s1 = sides[3].pointAt(columnStarts[1] + g * spans[3] + 1.0);
    const QPointF &p00 = corners[0];
    const QPointF &p10 = corners[1];
    const QPointF &p01 = corners[2];
    const QPointF &p11 = corners[3];
    const QPointF blend = (1.0 - g) * (p00 + f * (p10 - p00)) + g * (p01 + f * (p11 - p01));
    return (1.0 - g) * r0 + g * r1 + (1.0 - f) * s0 + f * s1 - blend;
}

double FormCalculator::mappedSegmentLength(const CubicSegment &segment)
{
    QPointF mapped[4];
    return mappedSegmentLength(segment, mapped);
}

double FormCalculator::mappedSegmentLength(const CubicSegment &segment, QPointF mapped[4])
{
    mapped[0] = map(segment.pointAt(0.0));
    mapped[1] = map(segment.pointAt(1.0 / 3.0));
    mapped[2] = map(segment.pointAt(2.0 / 3.0));
    mapped[3] = map(segment.pointAt(1.0));
    // Every piece of every mapped curve is measured here: the plain root costs a fraction of
    // hypot, whose guard against overflow points on a form never need.
    auto chord = [](const QPointF &a, const QPointF &b) {
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        return std::sqrt(dx * dx + dy * dy);
    };
    return chord(mapped[0], mapped[1]) + chord(mapped[1], mapped[2]) + chord(mapped[2], mapped[3]);
}

double FormCalculator::curveLength(const vxGraphics &curve)
{
    CurveData *data = curveOf(curve);
    if (!data)
        return 0.0;
    if (data->segmentCount <= 0)
        data->refresh();
    if (data->segmentCount <= 0)
        return 0.0;
    CurveSegments evaluator(curve);
    if (evaluator.count == 0)
        return 0.0;
    const QTransform &transform = data->transform();
    const int samples = 10 * evaluator.count;
    QPointF previous = map(transform.map(evaluator.pointAt(0.0)));
    double length = 0.0;
    for (int i = 1; i <= samples; ++i) {
        const double t = double(i) * evaluator.count / samples;
        const QPointF p = map(transform.map(evaluator.pointAt(t)));
        length += std::hypot(p.x() - previous.x(), p.y() - previous.y());
        previous = p;
    }
    return length;
}

QRectF FormCalculator::templateRect() const
{
    if (rowEdges.isEmpty())
        return QRectF();
    const CurveData *first = curveOf(rowEdges.first());
    const CurveData *last = curveOf(rowEdges.last());
    if (!first || !last || first->nodes.isEmpty() || last->nodes.isEmpty())
        return QRectF();
    const QPolygonF corners({first->nodes.first().point(), first->nodes.last().point(),
                             last->nodes.first().point(), last->nodes.last().point()});
    const QRectF bounds = corners.boundingRect();
    return QRectF(0.0, 0.0, bounds.width(), bounds.height());
}

void FormCalculator::setCorners()
{
    if (rowEdges.isEmpty())
        return;
    const CurveData *first = curveOf(rowEdges.first());
    const CurveData *last = curveOf(rowEdges.last());
    if (first && !first->nodes.isEmpty()) {
        corners[0] = first->nodes.first().point();
        corners[1] = first->nodes.last().point();
    }
    if (last && !last->nodes.isEmpty()) {
        corners[2] = last->nodes.first().point();
        corners[3] = last->nodes.last().point();
    }
    const vxGraphics edges[4] = {rowEdges.value(0), rowEdges.value(1), columnEdges.value(0),
                                 columnEdges.value(1)};
    for (int i = 0; i < 4; ++i)
        sides[i] = CurveSegments(extendedEdge(edges[i]));
    // The sides now belong to the first cell whatever cell was cached: the next map sets its cell
    // up again (keeping the extended edges, which have not changed).
    cellValid = false;
}

void FormCalculator::copyFrom(const FormCalculator &other)
{
    if (&other == this)
        return;
    rowEdges = other.rowEdges;
    columnEdges = other.columnEdges;
    rows = other.rows;
    columns = other.columns;
    nodeIndex = other.nodeIndex;
    rowStarts[0] = other.rowStarts[0];
    rowStarts[1] = other.rowStarts[1];
    columnStarts[0] = other.columnStarts[0];
    columnStarts[1] = other.columnStarts[1];
    for (int i = 0; i < 4; ++i)
        spans[i] = other.spans[i];
    // The side records of this form belong to whatever cell it had before: never reuse them.
    invalidateCell();
}

void FormCalculator::rebuildNodeIndex()
{
    const int columnCount = qMax(columns, 0) + 1;
    const int rowCount = qMax(rows, 0) + 1;
    nodeIndex.assign(columnCount, std::vector<GridNodeIndex>(rowCount));
    for (int j = 0; j < rowEdges.size() && j < rowCount; ++j) {
        const CurveData *curve = curveOf(rowEdges.at(j));
        if (!curve)
            continue;
        const int n = curve->nodes.size();
        // A closed row meets its first node again after its last (the ring form's last column).
        const int end = curve->closed ? n : n - 1;
        int m = 0;
        for (int t = 0; t <= end && m < columnCount && n > 0; ++t) {
            if (curve->nodes.at(t % n).state & NodeFlag::GridNode)
                nodeIndex[m++][j].row = t;
        }
    }
    for (int i = 0; i < columnEdges.size() && i < columnCount; ++i) {
        const CurveData *curve = curveOf(columnEdges.at(i));
        if (!curve)
            continue;
        const int n = curve->nodes.size();
        int m = 0;
        for (int t = 0; t < n && m < rowCount; ++t) {
            if (curve->nodes.at(t).state & NodeFlag::GridNode)
                nodeIndex[i][m++].column = t;
        }
    }
    invalidateCell();
}

bool FormCalculator::build(const vxGraphics &formCurve, int firstRowNodes, int lastColumnNodes,
                           int lastRowNodes, int firstColumnNodes)
{
    const CurveData *curve = curveOf(formCurve);
    if (!curve)
        return false;
    const int a = firstRowNodes;
    const int b = lastColumnNodes;
    const int d = lastRowNodes;
    const int e = firstColumnNodes;
    if (a < 2 || b < 2 || d < 2 || e < 2)
        return false;
    const CubicSegmentList segments = curve->segments();
    // In 64 bits: the counts come from files.
    const qint64 needed = qint64(a) + b + d + e - 4;
    if (needed > segments.size())
        return false;

    const vxGraphics firstRow = sideCurve(segments, 0, a - 2, false);
    const vxGraphics lastColumn = sideCurve(segments, a - 1, a + b - 3, false);
    const vxGraphics lastRow = sideCurve(segments, a + b - 2, a + b + d - 4, true);
    const vxGraphics firstColumn = sideCurve(segments, a + b + d - 3, a + b + d + e - 5, true);
    for (const vxGraphics &side : {firstRow, lastColumn, lastRow, firstColumn})
        side.as<CurveData>()->refresh();

    rowEdges = {firstRow, lastRow};
    columnEdges = {firstColumn, lastColumn};
    rows = 1;
    columns = 1;
    rebuildNodeIndex();
    return true;
}
