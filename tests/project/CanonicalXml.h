#pragma once

#include "model/GraphicsGroupData.h"
#include "model/XmlObjectIo.h"
#include "project/UndoSnapshot.h"

#include <QDomDocument>
#include <QHash>
#include <QStringList>

#include <algorithm>

// The document as the project file holds it, in a form two states can be compared in byte for
// byte: pictures written, the "selected" flags left out (undo puts selections back by its own
// rules), object ids renumbered in document order and attributes in name order (QDom's own order
// changes from process to process).
namespace canonical {

inline QString escaped(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return text;
}

inline QString renumbered(const QString &id, QHash<QString, int> &ids)
{
    auto it = ids.find(id);
    if (it == ids.end())
        it = ids.insert(id, ids.size() + 1);
    return QString::number(it.value());
}

inline void write(const QDomNode &node, QHash<QString, int> &ids, QString &out)
{
    if (node.isText() || node.isCDATASection()) {
        out += escaped(node.nodeValue());
        return;
    }
    if (!node.isElement())
        return;
    const QDomElement element = node.toElement();
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names.append(attributes.item(i).nodeName());
    std::sort(names.begin(), names.end());
    // Ids are numbered as the elements come, so that a renumbered copy compares equal.
    QHash<QString, QString> values;
    for (const QString &name : qAsConst(names)) {
        QString value = element.attribute(name);
        if (name == QLatin1String("object_id") || name == QLatin1String("href_id"))
            value = renumbered(value, ids);
        values.insert(name, value);
    }
    out += QLatin1Char('<') + element.tagName();
    for (const QString &name : qAsConst(names)) {
        if (name == QLatin1String("selected"))
            continue;
        out += QLatin1Char(' ') + name + QLatin1String("=\"") + escaped(values.value(name)) +
               QLatin1Char('"');
    }
    out += QLatin1Char('>');
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        write(child, ids, out);
    out += QLatin1String("</") + element.tagName() + QLatin1String(">\n");
}

} // namespace canonical

inline QString canonicalXml(const vxGraphics &document)
{
    // Objects that have no number yet get one now, so that a number a command gave an object on
    // its way does not show as a difference.
    for (const vxGraphics &object : subtreeObjects(document))
        object->ensureObjectId();
    QDomDocument dom;
    QDomElement root = dom.createElement(QStringLiteral("Project"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("2.0.1"));
    dom.appendChild(root);
    XmlIoContext context;
    QDomElement element;
    writeGraphicsObject(document, element, QStringLiteral("Document"), dom, &context);
    root.appendChild(element);
    QHash<QString, int> ids;
    QString out;
    canonical::write(root, ids, out);
    return out;
}
