/*
 * Lays a grid of four-cornered cells over a form, gives each cell a stacking level and cuts away
 * the parts of lower cells that higher ones cover. What stays visible becomes front and back
 * polygons, both as outlines in the form's coordinates and as positions within the grid.
 * updateGathers drives this: gatherGridSize picks the grid, makeGatherCells maps it,
 * cutGatherOverlaps does the cutting and computeGathers converts the remains. Cutting runs on
 * integer coordinates scaled by GatherScale, so points are range-checked before any cell exists.
 * The finished lists are shared between threads through gatherOutlinesMutex, which is held only
 * while they are swapped or copied.
 */
#include "meshes/FreeMeshGathers.h"

#include "curves/CurveData.h"
#include "model/AppLog.h"
#include "model/GeometryFunctions.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Below the clipping library's largest coordinate (about 4.6e18) with room for the rounding.
constexpr double LargestScaled = 4.0e18;

// Edges that are not curves add nothing, so a list without curves gives 0, which gatherGridSize
// still turns into its smallest grid.
double edgeLengths(const QVector<vxGraphics> &edges)
{
    double total = 0.0;
    for (const vxGraphics &edge : edges) {
        if (!isCurve(edge))
            continue;
        for (const CubicSegment &s : edge.as<CurveData>()->segments())
            total += s.length(5);
    }
    return total;
}

// Twice the signed area of triangle o, a, b: for (0,0), (1,0), (0,1) it is +1, and swapping a and
// b makes it -1. Zero means the three points lie on one line.
double cross(const QPointF &o, const QPointF &a, const QPointF &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// +1 or -1 for a convex quad turning one way, 0 when it is not convex (or degenerate).
int convexTurn(const QPointF q[4])
{
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        // The three indices wrap, so each corner is tested once. A zero turn, from a repeated or
        // collinear corner, is skipped rather than rejected: a quad collapsed to a triangle still
        // counts as convex.
        const double c = cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]);
        if (c == 0.0)
            continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return 0;
        sign = s;
    }
    return sign;
}

// Area of the intersection of two convex quads (clip of one by the other's half-planes).
double convexOverlapArea(const QPointF a[4], const QPointF b[4], int bTurn)
{
    // Each pass reads one buffer and writes the other. A pass adds at most two points per input
    // point and stops taking input at 14, so n cannot exceed 15 and stays inside the 16 slots.
    QPointF buffer[2][16];
    int count = 4;
    for (int i = 0; i < 4; ++i)
        buffer[0][i] = a[i];
    int from = 0;
    for (int e = 0; e < 4 && count > 0; ++e) {
        const QPointF &p = b[e];
        const QPointF &q = b[(e + 1) % 4];
        const QPointF *in = buffer[from];
        QPointF *out = buffer[1 - from];
        int n = 0;
        for (int i = 0; i < count && n < 14; ++i) {
            const QPointF &s = in[i];
            const QPointF &t = in[(i + 1) % count];
            // Multiplying by bTurn makes the inner side of every edge of b non-negative whichever
            // way b turns. bTurn must therefore be +1 or -1; with 0 every point would count as
            // inside and nothing would be clipped.
            const double ds = bTurn * cross(p, q, s);
            const double dt = bTurn * cross(p, q, t);
            if (ds >= 0.0)
                out[n++] = s;
            if ((ds >= 0.0) != (dt >= 0.0)) {
                // ds and dt lie on different sides of zero here, so the divisor cannot be zero.
                // With ds = 3 and dt = -1, k is 0.75: the crossing lies three quarters of the way
                // from s to t.
                const double k = ds / (ds - dt);
                out[n++] = s + (t - s) * k;
            }
        }
        count = n;
        from = 1 - from;
    }
    double twice = 0.0;
    for (int i = 0; i < count; ++i) {
        const QPointF &s = buffer[from][i];
        const QPointF &t = buffer[from][(i + 1) % count];
        twice += s.x() * t.y() - t.x() * s.y();
    }
    return std::abs(twice) / 2.0;
}


// Whether two boxes share more than an edge: neighbours of a flat grid only touch.
template <typename A, typename B>
bool boxesOverlap(const A &a, const B &b)
{
    return a.right > b.left && b.right > a.left && a.bottom > b.top && b.bottom > a.top;
}

// A cell's box and level where the sweep reads them, in the cells' order by left edge: the sweep
// compares each cell with its neighbours in that order, and the cells themselves lie in grid
// order, far apart.
struct SweepBox
{
    double left;
    double right;
    double top;
    double bottom;
    int level;
};

