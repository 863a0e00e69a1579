#include "DrawingFixtures.h"

#include "tests/support/GlTestContext.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QOpenGLPaintDevice>
#include <QPainter>

#include <GL/gl.h>

#include <memory>
#include <thread>

namespace {

using namespace DrawingFixtures;

constexpr int Side = 100;

// A page of 100 x 100 points drawn one point per pixel through the canvas's path: a QPainter on
// the framebuffer, the group drawn inside its native painting.
struct Canvas
{
    bool create()
    {
        if (!gl.create(QSize(Side, Side)))
            return false;
        device = std::make_unique<QOpenGLPaintDevice>(QSize(Side, Side));
        return true;
    }

    QImage draw(StrokesGroupData &group, bool highlight = false)
    {
        gl.makeCurrent();
        gl.clear();
        {
            QPainter painter(device.get());
            DrawContext context;
            context.painter = &painter;
            context.highlight = highlight;
            group.draw(context);
        }
        glFinish();
        return gl.read();
    }

    GlTestContext gl;
    std::unique_ptr<QOpenGLPaintDevice> device;
};

bool inked(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 100;
}

bool blank(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 230;
}

// Appends a template of one horizontal band, 6 wide, across the page at y.
vxGraphics bandTemplate(Group &group, int y)
{
    const vxGraphics t = templateOf({stroke({QPointF(10, y), QPointF(90, y)}, false, 6)});
    group.g().appendChild(t);
    return t;
}

#define REQUIRE_CANVAS(canvas)                                                                     \
    Canvas canvas;                                                                                 \
    if (!canvas.create())                                                                          \
        GTEST_SKIP() << qPrintable(canvas.gl.error());

// The positive square's band (10 wide), a negative square (band 4 wide) across its top edge, and
// a straight stroke of area 0.
struct StencilScene
{
    explicit StencilScene(int drawMode)
    {
        const vxGraphics positive =
            stroke({QPointF(20, 20), QPointF(80, 20), QPointF(80, 80), QPointF(20, 80)}, true, 10);
        const vxGraphics negative =
            stroke({QPointF(45, 10), QPointF(45, 30), QPointF(55, 30), QPointF(55, 10)}, true, 4);
        const vxGraphics flat = stroke({QPointF(10, 90), QPointF(90, 90)}, false, 6);
        // The negative stroke comes first, the zero one between: the order of the strokes must
        // not matter.
        group.g().appendChild(templateOf({flat, negative, positive}, drawMode));
    }
    Group group;
};

struct Probe
{
    const char *what;
    int x, y;
    bool plainInk;   // drawing mode 1
    bool stencilInk; // drawing mode 2
};

TEST(StrokesDrawingGL, StencilModeHidesUnderNegativeStrokesAndDropsFlatOnes)
{
    REQUIRE_CANVAS(canvas);
    ASSERT_GT(CurveData::fromPoints({QPointF(20, 20), QPointF(80, 20), QPointF(80, 80)}, true,
                                    Qt::black, Qt::black)
                  .as<CurveData>()
                  ->signedArea(),
              0.0);
    const Probe probes[] = {
        {"positive band", 30, 20, true, true},
        {"positive band, right side", 80, 50, true, true},
        {"positive band under the negative band", 45, 20, true, false},
        {"positive band inside the negative square", 50, 20, true, true},
        {"negative band alone", 50, 30, true, false},
        {"zero-area stroke", 50, 90, true, false},
        {"paper", 50, 50, false, false},
    };
    StencilScene plain(1);
    StencilScene stencil(2);
    const QImage plainImage = canvas.draw(plain.group.g());
    const QImage stencilImage = canvas.draw(stencil.group.g());
    stencilImage.save(testArtifactPath("strokes", "stencil-mode.png"));
    for (const Probe &p : probes) {
        EXPECT_EQ(inked(plainImage, p.x, p.y), p.plainInk) << p.what << " (mode 1)";
        EXPECT_EQ(inked(stencilImage, p.x, p.y), p.stencilInk) << p.what << " (mode 2)";
        if (!p.stencilInk) {
            EXPECT_TRUE(blank(stencilImage, p.x, p.y)) << p.what << " (mode 2)";
        }
    }
}

TEST(StrokesDrawingGL, NegativeStrokesHideOnlyFromTheirOwnTemplate)
{
    REQUIRE_CANVAS(canvas);
    StencilScene scene(2);
    // A later plain template crosses the hidden place.
    scene.group.g().appendChild(templateOf({stroke({QPointF(40, 20), QPointF(50, 20)}, false, 2)}));
    const QImage image = canvas.draw(scene.group.g());
    EXPECT_TRUE(inked(image, 45, 20));
    EXPECT_TRUE(blank(image, 45, 17)); // the first template's band stays hidden around it
}

TEST(StrokesDrawingGL, WidthStripFollowsWidthAndSideOffset)
{
    REQUIRE_CANVAS(canvas);
    Group group;
    // Full width 10, shifted by 10 to the left of the direction of travel.
    vxGraphics shifted = stroke({QPointF(10, 30), QPointF(90, 30)}, false, 0);
    GraphFuncData::setWidthFunction(
        shifted,
        CurveData::fromPoints({QPointF(10, 10), QPointF(10, 10)}, false, Qt::black, Qt::black));
    // Without width function: a one-pixel line.
    const vxGraphics hairline = stroke({QPointF(10, 70), QPointF(90, 70)}, false, 0);
    group.g().appendChild(templateOf({shifted, hairline}));
    const QImage image = canvas.draw(group.g());
    // Left of a stroke travelling in +x is towards -y on a y-down page: the band is 15..25.
    EXPECT_TRUE(blank(image, 50, 30));
    EXPECT_TRUE(inked(image, 50, 20));
    EXPECT_TRUE(inked(image, 50, 16));
    EXPECT_TRUE(blank(image, 50, 13));
    EXPECT_TRUE(blank(image, 50, 27));
    int inkedRows = 0;
    for (int y = 60; y < 80; ++y)
        inkedRows += qGray(image.pixel(50, y)) < 200 ? 1 : 0;
    EXPECT_GE(inkedRows, 1);
    EXPECT_LE(inkedRows, 2);
}

TEST(StrokesDrawingGL, OnlyDirtyTemplatesAreRecordedAgain)
{
    REQUIRE_CANVAS(canvas);
    Group group;
    const vxGraphics first = bandTemplate(group, 20);
    const vxGraphics second = bandTemplate(group, 60);
    QImage image = canvas.draw(group.g());
    ASSERT_TRUE(inked(image, 50, 20));
    ASSERT_TRUE(inked(image, 50, 60));
    const quint32 firstList = group.g().displayListOf(first);
    const quint32 secondList = group.g().displayListOf(second);
    ASSERT_NE(firstList, 0u);
    ASSERT_NE(secondList, 0u);
    EXPECT_TRUE(group.g().dirtyChildren().isEmpty());

    // Both templates get new strokes; only the first is reported as rendered.
    for (const vxGraphics &t : {first, second}) {
        auto *strokes = t.as<GraphicsGroupData>();
        CurveData *line = strokes->childAt(0).as<CurveData>();
        for (CurveNode &node : line->nodes)
            node.y += 20;
        line->refresh();
    }
    group.g().markChildRendered(first);
    image = canvas.draw(group.g());
    EXPECT_TRUE(blank(image, 50, 20));
    EXPECT_TRUE(inked(image, 50, 40));
    EXPECT_TRUE(inked(image, 50, 60)); // the old recording of the second
    EXPECT_TRUE(blank(image, 50, 80));
    EXPECT_EQ(group.g().displayListOf(first), firstList);
    EXPECT_EQ(group.g().displayListOf(second), secondList);

    // A repaint without changes records nothing: a stroke edited behind the group's back stays
    // as recorded.
    CurveData *line = first.as<GraphicsGroupData>()->childAt(0).as<CurveData>();
    for (CurveNode &node : line->nodes)
        node.y = 90;
    image = canvas.draw(group.g());
    EXPECT_TRUE(inked(image, 50, 40));
    EXPECT_TRUE(blank(image, 50, 90));
}

TEST(StrokesDrawingGL, ListOfARemovedTemplateIsDeletedAtTheNextDraw)
{
    REQUIRE_CANVAS(canvas);
    Group group;
    const vxGraphics first = bandTemplate(group, 20);
    const vxGraphics second = bandTemplate(group, 60);
    canvas.draw(group.g());
    const GLuint list = group.g().displayListOf(second);
    ASSERT_TRUE(glIsList(list));

    group.g().removeChild(second);
    EXPECT_EQ(group.g().displayListOf(second), 0u);
    const QImage image = canvas.draw(group.g());
    EXPECT_FALSE(glIsList(list));
    EXPECT_TRUE(glIsList(group.g().displayListOf(first)));
    EXPECT_TRUE(inked(image, 50, 20));
    EXPECT_TRUE(blank(image, 50, 60));
}

// Frees the group behind the handle, which must be its last one, and leaves an empty group in it.
void releaseLastHandle(vxGraphics &handle)
{
    // The templates point back at the group: without them the last handle frees it.
    auto *group = handle.as<StrokesGroupData>();
    for (int i = 0; i < group->childCount(); ++i)
        GraphicsBaseData::setParent(group->childAt(i), vxGraphics());
    handle = StrokesGroupData::create();
}

TEST(StrokesDrawingGL, ListsLetGoOfOutsideDrawAreDeletedAtTheNextDraw)
{
    REQUIRE_CANVAS(canvas);
    struct Case
    {
        const char *what;
        void (*letGo)(Group &);
    };
    const Case cases[] = {
        {"removeAllTemplates", [](Group &g) { g.g().removeAllTemplates(); }},
        {"dispose", [](Group &g) { g.g().dispose(); }},
        {"destructor", [](Group &g) { releaseLastHandle(g.handle); }},
        {"destructor on another thread",
         [](Group &g) {
             // As when the render thread holds the last handle of a group the GUI removed.
             std::thread([held = std::move(g.handle)]() mutable {
                 releaseLastHandle(held);
             }).join();
             g.handle = StrokesGroupData::create();
         }},
    };
    for (const Case &c : cases) {
        Group group;
        for (int y : {20, 60})
            bandTemplate(group, y);
        canvas.draw(group.g());
        QVector<GLuint> lists;
        for (int i = 0; i < 2; ++i)
            lists.append(group.g().displayListOf(group.g().childAt(i)));
        for (GLuint list : lists)
            ASSERT_TRUE(glIsList(list)) << c.what;

        c.letGo(group);
        // Not from there: they wait for a draw in their context, which may be another group's.
        for (GLuint list : lists)
            EXPECT_TRUE(glIsList(list)) << c.what;
        Group other;
        canvas.draw(other.g());
        for (GLuint list : lists)
            EXPECT_FALSE(glIsList(list)) << c.what;
    }
}

TEST(StrokesDrawingGL, ListsAreDeletedInTheirOwnContext)
{
    REQUIRE_CANVAS(first);
    Canvas second;
    ASSERT_TRUE(second.create()) << qPrintable(second.gl.error());
    Group group;
    const vxGraphics t = bandTemplate(group, 20);

    first.draw(group.g());
    const GLuint inFirst = group.g().displayListOf(t);
    ASSERT_TRUE(glIsList(inFirst));

    // Drawn in another context, the group records there; its old list is left alone until the
    // first context draws again.
    const QImage image = second.draw(group.g());
    EXPECT_TRUE(inked(image, 50, 20));
    const GLuint inSecond = group.g().displayListOf(t);
    EXPECT_TRUE(glIsList(inSecond));

    first.gl.makeCurrent();
    EXPECT_TRUE(glIsList(inFirst));
    Group other;
    first.draw(other.g());
    EXPECT_FALSE(glIsList(inFirst));

    second.gl.makeCurrent();
    EXPECT_TRUE(glIsList(inSecond));
}

TEST(StrokesDrawingGL, SelectedGroupIsShadedOverItsBounds)
{
    REQUIRE_CANVAS(canvas);
    Group group;
    group.g().appendChild(templateOf({stroke({QPointF(10, 20), QPointF(90, 80)}, false, 2)}));
    const QImage plain = canvas.draw(group.g());
    EXPECT_TRUE(blank(plain, 70, 30));
    const QImage shaded = canvas.draw(group.g(), true);
    EXPECT_NEAR(qGray(shaded.pixel(70, 30)), 255 - 80 * 175 / 255, 3);
    EXPECT_TRUE(blank(shaded, 5, 5)); // outside the bounds
    EXPECT_TRUE(inked(shaded, 50, 50));
}

TEST(StrokesDrawingGL, DamagedStrokesNeitherHangNorDivideByZero)
{
    REQUIRE_CANVAS(canvas);
    DamagedStrokes damaged;
    Group group;
    group.g().appendChild(templateOf(damaged.strokes));
    const QImage image = canvas.draw(group.g());
    for (const DamagedStrokes::Row &row : damaged.rows)
        EXPECT_TRUE(DamagedStrokes::shows(image, row)) << row.what << " (y " << row.y << ")";
}

} // namespace

