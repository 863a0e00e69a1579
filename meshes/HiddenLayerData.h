#pragma once

#include "model/LrSectionData.h"
#include "model/VeilmarkProjectData.h"

#include <QImage>

#include <mutex>

// A section layer that hides a picture in engraving lines. Its strokes sample a page-sized copy of
// the hidden picture, blurred by `blur`: two line templates (T1 and the switchable T2) in the free
// mesh "Background" and one (T3) in the free mesh "Validation".
//
// It lives with the free meshes, since it is made of them and of linear templates. The GUI thread
// owns every field; the render thread calls samplingPict, which makes the page copy once under
// its own lock.
class HiddenLayerData : public LrSectionData
{
public:
    static constexpr quint32 Code = 0x01000187u;

    HiddenLayerData();
    ~HiddenLayerData() override;

    // A new layer over the composite picture with the hidden picture as its child; the
    // parameters come from the record, or the layer's defaults (defaults()) without one. Values
    // out of range are clamped.
    static vxGraphics create(const vxGraphics &compositePict, const vxGraphics &hiddenPict,
                             const VeilmarkProjectData *record = nullptr);
    static HiddenLayerData *of(const vxGraphics &object);
    // The parameters of a layer made without a record.
    static VeilmarkProjectData defaults();

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new HiddenLayerData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    void postUpdate() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;
    vxGraphics samplingPict() const override;

    // The parameter setters. Each marks the touched template and the layer changed.
    static void setInterval(const vxGraphics &layer, double value);
    static void setAngle(const vxGraphics &layer, double degrees);
    static void setThickness(const vxGraphics &layer, double value);
    static void setConvex(const vxGraphics &layer, double rise);
    static void setValidationThickness(const vxGraphics &layer, double value);
    static void setSmoothness(const vxGraphics &layer, int value);
    static void setSmoothThickness(const vxGraphics &layer, int value);
    static void setBlur(const vxGraphics &layer, int radius);
    static void setExtSwitchedOn(const vxGraphics &layer, bool on);
    static void setExtAngle(const vxGraphics &layer, double degrees);
    static void setExtThickness(const vxGraphics &layer, double value);
    static void setExtThreshold(const vxGraphics &layer, int value);
    static void setExtTrembling(const vxGraphics &layer, double rise);

    const vxGraphics &hiddenPicture() const { return hiddenPict; }
    const QImage &unblurredImage() const { return unblurred; }
    const vxGraphics &background() const { return backgroundGroup; }
    const vxGraphics &validation() const { return validationGroup; }
    const vxGraphics &t1() const { return templ1; }
    const vxGraphics &t2() const { return templ2; }
    const vxGraphics &t3() const { return templ3; }
    int blurRadius() const { return blur; }

    static constexpr int MaxBlur = 100;

private:
    // Finds the groups and templates among the children after a read.
    void findParts();
    // The page picture's rectangle, where the validation group lies.
    QRectF pagePlace() const;

    vxGraphics hiddenPict;
    QImage unblurred;
    vxGraphics backgroundGroup;
    vxGraphics validationGroup;
    vxGraphics templ1;
    vxGraphics templ2;
    vxGraphics templ3;
    int blur = 10;
    mutable std::mutex processedLock;
};
