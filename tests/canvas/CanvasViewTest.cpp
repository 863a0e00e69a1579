/*
 * Checks how a shown canvas maps scene points to widget pixels, and how zooming, wheel scrolling,
 * fitting, resizing and ruler drawing change or use that map. Tests set a known view transform
 * first, act through a canvas method or a sent event, and compare the resulting transform or
 * mapped points with numbers worked out by hand. The arrow on ShownCanvas reaches the canvas
 * widget, while the dot reaches the fixture's own parts, such as its clock and its grab. Where a
 * page matters it is installed before the view is set, so that the starting transform is the
 * test's own.
 */
#include "CanvasFixture.h"

#include "curves/CurveData.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>

namespace {

// A document of the given page in points, at the given resolution, installed on the canvas.
void installPage(ShownCanvas &canvas, double points, double dpi)
{
    // The page size goes in as millimetres, so points are divided by the points in one millimetre.
    const double mm = points / DocumentData::PointsPerMm;
    canvas->setDocument(DocumentData::create(QSizeF(mm, mm), dpi));
}

void wheel(ShownCanvas &canvas, const QPoint &at, const QPoint &angle)
{
    // Only the angle delta is filled in and the pixel delta stays null. No modifiers are carried
    // either, so a zooming wheel depends on an Alt key press sent before it.
    QWheelEvent event(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas.get(), &event);
}

void pressAlt(ShownCanvas &canvas)
{
    QTest::keyPress(canvas.get(), Qt::Key_Alt);
}

QPointF widgetPointOf(const ShownCanvas &canvas, const QPointF &scene)
{
    return canvas->viewTransform().map(scene);
}

} // namespace

TEST(CanvasView, ZoomStepsAreFourPercentWithinTheResolutionsLimits)
{
    struct Case
    {
        double dpi;
        double scale;
        double delta;
        double expected;
    };
    // Each step multiplies the scale by 1.04 or 0.96 and then keeps it within limits set by the
    // resolution. At 300 dpi, 4166 x 1.04 = 4332.64 is cut to 4166.67, and 0.25 x 0.96 lands on
    // the lower limit of 0.24. At 72 dpi, 0.48 is raised to 1 and 1038.96 is cut to 1000.
    const Case cases[] = {
        {300, 1.0, 120, 1.04},
        {300, 1.0, -120, 0.96},
        {300, 1.0, 0, 1.04}, // a delta of 0 zooms in
        {300, 4166.0, 120, 1000.0 * 300 / 72},
        {300, 0.25, -120, 72.0 / 300},
        {72, 0.5, -120, 1.0}, // at 72 dpi nothing below one pixel per point
        {72, 999.0, 120, 1000.0},
    };
    ShownCanvas canvas;
    for (const Case &c : cases) {
        installPage(canvas, 100, c.dpi);
        canvas->setViewTransform(QTransform::fromScale(c.scale, c.scale));
        canvas->zoomAt(c.delta, QPointF(10, 10));
        EXPECT_NEAR(canvas->viewScale(), c.expected, 1e-9) << c.dpi << " " << c.scale;
        // The vertical scale must match exactly, so a clamped step may not stretch the page.
        EXPECT_EQ(canvas->viewTransform().m22(), canvas->viewScale());
    }
}

