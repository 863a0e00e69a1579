/*
 * Checks the PostScript text that curves are exported as, from single numbers up to a rendered
 * page. Curves are built from node lists, written by writeEps through a QTextStream, and compared
 * with literal text. The number writers are held against std::to_chars and the point map against
 * QTransform, with fixed seeds so that a failure can be repeated. The last test lets Ghostscript
 * draw the output and compares it with a QPainter fill, which ties the operators in the text to
 * what they paint.
 */
#include "curves/CurvePostScript.h"
#include "curves/CurveData.h"
#include "model/ExportContext.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CurvePostScriptTestFile {

namespace {

constexpr int A = NodeKind::Anchor;
constexpr int C = NodeKind::BezierControl;
constexpr int S = NodeKind::Spline;

// Runs one curve through writeEps into a string. Coordinates come out as they went in under this
// context: node (10, 0) is written as 10 0.
QString eps(const vxGraphics &curve, int format)
{
    QString text;
    QTextStream stream(&text);
    ExportContext context(format, false, 72, QRectF(0, 0, 100, 100));
    curve.as<CurveData>()->writeEps(stream, context);
    stream.flush();
    return text;
}

vxGraphics square(const QColor &brush, bool closed = true)
{
    return CurveData::fromNodes({{0, 0, A}, {10, 0, A}, {10, 10, A}, {0, 10, A}}, closed, Qt::black,
                                brush);
}

TEST(CurvePostScript, ClosedSquareText)
{
    // A closed path draws its last side as a line back to the start, 0 0 L, and ends in f when
    // filled. This fill needs the colour line k but yields no stroke settings.
    EXPECT_EQ(eps(square(Qt::black), ExportContext::EPS),
              "0 0 0 1 k\n0 0 m\n10 0 L\n10 10 L\n0 10 L\n0 0 L\nf\n");
    // A brush with alpha 0 counts as no fill, so the closed path ends in s. The open path has no
    // line back to its start and ends in capital S, even with a black brush.
    EXPECT_TRUE(eps(square(QColor(0, 0, 0, 0)), ExportContext::EPS).endsWith("0 0 L\ns\n"));
    EXPECT_TRUE(eps(square(Qt::black, false), ExportContext::EPS).endsWith("0 10 L\nS\n"));

    const vxGraphics stroked = square(Qt::white);
    stroked.as<CurveData>()->setWidth(0.5);
    EXPECT_TRUE(eps(stroked, ExportContext::AI)
                    .startsWith("0 0 0 1 K\n1 j\n0 J\n0.5 w\n[]0 d\n0 0 0 0 k\n0 0 m\n"));
}

// The path text reaches a stream on a device, past its codec when that writes ASCII as it is,
// between what the stream was given before and after it; a stream on a string, or one whose
// codec widens the text, gets it through the stream.
TEST(CurvePostScript, PathTextKeepsItsPlaceInEveryKindOfStream)
{
    const vxGraphics curve = square(Qt::red);
    const QString path = eps(curve, ExportContext::EPS);
    ASSERT_TRUE(path.endsWith("f\n"));
    const QString expected = "before\n" + path + "after\n";
    struct Case
    {
        const char *codec; // null: the stream writes into a string
        bool byteOrderMark;
    };
    // UTF-8 and ISO-8859-1 encode ASCII as the same single bytes, while UTF-16 takes two bytes a
    // character, so there the path has to be converted. A byte order mark has to be out before the
    // first text.
    const Case cases[] = {{nullptr, false}, {"UTF-8", false},    {"ISO-8859-1", false},
                          {"UTF-8", true},  {"UTF-16LE", false}, {"UTF-16", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec ? c.codec : "string");
        ExportContext context(ExportContext::EPS, false, 72, QRectF(0, 0, 100, 100));
        if (!c.codec) {
            QString text;
            QTextStream stream(&text);
            stream << "before\n";
            curve.as<CurveData>()->writeEps(stream, context);
            stream << "after\n";
            stream.flush();
            EXPECT_EQ(text, expected);
            continue;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        QTextCodec *codec = QTextCodec::codecForName(c.codec);
        ASSERT_NE(codec, nullptr);
        stream.setCodec(codec);
        stream.setGenerateByteOrderMark(c.byteOrderMark);
        // This text may still sit in the stream's buffer when writeEps starts. Path bytes sent to
        // the device before that buffer is flushed would land ahead of it.
        stream << "before\n";
        curve.as<CurveData>()->writeEps(stream, context);
        stream << "after\n";
        stream.flush();
        EXPECT_EQ(stream.status(), QTextStream::Ok);
        EXPECT_EQ(codec->toUnicode(bytes), expected);
        if (c.byteOrderMark) {
            EXPECT_FALSE(bytes.startsWith("before")); // the mark comes first
        }
    }
}

// A cubic becomes one C line with both control points and the end point. Its start is the current
// point left by m or by the segment before, so it is not repeated.
TEST(CurvePostScript, CubicSegmentsWriteControlPoints)
{
    const vxGraphics curve = CurveData::fromNodes(
        {{0, 0, A}, {0, 12.5, C}, {10, 10, C}, {10, 0, A}}, false, Qt::black, Qt::black);
    EXPECT_EQ(eps(curve, ExportContext::EPS),
              "0 0 0 1 K\n1 j\n0 J\n0 w\n[]0 d\n0 0 0 1 k\n0 0 m\n0 12.500000 10 10 10 0 C\nS\n");
    // A spline segment is written by its Bezier control points too.
    const vxGraphics spline =
        CurveData::fromNodes({{0, 0, S}, {6, 0, S}}, false, Qt::black, Qt::black);
    // An open spline mirrors its ends, so nodes 0 and 6 get the outer neighbours -6 and 12. The
    // tangent at either node is half the distance between its neighbours, 12 / 2 = 6, and a third
    // of it places the control points at 0 + 2 = 2 and 6 - 2 = 4.
    EXPECT_EQ(eps(spline, ExportContext::EPS),
              "0 0 0 1 K\n1 j\n0 J\n0 w\n[]0 d\n0 0 0 1 k\n0 0 m\n2 0 4 0 6 0 C\nS\n");
}

TEST(CurvePostScript, NumberAndColourTexts)
{
    struct Case
    {
        double v;
        const char *text;
    };
    // A number counts as whole by the fraction left after cutting toward zero. 3.0000001 leaves
    // 0.0000001 and prints as 3, but 2.9999999 leaves 0.9999999, so it takes six decimals and
    // rounds to 3.000000. A tiny negative number gives 0 without a minus sign.
    const Case cases[] = {{3.0000001, "3"},        {-3, "-3"},        {12.5, "12.500000"},
                          {2.9999999, "3.000000"}, {-0.0000001, "0"}, {-7.25, "-7.250000"},
                          {1e9, "1000000000"}};
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.v, "%1", 6), QString(c.text)) << c.v;
    EXPECT_EQ(formatNumber(2.6, "<%1>", 0), "<3>");
    EXPECT_EQ(pointText(QPointF(1, -2.5)), "1 -2.500000");
    EXPECT_EQ(cmykText(Qt::white), "0 0 0 0");
    // Grey goes wholly into the fourth component: 1 - 128 / 255 = 0.498039.
    EXPECT_EQ(cmykText(QColor(128, 128, 128)), "0 0 0 0.498039");
}

