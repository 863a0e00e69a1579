#pragma once

#include <polyclipping/clipper.hpp>

#include <QPolygonF>
#include <QVector>

class CurveData;

// Conversions between the document's polygons and the integer paths of the polygon-clipping
// library, which the vector masks and the gathers of free meshes clip with.
//
// The library throws when a coordinate lies outside the range it accepts; these conversions
// refuse such input instead (and coordinates that are not numbers), so that no exception can
// start in our data.

// One integer path whose points are the polygon's coordinates times the scale, truncated; an
// empty list when a scaled coordinate is not finite or lies outside the library's range.
ClipperLib::Paths polygonToClipperPath(const QPolygonF &polygon, double scale);
// One polygon per path, each coordinate divided by the scale.
QVector<QPolygonF> clipperPathsToPolygons(const ClipperLib::Paths &paths, double scale);

// The curve as a polygon whose chords stay within `tolerance` of every cubic segment (a closing
// segment only when the curve is closed). False, with `out` empty, when a node is not finite,
// lies farther than `limit` from the origin, or the polygon would need more than maxPoints
// points.
bool flattenCurve(const CurveData &curve, double tolerance, double limit, QPolygonF &out,
                  int maxPoints = 1 << 20);
