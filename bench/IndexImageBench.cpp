#include "app/ColorIndexDialog.h"
#include "bench/BenchMemory.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "panels/ColorPicker.h"
#include "project/DocumentKinds.h"
#include "templates/LinearStrokesTemplateData.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>

namespace {

// An A4 page at 300 dpi.
constexpr int PixelsWide = 2480;
constexpr int PixelsHigh = 3508;

// A photograph-like picture: a brightness ramp with noise in every channel, so that it has far
// more colours than the palette list and is split by brightness.
QImage photograph()
{
    QImage image(PixelsWide, PixelsHigh, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < PixelsHigh; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < PixelsWide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int base = (x + y) * 255 / (PixelsWide + PixelsHigh);
            const int n = int(noise >> 29);
            line[x] = qRgb(std::min(255, base + n), std::min(255, base + (n ^ 3)),
                           std::min(255, base + (n & 1)));
        }
    }
    return image;
}

struct IndexScene
{
    IndexScene()
    {
        LrSectionData::setSourcePict(section, PictData::create(photograph(), 1, 1));
        mesh = FreeMeshData::create(QRectF(0, 0, PixelsWide, PixelsHigh));
        for (int i = 0; i < 2; ++i)
            mesh.as<GraphicsGroupData>()->appendChild(LinearStrokesTemplateData::create());
        section.as<GraphicsGroupData>()->appendChild(mesh);
    }
    ~IndexScene() { section->dispose(); }

    vxGraphics section = LrSectionData::create();
    vxGraphics mesh;
};

// Index Image of the A4 picture in 9 brightness bands: the probe that chooses the mode, then the
// split. Extra memory is the peak above what was resident before, with the result still alive.
void BM_IndexImageNineBands(benchmark::State &state)
{
    IndexScene scene;
    const IndexImageSource source = IndexImageSource::find(scene.mesh, true, scene.section);
    if (!source.ready()) {
        state.SkipWithError("the scene is not ready");
        return;
    }
    double extra = 0.0;
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const qint64 before = BenchMemory::residentKilobytes();
        IndexImageOptions options;
        options.colors = 9;
        options.paletteMode = distinctColorsUpTo256(source.picture) <= indexPaletteSize;
        const vxGraphics layer = buildIndexedLayer(source, options);
        extra = std::max(extra, (BenchMemory::peakResidentKilobytes() - before) / 1024.0);
        if (!layer || layer.as<GraphicsGroupData>()->childCount() != 9 || options.paletteMode)
            state.SkipWithError("Index Image did not make 9 bands");
        state.PauseTiming();
        layer->dispose();
        state.ResumeTiming();
    }
    state.counters["peak_extra_MB"] = extra;
}

// What opening the dialog costs on an A4 logo of three colours (palette mode: the distinct
// colours are counted through the whole page, then the palette list is built) and on the
// photograph (brightness mode: the count stops at the 256th colour).
void BM_IndexImageModeProbe(benchmark::State &state)
{
    QImage image = photograph();
    if (state.range(0) == 0) {
        image.fill(qRgb(250, 250, 250));
        for (int y = 0; y < PixelsHigh; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = y % 7; x < PixelsWide; x += 7)
                line[x] = x % 2 ? qRgb(200, 0, 0) : qRgb(0, 0, 120);
        }
    }
    const vxGraphics picture = PictData::create(image, 1, 1);
    for (auto _ : state) {
        const int distinct = distinctColorsUpTo256(picture);
        if (distinct <= indexPaletteSize)
            benchmark::DoNotOptimize(PictData::countColors(picture));
        benchmark::DoNotOptimize(distinct);
    }
}

// A colour picker as the preferences and the colour control build it: 16 columns, the dialog
// button, the palette filled and the stored colour set.
void BM_ColorPickerBuildAndFill(benchmark::State &state)
{
    for (auto _ : state) {
        QtColorPicker picker(nullptr, 16, true);
        picker.insertPaletteColors();
        picker.setCurrentColor(QColor(0x12, 0x34, 0x56));
        benchmark::DoNotOptimize(picker.currentColor());
    }
}

} // namespace

BENCHMARK(BM_IndexImageNineBands)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexImageModeProbe)
    ->ArgName("photograph")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorPickerBuildAndFill)->Unit(benchmark::kMillisecond);

// The colour picker is a widget: this program needs a widgets application, offscreen.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDocumentKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