// Boxes filed by horizontal bands of the vertical range they span, each band's list in sweep
// order, so that the boxes meeting one box's vertical range among a stretch of the order are
// found without walking the stretch.
class OverlapBands
{
public:
    // Leaves bandCount at 0 for an empty list, which candidates() takes as nothing to find. Later
    // lookups must pass the same boxes in the same order, since only their numbers are kept.
    explicit OverlapBands(const std::vector<SweepBox> &boxes)
    {
        const qint64 n = qint64(boxes.size());
        if (n == 0)
            return;
        top = boxes.front().top;
        double bottom = boxes.front().bottom;
        double heights = 0.0;
        for (const SweepBox &b : boxes) {
            top = std::min(top, b.top);
            bottom = std::max(bottom, b.bottom);
            heights += b.bottom - b.top;
        }
        const double span = bottom - top;
        // About one band per mean box height, at most two per box.
        qint64 count = 1;
        if (span > 0.0 && heights > 0.0)
            count = qint64(std::min(span / (heights / double(n)), 2.0 * double(n))) + 1;
        // Tall boxes are filed in every band they cross: fewer, wider bands while the filing
        // would grow past a few entries per box.
        for (;;) {
            // For 100 boxes of height 2 over a span of 100, the first try is 50 + 1 = 51 bands.
            // Each retry halves the count, and a single band always ends the loop.
            bandCount = int(count);
            bandHeight = span > 0.0 ? span / double(count) : 1.0;
            qint64 filed = 0;
            for (const SweepBox &b : boxes)
                filed += band(b.bottom) - band(b.top) + 1;
            if (filed <= 8 * n + count || count == 1)
                break;
            count = std::max<qint64>(1, count / 2);
        }
        // Counts go one slot late so that the running sum turns them into start positions: bands
        // holding 2, 0 and 3 boxes give firsts 0, 2, 2, 5. The last value is the total number of
        // entries.
        firsts.assign(size_t(bandCount) + 1, 0);
        for (const SweepBox &b : boxes) {
            for (int k = band(b.top), last = band(b.bottom); k <= last; ++k)
                ++firsts[size_t(k) + 1];
        }
        for (int k = 0; k < bandCount; ++k)
            firsts[size_t(k) + 1] += firsts[size_t(k)];
        entries.assign(size_t(firsts.back()), 0);
        // A moving write position per band, copied so that firsts keeps the starts. Filing boxes
        // by rising number leaves each band's list sorted, which the binary search in candidates()
        // relies on.
        std::vector<int> filled(firsts.begin(), firsts.end() - 1);
        for (int i = 0; i < int(n); ++i) {
            const SweepBox &b = boxes[size_t(i)];
            for (int k = band(b.top), last = band(b.bottom); k <= last; ++k)
                entries[size_t(filled[size_t(k)]++)] = i;
        }
    }

    // The boxes after `i` and before `end` whose vertical range meets box i's, in order.
    void candidates(const std::vector<SweepBox> &boxes, int i, int end,
                    std::vector<int> &out) const
    {
        out.clear();
        if (bandCount == 0 || i + 1 >= end)
            return;
        const SweepBox &a = boxes[size_t(i)];
        const int firstBand = band(a.top);
        const int lastBand = band(a.bottom);
        // Both filing and lookup use band(), which never decreases as y grows, so two boxes whose
        // ranges meet share at least one band even when a coordinate falls on a band's border.
        for (int k = firstBand; k <= lastBand; ++k) {
            const auto from = entries.begin() + firsts[size_t(k)];
            const auto to = entries.begin() + firsts[size_t(k) + 1];
            for (auto it = std::upper_bound(from, to, i); it != to && *it < end; ++it) {
                const SweepBox &b = boxes[size_t(*it)];
                // Ranges that merely touch pass here; the caller's boxesOverlap applies the strict
                // test.
                if (!(a.top > b.bottom || b.top > a.bottom))
                    out.push_back(*it);
            }
        }
        // A tall box is found once in each band it shares with box i, so repeats are removed and
        // the order restored. A single band's list is already sorted and free of repeats.
        if (lastBand > firstBand) {
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
        }
    }

private:
    // Clamps while still in double, before converting to int, so the box bottom that lies exactly
    // on the end of the span lands in the last band instead of one past it.
    int band(double y) const
    {
        const double k = std::floor((y - top) / bandHeight);
        return k <= 0.0 ? 0 : k >= bandCount - 1 ? bandCount - 1 : int(k);
    }

