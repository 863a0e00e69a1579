#include "model/XmlObjectIo.h"

#include "model/AppLog.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlDomLoad.h"

#include <QDomCDATASection>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

namespace {

constexpr int maxReadDepth = 256;

bool readFlag(const QDomElement &element, const QString &name, const QString &defaultValue)
{
    return element.attribute(name, defaultValue).toInt(nullptr, 10) != 0;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// True when target is root or lies anywhere below it. Objects shared through "href_id" make the
// tree a graph in which a path count can double per level, so each object is looked at once.
bool subtreeContains(const vxGraphics &root, const GraphicsData *target,
                     QSet<const GraphicsData *> &visited)
{
    if (root.data() == target)
        return true;
    const GraphicsGroupData *group = groupOf(root);
    if (!group || visited.contains(group))
        return false;
    visited.insert(group);
    for (const vxGraphics &child : group->childList()) {
        if (child && subtreeContains(child, target, visited))
            return true;
    }
    return false;
}

bool subtreeContains(const vxGraphics &root, const GraphicsData *target)
{
    QSet<const GraphicsData *> visited;
    return subtreeContains(root, target, visited);
}

} // namespace

XmlIoContext::~XmlIoContext()
{
    // The id map is the context's own bookkeeping, not a holder of the result.
    objects.clear();
    madeObjects.release(ReadObjectsRecord::Outcome::Succeeded);
}

void XmlIoContext::pushOptions()
{
    optionStack.append(qint32(compressCurves | (writeRendered << 8) | (writePictures << 16)
                              | (quint32(writePreviewIcons) << 24)));
}

void XmlIoContext::popOptions()
{
    if (optionStack.isEmpty())
        return;
    const quint32 saved = quint32(optionStack.takeLast());
    compressCurves = quint8(saved & 0xff);
    writeRendered = quint8((saved >> 8) & 0xff);
    writePictures = quint8((saved >> 16) & 0xff);
    writePreviewIcons = quint8((saved >> 24) & 0xff);
}

void GraphicsData::writeAttributes(QDomElement &element) const
{
    if (object_id != 0)
        element.setAttribute(QStringLiteral("object_id"), object_id);
    element.setAttribute(QStringLiteral("type"), classId());
    if (!caption.isEmpty())
        element.setAttribute(QStringLiteral("caption"), caption);
    element.setAttribute(QStringLiteral("selected"), flagText(selected));
    element.setAttribute(QStringLiteral("locked"), flagText(locked));
    element.setAttribute(QStringLiteral("visible"), flagText(visible));
    element.setAttribute(QStringLiteral("expanded"), flagText(expanded));
    if (!editable)
        element.setAttribute(QStringLiteral("editable"), QStringLiteral("0"));
}

void GraphicsData::writeXml(QDomElement &element, QDomDocument &, XmlIoContext *)
{
    writeAttributes(element);
}

bool GraphicsData::readXml(const QDomElement &element, XmlIoContext *)
{
    caption = element.attribute(QStringLiteral("caption"));
    selected = readFlag(element, QStringLiteral("selected"), QStringLiteral("0"));
    locked = readFlag(element, QStringLiteral("locked"), QStringLiteral("0"));
    visible = readFlag(element, QStringLiteral("visible"), QStringLiteral("1"));
    expanded = readFlag(element, QStringLiteral("expanded"), QStringLiteral("0"));
    editable = readFlag(element, QStringLiteral("editable"), QStringLiteral("1"));
    // A read object is never part of the selection, and the first update pass after a load
    // post-updates it without asking.
    selected = false;
    updateState = UpdateUpdated;
    return true;
}

void GraphicsBaseData::writeXml(QDomElement &element, QDomDocument &document,
                                XmlIoContext *context)
{
    GraphicsData::writeXml(element, document, context);
    if (!objectTransform.isIdentity()) {
        QDomElement t = document.createElement(QStringLiteral("Transform"));
        const QTransform &m = objectTransform;
        t.setAttribute(QStringLiteral("m11"), m.m11());
        t.setAttribute(QStringLiteral("m12"), m.m12());
        t.setAttribute(QStringLiteral("m13"), m.m13());
        t.setAttribute(QStringLiteral("m21"), m.m21());
        t.setAttribute(QStringLiteral("m22"), m.m22());
        t.setAttribute(QStringLiteral("m23"), m.m23());
        t.setAttribute(QStringLiteral("m31"), m.m31());
        t.setAttribute(QStringLiteral("m32"), m.m32());
        t.setAttribute(QStringLiteral("m33"), m.m33());
        element.appendChild(t);
    }
    if (context && context->writePreviewIcons && previewIconHandle) {
        XmlIoContext iconContext;
        iconContext.compressCurves = 1;
        QDomElement icon = document.createElement(QStringLiteral("PreviewIcon"));
        previewIconHandle->writeXml(icon, document, &iconContext);
        element.appendChild(icon);
    }
    if (!variants.isEmpty()) {
        QDomElement formData = document.createElement(QStringLiteral("form_data"));
        for (auto it = variants.constBegin(); it != variants.constEnd(); ++it) {
            QDomElement data = document.createElement(QStringLiteral("data"));
            data.setAttribute(QStringLiteral("data_id"), it.key());
            data.appendChild(document.createCDATASection(it.value().toString()));
            formData.appendChild(data);
        }
        element.appendChild(formData);
    }
}

bool GraphicsBaseData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsData::readXml(element, context))
        return false;

    const QDomElement t = element.firstChildElement(QStringLiteral("Transform"));
    if (t.isNull() || !t.hasAttributes()) {
        objectTransform.reset();
    } else {
        auto m = [&t](const char *name) { return t.attribute(QLatin1String(name)).toDouble(); };
        objectTransform = QTransform(m("m11"), m("m12"), m("m13"), m("m21"), m("m22"),
                                     m("m23"), m("m31"), m("m32"), m("m33"));
    }

    const QDomElement icon = element.firstChildElement(QStringLiteral("PreviewIcon"));
    if (!icon.isNull() && icon.hasAttributes()) {
        // Icons are drawn and scaled as pictures: another object in their place is a damaged
        // file, and the icon is cleared as after a failed read. An icon is made again from its
        // object, so one that does not decode is not worth keeping.
        const vxGraphics read = readGraphicsObject(icon, context);
        previewIconHandle = isPictData(read) && !PictData::isUndecoded(read) ? read : vxGraphics();
    }

    variants.clear();
    const QDomElement formData = element.firstChildElement(QStringLiteral("form_data"));
    if (!formData.isNull()) {
        for (QDomElement data = formData.firstChildElement(QStringLiteral("data"));
             !data.isNull(); data = data.nextSiblingElement()) {
            const quint32 id = data.attribute(QStringLiteral("data_id")).toUInt();
            variants.insert(id, QVariant(data.text()));
        }
    }
    return true;
}

