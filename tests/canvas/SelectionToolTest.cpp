// The selection tool driven by real input on a shown canvas: clicks select, drags move with one
// undo step, rubber bands replace the selection.

#include "InputFixture.h"

#include "model/LrSectionData.h"
#include "panels/SelectionFrameData.h"
#include "strokes/StrokesGroupData.h"

#include <QSignalSpy>
#include <QUndoStack>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace SelectionToolTestFile {

namespace {

// A control of a fixed kind that takes no input: it stands for a transform frame or a curve
// editor where only its presence matters.
class InertControl : public GraphicsBaseData
{
public:
    // The kind is given per object and returned by classId(), so this one class can stand in for
    // both controls that the canvas looks up by type.
    static vxGraphics create(quint32 id)
    {
        auto *control = new InertControl;
        control->id = id;
        return vxGraphics(control);
    }
    quint32 classId() const override { return id; }
    quint32 id = 0;
};

// The canvas's event at the first move of a drag: the press, then the move.
vCanvasEvent firstMove(const QPointF &press, const QPointF &to)
{
    vCanvasEvent event;
    // The press has to go in before the move: the event then holds the press as its earlier point
    // and the move as its current one.
    event.advance(QPointF(), press, QPointF());
    event.advance(QPointF(), to, QPointF());
    return event;
}

// Two forms of equal size on one row, with 40 points of empty page between x 60 and x 100. A test
// can hit one without the other, start a rubber band between them, or tell from equal tops that
// both moved alike.
struct TwoForms : InputCanvas
{
    TwoForms()
    {
        a = addMesh(QRectF(10, 10, 50, 40), QStringLiteral("form"));
        b = addMesh(QRectF(100, 10, 50, 40), QStringLiteral("other"));
    }
    vxGraphics a;
    vxGraphics b;
};

} // namespace

TEST(SelectionToolInput, ClickSelectsAndShiftClickAdds)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    page.click(page.at({30, 30}));
    EXPECT_EQ(page.selected(), QList<vxGraphics>({page.a}));
    page.click(page.at({120, 30}), Qt::ShiftModifier);
    EXPECT_EQ(page.selected(), QList<vxGraphics>({page.a, page.b}));
    // Shift never removes.
    page.click(page.at({120, 30}), Qt::ShiftModifier);
    EXPECT_EQ(page.selected().size(), 2);
    // Without Shift the click replaces the selection, even on a form that is already part of it:
    // the first form drops out.
    page.click(page.at({120, 30}));
    EXPECT_EQ(page.selected(), QList<vxGraphics>({page.b}));
}

TEST(SelectionToolInput, ClickOnEmptyClosesEditControlsBeforeDeselecting)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    page.click(page.at({30, 30}));
    ASSERT_EQ(page.selected().size(), 1);
    page.canvas->addControl(InertControl::create(AbstractToolData::TransformFrameControl));
    page.canvas->addControl(InertControl::create(AbstractToolData::CurveNodesControl));

    // Below both forms, which end at y 50, so the click hits no object.
    const QPoint empty = page.at({80, 120});
    page.click(empty);
    // The first click takes both controls away together and is used up by that; the selection has
    // to survive it.
    EXPECT_FALSE(page.canvas->hasControl(int(AbstractToolData::TransformFrameControl)));
    EXPECT_FALSE(page.canvas->hasControl(int(AbstractToolData::CurveNodesControl)));
    EXPECT_EQ(page.selected().size(), 1);
    // With no edit control left, the same click now reaches the selection.
    page.click(empty);
    EXPECT_TRUE(page.selected().isEmpty());
}

