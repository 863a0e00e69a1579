/*
 * Turns Illustrator clipboard text into curves, one per path, plus the bounding box its header
 * declares. readAICBPaths() finds the "%!PS" marker, steps forward through the header with
 * skipUntil(), then feeds tokens to an AicbPathReader. Numbers go onto that reader's operand
 * stack; names go to operate(), which takes operands off it and adds nodes to the path being
 * built. A painting operator, or a move after drawing, hands the path to the caller's list. Each
 * read overwrites the token text, so it must be used before the next one.
 */
#include "project/AicbReader.h"

#include "curves/CurveData.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bytes of 0x20 and below, and every byte with the high bit, separate tokens.
inline bool isBlank(int c)
{
    return c <= 0x20 || c >= 0x80;
}

// strchr() also matches the string's terminating zero, hence the separate test for 0, which
// isBlank() already covers.
inline bool isDelimiter(int c)
{
    return c >= 0 && std::strchr("()<>[]{}/%", c) != nullptr && c != 0;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isInteger(const QByteArray &s)
{
    int i = s.startsWith('-') ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i) {
        if (!isDigit(s.at(i)))
            return false;
    }
    return true;
}

// Checks the shape only. "-.5" and "1e-3" pass; "1e" lacks a digit after the exponent, and "ef"
// lacks one before it, so that name stays an operator.
bool isReal(const QByteArray &s)
{
    int minusBefore = 0;
    int minusAfter = 0;
    int dots = 0;
    bool exponent = false;
    bool digitSeen = false;
    bool digitAfterExponent = false;
    for (const char c : s) {
        if (isDigit(c)) {
            digitSeen = true;
            digitAfterExponent = exponent;
        } else if (c == '-') {
            if (++(exponent ? minusAfter : minusBefore) > 1)
                return false;
        } else if (c == '.') {
            if (exponent || ++dots > 1)
                return false;
        } else if (c == 'e' || c == 'E') {
            if (exponent || !digitSeen)
                return false;
            exponent = true;
        } else {
            return false;
        }
    }
    return exponent ? digitAfterExponent : digitSeen;
}

bool isRadixNumber(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s) {
        if (!isDigit(c) && c != '#')
            return false;
    }
    return s.contains('#');
}

// 64-bit sums: a value beyond 32 bits fails the token rather than wrapping.
bool radixValue(const QByteArray &s, qint32 &out)
{
    const int hash = s.indexOf('#');
    if (hash <= 0 || hash > 2)
        return false;
    const int base = s.left(hash).toInt();
    if (base < 2 || base > 26)
        return false;
    const QByteArray digits = s.mid(hash + 1);
    if (digits.isEmpty())
        return false;
    qint64 value = 0;
    for (const char c : digits) {
        const int d = c - '0';
        if (d < 0 || d > 9)
            return false;
        // "8#17" gives 1, then 1 * 8 + 7 = 15. Testing the limit after each digit keeps the next
        // multiplication far inside 64 bits.
        value = value * base + d;
        if (value > std::numeric_limits<qint32>::max())
            return false;
    }
    out = qint32(value);
    return true;
}

// The comparisons are negated so that NaN, which fails both, returns the minimum instead of
// reaching the cast, where it would be undefined. -7.9 gives -7.
qint32 truncated(double v)
{
    if (!(v > -2147483648.0))
        return std::numeric_limits<qint32>::min();
    if (!(v < 2147483647.0))
        return std::numeric_limits<qint32>::max();
    return qint32(v);
}

} // namespace

// Skips leading blanks, then appends the name. A closing colon is kept, a closing blank is
// consumed, and a delimiter is left for the next token. False means only blanks remained; true can
// come with an empty text when a delimiter stands first.
bool ipsstream::readName(QByteArray &text)
{
    while (pos < size && isBlank(static_cast<unsigned char>(data[pos])))
        ++pos;
    if (pos >= size)
        return false;
    while (pos < size) {
        const int c = static_cast<unsigned char>(data[pos]);
        if (c == ':') {
            text.append(char(c));
            ++pos;
            return true;
        }
        if (isDelimiter(c))
            return true;
        ++pos;
        if (isBlank(c))
            return true;
        text.append(char(c));
    }
    // A name that runs to the end of the data is still a name.
    return true;
}

