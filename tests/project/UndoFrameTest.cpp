/*
 * Pushes undo commands on a canvas and checks what push, undo and redo leave behind: property
 * values, selection, signals, captions and curve nodes. Each test makes an UndoCanvas and then an
 * UndoDocument on it. Commands such as commSetProperty and the transforms make their change when
 * pushed, whereas storeUndoData records the objects first and the test edits them afterwards.
 * Macros are built by giving child commands the macro as parent and are pushed once, as a whole.
 */
#include "UndoFixture.h"

#include "project/UndoCommands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace UndoFrameTestFile {

namespace {

// Returns a plain list, so a test can compare the selection with ==, which also compares the
// order.
QList<vxGraphics> selectionOf(const UndoCanvas &canvas)
{
    return groupOf(canvas->selectionGroup(false))->childList().toList();
}

// Which template this is depends on the order in UndoDocument: the one with interval 4.0 in
// doc.group, the one sampling a picture in doc.meshA.
vxGraphics firstTemplate(const vxGraphics &group)
{
    return groupOf(group)->childAt(0);
}

} // namespace

TEST(UndoFrame, PushLowerCasesTheTextAndNothingMerges)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics templ = firstTemplate(doc.group);
    // Two edits of the same property on the same object are the likeliest to merge, as QUndoStack
    // offers a merge to neighbouring commands with equal ids. The count of 3 below shows that each
    // push kept its own step.
    for (double value : {5.0, 7.0}) {
        canvas->pushUndoCommand(new commSetProperty(QStringLiteral("Edit Interval"),
                                                    LinearStrokesTemplateData::IntervalId, value,
                                                    {templ}, canvas.get()),
                                false);
    }
    canvas->pushUndoCommand(new commAddToModel(QStringLiteral("Create Form"), doc.model,
                                               FreeMeshData::create(QRectF(0, 0, 10, 10)),
                                               canvas.get()),
                            false);
    QUndoStack *stack = canvas->undoStack();
    ASSERT_EQ(stack->count(), 3);
    EXPECT_EQ(stack->text(0), QStringLiteral("edit interval"));
    EXPECT_EQ(stack->text(1), QStringLiteral("edit interval"));
    EXPECT_EQ(stack->text(2), QStringLiteral("create form"));
    EXPECT_TRUE(canvas->isModified());
}

// The commands are constructed but not pushed, so none of them is carried out and the unique_ptr
// keeps ownership. Ids need not be unique: grouping and reordering share 1. commEditProperties
// reports the id it was given, and -1 is QUndoCommand's own default, which rules out merging.
TEST(UndoFrame, IdsFollowTheTableOfCommands)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const QList<vxGraphics> one{doc.meshB};
    const struct
    {
        std::unique_ptr<QUndoCommand> command;
        int id;
    } cases[] = {
        {std::make_unique<commGroupObjects>("", one, canvas.get()), 1},
        {std::make_unique<commReorderObjects>("", doc.model, one, 0, canvas.get()), 1},
        {std::make_unique<commUngroupObjects>("", doc.inner, canvas.get()), 2},
        {std::make_unique<commDelete>("", canvas->selectionGroup(false), canvas.get()), 3},
        {std::make_unique<commAddToModel>("", doc.model, doc.meshB, canvas.get()), 4},
        {std::make_unique<commChangeTransformation>("", one, QTransform(), canvas.get()), 25},
        {std::make_unique<commSetProperty>("", 1u, 1.0, one, canvas.get()), 27},
        {std::make_unique<commChangeSourcePict>("", doc.inner, doc.other, canvas.get()), 30},
        {std::make_unique<commChangeObject>("", doc.meshB, canvas.get()), 38},
        {std::make_unique<commEditProperties>("", 15, one, canvas.get()), 15},
        {std::make_unique<commApplyTransform>("", one, QTransform(), canvas.get()), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.command->id(), c.id) << c.command->text().toStdString();
}

