// The ruler driven by real mouse input on a shown canvas: the line while the button is held,
// its label's words, and the frame drawn.

#include "InputFixture.h"

#include "canvas/RulerToolData.h"
#include "panels/SelectionFrameData.h"

namespace {

// The unit of measurement is shared by the whole process, so the fixture notes it in its
// initializer list and puts it back when destroyed. A test may therefore set a unit freely once
// its page exists, and the tests after it see the old one.
struct RulerCanvas : InputCanvas
{
    RulerCanvas() : unitBefore(vEnvironment::measurement())
    {
        canvas->setToolByType(AbstractToolData::RulerTool);
    }
    ~RulerCanvas() { vEnvironment::setMeasurement(unitBefore); }

    RulerToolData *ruler() const { return RulerToolData::of(canvas->activeTool()); }
    QList<vxGraphics> controls() const
    {
        return groupOf(canvas->controlsGroup())->childList().toList();
    }
    // Press at one scene point and move to another, the button still held.
    void startMeasuring(const QPointF &from, const QPointF &to)
    {
        // The first move starts the measuring and the second updates a line that is already shown.
        // No release is sent: the caller has to send it, since the line stays on the canvas until
        // then.
        press(at(from));
        move(at((from + to) / 2));
        move(at(to));
    }

    int unitBefore;
};

// Meant for the line itself: strong red with little green or blue, so a white or grey pixel fails
// on its green.
bool isRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

// Compares the channels instead of asking for a strong red, because the thin strokes of small text
// blend with the page. A pixel of 200, 150, 150 passes here by a margin of 50 but fails isRed().
bool isDarkRedInk(QRgb p)
{
    return qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40;
}

} // namespace

TEST(RulerTool, TheCanvasMakesItForItsTypeCodeWithItsCursor)
{
    RulerCanvas page;
    ASSERT_TRUE(page.ruler());
    // The code is spelled out as a number, so a changed type code shows up here even if the
    // enumerator's name still matches.
    EXPECT_EQ(page.canvas->activeTool()->classId(), 6u);
    const QPixmap cursor = page.canvas->canvasCursor().pixmap();
    ASSERT_FALSE(cursor.isNull());
    EXPECT_EQ(page.canvas->canvasCursor().hotSpot(), QPoint(20, 20));
}

TEST(RulerTool, DragsReadLengthAndDirectionInTheUsersUnit)
{
    struct Case
    {
        QPointF to;
        QString label;
    };
    // Scene y grows downwards, so the drag from y 70 to y 34 goes up and has to read 90°, while
    // the one to y 106 reads 270°. Both are 36 points long, half an inch, which is 12.7 mm.
    const QPointF from(60, 70);
    // 72 points are an inch.
    const Case cases[] = {{QPointF(132, 70), QStringLiteral("25.4mm, 0°")},
                          {QPointF(60, 34), QStringLiteral("12.7mm, 90°")},
                          {QPointF(24, 70), QStringLiteral("12.7mm, 180°")},
                          {QPointF(60, 106), QStringLiteral("12.7mm, 270°")}};
    for (const Case &c : cases) {
        RulerCanvas page;
        // Set after the page is made, so that the page has already noted the earlier unit to
        // restore.
        vEnvironment::setMeasurement(1);
        page.startMeasuring(from, c.to);
        const RulerItemData *item = RulerItemData::of(page.ruler()->rulerLine());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->line(), QLineF(from, c.to));
        EXPECT_EQ(RulerItemData::labelText(item->line(), vEnvironment::measurement(), 72), c.label);
        page.release(page.at(c.to));
    }
}

TEST(RulerTool, LengthsConvertToEachUnit)
{
    // The last argument is the resolution and matters to the pixel reading alone: at 300 the inch
    // is still 25.4mm, as it is at 72 in the drag test.
    const QLineF inch(0, 0, 72, 0);
    EXPECT_EQ(RulerItemData::labelText(inch, 0, 300), QStringLiteral("299px, 0°"));
    EXPECT_EQ(RulerItemData::labelText(inch, 1, 300), QStringLiteral("25.4mm, 0°"));
    EXPECT_EQ(RulerItemData::labelText(inch, 2, 300), QStringLiteral("1inch, 0°"));
    // A unit code without a conversion leaves the length in points and puts dashes where the unit
    // would be.
    EXPECT_EQ(RulerItemData::labelText(inch, 7, 300), QStringLiteral("72--, 0°"));
    // The length is the square root of 200, 14.142 points; divided by 72 and multiplied by 25.4
    // that is 4.989 mm. The end lies above the start, hence 45° and not 315°.
    EXPECT_EQ(RulerItemData::labelText(QLineF(0, 0, 10, -10), 1, 72),
              QStringLiteral("4.989mm, 45°"));
}

TEST(RulerTool, TheLineIsTheOnlyControlWhileMeasuringAndIsDrawnWithItsLabel)
{
    RulerCanvas page;
    vEnvironment::setMeasurement(1);
    // A transform frame left from before: measuring takes it away.
    const vxGraphics frame = canvasServices().makeFrame(page.canvas.get());
    frame.as<GraphicsBaseData>()->fitTo(QRectF(10, 10, 30, 30));
    page.canvas->addControl(frame);

    const QPointF from(40, 100), to(112, 100);
    page.startMeasuring(from, to);
    const QList<vxGraphics> during = page.controls();
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(during.first(), page.ruler()->rulerLine());

    const QImage image = page.canvas.grab(QStringLiteral("ruler-measuring"));
    const double ratio = image.devicePixelRatio();
    // The view transform gives widget pixels, and the grabbed image has device pixels, so both
    // ends are scaled by the ratio before a pixel is read.
    const QPointF a = page.canvas->viewTransform().map(from) * ratio;
    const QPointF b = page.canvas->viewTransform().map(to) * ratio;
    int red = 0;
    // Samples one pixel in eight along the line's row and keeps 4 pixels clear of both ends; the
    // check below allows for a sample or two lost to rounding.
    for (int x = int(a.x()) + 4; x < int(b.x()) - 4; x += 8)
        red += isRed(image.pixel(x, int(a.y())));
    EXPECT_GE(red, int((b.x() - a.x()) / 8) - 2);
    // The label begins 10 px right of and 10 px above the end point: its text is dark red ink.
    int ink = 0;
    const QPointF p = b + QPointF(10, -10) * ratio;
    for (int y = int(p.y() - 12 * ratio); y < int(p.y()); ++y)
        for (int x = int(p.x()); x < int(p.x() + 60 * ratio); ++x)
            ink += isDarkRedInk(image.pixel(x, y));
    EXPECT_GT(ink, 10);

    page.release(page.at(to));
    EXPECT_TRUE(page.controls().isEmpty());
    const QImage after = page.canvas.grab(QStringLiteral("ruler-released"));
    // The middle of the former line is read again, which shows that the release also repaints the
    // canvas and does not just empty the control list.
    EXPECT_FALSE(isRed(after.pixel(int((a.x() + b.x()) / 2), int(a.y()))));
}

TEST(RulerTool, AClickShowsNothing)
{
    RulerCanvas page;
    page.click(page.at(QPointF(50, 50)));
    EXPECT_TRUE(page.controls().isEmpty());
    EXPECT_FALSE(page.ruler()->rulerLine());
    // A press far outside the page measures like any other and leaves nothing behind.
    page.press(QPoint(470, 370));
    page.move(QPoint(2, 2));
    // A single move after the press is enough for the line to appear.
    EXPECT_EQ(page.controls().size(), 1);
    page.release(QPoint(2, 2));
    EXPECT_TRUE(page.controls().isEmpty());
}
