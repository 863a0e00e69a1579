/*
 * Cuts long picture texts out of a project file's bytes before the XML is parsed and fetches them
 * again from the file on demand. cut() scans the markup, writes a marker in place of each text it
 * removes and records where that text lies; the marker's number is the index of that record.
 * Readers of the parsed tree then come in through the static functions, which ask the list on top
 * of a per-thread chain whether an element's text is one of its markers. The list must therefore
 * live until the last marker has been resolved.
 */
#include "model/ImageTextsAside.h"

#include <QDomCDATASection>
#include <QDomElement>
#include <QIODevice>
#include <QRandomGenerator>

#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Top of the thread's chain of living lists, linked through `outer`; null when the thread has
// none, and then the static functions treat an element's text as its own.
thread_local ImageTextsAside *innermost = nullptr;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool endsName(char c)
{
    return isXmlSpace(c) || c == '>' || c == '/' || c == '=';
}

bool isCutName(const char *name, int size)
{
    for (const char *cut : {"ImageData", "UnblurredImage", "MaskData"}) {
        if (int(std::strlen(cut)) == size && std::memcmp(cut, name, size_t(size)) == 0)
            return true;
    }
    return false;
}

// What a section may hold to be cut: printable ASCII and the XML whitespace. Anything else (a
// character XML forbids, UTF-8 the reader would decode) is left for the reader, so that a file it
// refused is refused still.
bool plainText(const char *data, int size)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    uchar bad = 0;
    for (int i = 0; i < size; ++i) {
        const uchar u = bytes[i];
        // The subtraction wraps in eight bits, so one comparison tests both ends of 0x20 to 0x7e:
        // 0x7f gives 0x5f and 0x1f gives 0xff, both above 0x5e. A tab gives 0xe9 and is let
        // through by the tests after it. Failures gather in `bad` without a branch per byte.
        bad |= uchar((uchar(u - 0x20) > 0x5e) & (u != '\n') & (u != '\r') & (u != '\t'));
    }
    return !bad;
}

} // namespace

ImageTextsAside::ImageTextsAside(QIODevice *device) : file(device), outer(innermost)
{
    prefix = QStringLiteral("aside-%1-")
                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    innermost = this;
}

// Puts the list that was in force before back on top, so nested lists must go in the reverse order
// of their making, on the same thread.
ImageTextsAside::~ImageTextsAside()
{
    innermost = outer;
}

