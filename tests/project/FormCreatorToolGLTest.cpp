// The form creator on a shown canvas with the project handler answering the hub's form request:
// real mouse input, results read from the document, the undo stack and the canvas's controls.

#include "ProjectFixture.h"

#include "canvas/CanvasServices.h"
#include "canvas/FormCreatorToolData.h"
#include "model/ObjectFactory.h"
#include "panels/CanvasToolServices.h"
#include "panels/SelectionFrameData.h"
#include "strokes/StrokesGroupData.h"

#include <QUndoStack>

namespace {

GraphicsBaseData *baseOf(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

// A shown canvas at view scale 1 (document points are widget pixels) with the form creator.
struct FormCreatorCanvas : HandlerFixture
{
    // Brings the canvas up in the order the input needs: services, a shown window, the document,
    // the view and last the tool. The window's exposure is only recorded, because a fatal
    // assertion cannot be used in a constructor; a test that depends on it asserts the field.
    explicit FormCreatorCanvas(const vxGraphics &document = fixtureDocument())
    {
        installCanvasServices();
        canvas->resize(420, 320);
        canvas->show();
        exposed = QTest::qWaitForWindowExposed(canvas.get());
        install(document);
        canvas->setViewTransform(QTransform());
        canvas->setToolByType(AbstractToolData::FormCreatorTool);
    }

    QWindow *window() const { return canvas->windowHandle(); }
    // Sends a press, a move to the midpoint, a move to the end and a release, so the tool sees a
    // drag in progress before its last position. From (100, 100) to (300, 200) the middle move is
    // at (200, 150). The moves name no button because none changes its state in them.
    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, (from + to) / 2);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }
    void click(const QPoint &at) { QTest::mouseClick(window(), Qt::LeftButton, {}, at); }

    vxGraphics root() const { return canvas->model(); }
    // New forms are appended, so this is the form just made; a parent without children gives a
    // null handle.
    vxGraphics lastChild(const vxGraphics &parent) const
    {
        const int n = baseOf(parent)->childCount();
        return n ? baseOf(parent)->childAt(n - 1) : vxGraphics();
    }
    QList<vxGraphics> controls() const
    {
        return groupOf(canvas->controlsGroup())->childList().toList();
    }

    bool exposed = false;
};

// An object that is no mesh gives an empty rectangle, so the comparison in the test fails instead
// of following a null pointer.
QRectF formRectOf(const vxGraphics &form)
{
    const FreeMeshData *mesh = FreeMeshData::fromHandle(form);
    return mesh ? mesh->formRect() : QRectF();
}

} // namespace

TEST(FormCreatorTool, ADragMakesAMovableFormOnTheNormalisedRectangleAsOneStep)
{
    struct Case
    {
        QPoint from, to;
    };
    // The second case is dragged from the lower right to the upper left.
    const Case cases[] = {{QPoint(100, 100), QPoint(300, 200)},
                          {QPoint(300, 200), QPoint(100, 100)}};
    for (const Case &c : cases) {
        // A new canvas for each direction keeps the child count, the undo stack and the rubber
        // band of one drag out of the other.
        FormCreatorCanvas page;
        ASSERT_TRUE(page.exposed);
        const int before = baseOf(page.root())->childCount();
        QSignalSpy standard(vEnvironment::instance(), SIGNAL(standartToolRequest()));
        QSignalSpy render(vEnvironment::instance(), SIGNAL(startRender()));

        page.drag(c.from, c.to);

        ASSERT_EQ(baseOf(page.root())->childCount(), before + 1);
        const vxGraphics form = page.lastChild(page.root());
        EXPECT_EQ(formRectOf(form), QRectF(100, 100, 200, 100));
        EXPECT_TRUE(StrokesGroupData::fromHandle(form)->enbl_move);
        // The two moves of the drag only resize the frame; the document changes once, at the end.
        ASSERT_EQ(page.canvas->undoStack()->count(), 1);
        EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("create form"));
        EXPECT_EQ(standard.count(), 1);
        EXPECT_GE(render.count(), 1);
        // The rubber band is gone with the drag.
        EXPECT_FALSE(page.canvas->hasControl(int(SelectionFrameData::ClassId)));
    }
}