// The caller has consumed the opening parenthesis, so depth starts at 1. Inner pairs are kept:
// "a(b)c)" gives "a(b)c". False when the data ends before the pairs balance.
bool ipsstream::readString(QByteArray &text)
{
    int depth = 1;
    while (pos < size) {
        const char c = data[pos++];
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return true;
        if (c == '\n')
            text.append("\\n");
        else if (c == '\r')
            text.append("\\r");
        else
            text.append(c);
    }
    return false;
}

// Appends without clearing, so nextToken() can store a comment's first character beforehand.
// Spaces inside the line are kept, and the byte that ends it is consumed.
void ipsstream::skipLine(QByteArray &text)
{
    while (pos < size && isBlank(static_cast<unsigned char>(data[pos])))
        ++pos;
    while (pos < size) {
        const int c = static_cast<unsigned char>(data[pos++]);
        if (c < 0x20 || c > 0x7F)
            return;
        text.append(char(c));
    }
}

// The integer test must precede the real one, because plain integers satisfy isReal() too. A text
// shaped like a number but without a usable value returns PsEnd, which callers treat like the end
// of the data.
PsTokenKind ipsstream::classifyName(const QByteArray &text)
{
    if (isInteger(text)) {
        // Decimal, whatever the leading zeros; beyond 32 bits the value is a real.
        const char *first = text.constData();
        const char *last = first + text.size();
        qint64 value = 0;
        const auto result = std::from_chars(first, last, value);
        // 2147483648 fails this range test and becomes a PsReal, with `number` at 2147483648.0 and
        // `integer` held at 2147483647. Digits beyond 64 bits go the same way.
        if (result.ec == std::errc() && value >= std::numeric_limits<qint32>::min() &&
            value <= std::numeric_limits<qint32>::max()) {
            integer = qint32(value);
            number = double(value);
            return PsInteger;
        }
        double real = 0.0;
        if (std::from_chars(first, last, real).ec != std::errc())
            return PsEnd;
        number = real;
        integer = truncated(real);
        return PsReal;
    }
    if (isReal(text)) {
        double real = 0.0;
        const auto result = std::from_chars(text.constData(), text.constData() + text.size(), real);
        if (result.ec != std::errc() || !std::isfinite(real))
            return PsEnd;
        number = real;
        integer = truncated(real);
        return PsReal;
    }
    if (isRadixNumber(text)) {
        if (!radixValue(text, integer))
            return PsEnd;
        number = integer;
        return PsInteger;
    }
    return PsOperator;
}

PsTokenKind ipsstream::nextToken(QByteArray &text)
{
    // Keeps the room a caller reserved: a token per few bytes would otherwise allocate each time.
    text.resize(0);
    while (pos < size && isBlank(static_cast<unsigned char>(data[pos])))
        ++pos;
    if (pos >= size)
        return PsEnd;
    const char c = data[pos++];
    switch (c) {
    case '%': {
        if (pos < size && data[pos] == '%') {
            ++pos;
            return readName(text) ? PsDscComment : PsEnd;
        }
        // "%!PS-Adobe-3.0" thus gives "!PS-Adobe-3.0", the form readAICBPaths() compares against.
        if (pos < size)
            text.append(data[pos++]);
        skipLine(text);
        return PsComment;
    }
    case '(':
        return readString(text) ? PsString : PsEnd;
    case '/':
        return readName(text) ? PsLiteralName : PsEnd;
    case '<':
        // Characters that are not hexadecimal are passed over: "<4a 4B>" gives "4a4B". Data ending
        // before ">" still yields the digits so far.
        while (pos < size) {
            const char h = data[pos++];
            if (h == '>')
                break;
            if (std::isxdigit(static_cast<unsigned char>(h)))
                text.append(h);
        }
        return PsHexString;
    case '>':
    case ']':
    case ')': // a stray close outside a string: consumed, so reading moves on
        return PsClose;
    case '[':
        return PsArrayOpen;
    case '{':
        return PsProcOpen;
    case '}':
        return PsProcClose;
    default:
        // Puts back the name's first character. It is neither blank nor a delimiter, so readName()
        // consumes at least that one and reading advances.
        --pos;
        if (!readName(text))
            return PsEnd;
        return classifyName(text);
    }
}

