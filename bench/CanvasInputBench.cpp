// Input on the canvas (run it under xvfb-run): an A4 page under the benchmark picture covered by
// 200 free meshes of one linear template each, about ten thousand strokes, on a shown 1600 x 1000
// canvas with the render thread. Times the selection tool's hit test, a rubber band's selection,
// and a drag step from the mouse event through the event filter to the validated, drawn frame
// (glFinish), also the first step of a drag pressed while a pass runs.

#include "BenchMain.h"
#include "canvas/CanvasLiveMove.h"
#include "canvas/SelectionToolData.h"
#include "meshes/FreeMeshData.h"
#include "panels/CanvasToolServices.h"
#include "project/DocumentKinds.h"
#include "strokes/StrokeVertexArrays.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/CanvasScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Columns = 10;
constexpr int Rows = 20;

struct Scene : CanvasScene
{
    void report() const { std::fprintf(stderr, "strokes: %d\n", strokes); }

    Scene()
    {
        installCanvasServices();
        const QSizeF cell(page.width() / Columns, page.height() / Rows);
        for (int row = 0; row < Rows; ++row) {
            for (int column = 0; column < Columns; ++column) {
                const QRectF rect(QPointF(cell.width() * column, cell.height() * row), cell);
                const vxGraphics mesh = FreeMeshData::create(rect.adjusted(1, 1, -1, -1));
                const vxGraphics t = LinearStrokesTemplateData::create();
                LinearStrokesTemplateData::of(t)->setDoubleProperty(
                    LinearStrokesTemplateData::IntervalId, 0.3);
                mesh.as<GraphicsBaseData>()->appendChild(t);
                model.as<GraphicsBaseData>()->appendChild(mesh);
                meshes.push_back(mesh);
                templates.push_back(t);
            }
        }
        showCanvas(1600, 1000);
        canvas->setToolByType(1);
        canvas->zoomToFit();
        render();
        for (const vxGraphics &t : templates) {
            StrokeVertexArrayList arrays;
            StrokeVertexArrayStore::shared().find(t->objectId(), arrays);
            strokes += arrays.size();
        }
    }