TEST(FormCreatorTool, AClickCoversTheSectionsPictureWithAFixedFormAndRequestsARender)
{
    FormCreatorCanvas page;
    vxGraphics picture;
    // The picture is looked up before the click, as its bounds are what the new form must cover.
    ASSERT_TRUE(LrSectionData::sourcePict(page.root(), picture, true));
    QSignalSpy standard(vEnvironment::instance(), SIGNAL(standartToolRequest()));
    QSignalSpy render(vEnvironment::instance(), SIGNAL(startRender()));

    page.click(QPoint(150, 150));

    const vxGraphics form = page.lastChild(page.root());
    ASSERT_TRUE(FreeMeshData::fromHandle(form));
    EXPECT_EQ(formRectOf(form), baseOf(picture)->boundingRect());
    // A click gives a fixed form, while a drag gives a movable one.
    EXPECT_FALSE(StrokesGroupData::fromHandle(form)->enbl_move);
    EXPECT_EQ(standard.count(), 1);
    EXPECT_GE(render.count(), 1);
    // Undo and redo bring back the same fixed form.
    page.canvas->undoStack()->undo();
    // The local handle still names the form after undo, so index -1 shows that it has left the
    // root.
    EXPECT_EQ(baseOf(page.root())->indexOf(form), -1);
    page.canvas->undoStack()->redo();
    EXPECT_NE(baseOf(page.root())->indexOf(form), -1);
    EXPECT_FALSE(StrokesGroupData::fromHandle(form)->enbl_move);
}

// Both ends have x = 120, so the dragged rectangle is 0 wide and 160 high. The handler refuses a
// form without area, so the tool has to put the picture's rectangle in its place. The form is
// still movable because the gesture was a drag, not a click.
TEST(FormCreatorTool, ADragOfNoWidthCoversThePictureWithAMovableForm)
{
    FormCreatorCanvas page;
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(page.root(), picture, true));
    page.drag(QPoint(120, 40), QPoint(120, 200));
    const vxGraphics form = page.lastChild(page.root());
    EXPECT_EQ(formRectOf(form), baseOf(picture)->boundingRect());
    EXPECT_TRUE(StrokesGroupData::fromHandle(form)->enbl_move);
}

TEST(FormCreatorTool, TheFormGoesIntoTheSectionOfASingleSelectionElseIntoTheRoot)
{
    FormCreatorCanvas page;
    // The fixture's root holds a mesh at index 0 and a nested section at index 1, which in turn
    // has a mesh as its first child.
    const vxGraphics nested = baseOf(page.root())->childAt(1);
    ASSERT_TRUE(isSection(nested));
    const vxGraphics nestedMesh = baseOf(nested)->childAt(0);
    const vxGraphics rootMesh = baseOf(page.root())->childAt(0);

    // The mesh is selected, not its section, so the tool has to go from the selected object to the
    // section that holds it.
    page.canvas->selectObjects({nestedMesh}, false);
    page.drag(QPoint(20, 20), QPoint(80, 60));
    EXPECT_EQ(formRectOf(page.lastChild(nested)), QRectF(20, 20, 60, 40));

    // Creating a form also selects it, so the selection left by the first drag has to go before
    // the next case.
    page.canvas->unselectAll(false);
    // Two selected objects in different sections name no single target, so the form falls to the
    // root.
    page.canvas->selectObjects({nestedMesh, rootMesh}, false);
    const int before = baseOf(page.root())->childCount();
    page.drag(QPoint(30, 30), QPoint(90, 70));
    ASSERT_EQ(baseOf(page.root())->childCount(), before + 1);
    EXPECT_EQ(formRectOf(page.lastChild(page.root())), QRectF(30, 30, 60, 40));
}

