#include "canvas/vGLRuler.h"
#include "tests/support/TestArtifacts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int CanvasWidth = 600;
constexpr int CanvasHeight = 400;
const QRect CanvasRect(vGLRuler::Thickness, vGLRuler::Thickness, CanvasWidth, CanvasHeight);

// Ticks are drawn in black at alpha 100 over the light band; text never goes below its baseline
// (10) on the horizontal ruler nor right of it on the vertical one, so rows and columns 11 and 13
// show ticks only.
bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 200;
}

// A one-pixel line at an integer position may fall on the pixel either side of it.
bool darkNear(const QImage &image, int x, int y)
{
    return dark(image, x - 1, y) || dark(image, x, y) || dark(image, x + 1, y);
}

QImage paintRulers(const QTransform &view, int measurement, int pixelRatio = 1,
                   const QString &artifact = QString())
{
    const QSize size(CanvasWidth + vGLRuler::Thickness, CanvasHeight + vGLRuler::Thickness);
    QImage image(size * pixelRatio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        vGLRuler ruler;
        ruler.draw(&painter, CanvasRect, view, measurement);
    }
    if (!artifact.isEmpty())
        image.save(testArtifactPath(QStringLiteral("rulers"), artifact));
    return image;
}

// The centres of the runs of dark pixels along a row (horizontal) or a column (vertical) of the
// image, in logical pixels, from `from` up to `to`.
QVector<double> darkRuns(const QImage &image, bool alongRow, int line, int from, int to,
                         int pixelRatio)
{
    QVector<double> centres;
    int runStart = -1;
    const int end = to * pixelRatio;
    for (int i = from * pixelRatio; i <= end; ++i) {
        const bool d = i < end && (alongRow ? dark(image, i, line * pixelRatio)
                                            : dark(image, line * pixelRatio, i));
        if (d && runStart < 0)
            runStart = i;
        if (!d && runStart >= 0) {
            centres.append((runStart + i - 1) / 2.0 / pixelRatio);
            runStart = -1;
        }
    }
    return centres;
}

// Every expected position has a run within one pixel and every run lies within one pixel of an
// expected position.
void expectRunsAt(const QVector<double> &runs, const QVector<double> &expected, const char *what)
{
    const auto nearAny = [](double v, const QVector<double> &list) {
        for (double x : list)
            if (std::abs(x - v) <= 1.01)
                return true;
        return false;
    };
    ASSERT_FALSE(expected.isEmpty()) << what;
    for (double x : expected)
        EXPECT_TRUE(nearAny(x, runs)) << what << ": no tick near " << x;
    for (double x : runs)
        EXPECT_TRUE(nearAny(x, expected)) << what << ": stray tick at " << x;
}

QVector<double> positions(double first, double step, double last)
{
    QVector<double> out;
    for (double x = first; x <= last; x += step)
        out.append(x);
    return out;
}

// Tick tables ------------------------------------------------------------------------------------

TEST(vGLRuler, TickStepsAndLabelsFollowTheScale)
{
    struct Case
    {
        double scale;
        double tickPixels;  // pixels between ticks
        QStringList labels; // the first labels from the document origin
    } cases[] = {
        {1.0, 2.5, {"0", "25", "50"}},
        {8.0, 4.0, {"0", "5", "10"}},
        {1000.0, 10.0, {"0", "0.1", "0.2"}},
        {0.1, 2.5, {"0", "250", "500"}},
    };
    vGLRuler ruler;
    ruler.setMeasurement(0);
    for (const Case &c : cases) {
        const QVector<RulerTick> ticks = ruler.ticks(0.0, c.scale, 500.0, false);
        ASSERT_GT(ticks.size(), 30) << c.scale;
        QStringList labels;
        for (int i = 0; i < ticks.size(); ++i) {
            const RulerTick &t = ticks.at(i);
            EXPECT_NEAR(t.offset, i * c.tickPixels, 1e-6) << c.scale;
            const RulerTick::Kind kind = i % 10 == 0  ? RulerTick::Labelled
                                         : i % 5 == 0 ? RulerTick::Middle
                                                      : RulerTick::Short;
            EXPECT_EQ(t.kind, kind) << c.scale << " tick " << i;
            if (t.kind == RulerTick::Labelled)
                labels << t.label;
        }
        EXPECT_EQ(labels.mid(0, 3), c.labels) << c.scale;
        // The walk stops right after passing its limit.
        EXPECT_GT(ticks.last().offset, 500.0);
        EXPECT_LE(ticks.at(ticks.size() - 2).offset, 500.0);
    }
}

TEST(vGLRuler, MillimetreLabelsCountFromTheDocumentOrigin)
{
    vGLRuler ruler;
    ruler.setMeasurement(1);
    EXPECT_EQ(ruler.unitText(), "mm");
    // The canvas shows document point -100 at its first pixel: point 0 lies 100 pixels in.
    const QVector<RulerTick> ticks = ruler.ticks(-100.0, 1.0, 600.0, false);
    QVector<QPair<double, QString>> labelled;
    for (const RulerTick &t : ticks)
        if (t.kind == RulerTick::Labelled)
            labelled.append({t.offset, t.label});
    ASSERT_GE(labelled.size(), 3);
    EXPECT_EQ(labelled.at(0).second, "-25");
    EXPECT_NEAR(labelled.at(1).first, 100.0, 1e-9);
    EXPECT_EQ(labelled.at(1).second, "0");
    EXPECT_NEAR(labelled.at(2).first, 100.0 + 25 * 2.83465, 1e-9);
    EXPECT_EQ(labelled.at(2).second, "25");

    ruler.setMeasurement(2);
    EXPECT_EQ(ruler.unitText(), "inch");
    EXPECT_EQ(ruler.unitFactor(), 72.00011);
    ruler.setMeasurement(7);
    EXPECT_TRUE(ruler.unitText().isEmpty());
}

