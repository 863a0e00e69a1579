#include "model/XmlDomLoad.h"

#include "model/WorkerThreads.h"

#include <QBuffer>
#include <QDomDocument>
#include <QIODevice>
#include <QString>
#include <QPair>
#include <QVector>
#include <QXmlStreamReader>

#include <vector>

namespace {

QString parseErrorText(qint64 line, qint64 column, const QString &what)
{
    return QStringLiteral("Parse error at line %1, column %2:\n%3").arg(line).arg(column).arg(what);
}

// Where the root's children lie in the text, in characters of the decoded text, as the
// streaming pass meets them; whether something in the text ties a piece of it to the rest.
struct ChildRanges
{
    QString rootName;
    QVector<QPair<qint64, qint64>> ranges;
    QVector<QByteArray> names;
    bool standAlone = true;
};

// The streaming pass: it holds one element's attributes at a time, so it runs in constant memory
// and linear time whatever the file is.
bool checkShape(QXmlStreamReader &reader, QString &message, ChildRanges *children = nullptr)
{
    using namespace XmlDomLimits;
    int depth = 0;
    qint64 treeBytes = 0;
    qint64 tokenStart = 0;
    while (!reader.atEnd()) {
        if (children)
            tokenStart = reader.characterOffset();
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth) {
                message = QStringLiteral("Elements nest deeper than %1 levels (line %2).")
                              .arg(maxDepth)
                              .arg(reader.lineNumber());
                return false;
            }
            treeBytes += elementBytes + attributeBytes * reader.attributes().size();
            if (children && depth == 1)
                children->rootName = reader.name().toString();
            else if (children && depth == 2) {
                children->ranges.append({tokenStart, -1});
                children->names.append(reader.qualifiedName().toUtf8());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (children && depth == 2 && !children->ranges.isEmpty())
                children->ranges.last().second = reader.characterOffset();
            --depth;
            break;
        case QXmlStreamReader::StartDocument:
            // Only UTF-8 text is cut by its bytes.
            if (children && !reader.documentEncoding().isEmpty()
                && reader.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive))
                children->standAlone = false;
            break;
        case QXmlStreamReader::DTD:
            // Entities declared here may be used inside a child.
            if (children)
                children->standAlone = false;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace between elements makes no node.
            if (!reader.isWhitespace())
                treeBytes += textBytes;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            treeBytes += textBytes;
            break;
        default:
            break;
        }
        if (treeBytes > maxTreeBytes) {
            message = QStringLiteral("The file holds more elements than can be read (line %1).")
                          .arg(reader.lineNumber());
            return false;
        }
    }
    if (reader.hasError()) {
        message = parseErrorText(reader.lineNumber(), reader.columnNumber(), reader.errorString());
        return false;
    }
    return true;
}

} // namespace

bool loadXmlDocument(QIODevice &device, QDomDocument &document, bool namespaceProcessing,
                     QString *message)
{
    document = QDomDocument();
    QString reason;
    const qint64 start = device.pos();
    {
        QXmlStreamReader reader(&device);
        reader.setNamespaceProcessing(namespaceProcessing);
        if (!checkShape(reader, reason)) {
            if (message)
                *message = reason;
            return false;
        }
    }
    if (!device.seek(start)) {
        if (message)
            *message =
                QStringLiteral("The file cannot be read twice: %1").arg(device.errorString());
        return false;
    }
    // Parsed from the stream: the text never stands in memory whole beside its tree.
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(namespaceProcessing);
    int line = 0;
    int column = 0;
    if (!document.setContent(&reader, namespaceProcessing, &reason, &line, &column)) {
        document = QDomDocument();
        if (message)
            *message = parseErrorText(line, column, reason);
        return false;
    }
    return true;
}

bool loadXmlDocument(const QByteArray &bytes, QDomDocument &document, bool namespaceProcessing,
                     QString *message)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return loadXmlDocument(buffer, document, namespaceProcessing, message);
}

namespace {

// Byte offsets of the ranges in UTF-8 text, counted as the reader counts characters (UTF-16
// units); false when a range does not start and end on an element of the text.
bool byteRanges(const QByteArray &bytes, ChildRanges &children)
{
    qint64 units = 0;
    int at = 0;
    const int size = bytes.size();
    const auto *text = reinterpret_cast<const uchar *>(bytes.constData());
    const auto advanceTo = [&](qint64 wanted) {
        while (at < size && units < wanted) {
            const uchar b = text[at++];
            if (b < 0x80) {
                ++units;
                continue;
            }
            if ((b & 0xC0) != 0x80)
                units += b >= 0xF0 ? 2 : 1;
            while (at < size && (text[at] & 0xC0) == 0x80)
                ++at;
        }
        return units == wanted;
    };
    for (int i = 0; i < children.ranges.size(); ++i) {
        QPair<qint64, qint64> &range = children.ranges[i];
        if (range.second < range.first || !advanceTo(range.first))
            return false;
        // The reader may have taken the start tag's '<' before it reports where the tag began.
        const int start = at < size ? bytes.lastIndexOf('<', at) : -1;
        if (!advanceTo(range.second) || start < 0 || at <= start || bytes.at(at - 1) != '>')
            return false;
        const QByteArray &name = children.names.at(i);
        if (bytes.mid(start + 1, name.size()) != name)
            return false;
        range = {start, at};
    }
    return true;
}

bool parsePiece(const QByteArray &piece, QDomDocument &document)
{
    QXmlStreamReader reader(piece);
    reader.setNamespaceProcessing(false);
    return document.setContent(&reader, false);
}

} // namespace

bool loadXmlRootChildren(const QByteArray &bytes, QString &rootName, int ahead,
                         const std::function<void(const QVector<QDomElement> &)> &handOver,
                         QString *message)
{
    rootName.clear();
    ChildRanges children;
    QString reason;
    {
        QXmlStreamReader reader(bytes);
        reader.setNamespaceProcessing(false);
        if (!checkShape(reader, reason, &children)) {
            if (message)
                *message = reason;
            return false;
        }
    }
    // Offsets count the characters after a byte-order mark, if the reader counts it at all.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        children.standAlone = false;
    if (!children.standAlone || !byteRanges(bytes, children)) {
        QDomDocument document;
        if (!loadXmlDocument(bytes, document, false, message))
            return false;
        const QDomElement root = document.documentElement();
        rootName = root.tagName();
        QVector<QDomElement> all;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            all.append(e);
        if (!all.isEmpty())
            handOver(all);
        return true;
    }
    rootName = children.rootName;
    ahead = std::max(1, ahead);
    for (int first = 0; first < children.ranges.size(); first += ahead) {
        const int count = std::min(ahead, int(children.ranges.size()) - first);
        std::vector<QDomDocument> documents(count);
        std::vector<char> parsed(count, 0);
        WorkerThreads::forEachShared(count, [&](int i) {
            const QPair<qint64, qint64> &range = children.ranges.at(first + i);
            parsed[i] = parsePiece(
                QByteArray::fromRawData(bytes.constData() + range.first,
                                        int(range.second - range.first)),
                documents[i]);
        });
        // A piece that parsed as part of the whole parses alone; one that does not is left out
        // as the reader leaves out an element it cannot read.
        QVector<QDomElement> batch;
        for (int i = 0; i < count; ++i) {
            if (parsed[i])
                batch.append(documents[i].documentElement());
        }
        if (!batch.isEmpty())
            handOver(batch);
    }
    return true;
}
