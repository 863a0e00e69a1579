// Painting and OpenGL drawing of a plain strokes group over the benchmark page: the 0.5 mm pair
// of linear templates (0° and 90°) painted into the 300 dpi export image, by one painter and in
// bands on four threads, set beside the full render of the same pair; the pair at 0.25 mm,
// whose strokes are twice as long in all; and, when a display offers OpenGL, the recording of
// the display lists and one replay.

#include "curves/CurveData.h"
#include "model/BandPainting.h"
#include "model/ExportContext.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/AllocationCounter.h"
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"
#include "bench/ProcessCpu.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>


namespace {

using namespace BenchPage;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A plain strokes group whose paints note the CPU time each takes on its own thread: every band
// of a picture painted in bands is one paint, so the notes show how the work splits.
class TimedGroup : public StrokesGroupData
{
public:
    GraphicsData *newInstance() const override { return new TimedGroup; }
    void paint(QPainter &painter, const PaintContext &context) override
    {
        const double start = threadCpuMs();
        StrokesGroupData::paint(painter, context);
        const double ms = threadCpuMs() - start;
        std::lock_guard<std::mutex> lock(mutex);
        paints.push_back(ms);
    }
    // The paints noted since the last call.
    std::vector<double> takePaints()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(paints, {});
    }

private:
    std::mutex mutex;
    std::vector<double> paints;
};

// A plain strokes group (no form: each template's rect is the page) sampling the page picture,
// with two linear templates at 0° and 90°.
struct PlainPair
{
    explicit PlainPair(double mm)
    {
        picture = PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                   PixelsHigh / PageRect.height());
        StrokesGroupData *g = group();
        g->setSourcePicture(picture);
        for (double angle : {0.0, 90.0}) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData *linear = LinearStrokesTemplateData::of(t);
            linear->interval = mm * LinearStrokesTemplateData::PointsPerMm;
            linear->angle = angle;
            linear->setTemplateRect(PageRect);
            g->appendChild(t);
        }
        render();
    }

    StrokesGroupData *group() const { return handle.as<StrokesGroupData>(); }
    TimedGroup *timed() const { return static_cast<TimedGroup *>(group()); }

    // Milliseconds of one full render (everything from the base curves).
    double render()
    {
        QElapsedTimer timer;
        timer.start();
        group()->invalidate(1);
        StrokesRenderContext context;
        context.requestFlags = 47;
        context.pixelsPerPoint = PixelsPerPoint;
        group()->render(context);
        return timer.nsecsElapsed() / 1e6;
    }

    double meanRender(int runs)
    {
        double total = 0.0;
        for (int i = 0; i < runs; ++i)
            total += render();
        return total / runs;
    }

    int strokes() const
    {
        int count = 0;
        for (int i = 0; i < group()->childCount(); ++i)
            count += StrokesTemplateData::fromHandle(group()->childAt(i))->strokesCount();
        return count;
    }

    vxGraphics picture;
    vxGraphics handle = vxGraphics(new TimedGroup);
};

PlainPair &pair(int hundredthsOfMm)
{
    // Kept to the end of the process, past the application object they need.
    static auto *pairs = new QMap<int, PlainPair *>;
    PlainPair *&p = (*pairs)[hundredthsOfMm];
    if (!p)
        p = new PlainPair(hundredthsOfMm / 100.0);
    return *p;
}

// Mean milliseconds of `timed` over the benchmark's iterations; `before` runs untimed ahead of
// each.
template <class Before, class Timed>
double meanMilliseconds(benchmark::State &state, Before before, Timed timed)
{
    double ns = 0.0;
    for (auto _ : state) {
        before();
        QElapsedTimer timer;
        timer.start();
        timed();
        ns += timer.nsecsElapsed();
    }
    return ns / 1e6 / state.iterations();
}

// Mean paint time of each interval on one thread, for the ratio of the 0.25 mm run to the 0.5 mm
// one.
QMap<int, double> paintMilliseconds;

