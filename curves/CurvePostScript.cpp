#include "curves/CurvePostScript.h"

#include "curves/CurveData.h"
#include "model/ExportContext.h"

#include <QTextStream>

#include <charconv>
#include <cmath>

namespace {

// The text writers below fill a caller's buffer and never allocate, because a page of strokes
// writes millions of numbers. std::to_chars ignores the process locale, as PostScript needs.
constexpr int numberRoom = 400;

char *writeNumber(char *out, double v, int decimals)
{
    char *const end = out + numberRoom;
    double integral = 0.0;
    const double fraction = std::modf(v, &integral);
    if (std::abs(fraction) < 1e-5) {
        if (integral == 0.0) {
            *out = '0';
            return out + 1;
        }
        return std::to_chars(out, end, integral, std::chars_format::fixed, 0).ptr;
    }
    if (decimals != 0)
        return std::to_chars(out, end, v, std::chars_format::fixed, decimals).ptr;
    return std::to_chars(out, end, std::round(v), std::chars_format::fixed, 0).ptr;
}

char *writePoint(char *out, const QPointF &p)
{
    out = writeNumber(out, p.x(), 6);
    *out++ = ' ';
    return writeNumber(out, p.y(), 6);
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

void flush(QTextStream &stream, const char *begin, const char *end)
{
    stream << QLatin1String(begin, int(end - begin));
}

} // namespace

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

void CurveData::writeEps(QTextStream &stream, ExportContext &context)
{
    // The writer's transform takes document points (y down) to the output box (y up); a curve is
    // written where it is painted only through it.
    const QTransform &toPage = context.transform;
    // The text goes to the stream in large pieces: every stream write has a cost of its own. The
    // tail keeps room for a move-to and a curve-to (eight numbers and the operators) or the
    // colour and line lines.
    constexpr int piece = 16 * 1024;
    char buffer[piece + 10 * numberRoom];
    char *out = buffer;
    // Stroked paths need their width and colour in EPS as well: without them a reader strokes
    // them one point wide and black.
    const bool filled = closed && brush.alpha() > 0;
    if (context.format == ExportContext::AI || (context.format == ExportContext::EPS && !filled)) {
        out = writeText(writeCmyk(out, pen), " K\n1 j\n0 J\n");
        out = std::to_chars(out, out + numberRoom, lineWidth, std::chars_format::general, 6).ptr;
        out = writeText(out, " w\n[]0 d\n");
    }
    out = writeText(writeCmyk(out, brush), " k\n");

    bool started = false;
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s)) {
        if (s.hasNaN())
            continue;
        if (!started) {
            out = writeText(writePoint(out, toPage.map(s.d)), " m\n");
            started = true;
        }
        if (s.kind == CubicSegment::Line) {
            out = writeText(writePoint(out, toPage.map(s.endPoint())), " L\n");
        } else {
            out = writePoint(out, toPage.map(s.control1()));
            *out++ = ' ';
            out = writePoint(out, toPage.map(s.control2()));
            *out++ = ' ';
            out = writeText(writePoint(out, toPage.map(s.endPoint())), " C\n");
        }
        if (out - buffer >= piece) {
            flush(stream, buffer, out);
            out = buffer;
        }
    }
    out = writeText(out, closed ? (brush.alpha() > 0 ? "f\n" : "s\n") : "S\n");
    flush(stream, buffer, out);
}
