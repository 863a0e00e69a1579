/*
 * Checks the tracing of dark picture areas into closed curves, from pixel choice to the nodes
 * kept. Most tests paint a small picture, hand it to a fresh template through a render context,
 * set the continuity window and run the trace, then read the curves back from the template's
 * source group. The window picks pixels by darkness, 255 − grey, and the curves come back in the
 * unit square of the template rect, so comparisons in pixels scale them first. Settings and
 * context members such as mask and guard must be in place before the trace runs. Other tests cover
 * properties, XML, masks and interrupted traces.
 */
#include "templates/TracedAreaTemplateData.h"

#include "TracingFixtures.h"

#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/ObjectFactory.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "templates/ContursAccumulator.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <QPainter>
#include <atomic>

#include <cmath>
#include <random>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace TracedAreaTemplateTestFile {

using namespace Tracing;

namespace {

// A traced-area template over a picture at one pixel per point, without a form: the curves land
// on the template rect, which is the picture's place.
struct Traced
{
    Traced() : handle(TracedAreaTemplateData::create()) {}
    TracedAreaTemplateData &t() { return *TracedAreaTemplateData::of(handle); }

    // Runs `traceArea` directly, without `prepare`, so it traces whatever `baseDirty` says. The
    // context is kept between calls: a mask or guard set on it beforehand takes part, and a second
    // call on the same object shows what state the first one left. A null rect stands for the
    // whole picture.
    QVector<vxGraphics> trace(const QImage &image, const QRectF &rect = QRectF())
    {
        context.sourcePicture = picture(image);
        t().setTemplateRect(rect.isNull() ? QRectF(0, 0, image.width(), image.height()) : rect);
        t().traceArea(context);
        return curvesOf(t().sourceCurves());
    }
    // Unit square to the pixels of an image of this size.
    static QTransform toPixels(const QSize &size)
    {
        // A node at (0.5, 0.25) on a 200 × 100 picture lands on pixel (100, 25).
        return QTransform::fromScale(size.width(), size.height());
    }

    vxGraphics handle;
    StrokesRenderContext context;
};

// The default grey 240 has darkness 15, below the lower limits of 120 and 128 used here, so it
// counts as background unless a test opens the window wider or inverts it.
QImage canvas(int w, int h, int grey = 240)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return image;
}

void fillPath(QImage &image, const QPainterPath &path, int grey)
{
    QPainter painter(&image);
    // Smoothed edges would add greys between shape and paper, and the window's limit would then
    // decide where the outline runs. Without them each pixel is either wholly shape or wholly
    // paper.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, QColor(grey, grey, grey));
}

// With odd-even filling the inner rectangle is left out of the outer one, which gives a frame
// whose hole has only horizontal and vertical edges. A null inner rectangle gives a plain one.
QPainterPath rectPath(const QRectF &outer, const QRectF &inner = QRectF())
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addRect(outer);
    if (!inner.isNull())
        p.addRect(inner);
    return p;
}

// The round counterpart of `rectPath`: an inner radius of 0 gives a full disc, a larger one leaves
// a hole by odd-even filling.
QPainterPath ringPath(const QPointF &c, double outer, double inner)
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addEllipse(c, outer, outer);
    if (inner > 0)
        p.addEllipse(c, inner, inner);
    return p;
}

// Tells holes by their white pen alone, so it holds only while the template's own colour is not
// white.
int countHoles(const QVector<vxGraphics> &curves)
{
    int n = 0;
    for (const vxGraphics &c : curves)
        n += c.as<CurveData>()->pen == QColor(Qt::white);
    return n;
}

} // namespace

TEST(TracedAreaTemplate, StartsWithTheXmlDefaultsAndDrawsAsOneCompoundPath)
{
    Traced f;
    EXPECT_EQ(f.t().classId(), 0x01001109u);
    EXPECT_EQ(f.t().caption, "Traced");
    EXPECT_EQ(f.t().passMask, 0x11);
    EXPECT_EQ(f.t().drawMode, 2);
    EXPECT_EQ(f.t().null_in_cut, -1);
    EXPECT_EQ(f.t().detailing, 1);
    EXPECT_EQ(f.t().smoothness, 1);
    EXPECT_EQ(f.t().clearing_level, 1);
    EXPECT_FALSE(f.t().mask_gen);
    EXPECT_EQ(f.t().parameterSignature(), 0x09010101u);
    // The factory must reach the same kind by its class id and start it with the same parameters
    // as the direct `create` above. The pointer is asserted first because the next line goes
    // through it.
    const vxGraphics made = createGraphicsObject(ClassIds::TracedAreaTemplate);
    ASSERT_NE(TracedAreaTemplateData::of(made), nullptr);
    EXPECT_EQ(TracedAreaTemplateData::of(made)->parameterSignature(), 0x09010101u);
}

