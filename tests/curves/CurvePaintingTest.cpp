/*
 * Renders curves into small images in memory and reads pixels back to check how they are painted.
 * paint() uses the width function when it is enabled and is a curve; otherwise it strokes with a
 * pen whose width ignores the painter's scale. draw() strokes with a pen that follows the scale
 * and applies the curve's opacity, while paintVariableWidth() is called directly for the unfitted
 * outline. Most checks measure ink, the distance of a pixel from white, on an image that starts
 * out opaque white.
 */
#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "tests/curves/CurveTestSupport.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CurvePaintingTestFile {

namespace {

using namespace CurveTest;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// Ink of a pixel: 0 for white, 255 for black.
int ink(const QImage &image, int x, int y)
{
    return 255 - qGray(image.pixel(x, y));
}

// Only the function is set, not enbl_width_func, so a band painted by paint() also relies on that
// flag being on without a further call.
vxGraphics strokeWithWidth(const CurveNodeList &nodes, const CurveNodeList &widths)
{
    const vxGraphics curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::black);
    curveOf(curve)->setWidthFunction(makeCurve(widths, false));
    return curve;
}

// The band −2 ≤ y ≤ 2 at 4 device pixels per unit: rows 32 … 47 of the image. The outline pen
// may add up to a device pixel (rows 31 and 48); the rows beyond stay white.
TEST(CurvePainting, ConstantWidthFillsItsBandToADevicePixel)
{
    const vxGraphics stroke = strokeWithWidth({{0, 0, A}, {100, 0, A}}, {{0, 4, A}, {1, 4, A}});
    for (bool fit : {true, false}) {
        QImage image = whiteImage(440, 80);
        {
            // The inner block ends the painter before the image is saved or read. A point (x, y)
            // lands at (20 + 4x, 40 + 4y), so the band's edges at y = -2 and 2 fall on 32 and 48,
            // exactly between pixel rows.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(20, 40);
            painter.scale(4, 4);
            if (fit)
                curveOf(stroke)->paint(painter, PaintContext());
            else
                curveOf(stroke)->paintVariableWidth(painter, false);
        }
        image.save(testArtifactPath("curves", fit ? "band-fitted.png" : "band-splines.png"));
        // Columns 60 to 380 are x = 10 to 90 on the line, clear of the ends, where fitted and
        // spline sides have different caps.
        for (int x = 60; x <= 380; x += 8) {
            for (int y = 32; y <= 47; ++y)
                ASSERT_GE(ink(image, x, y), 250) << "fit " << fit << " at " << x << ", " << y;
            for (int y : {31, 48})
                ASSERT_LE(ink(image, x, y), 192) << "fit " << fit << " at " << x << ", " << y;
            for (int y = 0; y <= 30; ++y)
                ASSERT_EQ(ink(image, x, y), 0) << "fit " << fit << " at " << x << ", " << y;
            for (int y = 49; y < 80; ++y)
                ASSERT_EQ(ink(image, x, y), 0) << "fit " << fit << " at " << x << ", " << y;
        }
    }
}

TEST(CurvePainting, StrokesWithoutLengthAreNeverPainted)
{
    // Both ways of painting have to refuse these strokes although a width of 4 is set: without
    // length there is no direction to widen in. The image comparison is exact, so even a single
    // faint dot would fail.
    const CurveNodeList widths = {{0, 4, A}, {1, 4, A}};
    const CurveNodeList strokes[] = {
        {{5, 5, A}, {5, 5, A}},
        {{5, 5, A}, {5, 5, A}, {5, 5, A}},
        {{5, 5, S}, {5, 5, S}},
    };
    for (const CurveNodeList &nodes : strokes) {
        const vxGraphics stroke = strokeWithWidth(nodes, widths);
        QImage image = whiteImage(16, 16);
        {
            QPainter painter(&image);
            curveOf(stroke)->paint(painter, PaintContext());
            curveOf(stroke)->paintVariableWidth(painter, false);
        }
        EXPECT_EQ(image, whiteImage(16, 16)) << nodes.size();
    }
}

// Number of inked rows in a column.
int inkedRows(const QImage &image, int x)
{
    int rows = 0;
    // A pixel counts when it is more than half dark.
    for (int y = 0; y < image.height(); ++y)
        rows += ink(image, x, y) > 127;
    return rows;
}

TEST(CurvePainting, PlainPenIsCosmetic)
{
    const vxGraphics line =
        CurveData::fromNodes({{0, 5, A}, {20, 5, A}}, false, Qt::black, QColor(0, 0, 0, 0));
    curveOf(line)->setWidth(3);
    int rows[2] = {};
    const double scales[2] = {1.0, 5.0};
    // Column 10 crosses the line at both scales, as it spans 0 to 20 and then 0 to 100 pixels. A
    // pen that followed the scale would give 15 rows instead of 3 in the second run.
    for (int i = 0; i < 2; ++i) {
        QImage image = whiteImage(110, 60);
        {
            QPainter painter(&image);
            painter.scale(scales[i], scales[i]);
            curveOf(line)->paint(painter, PaintContext());
        }
        rows[i] = inkedRows(image, 10);
    }
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[1], 3);
}

