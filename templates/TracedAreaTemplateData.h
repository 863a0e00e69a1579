#pragma once

#include "strokes/StrokesTemplateData.h"

#include <QImage>

class ObjStreamReader;

// The traced-area kind: the parts of the source picture under the form whose darkness lies in
// the continuity window become filled areas. Outer contours carry the stroke colour, holes run
// the other way round and are white, and the template draws and exports all of them as one
// compound path, so that a hole stays empty whatever colour the areas get later.
//
// Threads: generate runs on the render thread and checks the render's cancel flag after every
// contour; the setters run on the GUI thread and only raise dirty flags.
class TracedAreaTemplateData : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001109u;
    static constexpr quint32 DetailingId = 0x1100000eu;
    static constexpr quint32 SmoothnessId = 0x1100000fu;
    static constexpr quint32 ClearingLevelId = 0x11000010u;
    // Clearing levels are millimetres, compared with working-image pixels.
    static constexpr double ClearingScale = 2.83;
    // Contours are fitted this closely.
    static constexpr double FitTolerance = 0.1;

    TracedAreaTemplateData();
    ~TracedAreaTemplateData() override;

    static vxGraphics create();
    static TracedAreaTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new TracedAreaTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void prepare(StrokesRenderContext &context) override;
    void generate(StrokesRenderContext &context) override { traceArea(context); }
    void invalidate(int level) override;

    void traceArea(StrokesRenderContext &context);

    // Which working-image pixels the group's raster mask hides.
    struct RasterMask;
    // Marks the pixels of `image` (32-bit, in place) inside the darkness window black and the
    // others blue, then whitens the border. With a raster mask, hidden pixels are outside and
    // `invert_cont` selects the pixels outside the window instead of those inside.
    void thresholdImage(QImage &image, const RasterMask *mask = nullptr) const;

    double base_x0 = 0.0;
    double base_y0 = 0.0;
    double base_x1 = 0.0;
    double base_y1 = 0.0;
    qint32 detailing = 1;
    qint32 smoothness = 1;
    bool mask_gen = false;
    qint32 clearing_level = 1;

    // Set when a trace was broken off by a cancelled render: the next render traces again.
    bool traceBroken = false;
    // Counts of the last trace, for the log and the tests.
    int lastOuterCount = 0;
    int lastHoleCount = 0;
};