TEST(UndoFrame, SetPropertyRestoresSelectionsByItsRules)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics templ = firstTemplate(doc.group);
    // Selected before the command is made, the group is the selection that undo and redo must
    // return to, although the command edits only the template in it.
    canvas->selectObjects({doc.group}, false);
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    QSignalSpy announced(vEnvironment::instance(), &vEnvironment::selectionGroupChanged);

    canvas->pushUndoCommand(new commSetProperty(QStringLiteral("edit interval"),
                                                LinearStrokesTemplateData::IntervalId, 9.0, {templ},
                                                canvas.get()),
                            false);
    EXPECT_EQ(templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0), 9.0);
    EXPECT_EQ(renders.count(), 1);
    EXPECT_EQ(announced.count(), 0) << "the first redo leaves the selection alone";

    // Moves the selection away, so that undo has something to restore. The selectObjects calls in
    // this test add nothing to the announced count; its single signal comes from undo.
    canvas->selectObjects({doc.meshB}, false);
    canvas->undoStack()->undo();
    EXPECT_EQ(templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0), 4.0);
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{doc.group});
    EXPECT_EQ(announced.count(), 1) << "undo restores the selection with notification";
    EXPECT_EQ(renders.count(), 2);

    canvas->selectObjects({doc.meshB}, false);
    canvas->undoStack()->redo();
    EXPECT_EQ(templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0), 9.0);
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{doc.group});
    EXPECT_EQ(announced.count(), 1) << "a later redo restores it without notification";
    EXPECT_EQ(renders.count(), 3);
}

// With an empty object list there is no value to change, yet push, undo and redo must each ask for
// a render, which makes three.
TEST(UndoFrame, SetPropertyOverNoObjectsStillRequestsARender)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    canvas->pushUndoCommand(
        new commSetProperty(QStringLiteral("edit angle"), 0x11000002u, 3.0, {}, canvas.get()),
        false);
    canvas->undoStack()->undo();
    canvas->undoStack()->redo();
    EXPECT_EQ(renders.count(), 3);
}

TEST(UndoFrame, ColorModeUndoBringsBackTheColour)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics templ = firstTemplate(doc.group);
    // Setting a colour also switches the colour mode to 2, which the next line confirms before the
    // mode is edited.
    templ->setProperty(PropertyIds::Color, QVariant(0xff336699u));
    ASSERT_EQ(templ->intProperty(PropertyIds::ColorMode, -1), 2);
    // The step edits only the mode, but undo has to bring back the colour 0xff336699 as well. The
    // caller gives no text; it is derived from the property id.
    pushPropertyEdit(canvas.get(), PropertyIds::ColorMode, 1, {templ});
    EXPECT_EQ(canvas->undoStack()->text(0), QStringLiteral("edit color mode"));
    canvas->undo();
    EXPECT_EQ(templ->intProperty(PropertyIds::ColorMode, -1), 2);
    EXPECT_EQ(templ->property(PropertyIds::Color, QVariant()).value<QColor>(),
              QColor(0x33, 0x66, 0x99));
}