    double top = 0.0;
    double bandHeight = 1.0;
    int bandCount = 0;
    std::vector<int> firsts;  // per band, where its boxes start in entries
    std::vector<int> entries; // box numbers, band by band
};

// Twice the signed area; the sign follows the direction of the outline, and an empty polygon gives
// 0.
double shoelace(const QPolygonF &p)
{
    double twice = 0.0;
    for (int i = 0; i < p.size(); ++i) {
        const QPointF &s = p.at(i);
        const QPointF &t = p.at((i + 1) % p.size());
        twice += s.x() * t.y() - t.x() * s.y();
    }
    return twice;
}

} // namespace

namespace MeshGathers {

// A cheap filter ahead of the clipping library. It may answer true for cells that do not overlap,
// since a quad that is not convex cannot be measured by convexOverlapArea and is left for the
// library to decide.
bool cellsMayOverlap(const GatherCell &a, const GatherCell &b)
{
    if (!boxesOverlap(a, b))
        return false;
    const int ta = convexTurn(a.quad);
    const int tb = convexTurn(b.quad);
    if (ta == 0 || tb == 0)
        return true;
    // The limit grows with the cells' size: for a longest box side of 10 it is an area of 1e-7.
    // Neighbours that share an edge and overlap only by rounding are thus not cut into slivers.
    const double scale = std::max({a.right - a.left, a.bottom - a.top, b.right - b.left,
                                   b.bottom - b.top});
    return convexOverlapArea(a.quad, b.quad, tb) > 1e-9 * scale * scale;
}

// Rounds to the nearest integer point. The scaled corners must fit the library's range, which
// makeGatherCells has checked for its cells. The path's storage is reused between calls.
void quadPath(const GatherCell &cell, ClipperLib::Path &path)
{
    path.resize(4);
    for (int i = 0; i < 4; ++i)
        path[size_t(i)] =
            ClipperLib::IntPoint(ClipperLib::cInt(std::llround(cell.quad[i].x() * GatherScale)),
                                 ClipperLib::cInt(std::llround(cell.quad[i].y() * GatherScale)));
}

// An empty result means the cell is completely covered, not that it has yet to be cut.
ClipperLib::Paths visiblePaths(const GatherCell &cell)
{
    if (!cell.whole)
        return cell.paths;
    ClipperLib::Paths paths(1);
    quadPath(cell, paths[0]);
    return paths;
}

// A majority vote over the corners, so one inward corner in a quad does not change the answer. The
// sign is opposite to cross(): (0,0), (1,0), (1,1), (0,1) turns positively four times and gives
// -1. A balanced vote, as in a quad that crosses itself, gives 0.
int polygonTurnSign(const QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n < 3)
        return 0;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF &p0 = polygon.at(i);
        const QPointF &p1 = polygon.at((i + 1) % n);
        const QPointF &p2 = polygon.at((i + 2) % n);
        const double c =
            (p2.y() - p1.y()) * (p1.x() - p0.x()) - (p2.x() - p1.x()) * (p1.y() - p0.y());
        sum += c > 0.0 ? 1 : c < 0.0 ? -1 : 0;
    }
    return sum > 0 ? -1 : sum < 0 ? 1 : 0;
}

// The cell with the higher level lies on top, and cells of equal level never cut each other. l is
// the column and k the row, out of nc columns and nr rows.
int stackingLevel(int mode, int l, int k, int nc, int nr)
{
    switch (mode) {
    case 0:
        // Each cell gets its own level, rising down a column and then on to the next: with 5 rows,
        // column 2, row 3 gives 13. The next mode reverses this order.
        return l * nr + k;
    case 1:
        return 1000000 - l * nr - k;
    case 2: {
        // Columns past the middle are weighted by 20. With 10 columns, column 3 gets 2 while
        // column 7 gets 40; column 5 gets 0 and lies lowest. Rows of one column share a level.
        int x = nc / 2 - l;
        if (x <= 0)
            x *= 20;
        return std::abs(x);
    }
    case 3: {
        // The mirror of the mode before it: with 10 columns, column 7 gets 2 and column 3 gets 40.
        // For an odd count the centre moves up by one, to column 4 of 7 instead of 3.
        int x = l - (nc - nc / 2);
        if (x <= 0)
            x *= 20;
        return std::abs(x);
    }
    case 4:
        // The middle column is highest and levels fall by one per column on both sides, so columns
        // equally far from the middle never cut each other.
        return 1000000 - std::abs(nc / 2 - l);
    case 5:
        return 1000000 - std::abs(l - (nc - nc / 2));
    default:
        // One level for all cells, so nothing is cut.
        return 0;
    }
}

