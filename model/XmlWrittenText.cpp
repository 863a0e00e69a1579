/*
 * Turns XML text into a QDomDocument in one forward pass, and falls back to setContent when a
 * piece is outside the narrow form it accepts. loadWrittenXml() runs a WrittenTextReader over the
 * bytes; read() looks at the characters after a '<' and hands over to the method for that kind of
 * markup. These methods share one position in the text and a stack of open elements, whose top
 * receives new nodes. A false from one of them ends the pass, and the half-built tree is dropped.
 * Names and short values come from a per-thread string table that outlives a single read.
 */
#include "model/XmlWrittenText.h"

#include <QByteArray>
#include <QDomDocument>
#include <QHash>
#include <QString>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Names as setContent reads them without doubt; a name outside these goes to setContent.
bool isNameStart(char c)
{
    // The colon counts as a letter because setContent is called with namespace processing off:
    // "a:b" is one plain name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isMarkupSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Short strings repeat through a snapshot and from one snapshot to the next (names, "0", "1"):
// one shared copy of each saves an allocation per attribute when the tree is built and a release
// when it goes. Each thread keeps its own, emptied when it grows past a few thousand.
constexpr std::ptrdiff_t sharedUpTo = 32;
constexpr int sharedAtMost = 4096;

// The lookup key borrows the caller's bytes, so a hit copies nothing. The length limit is applied
// by decode() to values only; tag and attribute names come here at whatever length they have.
QString sharedString(std::string_view bytes)
{
    thread_local QHash<QByteArray, QString> strings;
    const auto found = strings.constFind(QByteArray::fromRawData(bytes.data(), int(bytes.size())));
    if (found != strings.constEnd())
        return *found;
    // Emptying the table does not harm trees already built: their QStrings hold their own
    // reference to the shared data.
    if (strings.size() >= sharedAtMost)
        strings.clear();
    const QString made = QString::fromUtf8(bytes.data(), int(bytes.size()));
    // The stored key must be a deep copy, since the bytes belong to a text that may be gone by the
    // next lookup.
    strings.insert(QByteArray(bytes.data(), int(bytes.size())), made);
    return made;
}

// Keeps raw pointers into the text and a reference to the document, so both must outlive the
// reader. After a false the position and the tree are left as they were at the failure, so a
// reader serves for one read() only.
class WrittenTextReader
{
public:
    WrittenTextReader(const QByteArray &text, QDomDocument &document)
        : at(text.constData()), end(text.constData() + text.size()), document(document)
    {}

    // False for anything the writer does not make; the caller then leaves the text to
    // setContent.
    bool read()
    {
        skipSpace();
        bool rootRead = false;
        while (at < end) {
            if (*at != '<') {
                const char *from = at;
                at = find('<');
                // Outside the root element only white space may stand between pieces of markup;
                // inside it the run becomes a text node of the innermost open element.
                if (open.empty()) {
                    for (const char *p = from; p < at; ++p) {
                        if (!isMarkupSpace(*p))
                            return false;
                    }
                } else if (!characterData(from, at)) {
                    return false;
                }
                continue;
            }
            bool done = false;
            // The order matters: "<!" is also the beginning of "<!--" and "<![CDATA[", so it is
            // tested after them, and a start tag is what remains when no longer opening fits.
            if (startsWith("</")) {
                done = endTag();
            } else if (startsWith("<!--")) {
                done = comment();
            } else if (startsWith("<![CDATA[")) {
                done = cdata();
            } else if (startsWith("<?")) {
                done = processingInstruction();
            } else if (startsWith("<!")) {
                return false; // a document type and what it may declare
            } else {
                // A second top-level element is refused; comments and processing instructions may
                // still follow the root.
                if (rootRead && open.empty())
                    return false;
                done = startTag();
            }
            if (!done)
                return false;
            // An empty stack alone does not prove that the root is done, as a comment may precede
            // it; the document must have its element too. This covers both "<a></a>" and "<a/>".
            if (open.empty() && !document.documentElement().isNull())
                rootRead = true;
        }
        return rootRead && open.empty();
    }

private:
    bool startsWith(const char *literal) const
    {
        const size_t n = std::strlen(literal);
        return size_t(end - at) >= n && std::memcmp(at, literal, n) == 0;
    }

    // Gives end when the character is missing, while the literal search below gives null; callers
    // test for one or the other accordingly.
    const char *find(char c) const
    {
        const void *found = std::memchr(at, c, size_t(end - at));
        return found ? static_cast<const char *>(found) : end;
    }

    const char *find(const char *literal) const { return find(at, end, literal); }

    static const char *find(const char *from, const char *to, const char *literal)
    {
        const size_t n = std::strlen(literal);
        // Jumps to the next place where the first character occurs, compares there, and moves on
        // by one character after a mismatch. For "]]>" in "a]]]>" it fails at offset 1 and matches
        // at offset 2.
        for (const char *p = from; size_t(to - p) >= n; ++p) {
            p = static_cast<const char *>(std::memchr(p, literal[0], size_t(to - p)));
            if (!p || size_t(to - p) < n)
                return nullptr;
            if (std::memcmp(p, literal, n) == 0)
                return p;
        }
        return nullptr;
    }

    void skipSpace()
    {
        while (at < end && isMarkupSpace(*at))
            ++at;
    }

    // An empty view means no acceptable name. The position is not put back then, which is fine
    // because callers give up the whole read. The view points into the text and copies nothing.
    std::string_view name()
    {
        const char *from = at;
        if (at >= end || !isNameStart(*at))
            return {};
        while (at < end && isNameChar(*at))
            ++at;
        // A name that runs into a byte beyond ASCII is one this reader does not judge.
        if (at < end && static_cast<unsigned char>(*at) >= 0x80)
            return {};
        return std::string_view(from, size_t(at - from));
    }

    QDomNode parentNode() { return open.empty() ? QDomNode(document) : QDomNode(open.back()); }

    // Character data and attribute values with their references resolved.
    bool decode(const char *from, const char *to, QString &out)
    {
        const auto *amp = static_cast<const char *>(std::memchr(from, '&', size_t(to - from)));
        if (!amp) {
            if (to - from <= sharedUpTo)
                out = sharedString(std::string_view(from, size_t(to - from)));
            else
                out = QString::fromUtf8(from, int(to - from));
            return true;
        }
        // Copies the plain run before each reference, then the character it stands for: "a&lt;b"
        // gives "a", "<", "b". Replaced characters are not scanned again, so "&amp;lt;" gives
        // "&lt;".
        out.clear();
        const char *p = from;
        while (amp) {
            out += QString::fromUtf8(p, int(amp - p));
            const auto *semicolon =
                static_cast<const char *>(std::memchr(amp, ';', size_t(to - amp)));
            if (!semicolon)
                return false;
            const std::string_view reference(amp + 1, size_t(semicolon - amp - 1));
            if (reference == "amp")
                out += QLatin1Char('&');
            else if (reference == "lt")
                out += QLatin1Char('<');
            else if (reference == "gt")
                out += QLatin1Char('>');
            else if (reference == "quot")
                out += QLatin1Char('"');
            else if (reference == "apos")
                out += QLatin1Char('\'');
            else if (!characterReference(reference, out))
                return false;
            p = semicolon + 1;
            amp = static_cast<const char *>(std::memchr(p, '&', size_t(to - p)));
        }
        out += QString::fromUtf8(p, int(to - p));
        return true;
    }

    // "#65" or "#x41". Only characters of the basic plane that XML allows: setContent turns
    // others into something else, and its own reading of them is kept.
    static bool characterReference(std::string_view reference, QString &out)
    {
        if (reference.size() < 2 || reference[0] != '#')
            return false;
        const bool hex = reference[1] == 'x';
        const size_t first = hex ? 2 : 1;
        // At least one digit and at most eight: eight hexadecimal digits just fill 32 bits, so the
        // sum below cannot overflow. "#x41" gives 4 * 16 + 1 = 65, the same as "#65".
        if (reference.size() <= first || reference.size() - first > 8)
            return false;
        uint code = 0;
        for (size_t i = first; i < reference.size(); ++i) {
            const char c = reference[i];
            uint digit;
            if (c >= '0' && c <= '9')
                digit = uint(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = uint(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = uint(c - 'A' + 10);
            else
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        // Surrogates and values from 0xFFFE up are left out, so what passes fits the single 16-bit
        // unit appended below.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                             (code >= 0x20 && code < 0xD800) || (code > 0xDFFF && code < 0xFFFE);
        if (!allowed)
            return false;
        out += QChar(ushort(code));
        return true;
    }

    // Needs an open element, which read() checks before the call. The "]]>" test looks at the raw
    // text, so "]]&gt;" is accepted.
    bool characterData(const char *from, const char *to)
    {
        if (find(from, to, "]]>"))
            return false;
        QString value;
        if (!decode(from, to, value))
            return false;
        // setContent drops text that is white space only, references included.
        for (const QChar c : qAsConst(value)) {
            // One character that is not white space keeps the whole value, with the spaces around
            // it.
            if (!c.isSpace()) {
                open.back().appendChild(document.createTextNode(value));
                return true;
            }
        }
        return true;
    }

    bool startTag()
    {
        ++at;
        const std::string_view tag = name();
        if (tag.empty())
            return false;
        // The element is created before parentNode() is called, for the same reason as in
        // comment().
        QDomElement element = document.createElement(sharedString(tag));
        parentNode().appendChild(element);
        for (;;) {
            // White space is required before an attribute but optional before '>' and "/>", so
            // a="1"b="2" is refused.
            const bool spaced = at < end && isMarkupSpace(*at);
            skipSpace();
            if (at >= end)
                return false;
            if (*at == '>') {
                ++at;
                // Only an element with a separate end tag goes on the stack, and both stacks grow
                // and shrink together. One closed by "/>" is complete at once.
                open.push_back(element);
                openNames.push_back(tag);
                return true;
            }
            if (*at == '/') {
                if (end - at < 2 || at[1] != '>')
                    return false;
                at += 2;
                return true;
            }
            if (!spaced)
                return false;
            const std::string_view attribute = name();
            if (attribute.empty())
                return false;
            skipSpace();
            if (at >= end || *at != '=')
                return false;
            ++at;
            skipSpace();
            // The writer quotes with '"'; setContent reads other quoting its own way.
            if (at >= end || *at != '"')
                return false;
            const char *from = ++at;
            at = find('"');
            if (at >= end || std::memchr(from, '<', size_t(at - from)))
                return false;
            QString value;
            if (!decode(from, at, value))
                return false;
            ++at;
            element.setAttribute(sharedString(attribute), value);
        }
    }

    bool endTag()
    {
        if (open.empty())
            return false;
        at += 2;
        // Compares with the innermost open tag, so crossed tags are refused. An empty name cannot
        // match, as startTag() never pushes one.
        if (name() != openNames.back())
            return false;
        skipSpace();
        if (at >= end || *at != '>')
            return false;
        ++at;
        open.pop_back();
        openNames.pop_back();
        return true;
    }

    bool comment()
    {
        at += 4;
        const char *dashes = find("--");
        // The first "--" must already belong to the closing "-->", so "a--b" within a comment is
        // refused. The length test comes before dashes[2] is read.
        if (!dashes || end - dashes < 3 || dashes[2] != '>')
            return false;
        // Made before the parent is taken: a document gets its tree with its first node.
        const QDomComment made = document.createComment(QString::fromUtf8(at, int(dashes - at)));
        parentNode().appendChild(made);
        at = dashes + 3;
        return true;
    }

    bool cdata()
    {
        if (open.empty())
            return false;
        at += 9;
        const char *closing = find("]]>");
        if (!closing)
            return false;
        // The content is taken as it stands: "&lt;" in a CDATA section remains four characters.
        open.back().appendChild(
            document.createCDATASection(QString::fromUtf8(at, int(closing - at))));
        at = closing + 3;
        return true;
    }

    // As the writer makes them: "<?target data?>", one space between.
    bool processingInstruction()
    {
        at += 2;
        const std::string_view target = name();
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "XML" is caught like
        // "xml". A longer target such as "xml-stylesheet" is not a declaration and passes.
        const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' &&
                                 (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
        if (target.empty() || declaration)
            return false;
        if (at >= end || *at != ' ')
            return false;
        const char *data = ++at;
        const char *closing = find("?>");
        // Empty data is ruled out first, so closing[-1] lies within the data.
        if (!closing || closing == data || isMarkupSpace(*data) || isMarkupSpace(closing[-1]))
            return false;
        const QDomProcessingInstruction made = document.createProcessingInstruction(
            sharedString(target), QString::fromUtf8(data, int(closing - data)));
        parentNode().appendChild(made);
        at = closing + 2;
        return true;
    }

    const char *at;
    const char *const end;
    QDomDocument &document;
    std::vector<QDomElement> open;
    // Views into the text, kept beside the elements so that an end tag is compared without making
    // a QString.
    std::vector<std::string_view> openNames;
};

} // namespace

bool loadWrittenXml(const QByteArray &text, QDomDocument &document, QString *message, int *line,
                    int *column)
{
    // Starts from a fresh document, so nodes the caller's document held before do not mix with the
    // new ones. When the quick read succeeds, message, line and column are not written.
    document = QDomDocument();
    if (WrittenTextReader(text, document).read())
        return true;
    // Drops what the reader had built before it gave up.
    document = QDomDocument();
    return document.setContent(text, false, message, line, column);
}