namespace {

TEST(StrokesDrawingGL, CanvasAndPaintingInkTheSamePixels)
{
    REQUIRE_CANVAS(canvas);
    // Curved strokes of varying width, and plain lines, in both drawing modes.
    auto curved = [](double y, double amplitude, double from, double to) {
        CurveNodeList nodes;
        for (int i = 0; i <= 8; ++i)
            nodes.append(
                CurveNode(5 + 11 * i, y + amplitude * ((i % 2) ? 1 : -1), NodeKind::Spline));
        vxGraphics s = CurveData::fromNodes(nodes, false, Qt::black, Qt::black);
        GraphFuncData::setWidthFunction(s, CurveData::fromPoints({QPointF(0, from), QPointF(0, to)},
                                                                 false, Qt::black, Qt::black));
        s.as<CurveData>()->refresh();
        return s;
    };
    Group group;
    group.g().appendChild(templateOf({curved(15, 4, 1, 5), curved(40, 8, 6, 0.5),
                                      stroke({QPointF(5, 60), QPointF(95, 70)}, false, 0)}));
    group.g().appendChild(templateOf(
        {stroke({QPointF(20, 80), QPointF(80, 80), QPointF(80, 95), QPointF(20, 95)}, true, 3)},
        2));
    const QImage drawn = canvas.draw(group.g());

    QImage painted(Side, Side, QImage::Format_ARGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        group.g().paint(painter, PaintContext());
    }
    drawn.save(testArtifactPath("strokes", "compare-drawn.png"));
    painted.save(testArtifactPath("strokes", "compare-painted.png"));
    const QVector<bool> a = inkMask(drawn);
    const QVector<bool> b = inkMask(painted);
    EXPECT_GT(std::count(a.begin(), a.end(), true), 800);
    EXPECT_GE(shareNear(a, b, Side), 0.99);
    EXPECT_GE(shareNear(b, a, Side), 0.99);
}

} // namespace
