#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"
#include "bench/FormulaKindsPage.h"
#include "bench/FreeStrokesPage.h"
#include "bench/MappingAlone.h"
#include "bench/ProcessCpu.h"
#include "bench/RenderedA4Mesh.h"
#include "curves/CurveData.h"
#include "model/WorkerThreads.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>


// The free template's generators on the render benchmark's A4 page, beside the linear kind at
// 0.5 mm measured in the same run: morph and flow between two page-wide S-curves at 0.5 mm,
// contour lines (square and round) around five drawn curves at 1 mm. Figures: base generation
// and full render in ms, metres of stroke, the peak memory the generation adds, ms per metre as a
// ratio to the linear kind's, nodes on the form per metre, and base generation of half-length
// guides against full-length ones.
namespace {

struct Figures
{
    double baseMs = 0.0;
    double baseCpuMs = 0.0;
    double renderMs = 0.0;
    double renderCpuMs = 0.0;
    double metres = 0.0;
    double peakMb = 0.0;
    double nodes = 0.0;
};

Figures linearFigures;
double fullLengthBaseMs[3] = {0.0, 0.0, 0.0};
double fullLengthBaseCpuMs[3] = {0.0, 0.0, 0.0};

enum Case { Linear = 0, Morph = 1, Flow = 2, SquareContours = 3, RoundContours = 5 };

vxGraphics makeCase(int which, bool halfLength)
{
    switch (which) {
    case Linear: {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        return t;
    }
    case Morph:
    case Flow:
        return FreeStrokesPage::freeTemplate(
            which, FreeStrokesPage::twoGuides(0.0, halfLength ? 0.5 : 1.0), 0.5);
    default:
        return FreeStrokesPage::freeTemplate(which, FreeStrokesPage::fiveDrawings(), 1.0);
    }
}

Figures measure(benchmark::State &state, int which, bool halfLength)
{
    const vxGraphics mesh = a4MeshWith({makeCase(which, halfLength)});
    auto *m = FreeMeshData::fromHandle(mesh);
    auto *t = StrokesTemplateData::fromHandle(m->childAt(0));
    renderA4Mesh(mesh); // the first render builds what later ones keep (the mesh's form)
    Figures f;
    qint64 baseNs = 0;
    double baseCpuMs = 0.0;
    qint64 renderNs = 0;
    double renderCpuMs = 0.0;
    qint64 peakKb = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        t->invalidate(1);
        StrokesRenderContext generation;
        generation.requestFlags = 1;
        generation.pixelsPerPoint = BenchPage::PixelsPerPoint;
        const qint64 before = BenchMemory::residentKilobytes();
        BenchMemory::resetPeakResident();
        // CPU time of all threads, so that work split over helpers counts too.
        const double baseCpuBefore = processCpuMs();
        timer.start();
        m->render(generation);
        baseNs += timer.nsecsElapsed();
        baseCpuMs += processCpuMs() - baseCpuBefore;
        peakKb = std::max(peakKb, BenchMemory::peakResidentKilobytes() - before);

        if (halfLength)
            continue;
        t->invalidate(1);
        // The passes split over helper threads: their time counts as the render's.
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
    if (!halfLength)
        FormulaKindsPage::dumpStrokes(*t, QStringLiteral("free%1").arg(which));
    f.peakMb = peakKb / 1024.0;
    mesh->dispose();
    return f;
}

const char *caseName(int which)
{
    switch (which) {
    case Linear:
        return "linear 0.5 mm";
    case Morph:
        return "morph 0.5 mm";
    case Flow:
        return "flow 0.5 mm";
    case SquareContours:
        return "square contours 1 mm";
    default:
        return "round contours 1 mm";
    }
}

void BM_FreeStrokes(benchmark::State &state)
{
    const int which = int(state.range(0));
    const Figures f = measure(state, which, false);
    if (which == Linear)
        linearFigures = f;
    else if (linearFigures.metres <= 0.0)
        state.SkipWithError("the linear reference did not run first");
    if (which == Morph || which == Flow) {
        fullLengthBaseMs[which] = f.baseMs;
        fullLengthBaseCpuMs[which] = f.baseCpuMs;
    }
    state.SetLabel(caseName(which));
    state.counters["base_ms"] = f.baseMs;
    state.counters["base_cpu_ms"] = f.baseCpuMs;
    state.counters["render_ms"] = f.renderMs;
    state.counters["metres"] = f.metres;
    state.counters["base_peak_mb"] = f.peakMb;
    // Per-metre costs follow the nodes a metre of stroke takes on the form.
    state.counters["nodes_per_m"] = f.metres > 0.0 ? f.nodes / f.metres : 0.0;
    const double perMetre = f.metres > 0.0 ? f.renderMs / f.metres : 0.0;
    state.counters["ms_per_metre"] = perMetre;
    // Target for morph and flow: at most 1.5 x the linear kind's time per metre.
    const double linearPerMetre =
        linearFigures.metres > 0.0 ? linearFigures.renderMs / linearFigures.metres : 0.0;
    state.counters["per_metre_x_linear"] = linearPerMetre > 0.0 ? perMetre / linearPerMetre : 0.0;
    const double cpuPerMetre = f.metres > 0.0 ? f.renderCpuMs / f.metres : 0.0;
    const double linearCpuPerMetre =
        linearFigures.metres > 0.0 ? linearFigures.renderCpuMs / linearFigures.metres : 0.0;
    state.counters["cpu_per_metre_x_linear"] =
        linearCpuPerMetre > 0.0 ? cpuPerMetre / linearCpuPerMetre : 0.0;
    state.counters["base_x_linear_base"] =
        linearFigures.baseMs > 0.0 ? f.baseMs / linearFigures.baseMs : 0.0;
}

// The mapping onto the form alone, on one thread, after the generator made its unit-square
// curves, per metre of stroke, beside the linear kind's whole render per metre (CPU time of all
// its threads): the work the generated nodes ask of the form map.
void BM_FreeStrokesMapping(benchmark::State &state)
{
    const int which = int(state.range(0));
    state.SetLabel(caseName(which));
    timeMappingAlone(state, makeCase(which, false),
                     linearFigures.metres > 0.0 ? linearFigures.renderCpuMs / linearFigures.metres
                                                : 0.0);
}

// Generation is linear in the guides' length: half-length guides take 0.45 to 0.55 x the time.
void BM_FreeStrokesHalfLength(benchmark::State &state)
{
    const int which = int(state.range(0));
    const Figures f = measure(state, which, true);
    state.SetLabel(caseName(which));
    state.counters["base_ms"] = f.baseMs;
    if (fullLengthBaseMs[which] > 0.0) {
        state.counters["x_full_length"] = f.baseMs / fullLengthBaseMs[which];
        state.counters["cpu_x_full_length"] = f.baseCpuMs / fullLengthBaseCpuMs[which];
    } else
        state.SkipWithError("the full-length run did not come first");
}

BENCHMARK(BM_FreeStrokes)
    ->ArgName("type_conv")
    ->Arg(Linear)
    ->Arg(Morph)
    ->Arg(Flow)
    ->Arg(SquareContours)
    ->Arg(RoundContours)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeStrokesMapping)
    ->ArgName("type_conv")
    ->Arg(Morph)
    ->Arg(Flow)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeStrokesHalfLength)
    ->ArgName("type_conv")
    ->Arg(Morph)
    ->Arg(Flow)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
