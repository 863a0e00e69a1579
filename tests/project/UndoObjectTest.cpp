/*
 * Runs commands that change objects in place on a small document and checks that undo gives back
 * the recorded state: caption, templates, bounds, parents, source picture or selection. Each case
 * builds its own canvas and document, takes the values it will compare, pushes a command, and then
 * steps through undo and, in some, redo. Handles and pointers kept from before the push let the
 * tests tell the same object from an equal copy. Where strokes must be drawn again, a spy on the
 * environment's startRender signal counts the requests, so it has to exist before the push.
 */
#include "UndoFixture.h"

#include "project/UndoCommands.h"
#include "strokes/StrokesTemplateData.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace UndoObjectTestFile {

namespace {

QList<vxGraphics> selectionOf(const UndoCanvas &canvas)
{
    return groupOf(canvas->selectionGroup(false))->childList().toList();
}

QRectF boundsOf(const vxGraphics &object)
{
    return base(object)->boundingRect();
}

} // namespace

TEST(UndoObject, ChangeObjectRecordsBeforeAndAfterTheCreatorsChange)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    canvas->selectObjects({doc.meshA}, false);
    // The command records the mesh as it stands here, so it has to be made before the edits below;
    // storeAfterState then records the result, and the push comes last. Made after the edits, it
    // would have no earlier caption or template to return to.
    auto *command =
        new commChangeObject(QStringLiteral("convert to handmade"), doc.meshA, canvas.get());
    const vxGraphics removed = groupOf(doc.meshA)->childAt(1);
    base(doc.meshA)->removeChild(removed);
    doc.meshA->caption = QStringLiteral("handmade");
    command->storeAfterState();
    // The selection leaves mesh a before the push, so finding that mesh selected after the undo is
    // the undo's own work and not a leftover.
    canvas->selectObjects({doc.meshB}, false);
    canvas->pushUndoCommand(command, true);
    EXPECT_EQ(doc.meshA->caption, QStringLiteral("handmade")) << "the push changes nothing";
    EXPECT_EQ(doc.meshA->updateState, UpdateChanged);

    canvas->undo();
    EXPECT_EQ(doc.meshA->caption, QStringLiteral("mesh a"));
    ASSERT_EQ(groupOf(doc.meshA)->childCount(), 2);
    EXPECT_EQ(groupOf(doc.meshA)->childAt(1), removed) << "the same template object comes back";
    EXPECT_EQ(selectionOf(canvas), QList<vxGraphics>{doc.meshA});

    canvas->redo();
    EXPECT_EQ(doc.meshA->caption, QStringLiteral("handmade"));
    EXPECT_EQ(groupOf(doc.meshA)->childCount(), 1);
}

TEST(UndoObject, ChangeTransformationMovesAndMovesBack)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    const QRectF start = boundsOf(doc.meshB);
    canvas->pushUndoCommand(
        new commChangeTransformation(QStringLiteral("translate 'mesh b'"), doc.meshB,
                                     QTransform::fromTranslate(10, 0), canvas.get()),
        true);
    EXPECT_EQ(boundsOf(doc.meshB), start.translated(10, 0));
    EXPECT_EQ(renders.count(), 1) << "a transformed mesh needs its strokes again";
    canvas->undo();
    EXPECT_EQ(boundsOf(doc.meshB), start);
    // The templates read back from the snapshot drop their drawn strokes: without a pass the
    // canvas would show the form empty.
    EXPECT_EQ(renders.count(), 2) << "the undo asks for the pass that draws them";
}

TEST(UndoObject, AStepLetsGoOfTheStrokesAPassReplaces)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    StrokesTemplateData *drawn = StrokesTemplateData::fromHandle(groupOf(doc.meshB)->childAt(0));
    ASSERT_NE(drawn, nullptr);
    const int strokes = 20;
    for (int i = 0; i < strokes; ++i) {
        drawn->appendChild(CurveData::fromLine(QLineF(16, 48 + 0.5 * i, 64, 48 + 0.5 * i),
                                               Qt::black, QColor(0, 0, 0, 0)));
    }
    const QRectF start = boundsOf(doc.meshB);
    canvas->pushUndoCommand(
        new commChangeTransformation(QStringLiteral("translate 'mesh b'"), doc.meshB,
                                     QTransform::fromTranslate(10, 0), canvas.get()),
        true);
    ASSERT_EQ(drawn->childCount(), strokes);
    // The pass that draws the moved mesh replaces them; the step, which gives the mesh back by
    // its recorded text, must not keep a page of old strokes alive.
    const int live = GraphicsData::liveCount();
    drawn->clearStrokes();
    // Twenty strokes leave the template, so the count must drop by at least 20. A handle kept by
    // the command on the stack would hold its stroke alive, and the count would fall short.
    EXPECT_LE(GraphicsData::liveCount(), live - strokes);
    canvas->undo();
    EXPECT_EQ(boundsOf(doc.meshB), start);
    EXPECT_EQ(groupOf(doc.meshB)->childAt(0).data(), drawn);
}

