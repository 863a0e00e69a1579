#pragma once

#include "curves/CurveSegments.h"
#include "model/vxGraphics.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <vector>

struct CubicSegment;

// Where grid node (column i, row j) sits in the node lists of row curve j and column curve i;
// -1 where the curve has no such grid node.
struct GridNodeIndex
{
    int row = -1;
    int column = -1;
};

// A four-sided form cut into cells by row curves and column curves, mapping grid coordinates
// (u, v) of the unit square onto it. Inside a cell the map is the bilinearly blended Coons patch of
// the cell's four edge pieces. Free meshes own one, the halftone kind keeps one, and the render
// thread works on its own copy for each render.
//
// map() writes the cell cache, so a form is used by one thread at a time. Whoever changes the
// curves, the counts or the node-index table calls invalidateCell() (or sets the cached cell to
// -1, -1), which also drops the extended curves kept per edge.
class FormCalculator
{
public:
    FormCalculator() = default;
    ~FormCalculator() = default;

    // The form point of grid coordinates (u, v). Points up to one cell outside the unit square are
    // extrapolated from the border cell. A form without cells, or a cell whose edges or grid nodes
    // are missing, maps everything to the origin. No allocation once the cell is set up.
    QPointF map(double u, double v);
    QPointF map(const QPointF &p) { return map(p.x(), p.y()); }

    // The curve with one more segment at each end (tangent lines for an open curve, the wrapped
    // neighbours for a closed one); null for a non-curve or fewer than two nodes.
    static vxGraphics extendedEdge(const vxGraphics &curve);
    // Length of the polyline through the images of P(0), P(1/3), P(2/3), P(1); the second form
    // leaves those images in `mapped`, for a caller that draws the segment through them.
    double mappedSegmentLength(const CubicSegment &segment);
    double mappedSegmentLength(const CubicSegment &segment, QPointF mapped[4]);
    // Length on the form of a curve in grid coordinates: ten chords per segment, each sample
    // mapped by the curve's transform and then by the form.
    double curveLength(const vxGraphics &curve);
    // The rectangle at the origin with the extent of the four form corners.
    QRectF templateRect() const;
    // Corners from the ends of the first and last row curves; side records from the first two row
    // and column curves. The next map sets its cell up again.
    void setCorners();
    // Takes the curves (shared), counts, node-index table, starts and spans of another form; the
    // cell cache starts empty.
    void copyFrom(const FormCalculator &other);
    void rebuildNodeIndex();
    // A one-cell form along a closed form curve whose four sides have the given numbers of nodes,
    // in the curve's order from its first node. False (form unchanged) when the curve has too few
    // segments for them or a side has fewer than two nodes.
    bool build(const vxGraphics &formCurve, int firstRowNodes, int lastColumnNodes,
               int lastRowNodes, int firstColumnNodes);
    void invalidateCell();

    // Corners of the cached cell: start and end of its piece of row r, then of row r + 1.
    QPointF corners[4];
    // Extended edges of the cached cell: row r, row r + 1, column k, column k + 1.
    CurveSegments sides[4];
    // Row edges from v = 0 to v = 1 and column edges from u = 0 to u = 1, in grid order.
    QVector<vxGraphics> rowEdges;
    QVector<vxGraphics> columnEdges;
    int rows = 0;
    int columns = 0;
    int cachedRow = -1;
    int cachedColumn = -1;
    // Segment parameters on the unextended curves where the cached cell begins (rows r, r + 1 and
    // columns k, k + 1) and its parameter lengths on the same four curves.
    double rowStarts[2] = {0.0, 0.0};
    double columnStarts[2] = {0.0, 0.0};
    double spans[4] = {0.0, 0.0, 0.0, 0.0};
    // nodeIndex[column][row], (columns + 1) × (rows + 1).
    std::vector<std::vector<GridNodeIndex>> nodeIndex;

private:
    bool setUpCell(int r, int k);
    bool extendedSide(QVector<CurveSegments> &cache, const QVector<vxGraphics> &edges, int index,
                      CurveSegments &out);
    void dropExtendedEdges();

    // Extended edges built so far, by row and by column; a cell change copies from here, so each
    // edge is extended once per form state rather than once per cell visit.
    QVector<CurveSegments> extendedRows;
    QVector<CurveSegments> extendedColumns;
    bool cellValid = false;
};
