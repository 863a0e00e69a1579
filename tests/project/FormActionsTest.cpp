/*
 * Calls the project handler directly to create forms, layers and templates, and once goes through
 * the hub's form request, then reads the outcome from the document tree, the selection and the
 * undo stack. Every test, and every row of the template table, installs the fixture document on a
 * canvas of its own, so the undo stack starts empty and text(0) names the step under test. Where a
 * call is refused, a null handle and an empty stack are expected.
 */
#include "ProjectFixture.h"

#include "model/ClassIds.h"
#include "strokes/StrokesGroupData.h"

#include <QUndoStack>

namespace {

GraphicsBaseData *baseOf(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

QList<vxGraphics> selected(vGLWidget &canvas)
{
    // A canvas without a selection group gives an empty list, so callers can compare the result
    // without a null check.
    const vxGraphics group = canvas.selectionGroup(true);
    return group ? groupOf(group)->childList().toList() : QList<vxGraphics>();
}

} // namespace

TEST(FormActions, CreateFormIsOneStepWithAnOffMaskOverTheFormAndOneLinearTemplate)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics root = f.canvas->model();
    // Taken before the form is made: it is the count that undo must restore and also the index
    // where the form must reappear.
    const int children = baseOf(root)->childCount();
    QSignalSpy added(vEnvironment::instance(), SIGNAL(itemsAdded()));

    // Dragged from the lower right to the upper left: the same form as the other way round.
    const vxGraphics form =
        f.handler->createForm(root, QRectF(QPointF(300, 200), QPointF(100, 100)), true, false);
    ASSERT_TRUE(form);
    StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);
    ASSERT_TRUE(strokes);
    // The given rectangle has width -200 and height -100; normalised it starts at (100, 100) and
    // measures 200 by 100.
    EXPECT_EQ(FreeMeshData::fromHandle(form)->formRect(), QRectF(100, 100, 200, 100));
    EXPECT_FALSE(strokes->mask_enabled);
    EXPECT_FALSE(strokes->is_transparent);
    EXPECT_FALSE(strokes->enbl_move);
    ASSERT_TRUE(strokes->maskCurvesGroup);
    ASSERT_EQ(groupOf(strokes->maskCurvesGroup)->childCount(), 1);
    // toRect rounds to whole points, so small floating-point differences in the curve's bounds do
    // not count.
    EXPECT_EQ(baseOf(groupOf(strokes->maskCurvesGroup)->childAt(0))->boundingRect().toRect(),
              QRect(100, 100, 200, 100));
    ASSERT_EQ(baseOf(form)->childCount(), 1);
    EXPECT_EQ(baseOf(form)->childAt(0)->classId(), LinearStrokesTemplateData().classId());

    EXPECT_EQ(baseOf(form)->parent(), root);
    EXPECT_EQ(selected(*f.canvas), QList<vxGraphics>({form}));
    EXPECT_EQ(added.count(), 1);
    QUndoStack *stack = f.canvas->undoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("create form"));

    stack->undo();
    EXPECT_EQ(baseOf(root)->childCount(), children);
    EXPECT_EQ(baseOf(root)->indexOf(form), -1);
    stack->redo();
    // With n children before the step, the old ones hold indexes 0 to n - 1, so index n means redo
    // puts the form at the end again.
    EXPECT_EQ(baseOf(root)->indexOf(form), children);
}

TEST(FormActions, FormsWithoutAreaOrParentAreRefusedWithoutAStep)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics root = f.canvas->model();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No width, no height, a position that is not a number and an endless width, each with its
    // other values sound.
    const QRectF refused[] = {QRectF(10, 10, 0, 50), QRectF(10, 10, 50, 0),
                              QRectF(nan, 10, 50, 50), QRectF(10, 10, qInf(), 50)};
    for (const QRectF &rect : refused)
        EXPECT_FALSE(f.handler->createForm(root, rect, true, true)) << rect.width();
    // The rectangle is sound here, so only the null parent can be the cause of the refusal.
    EXPECT_FALSE(f.handler->createForm(vxGraphics(), QRectF(0, 0, 10, 10), true, true));
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
}

TEST(FormActions, TheHubsFormRequestHandsTheNewFormBack)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics root = f.canvas->model();
    vxGraphics out;
    // The answer comes back through the last argument, so the receiver must have filled it by the
    // time emit returns.
    emit vEnvironment::instance()->createFormRequested(root, QRectF(0, 0, 40, 30), false, out);
    ASSERT_TRUE(out);
    EXPECT_TRUE(StrokesGroupData::fromHandle(out)->enbl_move);
    EXPECT_EQ(baseOf(out)->parent(), root);
}

TEST(FormActions, CreateLayerAppendsAnUnselectedSection)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics root = f.canvas->model();
    const vxGraphics layer = f.handler->createLayer(root);
    ASSERT_TRUE(layer);
    // Compared with the whole mask, since a non-zero result would also accept a class that shares
    // only some of the family's bits.
    EXPECT_EQ((layer->classId() & ClassIds::SectionFamily), ClassIds::SectionFamily);
    EXPECT_EQ(baseOf(root)->indexOf(layer), baseOf(root)->childCount() - 1);
    // Unlike a new form, which becomes the selection, a new layer leaves it alone.
    EXPECT_FALSE(selected(*f.canvas).contains(layer));
    EXPECT_EQ(f.canvas->undoStack()->text(0), QStringLiteral("create layer"));
}

// The new template takes the index of the selected one's predecessor, but never goes below 0: with
// index 2 selected it lands at 1, with 1 or 0 selected at 0.
TEST(FormActions, AddTemplateGoesFirstOrInFrontOfTheSelectedTemplatesPredecessor)
{
    struct Case
    {
        const char *name;
        int selectedIndex; // -1: the form itself
        int expectedIndex;
    };
    const Case cases[] = {
        {"form selected", -1, 0},
        {"first template selected", 0, 0},
        {"second template selected", 1, 0},
        {"third template selected", 2, 1},
    };
    for (const Case &c : cases) {
        HandlerFixture f;
        f.install(fixtureDocument());
        const vxGraphics form = baseOf(f.canvas->model())->childAt(0);
        // The fixture's form holds two templates; a third is needed for the one row whose expected
        // index is not 0.
        baseOf(form)->appendChild(LinearStrokesTemplateData::create());
        ASSERT_EQ(baseOf(form)->childCount(), 3) << c.name;
        QSignalSpy render(vEnvironment::instance(), SIGNAL(startRender()));

        const vxGraphics target = c.selectedIndex < 0 ? form : baseOf(form)->childAt(c.selectedIndex);
        const vxGraphics added = f.handler->addTemplate(target);
        ASSERT_TRUE(added) << c.name;
        EXPECT_EQ(baseOf(form)->indexOf(added), c.expectedIndex) << c.name;
        EXPECT_EQ(selected(*f.canvas), QList<vxGraphics>({added})) << c.name;
        // The history shows its texts in lower case.
        EXPECT_EQ(f.canvas->undoStack()->text(0),
                  QStringLiteral("add %1").arg(GraphicsData::captionOf(added).toLower()))
            << c.name;
        // At least one, because the number of render requests is not part of the rule.
        EXPECT_GE(render.count(), 1) << c.name;
        f.canvas->undoStack()->undo();
        EXPECT_EQ(baseOf(form)->childCount(), 3) << c.name;
    }
}

TEST(FormActions, AddTemplateToWhatHoldsNoTemplatesChangesNothing)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    // The root takes forms and sections but is no form itself, so it is refused as a target.
    EXPECT_FALSE(f.handler->addTemplate(f.canvas->model()));
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
}
