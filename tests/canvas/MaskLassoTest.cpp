/*
 * Simulated mouse and key input drives the lasso tool on a fresh canvas in nearly every test, and
 * the outcome is read from the undo stack, the selection and the rendered mask. The fixture clears
 * the stored settings before it activates the tool, so no mode saved earlier is on disk by then.
 * Mask checks map document points to picture pixels and either sample single pixels or compare the
 * whole region with one painted independently. Gestures that commit are expected to leave exactly
 * one undo step, and cancelled or refused ones none. The hub is shared between tests, so a changed
 * lasso mode has to be put back.
 */
#include "InputFixture.h"

#include "canvas/MaskLassoToolData.h"
#include "curves/CurveData.h"
#include "model/DocumentData.h"
#include "model/PictData.h"
#include "project/CurveCommands.h"
#include "project/MaskCommands.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/WrinkleSettings.h"

#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>

// The mask lasso on a shown canvas, driven by real mouse and keys: the regions it paints into
// the mask maps (read back as pictures), the forms it makes, the wrinkles it draws, what it
// shows.

namespace {

// Each instance brings its own canvas and undo stack, so a test that loops over cases builds one
// per case and can expect a step count of exactly 1.
struct LassoCanvas : InputCanvas
{
    LassoCanvas()
    {
        QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
        canvas->setToolByType(AbstractToolData::LassoMaskTool);
        QCoreApplication::processEvents();
    }

    // Looks the tool up on each call, so it follows the active tool. A test that switches tools
    // must fetch the pointer beforehand.
    MaskLassoToolData *lasso() const { return MaskLassoToolData::of(canvas->activeTool()); }
    QUndoStack *stack() const { return canvas->undoStack(); }
    QVector<vxGraphics> forms() const
    {
        // Only direct children of the model are looked at, and null entries are skipped before
        // their class is asked for.
        QVector<vxGraphics> out;
        for (const vxGraphics &child : groupOf(model)->childList())
            if (child && child->classId() == 0x01004101u)
                out << child;
        return out;
    }
    QTransform toPixels() const
    {
        // Maps the picture's rectangle in the document onto its image, corner to corner in the
        // same order. If the rectangle were 200 units wide and the image 400 pixels, x = 100 would
        // land on pixel 200.
        const vxGraphics picture = DocumentData::docPict(document);
        const QImage &image = PictData::image(picture);
        const QRectF rect = picture.as<GraphicsBaseData>()->boundingRect();
        QTransform t;
        QTransform::quadToQuad(QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                          rect.bottomLeft()}),
                               QPolygonF({QPointF(0, 0), QPointF(image.width(), 0),
                                          QPointF(image.width(), image.height()),
                                          QPointF(0, image.height())}),
                               t);
        return t;
    }
    static bool black(const QImage &image, const QPointF &pixel)
    {
        // The point is rounded to the nearest pixel and must lie inside the image. Only the colour
        // counts, as qGray ignores alpha.
        return qGray(image.pixel(pixel.toPoint())) < 128;
    }
    // A selected form with its mask map filled with one colour, the mask on or off.
    vxGraphics selectedForm(const QRectF &rect, const QColor &fill, bool maskOn = true)
    {
        const vxGraphics form = addMesh(rect, QStringLiteral("form"));
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        const vxGraphics picture = StrokesGroupData::sourcePicture(form);
        // The map takes the size of the form's source picture, and the rectangle passed with it
        // below covers that size from the origin.
        QImage map(PictData::image(picture).size(), QImage::Format_ARGB32);
        map.fill(fill);
        {
            // The hold spans both changes, the map and the switch, and ends with this block,
            // before the form is selected.
            DocumentGuard::Hold hold;
            g->setMaskMap(map, QRectF(QPointF(0, 0), map.size()));
            g->setMaskEnabled(maskOn);
        }
        canvas->selectObjects({form}, true);
        return form;
    }
    // A closed lasso through the points with real mouse input, the keys held throughout.
    void encircle(const QVector<QPointF> &points, Qt::KeyboardModifiers keys)
    {
        // Needs at least one point. The release happens at the last point and not back at the
        // first, so closing the outline is left to the tool.
        press(at(points.first()), keys);
        for (int i = 1; i < points.size(); ++i)
            move(at(points.at(i)), keys);
        release(at(points.last()), keys);
    }
    // The lasso region filled black on white, in the mask's pixels.
    QImage expectedRegion(const QVector<QPointF> &points, const QSize &size) const
    {
        // The reference is painted without the tool's own code. No pen is used, since an outline
        // would widen the region, and the painter's default of no antialiasing keeps the pixels
        // purely black or white.
        QImage out(size, QImage::Format_ARGB32);
        out.fill(Qt::white);
        QPainter painter(&out);
        painter.setTransform(toPixels());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        QPainterPath path;
        // With the winding rule, parts where an outline overlaps itself in the same direction stay
        // filled, where the odd-even default would leave holes.
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(QPolygonF(points));
        painter.drawPath(path);
        return out;
    }
};

