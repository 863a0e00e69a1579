#include "curves/CurvePostScript.h"
#include "curves/CurveData.h"
#include "model/ExportContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int A = NodeKind::Anchor;
constexpr int C = NodeKind::BezierControl;
constexpr int S = NodeKind::Spline;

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
    EXPECT_EQ(eps(square(Qt::black), ExportContext::EPS),
              "0 0 0 1 k\n0 0 m\n10 0 L\n10 10 L\n0 10 L\n0 0 L\nf\n");
    EXPECT_TRUE(eps(square(QColor(0, 0, 0, 0)), ExportContext::EPS).endsWith("0 0 L\ns\n"));
    EXPECT_TRUE(eps(square(Qt::black, false), ExportContext::EPS).endsWith("0 10 L\nS\n"));

    const vxGraphics stroked = square(Qt::white);
    stroked.as<CurveData>()->setWidth(0.5);
    EXPECT_TRUE(eps(stroked, ExportContext::AI)
                    .startsWith("0 0 0 1 K\n1 j\n0 J\n0.5 w\n[]0 d\n0 0 0 0 k\n0 0 m\n"));
}

TEST(CurvePostScript, CubicSegmentsWriteControlPoints)
{
    const vxGraphics curve = CurveData::fromNodes(
        {{0, 0, A}, {0, 12.5, C}, {10, 10, C}, {10, 0, A}}, false, Qt::black, Qt::black);
    EXPECT_EQ(eps(curve, ExportContext::EPS), "0 0 0 1 K\n1 j\n0 J\n0 w\n[]0 d\n0 0 0 1 k\n0 0 m\n0 12.500000 10 10 10 0 C\nS\n");
    // A spline segment is written by its Bezier control points too.
    const vxGraphics spline =
        CurveData::fromNodes({{0, 0, S}, {6, 0, S}}, false, Qt::black, Qt::black);
    EXPECT_EQ(eps(spline, ExportContext::EPS), "0 0 0 1 K\n1 j\n0 J\n0 w\n[]0 d\n0 0 0 1 k\n0 0 m\n2 0 4 0 6 0 C\nS\n");
}

TEST(CurvePostScript, NumberAndColourTexts)
{
    struct Case
    {
        double v;
        const char *text;
    };
    const Case cases[] = {{3.0000001, "3"},        {-3, "-3"},        {12.5, "12.500000"},
                          {2.9999999, "3.000000"}, {-0.0000001, "0"}, {-7.25, "-7.250000"},
                          {1e9, "1000000000"}};
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.v, "%1", 6), QString(c.text)) << c.v;
    EXPECT_EQ(formatNumber(2.6, "<%1>", 0), "<3>");
    EXPECT_EQ(pointText(QPointF(1, -2.5)), "1 -2.500000");
    EXPECT_EQ(cmykText(Qt::white), "0 0 0 0");
    EXPECT_EQ(cmykText(QColor(128, 128, 128)), "0 0 0 0.498039");
}

TEST(CurvePostScript, SegmentsWithNaNAreSkipped)
{
    const vxGraphics curve = CurveData::fromNodes({{qQNaN(), 0, A}, {10, 0, A}, {10, 10, A}}, false,
                                                  Qt::black, Qt::black);
    EXPECT_EQ(eps(curve, ExportContext::EPS), "0 0 0 1 K\n1 j\n0 J\n0 w\n[]0 d\n0 0 0 1 k\n10 0 m\n10 10 L\nS\n");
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
        out << "showpage\n";
    }
    QProcess process;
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
            for (int dy = -3; dy <= 3 && uniform; ++dy)
                for (int dx = -3; dx <= 3 && uniform; ++dx)
                    uniform = (qGray(painted.pixel(x + dx, y + dy)) < 128) == dark;
            if (!uniform)
                continue;
            (dark ? inside : outside)++;
            EXPECT_EQ(qGray(page.pixel(x, y)) < 128, dark) << "probe " << x << ", " << y;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 20);
}

} // namespace
