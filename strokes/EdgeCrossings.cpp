#include "strokes/EdgeCrossings.h"

#include "curves/CurveData.h"
#include "model/GeometryFunctions.h"
#include "strokes/PieceOverlap.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

inline void prefetchForWrite(const void *address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address, 1);
#else
    Q_UNUSED(address);
#endif
}

// A piece as the search reads it: its ends moved apart by the overlap, its box, and what the
// crossing records need.
struct Chord
{
    // x0 <= x1: the box runs from x0 to x1 and from minY to maxY.
    double x0, y0, x1, y1;
    double minY, maxY;
    // The overlap as a share of the piece: a fraction u along the stored ends is the fraction
    // u (1 + 2 e) - e of the piece itself.
    double stretch;
    int curve;
    int index;
    int count;
    bool reversed;

    // The piece parameter of a fraction along the stored ends.
    double parameter(double u) const
    {
        const double f = u * (1.0 + 2.0 * stretch) - stretch;
        return index + (reversed ? 1.0 - f : f);
    }
};

// Pieces further out than this (in points) come only from damaged files; they cross nothing, so
// that the sizes of the grid stay numbers.
constexpr double MaxCoordinate = 1e12;

bool makeChord(const CurvePiece &p, int curve, Chord &c)
{
    const auto sensible = [](double v) { return std::abs(v) <= MaxCoordinate; };
    if (!sensible(p.x0) || !sensible(p.y0) || !sensible(p.x1) || !sensible(p.y1))
        return false;
    const double dx = p.x1 - p.x0;
    const double dy = p.y1 - p.y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double e = length > 0.0 && std::isfinite(length) ? PieceOverlapReach / length : 0.0;
    c.x0 = p.x0 - dx * e;
    c.y0 = p.y0 - dy * e;
    c.x1 = p.x1 + dx * e;
    c.y1 = p.y1 + dy * e;
    c.reversed = p.reversed;
    if (c.x0 > c.x1) {
        std::swap(c.x0, c.x1);
        std::swap(c.y0, c.y1);
        c.reversed = !c.reversed;
    }
    c.minY = std::min(c.y0, c.y1);
    c.maxY = std::max(c.y0, c.y1);
    c.stretch = e;
    c.curve = curve;
    c.index = p.index;
    c.count = p.count;
    return true;
}

bool meets(const Chord &c, const QRectF &area)
{
    return c.x1 >= area.left() && c.x0 <= area.right() && c.maxY >= area.top() &&
           c.minY <= area.bottom();
}

// Square cells over the box of the edges, each listing copies of the edges that meet it, so that
// a look at a cell reads one stretch of memory.
class Grid
{
public:
    // The edge pieces with the number of the curve of each; with a valid area only those whose
    // box meets it, on cells over no more than the area. No cell is filled when the copies would
    // be more than maxEntries.
    Grid(const CurvePieceList &pieces, const std::vector<int> &curves, const QRectF &area,
         qint64 maxEntries)
    {
        const bool bounded = area.isValid();
        std::vector<Chord> chords;
        if (pieces.size() <= maxEntries)
            chords.reserve(size_t(pieces.size()));
        left = top = std::numeric_limits<double>::max();
        double right = std::numeric_limits<double>::lowest();
        double bottom = right;
        double extent = 0.0;
        Chord c;
        for (int i = 0; i < pieces.size(); ++i) {
            if (!makeChord(pieces.at(i), curves[size_t(i)], c) || (bounded && !meets(c, area)))
                continue;
            // Counted against the budget before the list grows past it: the copies in the
            // cells are at least as many.
            if (qint64(chords.size()) >= maxEntries) {
                tooLarge = true;
                return;
            }
            left = std::min(left, c.x0);
            top = std::min(top, c.minY);
            right = std::max(right, c.x1);
            bottom = std::max(bottom, c.maxY);
            extent += std::max(c.x1 - c.x0, c.maxY - c.minY);
            chords.push_back(c);
        }
        const int n = int(chords.size());
        if (n == 0)
            return;
        if (bounded) {
            left = std::max(left, area.left());
            top = std::max(top, area.top());
            right = std::min(right, area.right());
            bottom = std::min(bottom, area.bottom());
        }
        width = right - left;
        height = bottom - top;
        // About one edge per cell, and a cell no smaller than a typical edge piece; never more
        // cells than a few per edge, whatever the coordinates.
        side = std::max(extent / n, std::sqrt(width * height / n));
        if (!(side > 0.0) || !std::isfinite(side))
            side = std::max(1.0, std::max(width, height));
        const double limit = 4.0 * n + 64.0;
        while ((std::floor(width / side) + 1.0) * (std::floor(height / side) + 1.0) > limit)
            side *= 1.5;
        columns = int(width / side) + 1;
        rows = int(height / side) + 1;

        // Long pieces lie in many cells each: the copies are counted before any is made.
        qint64 copies = 0;
        for (const Chord &chord : chords) {
            copies += qint64(column(chord.x1) - column(chord.x0) + 1) *
                      (row(chord.maxY) - row(chord.minY) + 1);
            if (copies > maxEntries) {
                tooLarge = true;
                return;
            }
        }

        start.assign(size_t(columns) * rows + 1, 0);
        for (const Chord &chord : chords)
            forCells(chord, [this](int cell) { ++start[cell + 1]; });
        for (size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        entryCount = start.back();
        chordsIn = n;
        entries.reset(new Chord[size_t(entryCount)]);
        // The edges come along their curves and the cells row by row, so the copies land all
        // over the lists: the place of an edge a few ahead is fetched while this one is copied.
        constexpr int Ahead = 8;
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i) {
            if (i + Ahead < n)
                prefetchForWrite(entries.get() +
                                 fill[size_t(firstCell(chords[size_t(i + Ahead)]))]);
            forCells(chords[size_t(i)],
                     [&](int cell) { entries[size_t(fill[size_t(cell)]++)] = chords[size_t(i)]; });
        }
    }