TEST(vGLRuler, AMirroredViewTurnsTheSignOfTheVerticalLabels)
{
    vGLRuler ruler;
    ruler.setMeasurement(0);
    const QVector<RulerTick> plain = ruler.ticks(-50.0, 1.0, 300.0, false);
    const QVector<RulerTick> mirrored = ruler.ticks(-50.0, 1.0, 300.0, true);
    ASSERT_EQ(plain.size(), mirrored.size());
    int checked = 0;
    for (int i = 0; i < plain.size(); ++i) {
        if (plain.at(i).kind != RulerTick::Labelled)
            continue;
        const double value = plain.at(i).label.toDouble();
        EXPECT_EQ(mirrored.at(i).label, QStringLiteral("%0").arg(value == 0 ? 0.0 : -value));
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(vGLRuler, ScalesThatAreNotPositiveNumbersGiveNoTicks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    vGLRuler ruler;
    ruler.setMeasurement(1);
    for (double scale : {0.0, -1.0, -0.0, nan, inf, -inf})
        EXPECT_TRUE(ruler.ticks(0.0, scale, 500.0, false).isEmpty()) << scale;
    EXPECT_TRUE(ruler.ticks(nan, 1.0, 500.0, false).isEmpty());
    // Extreme but valid views end their walk: far away the steps no longer change the values.
    for (double scale : {1e-300, 1e-30, 1e30, 1e300}) {
        for (double start : {0.0, 1e300, -1e300, 1e15}) {
            EXPECT_LE(ruler.ticks(start, scale, 500.0, false).size(), vGLRuler::MaxTicks)
                << scale << " " << start;
        }
    }
}

// Painted rulers ---------------------------------------------------------------------------------

TEST(vGLRuler, PaintedTicksSitWhereTheTableSaysAtBothPixelRatios)
{
    for (int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image =
            paintRulers(QTransform(), 0, ratio, QStringLiteral("px-scale1-dpr%1.png").arg(ratio));
        // Horizontal: a tick every 2.5 pixels from the canvas's left edge; the unit text "px"
        // keeps the last 20 or so pixels for itself.
        const int left = vGLRuler::Thickness;
        const int stop = CanvasWidth - 40;
        expectRunsAt(darkRuns(image, true, 13, left, stop, ratio), positions(left, 2.5, stop - 1),
                     "short row");
        expectRunsAt(darkRuns(image, true, 11, left, stop, ratio), positions(left, 12.5, stop - 1),
                     "middle row");
        for (double x : positions(left, 25.0, stop))
            EXPECT_TRUE(darkNear(image, int(x) * ratio, 4 * ratio)) << "labelled tick at " << x;
        // Vertical: the same steps down from the canvas's top edge.
        const int top = vGLRuler::Thickness;
        const int bottom = CanvasHeight - 20;
        expectRunsAt(darkRuns(image, false, 13, top, bottom, ratio),
                     positions(top, 2.5, bottom - 1), "short column");
        expectRunsAt(darkRuns(image, false, 11, top, bottom, ratio),
                     positions(top, 12.5, bottom - 1), "middle column");
        for (double y : positions(top, 25.0, bottom))
            EXPECT_TRUE(dark(image, 4 * ratio, int(y) * ratio) ||
                        dark(image, 4 * ratio, int(y) * ratio - 1))
                << "labelled tick at " << y;
        // The corner box shows its cross; the canvas area is left alone.
        EXPECT_TRUE(dark(image, 8 * ratio, 6 * ratio));
        EXPECT_FALSE(dark(image, 2 * ratio, 2 * ratio));
        EXPECT_EQ(image.pixel(300 * ratio, 200 * ratio), qRgb(255, 255, 255));
    }
}

TEST(vGLRuler, PaintedMillimetreTicksFollowATranslatedZoomedView)
{
    // Two pixels per point, document point 0 at canvas pixel 40 across and 30 down.
    const QTransform view = QTransform::fromTranslate(40, 30).scale(2, 2);
    const QImage image = paintRulers(view, 1, 1, QStringLiteral("mm-scale2.png"));
    // At scale 2: q = 5^floor(log10(56.5)) = 5 gives ticks of 0.5 mm, only one pixel apart, so
    // q doubles: labels every 10 mm, ticks every millimetre, 5.67 pixels apart.
    const double step = 1.0 * 2.83465 * 2;
    const int left = vGLRuler::Thickness;
    const double zeroX = left + 40;
    QVector<double> expected;
    for (double x = zeroX - 5 * step; x < CanvasWidth - 40; x += step)
        expected.append(x);
    expectRunsAt(darkRuns(image, true, 13, int(zeroX - 5 * step), CanvasWidth - 40, 1), expected,
                 "millimetre ticks");
    // Labelled ticks every 10 mm from the origin.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(darkNear(image, int(std::round(zeroX + k * 10 * step)), 4)) << k;
}

TEST(vGLRuler, ABrokenViewPaintsTheBandsWithoutTicks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QTransform &view :
         {QTransform(0, 0, 0, 0, 0, 0), QTransform::fromScale(-1, 1),
          QTransform(nan, 0, 0, 1, 0, 0), QTransform::fromTranslate(1e300, 0)}) {
        const QImage image = paintRulers(view, 1);
        EXPECT_TRUE(darkRuns(image, true, 13, vGLRuler::Thickness, CanvasWidth - 40, 1).isEmpty() ||
                    view.dx() == 1e300);
        // The band is there all the same.
        EXPECT_NE(image.pixel(100, 5), qRgb(255, 255, 255));
        EXPECT_NE(image.pixel(5, 100), qRgb(255, 255, 255));
    }
}

} // namespace
