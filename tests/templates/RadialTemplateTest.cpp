/*
 * Checks how a radial template lays out its rays in a 200 by 200 square, with either a fixed
 * angular step or levels that start farther out as they grow denser. A helper makes a template
 * with an interval of 3 in the wanted mode, the test generates its curves, and another helper
 * turns those curves back into start radii and angles that can be compared with the formulas.
 * Further tests cover the inner radius, the flags with their signature and XML, and the ray count
 * for extreme input.
 */
#include "templates/RadialStrokesTemplateData.h"

#include "strokes/StrokesRenderContext.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <map>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace RadialTemplateTestFile {

using namespace formulakinds;
using Radial = RadialStrokesTemplateData;

namespace {

const QRectF Square(0, 0, 200, 200);
const QPointF Middle(100, 100);
// The spacing uses 2.83 points per millimetre, giving 8.49, while the inner radius below is
// expected with 2.83465, so the two factors are not interchangeable at these tolerances.
constexpr double ThreeMm = 3.0 * 2.83;

double distance(const QPointF &p, const QPointF &c)
{
    return std::hypot(p.x() - c.x(), p.y() - c.y());
}

// Each ray as (start radius, angle): in the fixed mode the angle runs from straight up toward
// +x, in the automatic mode from +x toward +y.
struct Ray
{
    double start;
    double angle;
};

QVector<Ray> raysOf(const Radial &t, bool fixedMode)
{
    QVector<Ray> rays;
    for (const auto &curve : curvesInRect(t, Square)) {
        // A non-fatal check with a skip, because gtest's ASSERT macros need a function returning
        // void.
        EXPECT_EQ(curve.size(), 2);
        if (curve.size() != 2)
            continue;
        // The angle comes from the ray's own direction, not from its start point, which has no
        // angle when the ray starts at the centre.
        const QPointF d = curve[1] - curve[0];
        double angle = fixedMode ? std::atan2(d.x(), -d.y()) : std::atan2(d.y(), d.x());
        // Brings atan2's range to 0 to 2 pi, so -pi/2 becomes 3 pi/2. The small tolerance keeps a
        // first ray that rounds to just below zero from jumping to a full turn.
        if (angle < -1e-9)
            angle += 2.0 * M_PI;
        rays.append({distance(curve[0], Middle), angle});
    }
    return rays;
}

vxGraphics radial(bool automatic)
{
    const vxGraphics object = Radial::create();
    Radial *t = Radial::of(object);
    t->setDoubleProperty(Radial::IntervalId, 3.0);
    t->autoMode = automatic;
    return object;
}

} // namespace

TEST(RadialTemplate, FixedModeSpacesTheRaysOnTheOutermostCircle)
{
    const vxGraphics object = radial(false);
    Radial *t = Radial::of(object);
    RectForm form(Square);
    StrokesRenderContext context;
    context.form = &form.form;
    t->generate(context);

    // 141.42 x 2 pi / 8.49 = 104.66: 105 rays 3.4286 degrees apart, the first straight up.
    const QVector<Ray> rays = raysOf(*t, true);
    ASSERT_EQ(rays.size(), 105);
    for (int k = 0; k < rays.size(); ++k) {
        // Order is checked as well as spacing: ray 2 must lie at 6.857 degrees.
        EXPECT_NEAR(rays[k].angle, k * 2.0 * M_PI / 105.0, 1e-9) << k;
        EXPECT_NEAR(rays[k].start, 0.0, 1e-9) << k;
    }
    EXPECT_NEAR(360.0 / 105.0, 3.4286, 1e-4);

    // Middle 50 turns the fan by half a step, 1.714 degrees.
    t->setDoubleProperty(Radial::MiddleId, 50.0);
    t->generate(context);
    const QVector<Ray> turned = raysOf(*t, true);
    ASSERT_EQ(turned.size(), 105);
    for (int k = 0; k < turned.size(); ++k)
        EXPECT_NEAR(turned[k].angle, (k + 0.5) * 2.0 * M_PI / 105.0, 1e-9) << k;
}

