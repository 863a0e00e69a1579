#pragma once

#include "strokes/StrokesTemplateData.h"

#include <QDomDocument>
#include <QObject>
#include <QPixmap>
#include <QString>

class ICustomTemplatePlugin;
class ICustomTemplateObject;

// The template kind whose base curves a template plug-in computes: the plug-in's object draws
// painter paths for the template rect and the template turns them into source curves, which the
// engine lays on the form and runs through the passes like any other kind's.
//
// Threads: the QObject part lives on the GUI thread (a template made on a reader thread is moved
// there, so that the notifier's templateChanged reaches it); generate, and through it the
// object's generate and save, run on the render thread. The object is the plug-in's, which must
// tolerate both; the template gives it back through release() once, when it is destroyed.
class CustomTemplateData : public QObject, public StrokesTemplateData
{
    Q_OBJECT
public:
    static constexpr quint32 PluginEditor = 0x11000301u;
    // What one generate may hand over: a plug-in cannot make a render allocate without bound.
    static constexpr int MaxPathElements = 1000000;

    ~CustomTemplateData() override;

    static vxGraphics create(ICustomTemplatePlugin *plugin);
    static CustomTemplateData *of(const vxGraphics &object);
    // The template object behind a plug-in template's handle; null for anything else.
    static ICustomTemplateObject *templateObject(const vxGraphics &object);

    ICustomTemplatePlugin *plugin() const { return plug; }
    ICustomTemplateObject *object() const { return templObject; }
    QString objectData() const { return object_data; }

    quint32 classId() const override { return typeId; }
    GraphicsData *newInstance() const override;
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool update() override;
    QList<int> propertyIds() const override;
    QImage renderPreview(const QSize &size, const PaintContext &context) override;
    quint64 parameterSignature() const override;
    QPixmap icon() const override { return iconPixmap; }
    void generate(StrokesRenderContext &context) override;
    // A plug-in closes or leaves open each path by its own rule.
    bool keepsClosedFlags() const override { return true; }

    // Source curves from the object's paths over `rect` (origin (0, 0), in points).
    void generateFromPaths(const QRectF &rect);

private slots:
    void _template_changed();

private:
    CustomTemplateData();
    void bind(ICustomTemplatePlugin *plugin);

    ICustomTemplateObject *templObject = nullptr;
    QString object_data;
    quint32 typeId = 0;
    QPixmap iconPixmap;
    ICustomTemplatePlugin *plug = nullptr;
};

// What a plug-in template reads as while its plug-in is missing: it draws nothing and writes the
// element it was read from back unchanged, so that a save does not lose the template.
class PluginPlaceholderTemplateData : public StrokesTemplateData
{
public:
    explicit PluginPlaceholderTemplateData(quint32 typeId);
    static vxGraphics create(quint32 typeId);

    quint32 classId() const override { return typeId; }
    GraphicsData *newInstance() const override;
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    QList<int> propertyIds() const override { return {}; }
    quint64 parameterSignature() const override { return typeId; }
    void generate(StrokesRenderContext &) override {}

private:
    quint32 typeId;
    QDomDocument kept;
};
