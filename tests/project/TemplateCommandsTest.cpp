// The template change commands: a new set of templates for several forms, and a change of the
// templates' kind, with their undo and redo.
#include "UndoFixture.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "project/TemplateCommands.h"
#include "project/UndoCommands.h"
#include "templates/CircleStrokesTemplateData.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace TemplateCommandsTestFile {

namespace {

// Returns a list of handles of its own, so one taken before a command still names the old objects
// afterwards. Comparing two such lists checks identity and order, not just equal content.
QList<vxGraphics> childrenOf(const vxGraphics &group)
{
    return groupOf(group)->childList().toList();
}

// The selection is itself a group, and the selected objects are its children.
QList<vxGraphics> selectionOf(const UndoCanvas &canvas)
{
    return groupOf(canvas->selectionGroup(false))->childList().toList();
}

// Opens the template's own fields, such as base_width, for reading. The tests use the result
// without a null check, so pass only handles of strokes templates.
const StrokesTemplateData *templ(const vxGraphics &t)
{
    return StrokesTemplateData::fromHandle(t);
}

} // namespace

TEST(TemplateCommands, ChangeTemplatesGivesEachFormItsOwnCopiesAndUndoBringsBackTheOldObjects)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    // Held for the whole test: after the undo the forms must contain these same objects.
    const QList<vxGraphics> oldA = childrenOf(doc.meshA);
    const QList<vxGraphics> oldB = childrenOf(doc.meshB);
    // Two different kinds, so the check of class ids below also covers the order.
    const QList<vxGraphics> given = {linearTemplate(7.0, 10.0), CircleStrokesTemplateData::create()};
    // A spy counts only the signals sent after it is made, so it has to exist before the command
    // is pushed.
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);

    canvas->pushUndoCommand(new commChangeTemplates(QStringLiteral("change templates"),
                                                    {doc.meshA, doc.meshB}, given, canvas.get()),
                            true);
    EXPECT_EQ(canvas->undoStack()->text(0), QStringLiteral("change templates"));
    // At least one request is what matters; the exact number isn't part of the rule.
    EXPECT_GE(renders.count(), 1);
    const QList<vxGraphics> newA = childrenOf(doc.meshA);
    const QList<vxGraphics> newB = childrenOf(doc.meshB);
    ASSERT_EQ(newA.size(), 2);
    ASSERT_EQ(newB.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Two forms and two templates make four new objects. A copy shared by both forms could
        // have only one parent.
        EXPECT_NE(newA[i], newB[i]) << "each form has its own copy";
        // The templates handed to the command serve as patterns and don't enter a form themselves.
        EXPECT_NE(newA[i], given[i]);
        EXPECT_EQ(newA[i]->classId(), given[i]->classId());
        EXPECT_EQ(base(newA[i])->parent(), doc.meshA);
        EXPECT_EQ(base(newB[i])->parent(), doc.meshB);
    }
    // The -1 is what a missing property would return, so 7.0 shows that the interval was copied
    // along with the object.
    EXPECT_DOUBLE_EQ(newA[0]->doubleProperty(LinearStrokesTemplateData::IntervalId, -1), 7.0);

    canvas->undo();
    EXPECT_EQ(childrenOf(doc.meshA), oldA);
    EXPECT_EQ(childrenOf(doc.meshB), oldB);
    // Being in the child list isn't enough: the parent link must lead back to the form as well.
    for (const vxGraphics &t : oldA)
        EXPECT_EQ(base(t)->parent(), doc.meshA);

    canvas->redo();
    EXPECT_EQ(childrenOf(doc.meshA), newA) << "a redo puts back the copies of the first";
    EXPECT_EQ(childrenOf(doc.meshB), newB);
}