// An edit made while its feature is off: the template shows a stand-in for the value (the dashes
// threshold 255, the relief's smoothing and rise 0) and the editor writes the switch on straight
// after the step, outside the history. Undo must give back the value the template kept, not
// write the stand-in over it.
TEST(UndoFrame, SetPropertyUndoGivesBackTheValueKeptUnderAFeatureSwitchedOff)
{
    struct Case
    {
        const char *name;
        quint32 switchId;
        quint32 id;
        bool asDouble;
        // Kept as double for both kinds of property; asDouble selects the accessor, and the
        // integer cases are cast back, which is exact for values such as 40 or 120.
        double kept, standIn, edited;
    };
    const Case cases[] = {
        {"dashes threshold", PropertyIds::DashEnabled, PropertyIds::DashTreshold, false, 40, 255,
         120},
        {"relief smoothing", PropertyIds::BasreliefEnabled, PropertyIds::BasreliefSmooth, false, 6,
         0, 12},
        {"relief rise", PropertyIds::BasreliefEnabled, PropertyIds::BasreliefRise, true, 2.5, 0,
         1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UndoCanvas canvas;
        UndoDocument doc(canvas);
        const vxGraphics templ = firstTemplate(doc.group);
        auto read = [&] {
            return c.asDouble ? templ->doubleProperty(c.id, -1.0) : templ->intProperty(c.id, -1);
        };
        // The kept value is written with the switch on and then hidden by turning it off: a dashes
        // threshold of 40 reads as 255 from there on.
        templ->setBoolProperty(c.switchId, true);
        if (c.asDouble)
            templ->setDoubleProperty(c.id, c.kept);
        else
            templ->setIntProperty(c.id, int(c.kept));
        templ->setBoolProperty(c.switchId, false);
        ASSERT_EQ(read(), c.standIn);

        if (c.asDouble)
            pushPropertyEdit(canvas.get(), c.id, c.edited, {templ});
        else
            pushPropertyEdit(canvas.get(), c.id, int(c.edited), {templ});
        // Set on the template directly and not by a command, so the stack holds one step and undo
        // leaves the switch on. Only now does the edited value become readable.
        templ->setBoolProperty(c.switchId, true);
        EXPECT_EQ(read(), c.edited);

        canvas->undo();
        EXPECT_TRUE(templ->boolProperty(c.switchId, false)) << "the switch is no history step";
        EXPECT_EQ(read(), c.kept);
        canvas->redo();
        EXPECT_EQ(read(), c.edited);
    }
}

TEST(UndoFrame, EditPropertiesRedoGivesTheStateOfTheFirstUndo)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics templ = firstTemplate(doc.group);
    canvas->selectObjects({doc.group}, false);
    // The push stores the state before the edit. The state after it does not exist yet, so it can
    // only be taken at the first undo, which is why redo later returns interval 8.0 and caption
    // "after" and not the 11.0 set in between.
    storeUndoData(canvas.get(), QStringLiteral("Edit thickess"), 11, {doc.group});
    EXPECT_EQ(canvas->undoStack()->text(0), QStringLiteral("edit thickess"));
    EXPECT_EQ(canvas->undoStack()->command(0)->id(), 11);
    // The creator edits after the push.
    templ->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 8.0);
    doc.group->caption = QStringLiteral("after");

    canvas->undo();
    EXPECT_EQ(templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0), 4.0);
    EXPECT_EQ(doc.group->caption, QStringLiteral("group"));
    EXPECT_EQ(firstTemplate(doc.group), templ) << "read in place: the same template object";

    // Changed by other means in between: the redo still gives the state of the first undo.
    templ->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 11.0);
    canvas->redo();
    EXPECT_EQ(templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0), 8.0);
    EXPECT_EQ(doc.group->caption, QStringLiteral("after"));
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{doc.group});
}

TEST(UndoFrame, EditPropertiesKeepsPassPicturesByHandle)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics sampling = firstTemplate(doc.meshA);
    storeUndoData(canvas.get(), QStringLiteral("Edit mask"), 16, {sampling});
    // The static_cast is unchecked and relies on storeUndoData pushing a commEditProperties. Given
    // a template inside a mesh, the mask edit records the mesh and not the template.
    auto *command = static_cast<const commEditProperties *>(canvas->undoStack()->command(0));
    EXPECT_EQ(command->recordedObjects(), QList<vxGraphics>{doc.meshA});
    // The outer section uses the shared picture too. If undo restored a copy, the template and the
    // section would no longer refer to one picture.
    sampling->setLink(PropertyIds::ThicknessPict, doc.other);
    canvas->undo();
    vxGraphics picture;
    ASSERT_TRUE(sampling->link(PropertyIds::ThicknessPict, picture));
    EXPECT_EQ(picture, doc.shared) << "the very picture, not a copy";
    canvas->redo();
    ASSERT_TRUE(sampling->link(PropertyIds::ThicknessPict, picture));
    EXPECT_EQ(picture, doc.other);
}

// The template's parent here is a strokes group and not a mesh, so there is no object to record. A
// step is still pushed, and its undo and redo must leave the later caption change alone.
TEST(UndoFrame, MaskEditOverTemplatesOutsideFormsRecordsNothing)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics templ = firstTemplate(doc.group); // in a plain strokes group
    storeUndoData(canvas.get(), QStringLiteral("Edit mask"), 16, {templ});
    auto *command = static_cast<const commEditProperties *>(canvas->undoStack()->command(0));
    EXPECT_TRUE(command->recordedObjects().isEmpty());
    templ->caption = QStringLiteral("changed");
    canvas->undo();
    canvas->redo();
    EXPECT_EQ(templ->caption, QStringLiteral("changed"));
}

