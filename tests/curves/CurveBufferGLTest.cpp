#include "curves/CurveData.h"
#include "strokes/FormCalculator.h"
#include "tests/curves/CurveTestSupport.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestArtifacts.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using namespace CurveTest;

constexpr int W = 200;
constexpr int H = 100;

// A form that scales grid coordinates onto the framebuffer and counts what the curve asks of it.
struct CountingForm
{
    QPointF origin{0.0, 0.0};
    QPointF size{W, H};
    double length = -1.0; // negative: the length of the straight image of the curve
    int maps = 0;
    int lengths = 0;

    QPointF map(const QPointF &p)
    {
        ++maps;
        return QPointF(origin.x() + p.x() * size.x(), origin.y() + p.y() * size.y());
    }
    double curveLength(const vxGraphics &curve)
    {
        ++lengths;
        if (length >= 0.0)
            return length;
        const CurveData &c = *curveOf(curve);
        const QPointF a = map(c.nodes.first().point());
        const QPointF b = map(c.nodes.last().point());
        maps -= 2;
        return std::hypot(b.x() - a.x(), b.y() - a.y());
    }
};

// Makes the context current and clears it, with pixel coordinates, y down, as in the read image.
void startPixelFrame(GlTestContext &gl)
{
    gl.makeCurrent();
    gl.clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

QImage readFrame(GlTestContext &gl)
{
    glFinish();
    return gl.read();
}

class CurveBufferGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.create(QSize(W, H))) << qPrintable(gl.error());
        startFrame();
    }
    void startFrame() { startPixelFrame(gl); }
    QImage frame() { return readFrame(gl); }

    GlTestContext gl;
};

bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// A horizontal line of grid coordinates (0.05, v) – (0.95, v) of `segments` straight segments.
vxGraphics gridLine(double v, int segments)
{
    CurveNodeList nodes;
    for (int i = 0; i <= segments; ++i)
        nodes.append(CurveNode(0.05 + 0.9 * i / segments, v, A));
    return CurveData::fromNodes(nodes, false, Qt::black, Qt::black);
}

TEST(CurveBuffer, StepsPerSegmentStayBetween15And50)
{
    struct Case
    {
        double length;
        double scale;
        int segments;
        int steps;
    };
    const Case cases[] = {
        {5, 1, 1, 15},    {30.7, 1, 1, 30},  {30.7, 2, 2, 30},     {1000, 1, 1, 50},
        {1e12, 1, 1, 50}, {NAN, 1, 1, 15},   {INFINITY, 1, 1, 50}, {100, 1, 0, 15},
        {-4, 1, 1, 15},   {100, NAN, 1, 15},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CurveData::glStepsPerSegment(c.length, c.scale, c.segments), c.steps)
            << c.length << " × " << c.scale << " / " << c.segments;
    }
}

TEST_F(CurveBufferGL, BufferHoldsTheWalkMappedThroughTheForm)
{
    struct Case
    {
        double length;
        int segments;
        int vertices;
    };
    // One vertex per step and one for the start.
    for (const Case &c : {Case{5, 1, 16}, Case{61.4, 2, 61}, Case{-1, 1, 51}, Case{-1, 3, 151}}) {
        const vxGraphics curve = gridLine(0.505, c.segments);
        CountingForm form;
        form.length = c.length;
        CurveData::drawGLBuffer(curve, 1.0, form);
        EXPECT_EQ(curveOf(curve)->vertexCount, c.vertices) << c.length;
        EXPECT_EQ(form.maps, c.vertices) << c.length;
        EXPECT_NE(curveOf(curve)->vertexBuffer, 0u);
        EXPECT_FALSE(curveOf(curve)->drawDirty);
    }
    // The line lies on row 50 from x = 10 to 190.
    startFrame();
    const vxGraphics curve = gridLine(0.505, 2);
    CountingForm form;
    CurveData::drawGLBuffer(curve, 1.0, form);
    const QImage image = frame();
    image.save(testArtifactPath("curves", "buffer-line.png"));
    for (int x = 12; x <= 188; x += 4) {
        EXPECT_TRUE(dark(image, x, 50)) << x;
        EXPECT_FALSE(dark(image, x, 48)) << x;
        EXPECT_FALSE(dark(image, x, 52)) << x;
    }
    EXPECT_FALSE(dark(image, 5, 50));
    EXPECT_FALSE(dark(image, 195, 50));
}

TEST_F(CurveBufferGL, BufferIsReusedUntilTheCurveChangesAndKeepsItsName)
{
    const vxGraphics curve = gridLine(0.305, 1);
    CountingForm form;
    CurveData::drawGLBuffer(curve, 1.0, form);
    const quint32 name = curveOf(curve)->vertexBuffer;
    ASSERT_NE(name, 0u);
    EXPECT_EQ(form.lengths, 1);

    startFrame();
    form.maps = form.lengths = 0;
    CurveData::drawGLBuffer(curve, 3.0, form); // a new view scale alone changes nothing
    EXPECT_EQ(form.maps, 0);
    EXPECT_EQ(form.lengths, 0);
    EXPECT_EQ(curveOf(curve)->vertexBuffer, name);
    QImage image = frame();
    EXPECT_TRUE(dark(image, 100, 30));

    // Moving the nodes and running the update phases marks the buffer for refilling.
    curveOf(curve)->moveNode(0, QPointF(0.05, 0.705));
    curveOf(curve)->moveNode(1, QPointF(0.95, 0.705));
    curve->markChanged();
    validateObjects({curve});
    EXPECT_TRUE(curveOf(curve)->drawDirty);
    startFrame();
    CurveData::drawGLBuffer(curve, 1.0, form);
    EXPECT_EQ(form.lengths, 1);
    EXPECT_EQ(form.maps, 51);
    EXPECT_EQ(curveOf(curve)->vertexBuffer, name);
    image = frame();
    EXPECT_FALSE(dark(image, 100, 30));
    EXPECT_TRUE(dark(image, 100, 70));
}

