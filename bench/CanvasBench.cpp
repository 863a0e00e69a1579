// The canvas on a real display (run it under xvfb-run): an A4 page at 300 dpi under the benchmark
// picture, covered by free meshes of linear templates with about ten thousand visible stroke
// pieces. Times one frame of a 1920 x 1080 canvas, fitted and at 100 % (one picture pixel a
// screen pixel), with glFinish; frames copied from the canvas's cache beside frames drawn
// straight and frames drawn into the cache; and an interval edit until the frame that shows it,
// the render requested through a 100 ms single-shot timer as the project handler does, beside
// the pass alone.

#include "BenchMain.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "project/UndoCommands.h"
#include "project/DocumentKinds.h"
#include "strokes/StrokeVertexArrays.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/CanvasScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double Dpi = CanvasScene::Dpi;

// Counts the drawn stretches (interval pairs of set 6) of every stroke below the object.
int visiblePieces(const vxGraphics &object)
{
    if (isCurve(object))
        return CurveData::intervalSet(object, 6).size() / 2;
    int pieces = 0;
    if (auto *group = groupOf(object)) {
        for (const vxGraphics &child : group->childList())
            pieces += visiblePieces(child);
    }
    return pieces;
}

// The page's meshes on the shared scene, made once for all benchmarks.
struct Scene : CanvasScene
{
    void report() const { std::fprintf(stderr, "visible stroke pieces: %d\n", pieces); }

    Scene()
    {
        // Two by two meshes, each with a 0° and a 90° template; continuity breaks the strokes
        // where the picture is too light.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QRectF cell(page.width() / 2 * column, page.height() / 2 * row,
                                  page.width() / 2, page.height() / 2);
                const vxGraphics mesh = FreeMeshData::create(cell);
                for (double angle : {0.0, 90.0}) {
                    const vxGraphics t = LinearStrokesTemplateData::create();
                    auto *linear = LinearStrokesTemplateData::of(t);
                    linear->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 0.5);
                    linear->angle = angle;
                    linear->setContinuityLimits(0, 200);
                    mesh.as<GraphicsBaseData>()->appendChild(t);
                    templates.push_back(t);
                }
                model.as<GraphicsBaseData>()->appendChild(mesh);
            }
        }
        showCanvas(1920, 1080);
        render();
        pieces = visiblePieces(model);
        for (const vxGraphics &t : templates) {
            StrokeVertexArrayList arrays;
            StrokeVertexArrayStore::shared().find(t->objectId(), arrays);
            for (const StrokeVertexArray &array : qAsConst(arrays))
                vertices += array.size() / 3;
        }
    }

    std::vector<vxGraphics> templates;
    int pieces = 0;
    qint64 vertices = 0; // in the canvas's vertex arrays
};

Scene *scene = nullptr;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of the figures the edit is compared with, measured earlier in the same run.
double cachedFrameMs = 0.0;
double passMs = 0.0;

enum class Cache { Used, Off, DrawnEachFrame };

void frame(benchmark::State &state, bool fitted, Cache cache, double *medianOut = nullptr)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    if (fitted) {
        scene->canvas->zoomToFit();
    } else {
        const double r = Dpi / 72.0;
        scene->canvas->setViewTransform(QTransform(r, 0, 0, r, -800, -1200));
    }
    scene->canvas->setFrameCacheEnabled(cache != Cache::Off);
    scene->frameMs(); // the first frame after a render prepares the GL data (and the cache)
    const int builds = scene->canvas->frameCacheBuilds();
    std::vector<double> times;
    for (auto _ : state) {
        if (cache == Cache::DrawnEachFrame)
            scene->canvas->invalidateFrameCache();
        const double ms = scene->frameMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["pieces"] = scene->pieces;
    state.counters["vertices"] = double(scene->vertices);
    state.counters["cache_draws"] = scene->canvas->frameCacheBuilds() - builds;
    scene->canvas->setFrameCacheEnabled(true);
    if (medianOut)
        *medianOut = median(times);
}

