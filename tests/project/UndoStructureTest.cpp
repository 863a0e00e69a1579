/*
 * Exercises the undo steps that change the object tree: adding, deleting, grouping, ungrouping and
 * reordering. The tests build a fresh canvas, push a step through it and check child order, parent
 * links or selection, in most cases again after undo. The helpers caption the children of a
 * section with their starting index, so a string such as "0,1,4" shows at once which objects are
 * left and in what order. The last two tests compare the count of live objects instead, to show
 * that a dropped history lets go of what it held.
 */
#include "UndoFixture.h"

#include "project/UndoCommands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace UndoStructureTestFile {

namespace {

// The selection is read as the children of the selection group, in that group's order, so
// comparing it with a list checks order as well as content.
QList<vxGraphics> selectionOf(const UndoCanvas &canvas)
{
    return groupOf(canvas->selectionGroup(false))->childList().toList();
}

// Returns a list of its own, which keeps its content while the tree changes; the ungroup test
// relies on that to compare the model with its state before the step.
QList<vxGraphics> childrenOf(const vxGraphics &group)
{
    return groupOf(group)->childList().toList();
}

// A section under the model holding n plain groups captioned "0", "1", ...
QList<vxGraphics> sectionWith(const UndoCanvas &canvas, int n, vxGraphics &section)
{
    section = namedSection(QStringLiteral("s"));
    QList<vxGraphics> children;
    for (int i = 0; i < n; ++i) {
        const vxGraphics child = StrokesGroupData::create();
        child->caption = QString::number(i);
        base(section)->appendChild(child);
        children.append(child);
    }
    // The section is attached directly and not by a pushed command, so an undo in a test reverts
    // the test's own step and leaves the section in place.
    base(canvas.model())->appendChild(section);
    return children;
}

QString captions(const vxGraphics &group)
{
    QStringList out;
    for (const vxGraphics &c : childrenOf(group))
        out << c->caption;
    return out.join(QLatin1Char(','));
}

// A form with a template added to the model by a step: its children and edges point back at it.
vxGraphics addFormByAStep(const UndoCanvas &canvas, const UndoDocument &doc)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 20, 20));
    // The template goes in before the push, so the one step carries the form and its template
    // together.
    base(mesh)->appendChild(linearTemplate(3, 0));
    canvas->pushUndoCommand(
        new commAddToModel(QStringLiteral("Create Form"), doc.model, mesh, canvas.get()), false);
    return mesh;
}

} // namespace

TEST(UndoStructure, AddAppendsAtMinusOneOrPastTheEndAndPutsTemplatesInTheirForm)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const int count = groupOf(doc.model)->childCount();
    // The count was taken before the loop. By the second round the model has one object more, and
    // count + 5 still lies past the end.
    for (int index : {-1, count + 5}) {
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 4, 4));
        canvas->pushUndoCommand(
            new commAddToModel(QStringLiteral("Create Form"), index, doc.model, mesh, canvas.get()),
            false);
        EXPECT_EQ(childrenOf(doc.model).last(), mesh) << index;
        EXPECT_EQ(base(mesh)->parent(), doc.model);
    }
    // Given a template of the form as the parent, a new template ends in the form.
    const vxGraphics templ = linearTemplate(2, 0);
    // The parent passed is the template at index 0 of meshB. The checks below show that the step
    // takes the form around it as the real parent.
    canvas->pushUndoCommand(new commAddToModel(QStringLiteral("Add Linear"),
                                               groupOf(doc.meshB)->childAt(0), templ, canvas.get()),
                            false);
    EXPECT_EQ(base(templ)->parent(), doc.meshB);
    EXPECT_EQ(childrenOf(doc.meshB).last(), templ);

    canvas->addControl(GraphicsGroupData::create());
    // Selects a form the last step did not touch, so the empty selection checked after the undo
    // cannot be left over from an already empty one.
    canvas->selectObjects({doc.meshA}, false);
    canvas->undoStack()->undo();
    EXPECT_FALSE(childrenOf(doc.meshB).contains(templ));
    EXPECT_TRUE(selectionOf(canvas).isEmpty());
}

