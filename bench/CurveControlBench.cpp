// The curve control and the allocation marker (run it under xvfb-run): the A4 page under the
// benchmark picture with a form whose free-curve template holds one curve of 2,000 nodes, under a
// curve control on a shown 1600 x 1000 canvas. Each figure stands beside a reference measured in
// the same run: the hover test beside one bare scan of the same nodes, a node-drag step (move to
// drawn frame) beside a frame with nothing moving, the marker's update on a 1,000-segment curve
// beside the evaluator of the same curve built once.
//
// The free-curve kind is the tests' stand-in (tests/project/FreeCurveTestKind.h): it keeps the
// template curves as the real kind does and builds one stroke per curve.

#include "BenchMain.h"
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "panels/CanvasToolServices.h"
#include "project/AllocationControlData.h"
#include "project/CurveControlData.h"
#include "tests/project/FreeCurveTestKind.h"

#include "bench/CanvasScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int CurveNodes = 2000;
constexpr int MarkerSegments = 1000;

struct Scene : CanvasScene
{
    void report() const
    {
        std::fprintf(stderr, "nodes: %d, marker segments: %d\n", CurveNodes, MarkerSegments);
    }

    Scene()
    {
        installCanvasServices();
        FreeCurveTestKind::install();
        installCurveControls();
        form = FreeMeshData::create(page.adjusted(20, 20, -20, -20));
        QVector<QPointF> wave;
        for (int i = 0; i < CurveNodes; ++i) {
            const double u = 0.02 + 0.96 * i / (CurveNodes - 1);
            wave.append({u, 0.5 + 0.3 * std::sin(u * 40.0)});
        }
        QVector<QPointF> line;
        for (int i = 0; i <= MarkerSegments; ++i)
            line.append({0.05 + 0.9 * i / MarkerSegments, 0.2 + 0.05 * std::cos(i * 0.3)});
        templ = FreeCurveTestKind::templateWithCurves({wave, line});
        curve = FreeCurveTemplate::curves(templ).at(0);
        markerCurve = FreeCurveTemplate::curves(templ).at(1);
        form.as<GraphicsBaseData>()->appendChild(templ);
        model.as<GraphicsBaseData>()->appendChild(form);
        showCanvas(1600, 1000);
        canvas->setToolByType(1);
        canvas->zoomToFit();
        render();

        QTransform unit;
        FreeMeshData::fromHandle(form)->fromUnitSquareTransform(unit);
        control = CurveControlData::create(canvas.get());
        CurveControlData::setCurve(control, curve, unit);
        GraphicsBaseData::setParent(control, form);
        canvas->addControl(control);
        marker = AllocationControlData::create(canvas.get());
        AllocationControlData::setTemplateCurve(marker, markerCurve, unit);
        canvas->addControl(marker);
        canvas->validateObjects();
    }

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

    vxGraphics form;
    vxGraphics templ;
    vxGraphics curve;
    vxGraphics markerCurve;
    vxGraphics control;
    vxGraphics marker;
};

Scene *scene = nullptr;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pointer positions spread over the page, half of them on nodes.
QPointF probe(int i)
{
    CurveControlData *c = CurveControlData::of(scene->control);
    if (i % 2 == 0)
        return c->nodePosition((i * 37) % CurveNodes) + QPointF(0.3, -0.2);
    return QPointF(scene->page.width() * ((i * 7919) % 1000) / 1000.0,
                   scene->page.height() * ((i * 104729) % 1000) / 1000.0);
}

void BM_HoverTest(benchmark::State &state)
{
    CurveControlData *c = CurveControlData::of(scene->control);
    const CurveNodeList &nodes = scene->curve.as<CurveData>()->nodes;
    std::vector<double> times, reference;
    int hits = 0;
    int i = 0;
    vCanvasEvent event;
    for (auto _ : state) {
        const QPointF p = probe(i++);
        event.advance(QPointF(), p, QPointF());
        QElapsedTimer timer;
        timer.start();
        hits += c->acceptsHover(event);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);

        // Reference: one bare pass over the same nodes, the least any hover test reads.
        timer.restart();
        double nearest = 1e300;
        for (const CurveNode &n : nodes)
            nearest = std::min(nearest, std::abs(n.x - p.x()) + std::abs(n.y - p.y()));
        benchmark::DoNotOptimize(nearest);
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["median_ms"] = median(times);
    state.counters["reference_scan_ms"] = median(reference);
    state.counters["ratio"] = median(times) / std::max(1e-9, median(reference));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_HoverTest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_NodeDragStep(benchmark::State &state)
{
    if (!scene->exposed) {
        state.SkipWithError("no window");
        return;
    }
    CurveControlData *c = CurveControlData::of(scene->control);
    const QPointF start = scene->canvas->viewTransform().map(c->nodePosition(CurveNodes / 2));
    std::vector<double> still;
    for (int k = 0; k < 7; ++k) {
        QElapsedTimer timer;
        timer.start();
        scene->finishFrame();
        still.push_back(timer.nsecsElapsed() / 1e6);
    }
    scene->send(QEvent::MouseMove, start, Qt::NoButton);
    scene->send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    std::vector<double> times, handling;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPointF at = start + QPointF(step % 30, (step / 30) % 10);
        QElapsedTimer timer;
        timer.start();
        scene->send(QEvent::MouseMove, at, Qt::LeftButton);
        // The move, its validation and the control's refresh, before the frame is drawn: the
        // part of the step that the software renderer does not decide.
        handling.push_back(timer.nsecsElapsed() / 1e6);
        scene->finishFrame();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    scene->send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.counters["median_ms"] = median(times);
    state.counters["still_frame_median_ms"] = median(still);
    state.counters["ratio"] = median(times) / std::max(1e-9, median(still));
    state.counters["handling_median_ms"] = median(handling);
    state.counters["handling_ratio"] = median(handling) / std::max(1e-9, median(still));
    state.counters["node_dragged"] = c->selectedNode() >= -1 && scene->canvas->canUndo();
}
BENCHMARK(BM_NodeDragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_AllocationUpdate(benchmark::State &state)
{
    std::vector<double> times, reference;
    for (auto _ : state) {
        scene->markerCurve->markChanged();
        QElapsedTimer timer;
        timer.start();
        scene->canvas->validateObjects();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);

        // Reference: the evaluator of the same curve, built once.
        timer.restart();
        CurveSegments segments(scene->markerCurve);
        benchmark::DoNotOptimize(segments.segmentCount());
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["median_ms"] = median(times);
    state.counters["reference_segments_ms"] = median(reference);
    state.counters["ratio"] = median(times) / std::max(1e-9, median(reference));
    state.counters["marker_segments"] =
        AllocationControlData::of(scene->marker)->segmentCount();
}
BENCHMARK(BM_AllocationUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    return runCanvasBenchmarks(argc, argv, "CurveControlBench", scene);
}
