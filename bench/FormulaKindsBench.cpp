#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "bench/FormulaKindsPage.h"
#include "bench/MappingAlone.h"
#include "bench/ProcessCpu.h"
#include "bench/RenderedA4Mesh.h"
#include "curves/CurveData.h"
#include "model/WorkerThreads.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>


// The kinds drawn from a formula on the render benchmark's A4 page, one page-wide template per
// run, beside the linear kind at 0.5 mm measured in the same run: base generation, a full render,
// the metres of stroke it makes and the milliseconds per metre, with the ratios to the linear
// kind's. Wall times swing with the load of a shared machine and with how many threads the
// passes get; the CPU time of all threads beside them tells the work from the waiting.
namespace {

using namespace FormulaKindsPage;

struct Figures
{
    double baseMs = 0.0;
    double baseCpuMs = 0.0;
    double renderMs = 0.0;
    double renderCpuMs = 0.0;
    double metres = 0.0;
    double nodes = 0.0;
};

Figures linearFigures;

Figures measure(benchmark::State &state, int kind, int peanoDepth)
{
    const vxGraphics mesh = a4MeshWith({makeTemplate(kind, peanoDepth)});
    auto *m = FreeMeshData::fromHandle(mesh);
    auto *t = StrokesTemplateData::fromHandle(m->childAt(0));
    renderA4Mesh(mesh); // the first render builds what later ones keep (the mesh's form)
    Figures f;
    qint64 baseNs = 0;
    double baseCpuMs = 0.0;
    qint64 renderNs = 0;
    double renderCpuMs = 0.0;
    QElapsedTimer timer;
    for (auto _ : state) {
        t->invalidate(1);
        StrokesRenderContext generation;
        generation.requestFlags = 1;
        generation.pixelsPerPoint = BenchPage::PixelsPerPoint;
        // CPU time of all threads, so that work split over helpers counts too.
        const double baseCpuBefore = processCpuMs();
        timer.start();
        m->render(generation);
        baseNs += timer.nsecsElapsed();
        baseCpuMs += processCpuMs() - baseCpuBefore;

        t->invalidate(1);
        const double cpuBefore = processCpuMs();
        timer.start();
        renderA4Mesh(mesh);
        renderNs += timer.nsecsElapsed();
        renderCpuMs += processCpuMs() - cpuBefore;
    }
    f.baseMs = baseNs / 1e6 / state.iterations();
    f.baseCpuMs = baseCpuMs / state.iterations();
    f.renderMs = renderNs / 1e6 / state.iterations();
    f.renderCpuMs = renderCpuMs / state.iterations();
    f.metres = strokeMetres(*t);
    f.nodes = strokeNodes(*t);
    dumpStrokes(*t, QString::fromLatin1(kindName(kind)));
    mesh->dispose();
    return f;
}

void report(benchmark::State &state, const Figures &f)
{
    state.counters["base_ms"] = f.baseMs;
    state.counters["base_cpu_ms"] = f.baseCpuMs;
    state.counters["render_ms"] = f.renderMs;
    state.counters["render_cpu_ms"] = f.renderCpuMs;
    state.counters["metres"] = f.metres;
    // Per-metre costs follow the nodes a metre of stroke takes on the form.
    state.counters["nodes_per_m"] = f.metres > 0.0 ? f.nodes / f.metres : 0.0;
    const double perMetre = f.metres > 0.0 ? f.renderMs / f.metres : 0.0;
    state.counters["ms_per_metre"] = perMetre;
    // Targets: at most 1.25 x the linear kind's time per metre; base generation at most 15 % of
    // the kind's own render.
    state.counters["base_share"] = f.renderMs > 0.0 ? f.baseMs / f.renderMs : 0.0;
    const double linearPerMetre =
        linearFigures.metres > 0.0 ? linearFigures.renderMs / linearFigures.metres : 0.0;
    state.counters["per_metre_x_linear"] = linearPerMetre > 0.0 ? perMetre / linearPerMetre : 0.0;
    const double cpuPerMetre = f.metres > 0.0 ? f.renderCpuMs / f.metres : 0.0;
    const double linearCpuPerMetre =
        linearFigures.metres > 0.0 ? linearFigures.renderCpuMs / linearFigures.metres : 0.0;
    state.counters["cpu_per_metre_x_linear"] =
        linearCpuPerMetre > 0.0 ? cpuPerMetre / linearCpuPerMetre : 0.0;
    state.counters["base_cpu_share"] = f.renderCpuMs > 0.0 ? f.baseCpuMs / f.renderCpuMs : 0.0;
}

void BM_FormulaKind(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const Figures f = measure(state, kind, 9);
    if (kind == Linear)
        linearFigures = f;
    else if (linearFigures.metres <= 0.0)
        state.SkipWithError("the linear reference did not run first");
    state.SetLabel(kindName(kind));
    report(state, f);
}

// The mapping onto the form alone, on one thread, after the kind generated its unit-square
// curves: the work every node of the kind's curves asks of the form map, per metre of stroke,
// beside the linear kind's whole render per metre (CPU time of all its threads).
void BM_FormulaMapping(benchmark::State &state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kindName(kind));
    timeMappingAlone(state, makeTemplate(kind, 9),
                     linearFigures.metres > 0.0 ? linearFigures.renderCpuMs / linearFigures.metres
                                                : 0.0);
}

// Base generation of the Peano kind against its depth: each step asks four times the nodes, so
// depth 10 should take at most 4.5 times depth 9, measured in the same run.
double peanoDepth9BaseMs = 0.0;

void BM_PeanoBaseGeneration(benchmark::State &state)
{
    const int depth = int(state.range(0));
    const vxGraphics mesh = a4MeshWith({makeTemplate(Peano, depth)});
    auto *m = FreeMeshData::fromHandle(mesh);
    auto *t = StrokesTemplateData::fromHandle(m->childAt(0));
    qint64 ns = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        t->invalidate(1);
        StrokesRenderContext generation;
        generation.requestFlags = 1;
        generation.pixelsPerPoint = BenchPage::PixelsPerPoint;
        timer.start();
        m->render(generation);
        ns += timer.nsecsElapsed();
    }
    const double ms = ns / 1e6 / state.iterations();
    state.counters["base_ms"] = ms;
    state.counters["nodes"] = double(qint64(1) << (2 * (depth - 1)));
    if (depth == 9)
        peanoDepth9BaseMs = ms;
    else if (peanoDepth9BaseMs > 0.0)
        state.counters["x_depth9"] = ms / peanoDepth9BaseMs;
    mesh->dispose();
}

BENCHMARK(BM_FormulaKind)
    ->ArgName("kind")
    ->DenseRange(Linear, Peano)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaMapping)
    ->ArgName("kind")
    ->DenseRange(Linear, Peano)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeanoBaseGeneration)
    ->ArgName("depth")
    ->Arg(9)
    ->Arg(10)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