std::string fixedSix(double v)
{
    // Room for the longest finite result: the largest double has 309 digits before the point, and
    // sign, point and six decimals bring it to 317.
    char buffer[400];
    return std::string(buffer, writeFixedSix(buffer, v));
}

std::string toCharsFixedSix(double v)
{
    char buffer[400];
    return std::string(
        buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6).ptr);
}

// The exact decimal value of the double decides, not the product with a million: ties and
// near-ties are where the two part.
TEST(CurvePostScript, FixedSixRoundsTheExactValue)
{
    struct Case
    {
        double v;
        const char *text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The double stored for 1.0000015 lies just below the half, so the answer is 1.000001,
    // although its product with a million is 1000001.5, which would round to 1000002. True ties go
    // to even: 0.0078125 is 7812.5 millionths and becomes 7812, while 0.0234375 is 23437.5 and
    // becomes 23438. A negative value that rounds to nothing keeps its sign.
    const Case cases[] = {
        {0.0000005, "0.000000"}, // just below the half
        {2.5e-7, "0.000000"},
        {0.0000015, "0.000002"}, // just above
        {1.0000015, "1.000001"}, // below the half, its product is the half
        {0.1234565, "0.123456"},
        {1e9 + 0.0000005, "1000000000.000000"},
        {0.0078125, "0.007812"}, // an exact half goes to the even digit
        {1.0078125, "1.007812"},
        {0.0234375, "0.023438"},
        {-0.0, "-0.000000"},
        {-0.0000004, "-0.000000"},
        {-7.25, "-7.250000"},
        {0.9999999996, "1.000000"},
        {123456.7890123, "123456.789012"},
        {1e15, "1000000000000000.000000"},
        {-1e15 - 0.125, "-1000000000000000.125000"},
        {1e22, "10000000000000000000000.000000"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fixedSix(c.v), c.text) << c.v;
        EXPECT_EQ(fixedSix(c.v), toCharsFixedSix(c.v)) << c.v;
    }
    EXPECT_EQ(fixedSix(std::numeric_limits<double>::quiet_NaN()),
              toCharsFixedSix(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(fixedSix(-std::numeric_limits<double>::quiet_NaN()),
              toCharsFixedSix(-std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(fixedSix(std::numeric_limits<double>::denorm_min()), "0.000000");
    EXPECT_EQ(fixedSix(std::numeric_limits<double>::max()),
              toCharsFixedSix(std::numeric_limits<double>::max()));
}

// Millions of doubles over the magnitudes a page reaches and beyond, and the halves between two
// millionths with their neighbours a few units in the last place away, against to_chars.
TEST(CurvePostScript, FixedSixAgreesWithToCharsOnRandomValues)
{
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-24, 40);
    std::uniform_int_distribution<long long> millionths(0, 4'000'000'000'000LL);
    std::uniform_int_distribution<int> steps(-3, 3);
    int mismatches = 0;
    // Counts every mismatch but reports the first ten, since a broken writer could fail millions
    // of times. Hexadecimal output shows the double exactly.
    const auto check = [&](double v) {
        const std::string fast = fixedSix(v);
        const std::string exact = toCharsFixedSix(v);
        if (fast != exact && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << fast << " instead of " << exact;
    };
    for (int i = 0; i < 1'500'000; ++i) {
        const double v = std::ldexp(unit(random), exponent(random));
        check(i % 2 ? v : -v);
    }
    for (int i = 0; i < 1'500'000; ++i) {
        // Builds a tie and moves off it: 1234567 gives 1.2345675, and up to three calls of
        // nextafter then reach the neighbouring doubles. The sign of n picks the direction, and n
        // = 0 keeps the tie itself.
        double v = (double(millionths(random)) + 0.5) / 1e6;
        const int n = steps(random);
        for (int s = 0; s < std::abs(n); ++s)
            v = std::nextafter(v, n > 0 ? 1e300 : -1e300);
        check(i % 2 ? v : -v);
    }
    // Page coordinates: whole points plus a few millionths, as curve nodes on a grid give.
    for (int i = 0; i < 1'000'000; ++i)
        check(double(i % 2000) + double(millionths(random) % 1000) / 1e6 * 0.5);
    EXPECT_EQ(mismatches, 0);
}

// Whole values, or values within 1e-5 of whole, print as integers.
TEST(CurvePostScript, NearlyWholeNumbersPrintTheirInteger)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> exponent(1, 70);
    std::uniform_real_distribution<double> unit(0.5, 1.0);
    for (int i = 0; i < 200'000; ++i) {
        // The unit starts at 0.5 and the exponent at 1, so the whole value is at least 1 and the
        // expected text is never 0 or -0. Exponents up to 70 go past 2^63, where the value no
        // longer fits a signed 64-bit integer.
        const double whole = std::trunc(std::ldexp(unit(random), exponent(random)));
        const double v = i % 2 ? whole : -whole;
        char buffer[400];
        const std::string expected(
            buffer,
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 0).ptr);
        ASSERT_EQ(formatNumber(v, "%1", 6).toStdString(), expected) << v;
    }
    // Around the 1e-5 edge on either side of whole values of every size a page coordinate takes.
    std::uniform_real_distribution<double> offset(-3e-5, 3e-5);
    std::uniform_int_distribution<int> wholes(-5000, 5000);
    for (int i = 0; i < 200'000; ++i) {
        const double v = double(wholes(random)) + offset(random);
        double integral = 0.0;
        // modf cuts toward zero, so 7.000004 has the fraction 0.000004 and prints 7, while
        // 6.999996 has the fraction 0.999996 and keeps its decimals. The comparison with 0.0 below
        // also catches -0.0, for which to_chars would print -0.
        const double fraction = std::modf(v, &integral);
        char buffer[400];
        const std::string expected =
            std::abs(fraction) >= 1e-5 ? toCharsFixedSix(v)
            : integral == 0.0
                ? "0"
                : std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, integral,
                                                    std::chars_format::fixed, 0)
                                          .ptr);
        ASSERT_EQ(formatNumber(v, "%1", 6).toStdString(), expected) << v;
    }
    // The limit itself is not close enough: a fraction of exactly 1e-5 keeps its decimals.
    EXPECT_EQ(formatNumber(1e-5, "%1", 6), "0.000010");
    EXPECT_EQ(formatNumber(-4.00002, "%1", 6), "-4.000020");
    const double inf = std::numeric_limits<double>::infinity();
    // modf splits infinity into itself and a zero fraction, so it looks like a whole number and
    // still has to come out as inf.
    EXPECT_EQ(formatNumber(inf, "%1", 6), "inf");
    EXPECT_EQ(formatNumber(-inf, "%1", 6), "-inf");
    // 2^63 is one more than the largest signed 64-bit integer, and -2^63 + 1024 is the first
    // double above the smallest one, so the pair probes both sides of that range.
    EXPECT_EQ(formatNumber(0x1p63, "%1", 6), "9223372036854775808");
    EXPECT_EQ(formatNumber(-0x1p63 + 1024, "%1", 6), "-9223372036854774784");
    EXPECT_EQ(formatNumber(-5.000004, "%1", 6), "-5");
    EXPECT_EQ(formatNumber(-0.0, "%1", 6), "0");
}

// Numbers of every magnitude and sign, with six decimals: the integer when within 1e-5 of it,
// else to_chars' fixed text; the point text is the two numbers.
TEST(CurvePostScript, CoordinatesOfEveryMagnitudeFollowTheRule)
{
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 70);
    const auto expected = [](double v) {
        double integral = 0.0;
        const double fraction = std::modf(v, &integral);
        if (std::abs(fraction) >= 1e-5 || !std::isfinite(v))
            return toCharsFixedSix(v);
        if (integral == 0.0)
            return std::string("0");
        char buffer[400];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, integral,
                                                 std::chars_format::fixed, 0)
                                       .ptr);
    };
    for (int i = 0; i < 600'000; ++i) {
        const double x = std::ldexp(unit(random), exponent(random)) * (i % 2 ? 1 : -1);
        // Half of the values sit near a whole number, where the two texts part.
        const double y = std::round(x) + (unit(random) - 0.5) * 4e-5;
        ASSERT_EQ(formatNumber(x, "%1", 6).toStdString(), expected(x)) << std::hexfloat << x;
        ASSERT_EQ(pointText(QPointF(x, y)).toStdString(), expected(x) + ' ' + expected(y))
            << std::hexfloat << x << ' ' << y;
    }
}