// "Fourth" counts from zero: with 2 and 3 gone from 0,1,2,3,4, the selection goes to the object
// captioned "4", which has moved up to index 2 where the first deleted one stood.
TEST(UndoStructure, DeletingTwoOfFiveSelectsTheFormerFourth)
{
    UndoCanvas canvas;
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 5, section);
    canvas->selectObjects({children[2], children[3]}, false);
    auto *command = new commDelete(QStringLiteral("delete selected"), canvas->selectionGroup(false),
                                   canvas.get());
    ASSERT_FALSE(command->isEmpty());
    canvas->pushUndoCommand(command, true);
    EXPECT_EQ(captions(section), QStringLiteral("0,1,4"));
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{children[4]});

    canvas->undo();
    EXPECT_EQ(captions(section), QStringLiteral("0,1,2,3,4"));
    EXPECT_EQ(selectionOf(canvas), (QList<vxGraphics>{children[2], children[3]}));
}

TEST(UndoStructure, DeleteUndoPutsBackObjectsSelectedInAnyOrder)
{
    UndoCanvas canvas;
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 4, section);
    // The selection lists d before b: undone in list order at the recorded indexes this would
    // give a,d,b,c... the undo puts each back where it stood.
    canvas->selectObjects({children[3], children[1]}, false);
    canvas->pushUndoCommand(new commDelete(QStringLiteral("delete selected"),
                                           canvas->selectionGroup(false), canvas.get()),
                            true);
    EXPECT_EQ(captions(section), QStringLiteral("0,2"));
    // Order matters here: from 0,2, putting 1 back at index 1 gives 0,1,2, and index 3 is then the
    // end of the list. Starting with 3 would ask for index 3 in a list of two.
    canvas->undo();
    EXPECT_EQ(captions(section), QStringLiteral("0,1,2,3"));
}

// Follows the selection when no sibling is left to take it: first it goes up to the parent
// section, then, once the section itself is deleted from the model, unselectAll is emitted with
// true.
TEST(UndoStructure, DeletingTheOnlyChildSelectsItsSectionAndTheLastTopObjectsUnselectAll)
{
    UndoCanvas canvas;
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 1, section);
    canvas->selectObjects({children[0]}, false);
    canvas->pushUndoCommand(
        new commDelete(QStringLiteral("delete '0'"), canvas->selectionGroup(false), canvas.get()),
        true);
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{section});

    // Created after the first deletion, so the single signal expected below belongs to the
    // selection and deletion of the section.
    QSignalSpy unselect(vEnvironment::instance(), &vEnvironment::unselectAll);
    canvas->selectObjects({section}, false);
    canvas->pushUndoCommand(
        new commDelete(QStringLiteral("delete 's'"), canvas->selectionGroup(false), canvas.get()),
        true);
    // Has to stop the test on failure, because the next line reads the first recorded signal.
    ASSERT_EQ(unselect.count(), 1);
    EXPECT_EQ(unselect.at(0).at(0).toBool(), true);
}

// The objects are given as 3, 1, yet the layer takes index 1, the place of the foremost, and holds
// them in tree order as 1, 3. Undo has to restore the parent links too, not just the list.
TEST(UndoStructure, GroupingMakesALayerWhereTheObjectsStoodAndUndoRestoresTheList)
{
    UndoCanvas canvas;
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 5, section);
    auto *command =
        new commGroupObjects(QStringLiteral("Group"), {children[3], children[1]}, canvas.get());
    // This handle lets the layer be examined after the undo, when it no longer has a parent.
    const vxGraphics layer = command->layer();
    canvas->pushUndoCommand(command, true);
    EXPECT_EQ(layer->caption, QStringLiteral("Layer"));
    EXPECT_EQ(layer->classId(), 0x01000182u);
    EXPECT_EQ(childrenOf(section),
              (QList<vxGraphics>{children[0], layer, children[2], children[4]}));
    EXPECT_EQ(childrenOf(layer), (QList<vxGraphics>{children[1], children[3]}));
    EXPECT_EQ(base(children[1])->parent(), layer);
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{layer});

    canvas->undo();
    EXPECT_EQ(captions(section), QStringLiteral("0,1,2,3,4"));
    EXPECT_EQ(base(children[3])->parent(), section);
    EXPECT_FALSE(base(layer)->parent());
    EXPECT_EQ(selectionOf(canvas).size(), 2);
}