TEST(CanvasView, ZoomKeepsItsPointInPlace)
{
    ShownCanvas canvas;
    installPage(canvas, 100, 300);
    canvas->setViewTransform(QTransform(1.5, 0, 0, 1.5, 30, -20));
    // The fixed point is given in scene coordinates. It shows at (86.25, -1.625), so at scale 1.56
    // the offset has to become (27.75, -20.735) to hold it there.
    const QPointF p(37.5, 12.25);
    const QPointF before = widgetPointOf(canvas, p);
    QSignalSpy moved(canvas.get(), &vGLWidget::viewPointChanged);
    canvas->zoomAt(120, p);
    EXPECT_NEAR(canvas->viewScale(), 1.56, 1e-12);
    const QPointF after = widgetPointOf(canvas, p);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
    EXPECT_EQ(moved.size(), 1);

    // In and out about the centre of the visible rectangle.
    const QPointF centre = canvas->visibleSceneRect().center();
    canvas->zoomIn();
    EXPECT_NEAR(canvas->viewScale(), 1.56 * 1.04, 1e-12);
    EXPECT_NEAR(canvas->visibleSceneRect().center().x(), centre.x(), 1e-9);
    // A step in and a step out do not cancel: 1.04 x 0.96 = 0.9984, so the scale ends at 1.557504
    // and not at 1.56.
    canvas->zoomOut();
    EXPECT_NEAR(canvas->viewScale(), 1.56 * 1.04 * 0.96, 1e-12);
}

TEST(CanvasView, WheelScrollsTwelvePixelsANotch)
{
    struct Case
    {
        QPoint angle;
        QPointF shift; // of the content, in widget pixels
    };
    const Case cases[] = {
        {QPoint(0, 120), QPointF(0, 12)}, // away from the user: the content moves down
        {QPoint(0, -120), QPointF(0, -12)},
        {QPoint(120, 0), QPointF(12, 0)},
        {QPoint(0, 60), QPointF(0, 6)},
    };
    ShownCanvas canvas;
    for (const Case &c : cases) {
        // The view is set again for each case because scrolling adds up. The scale of 2.5 shows
        // that the shift is counted in widget pixels: (3, 4) starts at (17.5, 30), and a notch
        // away from the user takes it to (17.5, 42).
        canvas->setViewTransform(QTransform(2.5, 0, 0, 2.5, 10, 20));
        const QPointF before = widgetPointOf(canvas, QPointF(3, 4));
        wheel(canvas, QPoint(100, 100), c.angle);
        const QPointF shift = widgetPointOf(canvas, QPointF(3, 4)) - before;
        EXPECT_NEAR(shift.x(), c.shift.x(), 1e-9) << c.angle.x() << "," << c.angle.y();
        EXPECT_NEAR(shift.y(), c.shift.y(), 1e-9) << c.angle.x() << "," << c.angle.y();
        EXPECT_EQ(canvas->viewScale(), 2.5);
    }
}

TEST(CanvasView, AltWheelZoomsAndABurstKeepsItsDirection)
{
    ShownCanvas canvas;
    installPage(canvas, 100, 300);
    canvas->setViewTransform(QTransform());
    pressAlt(canvas);

    wheel(canvas, QPoint(50, 50), QPoint(0, 0)); // delta 0 zooms in
    EXPECT_NEAR(canvas->viewScale(), 1.04, 1e-12);

    // Time is the fixture's clock, moved by hand, so the burst limit is tested without waiting. A
    // second's pause ends the first burst and lets the next event choose its direction.
    canvas.clock += 1000;
    wheel(canvas, QPoint(50, 50), QPoint(0, -120));
    const double afterDown = canvas->viewScale();
    EXPECT_NEAR(afterDown, 1.04 * 0.96, 1e-12);
    canvas.clock += 50; // the wheel turned back within 100 ms still zooms out
    wheel(canvas, QPoint(50, 50), QPoint(0, 120));
    EXPECT_NEAR(canvas->viewScale(), afterDown * 0.96, 1e-12);
    // A gap of exactly 100 ms already ends the burst, so the wheel's own direction counts again:
    // 0.958464 x 1.04 = 0.99680256.
    canvas.clock += 100;
    wheel(canvas, QPoint(50, 50), QPoint(0, 120));
    EXPECT_NEAR(canvas->viewScale(), afterDown * 0.96 * 1.04, 1e-12);

    // Any key released ends the Alt state: the wheel scrolls again.
    QTest::keyRelease(canvas.get(), Qt::Key_Shift);
    const double scale = canvas->viewScale();
    wheel(canvas, QPoint(50, 50), QPoint(0, 120));
    EXPECT_EQ(canvas->viewScale(), scale);
}