// The matching token is consumed, so the next read starts just after it. PsOperator is 0 and
// therefore cannot be selected through `mask`.
bool ipsstream::skipUntil(int mask, const char *word)
{
    QByteArray text;
    text.reserve(64);
    const int length = int(std::strlen(word));
    for (;;) {
        const PsTokenKind kind = nextToken(text);
        if (kind == PsEnd)
            return false;
        // qstrnicmp() looks at `length` characters only; without the size test "EndPrologue" would
        // match "EndProlog".
        if ((kind & mask) && text.size() == length &&
            qstrnicmp(text.constData(), word, length) == 0)
            return true;
    }
}

namespace {

// Where the reader is between tokens.
struct AicbPathReader
{
    QList<vxGraphics> &paths;
    vxGraphics path = CurveData::create();
    QPointF current;
    QPointF start;
    double stack[AicbReader::StackDepth];
    int count = 0;
    // Zero keeps the main loop running, a positive value ends it with success, a negative one with
    // failure.
    int status = 0;
    qint64 nodes = 0;

    explicit AicbPathReader(QList<vxGraphics> &out) : paths(out) {}

    CurveData &curve() { return *path.as<CurveData>(); }

    // State 1 is a point on the curve, 4 a control point. Reaching the limit only sets `status`,
    // so the operator in progress still adds its remaining nodes and no segment is cut short.
    void append(const QPointF &p, qint32 state)
    {
        curve().nodes.append(CurveNode(p, state));
        if (++nodes >= AicbReader::MaxNodes)
            status = 1;
    }

    // A lone point is discarded. Either way a new curve is started, so later nodes stay out of the
    // one just listed.
    void finishPath()
    {
        if (curve().nodeCount() > 1) {
            curve().refresh();
            paths.append(path);
        }
        path = CurveData::create();
    }

    // Takes n operands from the top of the stack in text order; false (and failed) when short.
    bool take(int n, double *out)
    {
        if (count < n) {
            status = -2;
            return false;
        }
        // With 5 6 7 8 on the stack, take(2) copies 7 and 8 and leaves 5 and 6.
        count -= n;
        for (int i = 0; i < n; ++i)
            out[i] = stack[count + i];
        return true;
    }

    void drop(int n) { count = count > n ? count - n : 0; }

    void paint(char op)
    {
        CurveData &c = curve();
        // These lower-case operators first return to the start, unless the last point is already
        // there within 1e-12. For 's' and 'n' that added node is all, since the closed flag below
        // is set for 'F', 'f', 'B' and 'b' only.
        if (std::strchr("nfsb", op) && c.nodeCount() > 0 &&
            (std::abs(current.x() - start.x()) > 1e-12 ||
             std::abs(current.y() - start.y()) > 1e-12))
            append(start, 1);
        // Each painting operator closes or opens only the path it paints.
        c.setClosed(std::strchr("FfBb", op) != nullptr);
        finishPath();
    }

