// The zoom tool driven by real mouse input on a shown canvas; results read from the view.

#include "InputFixture.h"

#include "canvas/ZoomToolData.h"
#include "panels/SelectionFrameData.h"

namespace {

struct ZoomCanvas : InputCanvas
{
    ZoomCanvas() { canvas->setActiveTool(ZoomToolData::create(canvas.get())); }
    QPointF widgetOf(const QPointF &scenePoint) const
    {
        return canvas->viewTransform().map(scenePoint);
    }
};

} // namespace

TEST(ZoomTool, ItsTypeCodeIsSevenAndItShowsItsCursor)
{
    ZoomCanvas page;
    ASSERT_TRUE(ZoomToolData::of(page.canvas->activeTool()));
    EXPECT_EQ(page.canvas->activeTool()->classId(), 7u);
    EXPECT_FALSE(page.canvas->canvasCursor().pixmap().isNull());
}

TEST(ZoomTool, AClickScalesAboutThePointAndOnlyExactlyAltZoomsOut)
{
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        double factor;
    };
    const Case cases[] = {{Qt::NoModifier, 1.04},
                          {Qt::AltModifier, 0.96},
                          {Qt::AltModifier | Qt::ShiftModifier, 1.04},
                          {Qt::ShiftModifier, 1.04}};
    for (const Case &c : cases) {
        ZoomCanvas page;
        const QPointF scenePoint(50, 40);
        const QPoint pixel = page.at(scenePoint);
        page.click(pixel, c.modifiers);
        EXPECT_NEAR(page.canvas->viewScale(), 2.0 * c.factor, 1e-9) << int(c.modifiers);
        const QPointF after = page.widgetOf(scenePoint);
        EXPECT_NEAR(after.x(), pixel.x(), 1.0) << int(c.modifiers);
        EXPECT_NEAR(after.y(), pixel.y(), 1.0) << int(c.modifiers);
    }
}

TEST(ZoomTool, ADragUpAndLeftZoomsOntoTheNormalisedRectangle)
{
    ZoomCanvas page;
    const QPoint from = page.at(QPointF(150, 120));
    const QPoint to = page.at(QPointF(50, 40));
    page.press(from);
    page.move(from + (to - from) / 2);
    page.move(to);
    // While dragging, the rubber band shows the rectangle as dragged.
    ASSERT_TRUE(page.canvas->hasControl(int(SelectionFrameData::ClassId)));
    const ZoomToolData *tool = ZoomToolData::of(page.canvas->activeTool());
    ASSERT_TRUE(tool && tool->rubberBand());
    const QRectF band = tool->rubberBand().as<GraphicsBaseData>()->boundingRect();
    EXPECT_EQ(band.topLeft(), QPointF(150, 120));
    EXPECT_EQ(band.bottomRight(), QPointF(50, 40));
    page.release(to);

    EXPECT_FALSE(page.canvas->hasControl(int(SelectionFrameData::ClassId)));
    // The canvas fits (50, 40, 100, 80) with a tenth of its longer side around it into the
    // widget's square of 380 px, centred.
    EXPECT_NEAR(page.canvas->viewScale(), 380.0 / 120.0, 1e-6);
    const QPointF centre = page.widgetOf(QPointF(100, 80));
    EXPECT_NEAR(centre.x(), 240.0, 0.5);
    EXPECT_NEAR(centre.y(), 190.0, 0.5);
}

TEST(ZoomTool, ClicksAndDragsFarOutsideThePageStayBounded)
{
    ZoomCanvas page;
    // A click outside the page zooms about that point like any other.
    page.click(QPoint(470, 370));
    EXPECT_NEAR(page.canvas->viewScale(), 2.08, 1e-9);
    // Many clicks out stop at the canvas's smallest scale rather than at zero.
    for (int i = 0; i < 200; ++i)
        page.click(QPoint(5, 5), Qt::AltModifier);
    EXPECT_GE(page.canvas->viewScale(), 0.01);
    EXPECT_TRUE(std::isfinite(page.canvas->viewTransform().dx()));
    // A drag of one pixel's height gives a rectangle the canvas fits from its longer side.
    page.press(QPoint(10, 10));
    page.move(QPoint(200, 10));
    page.release(QPoint(200, 10));
    EXPECT_GT(page.canvas->viewScale(), 0.0);
    EXPECT_TRUE(std::isfinite(page.canvas->viewScale()));
}
