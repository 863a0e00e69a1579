#include "MeshDrawingScenes.h"

#include "tests/support/GlTestContext.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QOpenGLPaintDevice>
#include <QPainter>

#include <GL/gl.h>

// The mesh drawn as the canvas draws it: a QPainter on the framebuffer, whose native painting
// sets up the projection and leaves the view transform to the mesh.
namespace {

using namespace MeshDrawingScenes;

TEST(FreeMeshDrawingGL, DrawsThroughTheCanvasPaintersNativePainting)
{
    GlTestContext gl;
    if (!gl.create(QSize(Side, Side)))
        GTEST_SKIP() << qPrintable(gl.error());
    TwoBands scene;
    scene.second->selected = true;
    gl.makeCurrent();
    gl.clear();
    QOpenGLPaintDevice device(QSize(Side, Side));
    {
        QPainter painter(&device);
        // The view: the mesh moved 5 down.
        painter.setTransform(QTransform::fromTranslate(0, 5));
        DrawContext context = strokesPass();
        context.painter = &painter;
        scene.m().draw(context);
    }
    glFinish();
    const QImage image = gl.read();
    image.save(testArtifactPath("meshes", "native-painting.png"));
    EXPECT_TRUE(inked(image, 50, 35));
    EXPECT_TRUE(blank(image, 50, 27));
    EXPECT_TRUE(near(image.pixel(50, 75), SelectionColor));
}

} // namespace
