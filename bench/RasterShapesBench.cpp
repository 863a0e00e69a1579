// The distance maps and contour tracing under the free template's contour lines: each map of a
// 4000 x 4000 drawing, the tracing of one map, and the A4 template's capped image made, mapped
// and traced. Each figure stands beside one plain pass over the same words in the same run.

#include "curves/CurveData.h"
#include "curves/RasterShapes.h"
#include "model/ScanlinesQImage.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

constexpr int Side = 4000;

// Black drawn lines on white: a few rings and a diagonal, as a hand-drawn template's curves
// would be, so the maps have far and near pixels everywhere.
QImage drawing(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, 1.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    const double s = std::min(width, height);
    for (int i = 1; i <= 4; ++i)
        painter.drawEllipse(QPointF(width * 0.5, height * 0.5), s * 0.1 * i, s * 0.08 * i);
    painter.drawLine(QPointF(0, 0), QPointF(width - 1, height - 1));
    return image;
}

// One read and write of every word: the floor of any pass over the image.
double plainPassMs(QImage &image)
{
    QElapsedTimer timer;
    timer.start();
    const int w = image.width();
    for (int y = 0, h = image.height(); y < h; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = row[x] == 0xFFFFFFFFu ? 0u : row[x] + 1u;
    }
    benchmark::DoNotOptimize(image.constBits());
    return timer.nsecsElapsed() / 1e6;
}

enum Map { CityBlock, Chamfer, Radius5 };

void makeMap(QImage &image, int map)
{
    ScanlinesQImage lines(image);
    switch (map) {
    case CityBlock:
        RasterShapes::cityBlockDistanceMap(lines, 0);
        break;
    case Chamfer:
        RasterShapes::chamferDistanceMap(lines, 0);
        break;
    default:
        RasterShapes::distanceMapByRadius(lines, 5, 0);
        break;
    }
}

void report(benchmark::State &state, double totalMs, double floorMs)
{
    const double each = totalMs / double(state.iterations());
    state.counters["ms"] = each;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = each / floorMs;
}

void BM_DistanceMap(benchmark::State &state)
{
    const QImage source = drawing(Side, Side);
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        QImage image = source.copy();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        makeMap(image, int(state.range(0)));
        total += timer.nsecsElapsed() / 1e6;
    }
    QImage scratch = source.copy();
    report(state, total, plainPassMs(scratch));
}
BENCHMARK(BM_DistanceMap)
    ->Arg(CityBlock)
    ->Arg(Chamfer)
    ->Arg(Radius5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Lines every 40 px over the city-block map of the drawing.
void BM_TraceContours(benchmark::State &state)
{
    QImage mapped = drawing(Side, Side);
    makeMap(mapped, CityBlock);
    double total = 0.0;
    qint64 curves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QImage image = mapped.copy();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ScanlinesQImage lines(image);
        QVector<vxGraphics> out;
        RasterShapes::traceRegionContours(out, lines, 40, 0, 10);
        total += timer.nsecsElapsed() / 1e6;
        curves = out.size();
    }
    QImage scratch = mapped.copy();
    report(state, total, plainPassMs(scratch));
    state.counters["curves"] = double(curves);
}
BENCHMARK(BM_TraceContours)->Unit(benchmark::kMillisecond)->Iterations(3);

// The A4 page at ten pixels a point is over the cap: the image the contour lines use is the
// capped one, drawn, mapped by radius and traced at 0.5 mm (1.417 pt) scaled to its pixels.
void BM_CappedA4MapAndTrace(benchmark::State &state)
{
    const QSizeF a4(595.28, 841.89);
    const double scale = RasterShapes::cappedPixelsPerPoint(a4, 10.0);
    const int w = int(std::ceil(a4.width() * scale)) + 1;
    const int h = int(std::ceil(a4.height() * scale)) + 1;
    const int m = std::max(1, int(1.417 * scale));
    double total = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QImage image = drawing(w, h);
        makeMap(image, Radius5);
        ScanlinesQImage lines(image);
        QVector<vxGraphics> out;
        RasterShapes::traceRegionContours(out, lines, m, 0, 10);
        total += timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(out.size());
    }
    QImage scratch = drawing(w, h);
    report(state, total, plainPassMs(scratch));
    state.counters["pixels"] = double(w) * h;
}
BENCHMARK(BM_CappedA4MapAndTrace)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
