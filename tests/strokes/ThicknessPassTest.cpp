#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "curves/WidthReader.h"
#include "model/PictData.h"
#include "model/WorkerThreads.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <limits>

namespace {

constexpr double Pt = 2.83;

QImage greyImage(int grey)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return image;
}

// Column c (or row c) has grey 4 c: black at the left (top), nearly white at the right (bottom).
QImage rampImage(bool horizontal)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = 4 * (horizontal ? x : y);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Bounding rectangle (0,0)-(63,63) on the page: a page point lies over the pixel of the same
// coordinates.
vxGraphics pictureOf(const QImage &image)
{
    return PictData::create(image, 64.0 / 63.0, 64.0 / 63.0);
}

vxGraphics line(double x0, double y0, double x1, double y1)
{
    return CurveData::fromTwoPoints(QPointF(x0, y0), QPointF(x1, y1), Qt::black);
}

CurveData *widthsOf(const vxGraphics &stroke)
{
    const vxGraphics function = GraphFuncData::widthFunction(stroke);
    return function ? function.as<CurveData>() : nullptr;
}

class ThicknessPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.multiplier = 3.0;
        t.base_width = 1.0;
        t.null_in_cut = 0;
        t.smooth_width = 0;
        t.bsrf_smoothness = 0;
        context.thicknessMul = 2.0; // base 2, variable span 4
        use(greyImage(128));
    }

    void use(const QImage &image) { context.sourcePicture = pictureOf(image); }

    // The width function the pass wrote for the stroke.
    CurveData *run(const vxGraphics &stroke)
    {
        kept.append(stroke); // the width function lives as long as its stroke
        t.applyThickness(context, {stroke});
        return widthsOf(stroke);
    }

    double widthFor(double k) const { return (k + 2.0) * Pt; }

    vxGraphics owner = TestTemplate::create();
    StrokesTemplateData &t = *owner.as<StrokesTemplateData>();
    StrokesRenderContext context;
    QVector<vxGraphics> kept;
};