TEST(UndoFrame, AlignMacroUndoesItsChildrenInReverse)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    // Two children on one object: a move, then a flip about the origin. In reverse the undo
    // flips back first and then moves back; in creation order it would land elsewhere.
    auto *macro = new QUndoCommand(QStringLiteral("Horizontal align"));
    // The parent argument hands ownership to the macro and adds the child to its list, so the
    // pointer from new need not be kept.
    new commChangeTransformation(QString(), doc.meshB, QTransform::fromTranslate(10, 0),
                                 canvas.get(), macro);
    new commChangeTransformation(QString(), doc.meshB, QTransform::fromScale(-1, 1), canvas.get(),
                                 macro);
    // Constructing the children has not moved anything yet, so this is still the original
    // rectangle; it has to be read before the push.
    const QRectF start = base(doc.meshB)->boundingRect();
    canvas->pushUndoCommand(macro, true);
    EXPECT_EQ(canvas->undoStack()->text(0), QStringLiteral("horizontal align"));
    const QRectF moved = base(doc.meshB)->boundingRect();
    // For a mesh from x = 16 to 64 the move gives 26 to 74 and the flip -74 to -26, so the left
    // edge is -(64 + 10). Undoing in creation order would give -84 to -36 and then 36 to 84, not
    // the start.
    EXPECT_DOUBLE_EQ(moved.left(), -(start.right() + 10));
    canvas->undo();
    EXPECT_EQ(base(doc.meshB)->boundingRect(), start);
}

namespace {

// Collects the points in node order; nodeAt returning false for an index past the last node is
// what ends the loop.
QVector<QPointF> nodePoints(const vxGraphics &curve)
{
    QVector<QPointF> points;
    CurveNode node;
    for (int i = 0; curve.as<CurveData>()->nodeAt(i, node); ++i)
        points << node.point();
    return points;
}

using MacroChild = void (*)(const vxGraphics &object, const QTransform &transform,
                            vGLWidget *canvas, QUndoCommand *macro);

// Gives this constructor the signature of MacroChild, so that the case table can combine the two
// kinds of command freely. The command belongs to the macro once it is made.
void changeTransformationChild(const vxGraphics &object, const QTransform &transform,
                               vGLWidget *canvas, QUndoCommand *macro)
{
    new commChangeTransformation(QString(), object, transform, canvas, macro);
}

// The same signature for a command that takes a list, so the single object is wrapped in one.
void applyTransformChild(const vxGraphics &object, const QTransform &transform, vGLWidget *canvas,
                         QUndoCommand *macro)
{
    new commApplyTransform(QString(), {object}, transform, canvas, macro);
}

} // namespace

// A singular child after another one: its record of the objects must be what the child before it
// left, not what the objects were when the macro was put together.
TEST(UndoFrame, SingularTransformAfterAnotherInAMacroUndoesToTheStart)
{
    const struct
    {
        const char *name;
        MacroChild first;
        MacroChild second;
    } cases[] = {
        {"change, then change", changeTransformationChild, changeTransformationChild},
        {"apply, then apply", applyTransformChild, applyTransformChild},
        {"change, then apply", changeTransformationChild, applyTransformChild},
        {"apply, then change", applyTransformChild, changeTransformationChild},
    };
    const QVector<QPointF> start{QPointF(1, 1), QPointF(3, 1)};
    // The flip turns (1, 1) and (3, 1) into (-1, 1) and (-3, 1); scaling x by 0 then puts both
    // nodes on (0, 1).
    const QVector<QPointF> collapsed{QPointF(0, 1), QPointF(0, 1)};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own canvas and document, so that neither history nor curves carry
        // over from the one before.
        UndoCanvas canvas;
        UndoDocument doc(canvas);
        const vxGraphics curve =
            CurveData::fromLine(QLineF(start[0], start[1]), Qt::black, QColor(0, 0, 0, 0));
        base(doc.curves)->appendChild(curve);
        ASSERT_EQ(nodePoints(curve), start);

        auto *macro = new QUndoCommand(QStringLiteral("Horizontal align"));
        c.first(curve, QTransform::fromScale(-1, 1), canvas.get(), macro);
        // Scaling by 0 has no inverse, so undo depends on recorded points. Had they been recorded
        // here, before the flip is carried out, undo would put back (1, 1) and (3, 1), and
        // inverting the flip would then end at (-1, 1) and (-3, 1).
        c.second(curve, QTransform::fromScale(0, 1), canvas.get(), macro);
        canvas->pushUndoCommand(macro, true);
        EXPECT_EQ(nodePoints(curve), collapsed);
        canvas->undo();
        EXPECT_EQ(nodePoints(curve), start);
        canvas->redo();
        EXPECT_EQ(nodePoints(curve), collapsed);
        // The second undo checks that the recorded points still serve after a redo, not just after
        // the first push.
        canvas->undo();
        EXPECT_EQ(nodePoints(curve), start);
    }
}

} // namespace UndoFrameTestFile
