#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QTransform>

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