// Outer contours carry the stroke colour and run one way; holes are white and run the other way,
// so that the compound path of both, filled by nonzero winding, leaves them empty. Square holes
// (no diagonal step) and islands inside holes are traced as well.
TEST(TracedAreaTemplate, EveryRegionAndEveryHoleBecomesAClosedCurve)
{
    struct Case
    {
        const char *name;
        QPainterPath path;
        int outer;
        int holes;
    };
    // Odd-even depth decides here: the frame is filled, the square from 50 to 150 is empty, and
    // the disc of radius 25 inside it is filled again. That makes two outer contours, frame and
    // island, and one hole.
    QPainterPath island = rectPath(QRectF(20, 20, 160, 160), QRectF(50, 50, 100, 100));
    island.addEllipse(QPointF(100, 100), 25, 25);
    QPainterPath twoHoles = rectPath(QRectF(20, 40, 160, 120));
    twoHoles.addRect(QRectF(40, 60, 40, 80));
    twoHoles.addRect(QRectF(120, 60, 40, 80));
    const std::vector<Case> cases = {
        {"disc", ringPath(QPointF(100, 100), 70, 0), 1, 0},
        {"ring", ringPath(QPointF(100, 100), 80, 40), 1, 1},
        {"square frame", rectPath(QRectF(30, 30, 140, 140), QRectF(70, 70, 60, 60)), 1, 1},
        {"frame round an island", island, 2, 1},
        {"two square holes", twoHoles, 1, 2},
    };
    for (const Case &c : cases) {
        QImage image = canvas(200, 200);
        fillPath(image, c.path, 40);
        Traced f;
        // In this mode the outer contours take `color` itself, read as 0x00RRGGBB, which the pen
        // check below relies on. Any colour but white will do, since white marks the holes.
        f.t().color_mode = 2;
        f.t().color = 0x00336699u;
        f.t().clearing_level = 0;
        // The shapes' grey 40 is darkness 215, inside the window; the paper's 240 is 15, outside
        // it.
        f.t().setContinuityLimits(128, 255);
        const QVector<vxGraphics> curves = f.trace(image);
        EXPECT_EQ(f.t().lastOuterCount, c.outer) << c.name;
        EXPECT_EQ(f.t().lastHoleCount, c.holes) << c.name;
        // Stops here on a wrong count, so that the checks on each curve run on the expected set.
        ASSERT_EQ(curves.size(), c.outer + c.holes) << c.name;
        EXPECT_EQ(countHoles(curves), c.holes) << c.name;
        for (const vxGraphics &h : curves) {
            const CurveData *curve = h.as<CurveData>();
            EXPECT_TRUE(curve->closed) << c.name;
            const bool hole = curve->pen == QColor(Qt::white);
            EXPECT_EQ(curve->brush, curve->pen) << c.name;
            if (!hole) {
                EXPECT_EQ(curve->pen, QColor(0x33, 0x66, 0x99)) << c.name;
            }
            // The sign of the area shows the direction of travel: negative must go with white, and
            // nothing else may be negative.
            EXPECT_EQ(curve->signedArea() < 0.0, hole) << c.name;
        }
        // Checks direction and place together. Were the ring's hole to run the same way as its
        // outer contour, nonzero winding would fill it, and the overlap would drop to (80² − 40²)
        // / 80² = 0.75.
        const double match = iou(filled(curves, Traced::toPixels(image.size()), image.size()),
                                 thresholded(image, 128, 255));
        EXPECT_GT(match, 0.95) << c.name;
    }
}