const QTransform PageToPixels =
    QTransform::fromScale(PixelsWide / PageRect.width(), PixelsHigh / PageRect.height());

// The pair painted into the 300 dpi page image in bands on `threads` threads (one: a single
// painter), as the PNG export paints.
void paintPage(PlainPair &p, QImage &image, int threads)
{
    image.fill(Qt::white);
    paintInBands(*p.group(), image, PageToPixels, PaintContext(), threads,
                 QPainter::Antialiasing);
}

void BM_PaintPlainPair(benchmark::State &state)
{
    const int hundredths = int(state.range(0));
    const int threads = int(state.range(1));
    PlainPair &p = pair(hundredths);
    const double renderMs = p.meanRender(3);
    QImage image(PixelsWide, PixelsHigh, QImage::Format_ARGB32);
    // The reference of the same run: the paint on one thread, the best of three.
    double oneThreadMs = 0.0;
    double oneThreadCpuMs = 0.0;
    double onePainterCpuMs = 0.0;
    p.timed()->takePaints();
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer timer;
        const double cpu = processCpuMs();
        timer.start();
        paintPage(p, image, 1);
        const double ms = timer.nsecsElapsed() / 1e6;
        oneThreadMs = k == 0 ? ms : std::min(oneThreadMs, ms);
        const double cpuMs = processCpuMs() - cpu;
        oneThreadCpuMs = k == 0 ? cpuMs : std::min(oneThreadCpuMs, cpuMs);
        const std::vector<double> paints = p.timed()->takePaints();
        const double painter = paints.empty() ? 0.0 : paints.front();
        onePainterCpuMs = k == 0 ? painter : std::min(onePainterCpuMs, painter);
    }
    const double cpuBefore = processCpuMs();
    long allocated = 0;
    // Of the paints in each picture (one per band, and one over a pixel before the bands): all
    // their CPU time, and the largest share one of them took.
    double paintsCpuMs = 0.0;
    double largestShare = 0.0;
    const double paintMs = meanMilliseconds(
        state, [] {},
        [&] {
            const long long before = AllocationCounter::count();
            paintPage(p, image, threads);
            allocated += AllocationCounter::count() - before;
            const std::vector<double> paints = p.timed()->takePaints();
            double sum = 0.0;
            double largest = 0.0;
            for (double ms : paints) {
                sum += ms;
                largest = std::max(largest, ms);
            }
            paintsCpuMs += sum;
            largestShare += sum > 0.0 ? largest / sum : 0.0;
        });
    const double cpuMs = (processCpuMs() - cpuBefore) / state.iterations();
    if (threads == 1)
        paintMilliseconds[hundredths] = paintMs;
    state.counters["strokes"] = p.strokes();
    state.counters["render_ms"] = renderMs;
    state.counters["paint_over_render"] = paintMs / renderMs;
    state.counters["allocs_per_stroke"] = double(allocated) / state.iterations() / p.strokes();
    state.counters["one_thread_ms"] = oneThreadMs;
    state.counters["over_one_thread"] = paintMs / oneThreadMs;
    // All threads' CPU time against the paint on one thread: above 1 is work the bands add.
    state.counters["cpu_over_one_thread"] = oneThreadCpuMs > 0.0 ? cpuMs / oneThreadCpuMs : 0.0;
    // The same for the painters alone, each on its own thread's clock; and the largest band's
    // share of that work (1 / threads when the bands split it evenly). With no waiting, the
    // wall time over one painter's is about their product.
    state.counters["paints_cpu_over_one_painter"] =
        onePainterCpuMs > 0.0 ? paintsCpuMs / state.iterations() / onePainterCpuMs : 0.0;
    state.counters["largest_paint_share"] = largestShare / state.iterations();
    if (hundredths != 50 && threads == 1 && paintMilliseconds.contains(50))
        state.counters["paint_over_0.5mm"] = paintMs / paintMilliseconds.value(50);
}

