#include "presets/PresetTemplateData.h"

#include "meshes/FreeMeshData.h"
#include "model/AppLog.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/ImageTextsAside.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "model/vPluginsManager.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QDomDocument>
#include <QLinearGradient>
#include <QPainter>

#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The preview samples a picture of 8 pixels per point, so a 256-pixel preview covers a 32-point
// form.
constexpr int previewPixelsPerPoint = 8;
// Previews are thumbnails; a request beyond this is a caller's mistake, not a picture to make.
constexpr int maxPreviewSide = 8192;
// The highest sampling factor taken from a document: 7200 dpi.
constexpr int maxDocumentPixelsPerPoint = 100;

quint32 readBigEndian32(const unsigned char *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
           quint32(bytes[3]);
}

// The pixel size a stored preview's PNG header claims, read by inflating only the header of the
// "ImageData" text (Base64 of a 4-byte length and a zlib stream). False when the header cannot
// be read.
bool claimedPngSize(const QDomElement &imageData, QSize &size)
{
    const QByteArray compressed = QByteArray::fromBase64(ImageTextsAside::textOf(imageData));
    if (compressed.size() <= 4)
        return false;
    // The signature, then the IHDR chunk's length, type, width and height.
    unsigned char header[24];
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData() + 4));
    stream.avail_in = uInt(compressed.size() - 4);
    stream.next_out = header;
    stream.avail_out = sizeof header;
    int status = Z_OK;
    while (stream.avail_out > 0 && status == Z_OK)
        status = inflate(&stream, Z_NO_FLUSH);
    const bool complete = stream.avail_out == 0;
    inflateEnd(&stream);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!complete || memcmp(header, signature, 8) != 0 || memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    const quint32 w = readBigEndian32(header + 16);
    const quint32 h = readBigEndian32(header + 20);
    size = QSize(int(std::min<quint32>(w, INT_MAX)), int(std::min<quint32>(h, INT_MAX)));
    return true;
}

// True when the preset element's first "PreviewIcon" holds a picture whose PNG may be decoded.
bool storedPreviewAcceptable(const QDomElement &element)
{
    const QDomElement icon = element.firstChildElement(QStringLiteral("PreviewIcon"));
    if (icon.isNull() || !icon.hasAttributes())
        return true;
    const QDomElement imageData = icon.firstChildElement(QStringLiteral("ImageData"));
    if (imageData.isNull())
        return true;
    QSize size;
    if (!claimedPngSize(imageData, size))
        return false;
    return size.width() <= PresetTemplateData::MaxStoredPreviewSide &&
           size.height() <= PresetTemplateData::MaxStoredPreviewSide;
}

// A copy through XML of one template, nothing shared with the source; null when the factory
// cannot make its kind again.
vxGraphics copyTemplate(const vxGraphics &source, QDomDocument &document)
{
    QDomElement element = document.createElement(QStringLiteral("tmpl"));
    XmlIoContext writeContext;
    writeContext.compressCurves = 0;
    writeContext.writeRendered = 0;
    writeContext.writePictures = 0;
    writeContext.writePreviewIcons = 0;
    source->writeXml(element, document, &writeContext);
    XmlIoContext readContext;
    return readGraphicsObject(element, &readContext);
}

StrokesTemplateData *presetTemplateOf(const vxGraphics &object)
{
    return familyMember<StrokesTemplateData>(object, ClassIds::TemplateFamily);
}

// Samples per point of the installed document, as the render thread takes them; 1 without one.
int documentPixelsPerPoint()
{
    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    const vxGraphics document = link ? link->document() : vxGraphics();
    if (!document)
        return 1;
    const double factor = DocumentData::pixelsPerPoint(document);
    if (!(factor >= 1.0))
        return 1;
    return factor >= maxDocumentPixelsPerPoint ? maxDocumentPixelsPerPoint : int(factor);
}

} // namespace

PresetTemplateData::PresetTemplateData() : templates(GraphicsGroupData::create()) {}

