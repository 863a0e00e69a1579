// The transform frame and the preview panel on a real display (run it under xvfb-run): a frame
// over 200 free meshes of linear templates on an A4 page at 300 dpi, about ten thousand strokes.
// Times a drag step of the right middle handle (the frame moved, the meshes mapped, the canvas
// validated and a frame drawn with glFinish) beside the frame alone; the frame's hit test beside
// one point-in-quad test; a commit and its undo beside the same scale pushed as a plain transform
// step. For the Preview dock: a repaint of a 2480 x 3508 preview served from the scaled copy
// beside the repaint that scales it, and the delivery of a new preview on the GUI thread.

#include "BenchMain.h"
#include "canvas/CanvasLiveMove.h"
#include "canvas/vCanvasEvent.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "panels/PreviewForm.h"
#include "project/TransformControlData.h"
#include "project/UndoCommands.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/CanvasScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int strokesBelow(const vxGraphics &object)
{
    if (isCurve(object))
        return 1;
    int count = 0;
    if (auto *group = groupOf(object)) {
        for (const vxGraphics &child : group->childList())
            count += strokesBelow(child);
    }
    return count;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ten by twenty meshes over the page, each with horizontal lines 0.3 mm apart, selected, with the
// transform frame around them all.
struct Scene : CanvasScene
{
    Scene()
    {
        const int columns = 10;
        const int rows = 20;
        const double w = page.width() / columns;
        const double h = page.height() / rows;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const vxGraphics mesh = FreeMeshData::create(
                    QRectF(column * w + 2, row * h + 2, w - 4, h - 4));
                const vxGraphics t = LinearStrokesTemplateData::create();
                t->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 0.3);
                mesh.as<GraphicsBaseData>()->appendChild(t);
                model.as<GraphicsBaseData>()->appendChild(mesh);
                meshes << mesh;
            }
        }
        showCanvas(1280, 1000);
        canvas->zoomToFit();
        QElapsedTimer timer;
        timer.start();
        render();
        firstRenderMs = timer.nsecsElapsed() / 1e6;
        // Reference: one copy of an image as large as the picture, the pass's own image; a pass
        // that copied it for every mesh took hundreds of these.
        QImage pageImage(BenchPage::PixelsWide, BenchPage::PixelsHigh, QImage::Format_ARGB32);
        pageImage.fill(0xFFFFFFFFu);
        timer.restart();
        const QImage copy = pageImage.copy();
        pageCopyMs = timer.nsecsElapsed() / 1e6;
        strokes = strokesBelow(model);
        canvas->selectObjects(meshes, false);
        frameHandle = TransformControlData::create(canvas.get());
        frame = TransformControlData::of(frameHandle);
        frame->visible = frame->updateFromSelection();
        canvas->addControl(frameHandle);
        canvas->validateObjects();
    }
    void report() const
    {
        std::fprintf(stderr,
                     "meshes: %d, strokes: %d, view scale %.3f, first render %.0f ms = %.1f copies "
                     "of the page image (%.1f ms)\n",
                     int(meshes.size()), strokes, canvas->viewTransform().m11(), firstRenderMs,
                     firstRenderMs / std::max(pageCopyMs, 1e-6), pageCopyMs);
    }

    // The right middle handle of the frame as it stands.
    QPointF rightMiddle() const { return frame->frame().handlePosition(FrameRightMiddle); }

    // A press at a scene point and the first move after it, as the canvas hands them to the
    // frame; false when the frame takes no drag there.
    bool startDrag(const QPointF &at)
    {
        const QPointF widget = canvas->viewTransform().map(at);
        event = vCanvasEvent();
        event.setButtons(Qt::LeftButton, Qt::LeftButton);
        event.advance(widget, at, widget);
        event.advance(widget, at, widget);
        if (!frame->acceptsDrag(event))
            return false;
        frame->dragStarted(event);
        return true;
    }
    // A move of the held button to a scene point: the frame moves, the meshes follow, the canvas
    // validates.
    void moveTo(const QPointF &at)
    {
        const QPointF widget = canvas->viewTransform().map(at);
        event.advance(widget, at, widget);
        frame->dragMoved(event);
    }
    void release() { frame->dragFinished(event); }
    vCanvasEvent event;

    QList<TGraphicsBase> meshes;
    int strokes = 0;
    double firstRenderMs = 0.0;
    double pageCopyMs = 0.0;
    vxGraphics frameHandle;
    TransformControlData *frame = nullptr;
};

Scene *scene = nullptr;

bool ready(benchmark::State &state)
{
    if (!scene->exposed || !scene->frame->visible) {
        state.SkipWithError("no window or no frame");
        return false;
    }
    return true;
}