TEST_F(ThicknessPass, WidthOfEachModeFromTheGreyValue)
{
    struct Case
    {
        const char *name;
        int pixelGrey;
        int widthMode;
        bool invertWidth;
        int nullInCut;
        int uplimit;
        bool channelInvert;
        int channelMode;
        double k; // expected variable part, span 4
    };
    const Case cases[] = {
        {"linear dark is thick", 128, 0, false, 0, 0, false, 0, 127 * 4 / 255.0},
        {"linear black", 0, 0, false, 0, 0, false, 0, 4.0},
        {"linear white", 255, 0, false, 0, 0, false, 0, 0.0},
        {"square", 128, 1, false, 0, 0, false, 0, (255 - 64) * 4 / 255.0},
        {"inverse square", 128, 2, false, 0, 0, false, 0, (255 - 192) * 4 / 255.0},
        {"inverse square white", 255, 2, false, 0, 0, false, 0, 0.0},
        {"light is thick", 128, 0, true, 0, 0, false, 0, 128 * 4 / 255.0},
        {"square light is thick", 128, 1, true, 0, 0, false, 0, 64 * 4 / 255.0},
        {"channel inverted", 100, 0, false, 0, 0, true, 0, 100 * 4 / 255.0},
        {"channel mode 2 reads", 100, 0, false, 0, 0, false, 2, 155 * 4 / 255.0},
        {"channel mode 3 reads white", 0, 0, false, 0, 0, false, 3, 0.0},
        {"cut below the limit", 156, 0, false, 1, 100, false, 0, 0.0},
        {"cut at the limit", 155, 0, false, 1, 100, false, 0, 0.0},
        {"cut above the limit", 55, 0, false, 1, 100, false, 0, 100 * 4 / 155.0},
        {"cut full at black", 0, 0, false, 1, 100, false, 0, 4.0},
        {"cut limit 255 at black", 0, 0, false, 1, 255, false, 0, 4.0},
        {"cut limit 255 below", 1, 0, false, 1, 255, false, 0, 0.0},
        {"cut limit above white", 0, 0, false, 1, 300, false, 0, 0.0},
        {"no variable part", 0, 0, false, 2, 0, false, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        use(greyImage(c.pixelGrey));
        t.width_mode = c.widthMode;
        t.invert_wdth = c.invertWidth;
        t.null_in_cut = c.nullInCut;
        t.uplimit = c.uplimit;
        t.channel_invert = c.channelInvert;
        t.channel_mode = c.channelMode;
        const vxGraphics stroke = line(10, 10.5, 30, 10.5);
        CurveData *widths = run(stroke);
        ASSERT_NE(widths, nullptr);
        ASSERT_EQ(widths->nodeCount(), 20);
        for (const CurveNode &node : widths->nodes) {
            EXPECT_NEAR(node.y, widthFor(c.k), 1e-9);
            EXPECT_EQ(node.x, 0.0);
            EXPECT_EQ(node.state, NodeKind::Anchor);
            EXPECT_TRUE(std::isfinite(node.y));
        }
    }
}

TEST_F(ThicknessPass, SamplesReadThePixelUnderEachPoint)
{
    use(rampImage(true));
    // 60 points long: sample i lies at x = 0.5 + i, over column i; the end is never sampled.
    CurveData *widths = run(line(0.5, 10.5, 60.5, 10.5));
    ASSERT_EQ(widths->nodeCount(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_NEAR(widths->nodes.at(i).y, widthFor((255 - 4 * i) * 4 / 255.0), 1e-9) << i;

    // Outside the picture counts as white; complemented, as black.
    widths = run(line(-20.5, 10.5, -0.5, 10.5));
    for (const CurveNode &node : widths->nodes)
        EXPECT_NEAR(node.y, widthFor(0.0), 1e-9);
    t.channel_invert = true;
    widths = run(line(-20.5, 10.5, -0.5, 10.5));
    for (const CurveNode &node : widths->nodes)
        EXPECT_NEAR(node.y, widthFor(4.0), 1e-9);
}

TEST_F(ThicknessPass, SampleCountFollowsLengthAndDensity)
{
    use(rampImage(true));
    // 1.5 points: two samples, at the start (column 10) and half way (column 11).
    CurveData *widths = run(line(10.5, 5.5, 12, 5.5));
    ASSERT_EQ(widths->nodeCount(), 2);
    EXPECT_NEAR(widths->nodes.at(0).y, widthFor((255 - 40) * 4 / 255.0), 1e-9);
    EXPECT_NEAR(widths->nodes.at(1).y, widthFor((255 - 44) * 4 / 255.0), 1e-9);

    struct Case
    {
        int density;
        int samples;
    };
    const Case cases[] = {{1, 20}, {3, 60}, {0, 2}, {-4, 2}};
    for (const Case &c : cases) {
        context.pixelsPerPoint = c.density;
        EXPECT_EQ(run(line(10, 10.5, 30, 10.5))->nodeCount(), c.samples) << c.density;
    }
    // A damaged curve thousands of kilometres long gets a bounded number of samples.
    context.pixelsPerPoint = 1;
    EXPECT_EQ(run(line(0, 0, 1e12, 0))->nodeCount(), 1000000);
}

TEST_F(ThicknessPass, ReusesTheWidthFunctionAndResizesIt)
{
    const vxGraphics stroke = line(10, 10.5, 30, 10.5);
    const vxGraphics function = CurveData::create();
    for (int i = 0; i < 50; ++i)
        function.as<CurveData>()->nodes.append(CurveNode(7, 7, NodeKind::Spline));
    GraphFuncData::setWidthFunction(stroke, function);
    EXPECT_EQ(run(stroke), function.as<CurveData>());
    EXPECT_EQ(function.as<CurveData>()->nodeCount(), 20);
    for (const CurveNode &node : function.as<CurveData>()->nodes) {
        EXPECT_EQ(node.state, NodeKind::Anchor);
        EXPECT_NEAR(node.y, widthFor(127 * 4 / 255.0), 1e-9);
    }
    // Growing again appends fresh nodes.
    context.pixelsPerPoint = 2;
    EXPECT_EQ(run(stroke)->nodeCount(), 40);
    EXPECT_EQ(function.as<CurveData>()->segmentCount, 39); // refreshed after writing
}

TEST_F(ThicknessPass, ConstantWidthGetsTwoNodesEvenWithBasRelief)
{
    t.multiplier = t.base_width = 1.5;
    t.enbl_basrelief = true;
    const vxGraphics stroke = line(10, 10.5, 30, 10.5);
    CurveData *widths = run(stroke);
    ASSERT_EQ(widths->nodeCount(), 2);
    for (const CurveNode &node : widths->nodes) {
        EXPECT_EQ(node.x, 0.0);
        EXPECT_NEAR(node.y, 3.0 * Pt, 1e-9);
    }
}

TEST_F(ThicknessPass, StrokesItCannotUseAreLeftAlone)
{
    const vxGraphics single = CurveData::fromPoints({QPointF(3, 3)}, false, Qt::black, Qt::black);
    const vxGraphics disabled = line(10, 10.5, 30, 10.5);
    disabled.as<CurveData>()->enbl_width_func = false;
    const vxGraphics notCurve = GraphicsGroupData::create();
    t.applyThickness(context, {single, disabled, vxGraphics(), notCurve});
    EXPECT_EQ(widthsOf(single), nullptr);
    EXPECT_EQ(widthsOf(disabled), nullptr);
}

TEST_F(ThicknessPass, TaperAtTheEnds)
{
    use(greyImage(0));      // full variable part everywhere
    t.null_tails_count = 2; // 5.66 points
    const double taper = 2 * Pt;
    struct Case
    {
        int thickCup;
        const char *compThick; // null: no property
        bool endTapers;
    };
    const Case cases[] = {
        {0, nullptr, true}, {1, nullptr, false}, {1, "1", true}, {1, "2", false}, {2, "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.thickCup);
        SCOPED_TRACE(c.compThick ? c.compThick : "none");
        t.thick_cup = c.thickCup;
        const vxGraphics stroke = line(10, 10.5, 30, 10.5);
        if (c.compThick)
            stroke->setDynamicProperty("comp_thick", QString::fromLatin1(c.compThick));
        CurveData *widths = run(stroke);
        ASSERT_EQ(widths->nodeCount(), 20);
        for (int i = 0; i < 20; ++i) {
            const double d = i;
            double k = 4.0;
            if (d < taper)
                k = k * d / taper;
            if (c.endTapers && d > 20 - taper)
                k = k * (20 - d) / taper;
            EXPECT_NEAR(widths->nodes.at(i).y, widthFor(k), 1e-9) << i;
        }
        // The base width stays at the very start.
        EXPECT_NEAR(widths->nodes.at(0).y, 2.0 * Pt, 1e-9);
    }
}

TEST_F(ThicknessPass, WidthProfileScalesTheVariablePart)
{
    use(greyImage(0));
    const vxGraphics stroke = line(10, 10.5, 30, 10.5);
    // y runs from 0 to 1 along the profile's single segment.
    GraphFuncData::setWidthProfile(stroke, line(0, 0, 10, 1));
    CurveData *widths = run(stroke);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(widths->nodes.at(i).y, widthFor(4.0 * i / 20.0), 1e-9) << i;

    // A profile without segments leaves the widths as they are.
    GraphFuncData::setWidthProfile(stroke, CurveData::create());
    widths = run(stroke);
    for (const CurveNode &node : widths->nodes)
        EXPECT_NEAR(node.y, widthFor(4.0), 1e-9);
}

TEST_F(ThicknessPass, BasReliefDisplacesAlongTheNormal)
{
    use(rampImage(false)); // row r has grey 4 r
    t.enbl_basrelief = true;
    t.bsrf_rise = 10.0;
    t.basrelief_pict = pictureOf(greyImage(255));
    // The stroke runs along row 30; its normal points up, so widths come from row 20.
    CurveData *widths = run(line(10, 30.5, 30, 30.5));
    for (const CurveNode &node : widths->nodes) {
        EXPECT_NEAR(node.x, 10.0 * Pt, 1e-9);
        EXPECT_NEAR(node.y, widthFor((255 - 80) * 4 / 255.0), 1e-9);
    }

    // Outside the bas-relief picture counts as white too; a smaller picture is read as if it
    // were stretched no further than its own pixels.
    t.basrelief_pict = pictureOf(greyImage(0).copy(0, 0, 8, 8));
    widths = run(line(-30, 30.5, -10, 30.5));
    for (const CurveNode &node : widths->nodes)
        EXPECT_NEAR(node.x, 10.0 * Pt, 1e-9);
    widths = run(line(0.5, 3.5, 20.5, 3.5));
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(widths->nodes.at(i).x, i < 8 ? 0.0 : 10.0 * Pt, 1e-9) << i;

    // Without the kind's bas-relief pass nothing moves.
    t.passMask &= ~0x20;
    widths = run(line(10, 30.5, 30, 30.5));
    for (const CurveNode &node : widths->nodes) {
        EXPECT_EQ(node.x, 0.0);
        EXPECT_NEAR(node.y, widthFor((255 - 120) * 4 / 255.0), 1e-9);
    }
}

TEST_F(ThicknessPass, RandomDisplacementRestartsWithEveryCall)
{
    t.enbl_basrelief = true;
    t.bsrf_rise = 0.0;
    t.bsrf_random = 2.0;
    const vxGraphics a = line(10, 10.5, 30, 10.5);
    const vxGraphics b = line(10, 20.5, 30, 20.5);
    t.applyThickness(context, {a, b});
    const CurveNodeList first = widthsOf(a)->nodes + widthsOf(b)->nodes;
    // The state runs on across strokes: 2471, -806, -565 are its first three draws.
    const double scale = 2.0 * 0.283 * 0.0001 * Pt;
    EXPECT_NEAR(first.at(0).x, 2471 * scale, 1e-9);
    EXPECT_NEAR(first.at(1).x, -806 * scale, 1e-9);
    EXPECT_NEAR(first.at(2).x, -565 * scale, 1e-9);
    EXPECT_NE(widthsOf(b)->nodes.at(0).x, first.at(0).x);
    for (const CurveNode &node : first)
        EXPECT_LE(std::abs(node.x), 2.0 * 0.283 * Pt);

    t.applyThickness(context, {a, b});
    const CurveNodeList second = widthsOf(a)->nodes + widthsOf(b)->nodes;
    ASSERT_EQ(second.size(), first.size());
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(second.at(i).x, first.at(i).x) << i;
}

TEST_F(ThicknessPass, RasterMaskThinsTheVariablePart)
{
    use(greyImage(0)); // k = 4 unmasked
    QImage maskImage(64, 64, QImage::Format_ARGB32);
    const vxGraphics maskPicture = pictureOf(maskImage);
    MaskData mask;
    mask.maskPicture = maskPicture;
    mask.mask_enabled = true;
    mask.mask_map_rect = QRectF(0, 0, 64, 64);
    context.mask = &mask;

    struct Case
    {
        const char *name;
        int maskAlpha;
        QRectF rect;
        bool invert;
        int targetAlpha; // -1: no target image
        bool enabled;
        double k;
    };
    const QRectF all(0, 0, 64, 64);
    const QRectF elsewhere(40, 40, 20, 20);
    const Case cases[] = {
        {"half masked", 128, all, false, -1, true, 4.0 * 127 / 256},
        {"clear", 0, all, false, -1, true, 4.0 * 255 / 256},
        {"fully masked is left to continuity", 255, all, false, -1, true, 4.0},
        {"outside the mask", 0, elsewhere, false, -1, true, 4.0},
        {"outside the inverted mask", 0, elsewhere, true, -1, true, 4.0 * 255 / 256},
        {"transparent target", 0, all, false, 0, true, 4.0},
        {"partly covered target", 0, all, false, 200, true, 4.0 * 200 / 256},
        {"rect beyond the mask picture", 0, QRectF(-100, 0, 200, 64), false, -1, true, 4.0},
        {"mask switched off", 128, all, false, -1, false, 4.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PictData::image(maskPicture).fill(qRgba(0, 0, 0, c.maskAlpha));
        mask.mask_map_rect = c.rect;
        mask.invert_mask = c.invert;
        mask.mask_enabled = c.enabled;
        QImage target;
        context.image = nullptr;
        if (c.targetAlpha >= 0) {
            target = QImage(64, 64, QImage::Format_ARGB32);
            target.fill(qRgba(255, 255, 255, c.targetAlpha));
            context.image = &target;
        }
        CurveData *widths = run(line(10, 10.5, 30, 10.5));
        for (const CurveNode &node : widths->nodes)
            EXPECT_NEAR(node.y, widthFor(c.k), 1e-9);
    }
    context.mask = nullptr;
}

TEST_F(ThicknessPass, SmoothingWindowsFollowTheIntervalMultiplier)
{
    use(rampImage(true));
    t.enbl_basrelief = true;
    t.bsrf_random = 3.0;
    const vxGraphics reference = line(0.5, 10.5, 40.5, 10.5);
    run(reference);
    const vxGraphics expectedCurve = CurveData::create();
    CurveData &expected = *expectedCurve.as<CurveData>();
    expected.nodes = widthsOf(reference)->nodes;
    expected.smoothNodes(6, 2); // trunc(sqrt(4) x 3)
    expected.smoothNodes(4, 1); // trunc(sqrt(4) x 2)
    // Smoothing may drop a first node equal to the second; the pass keeps one node per sample.
    while (expected.nodeCount() < widthsOf(reference)->nodeCount())
        expected.nodes.prepend(expected.nodes.first());

    t.smooth_width = 3;
    t.bsrf_smoothness = 2;
    context.intervalMul = 4.0;
    CurveData *widths = run(line(0.5, 10.5, 40.5, 10.5));
    ASSERT_EQ(widths->nodeCount(), expected.nodeCount());
    for (int i = 0; i < widths->nodeCount(); ++i) {
        EXPECT_NEAR(widths->nodes.at(i).y, expected.nodes.at(i).y, 1e-9) << i;
        EXPECT_NEAR(widths->nodes.at(i).x, expected.nodes.at(i).x, 1e-9) << i;
    }

    // A window wider than the stroke smooths as one as wide as the stroke.
    t.bsrf_smoothness = 0;
    t.smooth_width = 40;
    const CurveNodeList wide = run(line(0.5, 10.5, 40.5, 10.5))->nodes;
    t.smooth_width = std::numeric_limits<int>::max();
    widths = run(line(0.5, 10.5, 40.5, 10.5));
    ASSERT_EQ(widths->nodeCount(), wide.size());
    for (int i = 0; i < wide.size(); ++i)
        EXPECT_NEAR(widths->nodes.at(i).y, wide.at(i).y, 1e-9) << i;

    // Multipliers of 0 or below give no window rather than a failure.
    for (double mul : {0.0, -1.0}) {
        context.intervalMul = mul;
        widths = run(line(0.5, 10.5, 40.5, 10.5));
        ASSERT_EQ(widths->nodeCount(), 40);
        for (int i = 0; i < 40; ++i)
            EXPECT_NEAR(widths->nodes.at(i).y, widthFor((255 - 4 * i) * 4 / 255.0), 1e-9);
    }
}

TEST_F(ThicknessPass, WithoutAnyPictureEveryPointIsWhite)
{
    context.sourcePicture = vxGraphics();
    CurveData *widths = run(line(10, 10.5, 30, 10.5));
    ASSERT_EQ(widths->nodeCount(), 20);
    for (const CurveNode &node : widths->nodes)
        EXPECT_NEAR(node.y, widthFor(0.0), 1e-9);
}

} // namespace

TEST_F(ThicknessPass, SmoothingKeepsOneNodePerSample)
{
    // Over an even grey every sample has the same width, so smoothing sees a first node equal to
    // the second; the width function must still hold one node per sample.
    t.smooth_width = 2;
    CurveData *widths = run(line(0.5, 10.5, 40.5, 10.5));
    ASSERT_EQ(widths->nodeCount(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(widths->nodes.at(i).y, widthFor(127 * 4 / 255.0), 1e-9) << i;
}

namespace {

// A picture with a different grey in nearly every pixel, so that a sample read one pixel off
// shows.
QImage noisyImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 4711u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgb(int(seed >> 24), int(seed >> 16) & 255, (x * 3 + y) & 255));
        }
    return image;
}

// Strokes of several directions over a 64 x 64 picture: across, down, up, steep and shallow
// slants, a curve that turns from across to down, and a stroke that leaves the picture.
QVector<vxGraphics> strokesOfEveryDirection()
{
    QVector<vxGraphics> strokes;
    const auto add = [&strokes](double x0, double y0, double x1, double y1) {
        strokes << CurveData::fromTwoPoints(QPointF(x0, y0), QPointF(x1, y1), Qt::black);
    };
    add(3.5, 10.25, 60.5, 10.25); // 0 degrees
    add(20.75, 2.5, 20.75, 61.5); // 90 degrees
    add(41.3, 62.0, 41.3, 1.2);   // 270 degrees
    add(5.0, 5.0, 55.0, 33.9);    // 30 degrees
    add(12.0, 3.0, 40.9, 53.0);   // 60 degrees
    add(50.0, -10.0, 50.0, 80.0); // down, beyond the picture at both ends
    QVector<QPointF> arc;
    for (int i = 0; i <= 12; ++i) {
        const double a = M_PI / 2 * i / 12;
        arc << QPointF(8.0 + 45.0 * std::sin(a), 60.0 - 45.0 * std::cos(a));
    }
    strokes << CurveData::fromPoints(arc, false, Qt::black, QColor(0, 0, 0, 0));
    return strokes;
}

// The values of a curve's nodes, byte for byte (the padding of a node left out).
QByteArray nodeBytes(const CurveData &curve)
{
    QByteArray bytes;
    for (const CurveNode &node : curve.nodes) {
        bytes.append(reinterpret_cast<const char *>(&node.x), sizeof(node.x));
        bytes.append(reinterpret_cast<const char *>(&node.y), sizeof(node.y));
        bytes.append(reinterpret_cast<const char *>(&node.state), sizeof(node.state));
    }
    return bytes;
}

// The width nodes, as bytes, of every stroke after a thickness pass over the picture.
QVector<QByteArray> widthBytes(const QImage &image, bool invertChannel, int threads)
{
    const vxGraphics owner = TestTemplate::create();
    StrokesTemplateData &t = *owner.as<StrokesTemplateData>();
    t.multiplier = 3.0;
    t.base_width = 1.0;
    t.smooth_width = 0;
    t.channel_invert = invertChannel;
    StrokesRenderContext context;
    context.thicknessMul = 2.0;
    context.pixelsPerPoint = 3.0;
    context.sourcePicture = pictureOf(image);
    const QVector<vxGraphics> strokes = strokesOfEveryDirection();
    WorkerThreads::setCount(threads);
    t.applyThickness(context, strokes);
    WorkerThreads::setCount(0);
    QVector<QByteArray> bytes;
    for (const vxGraphics &stroke : strokes) {
        const CurveData *widths = widthsOf(stroke);
        bytes << (widths ? nodeBytes(*widths) : QByteArray());
    }
    return bytes;
}

} // namespace

// Strokes running down a 32-bit picture read it from its columns; pictures of other formats are
// read pixel by pixel. Both must give the very same widths, in every direction.
TEST(ThicknessPassColumns, EveryDirectionReadsTheSameGreysAsPixelByPixel)
{
    const QImage rows = noisyImage(64, 64);
    // Opaque, so every pixel reads back as the same value.
    const QImage pixelByPixel = rows.convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(pixelByPixel.pixel(17, 40), rows.pixel(17, 40));
    for (const bool invert : {false, true}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "inverted " << invert << ", threads " << threads);
            const QVector<QByteArray> fast = widthBytes(rows, invert, threads);
            const QVector<QByteArray> plain = widthBytes(pixelByPixel, invert, threads);
            ASSERT_EQ(fast.size(), plain.size());
            for (int i = 0; i < fast.size(); ++i) {
                EXPECT_FALSE(fast.at(i).isEmpty()) << "stroke " << i;
                EXPECT_TRUE(fast.at(i) == plain.at(i)) << "stroke " << i;
            }
        }
    }
}

// The node buffers of strokes a render dropped serve the next pass's new strokes, longer or
// shorter: the widths are those a pass without them writes.
TEST(ThicknessPassColumns, SpareNodeBuffersGiveTheSameWidths)
{
    const QImage image = noisyImage(64, 64);
    const auto pass = [&image](StrokesTemplateData &t, const QVector<vxGraphics> &strokes) {
        t.multiplier = 3.0;
        t.base_width = 1.0;
        t.smooth_width = 2;
        StrokesRenderContext context;
        context.thicknessMul = 2.0;
        context.pixelsPerPoint = 2.0;
        context.sourcePicture = pictureOf(image);
        t.applyThickness(context, strokes);
    };
    const vxGraphics reused = TestTemplate::create();
    StrokesTemplateData &t = *reused.as<StrokesTemplateData>();
    QVector<vxGraphics> first;
    for (int i = 0; i < 6; ++i)
        first << line(2.5, 4.5 + 9 * i, 30.5 + 4 * i, 4.5 + 9 * i);
    pass(t, first);
    t.keepWidthNodes(first);
    EXPECT_EQ(int(t.spareWidthNodes.size()), 6);

    // Fewer strokes, some longer and some shorter than before, across and down.
    QVector<vxGraphics> second;
    QVector<vxGraphics> fresh;
    for (int i = 0; i < 4; ++i) {
        const QLineF l(3.5 + 13 * i, 1.5, 3.5 + 13 * i, 12.5 + 15 * i);
        second << line(l.x1(), l.y1(), l.x2(), l.y2());
        fresh << line(l.x1(), l.y1(), l.x2(), l.y2());
    }
    pass(t, second);
    EXPECT_EQ(int(t.spareWidthNodes.size()), 0);
    const vxGraphics plain = TestTemplate::create();
    pass(*plain.as<StrokesTemplateData>(), fresh);
    for (int i = 0; i < 4; ++i) {
        const CurveData *a = widthsOf(second.at(i));
        const CurveData *b = widthsOf(fresh.at(i));
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->nodeCount(), b->nodeCount()) << i;
        EXPECT_TRUE(nodeBytes(*a) == nodeBytes(*b)) << i;
    }

    // A stroke that something else still holds keeps its width function whole.
    const QVector<vxGraphics> holder = {second.at(0)};
    QVector<vxGraphics> held = std::move(second);
    t.keepWidthNodes(held);
    EXPECT_EQ(int(t.spareWidthNodes.size()), 3);
    EXPECT_EQ(widthsOf(holder.at(0))->nodeCount(), widthsOf(fresh.at(0))->nodeCount());
}