PresetTemplateData::PresetTemplateData(const vxGraphics &group) : PresetTemplateData()
{
    const GraphicsGroupData *source = groupOf(group);
    if (!source)
        return;
    QDomDocument document(QStringLiteral("root"));
    auto *own = templates.as<GraphicsGroupData>();
    for (const vxGraphics &child : source->childList()) {
        if (!presetTemplateOf(child)) {
            appendLog(QStringLiteral("Preset: %1 is not a strokes template and is left out.")
                          .arg(GraphicsData::captionOf(child)));
            continue;
        }
        // Read back from its text, a kind nothing here can make comes back as the inert
        // stand-in kept for missing plug-ins: that is no copy a preset can render.
        const quint32 kind = child->classId();
        const bool makeable =
            isKnownTypeCode(kind) || vPluginsManager::instance()->pluginForType(kind);
        const vxGraphics copy = makeable ? copyTemplate(child, document) : vxGraphics();
        if (!presetTemplateOf(copy)) {
            appendLog(QStringLiteral("Preset: template %1 cannot be copied and is left out.")
                          .arg(GraphicsData::captionOf(child)));
            continue;
        }
        own->append(copy);
    }
}

PresetTemplateData::~PresetTemplateData()
{
    releaseTemplates();
}

vxGraphics PresetTemplateData::create()
{
    return vxGraphics(new PresetTemplateData);
}

vPresetTemplate PresetTemplateData::createFromTemplates(const vxGraphics &group)
{
    return vxGraphics(new PresetTemplateData(group));
}

PresetTemplateData *PresetTemplateData::fromHandle(const vxGraphics &object)
{
    if (!object || object->classId() != Code)
        return nullptr;
    return dynamic_cast<PresetTemplateData *>(object.data());
}

void PresetTemplateData::releaseTemplates()
{
    if (!templates)
        return;
    if (templates->ref.loadRelaxed() == 1) {
        auto *group = templates.as<GraphicsGroupData>();
        const QVector<vxGraphics> list = group->childList();
        group->clear();
        for (const vxGraphics &child : list) {
            if (child)
                releaseDroppedChild(child, group);
        }
    }
    templates.reset();
}

void PresetTemplateData::dispose()
{
    releaseTemplates();
    templates = GraphicsGroupData::create();
    GraphicsBaseData::dispose();
}

void PresetTemplateData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    GraphicsBaseData::forEachOwned(visit);
    visit(templates);
}

void PresetTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                  XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);
    QDomElement group = document.createElement(QStringLiteral("Templates"));
    templates->writeXml(group, document, context);
    element.appendChild(group);
    element.appendChild(document.createElement(QStringLiteral("PreviewIcon")));
}

bool PresetTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    bool baseRead = false;
    if (storedPreviewAcceptable(element)) {
        baseRead = GraphicsBaseData::readXml(element, context);
    } else {
        // The picture is left out of a copy of the element, so it is never decoded; the preset
        // renders its own preview when one is asked for.
        appendLog(QStringLiteral("Preset %1: the stored preview is damaged or larger than %2 "
                                 "pixels a side and is not read.")
                      .arg(element.attribute(QStringLiteral("caption")))
                      .arg(MaxStoredPreviewSide));
        QDomElement copy = element.cloneNode(true).toElement();
        copy.removeChild(copy.firstChildElement(QStringLiteral("PreviewIcon")));
        baseRead = GraphicsBaseData::readXml(copy, context);
        previewIconHandle.reset();
    }
    if (!baseRead)
        return false;

    releaseTemplates();
    templates = GraphicsGroupData::create();
    const QDomElement groupElement = element.firstChildElement(QStringLiteral("Templates"));
    if (groupElement.isNull())
        return true; // a preset without templates
    const vxGraphics read = readGraphicsObject(groupElement, context);
    GraphicsGroupData *group = groupOf(read);
    if (!group || read->classId() != ClassIds::Group) {
        appendLog(QStringLiteral("Preset %1: \"Templates\" is not a group of templates and is "
                                 "left out.")
                      .arg(caption));
        return true;
    }
    auto *own = templates.as<GraphicsGroupData>();
    for (const vxGraphics &child : group->childList()) {
        if (!child)
            continue;
        if (!presetTemplateOf(child)) {
            appendLog(QStringLiteral("Preset %1: %2 is not a strokes template and is left out.")
                          .arg(caption, typeNameOf(child)));
            continue;
        }
        // Templates of a preset point at no parent: the read group is not kept.
        if (child.as<GraphicsBaseData>()->parent() == read)
            GraphicsBaseData::setParent(child, vxGraphics());
        own->append(child);
    }
    return true;
}

