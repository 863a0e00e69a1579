#include "model/XmlDomWrite.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

// What QDom asks of the stream's codec for each character it writes into a value: a character
// the codec cannot encode becomes a character reference.
bool utf8Encodes(QChar c)
{
    static const QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    return codec->canEncode(c);
}

void appendHexReference(QByteArray &out, ushort code)
{
    out += "&#x";
    out += QByteArray::number(code, 16);
    out += ';';
}

// One UTF-16 unit that is not a surrogate, as UTF-8.
void appendUtf8(QByteArray &out, ushort u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

bool isSurrogate(ushort u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

// A name or raw text, as QString::toUtf8 would give it; false on a surrogate.
bool appendRaw(QByteArray &out, const QString &text)
{
    const ushort *u = text.utf16();
    const int size = text.size();
    int run = 0;
    for (; run < size && u[run] < 0x80; ++run) {
    }
    if (run == size) {
        // The common case: ASCII throughout.
        const int at = out.size();
        // QByteArray::resize allocates the size asked for and no more: a text that grew by a
        // block of strokes at a time was copied whole for each.
        if (out.capacity() < at + size)
            out.reserve(
                std::max(at + size, int(std::min<qint64>(qint64(out.capacity()) * 2,
                                                         std::numeric_limits<int>::max() - 32))));
        out.resize(at + size);
        char *o = out.data() + at;
        for (int i = 0; i < size; ++i)
            o[i] = char(u[i]);
        return true;
    }
    for (int i = 0; i < size; ++i) {
        if (isSurrogate(u[i]))
            return false;
    }
    for (int i = 0; i < size; ++i)
        appendUtf8(out, u[i]);
    return true;
}

// QDom's escaping of attribute values (quotes, attribute value normalisation) and of text
// (quotes only outside an element, carriage returns). False on a surrogate.
bool appendEscaped(QByteArray &out, const QString &text, bool quotes, bool normalise, bool eols)
{
    const ushort *u = text.utf16();
    const int size = text.size();
    const int start = out.size();
    for (int i = 0; i < size; ++i) {
        const ushort c = u[i];
        switch (c) {
        case '<':
            out += "&lt;";
            continue;
        case '&':
            out += "&amp;";
            continue;
        case '"':
            if (quotes) {
                out += "&quot;";
                continue;
            }
            break;
        case '>':
            // Only "]]>" is escaped, looking at what was written of this value.
            if (out.size() - start >= 2 && out.at(out.size() - 1) == ']' &&
                out.at(out.size() - 2) == ']') {
                out += "&gt;";
                continue;
            }
            break;
        case 0x9:
        case 0xA:
        case 0xD:
            if (normalise || (eols && c == 0xD)) {
                appendHexReference(out, c);
                continue;
            }
            break;
        default:
            break;
        }
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (isSurrogate(c))
            return false;
        if (utf8Encodes(QChar(c)))
            appendUtf8(out, c);
        else
            appendHexReference(out, c);
    }
    return true;
}

void appendIndent(QByteArray &out, int depth, int indent)
{
    if (indent >= 1)
        out.append(depth * indent, ' ');
}

bool appendNode(QByteArray &out, const QDomNode &node, int depth, int indent);

bool appendChildren(QByteArray &out, const QDomNode &parent, int depth, int indent)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!appendNode(out, child, depth, indent))
            return false;
    }
    return true;
}

bool appendElement(QByteArray &out, const QDomElement &element, int depth, int indent)
{
    if (!element.namespaceURI().isNull())
        return false;
    const QDomNode previous = element.previousSibling();
    const QDomNode next = element.nextSibling();
    if (!(!previous.isNull() && previous.isText()))
        appendIndent(out, depth, indent);
    const QString name = element.tagName();
    out += '<';
    if (!appendRaw(out, name))
        return false;
    const QDomNamedNodeMap attributes = element.attributes();
    const int count = attributes.count();
    for (int i = 0; i < count; ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (!attribute.namespaceURI().isNull())
            return false;
        out += ' ';
        if (!appendRaw(out, attribute.name()))
            return false;
        out += "=\"";
        if (!appendEscaped(out, attribute.value(), true, true, false))
            return false;
        out += '"';
    }
    const QDomNode first = element.firstChild();
    if (!first.isNull()) {
        out += '>';
        if (!first.isText() && indent != -1)
            out += '\n';
        if (!appendChildren(out, element, depth + 1, indent))
            return false;
        if (!element.lastChild().isText())
            appendIndent(out, depth, indent);
        out += "</";
        appendRaw(out, name);
        out += '>';
    } else {
        out += "/>";
    }
    if (!(!next.isNull() && next.isText()) && indent != -1)
        out += '\n';
    return true;
}

bool appendNode(QByteArray &out, const QDomNode &node, int depth, int indent)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        return appendElement(out, node.toElement(), depth, indent);
    case QDomNode::CDATASectionNode:
        out += "<![CDATA[";
        if (!appendRaw(out, node.nodeValue()))
            return false;
        out += "]]>";
        return true;
    case QDomNode::TextNode: {
        const QDomNode parent = node.parentNode();
        return appendEscaped(out, node.nodeValue(), !(!parent.isNull() && parent.isElement()),
                             false, true);
    }
    case QDomNode::CommentNode: {
        const QDomNode previous = node.previousSibling();
        const QDomNode next = node.nextSibling();
        if (!(!previous.isNull() && previous.isText()))
            appendIndent(out, depth, indent);
        const QString value = node.nodeValue();
        out += "<!--";
        if (!appendRaw(out, value))
            return false;
        if (value.endsWith(QLatin1Char('-')))
            out += ' ';
        out += "-->";
        if (!(!next.isNull() && next.isText()))
            out += '\n';
        return true;
    }
    case QDomNode::ProcessingInstructionNode:
        // The XML declaration may name another encoding: left to Qt.
        if (node.nodeName() == QLatin1String("xml"))
            return false;
        out += "<?";
        if (!appendRaw(out, node.nodeName()))
            return false;
        out += ' ';
        if (!appendRaw(out, node.nodeValue()))
            return false;
        out += "?>\n";
        return true;
    default:
        return false;
    }
}

} // namespace

void appendXmlNodeBytes(QByteArray &out, const QDomNode &node, int indent)
{
    const int size = out.size();
    if (appendNode(out, node, 1, indent))
        return;
    out.truncate(size);
    // Qt's printing of a node starts at the same depth; the document's printing sets the codec
    // that decides which characters become references.
    QString text;
    {
        QTextStream stream(&text);
        stream.setCodec("UTF-8");
        node.save(stream, indent);
    }
    out += text.toUtf8();
}

QByteArray xmlDocumentBytes(const QDomDocument &document, int indent)
{
    QByteArray out;
    if (document.doctype().name().isEmpty() && appendChildren(out, document, 0, indent))
        return out;
    return document.toByteArray(indent);
}
