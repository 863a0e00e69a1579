#include "MeshDrawingScenes.h"

#include "tests/support/GlTestContext.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <GL/glew.h>

#include <cmath>
#include <memory>

namespace {

using namespace DrawingFixtures;
using namespace MeshDrawingScenes;

// The GL state a draw must leave as it found it.
struct GlState
{
    GlState()
    {
        blend = glIsEnabled(GL_BLEND);
        alpha = glIsEnabled(GL_ALPHA_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    }
    bool operator==(const GlState &o) const
    {
        return blend == o.blend && alpha == o.alpha && stencil == o.stencil && depth == o.depth;
    }

    GLboolean blend, alpha, stencil;
    GLint depth = 0;
};

// The mesh drawn on a framebuffer, one point per pixel: the strokes go through GL, and what the
// mesh paints with the painter (overlays, decorations) lands in an image of its own, so that the
// GL state after the draw is the mesh's alone.
struct Frame
{
    bool create() { return gl.create(QSize(Side, Side)); }

    QImage draw(FreeMeshData &mesh, DrawContext context, GlState *after = nullptr)
    {
        gl.makeCurrent();
        gl.clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, Side, Side, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        painted = QImage(Side, Side, QImage::Format_ARGB32);
        painted.fill(Qt::white);
        const GlState before;
        {
            QPainter painter(&painted);
            context.painter = &painter;
            mesh.draw(context);
        }
        const GlState state;
        EXPECT_TRUE(state == before)
            << "blend " << int(state.blend) << " alpha test " << int(state.alpha) << " stencil "
            << int(state.stencil) << " matrix depth " << state.depth << "/" << before.depth;
        if (after)
            *after = state;
        glFinish();
        return gl.read();
    }

