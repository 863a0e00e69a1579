#include "templates/CircleStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"

#include "strokes/StrokesRenderContext.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QDomDocument>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CircleSpiralTemplateTestFile {

using namespace formulakinds;
using Circle = CircleStrokesTemplateData;
using Spiral = SpiralStrokesTemplateData;

namespace {

const QRectF Square(0, 0, 200, 200);

double distance(const QPointF &p, const QPointF &c)
{
    return std::hypot(p.x() - c.x(), p.y() - c.y());
}

bool onBorder(const QPointF &p, const QRectF &r)
{
    return std::min({std::abs(p.x() - r.left()), std::abs(p.x() - r.right()),
                     std::abs(p.y() - r.top()), std::abs(p.y() - r.bottom())}) < 1e-3;
}

// The radius of each piece about the centre: the distance its nodes inside the clip rect share
// (to the rounding of the clipping and of the way into the unit square and back), or -1 when
// they do not share one.
QVector<double> radiiOfPieces(const QVector<QVector<QPointF>> &curves, const QPointF &centre,
                              const QRectF &clip)
{
    QVector<double> radii;
    for (const auto &curve : curves) {
        double radius = -1.0;
        bool same = true;
        for (const QPointF &p : curve) {
            if (onBorder(p, clip))
                continue;
            const double r = distance(p, centre);
            if (radius < 0)
                radius = r;
            same = same && std::abs(r - radius) < 3e-3;
        }
        radii.append(same ? radius : -1.0);
    }
    return radii;
}

} // namespace

TEST(CircleTemplate, ConcentricCirclesOneSpacingApart)
{
    const vxGraphics object = Circle::create();
    Circle *t = Circle::of(object);
    t->interval = 20.0;
    RectForm form(Square);
    StrokesRenderContext context;
    context.form = &form.form;
    t->generate(context);

    const auto curves = curvesInRect(*t, Square);
    ASSERT_EQ(curves.size(), 13);
    const QVector<double> radii =
        radiiOfPieces(curves, QPointF(100, 100), Square.adjusted(0.5, 0.5, -0.5, -0.5));
    // Whole circles r = 10, 30, 50, 70, 90 first, with every one of their 181 nodes; then four
    // arcs each at 110 and 130, cut by the rect inset by half a point.
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(radii[k], 10.0 + 20.0 * k, 3e-3) << k;
        EXPECT_EQ(curves[k].size(), Circle::CircleNodes) << k;
    }
    for (int k = 5; k < 13; ++k)
        EXPECT_NEAR(radii[k], k < 9 ? 110.0 : 130.0, 3e-3) << k;
    for (const auto &curve : curves) {
        for (const QPointF &p : curve)
            EXPECT_TRUE(Square.adjusted(0.5, 0.5, -0.5, -0.5).adjusted(-1e-3, -1e-3, 1e-3, 1e-3)
                            .contains(p));
    }
}

TEST(CircleTemplate, CentreMovesByTheShiftInMillimetres)
{
    struct Case
    {
        double cx, cy;
        QPointF centre;
    };
    const Case cases[] = {{10.0, 0.0, QPointF(128.3465, 100.0)},
                          {0.0, 10.0, QPointF(100.0, 71.6535)},
                          {-5.0, -5.0, QPointF(85.82675, 114.17325)}};
    for (const Case &c : cases) {
        const vxGraphics object = Circle::create();
        Circle *t = Circle::of(object);
        t->cx = c.cx;
        t->cy = c.cy;
        t->generateCircles(Square, 20.0);
        const auto curves = curvesInRect(*t, Square);
        ASSERT_FALSE(curves.isEmpty());
        // The first circle is whole: its nodes lie a / 2 from the moved centre.
        ASSERT_EQ(curves[0].size(), Circle::CircleNodes);
        for (const QPointF &p : curves[0])
            EXPECT_NEAR(distance(p, c.centre), 10.0, 1e-9) << c.cx << " " << c.cy;
        // The circles run out to the farthest corner: the last radius lies within one spacing
        // of it.
        const double farthest = std::max({distance(Square.topLeft(), c.centre),
                                          distance(Square.topRight(), c.centre),
                                          distance(Square.bottomLeft(), c.centre),
                                          distance(Square.bottomRight(), c.centre)});
        double largest = 0.0;
        for (const auto &curve : curves)
            for (const QPointF &p : curve)
                largest = std::max(largest, distance(p, c.centre));
        EXPECT_GT(largest, farthest - 20.0 - 1.0);
    }
}

TEST(CircleTemplate, MiddleScalesTheFirstRadius)
{
    const vxGraphics object = Circle::create();
    Circle *t = Circle::of(object);
    t->vert_disp = 50.0;
    t->generateCircles(Square, 20.0);
    const auto curves = curvesInRect(*t, Square);
    ASSERT_FALSE(curves.isEmpty());
    for (const QPointF &p : curves[0])
        EXPECT_NEAR(distance(p, QPointF(100, 100)), 20.0, 1e-9);
}