// Share of the pixels on which two pictures agree about black, over the black of either, around
// the region (the rendered mask is black beyond the map, which the edit crops round the region).
double iou(const QImage &a, const QImage &b, const QVector<QPointF> &region)
{
    // The score is intersection over union: 97 shared black pixels out of 100 black in either
    // picture give 0.97. When neither has any black the result is 0, so a blank mask fails the
    // comparison instead of passing it.
    const QRect around = QPolygonF(region).boundingRect().toAlignedRect().adjusted(-8, -8, 8, 8);
    int both = 0, either = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            const bool p = qGray(a.pixel(x, y)) < 128;
            const bool q = qGray(b.pixel(x, y)) < 128;
            both += p && q;
            either += p || q;
        }
    return either ? double(both) / either : 0.0;
}

QImage inverted(QImage image)
{
    // The image is taken by value, so the caller's picture keeps its pixels. Alpha is left as it
    // is by default.
    image.invertPixels();
    return image;
}

// A pentagon well inside the 200 × 150 page, on whole widget pixels at view scale 2.
const QVector<QPointF> Pentagon = {{60, 40}, {110, 30}, {140, 70}, {100, 110}, {50, 90}};

} // namespace

// The rows of the gesture table on a selected form: which map results and what is selected.
TEST(MaskLasso, ADragPaintsTheRegionByTheKeysHeld)
{
    // Each starting map is chosen so that the gesture has something to change: Shift adds black to
    // white, Alt cuts white out of black, and both together must also whiten what was black
    // outside the lasso.
    const struct Row
    {
        const char *name;
        Qt::KeyboardModifiers keys;
        QColor before;    // the form's map before
        bool regionBlack; // inside the lasso afterwards
        bool restBlack;   // outside the lasso afterwards
        QString text;
    } rows[] = {
        {"shift solid", Qt::ShiftModifier, Qt::white, true, false, QStringLiteral("edit mask")},
        {"alt hole", Qt::AltModifier, Qt::black, false, true, QStringLiteral("edit mask")},
        {"alt+shift replace", Qt::AltModifier | Qt::ShiftModifier, Qt::black, true, false,
         QStringLiteral("edit mask")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LassoCanvas c;
        const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), row.before);
        c.encircle(Pentagon, row.keys);
        ASSERT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(c.stack()->text(0), row.text);
        EXPECT_EQ(c.forms().size(), 1);
        EXPECT_EQ(c.selected(), QList<vxGraphics>({form}));
        const QImage mask = renderMaskImage(form);
        ASSERT_FALSE(mask.isNull());
        mask.save(testArtifactPath(QStringLiteral("canvas"),
                                   QStringLiteral("lasso-%1.png")
                                       .arg(QString::fromLatin1(row.name).replace(' ', '-'))));
        const QImage region = c.expectedRegion(Pentagon, mask.size());
        // The score measures black, so a row with a black region is compared directly, while the
        // hole row is inverted first to turn its white region black.
        if (row.regionBlack && !row.restBlack) {
            EXPECT_GE(iou(mask, region, Pentagon), 0.97);
        }
        if (!row.regionBlack && row.restBlack) {
            EXPECT_GE(iou(inverted(mask), region, Pentagon), 0.97);
        }
        // The first point lies well inside the pentagon. The second is still on the form but
        // outside the lasso: at y = 60 the left edge runs at about x = 56, and the point is at 45.
        EXPECT_EQ(LassoCanvas::black(mask, c.toPixels().map(QPointF(100, 70))), row.regionBlack);
        EXPECT_EQ(LassoCanvas::black(mask, c.toPixels().map(QPointF(45, 60))), row.restBlack);
    }
}