TEST_F(CurveBufferGL, DroppedCurvesBufferIsDeletedAtTheNextDrawInItsContext)
{
    vxGraphics curve = gridLine(0.305, 1);
    CountingForm form;
    CurveData::drawGLBuffer(curve, 1.0, form);
    const GLuint name = curveOf(curve)->vertexBuffer;
    ASSERT_TRUE(glIsBufferARB(name));

    // The last handle goes on another thread, where no context is current, as on the render
    // thread.
    std::thread([dropped = std::move(curve)]() mutable { dropped.reset(); }).join();
    startFrame();
    EXPECT_TRUE(glIsBufferARB(name)); // nothing deleted it yet

    const vxGraphics other = gridLine(0.705, 1);
    CurveData::drawGLBuffer(other, 1.0, form);
    EXPECT_FALSE(glIsBufferARB(name));
    EXPECT_TRUE(glIsBufferARB(curveOf(other)->vertexBuffer));
    EXPECT_TRUE(dark(frame(), 100, 70));
}

// Two contexts that share nothing hand out the same buffer names: a curve dropped while the
// other context is current must not delete that context's buffer of the same name.
TEST_F(CurveBufferGL, BuffersAreDeletedOnlyInTheirOwnContext)
{
    GlTestContext second;
    ASSERT_TRUE(second.create(QSize(W, H))) << qPrintable(second.error());

    gl.makeCurrent();
    vxGraphics first = gridLine(0.305, 1);
    CountingForm form;
    CurveData::drawGLBuffer(first, 1.0, form);
    const GLuint firstName = curveOf(first)->vertexBuffer;

    startPixelFrame(second);
    const vxGraphics other = gridLine(0.705, 1);
    CurveData::drawGLBuffer(other, 1.0, form);
    const GLuint otherName = curveOf(other)->vertexBuffer;

    first.reset(); // the second context is current
    startPixelFrame(second);
    CurveData::drawGLBuffer(other, 1.0, form);
    EXPECT_TRUE(glIsBufferARB(otherName));
    EXPECT_TRUE(dark(readFrame(second), 100, 70));

    // Drawn in the first context again, the first curve's name goes there.
    startFrame();
    EXPECT_TRUE(glIsBufferARB(firstName));
    const vxGraphics third = gridLine(0.505, 1);
    CurveData::drawGLBuffer(third, 1.0, form);
    if (curveOf(third)->vertexBuffer != firstName) {
        EXPECT_FALSE(glIsBufferARB(firstName));
    }
    EXPECT_TRUE(dark(frame(), 100, 50));
}

TEST_F(CurveBufferGL, CurveDrawnInAnotherContextGetsABufferThere)
{
    vxGraphics curve = gridLine(0.505, 1);
    CountingForm form;
    CurveData::drawGLBuffer(curve, 1.0, form);
    const GLuint firstName = curveOf(curve)->vertexBuffer;

    GlTestContext second;
    ASSERT_TRUE(second.create(QSize(W, H))) << qPrintable(second.error());
    startPixelFrame(second);
    form.maps = 0;
    CurveData::drawGLBuffer(curve, 1.0, form);
    EXPECT_EQ(form.maps, 51); // filled anew for this context
    EXPECT_TRUE(glIsBufferARB(curveOf(curve)->vertexBuffer));
    EXPECT_TRUE(dark(readFrame(second), 100, 50));

    startFrame();
    ASSERT_TRUE(glIsBufferARB(firstName));
    const vxGraphics other = gridLine(0.305, 1);
    CurveData::drawGLBuffer(other, 1.0, form);
    // The old name was deleted; the new curve may have been given it again.
    if (curveOf(other)->vertexBuffer != firstName) {
        EXPECT_FALSE(glIsBufferARB(firstName));
    }
}

TEST_F(CurveBufferGL, DrawsThroughAFreeMeshForm)
{
    // A one-cell form on the rectangle (10, 10) – (190, 90).
    const vxGraphics outline = CurveData::fromNodes(
        {{10, 10, A}, {190, 10, A}, {190, 90, A}, {10, 90, A}}, true, Qt::black, Qt::black);
    curveOf(outline)->refresh();
    FormCalculator form;
    ASSERT_TRUE(form.build(outline, 2, 2, 2, 2));
    const QPointF centre = form.map(QPointF(0.5, 0.5));
    ASSERT_NEAR(centre.x(), 100, 1e-9);
    ASSERT_NEAR(centre.y(), 50, 1e-9);

    // A diagonal of the cell, from (10, 10) to (190, 90).
    const vxGraphics curve =
        CurveData::fromNodes({{0, 0, A}, {1, 1, A}}, false, Qt::black, Qt::black);
    curveOf(curve)->refresh();
    CurveData::drawGLBuffer(curve, 1.0, form);
    EXPECT_EQ(curveOf(curve)->vertexCount, 51);
    const QImage image = frame();
    image.save(testArtifactPath("curves", "buffer-form.png"));
    for (double u = 0.1; u < 0.95; u += 0.1) {
        const int x = int(10 + 180 * u);
        const double y = 10 + 80 * u;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            near = near || dark(image, x, int(y) + dy);
        EXPECT_TRUE(near) << u;
        EXPECT_FALSE(dark(image, x, int(y) + 5)) << u;
    }
}

} // namespace
