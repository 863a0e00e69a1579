/*
 * Checks the graphics item that shows one curve: the painter path it makes from the curve's
 * segments, its bounding rectangle and the pixels it leaves in a scene. Each test builds a curve,
 * hands it to an item and inspects the path; two also render the scene into an image.
 */
#include "curves/vCurveItem.h"
#include "tests/curves/CurveTestSupport.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

namespace {

using namespace CurveTest;

QImage renderScene(QGraphicsScene &scene)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target have the same size, so one scene unit is one pixel and the tests can use
    // curve coordinates as pixel positions.
    scene.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
    painter.end();
    return image;
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

TEST(CurveItem, ClosedTriangleIsThreeLinesWithoutClosingTheSubpath)
{
    const vxGraphics triangle = makeCurve({{10, 10, A}, {90, 10, A}, {50, 80, A}}, true);
    QGraphicsScene scene(0, 0, 100, 100);
    // The scene owns the item once it is added, so nothing here deletes it.
    auto *item = new vCurveItem(triangle, nullptr, QPen(Qt::red, 3));
    scene.addItem(item);

    const QPainterPath &path = item->curvePath();
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(path.elementAt(i).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(10, 10));
    // The nodes span 80 by 70 from (10, 10); one unit added on each side gives 82 by 72 from (9,
    // 9).
    EXPECT_EQ(item->boundingRect(), QRectF(9, 9, 82, 72));

    const QImage image = renderScene(scene);
    image.save(testArtifactPath("curves", "curve-item-triangle.png"));
    EXPECT_TRUE(isRed(image.pixelColor(50, 10)));
    EXPECT_TRUE(isRed(image.pixelColor(70, 45)));
    // The closing side is drawn as the third line.
    EXPECT_TRUE(isRed(image.pixelColor(30, 45)));
    // Inside the triangle: the item draws the outline without filling it.
    EXPECT_EQ(image.pixelColor(50, 35), QColor(Qt::white));
}

TEST(CurveItem, BezierSegmentsBecomeCubicsAndLaterEditsDoNotReachThePath)
{
    const vxGraphics arc =
        makeCurve({{10, 50, A}, {10, 10, C}, {90, 10, C}, {90, 50, A}, {90, 90, A}}, false);
    vCurveItem item(arc, nullptr, QPen(Qt::red));
    const QPainterPath &path = item.curvePath();
    // One move, three elements for the cubic (two controls and its end) and one line make five, so
    // index 3 is the cubic's end.
    ASSERT_EQ(path.elementCount(), 5);
    EXPECT_EQ(path.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 10));
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(90, 50));
    EXPECT_EQ(path.elementAt(4).type, QPainterPath::LineToElement);

    curveOf(arc)->nodes[4].setPoint(QPointF(0, 0));
    EXPECT_EQ(QPointF(item.curvePath().elementAt(4)), QPointF(90, 90));
}

TEST(CurveItem, CurveWithoutSegmentsPaintsNothing)
{
    const vxGraphics dot = makeCurve({{40, 40, A}}, false);
    QGraphicsScene scene(0, 0, 100, 100);
    auto *item = new vCurveItem(dot, nullptr, QPen(Qt::red, 5));
    scene.addItem(item);
    EXPECT_TRUE(item->curvePath().isEmpty());
    // The rectangle surrounds the origin, not the dot at (40, 40): it is the empty path's
    // rectangle grown by one unit on each side.
    EXPECT_EQ(item->boundingRect(), QRectF(-1, -1, 2, 2));
    const QImage image = renderScene(scene);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;

    // Without a curve the rectangle stays null, with no margin added.
    vCurveItem none(vxGraphics(), nullptr, QPen(Qt::red));
    EXPECT_TRUE(none.curvePath().isEmpty());
    EXPECT_TRUE(none.boundingRect().isNull());
}

} // namespace