TEST(SelectionToolInput, DragMovesTheFormAsOneUndoStep)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    const QRectF before = InputCanvas::boundsOf(page.a);
    // The offset is in widget pixels and the view shows a point as two of them, so 60 pixels move
    // the form by 30 points.
    page.drag(page.at({30, 30}), page.at({30, 30}) + QPoint(60, 0));

    const QRectF after = InputCanvas::boundsOf(page.a);
    EXPECT_NEAR(after.left() - before.left(), 30.0, 1e-9);
    EXPECT_NEAR(after.top(), before.top(), 1e-9);
    // The other form was neither grabbed nor selected, so it must stay exactly where it was.
    EXPECT_EQ(InputCanvas::boundsOf(page.b), QRectF(100, 10, 50, 40));
    // The grabbed form moved without being selected.
    EXPECT_TRUE(page.selected().isEmpty());
    QUndoStack *stack = page.canvas->undoStack();
    // The many small moves of one drag end up as a single step, named after the form that was
    // grabbed.
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("translate 'form'"));

    page.canvas->undo();
    const QRectF undone = InputCanvas::boundsOf(page.a);
    EXPECT_NEAR(undone.left(), before.left(), 1e-9);
    // The width is checked as well as the place, so an undo that moved the form back but changed
    // its size would fail.
    EXPECT_NEAR(undone.width(), before.width(), 1e-9);
    page.canvas->redo();
    EXPECT_NEAR(InputCanvas::boundsOf(page.a).left(), before.left() + 30.0, 1e-9);
}

TEST(SelectionToolInput, DraggingASelectedFormMovesTheWholeSelection)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    page.click(page.at({30, 30}));
    page.click(page.at({120, 30}), Qt::ShiftModifier);
    // The drag starts on the second form, yet the first has to follow, since both are selected. 40
    // pixels are 20 points, which takes both tops from 10 to 30.
    page.drag(page.at({120, 30}), page.at({120, 30}) + QPoint(0, 40));
    EXPECT_NEAR(InputCanvas::boundsOf(page.a).top(), 30.0, 1e-9);
    EXPECT_NEAR(InputCanvas::boundsOf(page.b).top(), 30.0, 1e-9);
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    // A drag of the selection gets a general text, where a drag of one unselected form is named
    // after it.
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("translate selected"));
    EXPECT_EQ(page.selected().size(), 2);
}

TEST(SelectionToolInput, RubberBandSelectsWhatItContainsOrWithShiftWhatItTouches)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics c = page.addMesh(QRectF(10, 80, 40, 30));
    page.click(page.at({120, 30}));
    ASSERT_EQ(page.selected(), QList<vxGraphics>({page.b}));

    // Around the first form, half over the third.
    page.drag(page.at({5, 5}), page.at({70, 95}));
    // The band spans x 5 to 70 and y 5 to 95. It holds the first form whole but only the upper
    // part of the third, which runs from y 80 to 110, and the second form, selected until now,
    // lies outside and is dropped.
    EXPECT_EQ(page.selected(), QList<vxGraphics>({page.a}));
    EXPECT_TRUE(page.canvas->controlsOfType(int(SelectionFrameData::ClassId)).isEmpty());

    // The same band with Shift asks for contact instead of containment, so the third form joins;
    // the second is still out of reach at x 100.
    page.drag(page.at({5, 5}), page.at({70, 95}), Qt::ShiftModifier);
    EXPECT_EQ(page.selected(), QList<vxGraphics>({page.a, c}));
    // Changing the selection is not an undoable step.
    EXPECT_EQ(page.canvas->undoStack()->count(), 0);
}

TEST(SelectionToolInput, TheRubberBandIsShownWhileTheButtonIsHeld)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    page.press(page.at({70, 60}));
    page.move(page.at({75, 65}));
    page.move(page.at({90, 100}));
    const QList<TGraphicsBase> frames =
        page.canvas->controlsOfType(int(SelectionFrameData::ClassId));
    ASSERT_EQ(frames.size(), 1);
    // The rectangle is in scene points and runs from the press to the latest move; the move in
    // between leaves no trace in it.
    const QRectF band = SelectionFrameData::frameRect(frames.first());
    EXPECT_EQ(band.topLeft(), QPointF(70, 60));
    EXPECT_EQ(band.bottomRight(), QPointF(90, 100));

    // The outline is drawn one widget pixel wide in the frame colour.
    const QImage frame = page.canvas.grab(QStringLiteral("rubber_band"));
    const int ratio = page.canvas->devicePixelRatio();
    // A point on the band's top edge, halfway between its corners, turned into the image's device
    // pixels.
    const QPoint edge = page.at({80, 60}) * ratio;
    const QColor colour = SelectionFrameData::of(frames.first())->penColor;
    EXPECT_TRUE(near(frame.pixel(edge), colour.rgb(), 40))
        << qPrintable(QColor(frame.pixel(edge)).name());
    // The middle of the band must not have the frame's colour: it is an outline, not a filled
    // area.
    EXPECT_FALSE(near(frame.pixel(page.at({80, 80}) * ratio), colour.rgb(), 40));
    page.release(page.at({90, 100}));
}