TEST(CanvasView, FitOfAHundredPointPageShowsACentredSquareOf72Points)
{
    ShownCanvas canvas(QSize(400, 300));
    installPage(canvas, 100, 72);
    const QRectF page = canvas->document().as<GraphicsBaseData>()->boundingRect();
    ASSERT_NEAR(page.width(), 100.0, 0.01);
    canvas->zoomToFit();
    // The square of (100 - 40) x 1.2 points around the page centre fills the window's height.
    EXPECT_NEAR(canvas->viewScale(), 300.0 / 72.0 * 60.0 / (page.width() - 40), 1e-3);
    const QPointF centre = widgetPointOf(canvas, page.center());
    EXPECT_NEAR(centre.x(), 200, 1e-6);
    EXPECT_NEAR(centre.y(), 150, 1e-6);
    // Half of 72 points at scale 300 / 72 is 150 pixels, so the square's corner falls at (200 -
    // 150, 150 - 150) = (50, 0).
    const QPointF corner = widgetPointOf(canvas, page.center() - QPointF(36, 36));
    EXPECT_NEAR(corner.x(), 50, 0.1);
    EXPECT_NEAR(corner.y(), 0, 0.1);
}

TEST(CanvasView, FittingNothingLeavesTheView)
{
    ShownCanvas canvas;
    const QTransform view(2, 0, 0, 2, 5, 7);
    // Empty, zero-width, negative, NaN and infinite sizes give no usable scale, so fitting them
    // must not touch the transform.
    const QRectF nothing[] = {
        QRectF(),
        QRectF(10, 10, 0, 20),
        QRectF(10, 10, -5, -5),
        QRectF(0, 0, std::nan(""), 10),
        QRectF(0, 0, INFINITY, 10),
    };
    for (const QRectF &r : nothing) {
        canvas->setViewTransform(view);
        canvas->fitRectToView(r);
        EXPECT_EQ(canvas->viewTransform(), view) << r.width() << " x " << r.height();
    }
    // A proper rectangle does change the view, which shows that the cases above were refused and
    // not that fitting does nothing.
    canvas->fitRectToView(QRectF(0, 0, 10, 5));
    EXPECT_NE(canvas->viewTransform(), view);
}

TEST(CanvasView, ZoomToFitWithoutADocumentLeavesTheView)
{
    ShownCanvas canvas;
    // An empty handle takes the document off the canvas.
    canvas->setDocument(vxGraphics());
    ASSERT_FALSE(canvas->document());
    const QTransform view(2, 0, 0, 2, 5, 7);
    canvas->setViewTransform(view);
    canvas->zoomToFit();
    EXPECT_EQ(canvas->viewTransform(), view);
    // The view still paints.
    canvas.grab();
    EXPECT_EQ(canvas->viewTransform(), view);
}

TEST(CanvasView, ResizeKeepsThePointAtTheCentre)
{
    ShownCanvas canvas(QSize(400, 300));
    canvas->setViewTransform(QTransform(3, 0, 0, 3, -40, 25));
    canvas.grab(); // a paint stores the rectangle the view was shown in
    // The centre (200, 150) shows scene point (80, 41.67). The window grows by 200 in both
    // directions, so the offset must move by half of that, from (-40, 25) to (60, 125), to keep
    // the point central.
    const QPointF centre = canvas->mapToScene(QPoint(200, 150));
    canvas->resize(600, 500);
    // The new size is waited for before painting, so that the second grab and the new centre (300,
    // 250) belong to the resized window.
    ASSERT_TRUE(waitFor([&] { return canvas->width() == 600; }));
    canvas.grab();
    const QPointF after = canvas->mapToScene(QPoint(300, 250));
    EXPECT_NEAR(after.x(), centre.x(), 1e-9);
    EXPECT_NEAR(after.y(), centre.y(), 1e-9);
}