TEST(RadialTemplate, AutomaticModeAddsLevelsOfDoublingCounts)
{
    const vxGraphics object = radial(true);
    Radial *t = Radial::of(object);
    t->generateRays(Square, ThreeMm);

    // Levels n = 4, 8, 16, 32, 64 start at a n / 2 pi and add 4, 4, 8, 16, 32 new angles; the
    // level of 128 starts beyond the farthest corner and leaves nothing inside.
    const QVector<Ray> rays = raysOf(*t, false);
    // With a = 8.49, level 64 starts at radius 86.5 and level 128 at 173.0, past the corner
    // distance of 141.4.
    ASSERT_EQ(rays.size(), 64);
    std::map<int, int> perLevel;
    for (const Ray &ray : rays) {
        // Inverts the start radius to find the level: a start of 10.81 gives n = 8.
        const int n = int(std::lround(ray.start * 2.0 * M_PI / ThreeMm));
        EXPECT_NEAR(ray.start, ThreeMm * n / (2.0 * M_PI), 1e-9);
        ++perLevel[n];
        // Its angle is (j + 1) 2 pi / n with j + 1 odd (new at this level), or 2 pi at n = 4.
        const double steps = ray.angle * n / (2.0 * M_PI);
        const int whole = int(std::lround(steps));
        EXPECT_NEAR(steps, whole, 1e-6);
        // Level 4 has no coarser level to avoid, so its even steps are allowed; its ray at 2 pi
        // may also read back as 0.
        if (n > 4) {
            EXPECT_EQ(whole % 2, 1) << n << " " << whole;
        }
    }
    const std::map<int, int> expected{{4, 4}, {8, 4}, {16, 8}, {32, 16}, {64, 32}};
    EXPECT_EQ(perLevel, expected);

    // Generating again gives the same rays.
    const auto before = curvesInRect(*t, Square, false);
    // A second call must replace the rays, since appending them would make the lists differ.
    t->generateRays(Square, ThreeMm);
    EXPECT_EQ(curvesInRect(*t, Square, false), before);
}

TEST(RadialTemplate, InnerRadiusIsInMillimetresInBothModes)
{
    const double inner = 2.0 * 2.83465;
    for (bool automatic : {false, true}) {
        const vxGraphics object = radial(automatic);
        Radial *t = Radial::of(object);
        t->r0 = 2.0;
        t->generateRays(Square, ThreeMm);
        const QVector<Ray> rays = raysOf(*t, !automatic);
        ASSERT_FALSE(rays.isEmpty());
        for (const Ray &ray : rays) {
            if (!automatic) {
                EXPECT_NEAR(ray.start, inner, 1e-9);
                continue;
            }
            // The inner radius shifts every level outward, so it is subtracted first: level 4
            // starts at 5.669 + 5.405 = 11.074.
            const double level = (ray.start - inner) * 2.0 * M_PI / ThreeMm;
            EXPECT_NEAR(level, std::round(level), 1e-6);
            EXPECT_GE(std::round(level), 4.0);
        }
    }
}

TEST(RadialTemplate, JitteredStartsScaleWithTheInnerRadius)
{
    const vxGraphics object = radial(false);
    Radial *t = Radial::of(object);
    t->auto_rnd = true;
    t->generateRays(Square, ThreeMm);
    // The jitter is a multiple of the inner radius, so with radius 0 it vanishes even though the
    // flag is on.
    for (const Ray &ray : raysOf(*t, true))
        EXPECT_NEAR(ray.start, 0.0, 1e-9);

    t->r0 = 10.0;
    t->generateRays(Square, ThreeMm);
    const double q = 10.0 * 2.83465;
    const QVector<Ray> rays = raysOf(*t, true);
    ASSERT_EQ(rays.size(), 105);
    for (int k = 0; k < rays.size(); ++k) {
        const double base = k * 2.0 * M_PI / 105.0;
        // Starts stay between 0.1 q and 1.9 q, and ray 0 starts at exactly q because its sine is
        // 0. The sine's argument reaches about 3.2 million, which magnifies rounding, hence the
        // looser tolerance.
        EXPECT_NEAR(rays[k].start, q + std::sin((k + base) * 29384.0) * 0.9 * q, 1e-6) << k;
    }
}

