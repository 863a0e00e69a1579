#include "strokes/ClipperPaths.h"

#include "curves/CurveData.h"

#include <algorithm>
#include <cmath>

namespace {

// Below the library's largest coordinate (hiRange, about 4.6e18) with room for the rounding of
// the product.
constexpr double LargestScaledCoordinate = 4.0e18;

// Chords per cubic: the distance of a cubic from its chords over n equal parameter steps is at
// most max |P''| / (8 n²), and P'' = 6a·u + 2b is largest at one end of the segment.
int chordsFor(const CubicSegment &s, double tolerance)
{
    const QPointF atStart = 2.0 * s.b;
    const QPointF atEnd = 6.0 * s.a + 2.0 * s.b;
    const double bend =
        std::max(std::hypot(atStart.x(), atStart.y()), std::hypot(atEnd.x(), atEnd.y()));
    const double n = std::ceil(std::sqrt(bend / (8.0 * tolerance)));
    // 1024 chords keep a segment spanning the whole coordinate range within the tolerance of a
    // millionth of it.
    return n >= 1.0 ? int(std::min(n, 1024.0)) : 1;
}

} // namespace

ClipperLib::Paths polygonToClipperPath(const QPolygonF &polygon, double scale)
{
    ClipperLib::Path path;
    path.reserve(size_t(polygon.size()));
    for (const QPointF &p : polygon) {
        const double x = p.x() * scale;
        const double y = p.y() * scale;
        if (!(std::abs(x) <= LargestScaledCoordinate && std::abs(y) <= LargestScaledCoordinate))
            return {};
        path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(x), ClipperLib::cInt(y)));
    }
    return {path};
}

QVector<QPolygonF> clipperPathsToPolygons(const ClipperLib::Paths &paths, double scale)
{
    QVector<QPolygonF> polygons;
    polygons.reserve(int(paths.size()));
    for (const ClipperLib::Path &path : paths) {
        QPolygonF polygon;
        polygon.reserve(int(path.size()));
        for (const ClipperLib::IntPoint &p : path)
            polygon.append(QPointF(double(p.X) / scale, double(p.Y) / scale));
        polygons.append(polygon);
    }
    return polygons;
}

bool flattenCurve(const CurveData &curve, double tolerance, double limit, QPolygonF &out,
                  int maxPoints)
{
    out.clear();
    for (const CurveNode &node : curve.nodes) {
        if (!(std::abs(node.x) <= limit && std::abs(node.y) <= limit))
            return false;
    }
    if (!(tolerance > 0.0))
        return false;
    const CubicSegmentList segments = curve.segments();
    qint64 total = 1;
    for (const CubicSegment &s : segments)
        total += chordsFor(s, tolerance);
    if (total > maxPoints)
        return false;

    out.reserve(int(total));
    for (const CubicSegment &s : segments) {
        const int n = chordsFor(s, tolerance);
        out.append(s.startPoint());
        for (int k = 1; k < n; ++k)
            out.append(s.pointAt(double(k) / n));
    }
    if (!segments.isEmpty() && !curve.closed)
        out.append(segments.last().endPoint());
    return true;
}
