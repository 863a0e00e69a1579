// The mask tools on an A4 form at 300 dpi (run under xvfb-run, as the canvas needs a display or
// the offscreen platform). Each figure stands beside a reference measured in the same run
// (counters "ratio"):
// - a brush drag of 2,000 points: the preview's cost per move over moves 1900..1999 of the
//   drag, against the same over moves 100..199 (the preview must not grow with the drag: both
//   windows lie past the first preview run), and against one outline of a preview run made by
//   Qt's stroker alone;
// - the brush stroke's commit and a 2,000-point lasso's commit up to the pushed step, Invert and
//   Contract 10 on the form's map, each against one copy of the A4 mask map.
#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "canvas/MaskLassoToolData.h"
#include "canvas/MaskToolData.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/CanvasToolServices.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPathStroker>
#include <QUndoStack>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace BenchPage;

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// A form over the whole A4 page with a white 300 dpi mask map, selected on a canvas.
struct MaskPage
{
    MaskPage() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
        installCanvasServices();
        document = DocumentData::create(QSizeF(210, 297), 300);
        const vxGraphics model = DocumentData::model(document);
        picture = PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                   PixelsHigh / PageRect.height());
        LrSectionData::setSourcePict(model, picture);
        canvas->resize(800, 600);
        canvas->setDocument(document);
        handler = std::make_unique<vProjectHandler>(canvas.get());
        form = FreeMeshData::create(PageRect);
        form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        model.as<GraphicsBaseData>()->appendChild(form);
        whiten();
        canvas->selectObjects({form}, false);
    }
    ~MaskPage()
    {
        canvas->undoStack()->clear();
        handler.reset();
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    }
    void whiten()
    {
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        QImage white(PixelsWide, PixelsHigh, QImage::Format_ARGB32);
        white.fill(Qt::white);
        DocumentGuard::Hold hold;
        g->setMaskMap(white, QRectF(0, 0, PixelsWide, PixelsHigh));
        g->setMaskEnabled(true);
    }
    // One copy of the form's map: the floor of any edit that records the map.
    double mapCopyMs() const
    {
        const QImage &map = StrokesGroupData::fromHandle(form)->maskMap;
        return millisecondsOf([&] {
            QImage copy = map.copy();
            benchmark::DoNotOptimize(copy.bits());
        });
    }
    std::unique_ptr<vGLWidget> canvas;
    std::unique_ptr<vProjectHandler> handler;
    vxGraphics document;
    vxGraphics picture;
    vxGraphics form;
};

MaskPage *page = nullptr;

// A wavy drag across the page. Both waves repeat every 900 moves, so moves 100..199 and
// 1900..1999 draw the same shape: what a move costs depends much on how the band folds over
// itself there, and the two windows must differ only in how long the stroke already is.
// With `flat`, the slow wave is left out: the band folds over itself all along, the dearest
// shape for the preview.
QPointF dragPoint(int i, bool flat = false)
{
    const double slow = flat ? 0.0 : 150 * std::sin(i * 2 * M_PI / 900);
    return QPointF(40 + 0.25 * i, 300 + slow + 3 * std::sin(i * 2 * M_PI / 20));
}