TEST(SelectionToolInput, EscapeDuringARubberBandLeavesTheSelectionAlone)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    page.click(page.at({120, 30}));
    page.press(page.at({5, 5}));
    page.move(page.at({10, 10}));
    page.move(page.at({70, 70}));
    // Escape comes while the button is still down, so the move and the release below arrive after
    // the band was given up.
    QTest::keyClick(page.canvas.get(), Qt::Key_Escape);
    EXPECT_TRUE(page.canvas->controlsOfType(int(SelectionFrameData::ClassId)).isEmpty());
    page.move(page.at({80, 80}));
    page.release(page.at({80, 80}));
    // Had the band gone on to 80, 80 it would hold the first form whole and select it in place of
    // the second.
    EXPECT_EQ(page.selected(), QList<vxGraphics>({page.b}));
    EXPECT_EQ(page.canvas->undoStack()->count(), 0);
}

TEST(SelectionToolInput, NoRenderPassRunsOnTheDocumentDuringADrag)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    page.press(page.at({30, 30}));
    page.move(page.at({35, 30}));
    // Workers wait at the door until the drag ends.
    EXPECT_TRUE(DocumentGuard::instance().isHeld());
    page.move(page.at({45, 30}));
    EXPECT_TRUE(DocumentGuard::instance().isHeld());
    // Cleared just before the release, so that a set flag afterwards can come from nothing but the
    // end of the drag.
    vEnvironment::instance()->setRenderAllPending(false);
    page.release(page.at({45, 30}));
    EXPECT_FALSE(DocumentGuard::instance().isHeld());
    // The passes held off are asked for again.
    EXPECT_TRUE(vEnvironment::instance()->renderAllPending());
    // The flag belongs to the shared environment, so it is cleared again for the tests that
    // follow.
    vEnvironment::instance()->setRenderAllPending(false);
}

TEST(SelectionToolInput, GrabbedTemplateMovesItsGroupUnselected)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics mesh = page.addMesh(QRectF(10, 10, 50, 40), QStringLiteral("form"));
    const vxGraphics templ = groupOf(mesh)->childAt(0);
    page.canvas->selectObjects({templ}, true);
    auto *tool = SelectionToolData::of(page.canvas->activeTool());
    ASSERT_TRUE(tool);

    // A drag on an unselected object's template: the template stands for its group.
    page.canvas->unselectAll(true);
    // The event is built by hand and given straight to the tool, because the drag set can be
    // looked at only between the start and the end of a drag.
    const vCanvasEvent event = firstMove(QPointF(30, 30), QPointF(31, 30));
    ASSERT_TRUE(tool->acceptsDrag(event));
    tool->dragStarted(event);
    ASSERT_EQ(groupOf(tool->dragSet())->childCount(), 1);
    // The set holds the mesh group and not the template that was named as selected before, so the
    // strokes move together with their form.
    EXPECT_EQ(groupOf(tool->dragSet())->childAt(0), mesh);
    EXPECT_TRUE(page.selected().isEmpty());
    // A drag started by hand has to be finished by hand; no mouse release will do it.
    tool->dragFinished(event);
}

TEST(SelectionToolInput, DragInsideASelectedSectionMovesEachGroupOnce)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics section = LrSectionData::create(QStringLiteral("layer"));
    {
        // The tree is changed under a hold on the document, which keeps render passes out. The
        // braces end the hold before the meshes are added and the drag takes its own.
        DocumentGuard::Hold hold;
        page.model.as<GraphicsBaseData>()->appendChild(section);
    }
    const vxGraphics a = page.addMesh(QRectF(10, 10, 50, 40), QString(), section);
    const vxGraphics b = page.addMesh(QRectF(100, 10, 50, 40), QString(), section);
    const vxGraphics still = page.addMesh(QRectF(10, 80, 40, 30), QString(), section);
    // This group forbids moving, so the drag has to pass over it although its section is selected.
    StrokesGroupData::fromHandle(still)->enbl_move = false;
    // The first mesh is reachable twice, through its section and by itself.
    page.canvas->selectObjects({section, a}, true);

    page.drag(page.at({30, 30}), page.at({30, 30}) + QPoint(20, 20));
    // 20 pixels are 10 points, so the left edge goes from 10 to 20. Moved once for the section and
    // once for itself, it would end at 30.
    EXPECT_NEAR(InputCanvas::boundsOf(a).left(), 20.0, 1e-9);
    EXPECT_NEAR(InputCanvas::boundsOf(b).left(), 110.0, 1e-9);
    EXPECT_NEAR(InputCanvas::boundsOf(still).left(), 10.0, 1e-9);
    // The section's own transform stays untouched: the groups inside it carry the move, and a
    // moved section would add the offset a second time.
    EXPECT_TRUE(section.as<GraphicsBaseData>()->transform().isIdentity());
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("translate selected"));
}

