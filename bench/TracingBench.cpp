#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/AutoWireFrameStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/TracedAreaTemplateData.h"
#include "tests/templates/TracingFixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

// The tracing kinds on the render benchmark's A4 page, each beside a reference measured in the
// same run: the traced areas beside potrace on the same picture (as a PGM of our grey), the
// outlines beside the full render of the 0.5 mm linear kind.
namespace {

using namespace BenchPage;

struct PotraceRun
{
    bool ran = false;
    double seconds = 0.0;
    double peakMegabytes = 0.0;
    Tracing::PotraceCounts counts;
    double iou = 0.0;
};

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QImage &page()
{
    static const QImage image = photoLikeImage();
    return image;
}

const std::vector<bool> &window()
{
    static const std::vector<bool> mask = Tracing::thresholded(page(), 128, 255);
    return mask;
}

// Runs potrace once, timed, with its own peak memory. A child forked from this process counts
// this process's pages until it starts potrace, so the children's peak from getrusage is this
// process's size once it has grown; GNU time, when installed, measures the potrace it starts
// itself.
bool timePotrace(const QStringList &arguments, PotraceRun &r)
{
    const QString time = QStandardPaths::findExecutable(QStringLiteral("time"), {"/usr/bin"});
    if (time.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        const bool ran = Tracing::runPotrace(arguments);
        r.seconds = timer.nsecsElapsed() / 1e9;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        r.peakMegabytes = usage.ru_maxrss / 1024.0;
        return ran;
    }
    const QString report = workDir().filePath("potrace-peak.txt");
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(time, QStringList{"-f", "%M", "-o", report, Tracing::potracePath()} + arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return false;
    r.seconds = timer.nsecsElapsed() / 1e9;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    r.peakMegabytes = file.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    return true;
}

// potrace -k 0.5 -t 2 on the page, timed with its own peak memory.
const PotraceRun &potrace()
{
    static const PotraceRun run = [] {
        PotraceRun r;
        const QString pgm = workDir().filePath("page.pgm");
        const QString json = workDir().filePath("page.json");
        const QString rendered = workDir().filePath("page-potrace.pgm");
        if (Tracing::potracePath().isEmpty() || !Tracing::writePgm(page(), pgm))
            return r;
        const QString k = Tracing::potraceBlackLevel(128);
        r.ran = timePotrace({"-b", "geojson", "-k", k, "-t", "2", "-o", json, pgm}, r);
        Tracing::readGeoJson(json, r.counts);
        if (Tracing::runPotrace({"-b", "pgm", "-k", k, "-t", "2", "-o", rendered, pgm}))
            r.iou = Tracing::iou(Tracing::inked(QImage(rendered)), window());
        return r;
    }();
    return run;
}

// A page-wide mesh over the page with one template.
struct Page
{
    explicit Page(const vxGraphics &templ)
    {
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(PictData::create(page(), PixelsWide / PageRect.width(),
                                             PixelsHigh / PageRect.height()));
        m->appendChild(templ);
    }
    void render()
    {
        StrokesRenderContext context;
        context.requestFlags = 47;
        context.pixelsPerPoint = int(PixelsPerPoint);
        mesh.as<StrokesGroupData>()->render(context);
    }
    vxGraphics mesh = FreeMeshData::create(PageRect);
};

// Seconds and added peak megabytes of one render after a level-1 invalidation, timed.
template <class Setup>
void timeRenders(benchmark::State &state, const vxGraphics &templ, Setup &&setup, double &seconds,
                 double &peakMegabytes)
{
    setup();
    Page p(templ);
    // Memory an earlier benchmark freed would otherwise be reused without showing in the peak.
    malloc_trim(0);
    const qint64 before = BenchMemory::residentKilobytes();
    BenchMemory::resetPeakResident();
    double total = 0.0;
    for (auto _ : state) {
        StrokesTemplateData::invalidateHandle(templ, 1);
        QElapsedTimer timer;
        timer.start();
        p.render();
        total += timer.nsecsElapsed() / 1e9;
    }
    seconds = total / std::max<benchmark::IterationCount>(1, state.iterations());
    peakMegabytes = (BenchMemory::peakResidentKilobytes() - before) / 1024.0;
}

double linearSeconds()
{
    static const double seconds = [] {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        Page p(t);
        p.render();
        QElapsedTimer timer;
        timer.start();
        StrokesTemplateData::invalidateHandle(t, 1);
        p.render();
        return timer.nsecsElapsed() / 1e9;
    }();
    return seconds;
}

void BM_Potrace(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(potrace().ran);
    const PotraceRun &r = potrace();
    if (!r.ran) {
        state.SkipWithError("potrace is not installed");
        return;
    }
    state.counters["s"] = r.seconds;
    state.counters["peak_MB"] = r.peakMegabytes;
    state.counters["polygons"] = r.counts.polygons;
    state.counters["rings"] = r.counts.rings;
    state.counters["iou_vs_threshold"] = r.iou;
}
BENCHMARK(BM_Potrace)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TracedArea(benchmark::State &state)
{
    const vxGraphics templ = TracedAreaTemplateData::create();
    auto *t = TracedAreaTemplateData::of(templ);
    double seconds = 0.0;
    double peak = 0.0;
    timeRenders(
        state, templ, [t] { t->setContinuityLimits(128, 255); }, seconds, peak);
    const PotraceRun &r = potrace();
    state.counters["s"] = seconds;
    state.counters["peak_MB"] = peak;
    state.counters["outer"] = t->lastOuterCount;
    state.counters["holes"] = t->lastHoleCount;

    // The areas against the thresholded picture, traced again straight into the unit square.
    StrokesRenderContext context;
    context.sourcePicture = Tracing::picture(page());
    const vxGraphics alone = TracedAreaTemplateData::create();
    auto *a = TracedAreaTemplateData::of(alone);
    a->setContinuityLimits(128, 255);
    a->setTemplateRect(QRectF(0, 0, page().width(), page().height()));
    a->traceArea(context);
    state.counters["iou_vs_threshold"] = Tracing::iou(
        Tracing::filled(Tracing::curvesOf(a->sourceCurves()),
                        QTransform::fromScale(page().width(), page().height()), page().size()),
        window());
    if (r.ran) {
        state.counters["potrace_s"] = r.seconds;
        state.counters["time_ratio_to_potrace"] = seconds / r.seconds;
        state.counters["memory_ratio_to_potrace"] = peak / r.peakMegabytes;
        state.counters["potrace_polygons"] = r.counts.polygons;
        state.counters["potrace_rings"] = r.counts.rings;
        state.counters["potrace_iou_vs_threshold"] = r.iou;
    }
}
BENCHMARK(BM_TracedArea)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Outlines(benchmark::State &state)
{
    const int type = int(state.range(0));
    const int detailing = int(state.range(1));
    const vxGraphics templ = AutoWireFrameStrokesTemplateData::create();
    auto *t = AutoWireFrameStrokesTemplateData::of(templ);
    double seconds = 0.0;
    double peak = 0.0;
    timeRenders(
        state, templ,
        [&] {
            t->outline_type = type;
            t->detailing = detailing;
        },
        seconds, peak);
    const double linear = linearSeconds();
    state.counters["s"] = seconds;
    state.counters["peak_MB"] = peak;
    state.counters["linear_0.5mm_s"] = linear;
    state.counters["ratio_to_linear"] = seconds / linear;
    state.counters["curves"] = Tracing::curvesOf(t->sourceCurves()).size();
    if (type == 1) {
        state.counters["levels"] = t->levels().size();
        state.counters["s_per_level"] = seconds / t->levels().size();
        // The nodes the levels kept against the render's budget: at the budget the levels share
        // it and each loses some of its contours.
        state.counters["nodes"] = double(t->lastNodeCount);
        state.counters["node_budget"] = double(t->nodeBudget);
        state.counters["steps"] = double(t->lastStepCount);
    }
    {
        // The curves alone, apart from the engraving passes over them.
        const vxGraphics alone = AutoWireFrameStrokesTemplateData::create();
        auto *a = AutoWireFrameStrokesTemplateData::of(alone);
        a->outline_type = type;
        a->detailing = detailing;
        a->setTemplateRect(QRectF(0, 0, page().width(), page().height()));
        StrokesRenderContext context;
        context.sourcePicture = Tracing::picture(page());
        QElapsedTimer timer;
        timer.start();
        a->generateOutlines(context);
        state.counters[type == 0 ? "walks_s" : "levels_s"] = timer.nsecsElapsed() / 1e9;
        if (type == 0) {
            state.counters["nodes"] = double(t->lastNodeCount);
            state.counters["node_budget"] =
                double(std::min(t->nodeBudget, AutoWireFrameStrokesTemplateData::MaxWalkNodes));
        }
    }
    // The nodes the engraving passes work through, on the form.
    double mapped = 0.0;
    for (const vxGraphics &c : Tracing::curvesOf(t->sourceCurves()))
        mapped += c.as<CurveData>()->nodes.size();
    state.counters["mapped_nodes"] = mapped;
}
BENCHMARK(BM_Outlines)
    ->Args({1, 90})
    ->Args({1, 95})
    ->Args({1, 100})
    ->Args({0, 90})
    ->Args({0, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The walks alone on an all-black A4 page, where every walk runs straight to its full length
// and refits to a couple of nodes: the most walking a kept node can cost.
void BM_OutlineWalksOnBlack(benchmark::State &state)
{
    QImage black(PixelsWide, PixelsHigh, QImage::Format_RGB32);
    black.fill(Qt::black);
    const vxGraphics templ = AutoWireFrameStrokesTemplateData::create();
    auto *t = AutoWireFrameStrokesTemplateData::of(templ);
    t->outline_type = 0;
    t->depth = int(state.range(0));
    StrokesRenderContext context;
    context.sourcePicture = Tracing::picture(black);
    double seconds = 0.0;
    for (auto _ : state) {
        t->setTemplateRect(QRectF(0, 0, black.width(), black.height()));
        QElapsedTimer timer;
        timer.start();
        t->generateOutlines(context);
        seconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["walks_s"] = seconds / std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["linear_0.5mm_s"] = linearSeconds();
    state.counters["curves"] = Tracing::curvesOf(t->sourceCurves()).size();
    state.counters["nodes"] = double(t->lastNodeCount);
}
BENCHMARK(BM_OutlineWalksOnBlack)->Arg(1)->Arg(10)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
