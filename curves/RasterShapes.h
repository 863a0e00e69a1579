#pragma once

#include "model/vxGraphics.h"

#include <QPoint>
#include <QSizeF>
#include <QVector>

#include <vector>

class ScanlinesIntf;

// Raster operations that turn a drawing into contour lines: the drawn pixels of a 32-bit
// scan-line image are binarised, each pixel gets its distance from them (square, hexagonal or
// round measure), and the lines of equal distance at a regular step are followed and refitted as
// curves. They work in place on the image's rows; words are read as unsigned 32-bit values, and
// 0xFFFFFFFF means "no distance". Images of another depth are left alone.
namespace RasterShapes {

constexpr quint32 Unset = 0xFFFFFFFFu;
constexpr int MaxRadius = 25;
// The largest image the contour generator asks for: beyond it the scale shrinks.
constexpr qint64 MaxPixels = qint64(1) << 24;

// Every word becomes 0 when its low 24 bits equal the key, else Unset.
void binariseByColour(ScanlinesIntf &image, quint32 key);
// Distance counting each of the eight neighbours one step (square contours).
void cityBlockDistanceMap(ScanlinesIntf &image, quint32 key);
// Distance on a grid whose odd rows sit half a pixel over (hexagonal contours).
void chamferDistanceMap(ScanlinesIntf &image, quint32 key);
// Rounded Euclidean distance from a table of offsets up to `radius` (clamped to 1 … 25); a frame
// of radius + 1 pixels stays Unset, and pixels never reached read 4294967.
void distanceMapByRadius(ScanlinesIntf &image, int radius, quint32 key);

// Follows lines of equal value. Visited pixels are marked in a map of its own, so no pixel
// value can be mistaken for the mark and no walk comes back over its own pixels.
class IsoLineTracer
{
public:
    explicit IsoLineTracer(ScanlinesIntf &image);

    bool valid() const { return !rows.empty(); }
    // One line of equal value from (x, y); false when it yields fewer than two points. A line
    // that ends within a Manhattan distance under 5 of its start gets the start again.
    bool followIsoLine(int x, int y, QVector<QPoint> &points);
    bool visited(int x, int y) const { return marks[size_t(y) * size_t(w) + size_t(x)] != 0; }
    void mark(int x, int y, bool on) { marks[size_t(y) * size_t(w) + size_t(x)] = on ? 1 : 0; }
    quint32 at(int x, int y) const { return rows[size_t(y)][x]; }

    int w = 0;
    int h = 0;
    std::vector<quint32 *> rows;
    std::vector<quint8> marks;
};

// Appends one refitted curve (pixel coordinates) per line of equal distance d with
// (d + v) mod m = 0, each smoothed over `window` nodes. m ≤ 0 gives no curves.
void traceRegionContours(QVector<vxGraphics> &out, ScanlinesIntf &image, int m, int v,
                         int window);

// Pixels per point for an image that covers `size` points at `wanted` pixels per point, one
// pixel wider and higher than the scaled size, holding at most `maxPixels` pixels. Distances
// measured on the image scale with it, so steps given in points stay steps in points.
double cappedPixelsPerPoint(const QSizeF &size, double wanted = 10.0,
                            qint64 maxPixels = MaxPixels);

} // namespace RasterShapes
