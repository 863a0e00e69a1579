#include "project/ClipboardFormat.h"

#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/XmlDomLoad.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QDomElement>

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
        }
        QDomElement element;
        writeGraphicsObject(written, element, typeNameOf(object), document, &context);
        root.appendChild(element);
        // The folded copy is written and nobody else holds it.
        if (written != object)
            written->dispose();
    }
    return document.toByteArray(1);
}

ReadResult read(const QByteArray &bytes, QVector<vxGraphics> &out)
{
    if (bytes.size() > maxBytes)
        return ReadResult::NotXml;
    QDomDocument document;
    if (!loadXmlDocument(bytes, document, false))
        return ReadResult::NotXml;
    const QDomElement root = document.firstChildElement(RootTag);
    if (root.isNull())
        return ReadResult::NoRoot;
    XmlIoContext context;
    for (QDomElement element = root.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const vxGraphics object = readGraphicsObject(element, &context);
        if (!isPastableKind(object)) {
            // Its children hold it by their parent links: dropping the handle frees nothing.
            if (object)
                object->dispose();
            continue;
        }
        GraphicsData::setSelected(object, false);
        out.append(object);
    }
    return ReadResult::Read;
}

} // namespace ClipboardFormat