    void operate(const QByteArray &s)
    {
        if (s == "clp") {
            curve().nodes.clear();
            return;
        }
        char op = 0;
        if (s.size() == 1)
            op = s.at(0);
        else if (s == "cv")
            op = 'c';
        else if (s == "mo")
            op = 'm';
        else if (s == "li")
            op = 'l';
        else if (s == "ef")
            op = 'f';
        double v[6];
        // A zero `op` must be ruled out first: strchr() would find the terminating zero and paint
        // on every unknown longer name.
        if (op && std::strchr("NnSsFfBb", op)) {
            paint(op);
            return;
        }
        switch (op) {
        case 'm':
            if (!take(2, v))
                return;
            // "0 0 m 9 0 l 20 0 m" lists a two-node curve here, unpainted, before the new path
            // begins.
            if (curve().nodeCount() > 1)
                finishPath();
            {
                QPointF p(v[0], v[1]);
                if (curve().nodeCount() > 0)
                    p += curve().nodes.last().point();
                append(p, 1);
                current = start = p;
            }
            return;
        case 'l':
        case 'L':
            if (!take(2, v))
                return;
            current = QPointF(v[0], v[1]);
            append(current, 1);
            return;
        case 'c':
        case 'C':
            if (!take(6, v))
                return;
            append(QPointF(v[0], v[1]), 4);
            append(QPointF(v[2], v[3]), 4);
            current = QPointF(v[4], v[5]);
            append(current, 1);
            return;
        case 'v':
        case 'V':
            if (!take(4, v))
                return;
            // The first control point is the current point: from (0, 0), "1 2 3 4 v" gives
            // controls (0, 0) and (1, 2), ending at (3, 4).
            append(current, 4);
            append(QPointF(v[0], v[1]), 4);
            current = QPointF(v[2], v[3]);
            append(current, 1);
            return;
        case 'y':
        case 'Y':
            if (!take(4, v))
                return;
            // Here the end point doubles as the second control point: "1 2 3 4 y" gives controls
            // (1, 2) and (3, 4), ending at (3, 4).
            append(QPointF(v[0], v[1]), 4);
            append(QPointF(v[2], v[3]), 4);
            current = QPointF(v[2], v[3]);
            append(current, 1);
            return;
        case 'g':
        case 'G':
            take(1, v);
            return;
        case 'k':
        case 'K':
            take(4, v);
            return;
        case 'w':
            drop(1);
            return;
        case '*':
            path = CurveData::create();
            return;
        case 0:
            break;
        default:
            // Clearing the stack keeps an unknown operator's operands from being taken by the next
            // one.
            count = 0;
            return;
        }
        if (s == "Xa" || s == "XA")
            take(3, v);
        else if (s == "scale" || s == "translate")
            drop(2);
        else
            count = 0;
    }
};

// The "%!PS" marker within the first 64 bytes; the position of its "%", or -1.
qint64 findMarker(ipsstream &in)
{
    // `after` holds where the current attempt began: in "ab%!PS" it becomes 2 once "b" fails to
    // match, and 2 is returned. The stream itself is then past the marker, so the caller seeks
    // back.
    static const char pattern[] = "%!PS";
    int matched = 0;
    qint64 after = 0;
    for (int i = 0; i < 64; ++i) {
        const int c = in.get();
        if (c < 0)
            return -1;
        if (c == pattern[matched]) {
            if (++matched == 4)
                return after;
        } else {
            matched = 0;
            after = in.position();
        }
    }
    return -1;
}

} // namespace

bool readAICBPaths(const char *data, qint64 size, QList<vxGraphics> &paths, QRectF &box)
{
    if (!data || size <= 0)
        return false;
    ipsstream in(data, size);
    const qint64 marker = findMarker(in);
    if (marker < 0)
        return false;
    in.seek(marker);

    QByteArray text;
    text.reserve(64);
    if (in.nextToken(text) != PsComment || text.size() < 10 ||
        qstrnicmp(text.constData(), "!PS-Adobe-", 10) != 0)
        return false;
    if (!in.skipUntil(PsDscComment, "BoundingBox:"))
        return false;
    double corners[4];
    // A header that says "(atend)" instead of numbers arrives as a string token and fails the
    // read.
    for (double &corner : corners) {
        const PsTokenKind kind = in.nextToken(text);
        if (kind != PsInteger && kind != PsReal)
            return false;
        corner = in.number;
    }
    // 10 20 110 70 gives origin (10, 20), width 100 and height 50. A failure further on leaves
    // this value in `box`.
    box = QRectF(corners[0], corners[1], corners[2] - corners[0], corners[3] - corners[1]);
    if (!in.skipUntil(PsDscComment, "EndProlog"))
        return false;

    // Created after the prolog has been passed, so definitions there are not run as drawing
    // operators.
    AicbPathReader reader(paths);
    while (reader.status == 0) {
        const PsTokenKind kind = in.nextToken(text);
        switch (kind) {
        case PsOperator:
        case PsLiteralName:
            reader.operate(text);
            break;
        case PsInteger:
        case PsReal:
            if (reader.count < AicbReader::StackDepth)
                reader.stack[reader.count++] = in.number;
            break;
        case PsDscComment:
            if (text.compare("BeginSetup", Qt::CaseInsensitive) == 0) {
                if (!in.skipUntil(PsDscComment, "EndSetup"))
                    reader.status = -1;
            } else if (text.compare("Trailer", Qt::CaseInsensitive) == 0) {
                reader.status = 1;
            } else {
                // Left in place, the words after a DSC keyword would be pushed as operands or run
                // as operators.
                in.skipLine(text);
            }
            break;
        default:
            break;
        }
        // The breaks above leave only the switch. `status` stays 0 here, so a text that ends
        // without "%%Trailer" still counts as read.
        if (kind == PsEnd)
            break;
    }
    if (reader.status < 0)
        return false;
    box = box.normalized();
    return true;
}
