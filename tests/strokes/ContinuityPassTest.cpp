#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "model/PictData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ContinuityPassTestFile {

namespace {

// A 64 x 64 picture, one point per pixel: grey 4 x column, so page x maps to pixel
// column int(x * 63 / 64) of grey 4 x that column.
vxGraphics rampPicture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(4 * x, 4 * x, 4 * x));
    return PictData::create(image, 1.0, 1.0);
}

// A straight stroke through the points (one segment between each pair) with a constant width.
vxGraphics stroke(const QVector<QPointF> &points, double width = 1.0)
{
    const vxGraphics curve = CurveData::fromPoints(points, false, Qt::black, Qt::black);
    if (width >= 0.0)
        curve.as<CurveData>()->setWidthFunction(CurveData::fromPoints(
            {QPointF(0, width), QPointF(0, width)}, false, Qt::black, Qt::black));
    return curve;
}

// Across the picture at y = 32 from x = 0 to 64, 8 segments of 8 points: t = x / 8.
vxGraphics acrossPicture()
{
    QVector<QPointF> points;
    for (int k = 0; k <= 8; ++k)
        points << QPointF(8 * k, 32);
    return stroke(points);
}

struct Fixture
{
    vxGraphics handle = TestTemplate::create();
    TestTemplate &owner = *TestTemplate::of(handle);
    StrokesRenderContext context;
    QVector<vxGraphics> out;

    Fixture() { context.sourcePicture = rampPicture(); }
    ~Fixture() { handle->dispose(); }

    void run(const QVector<vxGraphics> &strokes)
    {
        out.clear();
        owner.applyContinuity(context, strokes, out);
    }
};

TEST(ContinuityPass, CutsWithinOneSampleOfTheThreshold)
{
    // Page x where the pixel column changes from c - 1 to c.
    const auto column = [](int c) { return c * 64.0 / 63.0; };
    struct Case
    {
        int up;
        int down;
        bool invert;
        double from; // kept page x range
        double to;
    };
    const Case cases[] = {
        // Darkness 255 - grey >= 100: grey <= 155, columns 0 .. 38.
        {100, 255, false, 0.0, column(39)},
        // Darkness <= 100: grey >= 155, columns 39 .. 63.
        {0, 100, false, column(39), 64.0},
        // The grey itself between 60 and 200: columns 15 .. 50.
        {60, 200, true, column(15), column(51)},
    };
    for (int density : {1, 3}) {
        for (const Case &c : cases) {
            Fixture f;
            f.context.pixelsPerPoint = density;
            f.owner.uplimit = c.up;
            f.owner.downlimit = c.down;
            f.owner.invert_cont = c.invert;
            const vxGraphics s = acrossPicture();
            f.run({s});
            ASSERT_EQ(f.out.size(), 1);
            const IntervalSet &kept = CurveData::intervalSet(s, 0);
            ASSERT_EQ(kept.size(), 2) << c.up << " " << c.down;
            const double sample = 8.0 / (64 * density);
            EXPECT_NEAR(kept[0], c.from / 8.0, sample) << c.up << " " << c.down << " " << density;
            EXPECT_NEAR(kept[1], c.to / 8.0, sample) << c.up << " " << c.down << " " << density;
            // Without a mask every sample on the picture is visible.
            EXPECT_EQ(CurveData::intervalSet(s, 1), makeInterval(0.0, 8.0));
        }
    }
}

TEST(ContinuityPass, FullLimitsPassEveryStrokeWhole)
{
    Fixture f;
    const vxGraphics plain = acrossPicture();
    const vxGraphics noWidth = stroke({QPointF(0, 0), QPointF(10, 0)}, -1.0);
    const vxGraphics single = stroke({QPointF(0, 0)});
    f.run({plain, noWidth, single});
    ASSERT_EQ(f.out.size(), 2);
    EXPECT_EQ(f.out[0], plain);
    EXPECT_EQ(f.out[1], noWidth);
    EXPECT_EQ(CurveData::intervalSet(plain, 0), makeInterval(0.0, 8.0));
    EXPECT_EQ(CurveData::intervalSet(noWidth, 0), makeInterval(0.0, 1.0));
}