// Cuts the cells in place and returns their numbers in order by left edge. An upper cell may
// already have been cut itself: whatever it lost lies under a still higher cell, which cuts the
// lower one in its own pair. On failure the cuts made so far stay, and order is already complete.
bool cutGatherOverlaps(QVector<GatherCell> &cells, std::vector<int> &order)
{
    const int n = cells.size();
    // Sorted as (left, cell number) pairs: the same order as a stable sort by left, without
    // reaching into the cells at every comparison.
    {
        std::vector<std::pair<double, int>> lefts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            lefts[size_t(i)] = {cells.at(i).left, i};
        std::sort(lefts.begin(), lefts.end());
        order.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = lefts[size_t(i)].second;
    }
    std::vector<SweepBox> boxes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const GatherCell &c = cells.at(order[size_t(i)]);
        boxes[size_t(i)] = {c.left, c.right, c.top, c.bottom, c.level};
    }
    const OverlapBands bands(boxes);

    ClipperLib::Clipper clipper;
    ClipperLib::Paths result;
    ClipperLib::Paths wholeClip(1);
    std::vector<int> candidates;
    for (int i = 0; i < n; ++i) {
        // The later cells whose left does not pass this one's right (where a sweep by left
        // stops), narrowed to those whose vertical range meets this one's: in a grid the sweep
        // alone would walk every row of the next column for each cell.
        const SweepBox &boxA = boxes[size_t(i)];
        const int end = int(std::upper_bound(boxes.begin() + i + 1, boxes.end(), boxA.right,
                                             [](double right, const SweepBox &b) {
                                                 return right < b.left;
                                             }) -
                            boxes.begin());
        bands.candidates(boxes, i, end, candidates);
        for (int j : candidates) {
            const SweepBox &boxB = boxes[size_t(j)];
            if (boxA.level == boxB.level || !boxesOverlap(boxA, boxB))
                continue;
            GatherCell &a = cells[order[size_t(i)]];
            GatherCell &b = cells[order[size_t(j)]];
            if (!cellsMayOverlap(a, b))
                continue;
            GatherCell &lower = a.level < b.level ? a : b;
            const GatherCell &upper = a.level < b.level ? b : a;
            // Nothing of the lower cell is left to cut.
            if (!lower.whole && lower.paths.empty())
                continue;
            // From here on the cell is described by its paths. The quad is written into them
            // first, so that a failed cut still leaves the full shape.
            if (lower.whole) {
                lower.paths.resize(1);
                quadPath(lower, lower.paths[0]);
                lower.whole = false;
            }
            // The upper quad goes into a shared scratch path, so the upper cell itself stays
            // marked whole.
            if (upper.whole)
                quadPath(upper, wholeClip[0]);
            // The clipper is reused for all pairs and keeps the paths it was given, so without
            // Clear earlier cells would take part in this cut. Non-zero filling makes quads
            // turning either way count as solid.
            clipper.Clear();
            result.clear();
            bool done = false;
            // The paths were range-checked when the cells were made; the library is still
            // kept from throwing through our code.
            try {
                clipper.AddPaths(lower.paths, ClipperLib::ptSubject, true);
                clipper.AddPaths(upper.whole ? wholeClip : upper.paths, ClipperLib::ptClip,
                                 true);
                done = clipper.Execute(ClipperLib::ctDifference, result, ClipperLib::pftNonZero,
                                       ClipperLib::pftNonZero);
            } catch (...) {
                done = false;
            }
            if (!done) {
                appendLog(QStringLiteral("Gathers: cutting cell %1 by cell %2 failed; the cells "
                                         "left are not cut.")
                              .arg(lower.index)
                              .arg(upper.index));
                return false;
            }
            lower.paths.swap(result);
        }
    }
    return true;
}

