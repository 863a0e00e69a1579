#include "curves/CurvePostScript.h"

#include "curves/CurveData.h"
#include "model/ExportContext.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The text writers below fill a caller's buffer and never allocate, because a page of strokes
// writes millions of numbers. std::to_chars ignores the process locale, as PostScript needs.
constexpr int numberRoom = 400;

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                              "34353637383940414243444546474849505152535455565758596061626364656667"
                              "6869707172737475767778798081828384858687888990919293949596979899";

char *writeUnsigned(char *out, std::uint64_t n)
{
    // The length first, so that the digits go straight to their places: page coordinates have
    // one to four before the point.
    int length = 1;
    for (std::uint64_t bound = 10; length < 20 && n >= bound; bound *= 10)
        ++length;
    char *const end = out + length;
    char *p = end;
    while (n >= 100) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * n, 2);
    } else {
        *--p = char('0' + n);
    }
    return end;
}

// Below this magnitude the millionths of a double are an exact integer with room to spare.
constexpr double FastFixedSixLimit = 0x1p50 / 1e6;

// The millionths of `magnitude` (below FastFixedSixLimit) rounded as the exact value would be,
// written after `sign` as "whole.dddddd"; null when the product with a million lies so close to
// one half that only to_chars can tell (the caller writes it then).
char *writeMillionths(char *out, double magnitude, bool sign)
{
    // The product is the exact one rounded once, so it is off by less than one unit in its last
    // place. Only a fraction that close to one half can round the other way in the exact value;
    // those few, and the exact halves (whose rounding is to_chars' own), are left to to_chars.
    const double scaled = magnitude * 1e6;
    // Truncation is floor for these non-negative values, without a library call; the signed
    // conversions are single instructions, the unsigned ones are not.
    const std::int64_t below = std::int64_t(scaled);
    const double fraction = scaled - double(below);
    if (std::abs(fraction - 0.5) <= scaled * 0x1p-50)
        return nullptr;
    const std::uint64_t millionths = std::uint64_t(below) + (fraction > 0.5 ? 1 : 0);
    if (sign)
        *out++ = '-';
    // Most numbers of a page have fewer than four digits before the point.
    const std::uint64_t whole = millionths / 1000000;
    if (whole < 10) {
        *out++ = char('0' + whole);
    } else if (whole < 100) {
        std::memcpy(out, digitPairs + 2 * whole, 2);
        out += 2;
    } else if (whole < 1000) {
        *out = char('0' + whole / 100);
        std::memcpy(out + 1, digitPairs + 2 * (whole % 100), 2);
        out += 3;
    } else {
        out = writeUnsigned(out, whole);
    }
    *out++ = '.';
    const unsigned decimals = unsigned(millionths % 1000000);
    std::memcpy(out, digitPairs + 2 * (decimals / 10000), 2);
    std::memcpy(out + 2, digitPairs + 2 * (decimals / 100 % 100), 2);
    std::memcpy(out + 4, digitPairs + 2 * (decimals % 100), 2);
    return out + 6;
}

char *writeAnyNumber(char *out, double v, int decimals)
{
    char *const end = out + numberRoom;
    // Below 2^52 the integer conversion truncates exactly as modf does and costs no call.
    double integral = 0.0;
    double fraction = 0.0;
    if (std::abs(v) < 0x1p52) {
        integral = double(std::int64_t(v));
        fraction = v - integral;
    } else {
        fraction = std::modf(v, &integral);
    }
    if (std::abs(fraction) < 1e-5) {
        if (integral == 0.0) {
            *out = '0';
            return out + 1;
        }
        // Whole doubles below 2^63 are their integer's digits; larger ones and infinities go to
        // to_chars.
        if (std::abs(integral) < 0x1p63) {
            if (integral < 0.0)
                *out++ = '-';
            return writeUnsigned(out, std::uint64_t(std::abs(integral)));
        }
        return std::to_chars(out, end, integral, std::chars_format::fixed, 0).ptr;
    }
    if (decimals == 6)
        return writeFixedSix(out, v);
    if (decimals != 0)
        return std::to_chars(out, end, v, std::chars_format::fixed, decimals).ptr;
    return std::to_chars(out, end, std::round(v), std::chars_format::fixed, 0).ptr;
}

// What writeAnyNumber(v, 6) writes, with the coordinates of a page taken in one pass: every
// point of every path comes here twice.
inline char *writeCoordinate(char *out, double v)
{
    if (std::abs(v) < FastFixedSixLimit) {
        const std::int64_t whole = std::int64_t(v);
        const double fraction = v - double(whole);
        if (std::abs(fraction) < 1e-5) {
            if (whole == 0) {
                *out = '0';
                return out + 1;
            }
            if (whole < 0) {
                *out++ = '-';
                return writeUnsigned(out, std::uint64_t(-whole));
            }
            return writeUnsigned(out, std::uint64_t(whole));
        }
        if (char *end = writeMillionths(out, std::abs(v), std::signbit(v)))
            return end;
    }
    return writeAnyNumber(out, v, 6);
}

