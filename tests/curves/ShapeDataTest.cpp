/*
 * Checks a shape made of several curves: its bounds and path, how it is painted, and what survives
 * being written to XML and read back. The tests build curves, wrap them with ShapeData::create and
 * run validateObjects before they look at bounds, path or pixels, because bounds and path are
 * cached and that update pass fills them. Pixel checks go through drawn(), which paints into a
 * small white image. XML checks go through readBack(), which reads into a fresh ShapeData, so a
 * value that was not stored shows up as the default.
 */
#include "curves/ShapeData.h"
#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "tests/curves/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QPainter>

namespace {

using namespace CurveTest;

ShapeData *shapeOf(const vxGraphics &h)
{
    return h.as<ShapeData>();
}

// Corners run from (x, y) along the x axis first, so node 2 is the corner opposite (x, y), the one
// the path test moves. The closed flag supplies the fourth side.
vxGraphics square(double x, double y, double size)
{
    return makeCurve({{x, y, A}, {x + size, y, A}, {x + size, y + size, A}, {x, y + size, A}},
                     true);
}

// Runs no update pass of its own, so callers validate the shape first.
QImage drawn(const vxGraphics &shape)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without the fill the comparisons with white would be
    // meaningless.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawContext context;
    context.painter = &painter;
    shapeOf(shape)->draw(context);
    return image;
}

TEST(Shape, BoundsAreTheUnionOfTheCurvesAfterAnUpdate)
{
    const vxGraphics shape =
        ShapeData::create({square(0, 0, 10), makeCurve({{20, 5, A}, {30, 25, A}}, false)},
                          QPen(Qt::black), QBrush(Qt::red), 0.5);
    EXPECT_EQ(shape->classId(), 0x01002407u);
    EXPECT_EQ(shapeOf(shape)->boundingRect(), QRectF(0, 0, 0, 0)); // not updated yet
    validateObjects({shape});
    // The square covers 0 to 10 on both axes and the open curve reaches from (20, 5) to (30, 25),
    // so the union is 30 wide and 25 high.
    EXPECT_EQ(shapeOf(shape)->boundingRect(), QRectF(0, 0, 30, 25));
    EXPECT_EQ(shapeOf(shape)->opacity(), 0.5);
}

