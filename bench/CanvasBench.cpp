// The canvas on a real display (run it under xvfb-run): an A4 page at 300 dpi under the benchmark
// picture, covered by free meshes of linear templates with about ten thousand visible stroke
// pieces. Times one frame of a 1920 x 1080 canvas, fitted and at 100 % (one picture pixel a
// screen pixel), with glFinish; and an interval edit until the frame that shows it, the render
// requested through a 100 ms single-shot timer as the project handler does.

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

    // One frame drawn into the canvas's framebuffer, with glFinish.
    double frameMs()
    {
        QElapsedTimer timer;
        timer.start();
        canvas->makeCurrent();
        canvas->renderNow();
        canvas->makeCurrent();
        glFinish();
        canvas->doneCurrent();
        return timer.nsecsElapsed() / 1e6;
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

void frame(benchmark::State &state, bool fitted)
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
    scene->frameMs(); // the first frame after a render prepares the GL data
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = scene->frameMs();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["pieces"] = scene->pieces;
    state.counters["vertices"] = double(scene->vertices);
}

void BM_FrameFitted(benchmark::State &state)
{
    frame(state, true);
}
BENCHMARK(BM_FrameFitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FrameAtFullSize(benchmark::State &state)
{
    frame(state, false);
}
BENCHMARK(BM_FrameAtFullSize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The same fitted frame without the strokes: the page, the picture and the composition.
void BM_FrameFittedWithoutStrokes(benchmark::State &state)
{
    scene->model->visible = false;
    frame(state, true);
    scene->model->visible = true;
}
BENCHMARK(BM_FrameFittedWithoutStrokes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// From the edit to the frame after the pass that serves it.
void BM_EditToFrame(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    scene->canvas->zoomToFit();
    const vxGraphics templ = scene->templates.front();
    std::vector<double> times;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        QElapsedTimer timer;
        timer.start();
        const int before = scene->passesEnded;
        pushPropertyEdit(scene->canvas.get(), LinearStrokesTemplateData::IntervalId,
                         wide ? 1.0 : 0.5, {templ});
        QTimer::singleShot(100, &scene->processor,
                           [] { scene->processor.onStartRendering(false); });
        while (scene->passesEnded == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        scene->frameMs();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_EditToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runCanvasBenchmarks(argc, argv, "CanvasBench", scene);
}
