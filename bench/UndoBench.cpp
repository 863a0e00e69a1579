// Undo steps on the render benchmark's A4 page with 20 forms of 4 linear templates each: the
// time of one step of each command, the memory that 200 recorded edits keep, and the history's
// resident payload after 20 steps that each keep 35 MB.
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/DocumentKinds.h"
#include "project/UndoCommands.h"
#include "project/UndoPayload.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// One page serves every benchmark, so a benchmark that deletes or groups forms has to undo that in
// each round, or the next round would meet a different page.
struct Page
{
    Page() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
        const vxGraphics document = DocumentData::create(QSizeF(210, 297), 300);
        const vxGraphics model = DocumentData::model(document);
        LrSectionData::setSourcePict(model, PictData::create(BenchPage::photoLikeImage(),
                                                             BenchPage::PixelsPerPoint,
                                                             BenchPage::PixelsPerPoint));
        // The cells form a grid of four columns and five rows. The integer division in i / 4 picks
        // the row, so form 7 lands in column 3, row 1.
        const QSizeF cell(BenchPage::PageRect.width() / 4, BenchPage::PageRect.height() / 5);
        for (int i = 0; i < 20; ++i) {
            const QRectF rect(QPointF((i % 4) * cell.width(), (i / 4) * cell.height()), cell);
            const vxGraphics form = FreeMeshData::create(rect.adjusted(4, 4, -4, -4));
            for (int t = 0; t < 4; ++t) {
                const vxGraphics templ = LinearStrokesTemplateData::create();
                // The four templates of a form get intervals 2, 3, 4 and 5 and angles 0, 45, 90
                // and 135.
                templ->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 2.0 + t);
                templ->setDoubleProperty(LinearStrokesTemplateData::AngleId, 45.0 * t);
                form.as<GraphicsBaseData>()->appendChild(templ);
            }
            model.as<GraphicsBaseData>()->appendChild(form);
            forms.append(form);
        }
        canvas->setDocument(document);
    }
    // The environment holds bare pointers to the canvas. This body runs before the members are
    // destroyed, so they are reset while the canvas still exists.
    ~Page() { vEnvironment::instance()->setGLWidget(nullptr, nullptr); }

    vxGraphics templateOf(int form, int index) const
    {
        return groupOf(forms.at(form))->childAt(index);
    }

    std::unique_ptr<vGLWidget> canvas;
    QList<vxGraphics> forms;
};

// Set only while main's Page is alive; the benchmarks use it without a null check.
Page *page = nullptr;

void BM_SetProperty(benchmark::State &state)
{
    const vxGraphics templ = page->templateOf(0, 0);
    double value = 2.0;
    for (auto _ : state) {
        // Starting from 2.0, the pushed values run 3.0, 2.0, 3.0 and so on, so no two successive
        // edits in a run carry the same value.
        value = value == 2.0 ? 3.0 : 2.0;
        pushPropertyEdit(page->canvas.get(), LinearStrokesTemplateData::IntervalId, value, {templ});
    }
    page->canvas->undoStack()->clear();
}
BENCHMARK(BM_SetProperty)->Unit(benchmark::kMicrosecond);

void BM_Delete(benchmark::State &state)
{
    vGLWidget *canvas = page->canvas.get();
    for (auto _ : state) {
        state.PauseTiming();
        // The command takes its objects from the selection, so the form is selected again before
        // each push, off the clock.
        canvas->selectObjects({page->forms.at(7)}, false);
        state.ResumeTiming();
        canvas->pushUndoCommand(
            new commDelete(QStringLiteral("delete 'form'"), canvas->selectionGroup(false), canvas),
            true);
        state.PauseTiming();
        // Brings the form back untimed, so that the next round can delete the same one.
        canvas->undo();
        state.ResumeTiming();
    }
    canvas->undoStack()->clear();
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond);

void BM_GroupObjects(benchmark::State &state)
{
    vGLWidget *canvas = page->canvas.get();
    for (auto _ : state) {
        // The two forms are passed directly, so no selection is needed here. Only building and
        // pushing the command is timed.
        canvas->pushUndoCommand(new commGroupObjects(QStringLiteral("Group"),
                                                     {page->forms.at(3), page->forms.at(9)},
                                                     canvas),
                                true);
        state.PauseTiming();
        canvas->undo();
        state.ResumeTiming();
    }
    canvas->undoStack()->clear();
}
BENCHMARK(BM_GroupObjects)->Unit(benchmark::kMillisecond);