    // A mouse event at a widget point, through the application as the window system's are.
    void send(QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->mapToGlobal(at.toPoint()), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void finishFrame()
    {
        // A page drawn in parts counts whole: every part until the last.
        do
            canvas->renderNow();
        while (canvas->isFrameInParts());
        canvas->makeCurrent();
        glFinish();
        canvas->doneCurrent();
    }
    QPointF widgetPoint(const QPointF &scenePoint) const
    {
        return canvas->viewTransform().map(scenePoint);
    }

    std::vector<vxGraphics> meshes;
    std::vector<vxGraphics> templates;
    int strokes = 0;
};

Scene *scene = nullptr;

namespace InputBounds {
QPointF centreOf(const vxGraphics &object)
{
    auto *base = object.as<GraphicsBaseData>();
    return base->transformUpTo(vxGraphics()).mapRect(base->boundingRect()).center();
}
} // namespace InputBounds

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ObjectAt(benchmark::State &state)
{
    auto *tool = SelectionToolData::of(scene->canvas->activeTool());
    std::vector<double> times;
    quint32 seed = 7u;
    int found = 0;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const QPointF p(scene->page.width() * (seed >> 16) / 65536.0,
                        scene->page.height() * (seed & 0xffffu) / 65536.0);
        QElapsedTimer timer;
        timer.start();
        vxGraphics out;
        found += tool->objectAt(p, out);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["hits"] = found;
}
BENCHMARK(BM_ObjectAt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_SelectInRect(benchmark::State &state)
{
    std::vector<double> times;
    bool touch = false;
    for (auto _ : state) {
        touch = !touch;
        QElapsedTimer timer;
        timer.start();
        scene->canvas->selectInRect(scene->page.adjusted(-5, -5, 5, -scene->page.height() / 3),
                                    touch);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["selected"] = groupOf(scene->canvas->selectionGroup(false))->childCount();
    scene->canvas->unselectAll(true);
}
BENCHMARK(BM_SelectInRect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Reference: a frame drawn straight, every stroke onto the widget, the frame cache off.
double straightFrameMs = 0.0;
void BM_StraightFrame(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    scene->canvas->setFrameCacheEnabled(false);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        scene->finishFrame();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    scene->canvas->setFrameCacheEnabled(true);
    straightFrameMs = median(times);
    state.counters["median_ms"] = straightFrameMs;
}
BENCHMARK(BM_StraightFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Lets the pass a release asks for end.
void settle()
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300 || (scene->canvas->isRendering() && settle.elapsed() < 30000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

constexpr int ReleasesTimed = 5;

// Moves of a drag on one form, each timed until its frame is drawn; then the release and its
// frame. With `liveMove` off the canvas is told the move ended at its first step, so that every
// step draws the whole page again, as every frame that finds the content changed does.
void dragSteps(benchmark::State &state, bool liveMove)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    const QPointF start = scene->widgetPoint(InputBounds::centreOf(scene->meshes[55]));
    std::vector<double> times;
    int step = 0;
    scene->send(QEvent::MouseMove, start, Qt::NoButton);
    // A frame with nothing moving, for comparison: what the drawing alone costs.
    std::vector<double> still;
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer timer;
        timer.start();
        scene->finishFrame();
        still.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::vector<double> dispatched;
    scene->send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (auto _ : state) {
        ++step;
        const QPointF at = start + QPointF(step % 40, (step / 40) % 20);
        QElapsedTimer timer;
        timer.start();
        scene->send(QEvent::MouseMove, at, Qt::LeftButton);
        if (!liveMove)
            CanvasLiveMove::end(scene->canvas.get());
        dispatched.push_back(timer.nsecsElapsed() / 1e6);
        scene->finishFrame();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    scene->send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    // The release's frame: the whole page drawn again, the form in its place among the others.
    // One release under a loaded machine says little: several drags are released, each beside
    // a straight frame drawn right after it.
    std::vector<double> releases;
    std::vector<double> releaseRatios;
    // Drawings of the page a release's frame began: more than one when the page changed while
    // it came in parts (the pass the release asks for ended), and it began again.
    std::vector<double> releaseDrawings;
    for (int drag = 0; drag < ReleasesTimed; ++drag) {
        if (drag > 0) {
            scene->send(QEvent::MouseButtonPress, start, Qt::LeftButton);
            scene->send(QEvent::MouseMove, start + QPointF(3 + drag, 2), Qt::LeftButton);
            scene->finishFrame();
            scene->send(QEvent::MouseButtonRelease, start, Qt::NoButton);
        }
        QElapsedTimer timer;
        const int buildsBefore = scene->canvas->frameCacheBuilds();
        timer.start();
        scene->finishFrame();
        releases.push_back(timer.nsecsElapsed() / 1e6);
        releaseDrawings.push_back(scene->canvas->frameCacheBuilds() - buildsBefore);
        // The release asks for the moved form's pass: it ends before the straight frame.
        settle();
        scene->canvas->setFrameCacheEnabled(false);
        timer.start();
        scene->finishFrame();
        const double straightMs = timer.nsecsElapsed() / 1e6;
        scene->canvas->setFrameCacheEnabled(true);
        releaseRatios.push_back(releases.back() / std::max(straightMs, 1e-6));
        // The cache is drawn again before the next drag, as it stands after a still frame.
        scene->finishFrame();
    }
    state.counters["median_ms"] = median(times);
    // The move through the event filter, the tool and the validation, before the drawing.
    state.counters["dispatch_median_ms"] = median(dispatched);
    state.counters["still_frame_median_ms"] = median(still);
    state.counters["to_still_frame"] = median(times) / std::max(median(still), 1e-6);
    state.counters["release_ms"] = median(releases);
    state.counters["release_to_straight"] = median(releaseRatios);
    state.counters["release_drawings_max"] =
        *std::max_element(releaseDrawings.begin(), releaseDrawings.end());
    state.counters["strokes"] = scene->strokes;
}
void BM_DragStep(benchmark::State &state)
{
    dragSteps(state, true);
}
BENCHMARK(BM_DragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
void BM_DragStepRedrawingAll(benchmark::State &state)
{
    dragSteps(state, false);
}
BENCHMARK(BM_DragStepRedrawingAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The first step of a drag pressed while a pass renders: the pass yields the document.
void BM_FirstDragStepDuringPass(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    std::vector<double> times;
    int missed = 0;
    int i = 0;
    for (auto _ : state) {
        const QPointF start = scene->widgetPoint(InputBounds::centreOf(scene->meshes[i++ % 200]));
        // Every group is rendered again; the pass is under way when the press comes.
        scene->model.as<GraphicsBaseData>()->invalidateAllStrokes();
        vEnvironment::instance()->setRenderAllPending(true);
        scene->processor.onStartRendering(false);
        QElapsedTimer wait;
        wait.start();
        while (!scene->canvas->isRendering() && wait.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        missed += !scene->canvas->isRendering();
        scene->send(QEvent::MouseMove, start, Qt::NoButton);
        scene->send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        QElapsedTimer timer;
        timer.start();
        scene->send(QEvent::MouseMove, start + QPointF(3, 0), Qt::LeftButton);
        scene->finishFrame();
        const double ms = timer.nsecsElapsed() / 1e6;
        scene->send(QEvent::MouseButtonRelease, start + QPointF(3, 0), Qt::NoButton);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        // The deferred request and the held pass end before the next press.
        const int before = scene->passesEnded;
        QElapsedTimer settle;
        settle.start();
        while ((scene->passesEnded == before || scene->canvas->isRendering()) &&
               settle.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["pass_not_running"] = missed;
}
BENCHMARK(BM_FirstDragStepDuringPass)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runCanvasBenchmarks(argc, argv, "CanvasInputBench", scene);
}
