#pragma once

#include "curves/CurveNode.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/PictureTracing.h"

#include <QImage>

#include <vector>

class ObjStreamReader;

// The outlines kind: base curves drawn from the brightness of the source picture under the form.
// Type 0 starts random walks, denser in dark parts, that turn toward darker pixels and brighten
// what they pass; type 1 traces the closed level contours of the blue channel at falling levels.
// Any other type draws nothing. The engraving passes then run over the curves as over any kind's.
//
// Threads: generate runs on the render thread and checks the render's cancel flag between walks
// and contours; it also leaves the walks' overlay picture in imageCache, which the vertex-array
// builder (render thread) clears. The setters run on the GUI thread and only raise dirty flags.
class AutoWireFrameStrokesTemplateData : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001107u;
    static constexpr quint32 AngleId = 0x11000002u;
    static constexpr quint32 DispersionId = 0x11000004u;
    static constexpr quint32 DetailingId = 0x1100000eu;
    static constexpr quint32 SmoothnessId = 0x1100000fu;
    static constexpr quint32 ClearingLevelId = 0x11000010u;
    static constexpr quint32 DepthId = 0x11000039u;
    static constexpr quint32 OutlinesTypeId = 0x11000057u;

    static constexpr double ClearingScale = 2.83;
    // A walk raster at most four times the working image and never above this many pixels (a
    // detailing above 100 comes from a file alone; the walks' cost grows with the raster's
    // pixels, each drawn for a seed, whatever the budgets).
    static constexpr double MaxWalkScale = 2.0;
    static constexpr qint64 MaxWalkPixels = qint64(16) << 20;
    // Neither side of a scaled walk raster or of the overlay passes this.
    static constexpr double MaxScaledSide = 32767.0;
    // The overlay of painted walks is three times the working image, within this many pixels.
    static constexpr qint64 MaxOverlayPixels = qint64(16) << 20;
    // Level contours keep their line within this many picture pixels with fewer nodes.
    static constexpr double ChordTolerance = 0.25;
    static constexpr double MaxChord = 4.0;
    // Walks end after depth × 100 nodes; depth is held to this.
    static constexpr int MaxDepth = 10000;
    // Walks keep at most this many nodes in all, below the node budget: walking, smoothing,
    // refitting and painting cost about ten microseconds a kept node, and this holds an A4 page of
    // a photograph to a few seconds.
    static constexpr qint64 MaxWalkNodes = PictureTracing::MaxTracedNodes / 3;
    // The walks' steps, kept or not, are held to this many: a walk costs by its steps (smoothed,
    // refitted and painted), and a straight one on black refits its hundreds to a few nodes.
    static constexpr qint64 MaxWalkSteps = qint64(3) << 19;
    // Every this many seeds one steps ahead of the walks to foretell their steps; past this many
    // times the step budget foretold, the walks go thinned out without walking the budget first.
    static constexpr int ProbeStride = 32;
    static constexpr double ProbeMargin = 4.0;

    AutoWireFrameStrokesTemplateData();
    ~AutoWireFrameStrokesTemplateData() override;

    static vxGraphics create();
    static AutoWireFrameStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new AutoWireFrameStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void prepare(StrokesRenderContext &context) override;
    void generate(StrokesRenderContext &context) override { generateOutlines(context); }

    void generateOutlines(StrokesRenderContext &context);
    // Both generators leave their curves, in working-image pixels, in `out`; false when the
    // render was cancelled meanwhile.
    bool walkStrokes(const QImage &image, StrokesRenderContext &context, QVector<vxGraphics> &out);
    bool traceLevels(const QImage &image, StrokesRenderContext &context, QVector<vxGraphics> &out);
    // The levels type 1 traces, from the first down: 255 − uplimit falling by 101 − detailing (at
    // least 1) while it is at least 257 − downlimit, and always the first.
    QVector<int> levels() const;
    // The copy of `image` binarised at `level` as 8-bit grey: 0 below it, 255 from it on, with
    // a border of 255.
    static void binarizeLevel(const QImage &image, int level, QImage &out);
    // Where Qt's nearest-pixel scaling of a side of `from` pixels to `to` takes each pixel from
    // (along a column when `vertical`), read off a line of pixels numbered by their place: the
    // walks build their raster of one byte a pixel from these, and it is the raster that scaling
    // the whole picture made, pixel for pixel. Empty when the line cannot be made.
    static std::vector<int> nearestSources(int from, int to, bool vertical);
    // Drops the nodes of a smoothed contour that lie within `tolerance` of the chord that
    // replaces them, in one pass: from each kept node a wedge of the directions that keep every
    // passed node within the tolerance narrows with each node, and the run ends where the next
    // node leaves it or turns back, or the chord grows past `maxChord` (a long chord next to a
    // turn would bow the spline through the kept nodes outward). A level contour has a node at
    // every pixel edge, most of them on nearly straight stretches once smoothed; the kept ones
    // hold the same line within a fraction of a pixel, with a sixth of the nodes to map and draw.
    static void dropNodesAlongChords(CurveNodeList &nodes, double tolerance, double maxChord);

    double base_x0 = 0.0;
    double base_y0 = 0.0;
    double base_x1 = 0.0;
    double base_y1 = 0.0;
    qint32 detailing = 90;
    qint32 smoothness = 10;
    qint32 clearing_level = 10;
    qint32 depth = 1;
    double dispersion = 0.0;
    double angle = 45.0;
    qint32 outline_type = 0;
    bool mask_gen = false;

    // The level contours keep at most this many nodes: each is a spline node, which the form
    // maps to a cubic piece of three.
    static constexpr qint64 MaxLevelNodes = PictureTracing::MaxTracedNodes / 3;
    // The walks along the pixels' edges at all levels, specks included, are held to this many
    // steps: a picture of noise has a contour round nearly every pixel at every level. A step
    // costs some twenty nanoseconds; an A4 photograph at 300 dpi walks a third of these at the
    // default detailing.
    static constexpr qint64 MaxLevelSteps = qint64(3) << 23;
    // Levels are left out once the levels still to trace look this much larger than what is left
    // of the budget: a picture within it, or a little over, traces every level.
    static constexpr double LevelSkipMargin = 1.25;

    // The most nodes one generation keeps in all (memory stays bounded on a picture of noise).
    qint64 nodeBudget = MaxLevelNodes;
    // Set when a generation was broken off by a cancelled render: the next render starts again.
    bool generationBroken = false;
    // Curves made at each level by the last type 1 generation and the nodes they kept in all,
    // for the log, the tests and the benchmarks; the steps are those walked in all, by either
    // type, whether their nodes were kept or not.
    QVector<int> lastLevelCounts;
    // The levels the last type 1 generation traced: all of them unless the picture asked for
    // more nodes than the budget.
    QVector<int> lastTracedLevels;
    qint64 lastNodeCount = 0;
    qint64 lastStepCount = 0;
};
