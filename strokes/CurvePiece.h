#pragma once

#include "model/vxGraphics.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <functional>

// One straight piece of a curve sampled into a polyline, the unit the passes that cut strokes at
// other curves work with. The ends are stored ordered by x so that a sweep over pieces sorted by
// x0 can stop as soon as a piece starts right of the current one's end.
//
// A piece parameter is `index` plus a fraction in [0, 1] measured from the polyline's earlier
// point; times the curve's segment count divided by `count` it gives the curve parameter.
struct CurvePiece
{
    qint32 index = 0;
    qint32 count = 0;
    // The stored first end is the polyline's later point.
    bool reversed = false;
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    // The y range of the unnudged ends; the y-range test of the sweep reads these.
    double minY = 0.0;
    double maxY = 0.0;
    vxGraphics curve;
    // Family chosen by the caller: 0 edge pieces, 1 a template's own strokes, 2 cutting curves.
    qint32 role = 0;
    // Links kept for the mesh code that builds pieces; the crossing search leaves them alone.
    qint32 links[4] = {-1, -1, -1, -1};
    // Position of the curve in the caller's list, or -1.
    qint32 listIndex = -1;
    QVector<double> intervals;

    // Stores the chord from `earlier` to `later` (in polyline order): ends ordered by x, the y
    // range, and the nudges that keep vertical and horizontal chords from being degenerate. A
    // vertical chord is widened to [x - 1e-5, x + 1e-5] so that x0 < x1 still holds.
    void setEnds(const QPointF &earlier, const QPointF &later);
};

using CurvePieceList = QVector<CurvePiece>;

// A crossing of two curves found among their pieces, with its neighbours along both curves.
// Curve A is the curve of the piece with the lower role; with equal roles the piece that comes
// first in x order.
struct CurveCrossing
{
    // Position in its vector, set by linkCrossings.
    qint32 index = -1;
    // Piece parameters of the crossing on A and on B.
    double tA = -1.0;
    double tB = -1.0;
    // Piece counts of A and B: parameter × segment count / piece count is the curve parameter.
    double countA = 0.0;
    double countB = 0.0;
    QPointF point;
    vxGraphics curveA;
    vxGraphics curveB;
    qint32 roleA = -1;
    qint32 roleB = -1;
    // object_id of the curves (compared as unsigned), 0 for a null handle.
    qint32 keyA = -1;
    qint32 keyB = -1;
    qint32 nextB = -1;
    qint32 prevB = -1;
    qint32 nextA = -1;
    qint32 prevA = -1;
    qint32 listIndexB = -1;
    qint32 listIndexA = -1;
};

using CurveCrossingList = QVector<CurveCrossing>;

// Pieces of the whole curve as drawn (the bas-relief offset of its width function included):
// at least 15, else about `density` per unit of length. Null handles, non-curves and curves
// without segments give none.
CurvePieceList curveToPieces(const vxGraphics &curve, int role, double density, int listIndex);

// The same with at least 5 pieces, keeping only those whose box meets the rectangle.
CurvePieceList curveToPiecesInRect(const vxGraphics &curve, const QRectF &rect, int role,
                                   double density, int listIndex);

// The same, keeping only the pieces whose two sample points (earlier, later) `near` accepts as
// well: a caller that can rule most pieces out cheaply makes no records for them.
CurvePieceList
curveToPiecesInRect(const vxGraphics &curve, const QRectF &rect, int role, double density,
                    int listIndex,
                    const std::function<bool(const QPointF &, const QPointF &)> &near);

// curveToPieces of every curve with its list position as list index, concatenated in list order.
CurvePieceList curvesToPieces(const QVector<vxGraphics> &curves, int role, double density);

// Appends every crossing between the pieces (only between different roles when asked); true when
// `out` is not empty afterwards. Pieces with a coordinate that is not finite are left out.
bool findCurveCrossings(const CurvePieceList &pieces, CurveCrossingList &out, bool differentRoles);

// Appends the crossings of `curve` with the four sides of the bounding rectangle of `rectCurve`;
// true when `out` is not empty afterwards.
bool rectSideCrossings(const vxGraphics &rectCurve, const vxGraphics &curve, int rectRole,
                       int curveRole, int rectListIndex, int curveListIndex,
                       CurveCrossingList &out);

// Numbers the crossings, takes the object ids of their curves as keys and links each crossing to
// the one before and after it along curve A and along curve B.
void linkCrossings(CurveCrossingList &crossings);

// The largest number of pieces one curve is cut into, whatever its length and the density.
constexpr int MaxPiecesPerCurve = 1 << 18;