TEST(TracedAreaTemplate, InvertingTheWindowWithoutAMaskTracesTheSameCurves)
{
    QImage image = canvas(160, 120);
    fillPath(image, ringPath(QPointF(60, 60), 40, 20), 60);
    fillPath(image, rectPath(QRectF(110, 20, 30, 80)), 100);
    // Each run gets its own template, so the two differ in `invert_cont` only. Both shapes lie in
    // the window: grey 60 is darkness 195 and grey 100 is 155, against 120 to 250.
    auto nodesOf = [&](bool invert) {
        Traced f;
        f.t().invert_cont = invert;
        f.t().setContinuityLimits(120, 250);
        QVector<CurveNodeList> out;
        for (const vxGraphics &c : f.trace(image))
            out.append(c.as<CurveData>()->nodes);
        return out;
    };
    const QVector<CurveNodeList> plain = nodesOf(false);
    const QVector<CurveNodeList> inverted = nodesOf(true);
    // Two curves for the ring and one for the bar. The count is pinned so that two empty results
    // can't pass as equal.
    ASSERT_EQ(plain.size(), 3);
    ASSERT_EQ(plain.size(), inverted.size());
    for (int i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i].size(), inverted[i].size());
        for (int k = 0; k < plain[i].size(); ++k) {
            // Compared exactly, not within a tolerance: without a mask the flag must not change
            // even the order of curves or the rounding of nodes.
            EXPECT_EQ(plain[i][k].x, inverted[i][k].x);
            EXPECT_EQ(plain[i][k].y, inverted[i][k].y);
        }
    }
}

TEST(TracedAreaTemplate, WholeWindowMakesOneRegionInsideTheBorder)
{
    QImage image = canvas(120, 90);
    fillPath(image, ringPath(QPointF(60, 45), 30, 10), 0);
    Traced f;
    // The window takes in every darkness from 0 to 255, so the black ring and the paper are chosen
    // alike and the ring leaves no contour of its own.
    f.t().setContinuityLimits(0, 255);
    const QVector<vxGraphics> curves = f.trace(image);
    ASSERT_EQ(curves.size(), 1);
    // The one-pixel border is background; the curve runs along the outer edges of the pixels
    // next to it.
    const QRectF r = curves[0].as<CurveData>()->boundingRect();
    EXPECT_NEAR(r.left() * 120, 1.0, 0.2);
    EXPECT_NEAR(r.right() * 120, 119.0, 0.2);
    EXPECT_NEAR(r.top() * 90, 1.0, 0.2);
    EXPECT_NEAR(r.bottom() * 90, 89.0, 0.2);
}

TEST(TracedAreaTemplate, SmallAndFewNodedCurvesAreDropped)
{
    QImage image = canvas(200, 100);
    fillPath(image, rectPath(QRectF(10, 10, 1, 1)), 0);  // a speck
    fillPath(image, rectPath(QRectF(20, 10, 2, 1)), 0);  // a speck
    fillPath(image, rectPath(QRectF(30, 10, 3, 1)), 0);  // the smallest area kept
    fillPath(image, rectPath(QRectF(40, 10, 6, 6)), 0);  // below 3 × 2.83 both ways
    fillPath(image, rectPath(QRectF(80, 10, 6, 60)), 0); // narrow but tall
    fillPath(image, rectPath(QRectF(120, 10, 40, 40)), 0);
    struct Case
    {
        int clearing;
        int kept;
    };
    // The two specks go even at level 0, which leaves four. Level 3 asks for about 8.5 pixels in
    // at least one direction: the 3 × 1 and 6 × 6 shapes fail, while 6 × 60 passes by its height.
    // Level 100 asks for about 283, more than any shape here has.
    for (const Case c : {Case{0, 4}, Case{3, 2}, Case{100, 0}}) {
        Traced f;
        f.t().clearing_level = c.clearing;
        f.t().setContinuityLimits(128, 255);
        const QVector<vxGraphics> curves = f.trace(image);
        EXPECT_EQ(curves.size(), c.kept) << c.clearing;
    }
}

