/*
 * Tests how a template cuts its strokes at mask curves, in good part by comparing the kept
 * stretches with those that ClipperReferee works out separately. A test adds strokes whose
 * interval set 0 is whole, puts mask curves into the render context, and calls cut(). Curves in
 * templateMaskCurves keep what lies inside them, curves in maskCurves what lies outside. The
 * result is read from interval set 4, and set 0 is narrowed to match. Options and width functions
 * have to be set before the cut. The last two tests run a whole group render instead and read set
 * 6, the drawn intervals.
 */
#include "ClipperReferee.h"
#include "LinesTemplate.h"
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/ClassIds.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MaskCutTestFile {

namespace {

using ClipperReferee::Stretch;

const QColor None(0, 0, 0, 0);

// The ellipse is a single closed outline, so the first curve built from the path is the whole
// circle.
vxGraphics circle(const QPointF &centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(path, curves, true, Qt::red, None, 1.0);
    curves.first().as<CurveData>()->refresh();
    return curves.first();
}

vxGraphics polygon(const QVector<QPointF> &points)
{
    const vxGraphics curve = CurveData::fromPoints(points, true, Qt::red, None);
    curve.as<CurveData>()->refresh();
    return curve;
}

// `half` is half the side: 60 about (200, 200) spans 140 to 260 both ways.
vxGraphics square(const QPointF &centre, double half)
{
    return polygon({centre + QPointF(-half, -half), centre + QPointF(half, -half),
                    centre + QPointF(half, half), centre + QPointF(-half, half)});
}

vxGraphics line(double x0, double y0, double x1, double y1)
{
    const vxGraphics curve = CurveData::fromLine(QLineF(x0, y0, x1, y1), Qt::black, None);
    curve.as<CurveData>()->refresh();
    return curve;
}

// A picture over (0, 0)-(width, height) points with `perPoint` pixels per point.
vxGraphics pictureOver(double width, double height, double perPoint)
{
    // Rounded up, so that a part of a pixel at the right or bottom edge still gets a whole one and
    // the picture covers the full area.
    QImage image(int(std::ceil(width * perPoint)), int(std::ceil(height * perPoint)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    return PictData::create(image, perPoint, perPoint);
}

// A constant width function of `nodes` samples.
vxGraphics constantWidths(double width, int nodes = 2)
{
    // The width is the y of each node and x stays 0. The thinning test reads the widths back from
    // y in the same way.
    QVector<QPointF> points;
    for (int i = 0; i < nodes; ++i)
        points << QPointF(0.0, width);
    const vxGraphics widths = CurveData::fromPoints(points, false, Qt::black, None);
    widths.as<CurveData>()->refresh();
    return widths;
}

struct Fixture
{
    vxGraphics handle = TestTemplate::create();
    // Bound to the object behind `handle`, so `handle` has to be declared first: members are
    // initialised in the order they are declared.
    TestTemplate &owner = *TestTemplate::of(handle);
    StrokesRenderContext context;

    ~Fixture() { handle->dispose(); }

    // A rendered stroke kept whole by continuity.
    vxGraphics add(const vxGraphics &stroke)
    {
        // Intervals count in segments of the curve, so a whole stroke runs from 0 to its segment
        // count; for a straight line that is 0 to 1.
        CurveData::setIntervalSet(stroke, 0, makeInterval(0.0, CurveSegments(stroke).count));
        owner.append(stroke);
        return stroke;
    }
    void cut() { owner.cutAtMaskCurves(context, owner.childList()); }
};

// Strokes across a circle of radius 150 about (200, 200): horizontal, vertical and slanted lines,
// strokes that start or end inside, one wholly inside, one wholly outside, two that lie on top
// of each other, and a curved stroke.
QVector<vxGraphics> strokesAcrossTheCircle()
{
    QVector<vxGraphics> strokes;
    // y = 57 and y = 345.5 pass just inside the top and bottom of the circle (50 and 350), where
    // the stroke meets it at a small angle. At 345.5 the part inside reaches only about 36 points
    // to either side of the centre.
    for (double y : {57.0, 100.0, 133.3, 200.0, 271.0, 330.0, 345.5})
        strokes << line(-50, y, 450, y);
    for (double x : {61.0, 180.0, 333.0})
        strokes << line(x, -30, x, 430);
    strokes << line(0, 0, 400, 390) << line(-20, 300, 420, 140) << line(200, 200, 420, 250)
            << line(10, 210, 190, 190) << line(180, 180, 230, 220) << line(380, 0, 420, 60)
            << line(-50, 240, 450, 240) << line(-50, 240, 450, 240);
    QPainterPath wave(QPointF(-40, 380));
    wave.cubicTo(QPointF(100, -200), QPointF(300, 600), QPointF(440, 20));
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(wave, curves, false, Qt::black, None, 1.0);
    curves.first().as<CurveData>()->refresh();
    strokes << curves.first();
    return strokes;
}

TEST(MaskCut, KeptStretchesAgreeWithClipper)
{
    struct Mask
    {
        const char *name;
        QVector<vxGraphics> inside;  // mask curves
        QVector<vxGraphics> outside; // joined mask curves
    };
    const QPointF c(200, 200);
    // Two curves in the same list, one within the other, leave a hole, so "circle less a square"
    // keeps the ring between them. The figure eight crosses itself at (203, 196), which tests an
    // outline with two lobes.
    const QVector<Mask> masks = {
        {"circle", {circle(c, 150)}, {}},
        {"joined circle", {}, {circle(c, 150)}},
        {"circle less a square", {circle(c, 150), square(c, 60)}, {}},
        {"circle less a joined square", {circle(c, 150)}, {square(c + QPointF(33, 7), 50)}},
        {"figure eight", {polygon({{63, 56}, {343, 336}, {343, 56}, {63, 336}})}, {}},
    };
    struct Picture
    {
        const char *name;
        vxGraphics picture;
    };
    // The referee is told nothing about the picture, so the same stretches must come out at each
    // resolution, without a picture, and when the picture covers only the left half of the
    // strokes.
    const QVector<Picture> pictures = {
        {"no picture", vxGraphics()},
        {"4 px/pt", pictureOver(400, 400, 4.0)},
        {"coarse 0.1 px/pt", pictureOver(400, 400, 0.1)},
        {"left half only", pictureOver(200, 400, 2.0)},
    };
    for (const Mask &mask : masks) {
        QVector<QPolygonF> inside;
        QVector<QPolygonF> outside;
        // Flattened once for each mask: the polygons do not depend on the picture or the strokes.
        for (const vxGraphics &curve : mask.inside)
            inside << ClipperReferee::flatten(curve);
        for (const vxGraphics &curve : mask.outside)
            outside << ClipperReferee::flatten(curve);
        for (const Picture &picture : pictures) {
            Fixture f;
            f.context.sourcePicture = picture.picture;
            f.context.templateMaskCurves =
                QList<vxGraphics>(mask.inside.begin(), mask.inside.end());
            f.context.maskCurves = QList<vxGraphics>(mask.outside.begin(), mask.outside.end());
            // Built anew for each picture, because the cut writes its result into the interval
            // sets of the strokes.
            const QVector<vxGraphics> strokes = strokesAcrossTheCircle();
            for (const vxGraphics &s : strokes)
                f.add(s);
            f.cut();
            for (int i = 0; i < strokes.size(); ++i) {
                // The answer is a text that describes the mismatch; an empty one means that both
                // ways agree.
                const QString difference = ClipperReferee::compare(
                    ClipperReferee::keptBySet(strokes[i], 4),
                    ClipperReferee::keptByClipper(strokes[i], inside, outside));
                EXPECT_TRUE(difference.isEmpty())
                    << mask.name << ", " << picture.name << ", stroke " << i << "\n"
                    << qPrintable(difference);
                // The kept stretches also limit what continuity kept.
                EXPECT_EQ(CurveData::intervalSet(strokes[i], 0),
                          CurveData::intervalSet(strokes[i], 4))
                    << mask.name << ", stroke " << i;
            }
        }
    }
}

// Without a crossing there is nothing to split, so the stroke is kept whole or dropped whole. The
// same stroke from x = 150 to 250 is kept when the circle is a mask and dropped when it is a
// joined one.
TEST(MaskCut, StrokeThatCrossesNothingGoesByItsMiddle)
{
    struct Case
    {
        bool asMask; // else joined
        QLineF stroke;
        bool kept;
    };
    const Case cases[] = {
        {true, QLineF(150, 200, 250, 200), true},   // inside the mask
        {true, QLineF(400, 10, 450, 10), false},    // outside the mask
        {false, QLineF(150, 200, 250, 200), false}, // inside the joined region
        {false, QLineF(400, 10, 450, 10), true},
    };
    for (const Case &c : cases) {
        Fixture f;
        (c.asMask ? f.context.templateMaskCurves : f.context.maskCurves)
            << circle(QPointF(200, 200), 150);
        const vxGraphics s =
            f.add(line(c.stroke.x1(), c.stroke.y1(), c.stroke.x2(), c.stroke.y2()));
        f.cut();
        EXPECT_EQ(CurveData::intervalSet(s, 4), c.kept ? makeInterval(0, 1) : IntervalSet())
            << c.asMask << " " << c.kept;
    }
}

// With curve_cup on, each end made by the mask moves inwards by half the stroke width there, while
// an end of the stroke itself stays put. For width 10 the crossings at 50 and 350 become 50 + 5 =
// 55 and 350 - 5 = 345. In the last case only the left end is a cut: 50 + 3 = 53, and 120 stays.
TEST(MaskCut, CurveCupMovesCutEndsInByHalfTheWidth)
{
    struct Case
    {
        QLineF stroke;
        double width;
        QPointF from; // expected kept ends
        QPointF to;
    };
    // The mask is the circle of radius 150 about (200, 200): a horizontal stroke through its
    // centre crosses it at x = 50 and x = 350.
    const Case cases[] = {
        {QLineF(0, 200, 400, 200), 4.0, QPointF(52, 200), QPointF(348, 200)},
        {QLineF(0, 200, 400, 200), 10.0, QPointF(55, 200), QPointF(345, 200)},
        // The stroke's own start inside the mask stays where it is.
        {QLineF(200, 200, 400, 200), 4.0, QPointF(200, 200), QPointF(348, 200)},
        {QLineF(0, 200, 120, 200), 6.0, QPointF(53, 200), QPointF(120, 200)},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.owner.curve_cup = 1;
        f.context.templateMaskCurves << circle(QPointF(200, 200), 150);
        const vxGraphics s =
            f.add(line(c.stroke.x1(), c.stroke.y1(), c.stroke.x2(), c.stroke.y2()));
        // The half width is taken from this function; a stroke that has none is cut right at the
        // mask, as StrokesWithoutWidthsAreCutButNotThinned checks.
        s.as<CurveData>()->setWidthFunction(constantWidths(c.width));
        f.cut();
        const QVector<Stretch> kept = ClipperReferee::keptBySet(s, 4);
        ASSERT_EQ(kept.size(), 1) << c.width;
        EXPECT_NEAR(kept[0].from.x(), c.from.x(), 0.05) << c.stroke.x1() << " " << c.width;
        EXPECT_NEAR(kept[0].to.x(), c.to.x(), 0.05) << c.stroke.x1() << " " << c.width;
    }

    // Without curve_cup the same stroke keeps the whole inside part.
    Fixture f;
    f.context.templateMaskCurves << circle(QPointF(200, 200), 150);
    const vxGraphics s = f.add(line(0, 200, 400, 200));
    // The same stroke and width as in the second case, so curve_cup is the only difference.
    s.as<CurveData>()->setWidthFunction(constantWidths(10.0));
    f.cut();
    const QVector<Stretch> kept = ClipperReferee::keptBySet(s, 4);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_NEAR(kept[0].from.x(), 50.0, 0.05);
    EXPECT_NEAR(kept[0].to.x(), 350.0, 0.05);
}

TEST(MaskCut, PieceShorterThanItsHalfWidthsVanishes)
{
    // Half the width goes at both ends of a piece 3 points long. Width 2 takes 1 + 1 and leaves
    // 101 to 102; width 4 takes 2 + 2, more than there is, so nothing may remain.
    for (const double width : {2.0, 4.0}) {
        Fixture f;
        f.owner.curve_cup = 1;
        // A band 3 points wide across the stroke.
        f.context.templateMaskCurves << polygon({{100, 0}, {103, 0}, {103, 50}, {100, 50}});
        const vxGraphics s = f.add(line(0, 25, 200, 25));
        s.as<CurveData>()->setWidthFunction(constantWidths(width));
        f.cut();
        if (width < 3.0) {
            const QVector<Stretch> kept = ClipperReferee::keptBySet(s, 4);
            ASSERT_EQ(kept.size(), 1);
            EXPECT_NEAR(kept[0].from.x(), 101.0, 0.05);
            EXPECT_NEAR(kept[0].to.x(), 102.0, 0.05);
        } else {
            EXPECT_TRUE(CurveData::intervalSet(s, 4).isEmpty());
            // Set 0 has to be emptied too, or the stroke would still count as kept by continuity.
            EXPECT_TRUE(CurveData::intervalSet(s, 0).isEmpty());
        }
    }
}

TEST(MaskCut, RectCutterActsThroughItsBoundingRectangle)
{
    // A circle named "rect": the stroke near its top passes the circle's bounding rectangle
    // between x = 50 and 350, and the circle itself only between about x = 146 and 254.
    for (const bool joined : {false, true}) {
        Fixture f;
        const vxGraphics cutter = circle(QPointF(200, 200), 150);
        // The caption is what makes the cutter act as a rectangle; the same circle without it cuts
        // along its round outline in the other tests.
        cutter->caption = QStringLiteral("rect");
        (joined ? f.context.maskCurves : f.context.templateMaskCurves) << cutter;
        const vxGraphics s = f.add(line(0, 60, 400, 60));
        // Crosses near the left side of the circle, as the other stroke does near its top, so both
        // directions of the rectangle are tested.
        const vxGraphics across = f.add(line(60, 0, 60, 400));
        f.cut();
        // The referee gets the rectangle from 50 to 350 in place of the circle. Cut by the round
        // outline, the stroke at y = 60 would keep about 108 points instead of 300.
        const QVector<QPolygonF> box{QPolygonF(QRectF(50, 50, 300, 300))};
        for (const vxGraphics &stroke : {s, across}) {
            const QString difference = ClipperReferee::compare(
                ClipperReferee::keptBySet(stroke, 4),
                ClipperReferee::keptByClipper(stroke, joined ? QVector<QPolygonF>() : box,
                                              joined ? box : QVector<QPolygonF>()));
            EXPECT_TRUE(difference.isEmpty()) << joined << "\n" << qPrintable(difference);
        }
    }
}

// A stroke that meets the mask side at a small angle gets a narrower width around the crossing.
// The cases place the limit for null_tails_count 1 between 40 and 60 degrees, and show that a
// count of 0 turns thinning off even at 40. Whether thinned or not, the stroke is cut at the same
// place.
TEST(MaskCut, ShallowCrossingsAreThinned)
{
    struct Case
    {
        double degrees; // between the stroke and the cutting side
        double tails;
        bool thinned;
    };
    const Case cases[] = {
        {40.0, 1.0, true}, {60.0, 1.0, false}, {40.0, 0.0, false}, {20.0, 0.5, true}};
    for (const Case &c : cases) {
        Fixture f;
        f.owner.null_tails_count = c.tails;
        f.owner.base_width = 0.1;
        // The left side of this square is the vertical line x = 100.
        f.context.templateMaskCurves << polygon({{100, -500}, {900, -500}, {900, 500}, {100, 500}});
        // The direction (sin a, cos a) makes the angle a with the vertical side. The stroke is 160
        // long with the crossing in its middle: at 40 degrees it runs from about (48.6, -61.3) to
        // (151.4, 61.3).
        const double a = c.degrees * M_PI / 180.0;
        // Crosses x = 100 at (100, 0), at the angle from the vertical side.
        const vxGraphics s = f.add(line(100 - 80 * std::sin(a), -80 * std::cos(a),
                                        100 + 80 * std::sin(a), 80 * std::cos(a)));
        // With 161 samples spread evenly over 160 points, the middle one falls on the crossing.
        // With few samples the narrowest width could lie between two of them and be missed by the
        // search below.
        s.as<CurveData>()->setWidthFunction(constantWidths(3.0, 161));
        f.cut();
        const CurveNodeList &nodes = s.as<CurveData>()->widthFunction().as<CurveData>()->nodes;
        // Starts at the full width, so a stroke that was not thinned gives exactly 3.0.
        double narrowest = 3.0;
        for (const CurveNode &node : nodes)
            narrowest = std::min(narrowest, node.y);
        if (c.thinned) {
            // The base width at the crossing, widening with the distance from the side.
            EXPECT_NEAR(narrowest, 0.1 * 2.83, 1e-9) << c.degrees;
            EXPECT_DOUBLE_EQ(nodes.first().y, 3.0) << c.degrees;
            EXPECT_DOUBLE_EQ(nodes.last().y, 3.0) << c.degrees;
        } else {
            EXPECT_DOUBLE_EQ(narrowest, 3.0) << c.degrees << " " << c.tails;
        }
        // Kept: the half inside the square.
        const QVector<Stretch> kept = ClipperReferee::keptBySet(s, 4);
        ASSERT_EQ(kept.size(), 1) << c.degrees;
        EXPECT_NEAR(kept[0].from.x(), 100.0, 0.05) << c.degrees;
    }
}

TEST(MaskCut, StrokesWithoutWidthsAreCutButNotThinned)
{
    Fixture f;
    f.owner.null_tails_count = 1.0;
    f.owner.curve_cup = 1;
    f.context.templateMaskCurves << polygon({{100, -500}, {900, -500}, {900, 500}, {100, 500}});
    const vxGraphics s = f.add(line(0, -30, 200, 30)); // shallow: about 17 degrees
    f.cut();
    // Both options are on, yet the cut neither makes a width function for the stroke nor moves its
    // end: with no width to halve, the kept part starts right at x = 100.
    EXPECT_FALSE(s.as<CurveData>()->widthFunction());
    const QVector<Stretch> kept = ClipperReferee::keptBySet(s, 4);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_NEAR(kept[0].from.x(), 100.0, 0.05);
}

// An ordinary test template that reports a class id of choice, since the cut decides by classId()
// whether it applies to a template.
class KindTemplate : public TestTemplate
{
public:
    explicit KindTemplate(quint32 code) : code(code) {}
    quint32 classId() const override { return code; }
    quint32 code;
};

TEST(MaskCut, TracedAreasAndHalftonesAreLeftAlone)
{
    // The linear template is the counter-check: it gets the same stroke and mask and must be cut,
    // which proves that the setup would cut the other two as well if their kind did not exempt
    // them.
    for (const quint32 code :
         {ClassIds::TracedAreaTemplate, ClassIds::HalftoneTemplate, ClassIds::LinearTemplate}) {
        const vxGraphics handle(new KindTemplate(code));
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(handle);
        const vxGraphics s = line(0, 200, 400, 200);
        CurveData::setIntervalSet(s, 0, makeInterval(0, 1));
        t->append(s);
        StrokesRenderContext context;
        context.templateMaskCurves << circle(QPointF(200, 200), 150);
        t->cutAtMaskCurves(context, t->childList());
        const bool cut = code == ClassIds::LinearTemplate;
        // One stretch is stored as two numbers, its start and its end. A start above 0 shows that
        // the part left of the circle, before x = 50, is gone.
        EXPECT_EQ(CurveData::intervalSet(s, 0).size() == 2 &&
                      CurveData::intervalSet(s, 0).first() > 0.0,
                  cut)
            << std::hex << code;
        // For the exempt kinds set 4 is not written at all, and it stays empty.
        EXPECT_EQ(CurveData::intervalSet(s, 4).isEmpty(), !cut) << std::hex << code;
        handle->dispose();
    }
}

// The first part only asks that the cut returns, for each damaged curve in both roles and with
// damaged strokes in the same template. The second part checks the outcome for the curves that
// cannot cut.
TEST(MaskCut, DamagedMaskCurvesNeverCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const vxGraphics oneNode = CurveData::fromPoints({QPointF(10, 10)}, true, Qt::red, None);
    const vxGraphics twoNodes = CurveData::fromPoints({{0, 0}, {300, 300}}, true, Qt::red, None);
    const vxGraphics withNaN =
        CurveData::fromPoints({{0, 0}, {nan, 50}, {100, 100}, {0, 100}}, true, Qt::red, None);
    const vxGraphics huge =
        CurveData::fromPoints({{0, 0}, {1e300, 0}, {1e300, 1e300}}, true, Qt::red, None);
    const vxGraphics infinite = CurveData::fromPoints(
        {{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {0, 10}}, true, Qt::red, None);
    const vxGraphics group = GraphicsGroupData::create({});
    // Crosses itself several times, unlike the figure eight with its one crossing.
    const vxGraphics lasso = polygon({{0, 0}, {300, 300}, {300, 0}, {0, 300}, {150, -20}});
    const QVector<vxGraphics> damaged{oneNode, twoNodes, withNaN, huge, infinite, group, lasso};
    for (const vxGraphics &curve : damaged) {
        for (const bool joined : {false, true}) {
            Fixture f;
            f.context.sourcePicture = pictureOver(300, 300, 1.0);
            (joined ? f.context.maskCurves : f.context.templateMaskCurves) << curve;
            f.add(line(-10, 100, 400, 130));
            // The strokes may be as broken as the masks: this one has a NaN node between two good
            // ones, and the next one spans a range whose squared length overflows a double.
            f.add(CurveData::fromPoints({{0, 0}, {nan, nan}, {50, 50}}, false, Qt::black, None));
            f.add(line(1e300, 0, -1e300, 10));
            f.cut();
        }
    }
    // What cannot cut leaves the strokes as they were.
    for (const vxGraphics &curve : {oneNode, withNaN, huge, infinite, group}) {
        Fixture f;
        f.context.templateMaskCurves << curve;
        const vxGraphics s = f.add(line(-10, 100, 400, 130));
        f.cut();
        // A whole set 0 with an empty set 4 means that no cut took place. It differs from a mask
        // that drops the stroke, which leaves both sets empty.
        EXPECT_EQ(CurveData::intervalSet(s, 0), makeInterval(0, 1));
        EXPECT_TRUE(CurveData::intervalSet(s, 4).isEmpty());
    }
}

TEST(MaskCut, GroupRenderCutsAtItsVectorMask)
{
    // A strokes group whose vector mask is the circle: after the render every stroke keeps
    // only what lies inside it, in the intervals that are drawn as well.
    const vxGraphics groupHandle = StrokesGroupData::create();
    StrokesGroupData *group = StrokesGroupData::fromHandle(groupHandle);
    group->setSourcePicture(pictureOver(400, 400, 2.0));
    // Nine lines at y = 35, 75 and so on to 355. The first and the last miss the circle, which
    // spans 50 to 350, so the render also meets strokes that keep nothing.
    const vxGraphics t =
        LinesTemplate::create(parallelLines(QLineF(0, 35, 400, 35), QPointF(0, 40), 9));
    group->appendChild(t);
    const vxGraphics mask = circle(QPointF(200, 200), 150);
    group->addCurve(mask);
    // Handed over without any mask curves: the circle can reach the cut only through the group's
    // own vector mask.
    StrokesRenderContext context;
    group->render(context);

    const QVector<QPolygonF> inside{ClipperReferee::flatten(mask)};
    const auto *rendered = StrokesTemplateData::fromHandle(t);
    // Strokes that keep nothing must remain as children, with empty intervals.
    ASSERT_EQ(rendered->childCount(), 9);
    for (const vxGraphics &s : rendered->childList()) {
        const QVector<Stretch> theirs = ClipperReferee::keptByClipper(s, inside, {});
        // Set 4 holds what the mask keeps and set 6 what is drawn; with no other pass taking
        // anything away here, both must match the referee.
        for (const int set : {4, 6}) {
            const QString difference =
                ClipperReferee::compare(ClipperReferee::keptBySet(s, set), theirs);
            EXPECT_TRUE(difference.isEmpty()) << set << "\n" << qPrintable(difference);
        }
    }
    groupHandle->dispose();
}

TEST(MaskCut, GroupsRenderOnTwoThreadsAsTheyDoOnOne)
{
    // Two groups with vector masks, edges and edged strokes, rendered at the same time on two
    // threads (as the render and the preview threads may), give what they give one after the
    // other: the passes keep nothing of their own between calls.
    struct Page
    {
        Page()
        {
            group = StrokesGroupData::create();
            auto *g = StrokesGroupData::fromHandle(group);
            g->setSourcePicture(pictureOver(400, 400, 2.0));
            // 44 horizontal lines from y = 5 to 392 and, below, 36 vertical edge lines from x = 5
            // to 390, so the two templates cross all over the page and the edge pass has plenty to
            // do.
            edged = LinesTemplate::create(parallelLines(QLineF(0, 5, 400, 5), QPointF(0, 9), 44));
            LinesTemplate::of(edged)->edged_strokes = true;
            LinesTemplate::of(edged)->crossed_dir = 0;
            LinesTemplate::of(edged)->curve_cup = 1;
            edge = LinesTemplate::create(parallelLines(QLineF(5, 0, 5, 400), QPointF(11, 0), 36));
            LinesTemplate::of(edge)->is_edge = true;
            g->appendChild(edged);
            g->appendChild(edge);
            g->addCurve(circle(QPointF(200, 200), 150));
            g->addCurve(square(QPointF(200, 200), 50));
        }
        ~Page() { group->dispose(); }
        void render()
        {
            // A context of its own for each render, so the two threads share none.
            StrokesRenderContext context;
            StrokesGroupData::fromHandle(group)->render(context);
        }
        // Every drawn interval of the edged template, in child order.
        QVector<IntervalSet> drawn() const
        {
            QVector<IntervalSet> sets;
            for (const vxGraphics &s : LinesTemplate::of(edged)->childList())
                sets << CurveData::intervalSet(s, 6);
            return sets;
        }
        vxGraphics group;
        vxGraphics edged;
        vxGraphics edge;
    };
    // Called here so that the shared instance exists before the threads start, and neither of them
    // is the first to ask for it.
    vEnvironment::instance();
    Page one;
    one.render();
    const QVector<IntervalSet> alone = one.drawn();
    // The edged template starts from 44 lines, so more children than that show that the render
    // really added strokes; otherwise the comparison below could pass on output that tests little.
    ASSERT_GT(alone.size(), 44);

    // New pages rather than `one`, which has been rendered already: the parallel renders have to
    // start from the same state as the single one did.
    Page a;
    Page b;
    std::thread first([&a] { a.render(); });
    std::thread second([&b] { b.render(); });
    // Both joins come before the results are read, and before the pages that the lambdas hold by
    // reference go out of scope.
    first.join();
    second.join();
    // Compared for equality rather than within a tolerance as in the tests above: the same input
    // has to give the same intervals, in the same child order, whatever the other thread does
    // meanwhile.
    EXPECT_EQ(a.drawn(), alone);
    EXPECT_EQ(b.drawn(), alone);
}

} // namespace

} // namespace MaskCutTestFile
