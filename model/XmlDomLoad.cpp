#include "model/XmlDomLoad.h"

#include "model/WorkerThreads.h"

#include <QBuffer>
#include <QDomDocument>
#include <QIODevice>
#include <QString>
#include <QPair>
#include <QVector>
#include <QXmlStreamReader>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A child parsed on its own costs a document of its own, tens of microseconds however small it
// is: a root of a million empty children took 18 s cut and 2.6 s whole. Roots of more children
// than this are read whole (the tree's budget still bounds them).
constexpr int maxCutChildren = 4096;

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
    qint64 treeBytes = 0;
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
    if (children)
        children->treeBytes = treeBytes;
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

bool parsePiece(const QByteArray &piece, QDomDocument &document, QString *reason = nullptr,
                int *line = nullptr, int *column = nullptr)
{
    QXmlStreamReader reader(piece);
    reader.setNamespaceProcessing(false);
    return document.setContent(&reader, false, reason, line, column);
}

bool isXmlSpace(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// Where the root's children lie in UTF-8 text, found from its markup alone: the reader's pass
// over the whole text took longer than parsing its children side by side. The scan knows tags,
// quoted attribute values, comments, instructions and character sections, which is all a text
// cut this way may hold; anything else (a document type, another encoding, a byte-order mark,
// markup it cannot follow) makes it give up and the text goes the reader's way. What it
// checks of the children is their nesting, by names and depth, and the nodes their trees will
// take; whether each is well formed is left to its own parse, and the text around them to the
// reader (see loadXmlRootChildren).
struct MarkupScan
{
    QVector<QPair<int, int>> ranges; // bytes of each child, from its '<' past its last '>'
    qint64 childTreeBytes = 0;       // at most what the children's trees take
};

bool scanRootChildren(const QByteArray &bytes, MarkupScan &scan)
{
    using namespace XmlDomLimits;
    const char *const text = bytes.constData();
    const int size = bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    const auto find = [&](int from, const char *what) {
        const int at = bytes.indexOf(what, from);
        return at < 0 ? -1 : at + int(qstrlen(what));
    };
    const auto nameEnd = [&](int from) {
        while (from < size) {
            const uchar c = uchar(text[from]);
            if (isXmlSpace(c) || c == '>' || c == '/' || c == '=')
                break;
            ++from;
        }
        return from;
    };
    const auto skipSpace = [&](int from) {
        while (from < size && isXmlSpace(uchar(text[from])))
            ++from;
        return from;
    };
    std::vector<QPair<int, int>> open; // names of the elements the scan is inside
    open.reserve(64);
    bool rootClosed = false;
    int at = 0;
    while (at < size) {
        const auto *next =
            static_cast<const char *>(std::memchr(text + at, '<', size_t(size - at)));
        const int tag = next ? int(next - text) : size;
        if (open.size() >= 2) {
            int i = at;
            while (i < tag && isXmlSpace(uchar(text[i])))
                ++i;
            if (i < tag)
                scan.childTreeBytes += textBytes;
        }
        if (tag == size)
            break;
        if (tag + 1 >= size)
            return false;
        const uchar kind = uchar(text[tag + 1]);
        const bool inChild = open.size() >= 2;
        if (kind == '!') {
            if (bytes.mid(tag, 4) == "<!--")
                at = find(tag + 4, "-->");
            else if (bytes.mid(tag, 9) == "<![CDATA[")
                at = find(tag + 9, "]]>");
            else
                return false; // a document type, or not XML
            if (at < 0)
                return false;
            if (inChild)
                scan.childTreeBytes += textBytes;
        } else if (kind == '?') {
            at = find(tag + 2, "?>");
            if (at < 0)
                return false;
            if (tag == 0 && bytes.startsWith("<?xml") && size > 5 && isXmlSpace(uchar(text[5]))) {
                // Only UTF-8 text is cut by its bytes.
                const QByteArray declaration = bytes.left(at);
                const int encoding = declaration.indexOf("encoding");
                if (encoding >= 0) {
                    int i = skipSpace(encoding + 8);
                    if (i >= at || text[i] != '=')
                        return false;
                    i = skipSpace(i + 1);
                    if (i >= at || (text[i] != '"' && text[i] != '\''))
                        return false;
                    const int end = declaration.indexOf(text[i], i + 1);
                    if (end < 0 || declaration.mid(i + 1, end - i - 1).toUpper() != "UTF-8")
                        return false;
                }
            } else if (inChild) {
                scan.childTreeBytes += textBytes;
            }
        } else if (kind == '/') {
            const int end = nameEnd(tag + 2);
            const int close = skipSpace(end);
            if (open.empty() || close >= size || text[close] != '>')
                return false;
            const QPair<int, int> name = open.back();
            if (end - (tag + 2) != name.second ||
                std::memcmp(text + tag + 2, text + name.first, size_t(name.second)))
                return false;
            open.pop_back();
            at = close + 1;
            if (open.size() == 1)
                scan.ranges.last().second = at;
            else if (open.empty())
                rootClosed = true;
        } else if (isNameStart(kind)) {
            if (rootClosed || open.size() >= size_t(maxDepth))
                return false;
            const int end = nameEnd(tag + 1);
            int i = end;
            int attributes = 0;
            for (;;) {
                i = skipSpace(i);
                if (i >= size)
                    return false;
                if (text[i] == '>' || text[i] == '/')
                    break;
                const int attributeEnd = nameEnd(i);
                if (attributeEnd == i)
                    return false;
                i = skipSpace(attributeEnd);
                if (i >= size || text[i] != '=')
                    return false;
                i = skipSpace(i + 1);
                if (i >= size || (text[i] != '"' && text[i] != '\''))
                    return false;
                const auto *quote = static_cast<const char *>(
                    std::memchr(text + i + 1, text[i], size_t(size - i - 1)));
                if (!quote)
                    return false;
                i = int(quote - text) + 1;
                ++attributes;
            }
            const bool empty = text[i] == '/';
            if (empty && (i + 1 >= size || text[i + 1] != '>'))
                return false;
            at = i + (empty ? 2 : 1);
            if (!open.empty())
                scan.childTreeBytes += elementBytes + attributeBytes * attributes;
            if (open.size() == 1)
                scan.ranges.append({tag, empty ? at : -1});
            if (!empty)
                open.push_back({tag + 1, end - tag - 1});
            else if (open.empty())
                rootClosed = true;
        } else {
            return false;
        }
    }
    return rootClosed && open.empty();
}

// The text with each child cut out and an empty element in its place: the root, the text
// between and around the children, for the reader to check.
QByteArray withoutChildren(const QByteArray &bytes, const QVector<QPair<int, int>> &ranges)
{
    QByteArray out;
    int kept = bytes.size();
    for (const QPair<int, int> &range : ranges)
        kept -= range.second - range.first - 4;
    out.reserve(kept);
    int at = 0;
    for (const QPair<int, int> &range : ranges) {
        out.append(bytes.constData() + at, range.first - at);
        out.append("<a/>", 4);
        at = range.second;
    }
    out.append(bytes.constData() + at, bytes.size() - at);
    return out;
}

// The children of a text read whole, or cut by the reader's pass over it: the way of any text
// the scan cannot cut, and the one that words a refusal.
bool loadRootChildrenChecked(const QByteArray &bytes, QString &rootName, int ahead,
                             const std::function<void(const QVector<QDomElement> &)> &handOver,
                             QString *message)
{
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
    if (!children.standAlone || children.ranges.size() > maxCutChildren ||
        !byteRanges(bytes, children)) {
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

// The reader's words for a child that is not well formed, placed in the whole text.
QString childErrorText(const QByteArray &bytes, int start, int line, int column,
                       const QString &what)
{
    const QByteArray before = QByteArray::fromRawData(bytes.constData(), start);
    const int lineStart = before.lastIndexOf('\n') + 1;
    if (line <= 1)
        column += start - lineStart;
    return parseErrorText(before.count('\n') + line, column, what);
}

} // namespace

bool loadXmlRootChildren(const QByteArray &bytes, QString &rootName, int ahead,
                         const std::function<void(const QVector<QDomElement> &)> &handOver,
                         QString *message)
{
    using namespace XmlDomLimits;
    rootName.clear();
    // The text is well formed when the text around the children is, with an empty element in
    // each child's place, and each child is on its own: the scan put each cut on the markup of
    // a child of the root, and a child parsed alone is its element and nothing else the root
    // could not hold beside it. The depth and the size of the tree are known from the scan.
    MarkupScan scan;
    ChildRanges outside;
    QString reason;
    bool cut = scanRootChildren(bytes, scan);
    if (cut) {
        const QByteArray skeleton = withoutChildren(bytes, scan.ranges);
        QXmlStreamReader reader(skeleton);
        reader.setNamespaceProcessing(false);
        cut = checkShape(reader, reason, &outside) && outside.standAlone &&
              outside.ranges.size() == scan.ranges.size() &&
              outside.treeBytes + scan.childTreeBytes <= maxTreeBytes &&
              scan.ranges.size() <= maxCutChildren;
    }
    if (!cut)
        return loadRootChildrenChecked(bytes, rootName, ahead, handOver, message);
    rootName = outside.rootName;
    ahead = std::max(1, ahead);
    // While one child is handed over, the next ones are parsed on `ahead` threads of their own,
    // each into a tree of its own, at most `ahead` beyond the one handed over: the caller's work
    // on a child (reading objects from its tree, one after another) no longer leaves the parsing
    // idle, nor the parsing the caller, and no more than `ahead` + 1 trees stand at a time. The
    // same threads drop the trees handed over: freeing a form's tree costs a good part of what
    // reading the form does.
    struct Slot
    {
        QDomDocument document;
        bool ready = false;      // parsed, for the caller to take
        bool handedOver = false; // taken, its tree still to drop
        bool parsed = false;
        QString reason;
        int line = 0;
        int column = 0;
    };
    const int total = scan.ranges.size();
    std::vector<Slot> ring(size_t(ahead) + 1);
    std::mutex mutex;
    std::condition_variable changed;
    int nextToParse = 0;
    int handed = 0;
    bool stop = false;
    const auto slotToDrop = [&ring]() -> Slot * {
        for (Slot &slot : ring) {
            if (slot.handedOver)
                return &slot;
        }
        return nullptr;
    };
    const auto canParse = [&] {
        return !stop && nextToParse < total && nextToParse < handed + int(ring.size()) &&
               !ring[size_t(nextToParse) % ring.size()].handedOver;
    };
    const auto parseChildren = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || slotToDrop() || canParse(); });
            if (Slot *slot = slotToDrop()) {
                QDomDocument tree = slot->document;
                slot->document = QDomDocument();
                slot->handedOver = false;
                changed.notify_all();
                lock.unlock();
                tree = QDomDocument();
                lock.lock();
                continue;
            }
            if (!canParse())
                return; // stopped, with nothing left to drop
            const int index = nextToParse++;
            Slot &slot = ring[size_t(index) % ring.size()];
            lock.unlock();
            const QPair<int, int> &range = scan.ranges.at(index);
            const bool parsed = parsePiece(
                QByteArray::fromRawData(bytes.constData() + range.first,
                                        range.second - range.first),
                slot.document, &slot.reason, &slot.line, &slot.column);
            lock.lock();
            slot.parsed = parsed;
            slot.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> parsers;
    for (int i = 0; i < std::min(ahead, total); ++i)
        parsers.emplace_back(parseChildren);
    bool wellFormed = true;
    for (int index = 0; index < total; ++index) {
        Slot &slot = ring[size_t(index) % ring.size()];
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&slot] { return slot.ready; });
        }
        if (!slot.parsed) {
            if (message)
                *message = childErrorText(bytes, scan.ranges.at(index).first, slot.line,
                                          slot.column, slot.reason);
            wellFormed = false;
            break;
        }
        handOver({slot.document.documentElement()});
        std::lock_guard<std::mutex> lock(mutex);
        slot.ready = false;
        slot.handedOver = true;
        handed = index + 1;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread &parser : parsers)
        parser.join();
    return wellFormed;
}
