#pragma once

#include "strokes/CurvePiece.h"

#include <QPointF>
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
class EdgeCrossings
{
public:
    // Finds and links every crossing of the edge pieces (role 0, read in place) with the given
    // strokes, each sampled whole at density 0.5 with its position as list index. Hits come
    // stroke by stroke, in the order of the strokes.
    void find(const CurvePieceList &edgePieces, const QVector<vxGraphics> &strokes);

    std::vector<EdgeHit> hits;
    std::vector<EdgeCurve> edges;
};
