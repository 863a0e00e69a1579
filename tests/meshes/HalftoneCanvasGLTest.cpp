/*
 * Draws one halftone scene twice at the same scale, through OpenGL from prebuilt vertex arrays and
 * through a raster QPainter, then compares the ink masks of both images. The scene must be
 * rendered and its arrays built before the mesh draws. Without a GL context the test is skipped.
 */
#include "../templates/HalftoneFixtures.h"

#include "strokes/StrokeVertexArrays.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QOpenGLPaintDevice>
#include <QPainter>

#include <GL/gl.h>

// The halftone cells on the canvas (GL, through the render thread's vertex arrays) and in the
// painter's picture cover the same pixels.
namespace {

using namespace HalftoneFixtures;

constexpr double Scale = 6.0;

TEST(HalftoneCanvasGL, CanvasDrawsTheCellsThePainterPaints)
{
    // 100 x 60 units at scale 6 give 600 x 360 pixels for both images.
    const QSize size(int(100 * Scale), int(60 * Scale));
    GlTestContext gl;
    if (!gl.create(size))
        GTEST_SKIP() << qPrintable(gl.error());
    Scene scene(QRectF(0, 0, 100, 60), uniform(QSize(100, 60), 64));
    scene.t().parity = 2;
    scene.render();
    ASSERT_EQ(scene.visible(), 735);
    // 300 / 25.4 is about 11.81 pixels per millimetre.
    StrokeVertexArrays::buildInto(StrokeVertexArrayStore::shared(), scene.templ, 300.0 / 25.4);
    scene.mesh.m().indexChildren();
    scene.mesh.m().renderComplete = true;
    scene.mesh.m().rebuildDrawing = true;

    gl.makeCurrent();
    gl.clear();
    QOpenGLPaintDevice device(size);
    {
        QPainter painter(&device);
        painter.setTransform(QTransform::fromScale(Scale, Scale));
        DrawContext context;
        context.drawStrokes = true;
        context.painter = &painter;
        scene.mesh.m().draw(context);
    }
    // The painter's scope has ended, so its drawing is submitted; glFinish waits for it to
    // complete before the pixels are read.
    glFinish();
    const QImage canvas = gl.read();
    canvas.save(testArtifactPath("meshes", "halftone-canvas.png"));

    QImage painted(size, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.scale(Scale, Scale);
        scene.mesh.m().paint(painter, PaintContext());
    }
    painted.save(testArtifactPath("meshes", "halftone-painted.png"));
    const double iou = MeshOutput::intersectionOverUnion(inkMask(canvas), inkMask(painted));
    RecordProperty("iou", QString::number(iou, 'f', 4).toStdString());
    // With 100 pixels inked in either image, at least 97 must be inked in both.
    EXPECT_GE(iou, 0.97);
}

} // namespace
