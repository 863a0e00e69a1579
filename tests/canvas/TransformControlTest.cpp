// The transform frame on a shown canvas: zones and cursors under the pointer, drags through the
// window system that preview at once, one undo step per commit, Escape that takes a pending
// change back before it removes the frame, and render passes that keep off previewed objects.

#include "InputFixture.h"

#include "curves/CurveData.h"
#include "model/DocumentGuard.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/TransformControlData.h"
#include "strokes/vStrokesProcessor.h"
#include "tests/support/RenderAnnouncements.h"
#include "tests/support/TreeDisposer.h"

#include <QUndoStack>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace TransformControlTestFile {

namespace {

// At 72 dots per inch a document unit is one point, and at view scale 1 a point is one widget
// pixel. The tests rely on this when they use the same numbers for pixel offsets and document
// lengths.
constexpr double Dpi = 72.0;

// A page of 150 x 110 mm at view scale 1 (offset 20, 20), a free mesh "Form" on
// (100, 100, 200 x 100) with one linear template, selected, and the transform frame on it.
struct FramedForm : InputCanvas
{
    FramedForm() : InputCanvas(QSize(520, 380))
    {
        document = DocumentData::create(QSizeF(150, 110), Dpi);
        // The model is fetched again because the document has just been replaced; the one the base
        // fixture holds belongs to the earlier document.
        model = DocumentData::model(document);
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(1, 0, 0, 1, 20, 20));
        canvas->setToolByType(1);
        mesh = addMesh(QRectF(100, 100, 200, 100), QStringLiteral("Form"));
        // Selecting has to come before the frame is fitted, because updateFromSelection() takes
        // its objects from the canvas and its result decides whether the frame is shown.
        canvas->selectObjects({mesh}, false);
        frameHandle = TransformControlData::create(canvas.get());
        frame = TransformControlData::of(frameHandle);
        frame->visible = frame->updateFromSelection();
        canvas->addControl(frameHandle);
        canvas->validateObjects();
        focus();
    }

    QTransform meshTransform() const { return mesh.as<GraphicsBaseData>()->transform(); }
    // The mesh's horizontal extent in document points, with its pending transform.
    std::pair<double, double> span() const
    {
        const QRectF r = boundsOf(mesh);
        return {r.left(), r.right()};
    }

    vxGraphics mesh;
    vxGraphics frameHandle;
    // A plain pointer to the object behind frameHandle, kept to save the conversion in the tests.
    TransformControlData *frame = nullptr;
};

void expectSameTransform(const QTransform &a, const QTransform &b)
{
    EXPECT_NEAR(a.m11(), b.m11(), 1e-9);
    EXPECT_NEAR(a.m12(), b.m12(), 1e-9);
    EXPECT_NEAR(a.m21(), b.m21(), 1e-9);
    EXPECT_NEAR(a.m22(), b.m22(), 1e-9);
    EXPECT_NEAR(a.dx(), b.dx(), 1e-9);
    EXPECT_NEAR(a.dy(), b.dy(), 1e-9);
    // These two entries carry the perspective part, so a leftover projection is caught as well as
    // a wrong scale or place.
    EXPECT_NEAR(a.m13(), b.m13(), 1e-9);
    EXPECT_NEAR(a.m23(), b.m23(), 1e-9);
}