TEST(FormCreatorTool, ADragFirstRemovesEveryControl)
{
    FormCreatorCanvas page;
    const vxGraphics stale = canvasServices().makeFrame(page.canvas.get());
    baseOf(stale)->fitTo(QRectF(5, 5, 10, 10));
    page.canvas->addControl(stale);

    // The button is held down here, without the drag helper, so that the controls can be read in
    // the middle of the drag.
    QTest::mousePress(page.window(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, page.window(), Qt::NoButton, {}, QPoint(200, 150));
    const QList<vxGraphics> during = page.controls();
    ASSERT_EQ(during.size(), 1);
    // One control alone could still be the old frame; the comparison shows that it is the drag's
    // own.
    EXPECT_NE(during.first(), stale);
    // The frame spans the press and the current position: (100, 100) to (200, 150) is 100 wide and
    // 50 high.
    EXPECT_EQ(baseOf(during.first())->boundingRect(), QRectF(100, 100, 100, 50));
    QTest::mouseRelease(page.window(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(page.controls().isEmpty());
}

TEST(FormCreatorTool, ABrokenOffDragsFrameGoesAtTheNextPress)
{
    FormCreatorCanvas page;
    QTest::mousePress(page.window(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, page.window(), Qt::NoButton, {}, QPoint(200, 150));
    // A second button ends the drag without its finish: no form, the frame stays.
    QTest::mousePress(page.window(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
    QTest::mouseRelease(page.window(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
    // Both buttons are released before the next click, and the late left release must not finish
    // the broken drag: the stack is still empty after it.
    QTest::mouseRelease(page.window(), Qt::LeftButton, {}, QPoint(200, 150));
    ASSERT_EQ(page.canvas->undoStack()->count(), 0);

    page.click(QPoint(150, 150));
    // A click leaves no frame of its own, so a frame found here would be the one from the broken
    // drag.
    EXPECT_FALSE(page.canvas->hasControl(int(SelectionFrameData::ClassId)));
    EXPECT_EQ(page.canvas->undoStack()->count(), 1);
}

TEST(FormCreatorTool, WithoutASourcePictureAClickTakesThePagesPicture)
{
    // No section has a picture of its own: the page's composite picture is the one inherited.
    const vxGraphics document = DocumentData::create(QSizeF(100, 50), 72);
    FormCreatorCanvas page(document);
    page.click(QPoint(60, 60));
    const vxGraphics form = page.lastChild(page.root());
    ASSERT_TRUE(FreeMeshData::fromHandle(form));
    const GraphicsBaseData *composite = baseOf(DocumentData::docPict(document));
    // The picture's bounds are in its own coordinates, so its transform has to be applied before
    // they compare with a form on the page.
    EXPECT_EQ(formRectOf(form), composite->transform().mapRect(composite->boundingRect()));
    // The page is 100 mm wide, so the form must be as wide as 100 mm in points.
    EXPECT_NEAR(formRectOf(form).width(), 100 * DocumentData::PointsPerMm, 1e-6);
}

TEST(FormCreatorTool, WithNeitherPictureNorPageAClickMakesNothing)
{
    // A document as a reader starts it: no page size, no pictures.
    const vxGraphics document = DocumentData::create(QSizeF(-1, -1), 72);
    FormCreatorCanvas page(document);
    QSignalSpy standard(vEnvironment::instance(), SIGNAL(standartToolRequest()));
    const int before = baseOf(page.root())->childCount();
    page.click(QPoint(60, 60));
    EXPECT_EQ(baseOf(page.root())->childCount(), before);
    EXPECT_EQ(page.canvas->undoStack()->count(), 0);
    // Without a form there is no request for the standard tool either, unlike after a click or
    // drag that makes one.
    EXPECT_EQ(standard.count(), 0);
}

TEST(FormCreatorTool, DragsFarOutsideThePageStayBounded)
{
    FormCreatorCanvas page;
    // Far outside the page, through the canvas's own input: the form is made where dragged.
    page.canvas->setViewTransform(QTransform(0.001, 0, 0, 0.001, 0, 0));
    // At a scale of 0.001 one pixel is 1000 points: the drag starts at 400 / 0.001 = 400000 and
    // its 10 pixels span 10000 points.
    page.drag(QPoint(400, 300), QPoint(410, 310));
    const QRectF far = formRectOf(page.lastChild(page.root()));
    // The tolerance of one point is a thousandth of a pixel at this scale and absorbs rounding
    // from inverting the view.
    EXPECT_NEAR(far.width(), 10000.0, 1.0);
    EXPECT_NEAR(far.left(), 400000.0, 1.0);
    EXPECT_EQ(page.canvas->undoStack()->count(), 1);
}