void GraphicsGroupData::writeXml(QDomElement &element, QDomDocument &document,
                                 XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);
    QDomElement objects = document.createElement(QStringLiteral("Objects"));
    element.appendChild(objects);
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child)
            continue;
        QDomElement childElement;
        writeObjectReference(child, childElement, typeNameOf(child), document, context, false);
        objects.appendChild(childElement);
    }
}

// Groups may share children ("href_id"), so a walk over a tree can visit an object more than
// once. A child that would make one walk over a group longer than this is left out.
static constexpr qint64 MaxWalkSize = qint64(1) << 24;

bool GraphicsGroupData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsBaseData::readXml(element, context))
        return false;
    // A group read again (an undo snapshot, or an id that a file repeats) may drop children.
    QVector<vxGraphics> previous = children;
    clear();
    const QDomElement objects = element.firstChildElement(QStringLiteral("Objects"));
    qint64 walk = 1;
    for (QDomElement childElement = objects.firstChildElement(); !childElement.isNull();
         childElement = childElement.nextSiblingElement()) {
        const vxGraphics child = readGraphicsObject(childElement, context);
        // A file may point a group at itself or at a group holding it: such a tree would never
        // end, so that child is left out.
        if (!child)
            continue;
        const qint64 childWalk = context ? context->walkSizes.value(child.data(), 1) : 1;
        if (walk + childWalk > MaxWalkSize)
            continue;
        if (subtreeContains(child, this)) {
            // Its children already point back at it; cut those links so that it is freed.
            if (isGroupFamily(child)) {
                for (const vxGraphics &grandChild : child.as<GraphicsGroupData>()->childList()) {
                    if (grandChild && grandChild.as<GraphicsBaseData>()->parent() == child)
                        GraphicsBaseData::setParent(grandChild, vxGraphics());
                }
            }
            continue;
        }
        children.append(child);
        walk += childWalk;
    }
    if (context)
        context->walkSizes.insert(this, walk);
    setChildrenParent(vxGraphics(this));
    for (vxGraphics &dropped : previous) {
        if (dropped && !children.contains(dropped))
            releaseDroppedChild(std::exchange(dropped, vxGraphics()), this);
    }
    markChanged();
    return true;
}

// A child that a re-read group no longer holds still points at the group, and a sub-tree points
// at its own root: unless something else holds it, it is taken apart so that it is freed.
void releaseDroppedChild(vxGraphics child, const GraphicsData *group)
{
    auto *base = child.as<GraphicsBaseData>();
    if (base->parent().data() == group)
        GraphicsBaseData::setParent(child, vxGraphics());
    int ownChildrenLinks = 0;
    if (isGroupFamily(child)) {
        for (const vxGraphics &grandChild : child.as<GraphicsGroupData>()->childList()) {
            if (grandChild && grandChild.as<GraphicsBaseData>()->parent() == child)
                ++ownChildrenLinks;
        }
    }
    // Our handle plus the parent links of its own children: nobody else has it.
    if (child->ref.loadRelaxed() == 1 + ownChildrenLinks)
        child->dispose();
}

