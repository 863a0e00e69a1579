#pragma once

#include "model/MaskCurveList.h"

#include <QPainterPath>
#include <QVector>

// The geometry of vector masks (MaskCurveList), which needs the curves and their pieces: the
// model's mask list reaches it through the operations registerVectorMaskGeometry gives it.

// Whether the object is a curve of any curve class.
bool isMaskCurve(const vxGraphics &object);
// The path of every mask curve in list order, winding fill; curves with a node that is not a
// number are left out.
QPainterPath maskCurvesPath(const QVector<vxGraphics> &curves);
// Unites the area of a closed curve with the mask, or subtracts it; true when the area changed.
//
// A curve that crosses the mask nowhere is added (or removes the curves it covers), and one
// that crosses a single mask curve twice is spliced into it, both keeping the curves as drawn;
// every other case (several crossings, several curves crossed, a curve crossing itself) is
// clipped on polygons flattened within 0.05 pt, the result becoming polyline curves. A curve with
// a node that is not finite or lies beyond a million points, or without area, changes nothing;
// mask curves of that kind are left as they are.
bool combineMaskCurve(QVector<vxGraphics> &curves, const vxGraphics &curve,
                      MaskCurveList::Operation operation);
// Closes every mask curve, reverses every curve whose bounding rectangle lies within that of a
// larger curve of the same orientation (largest first, so nesting alternates), and gives all of
// them the mask pen.
void sortMaskCurves(const QVector<vxGraphics> &curves);

void registerVectorMaskGeometry();
