#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace DashesPassTestFile {

namespace {

constexpr double mm = 2.83465;

// A 64 x 64 picture of one grey, one point per pixel.
vxGraphics flatPicture(int grey)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return PictData::create(image, 1.0, 1.0);
}

// A straight stroke at y = 32 from x = 0 to `length`, one segment per 8 points, with interval
// sets 0 and 2 over its whole length (as the continuity pass and the render leave them).
vxGraphics straightStroke(double length)
{
    QVector<QPointF> points;
    const int segments = int(std::ceil(length / 8.0));
    for (int k = 0; k <= segments; ++k)
        points << QPointF(length * k / segments, 32);
    const vxGraphics curve = CurveData::fromPoints(points, false, Qt::black, Qt::black);
    CurveData::setIntervalSet(curve, 0, makeInterval(0.0, segments));
    CurveData::setIntervalSet(curve, 2, makeInterval(0.0, segments));
    return curve;
}

struct Fixture
{
    vxGraphics handle = TestTemplate::create();
    TestTemplate &owner = *TestTemplate::of(handle);
    StrokesRenderContext context;

    explicit Fixture(int grey)
    {
        context.sourcePicture = flatPicture(grey);
        owner.enbl_dotted = true;
    }
    ~Fixture() { handle->dispose(); }

    void dashLengths(double blackDark, double whiteDark, double whiteLight, double blackLight)
    {
        owner.black_max_len = blackDark;
        owner.white_min_const_len = whiteDark;
        owner.white_max_len = whiteLight;
        owner.black_min_constlen = blackLight;
    }
};

TEST(DashesPass, EqualPeriodsGiveEqualDashes)
{
    struct Case
    {
        double black; // mm, both periods
        double white;
        double length; // points
    };
    const Case cases[] = {{1.0, 0.2, 64}, {0.5, 0.5, 64}, {2.0, 1.0, 40}, {0.3, 0.7, 17}};
    for (const Case &c : cases) {
        Fixture f(0); // black: no lightness, every period has the dark gap
        f.owner.white_down_limit = 0;
        f.dashLengths(c.black, c.white, c.white, c.black);
        const vxGraphics s = straightStroke(c.length);
        f.owner.appendChild(s);
        f.owner.applyDashes(f.context);

        const double period = (c.black + c.white) * mm;
        const int count = int(c.length / period);
        const double S = CurveData::intervalSet(s, 0).last();
        const double P = S / count; // period in the curve parameter
        const double gap = c.white / (c.black + c.white) * P;
        const IntervalSet &dashes = CurveData::intervalSet(s, 2);
        ASSERT_EQ(dashes.size(), 2 * (count + 1)) << c.length << " " << c.black;
        EXPECT_DOUBLE_EQ(dashes.first(), 0.0);
        EXPECT_DOUBLE_EQ(dashes.last(), S);
        for (int j = 0; j < count; ++j) {
            // Gap j lies between the end of dash j and the start of dash j + 1, centred in
            // period j.
            const double from = dashes[2 * j + 1];
            const double to = dashes[2 * j + 2];
            EXPECT_NEAR(to - from, gap, 1e-9) << j;
            EXPECT_NEAR((from + to) / 2.0, (j + 0.5) * P, 1e-9) << j;
        }
    }
}

TEST(DashesPass, WhiteDownLimitDecidesWhereGapsAppear)
{
    struct Case
    {
        int grey;
        int whiteDownLimit;
        bool gaps;
    };
    const Case cases[] = {
        {100, 128, false}, // darker than the limit: solid
        {100, 0, true},    // limit 0: gaps everywhere
        {0, 0, true},
        {200, 128, true},
    };
    for (const Case &c : cases) {
        Fixture f(c.grey);
        f.owner.white_down_limit = c.whiteDownLimit;
        const vxGraphics s = straightStroke(64);
        f.owner.appendChild(s);
        f.owner.applyDashes(f.context);
        EXPECT_EQ(CurveData::intervalSet(s, 2).size() > 2, c.gaps) << c.grey;
    }
}

TEST(DashesPass, ShortOrEmptyStretchesKeepTheirSets)
{
    Fixture f(0);
    f.owner.white_down_limit = 0;
    // Kept only over half a segment (4 points), shorter than the 4.8-point period.
    const vxGraphics shortKept = straightStroke(64);
    CurveData::setIntervalSet(shortKept, 0, makeInterval(2.0, 2.5));
    // No stretch open to dashing: nothing is drawn from it.
    const vxGraphics noDashes = straightStroke(64);
    CurveData::setIntervalSet(noDashes, 2, IntervalSet());
    // Nothing kept by continuity: set 2 is left as it was.
    const vxGraphics nothingKept = straightStroke(64);
    CurveData::setIntervalSet(nothingKept, 0, IntervalSet());
    f.dashLengths(1.5, 0.2, 1.5, 0.2);
    for (const vxGraphics &s : {shortKept, noDashes, nothingKept})
        f.owner.appendChild(s);
    f.owner.applyDashes(f.context);

    EXPECT_EQ(CurveData::intervalSet(shortKept, 2), makeInterval(2.0, 2.5));
    EXPECT_TRUE(CurveData::intervalSet(noDashes, 2).isEmpty());
    EXPECT_EQ(CurveData::intervalSet(nothingKept, 2), makeInterval(0.0, 8.0));
}

TEST(DashesPass, OutsideThePictureReadsAsDarkBlue)
{
    // Blue 128 has grey 20; limit 20 keeps it solid, limit 19 breaks it.
    for (int limit : {19, 20}) {
        Fixture f(255);
        f.owner.white_down_limit = limit;
        const vxGraphics s = straightStroke(64);
        // Moved below the picture.
        s.as<CurveData>()->setTransform(QTransform::fromTranslate(0, 100));
        f.owner.appendChild(s);
        f.owner.applyDashes(f.context);
        EXPECT_EQ(CurveData::intervalSet(s, 2).size() > 2, limit == 19);
    }
}

TEST(DashesPass, DashLengthsOfNoneOrTinySizeFinish)
{
    struct Case
    {
        double blackDark, whiteDark, whiteLight, blackLight;
        bool solid;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},              // no period at all
        {0, 0, 1, 0.2, true},            // the dark period has no length
        {-1, -1, -1, -1, true},          // negative lengths count as none
        {0.01, 0.01, 0.01, 0.01, false}, // far below half a point: bounded number of gaps
        {0.05, 0.02, 0.05, 0.02, false},
    };
    for (const Case &c : cases) {
        Fixture f(0);
        f.owner.white_down_limit = 0;
        f.dashLengths(c.blackDark, c.whiteDark, c.whiteLight, c.blackLight);
        const vxGraphics s = straightStroke(64);
        CurveData::setIntervalSet(s, 0, makeInterval(1.0, 7.0));
        f.owner.appendChild(s);
        f.owner.applyDashes(f.context);
        const IntervalSet &dashes = CurveData::intervalSet(s, 2);
        if (c.solid) {
            EXPECT_EQ(dashes, makeInterval(1.0, 7.0)) << c.blackDark;
        } else {
            EXPECT_GT(dashes.size(), 2) << c.blackDark;
            // At most two periods per point of the 48-point stretch.
            EXPECT_LE(dashes.size(), 2 * (2 * 49 + 1)) << c.blackDark;
            for (double bound : dashes)
                EXPECT_TRUE(bound >= 1.0 && bound <= 7.0) << bound;
        }
    }
}

} // namespace

} // namespace DashesPassTestFile