// Both commands get a matrix with determinant 0 × 1 = 0: (16, 48) and (64, 48) both land on (0,
// 48), so no inverse can spread them again. The undo has to return what was recorded, while the
// redo must flatten the same objects a second time.
TEST(UndoObject, SingularTransformsUndoToTheRecordedObjects)
{
    for (bool apply : {false, true}) {
        UndoCanvas canvas;
        UndoDocument doc(canvas);
        const QList<vxGraphics> objects{doc.meshB, doc.curves};
        const QRectF meshStart = boundsOf(doc.meshB);
        const QRectF curvesStart = boundsOf(doc.curves);
        // "Edit width" 0.
        const QTransform collapse = QTransform::fromScale(0, 1);
        if (apply) {
            canvas->pushUndoCommand(new commApplyTransform(QStringLiteral("scale objects"), objects,
                                                           collapse, canvas.get()),
                                    false);
        } else {
            canvas->pushUndoCommand(new commChangeTransformation(QStringLiteral("Edit width"),
                                                                 objects, collapse, canvas.get()),
                                    true);
        }
        EXPECT_EQ(boundsOf(doc.meshB).width(), 0.0);
        canvas->undo();
        EXPECT_EQ(boundsOf(doc.meshB), meshStart) << apply;
        EXPECT_EQ(boundsOf(doc.curves), curvesStart) << apply;
        canvas->redo();
        EXPECT_EQ(boundsOf(doc.meshB).width(), 0.0);
    }
}

// Takes one object from each of two parents in a single command. The quarter turn sends (10, 5) to
// (-5, 10), so the bounds change while the parent and the index in it must not.
TEST(UndoObject, ApplyTransformKeepsParentsAndPlaces)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const vxGraphics curve = groupOf(doc.curves)->childAt(1);
    const QRectF curveStart = boundsOf(curve);
    canvas->pushUndoCommand(new commApplyTransform(QStringLiteral("rotate objects"),
                                                   {doc.group, curve}, QTransform().rotate(90),
                                                   canvas.get()),
                            false);
    EXPECT_EQ(base(doc.group)->parent(), doc.inner);
    EXPECT_EQ(base(curve)->parent(), doc.curves);
    EXPECT_EQ(groupOf(doc.curves)->indexOf(curve), 1);
    EXPECT_NE(boundsOf(curve), curveStart);
    canvas->undo();
    EXPECT_EQ(boundsOf(curve), curveStart);
}

// The inner section has no picture of its own and finds the shared one by inheritance. The undo
// must clear its own picture again: storing the inherited one there would look right at first, yet
// hide the later change of the outer picture.
TEST(UndoObject, ChangeSourcePictReturnsAnInheritingSectionToInheriting)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    auto *inner = static_cast<LrSectionData *>(doc.inner.data());
    ASSERT_FALSE(inner->ownSourcePict());
    ASSERT_EQ(inner->sourcePict(true), doc.shared);
    canvas->pushUndoCommand(new commChangeSourcePict(QStringLiteral("Replace Source"), doc.inner,
                                                     doc.other, canvas.get()),
                            true);
    EXPECT_EQ(inner->ownSourcePict(), doc.other);
    canvas->undo();
    EXPECT_FALSE(inner->ownSourcePict()) << "inherits again";
    // The outer picture changes later: the inner section follows it.
    LrSectionData::setSourcePict(doc.outer, doc.other);
    EXPECT_EQ(inner->sourcePict(true), doc.other);
    EXPECT_EQ(renders.count(), 2);
}

} // namespace UndoObjectTestFile
