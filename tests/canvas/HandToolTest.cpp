// The hand tool's glide after a quick release, driven through its canvas event operations with
// the canvas's own event record.

#include "InputFixture.h"

#include "canvas/HandToolData.h"

#include <cmath>

namespace {

struct HandOnCanvas
{
    explicit HandOnCanvas(double scale)
    {
        canvas->setViewTransform(QTransform::fromScale(scale, scale));
        tool = HandToolData::create(canvas.get());
        canvas->setActiveTool(tool);
        hand = HandToolData::of(tool);
    }
    // A press at the scene point and one move of `step` scene units, as the canvas reports it.
    void dragBy(const QPointF &from, const QPointF &step)
    {
        vCanvasEvent event;
        event.advance(QPointF(), from, QPointF());
        event.advance(QPointF(), from + step, QPointF());
        ASSERT_TRUE(hand->acceptsDrag(event));
        hand->dragStarted(event);
        hand->dragMoved(event);
        hand->dragFinished(event);
    }
    double viewX() const { return canvas->viewTransform().dx(); }

    ShownCanvas canvas;
    vxGraphics tool;
    HandToolData *hand = nullptr;
};

} // namespace

TEST(HandTool, AQuickReleaseGlidesFortyNineSteps)
{
    HandOnCanvas page(4.0);
    page.dragBy(QPointF(50, 50), QPointF(10, 0));
    // The drag moved the view by the step: 10 scene units, 40 pixels at scale 4.
    EXPECT_NEAR(page.viewX(), 40.0, 1e-9);
    ASSERT_TRUE(page.hand->isGliding());

    int steps = 0;
    const double start = page.viewX();
    while (page.hand->isGliding() && steps < 1000) {
        const double before = page.viewX();
        page.hand->_post_shift();
        if (page.viewX() != before)
            ++steps;
    }
    EXPECT_FALSE(page.hand->isGliding());
    EXPECT_EQ(steps, 49);
    // Scene units: the view's translation divided by its scale.
    EXPECT_NEAR((page.viewX() - start) / 4.0, 54.48, 0.005);
}

TEST(HandTool, AtScaleOneTheFirstGlideStepEqualsTheLastDragStep)
{
    HandOnCanvas page(1.0);
    page.dragBy(QPointF(0, 0), QPointF(0, 6));
    const double before = page.canvas->viewTransform().dy();
    page.hand->_post_shift();
    EXPECT_NEAR(page.canvas->viewTransform().dy() - before, 6.0, 1e-9);
}

TEST(HandTool, APressOrDeactivationStopsTheGlide)
{
    HandOnCanvas page(2.0);
    page.dragBy(QPointF(0, 0), QPointF(10, 0));
    ASSERT_TRUE(page.hand->isGliding());
    vCanvasEvent press;
    press.advance(QPointF(), QPointF(5, 5), QPointF());
    page.hand->dragStarted(press);
    EXPECT_FALSE(page.hand->isGliding());

    page.dragBy(QPointF(0, 0), QPointF(10, 0));
    ASSERT_TRUE(page.hand->isGliding());
    page.canvas->setToolByType(1);
    EXPECT_FALSE(page.hand->isGliding());
}

TEST(HandTool, TheGlideRunsOnTheEventLoopUntilItFades)
{
    HandOnCanvas page(1.0);
    page.dragBy(QPointF(0, 0), QPointF(3, 0));
    EXPECT_TRUE(waitFor([&] { return !page.hand->isGliding(); }));
    EXPECT_LT(std::abs(page.hand->glideVelocity().x()), 0.1);
}
