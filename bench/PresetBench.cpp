// Presets as a list shows them: reading the four built-in packages, rendering the preview of a
// preset that has none (a "Lines" preset at 256 x 256), and copying the templates of "Skin" out
// of their preset, as the wizard does.
#include "bench/BenchMain.h"
#include "model/GraphicsGroupData.h"
#include "presets/BuiltInPresets.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"

#include <benchmark/benchmark.h>

namespace {

vxGraphics loadBuiltIn(const QString &name)
{
    initBuiltInPresets();
    vxGraphics package;
    PresetsPackageData::load(builtInPackagePath(name), package);
    return package;
}

void BM_ReadFourBuiltInPackages(benchmark::State &state)
{
    for (auto _ : state) {
        int presets = 0;
        for (const PackageRecipe &recipe : builtInPackageRecipes()) {
            vxGraphics package = loadBuiltIn(recipe.name);
            presets += package.as<GraphicsGroupData>()->childCount();
            package->dispose();
        }
        benchmark::DoNotOptimize(presets);
    }
}
BENCHMARK(BM_ReadFourBuiltInPackages)->Unit(benchmark::kMillisecond);

// One missing preview per preset of "Lines", rendered on demand at the list's 256 pixels.
void BM_MissingLinesPreview(benchmark::State &state)
{
    vxGraphics package = loadBuiltIn(QStringLiteral("lines"));
    const auto *group = package.as<GraphicsGroupData>();
    const int preset = int(state.range(0)) % std::max(1, group->childCount());
    auto *data = PresetTemplateData::fromHandle(group->childAt(preset));
    for (auto _ : state) {
        if (!data)
            break;
        data->setPreviewIcon(vxGraphics());
        PaintContext make;
        make.makeMissingIcon = true;
        vxGraphics icon;
        data->previewIcon(icon, make);
        benchmark::DoNotOptimize(icon);
    }
    state.SetLabel(data ? data->caption.toStdString() : std::string("no preset"));
    package->dispose();
}
BENCHMARK(BM_MissingLinesPreview)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_CloneSkinTemplates(benchmark::State &state)
{
    vxGraphics package = loadBuiltIn(QStringLiteral("first"));
    vxGraphics skin;
    package.as<GraphicsGroupData>()->findByCaption(QStringLiteral("Skin"), skin);
    for (auto _ : state) {
        QList<vxGraphics> copies = PresetTemplateData::cloneTemplates(skin);
        benchmark::DoNotOptimize(copies);
        for (const vxGraphics &copy : copies)
            copy->dispose();
    }
    package->dispose();
}
BENCHMARK(BM_CloneSkinTemplates)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