// Each length becomes a count of cells, at least 5 per side, and higher quality means smaller
// steps: quality 6 divides by 5, so a length of 237 gives 47. From quality 10 on the divisor is 1.
// Only a length that is not finite fails, leaving both counts at 0.
bool gatherGridSize(double rowLengths, double columnLengths, int quality, int &columns, int &rows)
{
    columns = rows = 0;
    if (!std::isfinite(rowLengths) || !std::isfinite(columnLengths))
        return false;
    const int divisor = std::max(1, 11 - quality);
    double nc = std::max(5.0, std::trunc(rowLengths / divisor));
    double nr = std::max(5.0, std::trunc(columnLengths / divisor));
    if (nc * nr > double(MaxGatherCells)) {
        // Dividing both sides by the root brings the product down to the limit while keeping their
        // proportion. At four times the limit f is 2, and each side is halved.
        const double f = std::sqrt(nc * nr / double(MaxGatherCells));
        nc = std::max(5.0, std::floor(nc / f));
        nr = std::max(5.0, std::floor(nr / f));
        // Very uneven sides: the short one stays at 5.
        if (nc * nr > double(MaxGatherCells))
            (nc > nr ? nc : nr) = std::floor(double(MaxGatherCells) / 5.0);
    }
    columns = int(nc);
    rows = int(nr);
    return true;
}

bool makeGatherCells(FormCalculator &form, int mode, int quality, QVector<GatherCell> &cells,
                     int &columns, int &rows)
{
    cells.clear();
    if (!gatherGridSize(edgeLengths(form.rowEdges), edgeLengths(form.columnEdges), quality,
                        columns, rows)) {
        appendLog(QStringLiteral("Gathers: the form's edges have no length; no gathers."));
        return false;
    }
    form.invalidateCell();
    // Corners are mapped once and shared by adjoining cells, so neighbours have identical edges
    // with no gaps between them. There is one more point than cells in each direction.
    QVector<QPointF> grid((columns + 1) * (rows + 1));
    for (int k = 0; k <= rows; ++k) {
        for (int l = 0; l <= columns; ++l) {
            const QPointF p = form.map(double(l) / columns, double(k) / rows);
            // Written as a negated "within range" test so that a NaN coordinate, which fails every
            // comparison, is refused too. cells is still empty at this return.
            if (!(std::abs(p.x()) * GatherScale <= LargestScaled &&
                  std::abs(p.y()) * GatherScale <= LargestScaled)) {
                appendLog(QStringLiteral("Gathers: a form point lies beyond the range that can "
                                         "be cut (%1, %2); no gathers.")
                              .arg(p.x())
                              .arg(p.y()));
                return false;
            }
            grid[k * (columns + 1) + l] = p;
        }
    }

    cells.reserve(columns * rows);
    QPolygonF quad(4);
    for (int k = 0; k < rows; ++k) {
        for (int l = 0; l < columns; ++l) {
            GatherCell cell;
            // The corners go round the cell instead of row by row; the turn tests and the clipping
            // path both need them in outline order.
            cell.quad[0] = grid[k * (columns + 1) + l];
            cell.quad[1] = grid[k * (columns + 1) + l + 1];
            cell.quad[2] = grid[(k + 1) * (columns + 1) + l + 1];
            cell.quad[3] = grid[(k + 1) * (columns + 1) + l];
            for (int i = 0; i < 4; ++i)
                quad[i] = cell.quad[i];
            // A cell that keeps the grid's own direction is front, a mirrored one back. A quad
            // without a clear direction gives 0 and counts as back.
            cell.front = polygonTurnSign(quad) < 0;
            cell.column = l;
            cell.row = k;
            cell.level = stackingLevel(mode, l, k, columns, rows);
            // The index equals the cell's place in the list, row by row: with 5 columns, column 2
            // of row 1 is 7.
            cell.index = cells.size();
            const QRectF box = quad.boundingRect();
            cell.left = box.left();
            cell.right = box.right();
            cell.top = box.top();
            cell.bottom = box.bottom();
            cells.append(std::move(cell));
        }
    }
    return true;
}

