#include "MeshOutputFixtures.h"

#include "../model/PaintRecorders.h"

#include "curves/CurveOutline.h"
#include "meshes/FreeMeshPainting.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace MeshOutput;

namespace {

const QRgb Red = qRgb(255, 0, 0);

// A template in red whose strokes are the given curves.
vxGraphics redTemplate(const QVector<vxGraphics> &strokes, int drawMode = 1)
{
    const vxGraphics t = templateOf(strokes, drawMode);
    TestTemplate::of(t)->color_mode = 2;
    TestTemplate::of(t)->color = 0xffff0000u;
    return t;
}

// A template that raises the paint cancel when the painter takes its stroke at `index`, as the
// wizard does from another thread while a preview paints.
class CancellingTemplate : public TestTemplate
{
public:
    vxGraphics strokeAt(int index) const override
    {
        if (index == cancelAt)
            StrokesGroupData::requestPaintCancel();
        return TestTemplate::strokeAt(index);
    }
    int cancelAt = -1;
};

QImage paint(const vxGraphics &mesh, double pixelsPerPoint, const PaintContext &context,
             int size = 200)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    FreeMeshData::fromHandle(mesh)->paint(painter, context);
    return image;
}

int inked(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 200;
    return n;
}

QVector<QPointF> square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

} // namespace

// The strokes of a compound template are one path filled by the winding rule in the template's
// colour; the strokes' own widths play no part.
TEST(FreeMeshPainting, CompoundTemplatesFillOnePathByWinding)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    mesh.add(redTemplate(
        {visibleStroke(square(10, 10, 40), true, 30), visibleStroke(square(30, 30, 40), true, 30)},
        2));
    const QImage image = paint(mesh.handle, 2.0, PaintContext());
    EXPECT_EQ(image.pixel(40, 40), Red);   // first square only
    EXPECT_EQ(image.pixel(120, 120), Red); // both: wound twice, still filled
    EXPECT_EQ(image.pixel(130, 130), Red); // second only
    EXPECT_EQ(image.pixel(150, 30), qRgb(255, 255, 255));
    // A width of 30 would reach beyond the squares.
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

// A closed stroke without a width function is filled as the polygon of its nodes, control
// nodes included.
TEST(FreeMeshPainting, ClosedStrokesWithoutWidthFillTheirNodePolygon)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    const vxGraphics bulge = CurveData::fromNodes({{10, 10, NodeKind::Anchor},
                                                   {50, 10, NodeKind::Anchor},
                                                   {50, 90, NodeKind::BezierControl},
                                                   {10, 90, NodeKind::BezierControl}},
                                                  true, Qt::black, Qt::black);
    CurveData::setIntervalSet(bulge, 6, makeInterval(0, 2));
    mesh.add(redTemplate({bulge}));
    const QImage image = paint(mesh.handle, 2.0, PaintContext());
    // Near the control points, beyond the curve itself, which reaches only y = 70.
    EXPECT_EQ(image.pixel(40, 170), Red);
    EXPECT_EQ(image.pixel(95, 170), Red);
}

// Off full size (icons), strokes covering less than two device pixels are left out.
TEST(FreeMeshPainting, TinyStrokesAreSkippedOnlyOffFullSize)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    mesh.add(redTemplate({visibleStroke(square(10, 10, 1), true, 0)}));
    PaintContext icon;
    icon.scale = 0.5;
    EXPECT_EQ(inked(paint(mesh.handle, 1.0, icon)), 0);
    EXPECT_GT(inked(paint(mesh.handle, 1.0, PaintContext())), 0);
    EXPECT_GT(inked(paint(mesh.handle, 4.0, icon)), 0);
}

// A stroke without width function lies where the engine put it (already on the page), in the
// template's colour and as wide as its base width, not black and two pixels wide.
TEST(FreeMeshPainting, OpenStrokesWithoutWidthFollowTheTemplate)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    mesh.m().setTransform(QTransform::fromTranslate(0, 0));
    const vxGraphics t = redTemplate({visibleStroke({{10, 50}, {90, 50}}, false, 0)});
    TestTemplate::of(t)->base_width = 1.0; // 2.83 points
    mesh.add(t);
    const QImage image = paint(mesh.handle, 2.0, PaintContext());
    int column = 0;
    for (int y = 0; y < image.height(); ++y)
        column += image.pixel(100, y) == Red;
    EXPECT_NEAR(column, 2.83 * 2.0, 1.0);
    EXPECT_EQ(image.pixel(100, 100), Red);
    EXPECT_EQ(image.pixel(5 * 2, 100), qRgb(255, 255, 255));
}