TEST(UndoStructure, GroupingLeavesOutObjectsWhoseParentIsSelected)
{
    UndoCanvas canvas;
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 2, section);
    // The flag is set just while the command is constructed and cleared before the push, so the
    // choice of objects to leave out is made in the constructor. Both children drop out and the
    // layer stays empty.
    section->selected = true;
    auto *command =
        new commGroupObjects(QStringLiteral("Group"), {children[0], children[1]}, canvas.get());
    section->selected = false;
    canvas->pushUndoCommand(command, true);
    EXPECT_EQ(captions(section), QStringLiteral("0,1"));
    EXPECT_EQ(groupOf(command->layer())->childCount(), 0);
}

TEST(UndoStructure, UngroupMovesTheChildrenToTheEndAndUndoPutsTheLayerBack)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 3, section);
    // sectionWith appended the section last, where children moved to the end would look the same
    // as children left in the section's place. At index 1 the two differ, and undo has a definite
    // place to restore.
    base(doc.model)->removeChild(section);
    base(doc.model)->insertChild(1, section);
    const QList<vxGraphics> before = childrenOf(doc.model);
    canvas->pushUndoCommand(
        new commUngroupObjects(QStringLiteral("Ungroup"), section, canvas.get()), true);
    QList<vxGraphics> expected = before;
    expected.removeOne(section);
    expected += children;
    EXPECT_EQ(childrenOf(doc.model), expected);
    EXPECT_EQ(selectionOf(canvas), children);
    canvas->undo();
    EXPECT_EQ(childrenOf(doc.model), before);
    EXPECT_EQ(childrenOf(section), children);
    EXPECT_EQ(base(children[2])->parent(), section);
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{section});
}

TEST(UndoStructure, ReorderPositionsCountFromTheEnd)
{
    const struct
    {
        // The results fit a gap at index n - position, counted with the moved object still in the
        // list. For n = 5 and k = 2, position 1 gives gap 4, before "4", and position 4 gives gap
        // 1, before "1". Gaps 2 and 3 touch the object itself, which is why a move by one place
        // has to skip them.
        int position;
        const char *result;
    } cases[] = {
        {0, "0,1,3,4,2"},         // appended
        {5, "2,0,1,3,4"},         // the child count: first
        {5 - 2 - 2, "0,1,3,2,4"}, // n - k - 2: one place towards the end
        {5 - 2 + 1, "0,2,1,3,4"}, // n - k + 1: one place towards the start
    };
    for (const auto &c : cases) {
        UndoCanvas canvas;
        vxGraphics section;
        const QList<vxGraphics> children = sectionWith(canvas, 5, section);
        canvas->pushUndoCommand(new commReorderObjects(QStringLiteral("Bring Forward"), section,
                                                       {children[2]}, c.position, canvas.get()),
                                true);
        EXPECT_EQ(captions(section), QString::fromLatin1(c.result)) << c.position;
        canvas->undo();
        EXPECT_EQ(captions(section), QStringLiteral("0,1,2,3,4")) << c.position;
    }
}

TEST(UndoStructure, ReorderUndoRestoresAListGivenOutOfIndexOrder)
{
    UndoCanvas canvas;
    vxGraphics section;
    const QList<vxGraphics> children = sectionWith(canvas, 4, section);
    // Position 4 equals the child count, so both go to the front. They keep the order given, 2
    // before 0, unlike grouping, which goes by tree order.
    canvas->pushUndoCommand(new commReorderObjects(QStringLiteral("Send to Back"), section,
                                                   {children[2], children[0]}, 4, canvas.get()),
                            true);
    EXPECT_EQ(captions(section), QStringLiteral("2,0,1,3")) << "list order kept";
    canvas->undo();
    EXPECT_EQ(captions(section), QStringLiteral("0,1,2,3"));
}

