#pragma once

#include "model/LrWorkingData.h"
#include "model/MaskCurveList.h"

// A layer that brings the picture the strokes below it take their brightness from. Sections nest;
// one without its own picture samples the picture of the section around it, and the document's
// model samples the document's composite page picture.
//
// Everything here is read by the render and preview threads and written by the GUI thread only.
class LrSectionData : public LrWorkingData, public MaskCurveList
{
public:
    LrSectionData();
    ~LrSectionData() override;

    static vxGraphics create();
    static vxGraphics create(const QString &caption);

    quint32 classId() const override { return 0x01000182u; }
    GraphicsData *newInstance() const override { return new LrSectionData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;
    bool readStream(ObjStreamReader &reader) override;
    QRectF boundingRect() const override;
    bool hitTest(const QPointF &point, HitRecord &record) override;
    void setTransform(const QTransform &transform) override;
    bool descendsOnHitTest() const override { return true; }
    void draw(DrawContext &context) override;
    void paint(QPainter &painter, const PaintContext &context) override;
    bool previewIcon(vxGraphics &icon, const PaintContext &context) override;

    // The own source picture, or with inherit the one of the enclosing section or the document.
    virtual vxGraphics sourcePict(bool inherit) const;
    // What the renderer samples: the processed picture when there is one.
    virtual vxGraphics samplingPict() const;

    void maskChanged() override;

    const vxGraphics &ownSourcePict() const { return sourcePicture; }
    const vxGraphics &processedPict() const { return processedPicture; }
    double resolution() const { return dpi; }

    static void setSourcePict(const vxGraphics &section, const vxGraphics &picture);
    static void setProcessedPict(const vxGraphics &section, const vxGraphics &picture);
    static bool sourcePict(const vxGraphics &section, vxGraphics &out, bool inherit);
    static bool samplingPict(const vxGraphics &section, vxGraphics &out);
    static bool isTransparent(const vxGraphics &section);
    static void setTransparent(const vxGraphics &section, bool value);
    static bool fusionOfTemplates(const vxGraphics &section);
    static void setFusionOfTemplates(const vxGraphics &section, bool value);
    static bool hasVectorMask(const vxGraphics &section);
    static MaskCurveList *vectorMask(const vxGraphics &section);

    // Property id that asks for the resolution of the sampled picture.
    static constexpr quint32 DpiPropertyId = 14;

protected:
    // The number of passes of a section with fusion of templates over its content: one per
    // template level, and one when nothing below has templates, so that such content still shows.
    int fusionPasses();
    // Shades the area around the mask curves and outlines them, for the canvas's second pass.
    void drawMaskOverlay(QPainter &painter, const DrawContext &context);

    vxGraphics sourcePicture;
    vxGraphics processedPicture;
    // Refreshed from the sampled picture whenever the resolution is asked for.
    mutable double dpi = 0.0;
    bool is_transparent = false;
    bool fusion_of_templates = false;
};

// Makes every free mesh below the visited object render again from scratch.
class NeedAllRenderSetter : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;
};
