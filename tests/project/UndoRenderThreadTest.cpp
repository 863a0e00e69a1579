// Undo and redo while the render thread renders the same document: every command changes the
// tree under the document guard, so a pass never walks a list being changed. Meant to be run
// under ThreadSanitizer as well.
#include "CanonicalXml.h"
#include "UndoFixture.h"

#include "model/DocumentGuard.h"
#include "project/UndoCommands.h"
#include "strokes/vStrokesProcessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace UndoRenderThreadTestFile {

TEST(UndoRenderThread, ScriptedUndoAndRedoAgainstARunningPass)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    vStrokesProcessor processor;
    processor.start();
    // A pass writes what it derives (resolutions, template bounds) into the objects: the states
    // compared are the ones a finished pass leaves.
    // Counted on the GUI thread: the end of a pass is announced from the render thread.
    QObject receiver;
    int finished = 0;
    QObject::connect(
        vEnvironment::instance(), &vEnvironment::renderingFinished, &receiver,
        [&finished](bool) { ++finished; }, Qt::QueuedConnection);
    auto renderAll = [&] {
        const int before = finished;
        processor.onStartRendering(false);
        QElapsedTimer waited;
        waited.start();
        while (finished == before && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return finished > before;
    };
    ASSERT_TRUE(renderAll());
    const QString start = canonicalXml(canvas->document());
    const vxGraphics templ = groupOf(doc.group)->childAt(0);

    for (int round = 0; round < 12; ++round) {
        processor.onStartRendering(false);
        pushPropertyEdit(canvas.get(), LinearStrokesTemplateData::IntervalId, 2.0 + round % 4,
                         {templ});
        canvas->pushUndoCommand(new commChangeTransformation(QStringLiteral("Edit X"), {doc.meshA},
                                                             QTransform::fromTranslate(4, 0),
                                                             canvas.get()),
                                true);
        canvas->pushUndoCommand(new commReorderObjects(QStringLiteral("Bring to Front"), doc.model,
                                                       {doc.meshB}, 0, canvas.get()),
                                true);
        canvas->selectObjects({doc.curves}, false);
        canvas->pushUndoCommand(new commDelete(QStringLiteral("delete 'curves'"),
                                               canvas->selectionGroup(false), canvas.get()),
                                true);
        storeUndoData(canvas.get(), QStringLiteral("Edit break"), 10, {doc.meshA});
        {
            // The recording command's creator edits under the guard, as every editor does.
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            base(doc.meshA)->appendChild(linearTemplate(3.0, 20.0 * round));
        }
        QElapsedTimer spin;
        spin.start();
        // Let the pass get going, then step the history under it, also through setIndex as the
        // history view does.
        while (spin.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        canvas->undo();
        canvas->undo();
        canvas->undoStack()->setIndex(canvas->undoStack()->index() - 2);
        canvas->redo();
        canvas->undoStack()->setIndex(canvas->undoStack()->count());
    }
    while (canvas->canUndo()) {
        processor.onStartRendering(false);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        canvas->undo();
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(renderAll());
    processor.stop();
    EXPECT_TRUE(canonicalXml(canvas->document()) == start);
}

} // namespace UndoRenderThreadTestFile