// The writers' point map gives QTransform's points bit for bit, for every kind of transform.
TEST(CurvePostScript, PointMapMatchesQTransform)
{
    std::mt19937_64 random(76);
    std::uniform_real_distribution<double> coordinate(-3000.0, 3000.0);
    std::uniform_real_distribution<double> factor(-8.0, 8.0);
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    // Makes a random transform of the given kind. QTransform's calls build up so that the last one
    // acts on a point first. In kind 3 the scaling therefore comes before the rotation, which
    // keeps the images of the two axes at right angles and the type at TxRotate.
    const auto makeTransform = [&](int kind) {
        QTransform t;
        switch (kind) {
        case 1:
            t.translate(coordinate(random), coordinate(random));
            break;
        case 2: // the export's page transform
            t.translate(coordinate(random), coordinate(random));
            t.scale(factor(random), -factor(random));
            t.translate(coordinate(random), coordinate(random));
            break;
        case 3:
            t.rotate(angle(random));
            t.scale(factor(random), factor(random));
            t.translate(coordinate(random), coordinate(random));
            break;
        case 4:
            t.shear(factor(random), factor(random));
            t.translate(coordinate(random), coordinate(random));
            break;
        case 5:
            // The third column makes the divisor w = 0.001x + 0.002y + 1, so (1000, 1000) has w =
            // 4 and maps to (1005 / 4, 1007 / 4) = (251.25, 251.75).
            t = QTransform(1, 0, 0.001, 0, 1, 0.002, 5, 7, 1);
            break;
        default:
            break;
        }
        return t;
    };
    const QTransform::TransformationType kinds[] = {QTransform::TxNone,  QTransform::TxTranslate,
                                                    QTransform::TxScale, QTransform::TxRotate,
                                                    QTransform::TxShear, QTransform::TxProject};
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        int differences = 0;
        for (int n = 0; n < 200; ++n) {
            const QTransform t = makeTransform(kind);
            ASSERT_EQ(t.type(), kinds[kind]);
            const PointMap map(t);
            for (int i = 0; i < 500; ++i) {
                const QPointF p(coordinate(random), coordinate(random));
                const QPointF expected = t.map(p);
                const QPointF mapped = map.map(p);
                // Compares bytes because QPointF's == allows a tolerance; this way a difference in
                // the last bit or in the sign of zero counts.
                if (std::memcmp(&expected, &mapped, sizeof expected) != 0 && ++differences <= 5)
                    ADD_FAILURE() << std::hexfloat << p.x() << ' ' << p.y() << " maps to "
                                  << mapped.x() << ' ' << mapped.y() << " instead of "
                                  << expected.x() << ' ' << expected.y();
            }
        }
    }
}