TEST(Shape, EmptyShapeHasZeroBoundsAndDrawsNothing)
{
    const vxGraphics shape = ShapeData::create({}, QPen(Qt::black), QBrush(Qt::red), 1.0);
    validateObjects({shape});
    EXPECT_EQ(shapeOf(shape)->boundingRect(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(shapeOf(shape)->path().isEmpty());
    QImage white(40, 40, QImage::Format_ARGB32);
    white.fill(Qt::white);
    EXPECT_EQ(drawn(shape), white);

    const vxGraphics made(ShapeData().newInstance());
    EXPECT_EQ(shapeOf(made)->opacity(), 1.0);
    EXPECT_TRUE(shapeOf(made)->curveList().isEmpty());
}

TEST(Shape, DrawFillsThePathWithTheShapesBrushAndOpacity)
{
    const vxGraphics shape = ShapeData::create({square(5, 5, 10), square(20, 20, 10)},
                                               QPen(Qt::NoPen), QBrush(Qt::black), 0.5);
    validateObjects({shape});
    const QImage image = drawn(shape);
    // Black at half opacity over white gives about 127; the margin of 2 allows for rounding. Pixel
    // (17, 17) lies in the gap between the squares, which end at 15 and start at 20.
    EXPECT_NEAR(qGray(image.pixel(10, 10)), 127, 2);
    EXPECT_NEAR(qGray(image.pixel(25, 25)), 127, 2);
    EXPECT_EQ(qGray(image.pixel(17, 17)), 255);
}

// The cached path follows the curves through the update pass, not their raw nodes.
TEST(Shape, PathIsRebuiltOnlyAfterACurveChanged)
{
    const vxGraphics curve = square(0, 0, 10);
    const vxGraphics shape = ShapeData::create({curve}, QPen(), QBrush(), 1.0);
    validateObjects({shape});
    EXPECT_TRUE(shapeOf(shape)->path().contains(QPointF(5, 5)));

    // The node moves and the curve's own path follows, but nobody marked the curve changed:
    // the shape keeps its path.
    curveOf(curve)->nodes[2].setPoint(QPointF(30, 30));
    curveOf(curve)->refresh();
    validateObjects({shape});
    // (15, 15) is outside the old 10 by 10 square but inside the outline once its corner is at
    // (30, 30), so it tells the two paths apart.
    EXPECT_FALSE(shapeOf(shape)->path().contains(QPointF(15, 15)));

    // The node is already at (30, 30), so the geometry is the same as in the step before; what is
    // new is the moveNode call and the change mark.
    curveOf(curve)->moveNode(2, QPointF(30, 30));
    curve->markChanged();
    validateObjects({shape});
    EXPECT_TRUE(shapeOf(shape)->path().contains(QPointF(15, 15)));
    EXPECT_EQ(shapeOf(shape)->boundingRect(), QRectF(0, 0, 30, 30));
    // The pass also clears the curve's own state, so the mark does not outlast it.
    EXPECT_EQ(curve->updateState, UpdateClean);
}

// The shape is returned even when reading failed, so a caller that expects success passes ok and
// checks it before using the result.
vxGraphics readBack(const vxGraphics &shape, bool *ok = nullptr)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Shape"));
    document.appendChild(element);
    XmlIoContext writeContext;
    shape->writeXml(element, document, &writeContext);
    const vxGraphics read(new ShapeData);
    // A second context, so that reading cannot lean on anything gathered while writing.
    XmlIoContext readContext;
    const bool result = read->readXml(element, &readContext);
    if (ok)
        *ok = result;
    return read;
}

TEST(Shape, XmlRoundTripKeepsTheCurvesButNotPenBrushOrOpacity)
{
    const vxGraphics first = square(0, 0, 10);
    const vxGraphics second = makeCurve({{1, 2, A}, {3, 4, S}, {5, 6, S}}, false);
    // Pen, brush and opacity all differ from the defaults, so the checks below can tell a lost
    // value from a kept one.
    const vxGraphics shape =
        ShapeData::create({first, second}, QPen(Qt::red, 0), QBrush(Qt::blue), 0.5);
    bool ok = false;
    const vxGraphics read = readBack(shape, &ok);
    ASSERT_TRUE(ok);
    const QVector<vxGraphics> &curves = shapeOf(read)->curveList();
    ASSERT_EQ(curves.size(), 2);
    EXPECT_EQ(curveOf(curves[0])->nodes.size(), 4);
    EXPECT_TRUE(curveOf(curves[0])->closed);
    EXPECT_EQ(curveOf(curves[1])->nodes[1].point(), QPointF(3, 4));
    EXPECT_EQ(curveOf(curves[1])->nodes[1].state, S);
    for (const vxGraphics &curve : curves)
        EXPECT_FALSE(curve.as<GraphicsBaseData>()->parent());
    EXPECT_EQ(shapeOf(read)->pen(), QPen());
    EXPECT_EQ(shapeOf(read)->brush().style(), Qt::NoBrush);
    EXPECT_EQ(shapeOf(read)->opacity(), 1.0);
    // The written shape's curves are not given a parent by the writing either.
    EXPECT_FALSE(first.as<GraphicsBaseData>()->parent());

    validateObjects({read});
    // The second curve's nodes lie between (1, 2) and (5, 6), inside the square, so the square
    // alone sets the bounds.
    EXPECT_EQ(shapeOf(read)->boundingRect(), QRectF(0, 0, 10, 10));
}

TEST(Shape, ReadingKeepsOnlyCurves)
{
    const vxGraphics picture(new PictData);
    const vxGraphics group = GraphicsGroupData::create({square(0, 0, 4)});
    const vxGraphics shape =
        ShapeData::create({picture, square(0, 0, 10), group}, QPen(), QBrush(), 1.0);
    bool ok = false;
    const vxGraphics read = readBack(shape, &ok);
    ASSERT_TRUE(ok);
    // The group holds a square of its own; a count of 1 shows that it is dropped whole, not
    // unpacked into its curves.
    ASSERT_EQ(shapeOf(read)->curveList().size(), 1);
    EXPECT_TRUE(isCurve(shapeOf(read)->curveList()[0]));
}

TEST(Shape, ReadingFailsWithoutACurvesGroup)
{
    struct Case
    {
        const char *name;
        const char *xml;
    };
    // 16786439 is 0x01002407, the class id checked in the first test. The outer element is
    // therefore right in each case, and only the curves element can make reading fail.
    const Case cases[] = {
        {"no curves element", "<Shape type=\"16786439\"/>"},
        {"curves that are a curve", "<Shape type=\"16786439\"><curves type=\"16786432\"/></Shape>"},
        {"curves of an unknown type", "<Shape type=\"16786439\"><curves type=\"7\"/></Shape>"},
    };
    for (const Case &c : cases) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QByteArray(c.xml))) << c.name;
        // A new shape and context for each case, so nothing carries over from the one before.
        ShapeData shape;
        XmlIoContext context;
        EXPECT_FALSE(shape.readXml(document.documentElement(), &context)) << c.name;
    }
    // An empty group is an empty shape.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QByteArray("<Shape type=\"16786439\"><curves type=\"16777472\"/></Shape>")));
    ShapeData shape;
    XmlIoContext context;
    EXPECT_TRUE(shape.readXml(document.documentElement(), &context));
    EXPECT_TRUE(shape.curveList().isEmpty());
}

} // namespace
