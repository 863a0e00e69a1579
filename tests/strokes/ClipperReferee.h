#pragma once

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <polyclipping/clipper.hpp>

#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>

// The polygon-clipping library as an independent judge of the cut at mask curves: strokes and
// mask curves flattened into polylines, the open-path clip of every stroke by the mask polygons,
// and the kept stretches of a stroke compared with what the library keeps.
namespace ClipperReferee {

// Integer units per point.
constexpr double Scale = 1000.0;

// A stretch of a stroke, by its two end points.
struct Stretch
{
    QPointF from;
    QPointF to;
};

// The curve as a polyline that stays within `tolerance` of it: each cubic segment is cut into n
// chords with n² ≥ max|P''| / (8 · tolerance), the bound of a chord's distance from a cubic.
inline QPolygonF flatten(const vxGraphics &curve, double tolerance = 0.05)
{
    QPolygonF points;
    CurveSegments segments(curve);
    for (int k = 0; k < segments.count; ++k) {
        const CubicSegment &s = segments.segmentList().at(k);
        const QPointF second0 = 2.0 * s.b;
        const QPointF second1 = 6.0 * s.a + 2.0 * s.b;
        const double bend =
            std::max(std::hypot(second0.x(), second0.y()), std::hypot(second1.x(), second1.y()));
        const int n = std::max(1, int(std::ceil(std::sqrt(bend / (8.0 * tolerance)))));
        for (int i = k == 0 ? 0 : 1; i <= n; ++i)
            points << s.pointAt(double(i) / n);
    }
    if (segments.closed && !points.isEmpty() && points.first() != points.last())
        points << points.first();
    return points;
}

inline ClipperLib::Path toPath(const QPolygonF &polygon)
{
    ClipperLib::Path path;
    for (const QPointF &p : polygon)
        path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(p.x() * Scale)),
                                            ClipperLib::cInt(std::llround(p.y() * Scale))));
    return path;
}

inline QVector<Stretch> toStretches(const ClipperLib::Paths &paths)
{
    QVector<Stretch> out;
    for (const ClipperLib::Path &path : paths) {
        if (path.size() < 2)
            continue;
        out.append({QPointF(path.front().X / Scale, path.front().Y / Scale),
                    QPointF(path.back().X / Scale, path.back().Y / Scale)});
    }
    return out;
}

// The open-path clip of stroke polylines by polygons read with the even-odd rule.
inline ClipperLib::Paths clipOpen(const ClipperLib::Paths &strokes,
                                  const QVector<QPolygonF> &region, ClipperLib::ClipType type)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(strokes, ClipperLib::ptSubject, false);
    for (const QPolygonF &polygon : region)
        clipper.AddPath(toPath(polygon), ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(type, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Paths open;
    ClipperLib::OpenPathsFromPolyTree(tree, open);
    return open;
}

// The stretches of a stroke inside `inside` (when it is not empty) and outside `outside`.
inline QVector<Stretch> keptByClipper(const vxGraphics &stroke, const QVector<QPolygonF> &inside,
                                      const QVector<QPolygonF> &outside)
{
    ClipperLib::Paths paths{toPath(flatten(stroke))};
    if (!inside.isEmpty())
        paths = clipOpen(paths, inside, ClipperLib::ctIntersection);
    if (!outside.isEmpty()) {
        // The library drops an open path that meets no clip edge from a difference; the
        // intersection with the complement (a frame around everything, even-odd) keeps it.
        QVector<QPolygonF> complement = outside;
        complement.prepend(QPolygonF(QRectF(-1e6, -1e6, 2e6, 2e6)));
        paths = clipOpen(paths, complement, ClipperLib::ctIntersection);
    }
    return toStretches(paths);
}

// The stretches of one interval set of a stroke, by the points at their bounds.
inline QVector<Stretch> keptBySet(const vxGraphics &stroke, int set)
{
    QVector<Stretch> out;
    CurveSegments segments(stroke);
    const IntervalSet intervals = CurveData::intervalSet(stroke, set);
    for (int k = 0; k + 1 < intervals.size(); k += 2)
        out.append({segments.pointAt(intervals.at(k)), segments.pointAt(intervals.at(k + 1))});
    return out;
}

inline double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Empty when the two lists hold the same stretches (either direction) with ends within the
// tolerance; otherwise what differs.
inline QString compare(const QVector<Stretch> &ours, const QVector<Stretch> &theirs,
                       double tolerance = 0.2)
{
    const auto show = [](const QVector<Stretch> &list) {
        QString text;
        for (const Stretch &s : list)
            text += QStringLiteral(" (%1,%2)-(%3,%4)")
                        .arg(s.from.x())
                        .arg(s.from.y())
                        .arg(s.to.x())
                        .arg(s.to.y());
        return text;
    };
    QVector<Stretch> left = theirs;
    for (const Stretch &s : ours) {
        const auto match = std::find_if(left.begin(), left.end(), [&](const Stretch &t) {
            return (distance(s.from, t.from) <= tolerance && distance(s.to, t.to) <= tolerance) ||
                   (distance(s.from, t.to) <= tolerance && distance(s.to, t.from) <= tolerance);
        });
        if (match == left.end())
            return QStringLiteral("ours:%1\ntheirs:%2").arg(show(ours), show(theirs));
        left.erase(match);
    }
    if (!left.isEmpty())
        return QStringLiteral("ours:%1\ntheirs:%2").arg(show(ours), show(theirs));
    return QString();
}

} // namespace ClipperReferee