void writeGraphicsObject(const vxGraphics &object, QDomElement &element, const QString &tag,
                         QDomDocument &document, XmlIoContext *context)
{
    element = document.createElement(tag);
    element.setAttribute(QStringLiteral("type"), object->classId());
    if (!context) {
        object->writeXml(element, document, nullptr);
        return;
    }
    const quint32 id = object->ensureObjectId();
    if (context->objects.contains(id)) {
        element.setAttribute(QStringLiteral("href_id"), id);
        return;
    }
    object->writeXml(element, document, context);
    context->objects.insert(id, object);
    context->reportWork(1);
}

void writeObjectReference(const vxGraphics &object, QDomElement &element, const QString &tag,
                          QDomDocument &document, XmlIoContext *context, bool assignId)
{
    if (assignId)
        object->ensureObjectId();
    writeGraphicsObject(object, element, tag, document, context);
}

vxGraphics readGraphicsObject(const QDomElement &element, XmlIoContext *context)
{
    bool ok = false;
    const int type = element.attribute(QStringLiteral("type"), QStringLiteral("-1")).toInt(&ok, 10);
    if (!ok || type < 0)
        return vxGraphics();

    if (element.hasAttribute(QStringLiteral("href_id"))) {
        const quint32 id = element.attribute(QStringLiteral("href_id")).toUInt(&ok, 10);
        if (!ok || !context)
            return vxGraphics();
        const vxGraphics object = context->objects.value(id);
        if (object && context->rereadReferenced)
            object->readXml(element, context);
        return object;
    }

    const quint32 id = element.attribute(QStringLiteral("object_id"), QStringLiteral("0"))
                           .toUInt(&ok, 10);
    if (!ok)
        return vxGraphics();
    if (context && context->readDepth >= maxReadDepth)
        return vxGraphics();

    vxGraphics object;
    if (id != 0 && context)
        object = context->objects.value(id);
    const bool isNew = !object;
    if (isNew)
        object = createGraphicsObjectForReading(quint32(type));
    if (!object)
        return vxGraphics();

    if (context)
        ++context->readDepth;
    const bool read = object->readXml(element, context);
    if (context)
        --context->readDepth;
    if (!read) {
        // What a failed read built may already point back at the object (children's parents,
        // a mesh's edges). With a context it is taken apart when the read ends, once it is
        // known which of its parts the result shares; without one, now.
        if (isNew && context)
            context->madeObjects.addFailed(object);
        else if (isNew)
            object->dispose();
        return vxGraphics();
    }
    if (isNew && context)
        context->madeObjects.add(object);
    if (isNew && id != 0 && context)
        context->objects.insert(id, object);
    return object;
}

bool GraphicsData::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        appendLog(QStringLiteral("Can't open file %1:\n%2.").arg(fileName, file.errorString()));
        return false;
    }
    QDomDocument document;
    QString message;
    if (!loadXmlDocument(file, document, true, &message)) {
        appendLog(QStringLiteral("Can't read file %1:\n%2").arg(fileName, message));
        return false;
    }
    XmlIoContext context;
    return readXml(document.documentElement(), &context);
}

bool GraphicsData::saveToFile(const QString &fileName, const QString &rootTag,
                              XmlIoContext *context)
{
    QDomDocument document;
    QDomElement root;
    writeGraphicsObject(vxGraphics(this), root, rootTag, document, context);
    document.appendChild(root);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        appendLog(QStringLiteral("Can't write file %1:\n%2.").arg(fileName, file.errorString()));
        return false;
    }
    QTextStream stream(&file);
    stream << document.toString(1);
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        appendLog(QStringLiteral("Can't write file %1:\n%2.").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

bool GraphicsData::saveToFile(const vxGraphics &object, const QString &fileName,
                              const QString &rootTag)
{
    XmlIoContext context;
    return object->saveToFile(fileName, rootTag, &context);
}

vxGraphics cloneObject(const vxGraphics &object)
{
    if (!object)
        return vxGraphics();
    QDomDocument document;
    QDomElement element;
    XmlIoContext writeContext;
    writeObjectReference(object, element, QStringLiteral("clone"), document, &writeContext, true);
    vxGraphics copy(object->newInstance());
    if (!copy)
        return vxGraphics();
    XmlIoContext readContext;
    copy->readXml(element, &readContext);
    return copy;
}

vxGraphics cloneObjectByType(const vxGraphics &object)
{
    if (!object)
        return vxGraphics();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Clone"));
    XmlIoContext writeContext;
    object->writeXml(element, document, &writeContext);
    XmlIoContext readContext;
    return readGraphicsObject(element, &readContext);
}
