#pragma once

#include "meshes/FreeMeshData.h"

#include <polyclipping/clipper.hpp>

#include <QPointF>
#include <QVector>

#include <vector>

// One gather cell while the overlaps are cut: its quad, stacking level and what is left of it
// (integer paths of the clipping library, mesh coordinates × GatherScale).
struct GatherCell
{
    bool front = true;
    // Still its whole quad, which its paths then leave out: most cells of a fine grid are never
    // cut, and a million of them would each cost the paths' allocations.
    bool whole = true;
    int column = 0;
    int row = 0;
    int level = 0;
    int index = 0;
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    QPointF quad[4];
    ClipperLib::Paths paths; // what is left once the cell is not whole
};

namespace MeshGathers {
constexpr double GatherScale = 1000000.0;
// Gather cells of one mesh; more are asked by long edges at high quality, and the cell count
// is lowered evenly in both directions to stay within it.
constexpr qint64 MaxGatherCells = 1000000;
// Cells along u and v for the summed lengths of the row and column edges at a quality; false
// when a length is not finite.
bool gatherGridSize(double rowLengths, double columnLengths, int quality, int &columns,
                    int &rows);
// The gather cells of a form, uncut, row by row; false (no cells) when a form point is not
// finite or lies beyond the clipping library's range.
bool makeGatherCells(FormCalculator &form, int mode, int quality, QVector<GatherCell> &cells,
                     int &columns, int &rows);
// -1, 0 or +1 by the turn of the polygon's corners (see the gathers' description).
int polygonTurnSign(const QPolygonF &polygon);
// The stacking level of the cell in column l, row k of nc × nr cells under a gather mode.
int stackingLevel(int mode, int l, int k, int nc, int nr);
// Whether the quads of two cells may cover common ground: boxes that only touch do not, convex
// quads are measured, anything else may.
bool cellsMayOverlap(const GatherCell &a, const GatherCell &b);
// The cell's quad as a path of the clipping library.
void quadPath(const GatherCell &cell, ClipperLib::Path &path);
// What is left of a cell: its quad while whole, else its paths.
ClipperLib::Paths visiblePaths(const GatherCell &cell);
// Cuts what each cell loses under the cells of higher level that overlap it, the cells taken by
// their left edge (`order`: cell numbers, stable by left; the gathers are listed in it). The
// cells stay where they are. False when the clipping library failed (the remaining pairs stay
// uncut).
bool cutGatherOverlaps(QVector<GatherCell> &cells, std::vector<int> &order);
// The gathers of a form at a mode and quality (the form's cell cache is used). Empty lists,
// with a log line, when the form's points cannot be cut (not finite or beyond the library's
// range).
GatherLists computeGathers(FormCalculator &form, int mode, int quality);
} // namespace MeshGathers
