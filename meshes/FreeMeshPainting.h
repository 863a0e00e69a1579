#pragma once

#include "meshes/CoverageRaster.h"
#include "meshes/MeshStrokeSampler.h"
#include "model/GraphicsBaseData.h"

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

class QPainter;
class QPainterPath;
class StrokesTemplateData;

namespace MeshStroke {
// Steps per segment of a stroke drawn along its centre line: one per unit of mean segment length
// (at least 10), times the canvas's pixels per point, and ten times that unless fast; capped.
int paintStepsPerSegment(double length, int segments, double pixelsPerPoint, bool fast);
} // namespace MeshStroke

// Paints the strokes of a free mesh's templates with a painter, mirroring the PostScript writer:
// the same grouping, the same outlines of variable-width strokes, as polygons instead of fitted
// curves. One painter serves one paint call on its thread; it reads the strokes only.
class MeshStrokePainter
{
public:
    MeshStrokePainter(QPainter &painter, const PaintContext &context);

    void paintTemplate(const vxGraphics &templ);
    void paintSeparateStrokes(const vxGraphics &templ, const QColor &colour);
    // All strokes as one path filled by the winding rule.
    void paintCompoundStrokes(const vxGraphics &templ, const QColor &colour);
    void paintStroke(const StrokesTemplateData &templ, const CurveData &stroke,
                     const QColor &colour);
    void paintFilledOutline(const CurveData &stroke, bool roundedCaps);
    void paintNodePolygon(const CurveData &curve);
    // A stroke without width function: its visible stretches along the centre line, as wide as
    // the template's base width.
    void paintCentreLine(const CurveData &stroke, const QColor &colour, double width,
                         bool roundCaps, int steps);

private:
    static void addStrokePath(const CurveData &stroke, QPainterPath &path);
    void fillInPieces(bool ring, double deviceScale);
    // Paints the outlines the coverage raster holds, before the painter draws anything else.
    void flushRaster();
    // The side points of a visible interval for a thumbnail, `spacing` page units apart along the
    // stroke across segment joins, into `back` (left) and `front` (right); the length walked.
    double walkThumbnailInterval(double a, double b, double spacing);
    // The walk itself: `sample(segment, u, normal, straight)` at each point, until it says stop.
    template <class Visit>
    double walkThumbnail(double a, double b, double spacing, Visit sample);
    // A visible interval of straight segments laid into the coverage raster as a stroke
    // narrower than a pixel; false, with nothing laid, where it bends or is wider somewhere.
    bool thinStraightInterval(double a, double b, bool caps, double deviceScale);
    // The centre (page units) and half width of a thumbnail sample.
    QPointF thumbnailCentre(int segment, double u, const QPointF &straightNormal, bool straight,
                            QPointF &normal, double &half);
    void addThumbnailSample(int segment, double u, const QPointF &straightNormal, bool straight);
    template <class Cap>
    void thumbnailCaps(double a, double b, Cap cap);

    QPainter &painter;
    const PaintContext &context;
    // The picture painted into, null on other devices: strokes wholly outside it are passed over.
    QRectF area;
    double ppp = 1.0;
    double ppmm = 1.0;
    MeshStroke::Sampler sampler;
    QVector<QPointF> left;
    QVector<QPointF> right;
    QVector<QPointF> front;
    QVector<QPointF> back;
    QVector<QPointF> polygon;
    CoverageRaster raster;
    // A thin stroke's lanes, read before any is laid: a stroke wider somewhere is drawn by its
    // outline instead.
    struct ThinLane
    {
        bool across;
        int index;
        double fraction;
        double centre;
        double extent;
    };
    std::vector<ThinLane> thinLanes;
    QColor rasterColour;
    // The width parameter of the last thumbnail sample, for reading ahead.
    double lastWidthParameter = 0.0;
};