// Strokes packed far closer than the picture's pixels, as a spacing from a damaged file packs
// them, would take a sample a point each: past 64 samples a picture pixel, and past two a node
// the template may map at each pixel a point, every stroke gets fewer in the same proportion. A
// page within that keeps its samples, and the thinned ones still read the pixels along the whole
// stroke.
TEST(ThicknessPassBound, SamplesOfTheWholeTemplateStayWithinTheirBudget)
{
    struct Case
    {
        int pictureSide;
        int pixelsPerPoint;
        int samplesPerStroke;
        int secondColumn; // the column the stroke's second sample reads
    };
    // 40 strokes of 100,000 points ask for 4 M samples a pixel a point: over a 64 × 64 picture
    // the budget is 2 M samples a pixel a point, over a 1024 × 1024 one 64 M samples.
    const Case cases[] = {{64, 1, 50000, 12}, {64, 2, 100000, 11}, {1024, 1, 100000, 11}};
    for (const Case &c : cases) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "picture " << c.pictureSide << ", density "
                                            << c.pixelsPerPoint << ", threads " << threads);
            QImage ramp(c.pictureSide, c.pictureSide, QImage::Format_RGB32);
            for (int y = 0; y < ramp.height(); ++y)
                for (int x = 0; x < ramp.width(); ++x)
                    ramp.setPixel(x, y, qRgb(4 * (x % 64), 4 * (x % 64), 4 * (x % 64)));
            const vxGraphics owner = TestTemplate::create();
            StrokesTemplateData &t = *owner.as<StrokesTemplateData>();
            t.multiplier = 3.0;
            t.base_width = 1.0;
            t.smooth_width = 0;
            StrokesRenderContext context;
            context.thicknessMul = 2.0;
            context.pixelsPerPoint = c.pixelsPerPoint;
            // A point over each pixel of the picture.
            const double side = c.pictureSide;
            context.sourcePicture = PictData::create(ramp, side / (side - 1), side / (side - 1));
            QVector<vxGraphics> strokes;
            for (int i = 0; i < 40; ++i)
                strokes << line(10.5, 0.5 + i, 100010.5, 0.5 + i);
            WorkerThreads::setCount(threads);
            t.applyThickness(context, strokes);
            WorkerThreads::setCount(0);
            for (const vxGraphics &stroke : qAsConst(strokes)) {
                const CurveData *widths = widthsOf(stroke);
                ASSERT_NE(widths, nullptr);
                ASSERT_EQ(widths->nodeCount(), c.samplesPerStroke);
                const auto widthAt = [](int column) {
                    return ((255 - 4 * column) * 4 / 255.0 + 2.0) * Pt;
                };
                EXPECT_NEAR(widths->nodes.at(0).y, widthAt(10), 1e-9);
                EXPECT_NEAR(widths->nodes.at(1).y, widthAt(c.secondColumn), 1e-9);
                // Far past the picture every sample reads white, the thinnest width.
                EXPECT_NEAR(widths->nodes.last().y, 2.0 * Pt, 1e-9);
            }
        }
    }
}