TEST(RadialTemplate, FlagsAreBooleansAndTheRadiusLeavesTheSignatureAlone)
{
    const vxGraphics object = radial(false);
    Radial *t = Radial::of(object);
    const quint64 plain = t->parameterSignature();
    t->setDoubleProperty(Radial::RadiusId, 4.0);
    EXPECT_EQ(t->r0, 4.0);
    EXPECT_EQ(t->parameterSignature(), plain);

    // Cleared by hand so that the next check sees only what the setter does.
    t->baseDirty = false;
    t->setBoolProperty(Radial::AutoId, true);
    EXPECT_TRUE(t->autoMode);
    EXPECT_TRUE(t->baseDirty);
    EXPECT_TRUE(t->boolProperty(Radial::AutoId, false));
    // The automatic flag adds 10 to the signature and the jitter flag 1, so the two cannot be
    // confused.
    EXPECT_EQ(t->parameterSignature(), plain + 10);
    t->setBoolProperty(Radial::AutoRndId, true);
    EXPECT_EQ(t->parameterSignature(), plain + 11);
    t->baseDirty = false;
    // Setting a flag to the value it already has must not mark the base dirty.
    t->setBoolProperty(Radial::AutoRndId, true);
    EXPECT_FALSE(t->baseDirty);

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("RadialStrokesTmpl"));
    t->writeXml(e, doc, nullptr);
    EXPECT_EQ(e.attribute(QStringLiteral("auto")), QStringLiteral("1"));
    EXPECT_EQ(e.attribute(QStringLiteral("auto_rnd")), QStringLiteral("1"));
    EXPECT_EQ(e.attribute(QStringLiteral("r0")).toDouble(), 4.0);

    // The object still holds both flags and a radius of 4, so reading an element without
    // attributes must reset them to defaults.
    QDomDocument bare;
    ASSERT_TRUE(bare.setContent(QStringLiteral("<RadialStrokesTmpl/>")));
    ASSERT_TRUE(t->readXml(bare.documentElement(), nullptr));
    EXPECT_FALSE(t->autoMode);
    EXPECT_FALSE(t->auto_rnd);
    EXPECT_EQ(t->r0, 0.0);
    EXPECT_EQ(t->cx, 0.0);
}

TEST(RadialTemplate, CountsAreBoundedWhateverTheSpacingAndRadius)
{
    struct Case
    {
        bool automatic;
        double spacing;
        double r0;
    };
    // An unbounded count would overflow here: a spacing of 1e-300 asks for about 8.9e302 rays. NaN
    // needs its own cases because every ordered comparison with it is false.
    const Case cases[] = {{false, 0.0, 0.0},   {false, -3.0, 0.0},  {false, notANumber, 0.0},
                          {false, 1e-300, 0.0}, {true, 0.0, 0.0},    {true, notANumber, 0.0},
                          {true, 1e-300, 0.0},  {true, 8.0, -1e300}, {true, 8.0, -50.0}};
    for (const Case &c : cases) {
        const vxGraphics object = radial(c.automatic);
        Radial *t = Radial::of(object);
        t->r0 = c.r0;
        t->generateRays(Square, c.spacing);
        EXPECT_LE(sourceCurveCount(*t), 2 * Radial::MaxRays) << c.automatic << " " << c.spacing;
        // Bounding the count must not leave the template empty either.
        EXPECT_GT(sourceCurveCount(*t), 0) << c.automatic << " " << c.spacing;
    }
}

} // namespace RadialTemplateTestFile
