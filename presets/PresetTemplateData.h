#pragma once

#include "model/GraphicsBaseData.h"

#include <QImage>
#include <QList>

// A named, reusable set of stroke templates with a preview picture. The template group belongs to
// the preset alone: whatever enters it is a copy and whatever leaves it is a copy, so an edit on
// either side never reaches the other.
//
// GUI thread only; the preview renders on the calling thread.
class PresetTemplateData : public GraphicsBaseData
{
public:
    static constexpr quint32 Code = 0x01000112u;
    // The side of the largest preview picture a file may bring; a bigger one is not decoded and
    // the preset renders its own preview instead.
    static constexpr int MaxStoredPreviewSide = 4096;

    PresetTemplateData();
    // Copies of the strokes templates among the group's children, in child order.
    explicit PresetTemplateData(const vxGraphics &group);
    ~PresetTemplateData() override;

    static vxGraphics create();
    static vPresetTemplate createFromTemplates(const vxGraphics &group);
    // The preset behind a handle, null for anything else.
    static PresetTemplateData *fromHandle(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new PresetTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    void dispose() override;
    QRectF boundingRect() const override { return QRectF(0, 0, 100, 100); }
    // The preset's templates rendered over a gradient from black at the top left to white at the
    // bottom right, on a form of an eighth of the size in points.
    QImage renderPreview(const QSize &size, const PaintContext &context) override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;

    // New, unparented copies of the templates, in order.
    QList<vxGraphics> cloneTemplates() const;
    // The preview becomes a new picture of the unscaled image. The preset is not marked changed.
    void setPreviewImage(const QImage &image);
    // The template group itself, for readers that only look (its children are the preset's own).
    const vxGraphics &templateGroup() const { return templates; }

    // The same operations on the preset behind a handle; a handle without a preset gives an
    // empty list, does nothing, or gives the shared empty picture.
    static QList<vxGraphics> cloneTemplates(const vPresetTemplate &preset);
    static void setPreviewImage(const vPresetTemplate &preset, const QImage &image);
    // The stored preview, or the shared empty picture when there is none; never renders.
    static vxGraphics previewIconOf(const vPresetTemplate &preset);

private:
    // Drops the group's links back to the preset's templates and lets go of them.
    void releaseTemplates();

    vxGraphics templates;
};