TEST(CurvePainting, ClosedCurveWithTransparentPenIsFilledWithoutOutline)
{
    // The left edge is at x = 2, and a pen 2 wide covers one pixel on either side of it, columns 1
    // and 2. With a pen of alpha 0 only the fill remains, and it starts at column 2.
    const CurveNodeList square = {{2, 2, A}, {12, 2, A}, {12, 12, A}, {2, 12, A}};
    for (bool transparentPen : {true, false}) {
        const vxGraphics curve = CurveData::fromNodes(
            square, true, transparentPen ? QColor(0, 0, 255, 0) : QColor(Qt::blue), Qt::red);
        curveOf(curve)->setWidth(2);
        QImage image = whiteImage(14, 14);
        {
            QPainter painter(&image);
            curveOf(curve)->paint(painter, PaintContext());
        }
        EXPECT_EQ(QColor(image.pixel(7, 7)), QColor(Qt::red));
        // The pixel just outside the left edge: the outline's, or untouched.
        EXPECT_EQ(QColor(image.pixel(1, 7)), transparentPen ? QColor(Qt::white) : QColor(Qt::blue));
        EXPECT_EQ(QColor(image.pixel(2, 7)), transparentPen ? QColor(Qt::red) : QColor(Qt::blue));
    }
    // Open, the same nodes are not filled even with an opaque brush.
    const vxGraphics open = CurveData::fromNodes(square, false, Qt::blue, Qt::red);
    QImage image = whiteImage(14, 14);
    {
        QPainter painter(&image);
        curveOf(open)->paint(painter, PaintContext());
    }
    EXPECT_EQ(QColor(image.pixel(7, 7)), QColor(Qt::white));
}

TEST(CurvePainting, WidthFunctionIsUsedOnlyWhenEnabledAndPresent)
{
    struct Case
    {
        const char *name;
        bool enabled;
        bool present;
        bool band;
    };
    // Both conditions must hold; if either fails, paint() falls back to the plain pen. The band
    // from y = 6 to 14 covers 8 rows, and its outline pen adds a ninth.
    const Case cases[] = {
        {"enabled and present", true, true, true},
        {"enabled, missing", true, false, false},
        {"present, disabled", false, true, false},
    };
    for (const Case &c : cases) {
        const vxGraphics curve =
            CurveData::fromNodes({{0, 10, A}, {40, 10, A}}, false, Qt::black, Qt::black);
        if (c.present)
            curveOf(curve)->setWidthFunction(makeCurve({{0, 8, A}, {1, 8, A}}, false));
        curveOf(curve)->enbl_width_func = c.enabled;
        QImage image = whiteImage(40, 20);
        {
            QPainter painter(&image);
            curveOf(curve)->paint(painter, PaintContext());
        }
        // The plain pen is a hairline; the width function's band is 8 rows high.
        EXPECT_EQ(inkedRows(image, 20), c.band ? 9 : 1) << c.name;
    }
}

TEST(CurvePainting, ThumbnailUsesThePaintersPenAndBrush)
{
    const vxGraphics curve =
        CurveData::fromNodes({{2, 2, A}, {12, 2, A}, {12, 12, A}}, true, Qt::black, Qt::black);
    QImage image = whiteImage(14, 14);
    {
        QPainter painter(&image);
        // The curve's own colours are black, so green shows that the painter's settings win. Pixel
        // (10, 5) has x greater than y, which puts it on the filled side of the triangle's
        // diagonal.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::green);
        curveOf(curve)->paintThumbnail(painter, QRectF(0, 0, 14, 14));
    }
    EXPECT_EQ(QColor(image.pixel(10, 5)), QColor(Qt::green));
}

TEST(CurveDrawing, DrawScalesThePenAndFillsOnlyClosedCurves)
{
    // The right edge is measured because it exists in both runs: leaving the square open removes
    // only the left edge, from (2, 12) back to (2, 2).
    const CurveNodeList square = {{2, 2, A}, {12, 2, A}, {12, 12, A}, {2, 12, A}};
    for (bool closed : {true, false}) {
        const vxGraphics curve = CurveData::fromNodes(square, closed, Qt::blue, Qt::red);
        curveOf(curve)->setWidth(1);
        QImage image = whiteImage(60, 60);
        {
            QPainter painter(&image);
            painter.scale(4, 4);
            DrawContext context;
            context.painter = &painter;
            curveOf(curve)->draw(context);
        }
        // The 1-unit pen is 4 device pixels wide: x 46 … 49 around the right edge at x = 48.
        for (int x = 46; x <= 49; ++x)
            EXPECT_EQ(QColor(image.pixel(x, 28)), QColor(Qt::blue)) << closed << " " << x;
        EXPECT_EQ(QColor(image.pixel(50, 28)), QColor(Qt::white)) << closed;
        EXPECT_EQ(QColor(image.pixel(28, 28)), closed ? QColor(Qt::red) : QColor(Qt::white));
    }
    // The curve's opacity goes to the painter.
    const vxGraphics curve = CurveData::fromNodes(square, true, QColor(0, 0, 0, 0), Qt::black);
    // Black at half opacity over white leaves ink near 128; the tolerance of 2 allows for
    // rounding. The transparent pen leaves the fill as the only thing painted.
    curveOf(curve)->setOpacity(0.5);
    QImage image = whiteImage(14, 14);
    {
        QPainter painter(&image);
        DrawContext context;
        context.painter = &painter;
        curveOf(curve)->draw(context);
    }
    EXPECT_NEAR(ink(image, 7, 7), 128, 2);
}

bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink(image, x, y) > 0)
                return true;
        }
    }
    return false;
}

// Curves from damaged files: paint shows what can be shown and skips the rest; the unfitted
// outline and the canvas drawing of the same curves must not trip either.
TEST(CurvePainting, BadCurvesPaintWithoutHarm)
{
    struct Case
    {
        const char *name;
        CurveNodeList nodes;
        CurveNodeList widths; // empty with widthFunction false: no width function
        // With true, empty widths mean a width function that has no nodes, which paints nothing;
        // with false, the same line is stroked by the plain pen.
        bool widthFunction;
        double penWidth;
        bool inked;
    };
    const CurveNodeList line = {{0, 32, A}, {64, 32, A}};
    const CurveNodeList w4 = {{0, 4, A}, {1, 4, A}};
    // Bad positions can remove the stroke, bad width values do not: with NaN, huge or negative pen
    // widths the line at y = 32 must still show. The curves of length 1e12 and more cross the
    // 64-pixel image, so the part within it must appear.
    const Case cases[] = {
        {"NaN node", {{0, 0, A}, {nan, 5, A}, {60, 60, A}}, w4, true, 1, false},
        {"NaN node, plain", {{0, 0, A}, {nan, 5, A}, {60, 60, A}}, {}, false, 1, false},
        {"infinite nodes", {{-inf, 0, A}, {inf, 5, A}}, w4, true, 1, false},
        {"one node", {{5, 5, A}}, w4, true, 1, false},
        {"one node, plain", {{5, 5, A}}, {}, false, 1, false},
        {"1e12 long", {{0, 32, A}, {1e12, 32, A}}, w4, true, 1, true},
        {"1e12 long, plain", {{-1e12, 32, A}, {1e12, 32, A}}, {}, false, 1, true},
        {"NaN widths", line, {{0, nan, A}, {1, nan, A}}, true, 1, true},
        {"infinite widths", line, {{0, inf, A}, {1, inf, A}}, true, 1, true},
        {"huge widths", line, {{0, 1e12, A}, {1, 1e12, A}}, true, 1, true},
        {"width function of one node", line, {{0, 4, A}}, true, 1, true},
        {"width function without nodes", line, {}, true, 1, false},
        {"NaN pen width", line, {}, false, nan, true},
        {"huge pen width", line, {}, false, 1e12, true},
        {"negative pen width", line, {}, false, -3, true},
    };
    for (const Case &c : cases) {
        const vxGraphics curve = CurveData::fromNodes(c.nodes, false, Qt::black, Qt::black);
        curveOf(curve)->setWidth(c.penWidth);
        if (c.widthFunction)
            curveOf(curve)->setWidthFunction(makeCurve(c.widths, false));
        QImage image = whiteImage(64, 64);
        QPainter painter(&image);
        curveOf(curve)->paint(painter, PaintContext());
        // Ink is checked before the other two calls, which paint on the same image, so it is due
        // to paint() alone. Those two only have to return.
        EXPECT_EQ(hasInk(image), c.inked) << c.name;
        curveOf(curve)->paintVariableWidth(painter, false);
        DrawContext context;
        context.painter = &painter;
        curveOf(curve)->draw(context);
    }
}

TEST(CurvePainting, AWidthFunctionThatIsNoCurveIsNoWidthFunction)
{
    const vxGraphics curve =
        CurveData::fromNodes({{0, 10, A}, {40, 10, A}}, false, Qt::black, Qt::black);
    // A group can be set here but is not a curve, so paint() strokes with the plain pen, one row
    // high. That differs from a width function curve without nodes, which paints nothing in the
    // test above.
    curveOf(curve)->setWidthFunction(GraphicsGroupData::create());
    QImage image = whiteImage(40, 20);
    {
        QPainter painter(&image);
        curveOf(curve)->paint(painter, PaintContext());
    }
    EXPECT_EQ(inkedRows(image, 20), 1);
}

} // namespace

} // namespace CurvePaintingTestFile