TEST(ContinuityPass, SamplesOutsideThePictureNeitherCutNorKeep)
{
    Fixture f;
    f.owner.uplimit = 1; // every ramp pixel has darkness >= 3
    // Leaves the picture upwards and comes back.
    const vxGraphics s =
        stroke({QPointF(10, 10), QPointF(10, -30), QPointF(20, -30), QPointF(20, 10)});
    f.run({s});
    ASSERT_EQ(f.out.size(), 1);
    EXPECT_EQ(CurveData::intervalSet(s, 0), makeInterval(0.0, 3.0));
}

TEST(ContinuityPass, StrokesWithNothingKeptAreNotPassedOn)
{
    Fixture f;
    f.owner.invert_cont = true;
    f.owner.uplimit = 253; // lighter than anything on the ramp
    const vxGraphics s = acrossPicture();
    CurveData::setIntervalSet(s, 0, makeInterval(1.0, 2.0));
    const vxGraphics noWidth = stroke({QPointF(0, 0), QPointF(10, 0)}, -1.0);
    f.run({s, noWidth});
    EXPECT_TRUE(f.out.isEmpty());
    EXPECT_EQ(CurveData::intervalSet(s, 0), makeInterval(1.0, 2.0));
}

TEST(ContinuityPass, DamagedInputsGiveAResultWithoutCrashing)
{
    Fixture f;
    f.owner.uplimit = 1;
    f.context.pixelsPerPoint = 0; // a document below 72 dpi
    // A width function of one node holds its width over the whole stroke.
    const vxGraphics oneNodeWidth =
        CurveData::fromPoints({QPointF(0, 32), QPointF(64, 32)}, false, Qt::black, Qt::black);
    oneNodeWidth.as<CurveData>()->setWidthFunction(
        CurveData::fromPoints({QPointF(0, 1)}, false, Qt::black, Qt::black));
    const vxGraphics emptyWidth =
        CurveData::fromPoints({QPointF(0, 32), QPointF(64, 32)}, false, Qt::black, Qt::black);
    emptyWidth.as<CurveData>()->setWidthFunction(CurveData::create());
    const vxGraphics notANumber = stroke({QPointF(0, 32), QPointF(NAN, 32)});
    f.run({oneNodeWidth, emptyWidth, notANumber, vxGraphics()});
    ASSERT_EQ(f.out.size(), 1);
    EXPECT_EQ(f.out[0], oneNodeWidth);
    EXPECT_EQ(CurveData::intervalSet(oneNodeWidth, 0), makeInterval(0.0, 1.0));

    // Without a source picture there is nothing to measure: every sample lies outside.
    f.context.sourcePicture = vxGraphics();
    f.run({acrossPicture()});
    EXPECT_TRUE(f.out.isEmpty());
}

// A mask picture over the whole source picture: alpha 255 (masked) on one side of pixel
// column `edge`, 0 on the other.
vxGraphics maskPicture(int edge, bool maskedRight)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, (x >= edge) == maskedRight ? 255 : 0));
    return PictData::create(image, 1.0, 1.0);
}

TEST(ContinuityPass, MaskedEndsLandOnTheMaskEdge)
{
    // Edges that fall on both sides of the sample before them (the sample's pixel centre open
    // or already masked).
    for (int edge : {20, 30, 31, 33, 45}) {
        for (bool maskedRight : {true, false}) {
            Fixture f;
            MaskData mask;
            mask.mask_enabled = true;
            mask.maskPicture = maskPicture(edge, maskedRight);
            mask.mask_map_rect = QRectF(0, 0, 64, 64);
            f.context.mask = &mask;
            const vxGraphics s = acrossPicture();
            f.run({s});
            ASSERT_EQ(f.out.size(), 1);
            const IntervalSet &kept = CurveData::intervalSet(s, 0);
            ASSERT_EQ(kept.size(), 2);
            // The ends are placed by pixel centres: the edge is where x * 63 / 64 + 0.5
            // reaches the column.
            const double edgeT = (edge - 0.5) * 64.0 / 63.0 / 8.0;
            const double step0 = 8 * 0.1 / 64;
            const double tolerance = step0 / 20 + 1e-12;
            if (maskedRight) {
                EXPECT_EQ(kept[0], 0.0);
                EXPECT_NEAR(kept[1], edgeT, tolerance) << edge;
            } else {
                EXPECT_NEAR(kept[0], edgeT, tolerance) << edge;
                EXPECT_EQ(kept[1], 8.0);
            }
            const IntervalSet &visible = CurveData::intervalSet(s, 1);
            ASSERT_EQ(visible.size(), 2);
            EXPECT_NEAR(maskedRight ? visible[1] : visible[0], edge * 64.0 / 63.0 / 8.0, 0.125);
        }
    }
}