// Reference: a frame of the same canvas with nothing changed.
double plainFrameMs = 0.0;
void BM_FrameUnchanged(benchmark::State &state)
{
    if (!ready(state))
        return;
    scene->frameMs();
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = scene->frameMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    plainFrameMs = median(times);
    state.counters["median_ms"] = plainFrameMs;
}
BENCHMARK(BM_FrameUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Reference: a frame that draws every stroke again (its cached copy dropped), as a frame after
// any change of the content does.
double redrawnFrameMs = 0.0;
void BM_FrameRedrawn(benchmark::State &state)
{
    if (!ready(state))
        return;
    std::vector<double> times;
    for (auto _ : state) {
        scene->canvas->invalidateFrameCache();
        const double ms = scene->frameMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    redrawnFrameMs = median(times);
    state.counters["median_ms"] = redrawnFrameMs;
}
BENCHMARK(BM_FrameRedrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Reference: a frame drawn straight onto the widget, the frame cache off.
double straightFrameMs = 0.0;
void BM_FrameStraight(benchmark::State &state)
{
    if (!ready(state))
        return;
    scene->canvas->setFrameCacheEnabled(false);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = scene->frameMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    scene->canvas->setFrameCacheEnabled(true);
    straightFrameMs = median(times);
    state.counters["median_ms"] = straightFrameMs;
}
BENCHMARK(BM_FrameStraight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A drag of the right middle handle, step by step back and forth over 40 points: each step moves
// the frame, maps the 200 meshes onto it, validates the canvas and draws a frame; then the
// release and its frame. With `liveMove` off the canvas is told the move ended once it began,
// so that every step draws the whole page again.
void dragSteps(benchmark::State &state, bool liveMove)
{
    if (!ready(state))
        return;
    const QPointF start = scene->rightMiddle();
    if (!scene->startDrag(start)) {
        state.SkipWithError("the handle takes no drag");
        return;
    }
    if (!liveMove)
        CanvasLiveMove::end(scene->canvas.get());
    std::vector<double> times;
    std::vector<double> moves;
    std::vector<double> draws;
    int step = 0;
    bool pending = true;
    for (auto _ : state) {
        const int phase = step++ % 20;
        const double dx = 4.0 * (phase < 10 ? phase + 1 : 20 - phase - 1);
        QElapsedTimer timer;
        timer.start();
        scene->moveTo(start + QPointF(dx, 0));
        const double moved = timer.nsecsElapsed() / 1e6;
        const double drawn = scene->frameMs();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (dx != 0.0)
            pending = pending && scene->frame->hasPendingTransform();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        moves.push_back(moved);
        draws.push_back(drawn);
    }
    state.counters["median_ms"] = median(times);
    state.counters["move_validate_ms"] = median(moves);
    state.counters["draw_ms"] = median(draws);
    if (plainFrameMs > 0.0)
        state.counters["to_frame"] = median(times) / plainFrameMs;
    if (redrawnFrameMs > 0.0)
        state.counters["to_redrawn_frame"] = median(times) / redrawnFrameMs;
    state.counters["every_step_pending"] = pending;
    scene->release();
    const double releaseMs = scene->frameMs();
    state.counters["release_ms"] = releaseMs;
    if (straightFrameMs > 0.0)
        state.counters["release_to_straight"] = releaseMs / straightFrameMs;
    scene->frame->cancelTransform();
    scene->canvas->validateObjects();
}
void BM_DragStepTwoHundredMeshes(benchmark::State &state)
{
    dragSteps(state, true);
}
BENCHMARK(BM_DragStepTwoHundredMeshes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
void BM_DragStepTwoHundredMeshesRedrawingAll(benchmark::State &state)
{
    dragSteps(state, false);
}
BENCHMARK(BM_DragStepTwoHundredMeshesRedrawingAll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Points over the frame and around it: handles, edges, inside, the rotation band, outside.
std::vector<QPointF> probePoints()
{
    const QPolygonF quad = scene->frame->frame().polygon();
    const QRectF r = quad.boundingRect();
    std::vector<QPointF> points;
    for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= 8; ++j)
            points.push_back(QPointF(r.left() - 40 + (r.width() + 80) * i / 8.0,
                                     r.top() - 40 + (r.height() + 80) * j / 8.0));
    }
    return points;
}

// Reference: one point-in-quad test per point.
void BM_PointInQuad(benchmark::State &state)
{
    if (!ready(state))
        return;
    const std::vector<QPointF> points = probePoints();
    const QPolygonF quad = scene->frame->frame().polygon();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quad.containsPoint(points[i], Qt::OddEvenFill));
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_PointInQuad)->Unit(benchmark::kMicrosecond);

void BM_HitZone(benchmark::State &state)
{
    if (!ready(state))
        return;
    const std::vector<QPointF> points = probePoints();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene->frame->hitZone(points[i]));
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_HitZone)->Unit(benchmark::kMicrosecond);

// Reference: the same scale about the left edge pushed as a plain transform step, validated, then
// undone and validated.
void BM_PushScaleAndUndo(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QRectF r = scene->frame->frame().polygon().boundingRect();
    const QTransform scale = QTransform::fromTranslate(-r.left(), 0) *
                             QTransform::fromScale((r.width() + 20) / r.width(), 1) *
                             QTransform::fromTranslate(r.left(), 0);
    for (auto _ : state) {
        scene->canvas->pushUndoCommand(
            new commChangeTransformation(QStringLiteral("scale"), scene->meshes, scale,
                                         scene->canvas.get()),
            true);
        scene->canvas->validateObjects();
        scene->canvas->undo();
        scene->canvas->validateObjects();
    }
}
BENCHMARK(BM_PushScaleAndUndo)->Unit(benchmark::kMillisecond);

// A pending scale of the right middle handle committed as one step, validated, undone and
// validated; the drag that makes it pending is not timed.
void BM_CommitAndUndo(benchmark::State &state)
{
    if (!ready(state))
        return;
    std::vector<double> commits;
    std::vector<double> undos;
    std::vector<double> validations;
    for (auto _ : state) {
        state.PauseTiming();
        scene->frame->updateFromSelection();
        const QPointF start = scene->rightMiddle();
        if (scene->startDrag(start)) {
            scene->moveTo(start + QPointF(20, 0));
            scene->release();
        }
        const bool pending = scene->frame->hasPendingTransform();
        state.ResumeTiming();
        if (!pending) {
            state.SkipWithError("the drag left nothing pending");
            break;
        }
        // Each stage on its own clock, to tell where the step's time goes.
        QElapsedTimer stage;
        stage.start();
        scene->frame->_apply_changes();
        commits.push_back(stage.nsecsElapsed() / 1e6);
        stage.start();
        scene->canvas->validateObjects();
        validations.push_back(stage.nsecsElapsed() / 1e6);
        stage.start();
        scene->canvas->undo();
        undos.push_back(stage.nsecsElapsed() / 1e6);
        stage.start();
        scene->canvas->validateObjects();
        validations.push_back(stage.nsecsElapsed() / 1e6);
    }
    state.counters["commit_ms"] = median(commits);
    state.counters["undo_ms"] = median(undos);
    state.counters["validate_ms"] = median(validations);
    scene->frame->updateFromSelection();
}
BENCHMARK(BM_CommitAndUndo)->Unit(benchmark::kMillisecond);

// The Preview dock ------------------------------------------------------------------------------

QImage previewPage()
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x * y) & 0xFF);
    }
    return image;
}