    GlTestContext gl;
    QImage painted;
};

#define REQUIRE_FRAME(frame)                                                                       \
    Frame frame;                                                                                   \
    if (!frame.create())                                                                           \
        GTEST_SKIP() << qPrintable(frame.gl.error());

TEST(FreeMeshDrawingGL, LevelsChooseTheTemplatesAndTheDecorations)
{
    REQUIRE_FRAME(frame);
    struct Case
    {
        int level;
        bool first, second, decorations;
    } cases[] = {
        {-1, true, true, true},
        {0, true, false, true},
        {1, false, true, false},
        {2, false, false, false},
    };
    for (const Case &c : cases) {
        TwoBands scene;
        scene.m().selected = true;
        DrawContext context = strokesPass();
        context.drawDecorations = true;
        context.level = c.level;
        const QImage image = frame.draw(scene.m(), context);
        EXPECT_EQ(inked(image, 50, 30), c.first) << c.level;
        EXPECT_EQ(inked(image, 50, 70), c.second) << c.level;
        EXPECT_TRUE(blank(image, 50, 50)) << c.level;
        // The grid edges of a selected mesh are decorations, along the form's border.
        EXPECT_EQ(!blank(frame.painted, 50, 0), c.decorations) << c.level;
    }
}

TEST(FreeMeshDrawingGL, SelectedTemplatesAreTintedWithTheSelectionColour)
{
    REQUIRE_FRAME(frame);
    TwoBands scene;
    scene.second->selected = true;
    QImage image = frame.draw(scene.m(), strokesPass());
    image.save(testArtifactPath("meshes", "tinted.png"));
    EXPECT_TRUE(near(image.pixel(50, 30), Qt::black));
    EXPECT_TRUE(near(image.pixel(50, 70), SelectionColor))
        << qPrintable(QColor(image.pixel(50, 70)).name());

    // A selection colour that the settings could not give is the default one.
    DrawContext unset = strokesPass();
    unset.selectionColor = QColor();
    image = frame.draw(scene.m(), unset);
    EXPECT_TRUE(near(image.pixel(50, 70), QColor("#a4cdfd")));

    DrawContext plain = strokesPass();
    plain.tintSelected = false;
    image = frame.draw(scene.m(), plain);
    EXPECT_TRUE(near(image.pixel(50, 70), Qt::black));
}

TEST(FreeMeshDrawingGL, CompoundTemplatesAreTessellatedWithTheOddWindingRule)
{
    REQUIRE_FRAME(frame);
    MeshScene scene;
    const vxGraphics traced = scene.add(TracedTemplate::create(Qt::red), {star(Qt::red)});
    scene.render();
    const QImage image = frame.draw(scene.m(), strokesPass());
    image.save(testArtifactPath("meshes", "compound-star.png"));
    EXPECT_NE(scene.m().displayListOf(traced), 0u);
    EXPECT_FALSE(scene.m().vertexBuffers.contains(traced->objectId()));
    // A point of the star is filled in the template's colour; the middle, wound twice, is not.
    EXPECT_TRUE(near(image.pixel(50, 12), Qt::red))
        << qPrintable(QColor(image.pixel(50, 12)).name());
    EXPECT_TRUE(blank(image, 50, 50));
    EXPECT_TRUE(blank(image, 5, 95));
}

TEST(FreeMeshDrawingGL, EveryDrawLeavesTheGlStateAsItFoundIt)
{
    REQUIRE_FRAME(frame);
    // The frame checks the state after each draw; the cases go through every branch.
    for (int level : {-1, 0, 1, 2}) {
        for (bool decorations : {false, true}) {
            MeshScene scene;
            scene.add(TestTemplate::create(), {band({QPointF(10, 30), QPointF(90, 30)})});
            const vxGraphics traced = scene.add(TracedTemplate::create(Qt::red), {star(Qt::red)});
            traced->selected = true;
            scene.m().setCenterPoint(QPointF(50, 50));
            scene.m().addWrinkle(CurveData::fromPoints({QPointF(0, 10), QPointF(100, 10)}, false,
                                                       Qt::green, Qt::green));
            scene.render();
            DrawContext context = strokesPass();
            context.level = level;
            context.drawDecorations = decorations;
            GlState after;
            frame.draw(scene.m(), context, &after);
            EXPECT_FALSE(after.blend);
            EXPECT_FALSE(after.alpha);
            EXPECT_FALSE(after.stencil);
        }
    }
}

TEST(FreeMeshDrawingGL, NothingIsPreparedOrDrawnWhileTheGroupRenders)
{
    REQUIRE_FRAME(frame);
    TwoBands scene;
    scene.m().arraysBusy = true;
    QImage image = frame.draw(scene.m(), strokesPass());
    EXPECT_TRUE(blank(image, 50, 30));
    EXPECT_TRUE(scene.m().vertexBuffers.isEmpty());

    // The render finished meanwhile: the next draw prepares and shows it.
    scene.m().arraysBusy = false;
    image = frame.draw(scene.m(), strokesPass());
    EXPECT_TRUE(inked(image, 50, 30));
    EXPECT_TRUE(inked(image, 50, 70));
    EXPECT_EQ(scene.m().vertexBuffers.size(), 2);
}

TEST(FreeMeshDrawingGL, OnlyTemplatesRenderedSinceTheLastDrawAreUploadedAgain)
{
    REQUIRE_FRAME(frame);
    TwoBands scene;
    frame.draw(scene.m(), strokesPass());
    const quint32 firstId = scene.first->objectId();
    const GLuint buffer = scene.m().vertexBuffers.value(firstId);
    ASSERT_TRUE(glIsBufferARB(buffer));

    // New strokes for the first template: a band at y = 50. The store has them, but only a
    // render marks them for the drawing.
    auto *t = scene.first.as<StrokesTemplateData>();
    t->clear();
    t->append(band({QPointF(10, 50), QPointF(90, 50)}));
    StrokeVertexArrays::buildInto(StrokeVertexArrayStore::shared(), scene.first, PxPerMm);
    QImage image = frame.draw(scene.m(), strokesPass());
    EXPECT_TRUE(inked(image, 50, 30));
    EXPECT_TRUE(blank(image, 50, 50));

    scene.m().markChildRendered(scene.first);
    scene.m().rebuildDrawing = true;
    image = frame.draw(scene.m(), strokesPass());
    EXPECT_TRUE(blank(image, 50, 30));
    EXPECT_TRUE(inked(image, 50, 50));
    EXPECT_TRUE(inked(image, 50, 70));
    EXPECT_EQ(scene.m().vertexBuffers.value(firstId), buffer);
}

TEST(FreeMeshDrawingGL, ARemovedTemplateLosesItsListAndBufferAtTheNextPreparation)
{
    REQUIRE_FRAME(frame);
    MeshScene scene;
    const vxGraphics plain =
        scene.add(TestTemplate::create(), {band({QPointF(10, 30), QPointF(90, 30)})});
    const vxGraphics traced = scene.add(TracedTemplate::create(Qt::red), {star(Qt::red)});
    scene.render();
    frame.draw(scene.m(), strokesPass());
    const GLuint list = scene.m().displayListOf(traced);
    const GLuint buffer = scene.m().vertexBuffers.value(plain->objectId());
    ASSERT_TRUE(glIsList(list));
    ASSERT_TRUE(glIsBufferARB(buffer));

    scene.m().removeChild(traced);
    scene.m().removeChild(plain);
    const vxGraphics next = scene.add(TracedTemplate::create(Qt::blue), {star(Qt::blue)});
    scene.render();
    const QImage image = frame.draw(scene.m(), strokesPass());
    EXPECT_FALSE(glIsBufferARB(buffer));
    EXPECT_TRUE(scene.m().vertexBuffers.isEmpty());
    // The new template's list is its own, never the removed one's name reused while it lived.
    EXPECT_TRUE(glIsList(scene.m().displayListOf(next)));
    EXPECT_EQ(scene.m().displayListOf(traced), 0u);
    EXPECT_TRUE(near(image.pixel(50, 12), Qt::blue));
    // The removed band ran along y = 30, where the star leaves the paper bare at x = 20.
    EXPECT_TRUE(blank(image, 20, 30));
}

TEST(FreeMeshDrawingGL, VertexBuffersLetGoAreDeletedByTheNextDrawInTheirGroup)
{
    REQUIRE_FRAME(frame);
    GLuint buffer = 0;
    {
        TwoBands scene;
        frame.draw(scene.m(), strokesPass());
        buffer = scene.m().vertexBuffers.value(scene.first->objectId());
        ASSERT_TRUE(glIsBufferARB(buffer));
        scene.m().dispose();
        EXPECT_TRUE(scene.m().vertexBuffers.isEmpty());
        EXPECT_TRUE(glIsBufferARB(buffer));
    }
    MeshScene other;
    frame.draw(other.m(), strokesPass());
    EXPECT_FALSE(glIsBufferARB(buffer));
}

TEST(FreeMeshDrawingGL, DecorationsShowOnlyOnAHighlightedMesh)
{
    REQUIRE_FRAME(frame);
    struct Case
    {
        const char *what;
        bool selectMesh, selectEdge, force;
        QPointF centre;
        bool decorated, centreMark;
    } cases[] = {
        {"nothing selected", false, false, false, QPointF(40, 60), false, false},
        {"mesh selected", true, false, false, QPointF(40, 60), true, true},
        {"edge selected", false, true, false, QPointF(40, 60), true, true},
        {"highlight forced", false, false, true, QPointF(40, 60), true, true},
        {"centre at the origin", true, false, false, QPointF(0, 0), true, false},
    };
    for (const Case &c : cases) {
        TwoBands scene;
        scene.m().selected = c.selectMesh;
        if (c.selectEdge)
            scene.m().columnEdges.last()->selected = true;
        scene.m().setCenterPoint(c.centre);
        scene.m().addWrinkle(
            CurveData::fromPoints({QPointF(0, 20), QPointF(100, 20)}, false, Qt::green, Qt::green));
        DrawContext context = overlayPass();
        context.highlight = c.force;
        const QImage image = frame.draw(scene.m(), context);
        // The overlay pass draws no strokes.
        EXPECT_TRUE(blank(image, 50, 30)) << c.what;
        const QImage &painted = frame.painted;
        EXPECT_EQ(!blank(painted, 50, 0), c.decorated) << c.what << ": grid edge";
        EXPECT_EQ(qGreen(painted.pixel(50, 20)) > qRed(painted.pixel(50, 20)) + 50, c.decorated)
            << c.what << ": wrinkle";
        // The centre mark: a circle of radius 5 around the centre, a cross inside.
        EXPECT_EQ(!blank(painted, 40, 65), c.centreMark) << c.what << ": circle";
        EXPECT_EQ(!blank(painted, 42, 60), c.centreMark) << c.what << ": cross";
    }
}

TEST(FreeMeshDrawingGL, TheCurvesOfASelectedFreeCurveTemplateAreShownInRed)
{
    REQUIRE_FRAME(frame);
    for (int variant = 0; variant < 3; ++variant) {
        MeshScene scene;
        const vxGraphics t = scene.add(FreeCurvesTemplate::create(), {});
        // The grid line v = 0.4 across the middle: y = 40 on the mesh.
        const vxGraphics curve = CurveData::fromPoints({QPointF(0.2, 0.4), QPointF(0.8, 0.4)},
                                                       false, Qt::black, Qt::black);
        static_cast<FreeCurvesTemplate *>(t.as<StrokesTemplateData>())
            ->curves.as<GraphicsGroupData>()
            ->append(curve);
        scene.render();
        // 0: the template selected; 1: the mesh around it selected; 2: a strokes clone.
        t->selected = variant != 1;
        scene.m().selected = variant == 1;
        t.as<StrokesTemplateData>()->is_clone_strokes = variant == 2;
        const QImage image = frame.draw(scene.m(), overlayPass());
        // A one-pixel line on y = 40 lights the row on one side of it.
        const bool red =
            near(image.pixel(50, 39), Qt::red, 40) || near(image.pixel(50, 40), Qt::red, 40);
        EXPECT_EQ(red, variant != 2) << variant;
        EXPECT_TRUE(blank(image, 10, 40)) << variant;
    }
}

TEST(FreeMeshDrawingGL, DamagedStrokesNeitherHangNorBreakTheDrawing)
{
    REQUIRE_FRAME(frame);
    DamagedStrokes damaged;
    MeshScene scene;
    QVector<vxGraphics> visible;
    for (const vxGraphics &s : damaged.strokes) {
        CurveData::setIntervalSet(s, 6, IntervalSet{-1e30, 1e30});
        visible.append(s);
    }
    scene.add(TestTemplate::create(), visible);
    QVector<vxGraphics> outlines;
    for (const vxGraphics &s : damaged.strokes)
        outlines.append(copyCurve(s));
    scene.add(TracedTemplate::create(), outlines);
    scene.render();
    const QImage image = frame.draw(scene.m(), strokesPass());
    // The band of width 6 at y = 20 comes through.
    EXPECT_TRUE(inked(image, 50, 20));
}

} // namespace
