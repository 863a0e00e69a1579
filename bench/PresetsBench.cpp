// The presets panel as the wizard and the property pop-up open it: a frame of the four built-in
// packages, read and filled (the first frame of a run) or filled from the shared packages (every
// later one). The reference, timed in the same iterations, is the bare read of the four package
// files; "ratio" is the frame's time over it.
#include "bench/BenchMain.h"
#include "presets/BuiltInPresets.h"
#include "presets/PresetsFrame.h"
#include "presets/PresetsPackageData.h"
#include "presets/PresetsWidget.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace {

double bareReadSeconds()
{
    QElapsedTimer clock;
    clock.start();
    for (const QString &file : PresetsFrame::builtInPackageFiles()) {
        vxGraphics package;
        PresetsPackageData::load(file, package);
        benchmark::DoNotOptimize(package);
    }
    return clock.nsecsElapsed() * 1e-9;
}

void runFrames(benchmark::State &state, bool firstOfRun)
{
    initBuiltInPresets();
    double frameSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        // The shared packages live for the run; a first frame finds none.
        if (firstOfRun)
            PresetsWidget::loadedPackages().clear();
        QElapsedTimer clock;
        clock.start();
        {
            PresetsFrame frame;
            frame.loadBuiltInPackages(2);
            benchmark::DoNotOptimize(frame.tabCount());
        }
        const double seconds = clock.nsecsElapsed() * 1e-9;
        state.SetIterationTime(seconds);
        frameSeconds += seconds;
        referenceSeconds += bareReadSeconds();
    }
    state.counters["reference_ms"] =
        benchmark::Counter(referenceSeconds * 1e3 / double(state.iterations()));
    state.counters["ratio"] =
        benchmark::Counter(referenceSeconds > 0 ? frameSeconds / referenceSeconds : 0.0);
}

void BM_PresetsFrameFirstOfRun(benchmark::State &state)
{
    runFrames(state, true);
}
// Registered presets stay for the run, so the iterations are few.
BENCHMARK(BM_PresetsFrameFirstOfRun)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_PresetsFrameShared(benchmark::State &state)
{
    runFrames(state, false);
}
BENCHMARK(BM_PresetsFrameShared)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
