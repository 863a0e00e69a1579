#pragma once

#include "strokes/CurvePiece.h"

// Making the crossing search of the cutting passes see every crossing once.
//
// The pieces of a curve share their ends, but the nudges that keep vertical and horizontal
// pieces from being degenerate move those ends apart by a hundred-thousandth, and a piece whose
// y range only touches another's is passed over. A stroke that crosses a curve exactly where two
// of its pieces meet (an axis-parallel stroke through a polygon's sample point, say) would slip
// through such a joint. Lengthening every piece a little past both ends closes the joints; the
// few crossings then found twice, on both pieces of a joint, are dropped again.

// How far each piece is lengthened past both ends, in document units.
constexpr double PieceOverlapReach = 1e-3;
// Crossings of the same two curves closer than this are one crossing.
constexpr double RepeatedCrossingDistance = 5e-3;

// Lengthens every piece from index `from` on by `reach` at both ends along its chord.
void overlapPieces(CurvePieceList &pieces, int from = 0, double reach = PieceOverlapReach);

// Drops every crossing that repeats an earlier one (in vector order) of the same two curves
// within `distance`. Crossings without a point (those with rectangle sides) are kept.
void dropRepeatedCrossings(CurveCrossingList &crossings,
                           double distance = RepeatedCrossingDistance);