TEST(TracedAreaTemplate, ParametersAreStoredTruncatedAndRetraceOnlyWhenChanged)
{
    Traced f;
    // Cleared before each step, so that a flag found set afterwards can only come from the call
    // under test.
    f.t().baseDirty = false;
    f.t().setDoubleProperty(TracedAreaTemplateData::ClearingLevelId, 3.9);
    EXPECT_EQ(f.t().clearing_level, 3);
    EXPECT_TRUE(f.t().baseDirty);
    EXPECT_EQ(f.t().doubleProperty(TracedAreaTemplateData::ClearingLevelId, -1), 3.0);
    f.t().baseDirty = false;
    // Setting the value already stored must not cost a new trace.
    f.t().setDoubleProperty(TracedAreaTemplateData::ClearingLevelId, 3.0);
    EXPECT_FALSE(f.t().baseDirty);
    // No integer for a NaN; values beyond the int range stay at its ends.
    f.t().setDoubleProperty(TracedAreaTemplateData::SmoothnessId, std::nan(""));
    EXPECT_EQ(f.t().smoothness, 1);
    f.t().setDoubleProperty(TracedAreaTemplateData::SmoothnessId, 1e300);
    EXPECT_EQ(f.t().smoothness, 2147483647);
    // Truncation goes towards zero, giving −7 where rounding down would give −8. Negative values
    // are stored as they come, not raised to 0.
    f.t().setDoubleProperty(TracedAreaTemplateData::DetailingId, -7.7);
    EXPECT_EQ(f.t().detailing, -7);

    // The continuity window chooses the pixels: a level-8 invalidation traces again.
    f.t().baseDirty = false;
    f.t().invalidate(8);
    EXPECT_TRUE(f.t().baseDirty);
    f.t().baseDirty = false;
    f.t().setContinuityLimits(10, 200);
    EXPECT_TRUE(f.t().baseDirty);
}

TEST(TracedAreaTemplate, PanelShowsItsRowsUnlessItIsAStrokesClone)
{
    Traced f;
    using namespace PropertyIds;
    // List equality includes the order, so this also pins the sequence of the rows.
    EXPECT_EQ(f.t().propertyIds(), (QList<int>{ContinuityControl, ColorControl, PropertiesControl,
                                               Smoothness, ClearingLevel, MaskControl}));
    f.t().is_clone_strokes = true;
    EXPECT_TRUE(f.t().propertyIds().isEmpty());
}

TEST(TracedAreaTemplate, XmlKeepsTheFieldsAndReadsDefaultsForMissingOnes)
{
    Traced f;
    // Values that differ from a new template's, so that a field left out by the writer or the
    // reader shows up. The fractions are exact in binary, which allows the plain equality checks
    // below.
    f.t().base_x0 = 1.25;
    f.t().base_y1 = -3.5;
    f.t().detailing = 7;
    f.t().smoothness = 4;
    f.t().clearing_level = 12;
    f.t().mask_gen = true;
    QDomDocument doc;
    QDomElement e = doc.createElement("TracedAreaTmpl");
    f.t().writeXml(e, doc, nullptr);
    EXPECT_EQ(e.attribute("clearing_level"), "12");
    EXPECT_EQ(e.attribute("mask_gen"), "1");
    EXPECT_FALSE(e.hasAttribute("null_in_cut"));

    Traced back;
    ASSERT_TRUE(back.t().readXml(e, nullptr));
    EXPECT_EQ(back.t().base_x0, 1.25);
    EXPECT_EQ(back.t().base_y1, -3.5);
    EXPECT_EQ(back.t().detailing, 7);
    EXPECT_EQ(back.t().smoothness, 4);
    EXPECT_EQ(back.t().clearing_level, 12);
    EXPECT_TRUE(back.t().mask_gen);

    // `back` still holds the values read above, so the defaults expected below must be set by the
    // reader and can't be left over from a new object.
    for (const char *name :
         {"base_x0", "base_y1", "detailing", "smoothness", "clearing_level", "mask_gen"})
        e.removeAttribute(name);
    // A value that is present but no number reads as 0, whereas a missing one reads as the
    // default. For smoothness the two differ: 0 here, 1 for a new template.
    e.setAttribute("smoothness", "many");
    ASSERT_TRUE(back.t().readXml(e, nullptr));
    EXPECT_EQ(back.t().base_x0, 0.0);
    EXPECT_EQ(back.t().base_y1, 0.0);
    EXPECT_EQ(back.t().detailing, 1);
    EXPECT_EQ(back.t().smoothness, 0);
    EXPECT_EQ(back.t().clearing_level, 1);
    EXPECT_FALSE(back.t().mask_gen);
}

