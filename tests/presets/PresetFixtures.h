#pragma once

#include "model/GraphicsGroupData.h"
#include "model/XmlObjectIo.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>

// A linear template with its own spacing and angle.
inline vxGraphics makeLinear(double interval, double angle)
{
    const vxGraphics templ = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData::of(templ)->interval = interval;
    LinearStrokesTemplateData::of(templ)->angle = angle;
    return templ;
}

// A plain group holding the objects (as a strokes group holds its templates, parent set).
inline vxGraphics groupHolding(const QVector<vxGraphics> &objects)
{
    const vxGraphics group = GraphicsGroupData::create(objects);
    group.as<GraphicsGroupData>()->setChildrenParent(group);
    return group;
}

inline vxGraphics presetOfTwoLinears()
{
    registerPresetKinds();
    const vxGraphics group = groupHolding({makeLinear(2.0, 0.0), makeLinear(3.5, 60.0)});
    const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
    group->dispose();
    return preset;
}

inline QDomDocument readDom(const QString &fileName)
{
    QDomDocument document;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        document.setContent(&file);
    return document;
}

// The element as text with object ids numbered in order of appearance (ids come from a
// process-wide counter, so two writers in different processes number differently), and with
// the text of "ImageData" elements left out when asked.
inline void canonicalise(QDomElement element, QHash<QString, QString> &ids, bool dropImageData)
{
    for (const char *name : {"object_id", "href_id"}) {
        const QString attribute = QString::fromLatin1(name);
        if (!element.hasAttribute(attribute))
            continue;
        const QString id = element.attribute(attribute);
        if (!ids.contains(id))
            ids.insert(id, QString::number(ids.size() + 1));
        element.setAttribute(attribute, ids.value(id));
    }
    if (dropImageData && element.tagName() == QLatin1String("ImageData")) {
        while (element.hasChildNodes())
            element.removeChild(element.firstChild());
        return;
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        canonicalise(child, ids, dropImageData);
}

inline QString canonicalText(const QDomElement &element, bool dropImageData)
{
    QDomDocument copy;
    QDomElement root = copy.importNode(element, true).toElement();
    copy.appendChild(root);
    QHash<QString, QString> ids;
    canonicalise(root, ids, dropImageData);
    return copy.toString(1);
}

// The object's own XML, written with a fresh default context.
inline QString xmlOf(const vxGraphics &object)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("x"));
    XmlIoContext context;
    object->writeXml(element, document, &context);
    return canonicalText(element, false);
}
