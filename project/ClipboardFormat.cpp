#include "project/ClipboardFormat.h"

#include "curves/CurveData.h"
#include "curves/PreparedNodeBlocks.h"
#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/WorkerThreads.h"
#include "model/XmlDomLoad.h"
#include "model/XmlDomWrite.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>

#include <algorithm>

namespace ClipboardFormat {

namespace {

const QString RootTag = QStringLiteral("ClipboardData");

bool hasFamily(quint32 code, quint32 family)
{
    return (code & family) == family;
}

// Kinds that never sit inside a pasted object: whole documents and projects, the document's
// layer containers, galleries and preset packages, tools and canvas controls.
bool isForeignInside(quint32 code)
{
    switch (code) {
    case ClassIds::Document:
    case ClassIds::Project:
    case ClassIds::OrvexProject:
    case ClassIds::PresetsPackage:
    case ClassIds::Gallery:
    case ClassIds::Layer:
    case ClassIds::WorkingLayer:
    case ClassIds::OrvexLayer:
    case 0x01001003u: // transform frame
    case 0x01001004u: // curve control
    case 0x01001005u: // allocation marker
        return true;
    default:
        return (code & ClassIds::DocumentObject) == 0;
    }
}

class ForeignFinder : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        if (object && isForeignInside(object->classId())) {
            found = true;
            return true;
        }
        return false;
    }
    bool found = false;
};

bool isPastableTopKind(quint32 code)
{
    if (code == ClassIds::CurlMesh)
        return true;
    if (hasFamily(code, ClassIds::StrokesGroupFamily) || hasFamily(code, ClassIds::TemplateFamily) ||
        hasFamily(code, ClassIds::CurveFamily))
        return true;
    if (hasFamily(code, ClassIds::SectionFamily))
        return true;
    return code == ClassIds::Pict || code == ClassIds::BigPict;
}

// The rendered strokes under the objects and their width functions: a template writes its
// strokes deflated, and they are nearly all of a copy's text.
void collectRenderedStrokes(const vxGraphics &object, QSet<const GraphicsData *> &visited,
                            QVector<vxGraphics> &out)
{
    const GraphicsGroupData *group = groupOf(object);
    if (!group || visited.contains(group))
        return;
    visited.insert(group);
    const bool strokesHolder = isTemplate(object);
    for (const vxGraphics &child : group->childList()) {
        if (strokesHolder && isCurve(child)) {
            out.append(child);
            const vxGraphics &widths = child.as<CurveData>()->widthFunction();
            if (isCurve(widths))
                out.append(widths);
        } else if (child) {
            collectRenderedStrokes(child, visited, out);
        }
    }
}

} // namespace

bool isPastableKind(const vxGraphics &object)
{
    if (!object || !isPastableTopKind(object->classId()))
        return false;
    ForeignFinder finder;
    object->accept(&finder);
    return !finder.found;
}

QByteArray write(const QVector<vxGraphics> &objects, const QTransform &fold)
{
    QDomDocument document;
    QDomElement root = document.createElement(RootTag);
    document.appendChild(root);
    XmlIoContext context;
    context.compressCurves = 0;
    context.writeRendered = 1;
    context.writePictures = 0;
    context.writePreviewIcons = 0;
    context.writeTemplateCurves = 1;
    PreparedNodeBlocks prepared(&context);
    QSet<const GraphicsData *> visited;
    QVector<vxGraphics> strokes;
    QByteArray text;
    // The strokes of every object in one split (each split starts threads of its own), unless
    // each is written from a folded copy made just before.
    if (fold.isIdentity()) {
        for (const vxGraphics &object : objects)
            collectRenderedStrokes(object, visited, strokes);
        prepared.deflate(strokes);
    }
    for (const vxGraphics &object : objects) {
        if (!object)
            continue;
        vxGraphics written = object;
        if (!fold.isIdentity()) {
            // The same change the copy would make to the object when it passed the root's
            // transform down, made to a copy: the document is not touched outside a command.
            written = cloneObject(object);
            if (!written)
                continue;
            auto *base = written.as<GraphicsBaseData>();
            base->setTransform(base->transform() * fold);
            strokes.clear();
            collectRenderedStrokes(written, visited, strokes);
            prepared.deflate(strokes);
        }
        // Each object's tree is printed as soon as it is made and dropped: the trees of a page
        // take several times its text, and the text is the same as the whole tree's printing.
        QDomElement element;
        writeGraphicsObject(written, element, typeNameOf(object), document, &context);
        root.appendChild(element);
        if (text.isEmpty())
            text = "<" + RootTag.toUtf8() + ">\n";
        appendXmlNodeBytes(text, element, 1);
        root.removeChild(element);
        // The folded copy is written and nobody else holds it.
        if (written != object)
            written->dispose();
    }
    if (text.isEmpty())
        return xmlDocumentBytes(document, 1);
    text += "</" + RootTag.toUtf8() + ">\n";
    // The text grew by doubling: what it does not use goes back before it is kept.
    text.squeeze();
    return text;
}

ReadResult read(const QByteArray &bytes, QVector<vxGraphics> &out)
{
    if (bytes.size() > maxBytes)
        return ReadResult::NotXml;
    XmlIoContext context;
    QString rootName;
    // The forms of a page are read two at a time, each from a tree of its own: a tree of the
    // whole text takes six times the text, beside the objects read from it (four times the text
    // for a page of rendered strokes, whose nodes the text holds deflated). Each pair of trees
    // is parsed side by side and their strokes inflated on every worker thread.
    const bool wellFormed = loadXmlRootChildren(
        bytes, rootName, std::min(2, WorkerThreads::count()),
        [&](const QVector<QDomElement> &elements) {
            if (rootName != RootTag)
                return;
            PreparedNodeBlocks prepared(&context);
            prepared.inflate(elements);
            for (const QDomElement &element : elements) {
                const vxGraphics object = readGraphicsObject(element, &context);
                if (!isPastableKind(object)) {
                    // Its children hold it by their parent links: dropping the handle frees
                    // nothing.
                    if (object)
                        object->dispose();
                    continue;
                }
                GraphicsData::setSelected(object, false);
                out.append(object);
            }
        });
    if (!wellFormed)
        return ReadResult::NotXml;
    return rootName == RootTag ? ReadResult::Read : ReadResult::NoRoot;
}

} // namespace ClipboardFormat