// Both image helpers convert to one format, so that comparing two images depends on their pixels
// and not on how each was stored.
QImage cursorImage(const QCursor &cursor)
{
    return cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage pngImage(const char *name)
{
    return QImage(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(name)))
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(TransformControl, HitZonesComeInTheirOrder)
{
    FramedForm page;
    ASSERT_TRUE(page.frame->visible);
    struct Case
    {
        QPointF at;
        int zone;
    };
    // The frame covers x 100 to 300 and y 100 to 200. The cases come in pairs on both sides of a
    // limit: x 296.5 is 3.5 inside the right edge and still counts as the edge, x 295.5 is 4.5
    // inside and no longer does.
    const Case cases[] = {
        {{303.9, 203.9}, FrameBottomRight}, // the handle square wins over both edges
        {{300, 150}, FrameRightMiddle},
        {{296.5, 150}, FrameRightMiddle},
        {{300, 120}, FrameRight}, // within 4 px of the edge, away from the handles
        {{296.5, 120}, FrameRight},
        {{295.5, 120}, FrameInside},
        {{150, 100}, FrameTop},
        {{200, 150}, FrameCentre},
        {{203.9, 153.9}, FrameCentre},
        {{150, 130}, FrameInside},
        {{150, 71}, FrameRotate}, // 29 px outside: the rotation band
        {{150, 69}, 0},           // 31 px: nothing
        {{329, 150}, FrameRotate},
        {{331, 150}, 0},
    };
    for (const Case &c : cases) {
        // Called directly with document points, so fractions that a real mouse position could not
        // express can be tested.
        page.frame->hitZone(c.at);
        EXPECT_EQ(page.frame->zone(), c.zone) << c.at.x() << ", " << c.at.y();
    }
}

TEST(TransformControl, HoverShowsEachFrameCursorOnce)
{
    FramedForm page;
    // Setting up the frame may already have changed the cursor, so changes are counted from here.
    const int before = page.frame->cursorChanges();
    // Inside, across the top middle handle, into the rotation band above it.
    for (int y : {140, 130, 121, 120, 119, 105, 100, 95})
        page.move(page.at({200, double(y)}));
    EXPECT_EQ(page.frame->zone(), FrameRotate);
    // Eight moves cross three zones. Moves that stay within a zone must not set the cursor again,
    // so the count grows by three and not by eight.
    EXPECT_EQ(page.frame->cursorChanges() - before, 3) << "move, resize, rotate: each once";
    // The rotation cursor depends on the side of the frame: this position is above the top edge.
    EXPECT_EQ(cursorImage(page.canvas->canvasCursor()), pngImage("arrow_rotate_top"));
    EXPECT_EQ(page.canvas->canvasCursor().hotSpot(), QPoint(7, 7));

    page.move(page.at({300, 150}));
    EXPECT_EQ(cursorImage(page.canvas->canvasCursor()), pngImage("arrow_resize_horz"));
    page.move(page.at({100, 100}));
    // A corner gets the diagonal arrow, the middle of a side the straight one.
    EXPECT_EQ(cursorImage(page.canvas->canvasCursor()), pngImage("arrow_resize_135"));
}

TEST(TransformControl, DragPreviewsCommitIsOneStepThatUndoesExactly)
{
    FramedForm page;
    const QTransform start = page.meshTransform();
    const QPoint handle = page.at({300, 150});
    // Hovering first lets the frame find its zone, and the check below makes sure the right handle
    // is grabbed before the drag relies on it.
    page.move(handle);
    ASSERT_EQ(page.frame->zone(), FrameRightMiddle);
    page.drag(handle, handle + QPoint(50, 0));
    EXPECT_TRUE(page.frame->hasPendingTransform());
    // The side opposite the handle stays put: the left edge remains at 100 while the right one
    // goes from 300 to 350, a scale of 1.25.
    EXPECT_NEAR(page.span().first, 100, 1e-9);
    EXPECT_NEAR(page.span().second, 350, 1e-9);
    EXPECT_EQ(page.canvas->undoStack()->count(), 0) << "a drag commits nothing";

    // The application's signal to apply pending changes is what commits; releasing the mouse
    // leaves the change as a preview.
    emit vEnvironment::instance()->applyChanges();
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("scale 'form'"));
    EXPECT_FALSE(page.frame->hasPendingTransform());
    EXPECT_NEAR(page.span().second, 350, 1e-6);
    // A new cycle on the same selection: the frame is where the objects are now.
    EXPECT_TRUE(page.frame->visible);
    // The frame was built anew after the commit, so its corner is at the scaled edge and a further
    // drag starts from there.
    EXPECT_NEAR(page.frame->frame().topRight.x(), 350, 1e-6);

    page.canvas->undo();
    EXPECT_NEAR(page.span().first, 100, 1e-9);
    EXPECT_NEAR(page.span().second, 300, 1e-9);
    expectSameTransform(page.meshTransform(), start);
    page.canvas->redo();
    EXPECT_NEAR(page.span().second, 350, 1e-6);

    // Committing again with nothing pending pushes nothing.
    emit vEnvironment::instance()->applyChanges();
    EXPECT_EQ(page.canvas->undoStack()->count(), 1);
}