// The whole PNG export of the 0.5 mm pair: image, paint, encode, file. Its peak memory is given
// beyond the page image itself.
void BM_ExportPng(benchmark::State &state)
{
    PlainPair &p = pair(50);
    const double renderMs = p.meanRender(3);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("page.png"));
    const ExportContext context(ExportContext::PNG, false, 300, PageRect);
    qint64 peakBeyondImage = 0;
    const double exportMs = meanMilliseconds(
        state,
        [&] {
            BenchMemory::resetPeakResident();
        },
        [&] {
            const qint64 before = BenchMemory::residentKilobytes();
            if (!p.group()->exportImage(file, context))
                state.SkipWithError("export failed");
            const qint64 imageKb = qint64(PixelsWide) * PixelsHigh * 4 / 1024;
            peakBeyondImage = std::max(peakBeyondImage,
                                       BenchMemory::peakResidentKilobytes() - before - imageKb);
        });
    state.counters["render_ms"] = renderMs;
    state.counters["export_ms"] = exportMs;
    state.counters["export_over_render"] = exportMs / renderMs;
    state.counters["peak_beyond_image_MB"] = peakBeyondImage / 1024.0;
}

// A compatibility context with stencil over a framebuffer the size of the export image, and a
// paint device on it; null when the platform offers no OpenGL.
struct GlPage
{
    bool create()
    {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setStencilBufferSize(8);
        format.setDepthBufferSize(24);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        fbo = std::make_unique<QOpenGLFramebufferObject>(
            QSize(PixelsWide, PixelsHigh), QOpenGLFramebufferObject::CombinedDepthStencil);
        if (!fbo->isValid())
            return false;
        fbo->bind();
        device = std::make_unique<QOpenGLPaintDevice>(QSize(PixelsWide, PixelsHigh));
        return true;
    }

    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    std::unique_ptr<QOpenGLPaintDevice> device;
};

GlPage *glPage()
{
    static GlPage *page = [] {
        auto *made = new GlPage;
        return made->create() ? made : nullptr;
    }();
    return page;
}

void clearPage()
{
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFinish();
}

// One canvas repaint of the group, replaying its lists; the framebuffer is cleared beforehand.
void drawOnce(GlPage &gl, StrokesGroupData &group)
{
    QPainter painter(gl.device.get());
    painter.setTransform(PageToPixels);
    DrawContext context;
    context.painter = &painter;
    group.draw(context);
    painter.end();
    glFinish();
}

// The 0.5 mm pair drawn once, so its lists exist and its preview icon is made outside the
// timing; false, with the benchmark skipped, without OpenGL.
bool drawnOnce(benchmark::State &state, GlPage *gl)
{
    if (!gl) {
        state.SkipWithError("no OpenGL context (run under a display, e.g. xvfb-run)");
        return false;
    }
    clearPage();
    drawOnce(*gl, *pair(50).group());
    return true;
}

double recordMilliseconds = 0.0;

void BM_DisplayListsRecord(benchmark::State &state)
{
    GlPage *gl = glPage();
    if (!drawnOnce(state, gl))
        return;
    PlainPair &p = pair(50);
    recordMilliseconds = meanMilliseconds(
        state, [] {},
        [&] {
            QPainter painter(gl->device.get());
            painter.beginNativePainting();
            p.group()->indexChildren();
            p.group()->recordDisplayLists();
            glFinish();
            painter.endNativePainting();
        });
    state.counters["strokes"] = p.strokes();
}

void BM_DisplayListsReplay(benchmark::State &state)
{
    GlPage *gl = glPage();
    if (!drawnOnce(state, gl))
        return;
    PlainPair &p = pair(50);
    const double replayMs = meanMilliseconds(state, clearPage, [&] { drawOnce(*gl, *p.group()); });
    if (recordMilliseconds > 0.0)
        state.counters["record_over_replay"] = recordMilliseconds / replayMs;
}

BENCHMARK(BM_PaintPlainPair)
    ->ArgNames({"mm_x100", "threads"})
    ->Args({50, 1})
    ->Args({25, 1})
    ->Args({50, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DisplayListsRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayListsReplay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, BenchDisplay::WhenAvailable);
}