// Frames that draw everything, as the canvas did before it kept a cache: the reference of what
// the cache saves.
void BM_FrameFittedStraight(benchmark::State &state)
{
    frame(state, true, Cache::Off);
}
BENCHMARK(BM_FrameFittedStraight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same fitted frame without the strokes, drawn straight: the page, the picture and the
// composition. The figure a frame with strokes is held to.
double withoutStrokesMs = 0.0;
void BM_FrameFittedWithoutStrokes(benchmark::State &state)
{
    scene->model->visible = false;
    frame(state, true, Cache::Off, &withoutStrokesMs);
    scene->model->visible = true;
}
BENCHMARK(BM_FrameFittedWithoutStrokes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// A frame that only repaints (the overlays, the progress bar): copied from the cache.
void BM_FrameFitted(benchmark::State &state)
{
    frame(state, true, Cache::Used, &cachedFrameMs);
    if (withoutStrokesMs > 0.0)
        state.counters["to_without_strokes"] = cachedFrameMs / withoutStrokesMs;
}
BENCHMARK(BM_FrameFitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FrameAtFullSize(benchmark::State &state)
{
    frame(state, false, Cache::Used);
}
BENCHMARK(BM_FrameAtFullSize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// A frame that draws the content into the cache and copies it: after a pass, a zoom or a change
// of the content.
void BM_FrameFittedDrawnIntoCache(benchmark::State &state)
{
    frame(state, true, Cache::DrawnEachFrame);
}
BENCHMARK(BM_FrameFittedDrawnIntoCache)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A pan of a few pixels at a time, as a hand drag makes: copies while the margin lasts.
void BM_FramePanned(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    scene->canvas->zoomToFit();
    scene->frameMs();
    const int builds = scene->canvas->frameCacheBuilds();
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 60 pixels.
        const double dx = (step++ / 10) % 2 == 0 ? 6.0 : -6.0;
        scene->canvas->setViewTransform(scene->canvas->viewTransform() *
                                        QTransform::fromTranslate(dx, 0));
        const double ms = scene->frameMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["cache_draws"] = scene->canvas->frameCacheBuilds() - builds;
}
BENCHMARK(BM_FramePanned)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The interval edit the next benchmark times, and the pass it asks for.
void editInterval(bool wide)
{
    pushPropertyEdit(scene->canvas.get(), LinearStrokesTemplateData::IntervalId,
                     wide ? 1.0 : 0.5, {scene->templates.front()});
}

void waitForPassEnd(int before)
{
    while (scene->passesEnded == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The pass alone: from its start to its end, after the same edit.
void BM_PassAfterEdit(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    scene->canvas->zoomToFit();
    std::vector<double> times;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        editInterval(wide);
        const int before = scene->passesEnded;
        QElapsedTimer timer;
        timer.start();
        scene->processor.onStartRendering(false);
        waitForPassEnd(before);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        state.PauseTiming();
        scene->frameMs();
        state.ResumeTiming();
    }
    passMs = median(times);
    state.counters["median_ms"] = passMs;
}
BENCHMARK(BM_PassAfterEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// From the edit to the frame after the pass that serves it, beside the sum of its parts: the
// 100 ms timer, the pass and one cached frame.
void BM_EditToFrame(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    scene->canvas->zoomToFit();
    std::vector<double> times;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        QElapsedTimer timer;
        timer.start();
        const int before = scene->passesEnded;
        editInterval(wide);
        QTimer::singleShot(100, &scene->processor,
                           [] { scene->processor.onStartRendering(false); });
        waitForPassEnd(before);
        scene->frameMs();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    const double parts = 100.0 + passMs + cachedFrameMs;
    if (passMs > 0.0 && cachedFrameMs > 0.0)
        state.counters["to_sum_of_parts"] = median(times) / parts;
}
BENCHMARK(BM_EditToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runCanvasBenchmarks(argc, argv, "CanvasBench", scene);
}