TEST(MaskLasso, WithoutAFormTheRegionBecomesANewSelectedFormWhateverTheKeys)
{
    // Nothing is selected in these runs, so Alt, which cuts a hole in a selected form, has no mask
    // to cut and must make a form too.
    for (const Qt::KeyboardModifiers keys :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        LassoCanvas c;
        c.encircle(Pentagon, keys);
        ASSERT_EQ(c.forms().size(), 1) << int(keys);
        const vxGraphics form = c.forms().first();
        EXPECT_EQ(c.selected(), QList<vxGraphics>({form}));
        ASSERT_EQ(c.stack()->count(), 1);
        const QRectF bounds = InputCanvas::boundsOf(form);
        const QRectF region = QPolygonF(Pentagon).boundingRect();
        // One unit of slack is allowed on each side when checking that the new form covers the
        // pentagon's box, which runs from (50, 30) to (140, 110).
        EXPECT_TRUE(bounds.adjusted(-1, -1, 1, 1).contains(region)) << int(keys);
        const QImage mask = renderMaskImage(form);
        EXPECT_TRUE(LassoCanvas::black(mask, c.toPixels().map(QPointF(100, 70))));
        // The form was made in a single step, so one undo must remove it entirely.
        c.stack()->undo();
        EXPECT_TRUE(c.forms().isEmpty());
    }
}

TEST(MaskLasso, AnAltClickWhitensTheWholeMapWithACopyOfTheDefaultStrokes)
{
    LassoCanvas c;
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::black);
    // Counted before the click, for comparison afterwards. Missing default strokes, or ones that
    // are not a group, count as 0.
    const int childrenBefore = groupOf(vEnvironment::instance()->defaultStrokes())
                                   ? groupOf(vEnvironment::instance()->defaultStrokes())->childCount()
                                   : 0;
    c.click(c.at(QPointF(100, 70)), Qt::AltModifier);
    ASSERT_EQ(c.stack()->count(), 1);
    const QImage mask = renderMaskImage(form);
    // Two points near opposite corners of the form are sampled besides the clicked one, to show
    // that the whole map turned white and not just the surroundings of the click.
    for (const QPointF &p : {QPointF(20, 20), QPointF(100, 70), QPointF(180, 130)})
        EXPECT_FALSE(LassoCanvas::black(mask, c.toPixels().map(p)));
    // The hub's own default strokes stay where they were.
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    if (defaults) {
        // Had the originals been moved into the form instead of copied, they would now have a
        // parent.
        EXPECT_FALSE(defaults.as<GraphicsBaseData>()->parent());
        EXPECT_EQ(groupOf(defaults) ? groupOf(defaults)->childCount() : 0, childrenBefore);
    }
    c.stack()->undo();
    EXPECT_TRUE(LassoCanvas::black(renderMaskImage(form), c.toPixels().map(QPointF(100, 70))));
}

TEST(MaskLasso, TheMaskIsSwitchedOnByTheStepAndOffByItsUndo)
{
    LassoCanvas c;
    // The map is white and the mask starts switched off, so the flag itself shows whether the step
    // and its undo carry the switch along with the pixels.
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white, false);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    c.press(c.at(Pentagon.first()), Qt::ShiftModifier);
    c.move(c.at(Pentagon.at(1)), Qt::ShiftModifier);
    EXPECT_FALSE(g->mask_enabled); // a press alone changes nothing
    c.move(c.at(Pentagon.at(2)), Qt::ShiftModifier);
    c.release(c.at(Pentagon.at(3)), Qt::ShiftModifier);
    ASSERT_EQ(c.stack()->count(), 1);
    EXPECT_TRUE(g->mask_enabled);
    c.stack()->undo();
    EXPECT_FALSE(g->mask_enabled);
}