// One recorded edit of a form: the push records it, the creator changes it, the first undo
// records the result and restores the start, a redo restores the result.
void BM_EditPropertiesOnAMesh(benchmark::State &state)
{
    vGLWidget *canvas = page->canvas.get();
    const vxGraphics form = page->forms.at(5);
    for (auto _ : state) {
        storeUndoData(canvas, QStringLiteral("Edit break"), 10, {form});
        page->templateOf(5, 0)->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 7.0);
        canvas->undo();
        canvas->redo();
    }
    state.SetLabel("push, change, undo and redo");
    canvas->undoStack()->clear();
}
BENCHMARK(BM_EditPropertiesOnAMesh)->Unit(benchmark::kMillisecond);

void BM_EditPropertiesMemory(benchmark::State &state)
{
    vGLWidget *canvas = page->canvas.get();
    for (auto _ : state) {
        // Steps left from an earlier run are dropped before the baseline is read, so they don't
        // count towards this one.
        canvas->undoStack()->clear();
        const qint64 before = BenchMemory::residentKilobytes();
        for (int i = 0; i < 200; ++i) {
            const int f = i % 20;
            storeUndoData(canvas, QStringLiteral("Edit break"), 10, {page->forms.at(f)});
            // Since 20 is a multiple of 4, each form always has the same template edited. Step 25
            // sets template 1 of form 5 to 2 + 25 % 7 = 6, where step 5 had set 7, so repeated
            // visits change the value.
            page->templateOf(f, i % 4)->setDoubleProperty(LinearStrokesTemplateData::IntervalId,
                                                          2.0 + (i % 7));
            // The undo makes the step record its result as well, so the memory measured covers
            // both states of each edit; the redo puts the edit back.
            canvas->undo();
            canvas->redo();
        }
        state.counters["rss_growth_MiB"] =
            double(BenchMemory::residentKilobytes() - before) / 1024.0;
        state.counters["payload_MiB"] =
            double(UndoPayloadBudget::instance().residentBytes()) / (1 << 20);
    }
    canvas->undoStack()->clear();
}
BENCHMARK(BM_EditPropertiesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// A step that carries a large payload and leaves the document alone: undoing only reads the
// payload back, and redoing does nothing.
class HeavyStep : public UndoCommandFrame
{
public:
    HeavyStep(int n, vGLWidget *canvas) : UndoCommandFrame(QStringLiteral("edit mask"), canvas)
    {
        QByteArray bytes(35 * 1000 * 1000, Qt::Uninitialized);
        // The product wraps modulo 2^32 and gives each step its own seed. The seed must not be
        // zero, because the shifts and xors below would then yield only zeros; the added 1 covers
        // step 0.
        quint32 s = quint32(n) * 2654435761u + 1;
        auto *words = reinterpret_cast<quint32 *>(bytes.data());
        // 35,000,000 bytes make exactly 8,750,000 words, so the loop fills the whole uninitialized
        // buffer.
        for (int i = 0; i < bytes.size() / 4; ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            words[i] = s;
        }
        payload.store(bytes, false);
    }

protected:
    void undoChange() override { payload.load(); }
    void redoChange() override {}

private:
    UndoPayload payload;
};

void BM_TwentyHeavySteps(benchmark::State &state)
{
    vGLWidget *canvas = page->canvas.get();
    for (auto _ : state) {
        canvas->undoStack()->clear();
        for (int i = 0; i < 20; ++i)
            canvas->pushUndoCommand(new HeavyStep(i, canvas), false);
        // Both counters are read before the clear destroys the steps. The twenty payloads come to
        // 700,000,000 bytes, about 668 MiB, against which the resident and spilled figures can be
        // compared.
        state.counters["history_MiB"] =
            double(UndoPayloadBudget::instance().residentBytes()) / (1 << 20);
        state.counters["spilled_MiB"] =
            double(UndoPayloadBudget::instance().spilledBytes()) / (1 << 20);
        state.PauseTiming();
        canvas->undoStack()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwentyHeavySteps)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // The platform has to be chosen before the QApplication is constructed, which is when Qt loads
    // it.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDocumentKinds();
    benchmark::Initialize(&argc, argv);
    {
        // The inner block destroys the page and its canvas while the application object still
        // exists.
        Page shared;
        page = &shared;
        benchmark::RunSpecifiedBenchmarks();
        page = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