TEST(CurvePostScript, SegmentsWithNaNAreSkipped)
{
    // The segment from the NaN node to (10, 0) is dropped. The path then has to open with m at the
    // start of the first usable segment, or the L after it would have no current point.
    const vxGraphics curve = CurveData::fromNodes({{qQNaN(), 0, A}, {10, 0, A}, {10, 10, A}}, false,
                                                  Qt::black, Qt::black);
    EXPECT_EQ(eps(curve, ExportContext::EPS),
              "0 0 0 1 K\n1 j\n0 J\n0 w\n[]0 d\n0 0 0 1 k\n10 0 m\n10 10 L\nS\n");
}

// Ghostscript draws a page of curves; its ink must lie where a QPainter fill of the same curves
// puts it.
TEST(CurvePostScript, GhostscriptInksWhereQPainterFills)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    const int size = 200;
    QVector<vxGraphics> curves = {
        CurveData::fromNodes({{20, 20, A}, {80, 20, A}, {80, 80, A}, {20, 80, A}}, true, Qt::black,
                             Qt::black),
        CurveData::fromNodes(
            {{110, 20, A}, {110, 90, C}, {190, 90, C}, {190, 20, A}, {170, 50, C}, {130, 50, C}},
            true, Qt::black, Qt::black),
        CurveData::fromNodes({{30, 120, S}, {90, 110, S}, {80, 180, S}, {20, 170, S}}, true,
                             Qt::black, Qt::black),
        CurveData::fromNodes({{120, 120, A}, {190, 130, A}, {140, 190, A}}, true, Qt::black,
                             Qt::black),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString psFile = dir.filePath("page.ps");
    const QString pngFile = dir.filePath("page.png");
    {
        QFile file(psFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        // The exported text uses short operators, so the page defines them first. PostScript has
        // one current colour for fill and stroke; K therefore just takes its four numbers off the
        // stack and leaves the fill colour alone.
        out << "%!PS\n<< /PageSize [" << size << " " << size << "] >> setpagedevice\n"
            << "/k { setcmykcolor } bind def /K { pop pop pop pop } bind def\n"
            << "/j { setlinejoin } bind def /J { setlinecap } bind def\n"
            << "/w { setlinewidth } bind def /d { setdash } bind def\n"
            << "/m { moveto } bind def /L { lineto } bind def /C { curveto } bind def\n"
            << "/f { closepath fill } bind def /s { closepath stroke } bind def\n"
            << "/S { stroke } bind def\n";
        ExportContext context(ExportContext::EPS, false, 72, QRectF(0, 0, size, size));
        for (const vxGraphics &curve : qAsConst(curves))
            curve.as<CurveData>()->writeEps(out, context);
        // Leaving the block destroys the stream, which flushes into the file, and then closes the
        // file, so Ghostscript reads a complete page.
        out << "showpage\n";
    }
    QProcess process;
    // At 72 dots per inch a PostScript point is one pixel, so the page comes out as 200 by 200
    // pixels.
    process.start(gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r72",
                       "-sOutputFile=" + pngFile, psFile});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage page(pngFile);
    ASSERT_EQ(page.size(), QSize(size, size));

    // The same curves filled by QPainter, in PostScript's upward y.
    QImage painted(size, size, QImage::Format_Grayscale8);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        // QImage counts y from the top, so y becomes 200 - y: the square's lower side at 20 lands
        // at row 180.
        painter.setTransform(QTransform(1, 0, 0, -1, 0, size));
        for (const vxGraphics &curve : qAsConst(curves))
            painter.fillPath(curve.as<CurveData>()->path(), Qt::black);
    }
    int inside = 0;
    int outside = 0;
    for (int y = 5; y < size; y += 10) {
        for (int x = 5; x < size; x += 10) {
            // Probe only where QPainter is clearly inside or outside, away from the edges.
            bool uniform = true;
            const bool dark = qGray(painted.pixel(x, y)) < 128;
            // Looks at the 7 by 7 pixels around the probe and drops it unless they are alike,
            // because two renderers may smooth an edge differently. Probes run from 5 to 195, so
            // the window stays inside the image.
            for (int dy = -3; dy <= 3 && uniform; ++dy)
                for (int dx = -3; dx <= 3 && uniform; ++dx)
                    uniform = (qGray(painted.pixel(x + dx, y + dy)) < 128) == dark;
            if (!uniform)
                continue;
            (dark ? inside : outside)++;
            EXPECT_EQ(qGray(page.pixel(x, y)) < 128, dark) << "probe " << x << ", " << y;
        }
    }
    // Guards against an empty comparison: with a blank painted image no probe would be inside, and
    // the loop alone could still pass.
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 20);
}

} // namespace

} // namespace CurvePostScriptTestFile