QByteArray ImageTextsAside::cut(const QByteArray &bytes, qint64 fileOffset)
{
    // Markers handed out by an earlier call lose their meaning here, as numbering starts again at
    // 0.
    ranges.clear();
    const char *const text = bytes.constData();
    const int size = bytes.size();
    const auto startsAt = [&](int at, const char *what, int length) {
        return at >= 0 && at + length <= size && std::memcmp(text + at, what, size_t(length)) == 0;
    };
    const auto find = [&](int from, const char *what) { return bytes.indexOf(what, from); };
    QByteArray out;
    // `copied` is the first input byte not yet in `out`, `at` the place where the scan goes on.
    // They move apart because bytes are copied only when a text is cut, and once at the end.
    int copied = 0;
    int at = 0;
    while (at < size) {
        const auto *next =
            static_cast<const char *>(std::memchr(text + at, '<', size_t(size - at)));
        if (!next)
            break;
        const int tag = int(next - text);
        // Comments, character sections and processing instructions are stepped over whole, since a
        // '<' inside them opens no element. One without an end stops the scan; cuts made before it
        // stay valid.
        if (startsAt(tag, "<!--", 4)) {
            const int end = find(tag + 4, "-->");
            if (end < 0)
                break;
            at = end + 3;
            continue;
        }
        if (startsAt(tag, "<![CDATA[", 9)) {
            const int end = find(tag + 9, "]]>");
            if (end < 0)
                break;
            at = end + 3;
            continue;
        }
        if (startsAt(tag, "<?", 2)) {
            const int end = find(tag + 2, "?>");
            if (end < 0)
                break;
            at = end + 2;
            continue;
        }
        if (startsAt(tag, "<!", 2)) {
            // A document type: its entities may hold markup that this scan does not see.
            ranges.clear();
            return bytes;
        }
        if (startsAt(tag, "</", 2)) {
            at = tag + 2;
            continue;
        }
        int i = tag + 1;
        while (i < size && !endsName(text[i]))
            ++i;
        const int nameStart = tag + 1;
        const int nameSize = i - nameStart;
        // Quoted attribute values may hold '>'.
        char quote = 0;
        for (; i < size; ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (i >= size)
            break;
        at = i + 1;
        // On failure the scan resumes right behind the opening tag, so a character section found
        // there is skipped by the branch above.
        if (text[i - 1] == '/' || !isCutName(text + nameStart, nameSize) ||
            !startsAt(at, "<![CDATA[", 9))
            continue;
        const int start = at + 9;
        const int end = find(start, "]]>");
        if (end < 0)
            break;
        const int close = end + 3;
        // The closing tag must follow the section at once. Otherwise the element holds more than
        // this one text, and its marker would be joined with other content when the text is read.
        if (!startsAt(close, "</", 2) || !startsAt(close + 2, text + nameStart, nameSize))
            continue;
        int j = close + 2 + nameSize;
        while (j < size && isXmlSpace(text[j]))
            ++j;
        if (j >= size || text[j] != '>')
            continue;
        at = j + 1;
        if (end - start < minimumCut || !plainText(text + start, end - start))
            continue;
        // The copy runs up to and including the section's opening, and `copied` then stands on its
        // "]]>", so the marker ends up inside an intact section. With fileOffset 500 and a text at
        // bytes 1000 to 21000, the first marker ends in 0 and its range is offset 1500, length
        // 20000.
        out.append(text + copied, start - copied);
        out.append(prefix.toLatin1()).append(QByteArray::number(ranges.size()));
        ranges.append({fileOffset + start, end - start});
        copied = end;
    }
    if (ranges.isEmpty())
        return bytes;
    out.append(text + copied, size - copied);
    return out;
}

int ImageTextsAside::rangeOf(const QString &text) const
{
    if (!text.startsWith(prefix))
        return -1;
    bool ok = false;
    // A prefix with no number after it, or with a number past the last range, is no marker and the
    // text counts as ordinary.
    const int index = text.midRef(prefix.size()).toInt(&ok);
    return ok && index >= 0 && index < ranges.size() ? index : -1;
}

QByteArray ImageTextsAside::read(int range) const
{
    const Range &r = ranges.at(range);
    if (!file->seek(r.offset))
        return QByteArray();
    QByteArray text = file->read(r.length);
    // A file changed under the reader gives no text rather than a piece of one.
    if (text.size() != r.length)
        return QByteArray();
    // Line ends as the XML reader gives them.
    if (text.contains('\r')) {
        // Pairs go first: replacing single returns before them would turn each "\r\n" into two
        // line ends.
        text.replace("\r\n", "\n");
        text.replace('\r', '\n');
    }
    return text;
}

QByteArray ImageTextsAside::textOf(const QDomElement &element)
{
    const QString text = element.text();
    if (innermost) {
        const int range = innermost->rangeOf(text);
        // A marker whose text cannot be read gives empty bytes, not the marker itself.
        if (range >= 0)
            return innermost->read(range);
    }
    return text.toLatin1();
}

bool ImageTextsAside::fileRangeOf(const QDomElement &element, QIODevice *&file, qint64 &offset,
                                  qint64 &length)
{
    if (!innermost)
        return false;
    // Only the marker's short text is read of the element: nothing else stands in its place.
    const QDomNode only = element.firstChild();
    if (only.isNull() || !only.nextSibling().isNull() || !(only.isCDATASection() || only.isText()))
        return false;
    const int range = innermost->rangeOf(only.nodeValue());
    if (range < 0)
        return false;
    // The range counts raw file bytes: a caller reading it piecemeal meets the carriage returns
    // that read() would have turned into line feeds. The outputs are set only when the result is
    // true.
    file = innermost->file;
    offset = innermost->ranges.at(range).offset;
    length = innermost->ranges.at(range).length;
    return true;
}

void ImageTextsAside::putTextsBack(QDomNode copy)
{
    if (!innermost || copy.isNull())
        return;
    // Iterative: a deep tree must not exhaust the stack.
    QVector<QDomNode> stack{copy};
    while (!stack.isEmpty()) {
        const QDomNode node = stack.takeLast();
        if (node.isCDATASection()) {
            // QDom nodes are handles to shared data, so setting the text here changes the tree the
            // caller holds.
            QDomCDATASection section = node.toCDATASection();
            const int range = innermost->rangeOf(section.data());
            if (range >= 0)
                section.setData(QString::fromLatin1(innermost->read(range)));
            continue;
        }
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            stack.append(child);
    }
}

void releaseFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
