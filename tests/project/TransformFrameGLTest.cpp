// The Transform action's frame: shown by the project handler on the top-level selection, never
// on the model, once per canvas; and a pending change that an export meets is committed first.

#include "../canvas/InputFixture.h"

#include "project/TransformControlData.h"
#include "project/vProjectHandler.h"

#include <QUndoStack>

namespace {

constexpr int FrameControl = int(AbstractToolData::TransformFrameControl);

struct TransformPage : InputCanvas
{
    TransformPage() : InputCanvas(QSize(520, 380))
    {
        handler = std::make_unique<vProjectHandler>(canvas.get());
        // With scale 1 and a shift of 20, page point (300, 150) lies at canvas point (320, 170),
        // and a drag of 50 pixels covers 50 page units.
        canvas->setViewTransform(QTransform(1, 0, 0, 1, 20, 20));
        form = addMesh(QRectF(100, 100, 200, 100), QStringLiteral("Form"));
    }
    // The controls go while the handler still exists: as a member of this struct it is destroyed
    // after this body runs, but before the base class.
    ~TransformPage() { canvas->clearControls(); }

    // Null means that no frame is on the canvas; with several, only the first is returned, so the
    // test for a single frame counts the controls itself.
    TransformControlData *frame() const
    {
        const QList<TGraphicsBase> list = canvas->controlsOfType(FrameControl);
        return list.isEmpty() ? nullptr : TransformControlData::of(list.first());
    }

    std::unique_ptr<vProjectHandler> handler;
    vxGraphics form;
};

} // namespace

TEST(TransformFrameAction, ShowsTheFrameOnTheSelectionOnlyOnce)
{
    TransformPage page;
    page.handler->showTransformControl(true);
    EXPECT_EQ(page.frame(), nullptr) << "nothing selected";

    page.canvas->selectObjects({page.model}, false);
    page.handler->showTransformControl(true);
    EXPECT_EQ(page.frame(), nullptr) << "never on the model";

    page.canvas->selectObjects({page.form}, false);
    page.handler->showTransformControl(true);
    ASSERT_NE(page.frame(), nullptr);
    EXPECT_TRUE(page.frame()->visible);
    EXPECT_EQ(page.frame()->frame().topLeft, QPointF(100, 100));
    EXPECT_EQ(page.frame()->frame().bottomRight, QPointF(300, 200));
    EXPECT_EQ(AbstractToolData::of(page.canvas->activeTool())->classId(),
              quint32(AbstractToolData::SelectionTool));
    page.handler->showTransformControl(true);
    EXPECT_EQ(page.canvas->controlsOfType(FrameControl).size(), 1);
}

TEST(TransformFrameAction, TurningTheActionOffCommitsThePendingChange)
{
    TransformPage page;
    page.canvas->selectObjects({page.form}, false);
    page.handler->showTransformControl(true);
    ASSERT_NE(page.frame(), nullptr);
    // The middle of the form's right edge. Dragging it by 50 takes that edge from x = 300 to 350,
    // the value checked at the end.
    const QPoint handle = page.at({300, 150});
    page.move(handle);
    page.drag(handle, handle + QPoint(50, 0));
    ASSERT_TRUE(page.frame()->hasPendingTransform());

    // The drag has only left a change pending; switching the frame off is what turns it into the
    // single undo step. The step's text is in lower case, so the caption "Form" appears in it as
    // "form".
    page.handler->showTransformControl(false);
    EXPECT_FALSE(page.frame()->hasPendingTransform());
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("scale 'form'"));
    EXPECT_NEAR(InputCanvas::boundsOf(page.form).right(), 350, 1e-6);
}