TEST(CircleTemplate, SpacingWithoutValueFallsBackAndCountsAreBounded)
{
    // The fallback 0.1 pt: circles of radius 0.05, 0.15, ... about the middle.
    for (double spacing : {0.0, -1.0, notANumber, -inf}) {
        const vxGraphics object = Circle::create();
        Circle *t = Circle::of(object);
        t->generateCircles(QRectF(0, 0, 2, 2), spacing);
        const auto curves = curvesInRect(*t, QRectF(0, 0, 2, 2));
        ASSERT_GE(curves.size(), 2) << spacing;
        EXPECT_NEAR(distance(curves[0][0], QPointF(1, 1)), 0.05, 1e-9) << spacing;
        EXPECT_NEAR(distance(curves[1][0], QPointF(1, 1)), 0.15, 1e-9) << spacing;
    }
    // A vanishing spacing is widened to a bounded count that still reaches the corners.
    const vxGraphics object = Circle::create();
    Circle *t = Circle::of(object);
    t->generateCircles(Square, 1e-300);
    const auto curves = curvesInRect(*t, Square);
    EXPECT_GT(curves.size(), 100);
    EXPECT_LE(sourceNodeCount(*t), qint64(Circle::MaxCircles + 1) * 4 * Circle::CircleNodes);
}

TEST(SpiralTemplate, TurnsLieOneSpacingApart)
{
    const vxGraphics object = Spiral::create();
    Spiral *t = Spiral::of(object);
    const CurveNodeList nodes = t->spiralNodes(Square, 20.0);
    ASSERT_EQ(nodes.size(), 6334);
    // r = b + b theta / pi (b = a / 2 = 10): each turn 20 pt farther out. A node lies on it but
    // for the last radius step, b pi / (20 r).
    double theta = 0.0;
    QPointF previous(100, 100 + 10);
    for (int n = 0; n < nodes.size(); ++n) {
        const QPointF p = nodes[n].point();
        const double r = distance(p, QPointF(100, 100));
        const double step = std::remainder(std::atan2(p.x() - 100, p.y() - 100) -
                                               std::atan2(previous.x() - 100, previous.y() - 100),
                                           2.0 * M_PI);
        theta += step;
        previous = p;
        EXPECT_NEAR(r, 10.0 + 10.0 * theta / M_PI, 10.0 * M_PI / (20.0 * r) + 1e-6) << n;
        EXPECT_EQ(nodes[n].kind(), NodeKind::Spline);
    }
    EXPECT_GT(distance(nodes.last().point(), QPointF(100, 100)), std::hypot(100.0, 100.0) - 0.2);

    t->generateSpiral(Square, 20.0);
    // Inside the rect, to the precision of the cuts.
    for (const auto &curve : curvesInRect(*t, Square)) {
        for (const QPointF &p : curve)
            EXPECT_TRUE(Square.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(p));
    }
    EXPECT_GT(sourceCurveCount(*t), 1); // the outer turns leave the rect and come back
}

TEST(SpiralTemplate, SpacingWithoutValueFallsBackAndNodesAreBounded)
{
    // Negative spacings kept the radius near 0: -0.5 pt never ended on a 200 pt mesh.
    for (double spacing : {-0.5, -2.0, 0.0, notANumber}) {
        const vxGraphics object = Spiral::create();
        const CurveNodeList nodes =
            Spiral::of(object)->spiralNodes(QRectF(0, 0, 100, 100), spacing);
        // The fallback 0.1: about 10 R^2 / (pi 0.05) nodes.
        EXPECT_NEAR(nodes.size(), 10.0 * 5000.0 / (M_PI * 0.05), 1000.0) << spacing;
    }
    const vxGraphics object = Spiral::create();
    const CurveNodeList nodes =
        Spiral::of(object)->spiralNodes(QRectF(0, 0, 5000, 5000), 1e-9);
    EXPECT_LE(nodes.size(), Spiral::MaxNodes + 16);
    EXPECT_GT(distance(nodes.last().point(), QPointF(2500, 2500)), 3500.0);
}

TEST(CircleTemplate, ParametersListsAndFiles)
{
    const vxGraphics circle = Circle::create();
    const vxGraphics spiral = Spiral::create();
    Circle::of(circle)->setDoubleProperty(Circle::CenterXId, 3.5);
    Circle::of(spiral)->setDoubleProperty(Circle::CenterYId, -2.0);
    EXPECT_EQ(Circle::of(circle)->cx, 3.5);
    EXPECT_EQ(Circle::of(spiral)->cy, -2.0);
    EXPECT_EQ(Circle::of(circle)->doubleProperty(Circle::CenterXId, 0), 3.5);
    EXPECT_TRUE(Circle::of(spiral)->baseDirty);

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<CircleStrokesTmpl cx=\"x\" cy=\"1.5\"/>")));
    Circle *c = Circle::of(circle);
    ASSERT_TRUE(c->readXml(doc.documentElement(), nullptr));
    EXPECT_EQ(c->cx, 0.0);
    EXPECT_EQ(c->cy, 1.5);
}

} // namespace CircleSpiralTemplateTestFile