    bool isEmpty() const { return entryCount == 0; }
    bool overBudget() const { return tooLarge; }
    int entryTotal() const { return entryCount; }
    int chordCount() const { return chordsIn; }

    // Calls `visit` with every edge whose box meets the chord's box, once per edge.
    template <class Visit> void forEdgesNear(const Chord &c, Visit visit) const
    {
        if (entryCount == 0 || c.x1 < left || c.x0 > left + width || c.maxY < top ||
            c.minY > top + height)
            return;
        forCells(c, [&](int cell) {
            const Chord *end = entries.get() + start[size_t(cell) + 1];
            for (const Chord *e = entries.get() + start[size_t(cell)]; e != end; ++e) {
                if (e->x1 < c.x0 || e->x0 > c.x1 || e->maxY < c.minY || e->minY > c.maxY)
                    continue;
                // A pair whose boxes share several cells is looked at in the cell of the
                // corner where their common box starts.
                if (cellOf(std::max(e->x0, c.x0), std::max(e->minY, c.minY)) != cell)
                    continue;
                visit(*e);
            }
        });
    }

private:
    int column(double x) const
    {
        return int(std::clamp(std::floor((x - left) / side), 0.0, double(columns - 1)));
    }
    int row(double y) const
    {
        return int(std::clamp(std::floor((y - top) / side), 0.0, double(rows - 1)));
    }
    int cellOf(double x, double y) const { return row(y) * columns + column(x); }
    int firstCell(const Chord &c) const { return cellOf(c.x0, c.minY); }
    template <class Visit> void forCells(const Chord &c, Visit visit) const
    {
        const int c0 = column(c.x0);
        const int c1 = column(c.x1);
        const int r1 = row(c.maxY);
        for (int r = row(c.minY); r <= r1; ++r) {
            for (int k = c0; k <= c1; ++k)
                visit(r * columns + k);
        }
    }

    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    double side = 1.0;
    int columns = 1;
    int rows = 1;
    std::vector<int> start;
    std::unique_ptr<Chord[]> entries;
    int entryCount = 0;
    int chordsIn = 0;
    bool tooLarge = false;
};

// Orders the hits of each group (by `group`) along their curve (by `along`) and hands the
// indexes of every group, in order, to `visit`.
template <class Group, class Along, class Visit>
void forEachRun(const std::vector<EdgeHit> &hits, int groups, Group group, Along along, Visit visit)
{
    std::vector<int> start(size_t(groups) + 1, 0);
    for (const EdgeHit &h : hits)
        ++start[group(h) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<int> order(hits.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < int(hits.size()); ++i)
        order[fill[group(hits[i])]++] = i;
    for (int g = 0; g < groups; ++g) {
        int *first = order.data() + start[g];
        int *last = order.data() + start[g + 1];
        // Equal parameters keep the order in which they were found.
        std::stable_sort(first, last,
                         [&](int a, int b) { return along(hits[a]) < along(hits[b]); });
        visit(first, int(last - first));
    }
}

} // namespace

