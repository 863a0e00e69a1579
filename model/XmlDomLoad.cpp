#include "model/XmlDomLoad.h"

#include <QBuffer>
#include <QDomDocument>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

namespace {

QString parseErrorText(qint64 line, qint64 column, const QString &what)
{
    return QStringLiteral("Parse error at line %1, column %2:\n%3").arg(line).arg(column).arg(what);
}

// The streaming pass: it holds one element's attributes at a time, so it runs in constant memory
// and linear time whatever the file is.
bool checkShape(QXmlStreamReader &reader, QString &message)
{
    using namespace XmlDomLimits;
    int depth = 0;
    qint64 treeBytes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth) {
                message = QStringLiteral("Elements nest deeper than %1 levels (line %2).")
                              .arg(maxDepth)
                              .arg(reader.lineNumber());
                return false;
            }
            treeBytes += elementBytes + attributeBytes * reader.attributes().size();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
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