TEST(TransformControl, EscapeTakesThePendingChangeBackThenTheFrameThenTheSelection)
{
    FramedForm page;
    const QTransform start = page.meshTransform();
    const QPoint inside = page.at({150, 130});
    page.move(inside);
    // A drag from inside the frame moves the form, here by 30 and 20 points, so its left edge goes
    // from 100 to 130.
    page.drag(inside, inside + QPoint(30, 20));
    ASSERT_TRUE(page.frame->hasPendingTransform());
    EXPECT_NEAR(page.span().first, 130, 1e-9);

    QTest::keyClick(page.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(page.frame->hasPendingTransform());
    // Compared without a tolerance: the saved transform itself has to be put back, since undoing
    // the move by calculation could leave rounding errors.
    EXPECT_EQ(page.meshTransform(), start) << "exactly the saved transform";
    EXPECT_TRUE(page.canvas->hasControl(int(AbstractToolData::TransformFrameControl)));
    EXPECT_EQ(page.canvas->undoStack()->count(), 0);

    QTest::keyClick(page.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(page.canvas->hasControl(int(AbstractToolData::TransformFrameControl)));
    // Removing the frame must not touch the selection; that takes a third Escape.
    EXPECT_EQ(page.selected().size(), 1);
    QTest::keyClick(page.canvas.get(), Qt::Key_Escape);
    EXPECT_TRUE(page.selected().isEmpty());
}

TEST(TransformControl, UndoWithAChangePendingCancelsItFirst)
{
    FramedForm page;
    const QPoint inside = page.at({150, 130});
    page.move(inside);
    page.drag(inside, inside + QPoint(30, 0));
    emit vEnvironment::instance()->applyChanges();
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    const QTransform afterMove = page.meshTransform();
    // The form now lies 30 to the right, so the second drag starts from the moved point to stay
    // inside the frame.
    page.move(inside + QPoint(30, 0));
    page.drag(inside + QPoint(30, 0), inside + QPoint(60, 0));
    ASSERT_TRUE(page.frame->hasPendingTransform());

    page.canvas->undo();
    EXPECT_FALSE(page.frame->hasPendingTransform());
    // Undo is used up by the pending change: the form returns to where the first, committed move
    // left it, not to where it began.
    EXPECT_EQ(page.meshTransform(), afterMove);
    EXPECT_EQ(page.canvas->undoStack()->index(), 1) << "the committed step stays";
}

TEST(TransformControl, CommitTextsFollowTheKindOfTransform)
{
    struct Case
    {
        const char *name;
        int zone;
        QPointF from, to;
        Qt::KeyboardModifiers mods;
        QString text;
    };
    // The rotation goes from right of the centre at 200, 150 to straight below it, both 120 points
    // away, which is a quarter turn. Control and Shift on a side's middle handle shear along that
    // side, and Control on a corner moves that corner alone in perspective.
    const Case cases[] = {
        {"move", FrameInside, {150, 130}, {170, 130}, {}, QStringLiteral("transform 'form'")},
        {"scale", FrameBottomMiddle, {200, 200}, {200, 230}, {}, QStringLiteral("scale 'form'")},
        {"rotate", FrameRotate, {320, 150}, {200, 270}, {}, QStringLiteral("rotate 'form'")},
        {"shear",
         FrameTopMiddle,
         {200, 100},
         {240, 100},
         Qt::ControlModifier | Qt::ShiftModifier,
         QStringLiteral("shear 'form'")},
        {"projection",
         FrameTopLeft,
         {100, 100},
         {120, 110},
         Qt::ControlModifier,
         QStringLiteral("projection 'form'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so that the frame is back on its starting place and the undo
        // stack holds one step at most.
        FramedForm page;
        page.move(page.at(c.from), c.mods);
        // Checked before the drag, so a wrong text below cannot come from having grabbed another
        // handle.
        ASSERT_EQ(page.frame->zone(), c.zone);
        page.drag(page.at(c.from), page.at(c.to), c.mods);
        emit vEnvironment::instance()->applyChanges();
        ASSERT_EQ(page.canvas->undoStack()->count(), 1);
        EXPECT_EQ(page.canvas->undoStack()->text(0), c.text);
    }
}

TEST(TransformControl, SeveralObjectsAndAMoveBackToTheStart)
{
    FramedForm page;
    const vxGraphics second = page.addMesh(QRectF(320, 100, 50, 50), QStringLiteral("Other"));
    page.canvas->selectObjects({page.mesh, second}, false);
    // The frame is fitted again explicitly, since it was built for a selection of one object.
    ASSERT_TRUE(page.frame->updateFromSelection());
    EXPECT_EQ(page.frame->objects().size(), 2);

    const QPoint inside = page.at({150, 130});
    page.move(inside);
    page.press(inside);
    page.move(inside + QPoint(20, 0));
    // The pointer goes out by 20 and comes back before the release. Because a drag is measured
    // from its press, the result is no change at all.
    page.move(inside);
    page.release(inside);
    EXPECT_FALSE(page.frame->hasPendingTransform()) << "back at the start";
    emit vEnvironment::instance()->applyChanges();
    // A change that cancels itself out must not leave an empty step on the stack.
    EXPECT_EQ(page.canvas->undoStack()->count(), 0);

    page.drag(inside, inside + QPoint(20, 0));
    emit vEnvironment::instance()->applyChanges();
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    // With more than one object the text no longer names a form.
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("transform objects"));
}

TEST(TransformControl, RotationSnapsBelowAThresholdAndInStepsWithMeta)
{
    FramedForm page;
    TransformControlData *f = page.frame;
    // The band right of the frame, level with the centre: the press direction is 0.
    ASSERT_TRUE(f->hitZone({320, 150}));
    ASSERT_EQ(f->zone(), FrameRotate);
    vCanvasEvent press;
    // Advanced twice with the same point, so the earlier and the current point agree and the drag
    // starts without movement.
    press.advance({}, {320, 150}, {});
    press.advance({}, {320, 150}, {});
    f->dragStarted(press);
    const QPointF centre(200, 150);
    // Gives a point on a circle about the frame's centre with the radius of the press point, 120,
    // so only the direction changes.
    auto towards = [&](double radians) {
        return centre + 120.0 * QPointF(std::cos(radians), std::sin(radians));
    };
    // Just below the threshold the angle is held at exactly 0 and nothing becomes pending.
    f->dragFrame(towards(0.029), false, false, false, false);
    EXPECT_EQ(f->currentAngle(), 0.0);
    EXPECT_FALSE(f->hasPendingTransform());
    f->dragFrame(towards(0.031), false, false, false, false);
    // Just above it the full angle counts: the threshold is not subtracted, and the angle is
    // measured from the press, not from the previous call.
    EXPECT_NEAR(f->currentAngle(), 0.031, 1e-9);
    f->dragFrame(towards(0.4), false, false, false, true);
    EXPECT_NEAR(f->currentAngle(), M_PI / 6, 1e-12) << "23° goes to 30°";
}

TEST(TransformControl, ASectionWithASourcePictureIsOnlyScaled)
{
    // Declared before the page, so it is destroyed after it: the frame still refers to the
    // section, which was not put into the document and needs someone to dispose of it.
    TreeDisposer disposer;
    FramedForm page;
    const vxGraphics section = LrSectionData::create();
    disposer.roots << section;
    QImage grey(40, 40, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    LrSectionData::setSourcePict(section, PictData::create(grey, 1.0, 1.0));
    section->caption = QStringLiteral("Section");
    TransformControlData *f = page.frame;
    // The mesh alone could be rotated and distorted. One section with a source picture among the
    // objects restricts the whole frame.
    ASSERT_TRUE(f->setObjects({page.mesh, section}));
    EXPECT_FALSE(f->mayRotate());
    EXPECT_FALSE(f->mayDistort());
    // 15 points below the mesh's lower edge, where a frame that may rotate would have its rotation
    // band.
    f->hitZone({150, 215});
    EXPECT_EQ(f->zone(), 0) << "no rotation band";
}

TEST(TransformControl, AStraightLineGetsAFrameItCanScale)
{
    FramedForm page;
    TransformControlData *f = page.frame;
    // A straight line: its frame is as high about the line as a frame needs on screen.
    const vxGraphics flat =
        CurveData::fromLine(QLineF(100, 250, 300, 250), Qt::black, QColor(0, 0, 0, 0));
    const QRectF bounds = InputCanvas::boundsOf(flat);
    // Guards the test itself: a line with some height of its own would not need the widened frame.
    ASSERT_LT(bounds.height(), 1.0);
    ASSERT_TRUE(f->setObjects({flat}));
    // At view scale 1 pixels and points agree, so the minimum in screen pixels can be compared
    // with the height directly.
    EXPECT_NEAR(f->frame().bottomLeft.y() - f->frame().topLeft.y(),
                TransformControlData::MinFramePixels, 1e-9);
    EXPECT_NEAR((f->frame().bottomLeft.y() + f->frame().topLeft.y()) / 2, bounds.center().y(),
                1e-9);
    ASSERT_TRUE(f->hitZone({300, 250}));
    vCanvasEvent press;
    press.advance({}, {300, 250}, {});
    press.advance({}, {300, 250}, {});
    f->dragStarted(press);
    // The right handle is pulled from 300 to 400. The frame's added height must not get in the way
    // of a plain scale along the line.
    f->dragFrame({400, 250}, false, false, false, false);
    ASSERT_TRUE(f->hasPendingTransform());
    const QTransform t = flat.as<GraphicsBaseData>()->transform();
    EXPECT_NEAR(t.map(QPointF(300, 250)).x(), 400, 1e-9);
}

// A line drawn flat: a drag inside its frame moves it at any zoom, and never scales it.
TEST(TransformControl, AFlatLineMovesWhenDraggedInsideItsFrame)
{
    for (const double zoom : {1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        FramedForm page;
        page.canvas->setViewTransform(QTransform(zoom, 0, 0, zoom, 20, 20));
        TransformControlData *f = page.frame;
        const vxGraphics flat = CurveData::fromTwoPoints({0, 50}, {200, 50}, Qt::black);
        ASSERT_TRUE(f->setObjects({flat}));
        // The minimum height is a screen size: at zoom 4 the frame is a quarter as high in
        // document points as at zoom 1.
        EXPECT_NEAR((f->frame().bottomLeft.y() - f->frame().topLeft.y()) * zoom,
                    TransformControlData::MinFramePixels, 1e-9);
        // Between the handles, a few screen pixels off the line.
        const QPointF start(50, 50 + 6 / zoom);
        ASSERT_TRUE(f->hitZone(start));
        EXPECT_EQ(f->zone(), int(FrameInside));
        vCanvasEvent press;
        press.advance({}, start, {});
        press.advance({}, start, {});
        f->dragStarted(press);
        f->dragFrame(start + QPointF(30, 20), false, false, false, false);
        const QTransform t = flat.as<GraphicsBaseData>()->transform();
        // Both ends move by 30, from 0 to 30 and from 200 to 230, so the line keeps its length; a
        // scale would have moved them by different amounts.
        EXPECT_NEAR(t.map(QPointF(0, 50)).x(), 30, 1e-9);
        EXPECT_NEAR(t.map(QPointF(200, 50)).x(), 230, 1e-9);
        EXPECT_NEAR(t.map(QPointF(200, 50)).y(), 70, 1e-9);
    }
}

TEST(TransformControl, HostileDragsLeaveEveryTransformFinite)
{
    FramedForm page;
    TransformControlData *f = page.frame;
    ASSERT_TRUE(f->hitZone({300, 150}));
    vCanvasEvent press;
    press.advance({}, {300, 150}, {});
    press.advance({}, {300, 150}, {});
    // One drag takes in the whole list of points without a new press, so a bad value kept from one
    // point would spoil the next.
    f->dragStarted(press);
    const double nan = std::nan("");
    // Besides huge and undefined positions, x 100.0001 brings the right edge almost onto the fixed
    // left edge at 100, squeezing a width of 200 to nearly nothing, and 1e300 overflows as soon as
    // it is squared.
    for (const QPointF &p : {QPointF(1e6, 150), QPointF(nan, 150), QPointF(-1e6, nan),
                             QPointF(100.0001, 150), QPointF(1e300, 1e300)}) {
        // Two sets of modifiers per point, so that the odd values pass through more than one way
        // of computing the transform.
        f->dragFrame(p, false, true, true, false);
        f->dragFrame(p, true, false, false, true);
        const QTransform t = page.meshTransform();
        for (double v :
             {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
            EXPECT_TRUE(std::isfinite(v));
    }
}

// A render pass asked for while a transform is pending would bake the preview into the mesh's
// geometry, and the next step or the commit would apply it again.
TEST(TransformControl, PassesWaitUntilThePendingChangeIsCommitted)
{
    const SourceImageState hidden(false, 0.9);
    FramedForm page;
    QImage grey(430, 320, QImage::Format_RGB32);
    grey.fill(qRgb(110, 110, 110));
    // The picture's 430 x 320 pixels cover the whole page, which is about 425 x 312 points.
    LrSectionData::setSourcePict(page.model, PictData::create(grey, 1.0, 1.0));
    // The cast is unchecked and relies on the mesh's first child being the linear template that
    // addMesh() gave it.
    auto *lines = static_cast<LinearStrokesTemplateData *>(groupOf(page.mesh)->childAt(0).data());
    lines->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 2.0);
    lines->base_width = 1.0;
    lines->multiplier = 1.0;
    // Listening starts before the processor does, so the first pass cannot end unheard.
    RenderAnnouncements heard;
    vStrokesProcessor processor;
    processor.start();
    processor.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));

    // The rightmost ink on a row through the form, in widget pixels, from inside the page.
    // The rightmost ink on rows through the form away from its handles, in widget pixels, from
    // inside the page.
    const auto rightInk = [&page](const QImage &image) {
        const int ratio = page.canvas->devicePixelRatio();
        int found = -1;
        // These rows lie between the top handles at y 100 and the middle ones at y 150, so no
        // handle picture is taken for ink.
        for (int row = 120; row <= 135; ++row) {
            const int y = page.at({200, double(row)}).y() * ratio;
            // Scans from the right and stops at the first dark pixel. The bound is the best column
            // so far, so a later row can only move the result further right; it stays -1 if no row
            // has ink.
            for (int x = page.at({410, 0}).x() * ratio; x > found * ratio; --x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    found = x / ratio;
                    break;
                }
            }
        }
        return found;
    };
    page.canvas->update();
    EXPECT_NEAR(rightInk(page.canvas.grab(QStringLiteral("frame_before"))), page.at({300, 0}).x(),
                2);

    const QPoint handle = page.at({300, 150});
    page.move(handle);
    page.drag(handle, handle + QPoint(50, 0));
    ASSERT_TRUE(page.frame->hasPendingTransform());
    // No pass has run since the drag, so the ink reaching 350 shows that the existing strokes are
    // drawn with the pending transform.
    EXPECT_NEAR(rightInk(page.canvas.grab(QStringLiteral("frame_previewed"))),
                page.at({350, 0}).x(), 2)
        << "the strokes follow the frame at once";

    processor.onStartRendering(false);
    // Nothing signals that a pass was held back, so the test waits long enough for a wrongly
    // started one to show up in the count.
    QTest::qWait(400);
    EXPECT_EQ(heard.endedPasses(), 1) << "no pass while the change is pending";
    EXPECT_NEAR(page.span().second, 350, 1e-9);

    emit vEnvironment::instance()->applyChanges();
    // No pass is requested here: the commit alone has to lead to the second one.
    ASSERT_TRUE(heard.waitForPasses(2));
    EXPECT_NEAR(page.span().first, 100, 1e-6);
    // The preview scales by 1.25, from a width of 200 to 250. Applied a second time it would give
    // 312.5 and put the right edge at 412.5.
    EXPECT_NEAR(page.span().second, 350, 1e-6);
    page.canvas->update();
    EXPECT_NEAR(rightInk(page.canvas.grab(QStringLiteral("frame_committed"))),
                page.at({350, 0}).x(), 2);
    // Stopped before the page goes away, so that no pass can still be working on its document.
    processor.stop();
}

TEST(TransformControl, OutlineAndHandlesAreDrawnAtScreenSizeAtAnyZoom)
{
    FramedForm page;
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        page.canvas->setViewTransform(QTransform(zoom, 0, 0, zoom, 20, 20));
        page.canvas->update();
        const QImage shot = page.canvas.grab(QStringLiteral("frame_zoom_%1").arg(zoom))
                                .convertToFormat(QImage::Format_ARGB32);
        const int ratio = page.canvas->devicePixelRatio();
        // The left middle handle's picture (a blue ring) covers 10 x 10 screen pixels about
        // the handle whatever the zoom.
        const QPoint centre = page.at({100, 150});
        // Starts empty and grows by each blue pixel, so it ends as the bounding box of the ring in
        // widget pixels.
        QRect ring;
        // The search reaches 15 pixels to each side, enough to see a ring wrongly doubled to 20
        // pixels at zoom 2.
        for (int y = centre.y() - 15; y <= centre.y() + 15; ++y) {
            for (int x = centre.x() - 15; x <= centre.x() + 15; ++x) {
                const QColor c(shot.pixel(x * ratio, y * ratio));
                if (c.blue() > 180 && c.red() < 100)
                    ring = ring.united(QRect(x, y, 1, 1));
            }
        }
        EXPECT_NEAR(ring.width(), 10, 1);
        EXPECT_NEAR(ring.height(), 10, 1);
        EXPECT_NEAR(ring.center().x(), centre.x(), 1);
        EXPECT_NEAR(ring.center().y(), centre.y(), 1);
        // The outline: dark red at 0.4 over the page, two pixels wide, between the handles.
        const QPoint edge = page.at({150, 100});
        bool tinted = false;
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c(shot.pixel(edge.x() * ratio, (edge.y() + dy) * ratio));
            // Red has to stand out while green and blue stay nearly equal, which is a red tint on
            // a neutral page. Five rows are tried because rounding may put the line slightly above
            // or below the edge.
            tinted = tinted || (c.red() > c.green() + 30 && std::abs(c.green() - c.blue()) < 8);
        }
        EXPECT_TRUE(tinted);
    }
}

} // namespace TransformControlTestFile