TEST(CanvasView, VisibleRectAndMappingsFollowTheView)
{
    ShownCanvas canvas(QSize(400, 300));
    canvas->setViewTransform(QTransform(2, 0, 0, 2, 100, 50));
    EXPECT_EQ(canvas->mapToScene(QPoint(100, 50)), QPointF(0, 0));
    // The widget's corner maps to ((0 - 100) / 2, (0 - 50) / 2) = (-50, -25), and 400 x 300 pixels
    // cover 200 x 150 points.
    EXPECT_EQ(canvas->visibleSceneRect(), QRectF(-50, -25, 200, 150));
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 70), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.get(), &move);
    EXPECT_EQ(canvas->sceneCursorPos(), QPointF(10, 10));
}

TEST(CanvasView, ZoomToSelectedFitsTheGroupOfASelectedTemplate)
{
    ShownCanvas canvas(QSize(400, 300));
    // Two templates of one group, each with one stroke: together they span (100, 50)-(160, 110).
    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics left = LinearStrokesTemplateData::create();
    const vxGraphics right = LinearStrokesTemplateData::create();
    left.as<GraphicsBaseData>()->appendChild(
        CurveData::fromLine(QLineF(100, 50, 120, 110), Qt::black, Qt::black));
    right.as<GraphicsBaseData>()->appendChild(
        CurveData::fromLine(QLineF(140, 50, 160, 110), Qt::black, Qt::black));
    group.as<GraphicsBaseData>()->appendChild(left);
    group.as<GraphicsBaseData>()->appendChild(right);
    canvas->model().as<GraphicsBaseData>()->appendChild(group);
    const QTransform before = canvas->viewTransform();
    canvas->zoomToSelected(); // nothing selected: the view stays
    EXPECT_EQ(canvas->viewTransform(), before);

    // Only one of the two templates is selected, yet the whole group is to be fitted.
    left->selected = true;
    canvas->zoomToSelected();
    // The group's 60-point square, widened by a tenth on each side, fills the window's height.
    EXPECT_NEAR(canvas->viewScale(), 300.0 / 72.0, 1e-9);
    // The centre is what tells the group from the template: the left one alone is also 60 points
    // high and would give the same scale, but its centre lies at x = 110.
    const QPointF centre = canvas->viewTransform().map(QPointF(130, 80));
    EXPECT_NEAR(centre.x(), 200, 1e-9);
    EXPECT_NEAR(centre.y(), 150, 1e-9);
}

// The holder paints the rulers through the canvas, which lays its own view on them: they follow
// a zoom.
TEST(CanvasView, RulersDrawnThroughTheCanvasFollowItsView)
{
    ShownCanvas canvas;
    installPage(canvas, 100, 300);
    const QRect canvasRect(16, 16, 400, 300);
    auto paint = [&](const std::function<void(QPainter *)> &draw) {
        // The right and bottom of a QRect are its last pixels, 415 and 315, so the image is 416 x
        // 316 and holds the canvas area with the 16-pixel strips above and to the left of it.
        QImage image(canvasRect.right() + 1, canvasRect.bottom() + 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(&painter);
        return image;
    };
    auto throughCanvas = [&] {
        return paint([&](QPainter *p) { canvas->drawRuler(p, canvasRect); });
    };
    // The reference image comes from a separate ruler given the view directly, so equality shows
    // which transform the canvas passed on.
    auto byHand = [&](const QTransform &view) {
        vGLRuler ruler;
        return paint([&](QPainter *p) { ruler.draw(p, canvasRect, view); });
    };

    canvas->setViewTransform(QTransform::fromScale(1.0, 1.0));
    const QImage atOne = throughCanvas();
    EXPECT_EQ(atOne, byHand(QTransform::fromScale(1.0, 1.0)));
    // The translation is applied before the scale, so the offset in pixels is (120, 30).
    canvas->setViewTransform(QTransform::fromScale(3.0, 3.0).translate(40, 10));
    const QImage zoomed = throughCanvas();
    EXPECT_EQ(zoomed, byHand(canvas->viewTransform()));
    // Without this, a ruler that ignored its view would pass both comparisons.
    EXPECT_NE(zoomed, atOne);
}