struct Panel
{
    Panel()
    {
        form.resize(420, 560);
        form.show();
        QElapsedTimer waited;
        waited.start();
        while (!form.isVisible() && waited.elapsed() < 5000)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    double repaintMs()
    {
        QElapsedTimer timer;
        timer.start();
        form.viewport()->repaint();
        return timer.nsecsElapsed() / 1e6;
    }
    PreviewForm form{scene->canvas.get()};
};

// Reference: a repaint that scales a new preview to the viewport.
double scalingRepaintMs = 0.0;
void BM_PreviewRepaintScaling(benchmark::State &state)
{
    Panel panel;
    const QImage image = previewPage();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        QImage fresh = image;
        fresh.detach();
        panel.form._update_preview(fresh);
        state.ResumeTiming();
        const double ms = panel.repaintMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    scalingRepaintMs = median(times);
    state.counters["median_ms"] = scalingRepaintMs;
    state.counters["scalings"] = panel.form.scaleCount();
}
BENCHMARK(BM_PreviewRepaintScaling)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_PreviewRepaintCached(benchmark::State &state)
{
    Panel panel;
    panel.form._update_preview(previewPage());
    panel.repaintMs();
    const int scalings = panel.form.scaleCount();
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = panel.repaintMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["scalings"] = panel.form.scaleCount() - scalings;
    if (scalingRepaintMs > 0.0)
        state.counters["to_scaling"] = median(times) / scalingRepaintMs;
}
BENCHMARK(BM_PreviewRepaintCached)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// The queued delivery of a finished preview: the slot the preview thread's signal runs.
void BM_PreviewDelivery(benchmark::State &state)
{
    Panel panel;
    const QImage image = previewPage();
    for (auto _ : state) {
        state.PauseTiming();
        QImage fresh = image;
        fresh.detach();
        state.ResumeTiming();
        panel.form._update_preview(fresh);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewDelivery)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return runCanvasBenchmarks<Scene>(argc, argv, "TransformFrameBench", scene);
}