bool EdgeCrossings::find(const CurvePieceList &edgePieces, const QVector<vxGraphics> &strokes,
                         const QRectF &area)
{
    hits.clear();
    edges.clear();
    gridEntries = 0;
    std::vector<int> curveOfPiece(size_t(edgePieces.size()));
    QHash<const GraphicsData *, int> edgeOf;
    const GraphicsData *previous = nullptr;
    int edge = -1;
    for (int i = 0; i < edgePieces.size(); ++i) {
        const CurvePiece &piece = edgePieces.at(i);
        // The pieces of one curve come one after the other.
        if (piece.curve.data() != previous || edge < 0) {
            previous = piece.curve.data();
            const auto found = edgeOf.constFind(previous);
            if (found != edgeOf.constEnd()) {
                edge = *found;
            } else {
                edge = int(edges.size());
                edgeOf.insert(previous, edge);
                const CurveData *curve =
                    isCurve(piece.curve) ? piece.curve.as<CurveData>() : nullptr;
                edges.push_back({curve, curve ? curve->strokeIndex : -1});
            }
        }
        curveOfPiece[size_t(i)] = edge;
    }
    const Grid grid(edgePieces, curveOfPiece, area, budget.gridEntries);
    const auto giveUp = [this] {
        // The memory goes back at once: the pass that asked goes on with other templates.
        std::vector<EdgeHit>().swap(hits);
        edges.clear();
        return false;
    };
    if (grid.overBudget())
        return giveUp();
    if (grid.isEmpty())
        return true;
    gridEntries = grid.entryTotal();

    // About one crossing per edge piece on hatching crossed by hatching of the same spacing;
    // more are possible, but never more than the budget.
    hits.reserve(size_t(std::min(budget.hits, qint64(grid.chordCount()) * 3 / 2)));
    const bool bounded = area.isValid();
    bool overHits = false;
    for (int k = 0; k < strokes.size() && !overHits; ++k) {
        const CurvePieceList pieces = curveToPieces(strokes.at(k), 1, 0.5, k);
        for (const CurvePiece &piece : pieces) {
            Chord s;
            if (!makeChord(piece, k, s) || (bounded && !meets(s, area)))
                continue;
            grid.forEdgesNear(s, [&](const Chord &e) {
                if (overHits)
                    return;
                double u = 0.0;
                double v = 0.0;
                if (!intersectLines(QPointF(e.x0, e.y0), QPointF(e.x1, e.y1), QPointF(s.x0, s.y0),
                                    QPointF(s.x1, s.y1), u, v) ||
                    !(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0))
                    return;
                EdgeHit h;
                h.edge = e.curve;
                h.stroke = k;
                h.tEdge = e.parameter(u);
                h.countEdge = e.count;
                h.tStroke = s.parameter(v);
                h.countStroke = s.count;
                h.point = QPointF(e.x0 + u * (e.x1 - e.x0), e.y0 + u * (e.y1 - e.y0));
                if (qint64(hits.size()) >= budget.hits) {
                    overHits = true;
                    return;
                }
                hits.push_back(h);
            });
            if (overHits)
                break;
        }
    }
    if (overHits)
        return giveUp();

    // Along each stroke: a crossing found on both pieces of a joint of the same edge is one.
    std::vector<char> repeated(hits.size(), 0);
    forEachRun(
        hits, strokes.size(), [](const EdgeHit &h) { return h.stroke; },
        [](const EdgeHit &h) { return h.tStroke; },
        [&](const int *run, int n) {
            const EdgeHit *kept = nullptr;
            for (int i = 0; i < n; ++i) {
                const EdgeHit &h = hits[run[i]];
                const double dx = h.point.x() - (kept ? kept->point.x() : 0.0);
                const double dy = h.point.y() - (kept ? kept->point.y() : 0.0);
                if (kept && kept->edge == h.edge &&
                    dx * dx + dy * dy < RepeatedCrossingDistance * RepeatedCrossingDistance) {
                    repeated[run[i]] = 1;
                    continue;
                }
                kept = &h;
            }
        });
    size_t out = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (!repeated[i])
            hits[out++] = hits[i];
    }
    hits.resize(out);

    forEachRun(
        hits, strokes.size(), [](const EdgeHit &h) { return h.stroke; },
        [](const EdgeHit &h) { return h.tStroke; },
        [&](const int *run, int n) {
            for (int i = 0; i < n; ++i) {
                hits[run[i]].prevOnStroke = i > 0 ? run[i - 1] : -1;
                hits[run[i]].nextOnStroke = i + 1 < n ? run[i + 1] : -1;
            }
        });
    forEachRun(
        hits, int(edges.size()), [](const EdgeHit &h) { return h.edge; },
        [](const EdgeHit &h) { return h.tEdge; },
        [&](const int *run, int n) {
            for (int i = 0; i < n; ++i) {
                hits[run[i]].prevOnEdge = i > 0 ? run[i - 1] : -1;
                hits[run[i]].nextOnEdge = i + 1 < n ? run[i + 1] : -1;
            }
        });
    return true;
}
