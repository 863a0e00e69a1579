#pragma once

#include "curves/CubicSegment.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

// Cohen–Sutherland clipping of the chord p→q to r: p and q move onto the border; true when a part
// of the chord lies in r (border included).
bool clipChordToRect(QPointF &p, QPointF &q, const QRectF &r);

// True when p lies on an edge of r. The right and bottom edges are computed as x + width and
// y + height, so they get the looser tolerance.
bool onRectBorder(const QPointF &p, const QRectF &r);

// Appends the local parameters (plus `offset`) where the segment crosses the border of r, found
// on ten chords: a segment that leaves and returns between two chord ends counts as staying
// inside, and a crossing at a chord end may come twice. True when `out` is non-empty afterwards.
bool rectCrossings(const CubicSegment &segment, const QRectF &r, QVector<double> &out,
                   double offset);