TEST(FreeMeshPainting, StepsPerSegmentFollowTheDocumentResolution)
{
    const double ppp = 300.0 / 72.0;
    EXPECT_EQ(MeshStroke::paintStepsPerSegment(100.0, 4, ppp, false), 1041);
    EXPECT_EQ(MeshStroke::paintStepsPerSegment(100.0, 4, ppp, true), 104);
    // Short segments take ten; lengths from damaged files stay within the cap.
    EXPECT_EQ(MeshStroke::paintStepsPerSegment(8.0, 4, 1.0, true), 10);
    EXPECT_LE(MeshStroke::paintStepsPerSegment(1e30, 1, ppp, false),
              CurveOutlineBuilder::MaxStepsPerSegment);
    EXPECT_GE(MeshStroke::paintStepsPerSegment(qQNaN(), 1, ppp, false), 1);
}

// A cancel raised while a template paints stops it after the stroke at which it is seen; a
// compound template still shows what it collected.
TEST(FreeMeshPainting, ACancelStopsAtTheNextStroke)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    for (int drawMode : {1, 2}) {
        Mesh mesh;
        auto *t = new CancellingTemplate;
        const vxGraphics handle(t);
        t->drawMode = drawMode;
        t->cancelAt = 1;
        for (int i = 0; i < 3; ++i)
            t->append(visibleStroke(square(5 + 30 * i, 10, 20), true, 0));
        mesh.add(handle);
        const QImage image = paint(mesh.handle, 2.0, PaintContext());
        EXPECT_LT(qGray(image.pixel(30, 40)), 200) << drawMode;
        EXPECT_LT(qGray(image.pixel(90, 40)), 200) << drawMode;
        EXPECT_EQ(qGray(image.pixel(150, 40)), 255) << drawMode;
        // An export is not cut short.
        PaintContext exportContext;
        exportContext.ignoreCancel = true;
        EXPECT_LT(qGray(paint(mesh.handle, 2.0, exportContext).pixel(150, 40)), 200);
    }
}

// The painter only reads the strokes: a whole closed stroke whose width function ends apart
// from where it starts is painted closed, and the width function keeps its nodes.
TEST(FreeMeshPainting, PaintingLeavesTheStrokesAlone)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    const vxGraphics ring = visibleStroke(square(20, 20, 50), true, 0);
    GraphFuncData::setWidthFunction(ring,
                                    CurveData::fromPoints({{0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 10}},
                                                          false, Qt::black, Qt::black));
    const vxGraphics t = mesh.add(redTemplate({ring}));
    const QString before = strokesState(t);
    const QImage image = paint(mesh.handle, 2.0, PaintContext());
    EXPECT_EQ(strokesState(t), before);
    EXPECT_EQ(image.pixel(40, 90), Red); // on the left side of the ring, width 4 at its start
    EXPECT_EQ(image.pixel(90, 90), qRgb(255, 255, 255)); // inside the ring
}

// An outline of five points or fewer is not drawn: a visible stretch of a single sample without
// round ends gives two.
TEST(FreeMeshPainting, OutlinesOfFivePointsOrFewerAreNotDrawn)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    for (bool longer : {false, true}) {
        Mesh mesh;
        const vxGraphics s = visibleStroke({{10, 50}, {90, 50}}, false, 20);
        CurveData::setIntervalSet(s, 6, longer ? makeInterval(0.5, 0.6) : makeInterval(0.5, 0.5));
        mesh.add(redTemplate({s}));
        EXPECT_EQ(inked(paint(mesh.handle, 2.0, PaintContext())) > 0, longer) << longer;
    }
}

// Preview icons ask the painters for the coarser stepping; other paints do not.
TEST(FreeMeshPainting, PreviewIconsPaintWithFastSampling)
{
    const vxGraphics object = PaintedRects::create({{QRectF(0, 0, 10, 10), Qt::red}});
    object.as<GraphicsBaseData>()->makePreviewIcon();
    ASSERT_FALSE(PaintedRects::of(object)->contexts.isEmpty());
    EXPECT_TRUE(PaintedRects::of(object)->contexts.last().fastSampling);
    EXPECT_FALSE(PaintContext().fastSampling);
}