void BM_BrushDragPreviewAndCommit(benchmark::State &state)
{
    const int moves = int(state.range(0));
    const bool flat = state.range(1) != 0;
    page->canvas->setToolByType(AbstractToolData::MaskBrushTool);
    MaskToolData *brush = MaskToolData::of(page->canvas->activeTool());
    brush->setRadius(20);
    double early = 0, late = 0, commit = 0, copy = 0, stroker = 0;
    for (auto _ : state) {
        vCanvasEvent event;
        event.setModifiers(Qt::ShiftModifier);
        event.advance(QPointF(), dragPoint(0, flat), QPointF());
        event.advance(QPointF(), dragPoint(0, flat), QPointF());
        brush->acceptsDrag(event);
        brush->dragStarted(event);
        for (int i = 1; i <= moves; ++i) {
            event.advance(QPointF(), dragPoint(i, flat), QPointF());
            const double ms = millisecondsOf([&] { brush->dragMoved(event); });
            if (i >= 100 && i < 200)
                early += ms;
            if (i >= moves - 100 && i < moves)
                late += ms;
        }
        commit += millisecondsOf([&] { brush->dragFinished(event); });
        copy += page->mapCopyMs();
        // One preview run outlined by the stroker alone.
        QPainterPath run;
        run.moveTo(dragPoint(0, flat));
        for (int i = 1; i < 24; ++i)
            run.lineTo(dragPoint(i, flat));
        stroker += millisecondsOf([&] {
            QPainterPathStroker s;
            s.setWidth(20);
            s.setCapStyle(Qt::RoundCap);
            s.setJoinStyle(Qt::RoundJoin);
            benchmark::DoNotOptimize(s.createStroke(run).elementCount());
        });
        page->canvas->undoStack()->clear();
        page->whiten();
    }
    const double n = state.iterations();
    state.counters["move_100to199_ms"] = early / 100 / n;
    state.counters["move_last100_ms"] = late / 100 / n;
    state.counters["late_to_early_ratio"] = late / early;
    state.counters["move_to_stroker_ratio"] = (late / 100) / stroker;
    state.counters["commit_ms"] = commit / n;
    state.counters["map_copy_ms"] = copy / n;
    state.counters["commit_to_copy_ratio"] = commit / copy;
}
BENCHMARK(BM_BrushDragPreviewAndCommit)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LassoCommit(benchmark::State &state)
{
    const int points = int(state.range(0));
    page->canvas->setToolByType(AbstractToolData::LassoMaskTool);
    MaskLassoToolData *lasso = MaskLassoToolData::of(page->canvas->activeTool());
    double commit = 0, copy = 0, moves = 0;
    for (auto _ : state) {
        vCanvasEvent event;
        event.setModifiers(Qt::ShiftModifier);
        const auto at = [&](int i) {
            const double a = 2 * M_PI * i / points;
            return QPointF(300 + 250 * std::cos(a) + 5 * std::sin(i * 0.7),
                           420 + 350 * std::sin(a) + 5 * std::cos(i * 0.9));
        };
        event.advance(QPointF(), at(0), QPointF());
        event.advance(QPointF(), at(0), QPointF());
        lasso->acceptsDrag(event);
        lasso->dragStarted(event);
        moves += millisecondsOf([&] {
            for (int i = 1; i < points; ++i) {
                event.advance(QPointF(), at(i), QPointF());
                lasso->dragMoved(event);
            }
        });
        commit += millisecondsOf([&] { lasso->dragFinished(event); });
        copy += page->mapCopyMs();
        page->canvas->undoStack()->clear();
        page->whiten();
    }
    const double n = state.iterations();
    state.counters["moves_ms"] = moves / n;
    state.counters["commit_ms"] = commit / n;
    state.counters["map_copy_ms"] = copy / n;
    state.counters["commit_to_copy_ratio"] = commit / copy;
}
BENCHMARK(BM_LassoCommit)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 0 Invert, 1 Contract 10.
void BM_MaskMenuOperation(benchmark::State &state)
{
    const bool contract = state.range(0) == 1;
    double operation = 0, copy = 0;
    int steps = 0;
    for (auto _ : state) {
        // A painted disc, so that contracting has an edge to move.
        {
            StrokesGroupData *g = StrokesGroupData::fromHandle(page->form);
            QPainter painter(&g->maskMap);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawEllipse(QPointF(PixelsWide / 2.0, PixelsHigh / 2.0), 900, 1200);
        }
        page->canvas->selectObjects({page->form}, false);
        const int before = page->canvas->undoStack()->count();
        operation += millisecondsOf([&] {
            if (contract)
                page->handler->maskContract(10);
            else
                page->handler->maskInvert();
        });
        steps += page->canvas->undoStack()->count() - before;
        copy += page->mapCopyMs();
        page->canvas->undoStack()->clear();
        page->whiten();
    }
    const double n = state.iterations();
    state.counters["operation_ms"] = operation / n;
    state.counters["steps"] = steps / n;
    state.counters["map_copy_ms"] = copy / n;
    state.counters["ratio"] = operation / copy;
}
BENCHMARK(BM_MaskMenuOperation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDocumentKinds();
    MaskPage shared;
    page = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    page = nullptr;
    return 0;
}