char *writeNumber(char *out, double v, int decimals)
{
    return decimals == 6 ? writeCoordinate(out, v) : writeAnyNumber(out, v, decimals);
}

char *writePoint(char *out, const QPointF &p)
{
    out = writeCoordinate(out, p.x());
    *out++ = ' ';
    return writeCoordinate(out, p.y());
}

char *writeCmyk(char *out, const QColor &color)
{
    const QColor cmyk = color.toCmyk();
    const double parts[4] = {cmyk.cyanF(), cmyk.magentaF(), cmyk.yellowF(), cmyk.blackF()};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *out++ = ' ';
        out = std::to_chars(out, out + numberRoom, parts[i], std::chars_format::general, 6).ptr;
    }
    return out;
}

char *writeText(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

} // namespace

char *writeFixedSix(char *out, double v)
{
    const double magnitude = std::abs(v);
    // NaN fails the test as well.
    if (magnitude < FastFixedSixLimit) {
        if (char *end = writeMillionths(out, magnitude, std::signbit(v)))
            return end;
    }
    return std::to_chars(out, out + numberRoom, v, std::chars_format::fixed, 6).ptr;
}

QString formatNumber(double v, const QString &format, int decimals)
{
    char buffer[numberRoom];
    const char *end = writeNumber(buffer, v, decimals);
    return format.arg(QLatin1String(buffer, int(end - buffer)));
}

QString pointText(const QPointF &point)
{
    char buffer[2 * numberRoom + 1];
    const char *end = writePoint(buffer, point);
    return QString::fromLatin1(buffer, int(end - buffer));
}

QString cmykText(const QColor &color)
{
    char buffer[4 * numberRoom];
    const char *end = writeCmyk(buffer, color);
    return QString::fromLatin1(buffer, int(end - buffer));
}

void appendCurveEps(const CurveData &curve, const ExportContext &context, std::string &out)
{
    // The writer's transform takes document points (y down) to the output box (y up); a curve is
    // written where it is painted only through it.
    const PointMap toPage(context.transform);
    // The numbers are written into a buffer on the stack and go to `out` in large pieces. The
    // tail keeps room for a move-to and a curve-to (eight numbers and the operators) or the
    // colour and line lines.
    constexpr int piece = 16 * 1024;
    char buffer[piece + 10 * numberRoom];
    char *text = buffer;
    // Stroked paths need their width and colour in EPS as well: without them a reader strokes
    // them one point wide and black.
    const bool filled = curve.closed && curve.brush.alpha() > 0;
    if (context.format == ExportContext::AI || (context.format == ExportContext::EPS && !filled)) {
        text = writeText(writeCmyk(text, curve.pen), " K\n1 j\n0 J\n");
        text =
            std::to_chars(text, text + numberRoom, curve.lineWidth, std::chars_format::general, 6)
                .ptr;
        text = writeText(text, " w\n[]0 d\n");
    }
    text = writeText(writeCmyk(text, curve.brush), " k\n");

    bool started = false;
    int index = 0;
    CubicSegment s;
    while (curve.nextSegment(index, s)) {
        if (s.hasNaN())
            continue;
        if (!started) {
            text = writeText(writePoint(text, toPage.map(s.d)), " m\n");
            started = true;
        }
        if (s.kind == CubicSegment::Line) {
            text = writeText(writePoint(text, toPage.map(s.endPoint())), " L\n");
        } else {
            text = writePoint(text, toPage.map(s.control1()));
            *text++ = ' ';
            text = writePoint(text, toPage.map(s.control2()));
            *text++ = ' ';
            text = writeText(writePoint(text, toPage.map(s.endPoint())), " C\n");
        }
        if (text - buffer >= piece) {
            out.append(buffer, size_t(text - buffer));
            text = buffer;
        }
    }
    text = writeText(text, curve.closed ? (curve.brush.alpha() > 0 ? "f\n" : "s\n") : "S\n");
    out.append(buffer, size_t(text - buffer));
}

void CurveData::writeEps(QTextStream &stream, ExportContext &context)
{
    std::string text;
    appendCurveEps(*this, context, text);
    writeEpsBytes(stream, text.data(), qsizetype(text.size()));
}

void writeEpsBytes(QTextStream &stream, const char *data, qsizetype size)
{
    QIODevice *device = stream.device();
    const QTextCodec *codec = stream.codec();
    const int mib = codec ? codec->mibEnum() : 0;
    // UTF-8, ISO 8859-1 and US-ASCII; a byte-order mark still to come must come first.
    const bool asciiAsItIs = mib == 106 || mib == 4 || mib == 3;
    if (!device || !asciiAsItIs || stream.generateByteOrderMark()) {
        stream << QLatin1String(data, int(size));
        return;
    }
    // What the stream holds goes first.
    stream.flush();
    if (stream.status() != QTextStream::Ok)
        return;
    if (device->write(data, size) != size)
        stream.setStatus(QTextStream::WriteFailed);
}