TEST(MaskLasso, EscapeDuringADragCommitsNothing)
{
    LassoCanvas c;
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    ASSERT_TRUE(c.focus());
    c.press(c.at(Pentagon.at(0)), Qt::ShiftModifier);
    c.move(c.at(Pentagon.at(1)), Qt::ShiftModifier);
    c.move(c.at(Pentagon.at(2)), Qt::ShiftModifier);
    EXPECT_TRUE(c.canvas->isControl(c.lasso()->previewGroup()));
    // The lasso shows in the frame, red for a solid region, along the way the pointer went.
    const auto redNear = [&](const QImage &frame, const QPointF &p) {
        // Frames are in device pixels while widget positions are logical, so both the centre and
        // the search radius of 2 are scaled. Searching a small square tolerates a line drawn
        // slightly beside the exact point.
        const int ratio = c.canvas->devicePixelRatio();
        const QPoint centre = c.at(p) * ratio;
        for (int dy = -2 * ratio; dy <= 2 * ratio; ++dy)
            for (int dx = -2 * ratio; dx <= 2 * ratio; ++dx) {
                const QPoint q = centre + QPoint(dx, dy);
                if (!frame.rect().contains(q))
                    continue;
                const QColor ink = frame.pixelColor(q);
                if (ink.red() > 150 && ink.green() < 100 && ink.blue() < 100)
                    return true;
            }
        return false;
    };
    const QImage during = c.canvas.grab(QStringLiteral("lasso-preview"));
    // The midpoints of the first two edges, (85, 35) and (125, 50), are sampled because the
    // pointer passed between the corners there.
    EXPECT_TRUE(redNear(during, (Pentagon.at(0) + Pentagon.at(1)) / 2));
    EXPECT_TRUE(redNear(during, (Pentagon.at(1) + Pentagon.at(2)) / 2));
    // The mouse button is still down when Escape arrives. The preview must vanish at once, and the
    // moves and release that follow must not revive the drag or commit it.
    QTest::keyPress(c.window(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(c.canvas->isControl(c.lasso()->previewGroup()));
    EXPECT_FALSE(redNear(c.canvas.grab(), (Pentagon.at(0) + Pentagon.at(1)) / 2));
    c.move(c.at(Pentagon.at(3)), Qt::ShiftModifier);
    c.release(c.at(Pentagon.at(4)), Qt::ShiftModifier);
    QTest::keyRelease(c.window(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(c.stack()->count(), 0);
    EXPECT_FALSE(LassoCanvas::black(renderMaskImage(form), c.toPixels().map(QPointF(100, 70))));
}

TEST(MaskLasso, ThreeShiftClicksPaintTheTriangleWhenShiftIsReleased)
{
    LassoCanvas c;
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    ASSERT_TRUE(c.focus());
    const QVector<QPointF> triangle = {{40, 30}, {160, 40}, {90, 120}};
    // Shift is pressed and released as real key events, because the release is what closes the
    // polygon. Modifiers on the clicks alone would never send one.
    QTest::keyPress(c.window(), Qt::Key_Shift);
    for (const QPointF &p : triangle)
        c.click(c.at(p), Qt::ShiftModifier);
    // Three vertices are already enough for a region, yet nothing may be committed while Shift is
    // held.
    EXPECT_TRUE(c.lasso()->polygonOpen());
    EXPECT_EQ(c.stack()->count(), 0);
    // The preview runs closed through the pointer.
    c.move(c.at(QPointF(60, 100)), Qt::ShiftModifier);
    QTest::keyRelease(c.window(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(c.lasso()->polygonOpen());
    ASSERT_EQ(c.stack()->count(), 1);
    const QImage mask = renderMaskImage(form);
    mask.save(testArtifactPath(QStringLiteral("canvas"), QStringLiteral("lasso-triangle.png")));
    // The pointer's last position (60, 100) must not become a fourth vertex. It lies outside the
    // triangle and would add about 850 square units to 5150, pulling the score down to roughly
    // 0.86.
    EXPECT_GE(iou(mask, c.expectedRegion(triangle, mask.size()), triangle), 0.97);
}

TEST(MaskLasso, ADragRightAfterAVertexClickIsRefusedUntilAPlainClick)
{
    LassoCanvas c;
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    // This click opens a polygon with one vertex, and no Shift release follows to end it. The same
    // drag is therefore refused here and accepted after the plain click below, which discards the
    // pending vertex.
    c.click(c.at(QPointF(40, 30)), Qt::ShiftModifier);
    c.encircle(Pentagon, Qt::ShiftModifier);
    EXPECT_EQ(c.stack()->count(), 0);
    EXPECT_FALSE(LassoCanvas::black(renderMaskImage(form), c.toPixels().map(QPointF(100, 70))));
    c.click(c.at(QPointF(40, 30)));
    c.encircle(Pentagon, Qt::ShiftModifier);
    EXPECT_EQ(c.stack()->count(), 1);
    EXPECT_TRUE(LassoCanvas::black(renderMaskImage(form), c.toPixels().map(QPointF(100, 70))));
}

TEST(MaskLasso, ACtrlDragDrawsAGreenFittedWrinkleWithACurveControl)
{
    LassoCanvas c;
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    QVector<QPointF> line;
    // A sine wave of 21 points from x = 30 to 150. Rounding to half units puts each point on a
    // whole widget pixel at view scale 2: for i = 5, y = 89.95 becomes 90.
    for (int i = 0; i <= 20; ++i)
        line << QPointF(30 + 6 * i, 70 + 20 * std::sin(i * 0.3));
    for (QPointF &p : line)
        p = QPointF(std::round(p.x() * 2) / 2, std::round(p.y() * 2) / 2);
    c.encircle(line, Qt::ControlModifier);
    ASSERT_EQ(c.stack()->count(), 1);
    EXPECT_EQ(c.stack()->text(0), QStringLiteral("add wrinckle"));
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    ASSERT_EQ(g->wrinkles.size(), 1);
    const vxGraphics wrinkle = g->wrinkles.first();
    const CurveData *curve = wrinkle.as<CurveData>();
    EXPECT_EQ(curve->penColor(), QColor(Qt::green));
    EXPECT_GE(curve->nodeCount(), 2);
    EXPECT_FALSE(curve->closed);
    // It follows the drawn line from its start; the fitted curve's last node is let go.
    EXPECT_LT(QLineF(curve->nodes.first().point(), line.first()).length(), 1.5);
    for (const CurveNode &node : curve->nodes) {
        // Off-curve nodes are Bézier handles, which may lie well away from the drawn line, so only
        // nodes on the curve are measured.
        if (!node.onCurve())
            continue;
        double nearest = 1e9;
        for (int i = 1; i < line.size(); ++i) {
            const QLineF segment(line.at(i - 1), line.at(i));
            const QPointF d = segment.p2() - segment.p1();
            // Projects the node onto the segment, with t clamped so that the nearest point stays
            // between its ends. The division cannot be by zero, since neighbouring points are 6
            // units apart in x.
            const double t = std::clamp(QPointF::dotProduct(node.point() - segment.p1(), d) /
                                            QPointF::dotProduct(d, d),
                                        0.0, 1.0);
            nearest = std::min(nearest, QLineF(node.point(), segment.p1() + t * d).length());
        }
        // The fit smooths the line over ten points: a crest loses a few units.
        EXPECT_LT(nearest, 5.0) << node.x << "," << node.y;
    }
    // The drawn line ends at x = 150. The fitted curve may stop short of that, but it must cover
    // most of the way.
    EXPECT_GT(curve->boundingRect().right(), 110);
    WrinkleSettings settings;
    // The settings are parsed back from the XML stored as a property on the wrinkle itself, which
    // shows that they were saved with the object.
    ASSERT_TRUE(WrinkleSettings::fromXml(
        settings, wrinkle.as<GraphicsBaseData>()->property(1002, QVariant()).toString()));
    EXPECT_DOUBLE_EQ(settings.smooth, 5);
    EXPECT_DOUBLE_EQ(settings.shift, 3);
    EXPECT_TRUE(settings.active);
    const QList<TGraphicsBase> controls = c.canvas->controlsOfType(CurveControlClassId);
    ASSERT_EQ(controls.size(), 1);
    // One control alone would not prove enough: it must also edit the wrinkle just drawn.
    EXPECT_EQ(curveOfControl(controls.first()), wrinkle);
    c.stack()->undo();
    EXPECT_TRUE(g->wrinkles.isEmpty());
}

TEST(MaskLasso, ToolReplacedMidDragLeavesNoControlsAndTheCursorsAreItsOwn)
{
    LassoCanvas c;
    MaskLassoToolData *lasso = c.lasso();
    const QCursor cursor = c.canvas->canvasCursor();
    EXPECT_EQ(cursor.hotSpot(), QPoint(11, 25));
    // A pixmap on a high-density screen holds more pixels, so its size is divided by its ratio to
    // compare logical sizes.
    EXPECT_EQ(cursor.pixmap().size() / cursor.pixmap().devicePixelRatio(), QSize(32, 32));
    // This handle is held across the switch, because the lasso pointer is still used after the
    // tool has stopped being the active one.
    const vxGraphics held = c.canvas->activeTool();
    c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    c.press(c.at(Pentagon.at(0)), Qt::ShiftModifier);
    c.move(c.at(Pentagon.at(1)), Qt::ShiftModifier);
    c.move(c.at(Pentagon.at(2)), Qt::ShiftModifier);
    ASSERT_TRUE(c.canvas->isControl(lasso->previewGroup()));
    // The switch happens with the button still down. Both of the lasso's control groups must leave
    // the canvas, and the late release below must not commit the abandoned region.
    c.canvas->setToolByType(AbstractToolData::SelectionTool);
    EXPECT_FALSE(c.canvas->isControl(lasso->previewGroup()));
    EXPECT_FALSE(c.canvas->isControl(lasso->idleGroup()));
    c.release(c.at(Pentagon.at(3)), Qt::ShiftModifier);
    EXPECT_EQ(c.stack()->count(), 0);
}

TEST(MaskLasso, TheKeysShowTheCursorOfTheirGesture)
{
    LassoCanvas c;
    c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    ASSERT_TRUE(c.focus());
    MaskLassoToolData *lasso = c.lasso();
    // The held modifiers decide the gesture, not the key alone: the last two rows both press Alt,
    // but Shift held as well turns a hole into a replacement.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        int mode;
    } rows[] = {{Qt::Key_Shift, Qt::ShiftModifier, MaskLassoToolData::Solid},
                {Qt::Key_Alt, Qt::AltModifier, MaskLassoToolData::Hole},
                {Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier, MaskLassoToolData::Replace}};
    for (const auto &row : rows) {
        QTest::keyPress(c.window(), row.key, row.held);
        // Cursors are compared through their images, pixel by pixel, against the one the tool
        // itself supplies for that mode.
        EXPECT_EQ(c.canvas->canvasCursor().pixmap().toImage(),
                  lasso->cursorFor(row.mode).pixmap().toImage())
            << row.mode;
        QTest::keyRelease(c.window(), row.key, row.held);
        EXPECT_EQ(c.canvas->canvasCursor().pixmap().toImage(),
                  lasso->cursorFor(MaskLassoToolData::NewForm).pixmap().toImage());
    }
}

// Hostile input: positions far off or not numbers, a drag of very many points. Each is bounded
// by the picture and commits at most one step.
TEST(MaskLasso, FarOffAndEndlessDragsAreBounded)
{
    LassoCanvas c;
    const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
    MaskLassoToolData *lasso = c.lasso();
    vCanvasEvent event;
    // The events go straight to the tool, since simulated mouse input works in whole widget pixels
    // and cannot carry a NaN.
    const auto step = [&](const QPointF &p) {
        event.advance(p, p, p);
        lasso->dragMoved(event);
    };
    event.setModifiers(Qt::ShiftModifier);
    event.advance(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    // Follows the order of a real drag: the tool is asked whether it accepts, then started, moved
    // and finished.
    ASSERT_TRUE(lasso->acceptsDrag(event));
    lasso->dragStarted(event);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    step(QPointF(1e12, 50));
    step(QPointF(nan, 10));
    step(QPointF(-1e12, 1e12));
    // At 0.01 radians a step this circles about 159 times at radius 40 around (60, 70), staying
    // within the form. The stored path must keep to its cap however many points arrive.
    for (int i = 0; i < 100000; ++i)
        step(QPointF(60 + 40 * std::cos(i * 0.01), 70 + 40 * std::sin(i * 0.01)));
    EXPECT_LE(lasso->pathPointCount(), MaskLassoToolData::MaxPathPoints);
    lasso->dragFinished(event);
    EXPECT_EQ(c.stack()->count(), 1);
    EXPECT_EQ(c.forms().size(), 1);
    EXPECT_FALSE(renderMaskImage(form).isNull());
}

namespace {

// The hub's lasso mode for one test; the hub outlives it.
struct LassoModeFor
{
    // The destructor sets mode 1, whatever was set before. Declare it as a named variable after
    // the canvas, so that the mode changes once the tool is active and is reset before the canvas
    // goes.
    explicit LassoModeFor(int mode) { vEnvironment::instance()->setLassoMode(mode); }
    ~LassoModeFor() { vEnvironment::instance()->setLassoMode(1); }
};

// The pentagon walked in short steps, as a hand draws it: the fitter smooths over ten points.
QVector<QPointF> densePentagon()
{
    QVector<QPointF> out;
    for (int i = 0; i < Pentagon.size(); ++i) {
        const QPointF a = Pentagon.at(i);
        const QPointF b = Pentagon.at((i + 1) % Pentagon.size());
        // Each edge gives 20 points and stops short of its end, which the next edge supplies, so
        // no corner is doubled. The first edge advances by (2.5, -0.5) a step, and the closing
        // point brings the total to 101.
        for (int k = 0; k < 20; ++k)
            out << a + (b - a) * (k / 20.0);
    }
    out << Pentagon.first();
    return out;
}

QRectF maskCurvesBounds(const vxGraphics &owner)
{
    // Uniting with an empty rectangle returns the other one, so the first curve sets the bounds.
    // An owner without curves gives an empty rectangle.
    QRectF bounds;
    for (const vxGraphics &curve : StrokesGroupData::fromHandle(owner)->curves())
        bounds = bounds.united(curve.as<GraphicsBaseData>()->boundingRect());
    return bounds;
}

} // namespace

// Under lasso mode 2 the region becomes a curve of the vector mask: the raster map is left as
// it was, and without a form the curve makes a new selected one.
TEST(MaskLasso, InVectorModeTheRegionBecomesAMaskCurve)
{
    const QRectF region = QPolygonF(Pentagon).boundingRect();
    {
        SCOPED_TRACE("shift on a selected form");
        LassoCanvas c;
        LassoModeFor vector(2);
        const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
        c.encircle(densePentagon(), Qt::ShiftModifier);
        ASSERT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(c.stack()->text(0).compare(QStringLiteral("Edit mask"), Qt::CaseInsensitive), 0);
        EXPECT_EQ(c.forms().size(), 1);
        ASSERT_EQ(StrokesGroupData::fromHandle(form)->curves().size(), 1);
        const QRectF bounds = maskCurvesBounds(form);
        // The two checks bracket the curve: it may exceed the pentagon's box by at most 3 units a
        // side, and its own box must cover more than 80 % of 90 × 80, that is 5760 square units.
        EXPECT_TRUE(region.adjusted(-3, -3, 3, 3).contains(bounds)) << bounds.x() << bounds.y();
        EXPECT_GT(bounds.width() * bounds.height(), 0.8 * region.width() * region.height());
        // The raster map stays white: nothing was painted into it.
        const QImage mask = renderMaskImage(form);
        EXPECT_FALSE(LassoCanvas::black(mask, c.toPixels().map(QPointF(100, 70))));
        c.stack()->undo();
        EXPECT_TRUE(StrokesGroupData::fromHandle(form)->curves().isEmpty());
    }
    {
        SCOPED_TRACE("no form selected");
        LassoCanvas c;
        LassoModeFor vector(2);
        c.encircle(densePentagon(), {});
        ASSERT_EQ(c.forms().size(), 1);
        const vxGraphics form = c.forms().first();
        EXPECT_EQ(c.selected(), QList<vxGraphics>({form}));
        ASSERT_EQ(StrokesGroupData::fromHandle(form)->curves().size(), 1);
        EXPECT_TRUE(region.adjusted(-3, -3, 3, 3).contains(maskCurvesBounds(form)));
        // The curve and the form that holds it must go together in one undo.
        c.stack()->undo();
        EXPECT_TRUE(c.forms().isEmpty());
    }
    {
        // The same drag under mode 1 gives the reverse result, black in the map and no curve, so
        // the mode alone decides between the two.
        SCOPED_TRACE("mode 1 paints the map, as before");
        LassoCanvas c;
        LassoModeFor raster(1);
        const vxGraphics form = c.selectedForm(QRectF(10, 10, 180, 130), Qt::white);
        c.encircle(densePentagon(), Qt::ShiftModifier);
        EXPECT_TRUE(StrokesGroupData::fromHandle(form)->curves().isEmpty());
        EXPECT_TRUE(LassoCanvas::black(renderMaskImage(form), c.toPixels().map(QPointF(100, 70))));
    }
}
