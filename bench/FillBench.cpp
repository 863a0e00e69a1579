// The fill tool on the A4 page at 300 dpi: a click that floods a quarter of the page up to its
// pushed undo step, and the flood alone over regions of growing size. Each figure stands beside
// a plain pass over the same pixels measured in the same run.

#include "canvas/CanvasServices.h"
#include "canvas/FillerToolData.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "panels/CanvasToolServices.h"

#include "bench/BenchMain.h"
#include "bench/BenchPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QUndoStack>

#include <memory>

namespace {

using namespace BenchPage;

// One read of every pixel with the brightness the flood computes: the floor of any flood.
double plainPassMs(const QImage &image, int width, int height)
{
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            sum += FillerToolData::brightness(row[x]);
    }
    benchmark::DoNotOptimize(sum);
    return timer.nsecsElapsed() / 1e6;
}

// The photo-like page with a dark quarter (the top-left quarter of the page) to click into.
QImage pageWithDarkQuarter()
{
    QImage image = photoLikeImage();
    QPainter(&image).fillRect(QRect(0, 0, PixelsWide / 2, PixelsHigh / 2), Qt::black);
    return image;
}

struct FillPage
{
    FillPage() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        installCanvasServices();
        const QImage image = pageWithDarkQuarter();
        picture = PictData::create(image, 1.0, 1.0);
        document = DocumentData::create(picture, vxGraphics());
        LrSectionData::setSourcePict(DocumentData::model(document), picture);
        QPainter(&PictData::image(DocumentData::docPict(document))).drawImage(0, 0, image);
        canvas->resize(800, 600);
        canvas->setDocument(document);
        canvas->setToolByType(AbstractToolData::FillTool);
        tool = canvas->activeTool();
    }

    std::unique_ptr<vGLWidget> canvas;
    vxGraphics picture;
    vxGraphics document;
    vxGraphics tool;
};

void BM_FillClickToPushedStep(benchmark::State &state)
{
    FillPage page;
    auto *fill = FillerToolData::of(page.tool);
    vCanvasEvent event;
    event.advance(QPointF(), QPointF(PixelsWide / 4.0, PixelsHigh / 4.0), QPointF());
    double total = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!fill->acceptsClick(event)) {
            state.SkipWithError("the click was refused");
            return;
        }
        fill->clicked(event);
        total += timer.nsecsElapsed() / 1e6;
        state.PauseTiming();
        if (page.canvas->undoStack()->count() != 1) {
            state.SkipWithError("no step was pushed");
            return;
        }
        page.canvas->undoStack()->undo();
        page.canvas->undoStack()->clear();
        page.canvas->unselectAll(false);
        state.ResumeTiming();
    }
    const QImage &pixels = PictData::image(page.picture);
    const double floor = plainPassMs(pixels, pixels.width(), pixels.height());
    state.counters["click_ms"] = total / state.iterations();
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = total / state.iterations() / floor;
}
BENCHMARK(BM_FillClickToPushedStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// The flood alone over a flat square of side n inside a white page: its time per marked pixel
// stays flat as the region grows.
void BM_FloodOfRegion(benchmark::State &state)
{
    const int n = int(state.range(0));
    QImage page(n + 40, n + 40, QImage::Format_ARGB32_Premultiplied);
    page.fill(0xffffffffu);
    QPainter(&page).fillRect(QRect(20, 20, n, n), Qt::black);
    double total = 0.0;
    qint64 marked = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FillerToolData::floodFill(page, 0, 50, QPoint(20 + n / 2, 20 + n / 2), &marked);
        total += timer.nsecsElapsed() / 1e6;
    }
    const double floor = plainPassMs(page, n, n);
    state.counters["region_Mpx"] = marked / 1e6;
    state.counters["ns_per_px"] = total * 1e6 / state.iterations() / std::max<qint64>(marked, 1);
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = total / state.iterations() / floor;
}
BENCHMARK(BM_FloodOfRegion)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
