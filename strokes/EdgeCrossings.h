#pragma once

#include "strokes/CurvePiece.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <vector>

class CurveData;

// One crossing of an edge with a stroke of the template being edged, with its neighbours along
// both curves (-1 where there is none).
struct EdgeHit
{
    int edge = -1;   // index in EdgeCrossings::edges
    int stroke = -1; // position of the stroke in the template's source curves
    // Piece parameters and piece counts, as in CurveCrossing: parameter x segment count / count
    // is the curve parameter.
    double tEdge = 0.0;
    double tStroke = 0.0;
    int countEdge = 0;
    int countStroke = 0;
    QPointF point;
    int prevOnStroke = -1;
    int nextOnStroke = -1;
    int prevOnEdge = -1;
    int nextOnEdge = -1;
};

// An edge curve met by the search.
struct EdgeCurve
{
    const CurveData *curve = nullptr;
    int strokeIndex = -1;
};

// The crossings of edge pieces with the strokes of one template, for the edged-strokes passes.
//
// The same crossings as the sweep of findCurveCrossings over the edges and the strokes with
// different roles, found on a grid of cells over the edges and kept in small records: a page of
// hatching crossed by another gives hundreds of thousands of crossings, and the passes must stay
// linear in them. The pieces overlap a little, so that a crossing at the joint of two pieces is
// found (see PieceOverlap.h); a crossing found on both pieces of a joint is kept once.
//
// A damaged or hostile document can give millions of edge pieces (a form stretched far off the
// page, a spacing of almost nothing): the search is bounded by the page and by a budget of memory.
class EdgeCrossings
{
public:
    // What one search may hold at most: copies of edge pieces in the cells of the grid (72 bytes
    // each) and crossings (64 bytes each), about 0.3 GB each. A page of fine hatching crossed by
    // fine hatching stays well inside.
    struct Budget
    {
        qint64 gridEntries = qint64(4) << 20;
        qint64 hits = qint64(4) << 20;
    };

    // Finds and links every crossing of the edge pieces (role 0, read in place) with the given
    // strokes, each sampled whole at density 0.5 with its position as list index. Hits come
    // stroke by stroke, in the order of the strokes. With a valid `area` (the page, and some
    // room around it) only pieces whose box meets it are looked at: crossings far outside it
    // may be missing. False, with no hits, when the search would go over its budget.
    bool find(const CurvePieceList &edgePieces, const QVector<vxGraphics> &strokes,
              const QRectF &area = QRectF());

    Budget budget;
    std::vector<EdgeHit> hits;
    std::vector<EdgeCurve> edges;
    // Copies of edge pieces the last search put into its grid; 0 when it gave up before.
    qint64 gridEntries = 0;
};
