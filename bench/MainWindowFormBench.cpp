// Building the main window's form and binding the tool column, as the program's start-up does.

#include "app/MainWindowForm.h"
#include "app/ToolbarForm.h"
#include "bench/BenchMain.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

namespace {

// Every iteration gets a fresh window, because setupUi fills an empty one. Only construction and
// setupUi are timed; the window's destruction falls between PauseTiming and ResumeTiming.
void BM_MainWindowSetupUi(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        Ui::MainWindow form;
        form.setupUi(window.get());
        benchmark::DoNotOptimize(form.actionClear_All);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowSetupUi)->Unit(benchmark::kMillisecond);

void BM_ToolColumnBuiltAndBound(benchmark::State &state)
{
    // Built once, outside the timed loop: the actions bound below come from this form, and the
    // window outlives every column made in the loop.
    QMainWindow window;
    Ui::MainWindow form;
    form.setupUi(&window);
    // The position in this array is the slot number handed to setAction, so the order matters:
    // actionSelectorTool goes to slot 0, actionPencil to slot 1.
    QAction *const bindings[] = {
        form.actionSelectorTool,
        form.actionPencil,
        form.actionLasso_mask_tool,
        form.actionMask_Painter,
        form.actionFilling_mask_tool,
        form.actionRuler,
        form.actionWizard,
        form.actionForm_creator,
        form.actionTransform,
        form.actionFrame_Control,
        form.actionTransform_Image,
        form.actionZoom_In,
        form.actionZoom_Out,
        form.actionZoom_to_Selected,
        form.actionZoom_to_Fit,
        form.actionShow_bounds,
        form.actionRender,
        form.actionAuto,
        form.actionVectorMask,
    };
    for (auto _ : state) {
        auto column = std::make_unique<ToolbarForm>();
        for (int slot = 0; slot < int(std::size(bindings)); ++slot)
            column->setAction(slot, bindings[slot]);
        state.PauseTiming();
        column.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolColumnBuiltAndBound)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The tool column stores the fill tolerance: never into the user's own settings.
    QTemporaryDir settings;
    // Set before runBenchmarks starts, so that settings opened during the run resolve to the
    // temporary directory, which exists until main returns.
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
