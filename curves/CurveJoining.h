#pragma once

#include "model/vxGraphics.h"

#include <QLineF>
#include <QVector>

// Building one curve out of several: appending, chaining curves whose ends touch, continuing or
// patching a curve with a drawn stroke, and laying copies of a motif along a guide. None of these
// refresh the caches of the curves they edit; the caller runs CurveData::refresh.

// Appends g's nodes to f. When f's last and g's first node are both anchors they become one node,
// at their midpoint unless f's end is pinned; g loses its first node then.
void appendCurve(const vxGraphics &f, const vxGraphics &g);

// How well the end whose inward direction is d1 continues into the end whose inward direction is
// d2: the distance from d1's start to where d2's line crosses d1's normal; 0 for ends that
// coincide, 9999 when d2 starts ahead of d1's end or runs parallel to its normal.
double endJoinScore(const QLineF &d1, const QLineF &d2);

// Joins open curves whose ends lie within 0.1 of each other, in place, pass after pass until no
// pass joins any more. Curves joined onto others leave the result; curves without two nodes, with
// a non-finite end or that are no curves pass unchanged.
QVector<vxGraphics> chainCurves(const QVector<vxGraphics> &curves);

// The closed curves of the list unchanged, then chained copies of the open ones; the open curves
// of the list are not changed.
QVector<vxGraphics> joinCurvesByEnds(const QVector<vxGraphics> &curves);

// Keeps `curve` up to parameter t and continues it with the stroke; when the stroke turns back by
// 90° or more the curve is reversed first, so the stroke continues its other end.
void continueWith(const vxGraphics &curve, const vxGraphics &stroke, double t);

// Replaces the stretch of `curve` between parameters a and b by the stroke (reversed in place
// when a > b). A result of fewer than two nodes leaves the curve as it was.
void replaceRange(const vxGraphics &curve, const vxGraphics &stroke, double a, double b);

// A new open curve of copies of the motif, one for every `step` nodes of the guide, each scaled to
// its window's length (heights also by heightScale), turned along it and started on its first
// node. Null for a motif without horizontal extent, a step below 1 or non-finite input.
vxGraphics applyMotif(const vxGraphics &guide, const vxGraphics &motif, double heightScale,
                      int step);