// A command pushed above "change templates" acts on the copies; after both are undone and
// redone, its change must be in the templates the forms hold, not in detached ones.
TEST(TemplateCommands, ACommandAboveChangeTemplatesStillActsOnTheFormsTemplatesAfterRedo)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    canvas->pushUndoCommand(new commChangeTemplates(QStringLiteral("change templates"),
                                                    {doc.meshA}, {linearTemplate(7.0, 10.0)},
                                                    canvas.get()),
                            false);
    // The second command is aimed at this very object, not at whatever the form holds later.
    const vxGraphics copy = childrenOf(doc.meshA).value(0);
    canvas->pushUndoCommand(new commSetProperty(QStringLiteral("edit interval"),
                                                LinearStrokesTemplateData::IntervalId, 11.0,
                                                {copy}, canvas.get()),
                            false);
    // The first undo takes back the interval, the second detaches the copy; the redos then run in
    // the order of the pushes. If the first redo made a fresh copy, the 11.0 would go to the
    // detached one and the form would show 7.0.
    canvas->undo();
    canvas->undo();
    canvas->redo();
    canvas->redo();
    ASSERT_EQ(childrenOf(doc.meshA).size(), 1);
    EXPECT_DOUBLE_EQ(
        childrenOf(doc.meshA)[0]->doubleProperty(LinearStrokesTemplateData::IntervalId, -1), 11.0);
}

TEST(TemplateCommands, ChangeTemplatesEdgeCases)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const QList<vxGraphics> oldA = childrenOf(doc.meshA);
    // No templates: the form is emptied, and the undo gives its templates back.
    canvas->pushUndoCommand(new commChangeTemplates(QStringLiteral("change templates"),
                                                    {doc.meshA, doc.curves}, {}, canvas.get()),
                            false);
    EXPECT_TRUE(childrenOf(doc.meshA).isEmpty());
    // The group is passed in the same list as the form, but it is skipped and keeps its three
    // children.
    EXPECT_EQ(childrenOf(doc.curves).size(), 3) << "a plain group is no strokes group";
    canvas->undo();
    EXPECT_EQ(childrenOf(doc.meshA), oldA);
}

TEST(TemplateCommands, KindChangeKeepsSharedSettingsPositionAndSelectionAndUndoPutsTheOldBack)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const QList<vxGraphics> before = childrenOf(doc.meshA);
    const vxGraphics sampling = before[0];
    const vxGraphics second = before[1];
    // Captions set by hand show after the undo that the old objects came back with their own
    // names.
    second->caption = QStringLiteral("my lines");
    StrokesTemplateData *old = StrokesTemplateData::fromHandle(sampling);
    // These values are set on the old template before the change, and the replacement of another
    // class has to take them over.
    old->base_width = 0.35;
    old->edge_mul = 2.5;
    old->caption = QStringLiteral("sampling");
    // Without a picture here, the comparison further down would hold between two null values and
    // prove nothing.
    ASSERT_TRUE(old->thickness_pict);
    // One object that will be replaced and one that won't, so the test sees both the swap and what
    // stays selected.
    canvas->selectObjects({sampling, doc.meshB}, false);
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::changedTemplate);

    auto *command = new commChangeTypeTemplates(QStringLiteral("change templates"),
                                                {sampling, second}, ClassIds::CircleTemplate,
                                                canvas.get());
    // Asked before the push: the replacements are made when the command is built, and its first
    // run only puts them in.
    ASSERT_TRUE(command->kindMade());
    canvas->pushUndoCommand(command, false);

    const QList<vxGraphics> after = childrenOf(doc.meshA);
    ASSERT_EQ(after.size(), 2);
    // The replacement stands at the index of the old template, since the order of the children
    // must not change.
    const vxGraphics circle = after[0];
    EXPECT_NE(circle, sampling);
    EXPECT_EQ(circle->classId(), ClassIds::CircleTemplate);
    // The caption isn't carried over: it would name the old kind, so the default of the new one is
    // used.
    EXPECT_EQ(circle->caption, defaultCaption(ClassIds::CircleTemplate));
    EXPECT_EQ(base(circle)->parent(), doc.meshA);
    EXPECT_DOUBLE_EQ(templ(circle)->base_width, 0.35);
    EXPECT_DOUBLE_EQ(templ(circle)->edge_mul, 2.5);
    // Written without pictures, the copy takes the old one's pass pictures by reference.
    EXPECT_EQ(templ(circle)->thickness_pict, old->thickness_pict);
    // One signal for each of the two replaced templates.
    EXPECT_EQ(changed.count(), 2);
    // The circle takes the place of the template it replaced, and the form that was selected
    // beside it stays.
    QList<vxGraphics> selected = selectionOf(canvas);
    EXPECT_TRUE(selected.contains(circle));
    EXPECT_TRUE(selected.contains(doc.meshB));
    EXPECT_FALSE(selected.contains(sampling));

    canvas->undo();
    EXPECT_EQ(childrenOf(doc.meshA), before);
    EXPECT_EQ(sampling->caption, QStringLiteral("sampling"));
    EXPECT_EQ(second->caption, QStringLiteral("my lines"));
    EXPECT_EQ(base(sampling)->parent(), doc.meshA);
    // The undo swaps the selection back too; otherwise it would hold a template that is no longer
    // in the document.
    selected = selectionOf(canvas);
    EXPECT_TRUE(selected.contains(sampling));
    EXPECT_FALSE(selected.contains(circle));

    canvas->redo();
    EXPECT_EQ(childrenOf(doc.meshA), after) << "the replacement made once comes back";
}