QList<vxGraphics> PresetTemplateData::cloneTemplates() const
{
    QDomDocument document(QStringLiteral("clone"));
    QDomElement element = document.createElement(QStringLiteral("templates"));
    {
        XmlIoContext writeContext;
        templates->writeXml(element, document, &writeContext);
    }
    // The element carries the group's type code, so the read makes a plain group of new
    // templates.
    XmlIoContext readContext;
    const vxGraphics copy = readGraphicsObject(element, &readContext);
    QList<vxGraphics> result;
    GraphicsGroupData *group = groupOf(copy);
    if (!group)
        return result;
    for (const vxGraphics &child : group->childList()) {
        if (!presetTemplateOf(child))
            continue;
        if (child.as<GraphicsBaseData>()->parent() == copy)
            GraphicsBaseData::setParent(child, vxGraphics());
        result.append(child);
    }
    group->clear();
    return result;
}

void PresetTemplateData::setPreviewImage(const QImage &image)
{
    previewIconHandle = BigPictData::create(image, 1.0, 1.0);
}

QList<vxGraphics> PresetTemplateData::cloneTemplates(const vPresetTemplate &preset)
{
    const PresetTemplateData *data = fromHandle(preset);
    return data ? data->cloneTemplates() : QList<vxGraphics>();
}

void PresetTemplateData::setPreviewImage(const vPresetTemplate &preset, const QImage &image)
{
    if (PresetTemplateData *data = fromHandle(preset))
        data->setPreviewImage(image);
}

vxGraphics PresetTemplateData::previewIconOf(const vPresetTemplate &preset)
{
    vxGraphics icon;
    if (PresetTemplateData *data = fromHandle(preset))
        data->previewOrEmpty(icon);
    else
        GraphicsBaseData().previewOrEmpty(icon);
    return icon;
}

QImage PresetTemplateData::renderPreview(const QSize &size, const PaintContext &context)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || w > maxPreviewSide || h > maxPreviewSide)
        return QImage();

    QImage source(size, QImage::Format_ARGB32);
    source.fill(0xFF000000u);
    {
        QPainter painter(&source);
        QLinearGradient gradient(0, 0, w, h);
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, Qt::white);
        gradient.setSpread(QGradient::PadSpread);
        painter.setBrush(gradient);
        painter.drawRect(QRect(0, 0, w, h));
    }

    const QRectF form(0, 0, std::lround(w / double(previewPixelsPerPoint)),
                      std::lround(h / double(previewPixelsPerPoint)));
    vxGraphics mesh = FreeMeshData::create(form);
    auto *group = mesh.as<StrokesGroupData>();
    // Copies render, so the preset's own templates keep no strokes, no parent and no state of
    // this render.
    const QList<vxGraphics> copies = cloneTemplates();
    group->addTemplates(QVector<vxGraphics>(copies.begin(), copies.end()), false);

    StrokesRenderContext renderContext;
    renderContext.pixelsPerPoint = documentPixelsPerPoint();
    const vxGraphics picture = BigPictData::create(source, 1.0, 1.0);
    PictData::setResolution(picture, previewPixelsPerPoint);
    group->setSourcePicture(picture);
    renderContext.sourcePicture = picture;
    if (form.width() >= 1 && form.height() >= 1)
        group->render(renderContext);

    const QImage result = group->GraphicsBaseData::renderPreview(size, context);
    mesh->dispose();
    return result;
}