// With a raster mask, the hidden pixels are background, and `invert_cont` traces the pixels
// outside the window instead.
TEST(TracedAreaTemplate, RasterMaskHidesPixelsAndInvertingTracesTheOutsideOfTheWindow)
{
    QImage image = canvas(200, 100, 240);
    // The left half is darkness 225, inside the window, and the right half 15, outside it.
    // Inverting therefore swaps the halves.
    fillPath(image, rectPath(QRectF(0, 0, 100, 100)), 30);
    QImage maskImage(200, 100, QImage::Format_ARGB32);
    maskImage.fill(Qt::transparent);
    {
        QPainter p(&maskImage);
        p.fillRect(QRect(0, 0, 200, 50), Qt::black); // hides the upper half
    }
    MaskData mask;
    mask.mask_enabled = true;
    mask.maskPicture = picture(maskImage);
    // Lays the mask over the picture pixel for pixel.
    mask.mask_map_rect = QRectF(0, 0, 200, 100);

    for (bool invert : {false, true}) {
        Traced f;
        f.context.mask = &mask;
        f.t().clearing_level = 0;
        f.t().invert_cont = invert;
        f.t().setContinuityLimits(128, 255);
        const QVector<vxGraphics> curves = f.trace(image);
        // One curve in both runs: hidden pixels stay background when the window is inverted too,
        // otherwise the upper half would join the area.
        ASSERT_EQ(curves.size(), 1) << invert;
        const QRectF r =
            Traced::toPixels(image.size()).mapRect(curves[0].as<CurveData>()->boundingRect());
        // The visible part starts at row 50, and the one-pixel border ends it at 99. The tolerance
        // of one pixel accepts an outline along the pixels' edges as well as one through their
        // centres.
        EXPECT_NEAR(r.top(), 50.5, 1.0) << invert;
        EXPECT_NEAR(r.bottom(), 98.5, 1.0) << invert;
        EXPECT_NEAR(r.left(), invert ? 100.5 : 1.5, 1.0) << invert;
        EXPECT_NEAR(r.right(), invert ? 198.5 : 99.5, 1.0) << invert;
    }
}

// The form's rectangle is read in the picture's own coordinates: a picture at another
// resolution, or a form reaching past the picture, keeps the areas under the same pixels.
TEST(TracedAreaTemplate, AreasStayUnderTheirPixelsWhateverThePlaceOfTheForm)
{
    QImage image = canvas(100, 80);
    fillPath(image, rectPath(QRectF(20, 30, 40, 20)), 0);
    struct Case
    {
        const char *name;
        double resolution;
        QRectF rect;
        QRectF expected; // the square's extent in the unit square
    };
    // Expected values are fractions of the form, not of the picture. At two pixels a point the 100
    // × 80 picture measures 50 × 40 points, so a form of that size gives the same fractions as the
    // first case; a form twice as large halves them.
    const std::vector<Case> cases = {
        // The areas cover their pixels whole: 40 × 20 pixels from (20, 30).
        {"one pixel a point", 1.0, QRectF(0, 0, 100, 80),
         QRectF(20.0 / 100, 30.0 / 80, 40.0 / 100, 20.0 / 80)},
        {"two pixels a point", 2.0, QRectF(0, 0, 50, 40),
         QRectF(20.0 / 100, 30.0 / 80, 40.0 / 100, 20.0 / 80)},
        {"form twice the picture", 1.0, QRectF(0, 0, 200, 160),
         QRectF(20.0 / 200, 30.0 / 160, 40.0 / 200, 20.0 / 160)},
        {"form on the right half", 1.0, QRectF(50, 0, 50, 80),
         QRectF(-1, 30.0 / 80, 1.0, 20.0 / 80)},
    };
    for (const Case &c : cases) {
        Traced f;
        f.t().clearing_level = 0;
        f.t().setContinuityLimits(128, 255);
        // Built here instead of through `trace`, whose pictures are fixed at one pixel a point.
        f.context.sourcePicture = PictData::create(image, c.resolution, c.resolution);
        f.t().setTemplateRect(c.rect);
        f.t().traceArea(f.context);
        const QVector<vxGraphics> curves = curvesOf(f.t().sourceCurves());
        ASSERT_EQ(curves.size(), 1) << c.name;
        const QRectF r = curves[0].as<CurveData>()->boundingRect();
        // The left of −1 is only a marker for the cropped case. That form starts at x = 50, so of
        // the square's pixels 20 to 60 only 50 to 60 are left, and its right edge lies at 10 / 50
        // of the form.
        if (c.expected.left() >= 0) {
            EXPECT_NEAR(r.left(), c.expected.left(), 0.01) << c.name;
            EXPECT_NEAR(r.width(), c.expected.width(), 0.01) << c.name;
        } else {
            // The crop's border cuts the square at the form's left edge.
            EXPECT_NEAR(r.right(), 10.0 / 50, 0.02) << c.name;
        }
        EXPECT_NEAR(r.top(), c.expected.top(), 0.01) << c.name;
        EXPECT_NEAR(r.height(), c.expected.height(), 0.01) << c.name;
    }
}