TEST(SelectionToolInput, ANonEditableCandidateEndsTheDragSet)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics a = page.addMesh(QRectF(10, 10, 50, 40));
    const vxGraphics b = page.addMesh(QRectF(100, 10, 50, 40));
    const vxGraphics c = page.addMesh(QRectF(10, 80, 40, 30));
    page.canvas->selectObjects({a, b, c}, true);
    // The locked object is the middle one of the selection, so the outcome depends on the order in
    // which candidates are taken.
    b->editable = false;
    auto *tool = SelectionToolData::of(page.canvas->activeTool());
    const vCanvasEvent event = firstMove(QPointF(30, 30), QPointF(31, 30));
    ASSERT_TRUE(tool->acceptsDrag(event));
    tool->dragStarted(event);
    // Gathering stops at the locked object instead of skipping it: the third mesh is editable but
    // comes later, so it is left out too.
    EXPECT_EQ(groupOf(tool->dragSet())->childList(), QVector<vxGraphics>({a}));
    tool->dragFinished(event);
}

TEST(SelectionToolInput, AnEmptyDragSetStillRecordsAStep)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics a = page.addMesh(QRectF(10, 10, 50, 40));
    // The only selected group forbids moving, which leaves the drag with nothing to move.
    StrokesGroupData::fromHandle(a)->enbl_move = false;
    page.canvas->selectObjects({a}, true);
    page.drag(page.at({30, 30}), page.at({50, 30}));
    EXPECT_NEAR(InputCanvas::boundsOf(a).left(), 10.0, 1e-9);
    // Nothing moved, yet one step is recorded, so an undo after such a drag is spent on it.
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("translate selected"));
}

TEST(SelectionToolInput, AnObjectThatRecordsNoMovesIsMovedWithoutAStep)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics a = page.addMesh(QRectF(10, 10, 50, 40), QStringLiteral("hidden"));
    // With this flag off the object follows the drag as usual, from 10 to 30 for 40 pixels, but no
    // step is pushed, so undo cannot take the move back.
    a.as<GraphicsBaseData>()->userFlag = false;
    page.drag(page.at({30, 30}), page.at({30, 30}) + QPoint(40, 0));
    EXPECT_NEAR(InputCanvas::boundsOf(a).left(), 30.0, 1e-9);
    EXPECT_EQ(page.canvas->undoStack()->count(), 0);
}

TEST(SelectionToolInput, AModifiedDragShowsTheCloneCursorAndMovesOnly)
{
    TwoForms page;
    ASSERT_TRUE(page.canvas.exposed);
    const QPoint from = page.at({30, 30});
    page.press(from, Qt::AltModifier);
    page.move(from + QPoint(4, 0), Qt::AltModifier);
    const QCursor clone = AbstractToolData::loadCursor("selector_clone_cursor", true, false);
    // The images are compared because the two cursors are loaded separately; equal pixels are what
    // makes them the same cursor here.
    EXPECT_EQ(page.canvas->canvasCursor().pixmap().toImage(), clone.pixmap().toImage());
    page.move(from + QPoint(20, 0), Qt::AltModifier);
    page.release(from + QPoint(20, 0), Qt::AltModifier);
    const QCursor plain = AbstractToolData::loadCursor("selector_cursor", true, false);
    EXPECT_EQ(page.canvas->canvasCursor().pixmap().toImage(), plain.pixmap().toImage());
    // The clone cursor is shown, but no copy is made: the model still has its two forms, and the
    // grabbed one has moved by 10 points.
    EXPECT_EQ(groupOf(page.model)->childCount(), 2);
    EXPECT_NEAR(InputCanvas::boundsOf(page.a).left(), 20.0, 1e-9);
}

} // namespace SelectionToolTestFile