TEST(ContinuityPass, InvertedMaskShowsOnlyOutsideItsRectangle)
{
    Fixture f;
    MaskData mask;
    mask.mask_enabled = true;
    mask.invert_mask = true;
    mask.maskPicture = maskPicture(0, true); // masked everywhere inside its rectangle
    mask.mask_map_rect = QRectF(0, 0, 32, 64);
    f.context.mask = &mask;
    const vxGraphics s = acrossPicture();
    f.run({s});
    ASSERT_EQ(f.out.size(), 1);
    const IntervalSet &kept = CurveData::intervalSet(s, 0);
    ASSERT_EQ(kept.size(), 2);
    // The rectangle ends at source pixel 32, page x 32 * 64 / 63.
    EXPECT_NEAR(kept[0], 32 * 64.0 / 63.0 / 8.0, 0.125);
    EXPECT_EQ(kept[1], 8.0);
}

TEST(ContinuityPass, BasReliefSamplesWhereTheStrokeIsDisplaced)
{
    // Grey 4 x row; a stroke along row 10 (darkness 215) running right, whose normal points up.
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(4 * y, 4 * y, 4 * y));
    struct Case
    {
        bool basrelief;
        double displacement;
        bool passed;
    };
    const Case cases[] = {
        {false, -40.0, true}, // the stored displacement alone changes nothing
        {true, -40.0, false}, // row 50: darkness 55, below the limit
        {true, 40.0, false},  // above the picture: cut, not ignored
        {true, -2.0, true},   // row 12: darkness 207
    };
    for (const Case &c : cases) {
        Fixture f;
        f.context.sourcePicture = PictData::create(image, 1.0, 1.0);
        f.owner.uplimit = 100;
        f.owner.enbl_basrelief = c.basrelief;
        const vxGraphics s = stroke({QPointF(0, 10), QPointF(64, 10)});
        s.as<CurveData>()->setWidthFunction(CurveData::fromPoints(
            {QPointF(c.displacement, 1), QPointF(c.displacement, 1)}, false, Qt::black, Qt::black));
        f.run({s});
        EXPECT_EQ(f.out.size() == 1, c.passed) << c.basrelief << " " << c.displacement;
    }
}

} // namespace

TEST(ContinuityPass, StrokesThinnerThanTheSmallestThicknessAreNotPassedOn)
{
    // The test main gives every run its own settings folder.
    QSettings store(QStringLiteral("tessarin_config"), QString());
    store.setValue(QStringLiteral("thicknessMin"), 1.0); // 2.83 points
    store.sync();
    Fixture f;
    f.owner.uplimit = 1; // every ramp pixel is dark enough
    const vxGraphics thin = stroke({QPointF(0, 32), QPointF(60, 32)}, 2.0);
    const vxGraphics thick = stroke({QPointF(0, 40), QPointF(60, 40)}, 3.0);
    f.run({thin, thick});
    store.remove(QStringLiteral("thicknessMin"));
    ASSERT_EQ(f.out.size(), 1);
    EXPECT_EQ(f.out[0], thick);
    EXPECT_EQ(CurveData::intervalSet(thick, 0), makeInterval(0.0, 1.0));
}

} // namespace ContinuityPassTestFile
