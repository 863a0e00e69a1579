#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace {

// An A4 page in points, its picture at 300 dpi.
const QRectF PageRect(0, 0, 595.0, 842.0);
constexpr int PixelsWide = 2480;
constexpr int PixelsHigh = 3508;
constexpr double PixelsPerPoint = PixelsWide / 595.0;

QImage greyPage()
{
    QImage image(PixelsWide, PixelsHigh, QImage::Format_RGB32);
    for (int y = 0; y < PixelsHigh; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < PixelsWide; ++x) {
            const int g = 40 + (x * 7 + y * 3) % 180;
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

// The mask the user painted: strokes show inside a disc (black), the rest is masked (white).
// Extent 0: a disc of 90 mm radius in the middle of the page; 1: a disc that reaches past every
// corner, so that the whole page is the map.
QImage maskMap(int extent)
{
    QImage map(PixelsWide, PixelsHigh, QImage::Format_ARGB32);
    map.fill(0xffffffffu);
    QPainter painter(&map);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double radius = extent == 0 ? 90.0 * 2.83465 * PixelsPerPoint : 0.6 * PixelsHigh;
    painter.drawEllipse(QPointF(PixelsWide / 2.0, PixelsHigh / 2.0), radius, radius);
    return map;
}

struct MaskDocument
{
    explicit MaskDocument(int extent, bool withTemplate = false)
    {
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(PictData::create(greyPage(), PixelsPerPoint, PixelsPerPoint));
        if (withTemplate) {
            const vxGraphics linear = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData::of(linear)->interval = 0.5 * 2.83;
            m->appendChild(linear);
        }
        if (extent >= 0)
            setMask(extent);
    }

    // As a document read from a file holds it: cropped by an earlier rebuild.
    void setMask(int extent)
    {
        StrokesGroupData *g = group();
        g->setMaskEnabled(true);
        g->setMaskMap(maskMap(extent), QRectF(0, 0, PixelsWide, PixelsHigh));
        g->rebuildMaskPicture();
        map = g->maskMap;
        rect = g->mask_map_rect;
    }

    void restoreMap()
    {
        group()->setMaskMap(map, rect);
        group()->rebuildMaskPicture();
    }

    StrokesGroupData *group() { return StrokesGroupData::fromHandle(mesh); }

    vxGraphics mesh = FreeMeshData::create(PageRect);
    QImage map;
    QRectF rect;
};

// The floor: one plain pass that reads every pixel of an image and writes one value per pixel,
// the least any operation over the image costs.
double plainPassMs(const QImage &image, int repetitions = 5)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    const int width = image.width();
    const int height = image.height();
    for (int r = 0; r < repetitions; ++r) {
        for (int y = 0; y < height; ++y) {
            const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < width; ++x)
                to[x] = QRgb(qGray(from[x])) << 24;
        }
        benchmark::ClobberMemory();
    }
    return timer.nsecsElapsed() / 1e6 / repetitions;
}

// The rebuild at step 2 of the render of a group whose mask is flagged.
void BM_MaskRebuildAtRenderStep2(benchmark::State &state)
{
    MaskDocument doc(int(state.range(0)));
    FormCalculator form;
    StrokesRenderContext context;
    context.form = &form;
    double total = 0.0;
    for (auto _ : state) {
        doc.group()->enclosingMaskChanged();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(doc.group()->maskForRender(context));
        total += timer.nsecsElapsed() / 1e6;
    }
    const double floor = plainPassMs(doc.group()->maskMap);
    state.counters["map_Mpx"] = doc.map.width() * double(doc.map.height()) / 1e6;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = total / state.iterations() / floor;
}

// Contract (0) or expand (1) of the map by an amount, the whole operation: the map drawn into
// the picture's pixels, the growth, the crop and the rebuilt mask picture.
void BM_MaskGrowth(benchmark::State &state)
{
    static MaskDocument doc(0);
    const bool contract = state.range(0) == 0;
    const int amount = int(state.range(1));
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.restoreMap();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const bool done =
            contract ? doc.group()->maskContract(amount) : doc.group()->maskExpand(amount);
        total += timer.nsecsElapsed() / 1e6;
        if (!done)
            state.SkipWithError("the operation did not run");
    }
    // The operation works on an image of the picture's size.
    const double floor = plainPassMs(QImage(PixelsWide, PixelsHigh, QImage::Format_ARGB32));
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = total / state.iterations() / floor;
}

qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Peak memory of a render of an A4 page (one template at 0.5 mm) without (0) and with (1) a raster
// mask, above what the process held before: the high-water mark is reset first. Run each in a
// process of its own so that memory freed by earlier benchmarks does not hide the growth.
void BM_RenderPeakMemory(benchmark::State &state)
{
    const bool masked = state.range(0) != 0;
    MaskDocument doc(masked ? 0 : -1, true);
    double extra = 0.0;
    for (auto _ : state) {
        doc.group()->invalidate(1);
        doc.group()->enclosingMaskChanged();
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) {
            state.SkipWithError("the peak cannot be reset");
            break;
        }
        reset.close();
        const qint64 before = statusKilobytes("VmRSS:");
        StrokesRenderContext context;
        context.pixelsPerPoint = 300 / 72;
        doc.mesh.as<StrokesGroupData>()->render(context);
        extra = std::max(extra, (statusKilobytes("VmHWM:") - before) / 1024.0);
    }
    state.counters["peak_extra_MB"] = extra;
    state.counters["map_MB"] = doc.map.sizeInBytes() / 1048576.0;
}

} // namespace

BENCHMARK(BM_MaskRebuildAtRenderStep2)
    ->ArgName("full_page")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskGrowth)
    ->ArgNames({"expand", "px"})
    ->ArgsProduct({{0, 1}, {1, 10, 50}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPeakMemory)
    ->ArgName("mask")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