// Every width function the pass writes keeps the sums of its nodes that an icon reads instead
// of them: made from the nodes as smoothing left them, on one thread and on several.
TEST(ThicknessPassMeans, WidthFunctionsKeepTheSumsOfTheirFinalNodes)
{
    const QImage image = noisyImage(64, 64);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const vxGraphics owner = TestTemplate::create();
        StrokesTemplateData &t = *owner.as<StrokesTemplateData>();
        t.multiplier = 3.0;
        t.base_width = 1.0;
        t.smooth_width = 3;
        StrokesRenderContext context;
        context.thicknessMul = 2.0;
        context.pixelsPerPoint = 3.0;
        context.sourcePicture = pictureOf(image);
        QVector<vxGraphics> strokes = strokesOfEveryDirection();
        // Enough strokes for the helpers to share them out.
        for (int i = 0; i < 40; ++i)
            strokes << line(2.5, 1.5 + 1.5 * i, 61.5, 1.5 + 1.5 * i);
        WorkerThreads::setCount(threads);
        t.applyThickness(context, strokes);
        WorkerThreads::setCount(0);
        for (int i = 0; i < strokes.size(); ++i) {
            const CurveData *widths = widthsOf(strokes.at(i));
            ASSERT_TRUE(widths) << i;
            ASSERT_TRUE(widths->widthMeans.madeFor(widths->nodeCount())) << i;
            const WidthReader reader(*widths);
            double total = 0.0, widest = 0.0;
            for (const CurveNode &node : widths->nodes) {
                total += node.y;
                widest = std::max(widest, std::abs(node.y));
            }
            const int n = widths->nodeCount();
            EXPECT_NEAR(reader.sumsTo(n - 0.5).y(), total, 1e-9 * n) << i;
            EXPECT_DOUBLE_EQ(reader.widest(), widest) << i;
        }
    }
}