TEST(TracedAreaTemplate, HostilePicturesAndParametersEndBounded)
{
    {
        Traced f;
        // A single pixel is all border, and border pixels are background, so no curve can arise
        // even from black.
        EXPECT_TRUE(f.trace(canvas(1, 1, 0)).isEmpty());
    }
    {
        Traced f;
        f.t().setContinuityLimits(128, 255);
        EXPECT_EQ(f.trace(canvas(300, 200, 0)).size(), 1) << "all black: one region";
    }
    {
        Traced f;
        // The lower limit lies above the upper one, so no darkness can satisfy both.
        f.t().setContinuityLimits(200, 100);
        EXPECT_TRUE(f.trace(canvas(50, 50, 0)).isEmpty()) << "an empty window";
    }
    {
        Traced f;
        f.t().setContinuityLimits(128, 255);
        // The size limit drawn from the largest int must exceed every shape. If it wrapped round
        // to a small or negative number, the ring would be kept.
        f.t().smoothness = 2147483647;
        f.t().clearing_level = 2147483647;
        QImage image = canvas(100, 100);
        fillPath(image, ringPath(QPointF(50, 50), 40, 20), 0);
        EXPECT_TRUE(f.trace(image).isEmpty());
    }
    {
        // Pure noise: a contour for nearly every other pixel; the trace keeps a bounded amount.
        QImage noise(700, 700, QImage::Format_RGB32);
        // A fixed seed makes the same noise on every run.
        std::mt19937 random(5);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                const int g = random() & 1 ? 0 : 255;
                noise.setPixel(x, y, qRgb(g, g, g));
            }
        Traced f;
        // Both at zero, so that the filters thin out the noise as little as possible and the bound
        // itself is put to work.
        f.t().clearing_level = 0;
        f.t().smoothness = 0;
        f.t().setContinuityLimits(128, 255);
        const QVector<vxGraphics> curves = f.trace(noise);
        qint64 nodes = 0;
        for (const vxGraphics &c : curves)
            nodes += c.as<CurveData>()->nodeCount();
        // The bound is on the nodes of the whole trace, summed over its curves, not on any single
        // curve.
        EXPECT_LE(nodes, PictureTracing::MaxTracedNodes);
    }
}

TEST(TracedAreaTemplate, AccumulatorKeepsPixelCentresOfOutlinePointsOnly)
{
    ContursAccumulator a;
    a.receive(3, 4, ConturIteratorReciver::FirstPoint);
    a.receive(4, 4, ConturIteratorReciver::NextPoint);
    // A point with no flag set is not part of the outline and must be dropped. The closing point
    // is kept though it repeats the first, and each kept point moves by half a pixel to the
    // centre.
    a.receive(9, 9, 0);
    a.receive(3, 4, ConturIteratorReciver::ClosingPoint);
    EXPECT_EQ(a.points, (QVector<QPointF>{{3.5, 4.5}, {4.5, 4.5}, {3.5, 4.5}}));
}

// A render broken off mid-trace leaves nothing half traced, and the next render traces again.
TEST(TracedAreaTemplate, ABrokenOffTraceIsTracedAgainByTheNextRender)
{
    QImage image = canvas(120, 120);
    fillPath(image, ringPath(QPointF(60, 60), 50, 20), 0);
    // Set from the start, so the trace is told to stop at its first look at the guard. The flag is
    // declared before the session, which takes its address, and so outlives it.
    std::atomic<bool> quit{true};
    DocumentGuard::Session session(DocumentGuard::instance(), &quit);
    Traced f;
    f.t().setContinuityLimits(128, 255);
    f.context.guard = &session;
    EXPECT_TRUE(f.trace(image).isEmpty());
    EXPECT_TRUE(f.t().traceBroken);
    // With the flag cleared by hand, only the memory of the broken trace can make `prepare` ask
    // for a new one.
    f.t().baseDirty = false;
    f.t().prepare(f.context);
    EXPECT_TRUE(f.t().baseDirty);

    f.context.guard = nullptr;
    // The ring's outer contour and its hole: the same template recovers fully once the guard is
    // gone.
    EXPECT_EQ(f.trace(image).size(), 2);
    EXPECT_FALSE(f.t().traceBroken);
}

