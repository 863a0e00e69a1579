#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QTransform>

#include <algorithm>
#include <vector>

class QPainter;

// Fills the outlines of a thumbnail's strokes (an icon's, a few hundred pixels a side) into a
// premultiplied picture by their exact area coverage, as the raster engine's antialiased
// even-odd fill does, without the engine's cost for each shape: a thumbnail of a page holds
// thousands of strokes thinner than a pixel, and the engine's set-up for each of them cost far
// more than the pixels they touch.
//
// Each shape is laid over the ones before it as if painted on its own (coverage a + b − ab where
// two share a pixel), and a template's shapes reach the picture in its colour when the template
// is flushed, as painting each shape in turn would leave them. One raster serves one paint call
// on its thread.
class CoverageRaster
{
public:
    CoverageRaster() = default;
    CoverageRaster(const CoverageRaster &) = delete;
    CoverageRaster &operator=(const CoverageRaster &) = delete;
    ~CoverageRaster();

    // Whether the raster can stand in for the painter: a premultiplied picture painted with
    // antialiasing, no clip, source-over at full opacity and an affine transform. Takes the
    // painter's picture and transform when it can.
    bool begin(QPainter &painter);
    bool active() const { return image != nullptr; }

    // One closed shape in the painter's coordinates, laid over the template's coverage.
    void fillPolygon(const QPointF *points, int count);
    // The template's coverage painted in `colour` (opaque) into the picture, and cleared.
    void flush(QRgb colour);

    // A stroke narrower than a pixel is laid down as the area it covers in each pixel (a box
    // filter) rather than by its exact edges: one lane (a column the stroke runs across, or a
    // row it runs down) at a time, its cross-section spread over the pixels it reaches.
    QPointF toPicture(const QPointF &p) const
    {
        return QPointF(toDevice.m11() * p.x() + toDevice.m21() * p.y() + toDevice.dx(),
                       toDevice.m12() * p.x() + toDevice.m22() * p.y() + toDevice.dy());
    }
    double pictureWidth() const { return width; }
    double pictureHeight() const { return height; }
    // One lane's cross-section [centre − extent/2, centre + extent/2] over `fraction` of its
    // breadth, laid over the template's coverage: the inner loop of thin strokes, kept inline.
    void layCrossSection(bool across, int lane, double fraction, double centre, double extent)
    {
        const int cellsAcross = across ? height : width;
        const double from = std::max(0.0, centre - 0.5 * extent);
        const double to = std::min(double(cellsAcross), centre + 0.5 * extent);
        if (!(from < to) || lane < 0 || lane >= (across ? width : height))
            return;
        const int first = int(from);
        const int last = std::min(cellsAcross - 1, int(to));
        const size_t step = across ? size_t(width) : 1;
        float *cover = coverage + (across ? size_t(first) * size_t(width) + size_t(lane)
                                          : size_t(lane) * size_t(width) + size_t(first));
        for (int c = first; c <= last; ++c, cover += step) {
            const double covered = std::min(to, c + 1.0) - std::max(from, double(c));
            const float share = float(std::min(1.0, fraction * covered));
            if (share > 0.0f)
                *cover += share * (1.0f - *cover);
        }
        if (across) {
            left = std::min(left, lane);
            right = std::max(right, lane);
            top = std::min(top, first);
            bottom = std::max(bottom, last);
        } else {
            top = std::min(top, lane);
            bottom = std::max(bottom, lane);
            left = std::min(left, first);
            right = std::max(right, last);
        }
    }

    // A straight stroke narrower than a pixel, its lanes from `start` to `end` (positions along
    // the lanes' axis, within the picture) laid as layCrossSection would lay each. The centre of
    // a lane's cross-section is centreAt0 + centreStep · m, m the middle of the lane's part
    // [f0, f1], moved by the shift and as long as the extent that `laneWidth(f0, f1, m, shift,
    // extent)` gives; an extent must not pass 1.5 cells (a pixel's width slanted by 45°): each
    // cross-section writes three cells, by nothing those it does not reach, instead of a branch
    // for each.
    template <class LaneWidth>
    void layThinLine(bool across, double start, double end, double centreAt0, double centreStep,
                     LaneWidth laneWidth)
    {
        const int lanes = across ? width : height;
        const int cellsAcross = across ? height : width;
        start = std::max(start, 0.0);
        end = std::min(end, double(lanes));
        if (!(start < end))
            return;
        const size_t laneStride = across ? 1 : size_t(width);
        const size_t step = across ? size_t(width) : 1;
        const double cellLimit = cellsAcross;
        int lowest = cellsAcross;
        int highest = -1;
        const int firstLane = int(start);
        int lane = firstLane;
        for (; lane < end; ++lane) {
            const double f0 = std::max(start, double(lane));
            const double f1 = std::min(end, lane + 1.0);
            const double middle = 0.5 * (f0 + f1);
            double shift = 0.0;
            double extent = 0.0;
            laneWidth(f0, f1, middle, shift, extent);
            const double centre = centreAt0 + centreStep * middle + shift;
            const double from = std::max(0.0, centre - 0.5 * extent);
            const double to = std::min(cellLimit, centre + 0.5 * extent);
            if (!(from < to))
                continue;
            const int first = int(from);
            const double c = first;
            const double fraction = f1 - f0;
            const float s0 = float(fraction * (std::min(to, c + 1.0) - from));
            const float s1 = float(fraction * std::max(0.0, std::min(to, c + 2.0) - (c + 1.0)));
            const float s2 = float(fraction * std::max(0.0, to - (c + 2.0)));
            // Cells past the picture's last row lie in the buffer's margin.
            float *cover = coverage + size_t(lane) * laneStride + size_t(first) * step;
            cover[0] += s0 * (1.0f - cover[0]);
            cover[step] += s1 * (1.0f - cover[step]);
            cover[2 * step] += s2 * (1.0f - cover[2 * step]);
            lowest = std::min(lowest, first);
            highest = std::max(highest, first);
        }
        if (highest < 0)
            return;
        const int lastLane = lane - 1;
        highest = std::min(highest + 2, cellsAcross - 1);
        if (across) {
            left = std::min(left, firstLane);
            right = std::max(right, lastLane);
            top = std::min(top, lowest);
            bottom = std::max(bottom, highest);
        } else {
            top = std::min(top, firstLane);
            bottom = std::max(bottom, lastLane);
            left = std::min(left, lowest);
            right = std::max(right, highest);
        }
    }

private:
    void addLine(double x0, double y0, double x1, double y1);
    void addClampedLine(double x0, double y0, double x1, double y1);
    void touch(int y, int from, int to);
    void resolveShape();

    QImage *image = nullptr;
    QTransform toDevice;
    int width = 0;
    int height = 0;
    struct Buffers
    {
        std::vector<float> cells;
        std::vector<float> coverage;
        std::vector<int> rowFirst;
        std::vector<int> rowLast;
    };
    static Buffers &buffers();

    // Signed area a shape's edges leave in each cell, one row of width + 2 per pixel row; the
    // running sum along a row is the shape's winding coverage there.
    float *cells = nullptr;
    // Per row, the first and last cell a shape touched (first > last: none).
    int *rowFirst = nullptr;
    int *rowLast = nullptr;
    int shapeTop = 0;
    int shapeBottom = -1;
    // The template's coverage so far, 0 … 1 a pixel, and the rectangle it reaches.
    float *coverage = nullptr;
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};