TEST(TemplateCommands, KindChangeOfAMixedListReplacesOnlyTheOthers)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics circle = CircleStrokesTemplateData::create();
    // The circle comes after the form's linear template, so the list has one template to replace
    // and one that already has the kind.
    base(doc.meshB)->appendChild(circle);
    const vxGraphics linear = childrenOf(doc.meshB)[0];
    auto *command = new commChangeTypeTemplates(QStringLiteral("change templates"),
                                                {linear, circle}, ClassIds::CircleTemplate,
                                                canvas.get());
    EXPECT_EQ(command->replacementCount(), 1);
    canvas->pushUndoCommand(command, false);
    const QList<vxGraphics> now = childrenOf(doc.meshB);
    ASSERT_EQ(now.size(), 2);
    EXPECT_NE(now[0], linear);
    EXPECT_EQ(now[0]->classId(), ClassIds::CircleTemplate);
    // Same object, same place: a template that has the kind already isn't rebuilt.
    EXPECT_EQ(now[1], circle);
}

TEST(TemplateCommands, KindChangeWhenAllHaveTheKindSetsTheSelectionAgainAndRequestsARender)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const QList<vxGraphics> before = childrenOf(doc.meshA);
    canvas->selectObjects({before[1]}, false);
    // Both spies are made after selectObjects, so a signal from that call can't be counted as the
    // command's.
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    QSignalSpy selection(vEnvironment::instance(), &vEnvironment::selectionChanged);
    // The templates are linear already, so there is nothing to replace, yet the push still has to
    // set the selection and ask for a render.
    canvas->pushUndoCommand(new commChangeTypeTemplates(QStringLiteral("change templates"), before,
                                                        ClassIds::LinearTemplate, canvas.get()),
                            false);
    EXPECT_EQ(childrenOf(doc.meshA), before);
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{before[1]});
    EXPECT_GE(renders.count(), 1);
    EXPECT_GE(selection.count(), 1);
}

// Kinds the factory cannot make: the creator learns it and pushes nothing; nothing is touched.
TEST(TemplateCommands, KindChangeToAKindTheFactoryCannotMakeReplacesNothing)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const QList<vxGraphics> before = childrenOf(doc.meshA);
    // FreeMesh is a class the factory knows but not a template, so being able to make an object
    // isn't enough for a kind to be accepted.
    for (quint32 kind : {0u, 0x7fffffffu, ClassIds::FreeMesh, 0x01002400u}) {
        // The count of live objects, taken before the command exists, is the mark to return to.
        const int live = GraphicsData::liveCount();
        {
            // Built on the stack in its own block and never pushed, so it is destroyed before the
            // objects are counted again.
            commChangeTypeTemplates command(QStringLiteral("change templates"), before, kind,
                                            canvas.get());
            EXPECT_FALSE(command.kindMade()) << std::hex << kind;
            EXPECT_EQ(command.replacementCount(), 0);
            // Building the command leaves the form alone, whether the kind can be made or not.
            EXPECT_EQ(childrenOf(doc.meshA), before);
        }
        // What the factory made for a kind that is no template goes with the refusal.
        EXPECT_EQ(GraphicsData::liveCount(), live) << std::hex << kind;
    }
}

} // namespace TemplateCommandsTestFile
