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