// Returns empty lists with zero columns and rows when no cells can be made. The outline and
// parameter lists grow together, so the same position in both describes the same piece.
GatherLists computeGathers(FormCalculator &form, int mode, int quality)
{
    GatherLists lists;
    QVector<GatherCell> cells;
    int columns = 0;
    int rows = 0;
    if (!makeGatherCells(form, mode, quality, cells, columns, rows))
        return lists;
    lists.columns = columns;
    lists.rows = rows;

    std::vector<int> order;
    // The result is not needed here: after a failed cut the cells are still output as they stand,
    // overlaps included.
    cutGatherOverlaps(cells, order);

    ClipperLib::Paths wholePaths(1);
    for (int k : order) {
        const GatherCell &cell = cells.at(k);
        if (cell.whole)
            quadPath(cell, wholePaths[0]);
        for (const ClipperLib::Path &path : cell.whole ? wholePaths : cell.paths) {
            QPolygonF outline;
            outline.reserve(int(path.size()));
            for (const ClipperLib::IntPoint &p : path)
                outline.append(QPointF(double(p.X) / GatherScale, double(p.Y) / GatherScale));
            // shoelace gives twice the area, so pieces smaller than 5e-6 are dropped from both
            // lists.
            if (std::abs(shoelace(outline)) < 1e-5)
                continue;
            QPolygonF parameters;
            parameters.reserve(outline.size());
            for (const QPointF &p : qAsConst(outline)) {
                double s = 0.0;
                double t = 0.0;
                // quadParameters' corners: (0, 0), (0, 1), (1, 0), (1, 1) in (s, t).
                if (!quadParameters(p, cell.quad[0], cell.quad[3], cell.quad[1], cell.quad[2], s,
                                    t))
                    continue;
                // Turns the place within the cell into a place within the whole grid, from 0 to 1:
                // column 2 of 5 with s = 0.5 gives 0.5. Points without parameters are left out, so
                // this polygon can have fewer points than its outline.
                parameters.append(QPointF((cell.column + s) / columns, (cell.row + t) / rows));
            }
            (cell.front ? lists.frontOutlines : lists.backOutlines).append(outline);
            (cell.front ? lists.frontPolygons : lists.backPolygons).append(parameters);
        }
    }
    return lists;
}

} // namespace MeshGathers

void FreeMeshData::setGathers(const GatherLists &lists)
{
    // Declared before the lock and therefore destroyed after it is released: the old lists are
    // freed without making readers wait.
    QVector<QPolygonF> old[4];
    std::lock_guard<std::mutex> lock(gatherOutlinesMutex);
    old[0].swap(frontGatherPolygons);
    old[1].swap(backGatherPolygons);
    old[2].swap(frontGatherOutlines);
    old[3].swap(backGatherOutlines);
    frontGatherPolygons = lists.frontPolygons;
    backGatherPolygons = lists.backPolygons;
    frontGatherOutlines = lists.frontOutlines;
    backGatherOutlines = lists.backOutlines;
    gatherColumns = lists.columns;
    gatherRows = lists.rows;
}

// Copies everything under one lock, so the polygons, outlines and grid size all come from the same
// setGathers call.
GatherLists FreeMeshData::gathers() const
{
    GatherLists lists;
    std::lock_guard<std::mutex> lock(gatherOutlinesMutex);
    lists.frontPolygons = frontGatherPolygons;
    lists.backPolygons = backGatherPolygons;
    lists.frontOutlines = frontGatherOutlines;
    lists.backOutlines = backGatherOutlines;
    lists.columns = gatherColumns;
    lists.rows = gatherRows;
    return lists;
}

void FreeMeshData::setGathersEnabled(bool enabled)
{
    // Setting the present value again must not invalidate anything or mark the mesh changed.
    if (z_mask_enbl == enabled)
        return;
    z_mask_enbl = enabled;
    invalidate(Invalidation::BaseLevel);
    markChanged();
}

void FreeMeshData::setGathersEnabled(const vxGraphics &mesh, bool enabled)
{
    if (FreeMeshData *m = fromHandle(mesh))
        m->setGathersEnabled(enabled);
}

// Stores the settings and drops the old strips and gathers even when gathers are turned off, in
// which case the lists stay empty and gathersDirty is left as it was.
void FreeMeshData::updateGathers(int mode, int quality)
{
    z_mask_mode = mode;
    z_mask_quality = quality;
    stripFirsts.clear();
    stripCounts.clear();
    stripTotals.clear();
    indexChildren();
    invalidate(Invalidation::EverythingLevel);
    // Emptied before the new computation, so a reader calling gathers() meanwhile gets empty lists
    // instead of ones made for the old settings.
    setGathers(GatherLists());
    if (!z_mask_enbl)
        return;
    // The computation works on its own calculator and without the mutex; only storing the result
    // takes the lock.
    FormCalculator form;
    form.copyFrom(*this);
    setGathers(MeshGathers::computeGathers(form, mode, quality));
    gathersDirty = false;
}

// Does nothing when the handle yields no mesh.
void FreeMeshData::updateGathers(const vxGraphics &mesh, int mode, int quality)
{
    if (FreeMeshData *m = fromHandle(mesh))
        m->updateGathers(mode, quality);
}