TEST(UndoStructure, ReorderInvalidatesOnlyUnlockedGroupsItMeets)
{
    UndoCanvas canvas;
    vxGraphics section = namedSection(QStringLiteral("s"));
    base(canvas.model())->appendChild(section);
    auto formAt = [&](const QRectF &rect) {
        const vxGraphics mesh = FreeMeshData::create(rect);
        base(mesh)->appendChild(linearTemplate(3, 0));
        base(section)->appendChild(mesh);
        return mesh;
    };
    // near and locked share one rectangle, which contains that of moved, so the lock is all that
    // sets them apart; far starts at 500 and does not meet it.
    const vxGraphics near = formAt(QRectF(0, 0, 20, 20));
    const vxGraphics locked = formAt(QRectF(0, 0, 20, 20));
    const vxGraphics far = formAt(QRectF(500, 500, 20, 20));
    const vxGraphics moved = formAt(QRectF(5, 5, 10, 10));
    locked->locked = true;
    // Runs before the flags are cleared, so that nothing it marks can be mistaken for an effect of
    // the reorder.
    canvas->validateObjects();
    auto dirty = [](const vxGraphics &mesh) {
        return static_cast<StrokesTemplateData *>(groupOf(mesh)->childAt(0).data())->needsRender();
    };
    // What a render would leave: nothing pending.
    for (const vxGraphics &mesh : {near, locked, far, moved}) {
        auto *t = static_cast<StrokesTemplateData *>(groupOf(mesh)->childAt(0).data());
        t->baseDirty = t->basreliefDirty = t->continuityDirty = t->thicknessDirty = t->colorDirty =
            false;
    }
    // moved was appended last and position 0 means the end, so the list order stays as it is; near
    // is expected to be invalidated even so.
    canvas->pushUndoCommand(
        new commReorderObjects(QStringLiteral("Bring to Front"), section, {moved}, 0, canvas.get()),
        true);
    EXPECT_TRUE(dirty(near));
    EXPECT_FALSE(dirty(locked));
    EXPECT_FALSE(dirty(far));
}

TEST(UndoStructure, ObjectsOnlyDiscardedStepsHeldAreFreed)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const int live = GraphicsData::liveCount();
    {
        // The handle lives in an inner block, so that after it the test itself no longer keeps the
        // form alive.
        const vxGraphics mesh = addFormByAStep(canvas, doc);
        canvas->pushUndoCommand(new commChangeTransformation(QStringLiteral("Edit X"), mesh,
                                                             QTransform::fromTranslate(2, 0),
                                                             canvas.get()),
                                true);
        // Recorded before the template is removed directly on the next line, so that the undo has
        // the earlier state to return to.
        storeUndoData(canvas.get(), QStringLiteral("Edit break"), 10, {mesh});
        base(mesh)->removeChild(groupOf(mesh)->childAt(0));
    }
    canvas->undo();
    canvas->undo();
    canvas->undo();
    // The undone steps must still hold the form for a redo; without this check the final count
    // could match for the wrong reason.
    ASSERT_GT(GraphicsData::liveCount(), live);
    // A new step discards the undone ones, and with them the form and its template.
    pushPropertyEdit(canvas.get(), LinearStrokesTemplateData::IntervalId, 3.0,
                     {groupOf(doc.group)->childAt(0)});
    EXPECT_EQ(GraphicsData::liveCount(), live);
}

// The grouping step keeps the structure of the whole tree as it was made, the form another step
// added included; a history cleared from its first step on frees that form all the same.
TEST(UndoStructure, AFormAGroupingStepSawIsFreedWithAClearedHistory)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const int live = GraphicsData::liveCount();
    {
        addFormByAStep(canvas, doc);
        // Groups meshB and not the new form, so this step knows the form just through the tree
        // structure it keeps.
        canvas->pushUndoCommand(
            new commGroupObjects(QStringLiteral("Group"), {doc.meshB}, canvas.get()), false);
    }
    // Both steps are undone first, which takes the form out of the model and leaves the history as
    // its holder when the stack is cleared.
    canvas->undo();
    canvas->undo();
    ASSERT_GT(GraphicsData::liveCount(), live);
    canvas->undoStack()->clear();
    EXPECT_EQ(GraphicsData::liveCount(), live);
}

} // namespace UndoStructureTestFile