// The mesh's vector mask keeps only the pixels it covers (odd-even, so a subtracted shape is a
// hole), and the mask curves of the templates above cut theirs away: every case over a picture
// dark all over, where only the masks make the areas.
TEST(TracedAreaTemplate, VectorMasksKeepTheirInsideAndTheMasksAboveCutTheirs)
{
    const QPointF centre(100, 100);
    auto disc = [&](double r) {
        QPainterPath p;
        p.addEllipse(centre, r, r);
        return p;
    };
    auto square = [&](double half) {
        QPainterPath p;
        p.addRect(QRectF(centre - QPointF(half, half), centre + QPointF(half, half)));
        return p;
    };
    // Returns the first curve of the path only, which is enough for the single-contour shapes used
    // as masks here.
    auto curveOf = [](const QPainterPath &path) {
        QVector<vxGraphics> curves;
        CurveData::fromPainterPath(path, curves, true, Qt::red, Qt::transparent, 1.0);
        curves.first().as<CurveData>()->refresh();
        return curves.first();
    };
    struct Case
    {
        const char *name;
        QPainterPath unite;
        QPainterPath subtract;
        QPainterPath cutAbove;
        QPainterPath expected;
        int outer;
        int holes;
    };
    const QPainterPath none;
    // An empty expected path stands for the whole picture inside its border. The square's corners
    // lie about 28 from the centre, well within the disc of 70, so subtracting it leaves a hole;
    // the last disc is centred on the square's right edge and bites into the outline, so there is
    // no hole.
    const std::vector<Case> cases = {
        {"no mask", none, none, none, QPainterPath(), 1, 0},
        {"disc", disc(70), none, none, disc(70), 1, 0},
        {"disc less a square", disc(70), square(20), none, disc(70) - square(20), 1, 1},
        {"disc cut by a smaller disc above", disc(70), none, disc(30), disc(70) - disc(30), 1,
         1},
        {"square cut across by a disc above", square(50), none, disc(30).translated(50, 0),
         square(50) - disc(30).translated(50, 0), 1, 0},
    };
    QImage image = canvas(200, 200, 30);
    QPainterPath inside;
    inside.addRect(QRectF(1, 1, 198, 198)); // the border pixels are always background
    for (const Case &c : cases) {
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 200));
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        const vxGraphics pict = picture(image);
        m->setSourcePicture(pict);
        if (!c.unite.isEmpty()) {
            ASSERT_TRUE(m->uniteCurve(curveOf(c.unite))) << c.name;
        }
        if (!c.subtract.isEmpty()) {
            ASSERT_TRUE(m->subtractCurve(curveOf(c.subtract))) << c.name;
        }
        const vxGraphics templ = TracedAreaTemplateData::create();
        // The context below carries no mesh mask, so the united and subtracted shapes can reach
        // the trace only through the mesh the template belongs to. The shapes from above come by
        // the context's `maskCurves` instead.
        m->appendChild(templ);
        auto *t = TracedAreaTemplateData::of(templ);
        t->clearing_level = 0;
        t->setContinuityLimits(128, 255);
        t->setTemplateRect(QRectF(0, 0, 200, 200));
        StrokesRenderContext context;
        context.sourcePicture = pict;
        if (!c.cutAbove.isEmpty())
            context.maskCurves.append(curveOf(c.cutAbove));
        t->traceArea(context);

        EXPECT_EQ(t->lastOuterCount, c.outer) << c.name;
        EXPECT_EQ(t->lastHoleCount, c.holes) << c.name;
        const std::vector<bool> ours =
            filled(curvesOf(t->sourceCurves()), Traced::toPixels(image.size()), image.size());
        QImage expectedImage(image.size(), QImage::Format_RGB32);
        expectedImage.fill(Qt::white);
        {
            QPainter p(&expectedImage);
            // Clipped to the inside because the traced areas can't cover the border pixels. The
            // block ends the painter before the image is read.
            p.fillPath(c.expected.isEmpty() ? inside : c.expected & inside, Qt::black);
        }
        // Tight enough to notice a missing hole: the disc with its 40 × 40 square filled in would
        // overlap by only about 13794 / 15394 = 0.90.
        EXPECT_GE(iou(ours, inked(expectedImage)), 0.98) << c.name;
        mesh->dispose();
    }
}

} // namespace TracedAreaTemplateTestFile
