#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "model/WorkerThreads.h"
#include "strokes/MaskCutScratch.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"
#include "bench/ProcessCpu.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainterPath>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

using namespace BenchPage;

enum Pass { BasePass, ThicknessPass, ContinuityPass, ColorPass, PassCount };
const char *const PassNames[PassCount] = {"base_ms", "thickness_ms", "continuity_ms", "colour_ms"};
double passNanoseconds[PassCount] = {};
// Templates render side by side: their passes add up under a lock.
std::mutex passMutex;
void addPassTime(Pass pass, double ns)
{
    std::lock_guard<std::mutex> lock(passMutex);
    passNanoseconds[pass] += ns;
}

// A linear template that times each pass it runs.
class TimedLinear : public LinearStrokesTemplateData
{
public:
    GraphicsData *newInstance() const override { return new TimedLinear; }

    void generateBase(StrokesRenderContext &context) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::generateBase(context);
        addPassTime(BasePass, timer.nsecsElapsed());
    }
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::applyThickness(context, strokes);
        lastThicknessNs = timer.nsecsElapsed();
        addPassTime(ThicknessPass, lastThicknessNs);
    }
    void applyContinuity(StrokesRenderContext &context, const QVector<vxGraphics> &strokes,
                         QVector<vxGraphics> &out) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::applyContinuity(context, strokes, out);
        addPassTime(ContinuityPass, timer.nsecsElapsed());
    }
    void applyColor(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::applyColor(context, strokes);
        addPassTime(ColorPass, timer.nsecsElapsed());
    }

    double lastThicknessNs = 0.0;
};

struct TemplateSetting
{
    double mm;
    double angle;
};

struct Document
{
    explicit Document(std::initializer_list<TemplateSetting> templates)
    {
        picture = PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                   PixelsHigh / PageRect.height());
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(picture);
        for (const TemplateSetting &setting : templates) {
            auto *t = new TimedLinear;
            t->interval = setting.mm * LinearStrokesTemplateData::PointsPerMm;
            t->angle = setting.angle;
            m->appendChild(vxGraphics(static_cast<StrokesTemplateData *>(t)));
        }
    }

    void render()
    {
        StrokesRenderContext context;
        context.requestFlags = 47;
        context.pixelsPerPoint = PixelsPerPoint;
        mesh.as<StrokesGroupData>()->render(context);
    }

    // Samples the two sampling passes take: one per pixel step of each stroke, at least two.
    double samplesPerPass() const
    {
        double samples = 0.0;
        const auto *m = mesh.as<StrokesGroupData>();
        for (int i = 0; i < m->childCount(); ++i) {
            const StrokesTemplateData *t = StrokesTemplateData::fromHandle(m->childAt(i));
            for (const vxGraphics &stroke : t->sourceCurves().as<GraphicsGroupData>()->childList())
                samples += std::max(2.0, stroke.as<CurveData>()->length(5) * PixelsPerPoint);
        }
        return samples;
    }

    vxGraphics picture;
    vxGraphics mesh = FreeMeshData::create(PageRect);
};

// The page of the issue: two templates at 0.5 mm (0° and 90°) and a third at 0.2 mm.
Document &document()
{
    static Document doc({{0.5, 0.0}, {0.5, 90.0}, {0.2, 0.0}});
    return doc;
}

// The 0.5 mm pair alone.
Document &pairDocument()
{
    static Document doc({{0.5, 0.0}, {0.5, 90.0}});
    return doc;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void report(benchmark::State &state, double samples)
{
    for (int p = 0; p < PassCount; ++p)
        state.counters[PassNames[p]] = passNanoseconds[p] / 1e6 / state.iterations();
    state.counters["samples_per_s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}

// The floor loop: the walk every sampling pass makes at the least, one picture read per pixel
// step along every base curve of the page, with nothing made of what it reads. Milliseconds of
// the best of three walks.
double floorLoopMs(Document &doc)
{
    const QImage &pixels = PictData::image(doc.picture);
    const auto *m = doc.mesh.as<StrokesGroupData>();
    const int w = pixels.width();
    const int h = pixels.height();
    const double toX = w / PageRect.width();
    const double toY = h / PageRect.height();
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        quint64 sum = 0;
        for (int i = 0; i < m->childCount(); ++i) {
            const StrokesTemplateData *t = StrokesTemplateData::fromHandle(m->childAt(i));
            for (const vxGraphics &curve : t->sourceCurves().as<GraphicsGroupData>()->childList()) {
                CurveSegments segments(curve);
                if (segments.count == 0)
                    continue;
                const double length = curve.as<CurveData>()->length(5);
                const int n = std::max(2, int(length * PixelsPerPoint));
                for (int k = 0; k < n; ++k) {
                    const QPointF p = segments.pointAt(double(k) * segments.count / (n - 1));
                    const int x = std::max(0, std::min(w - 1, int(p.x() * toX)));
                    const int y = std::max(0, std::min(h - 1, int(p.y() * toY)));
                    const QRgb c = reinterpret_cast<const QRgb *>(pixels.constScanLine(y))[x];
                    sum += (qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5) / 32;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        const double ms = timer.nsecsElapsed() / 1e6;
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Milliseconds of one render after an invalidation at the level.
double timedRender(Document &doc, int level)
{
    doc.mesh.as<StrokesGroupData>()->invalidate(level);
    QElapsedTimer timer;
    timer.start();
    doc.render();
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds of the preview icon a render drops, made again as a panel that shows it does.
double timedIcon(Document &doc)
{
    auto *mesh = doc.mesh.as<StrokesGroupData>();
    if (mesh->cachedPreviewIcon())
        return 0.0;
    QElapsedTimer timer;
    timer.start();
    mesh->makePreviewIcon();
    return timer.nsecsElapsed() / 1e6;
}

// The thickness passes of all templates in one full render on one thread (the best of three).
double fullThicknessMs(Document &doc)
{
    WorkerThreads::setCount(1);
    double best = 0.0;
    for (int k = 0; k < 3; ++k) {
        passNanoseconds[ThicknessPass] = 0.0;
        timedRender(doc, 1);
        const double ms = passNanoseconds[ThicknessPass] / 1e6;
        best = k == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// A render after an edit at the level (1: everything from the base curves), on the number of
// threads of the second argument. References measured in the same run: the floor loop, the
// thickness passes of a full render, and the same render on one thread.
void renderAfterEdits(benchmark::State &state, Document &doc)
{
    const int level = int(state.range(0));
    const int threads = int(state.range(1));
    doc.render();
    const double floorMs = floorLoopMs(doc);
    const double thicknessMs = fullThicknessMs(doc);
    double oneThreadMs = 0.0;
    BenchMemory::resetPeakResident();
    const double oneThreadCpu = processCpuMs();
    for (int k = 0; k < 3; ++k)
        oneThreadMs += timedRender(doc, level) / 3.0;
    const double oneThreadCpuMs = (processCpuMs() - oneThreadCpu) / 3.0;
    const qint64 oneThreadPeakKb = BenchMemory::peakResidentKilobytes();

    WorkerThreads::setCount(threads);
    // Apart from the render's figure: the icon, which a panel makes when it shows the group.
    double iconMs = 0.0;
    for (int k = 0; k < 3; ++k) {
        timedRender(doc, level);
        iconMs += timedIcon(doc) / 3.0;
    }
    const QImage &pixels = PictData::image(doc.picture);
    const qint64 key = pixels.cacheKey();
    const uchar *bits = pixels.constBits();
    std::fill(std::begin(passNanoseconds), std::end(passNanoseconds), 0.0);
    double samples = 0.0;
    double renderMs = 0.0;
    const double perPass = doc.samplesPerPass();
    BenchMemory::resetPeakResident();
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        renderMs += timedRender(doc, level);
        // Thickness runs at every level but 32, continuity at 1 and 8.
        if (level != 32)
            samples += perPass;
        if (level == 1 || level == 8)
            samples += perPass;
    }
    const double cpuMs = (processCpuMs() - cpuBefore) / state.iterations();
    const qint64 peakKb = BenchMemory::peakResidentKilobytes();
    WorkerThreads::setCount(0);
    renderMs /= state.iterations();
    report(state, samples);
    state.counters["icon_ms"] = iconMs;
    state.counters["icon_over_render"] = renderMs > 0.0 ? iconMs / renderMs : 0.0;
    state.counters["render_ms"] = renderMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["over_floor"] = renderMs / floorMs;
    state.counters["full_thickness_ms"] = thicknessMs;
    state.counters["over_full_thickness"] = renderMs / thicknessMs;
    state.counters["one_thread_ms"] = oneThreadMs;
    state.counters["over_one_thread"] = renderMs / oneThreadMs;
    // All threads' CPU time against the render on one thread: above 1 is work the split adds.
    state.counters["cpu_over_one_thread"] = oneThreadCpuMs > 0.0 ? cpuMs / oneThreadCpuMs : 0.0;
    // The process's peak while these renders ran against its peak during the renders on one
    // thread just before (what the extra threads' heaps and buffers add).
    state.counters["peak_over_one_thread"] =
        oneThreadPeakKb > 0 && peakKb > 0 ? double(peakKb) / oneThreadPeakKb : 0.0;
    if (pixels.cacheKey() != key || pixels.constBits() != bits)
        state.SkipWithError("the source picture was copied");
}
void BM_Render(benchmark::State &state)
{
    renderAfterEdits(state, document());
}

void BM_RenderPair(benchmark::State &state)
{
    renderAfterEdits(state, pairDocument());
}

// The preview icon of the rendered pair, made again and again as a panel that shows the group
// after each render would, against a full render on one thread measured in the same run.
void BM_PreviewIcon(benchmark::State &state)
{
    Document &doc = pairDocument();
    WorkerThreads::setCount(1);
    doc.render();
    double renderMs = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double ms = timedRender(doc, 1);
        renderMs = k == 0 ? ms : std::min(renderMs, ms);
    }
    // CPU time beside the wall time: on a loaded machine the wall time of either is mostly
    // waiting for a core, and only the CPU times keep their ratio.
    const double renderCpuBefore = processCpuMs();
    for (int k = 0; k < 3; ++k)
        timedRender(doc, 1);
    const double renderCpuMs = (processCpuMs() - renderCpuBefore) / 3.0;
    WorkerThreads::setCount(0);
    auto *mesh = doc.mesh.as<StrokesGroupData>();
    double iconMs = 0.0;
    const double iconCpuBefore = processCpuMs();
    for (auto _ : state) {
        mesh->setPreviewIcon(vxGraphics());
        iconMs += timedIcon(doc);
    }
    const double iconCpuMs = (processCpuMs() - iconCpuBefore) / state.iterations();
    iconMs /= state.iterations();
    state.counters["icon_ms"] = iconMs;
    state.counters["render_ms"] = renderMs;
    state.counters["icon_over_render"] = iconMs / renderMs;
    state.counters["icon_cpu_ms"] = iconCpuMs;
    state.counters["render_cpu_ms"] = renderCpuMs;
    state.counters["icon_over_render_cpu"] = renderCpuMs > 0.0 ? iconCpuMs / renderCpuMs : 0.0;
}

// The passes that combine templates, run on the 0.5 mm 0° template of the page again and again
// from what its own passes kept, as every render of its group runs them. Each reports the
// thickness pass of the same template in a full render beside it (the best of three).

StrokesTemplateData &templateOf(Document &doc, int index)
{
    return *StrokesTemplateData::fromHandle(doc.mesh.as<StrokesGroupData>()->childAt(index));
}

// The thickness pass of a template in a full render, which reads the picture (an edit of the
// thickness alone maps the greys read before).
double thicknessPassMs(Document &doc, int index)
{
    auto &t = static_cast<TimedLinear &>(templateOf(doc, index));
    double best = 0.0;
    for (int k = 0; k < 3; ++k) {
        t.invalidate(1);
        doc.render();
        best = k == 0 ? t.lastThicknessNs : std::min(best, t.lastThicknessNs);
    }
    return best / 1e6;
}

// The cutters: a circle of radius 250 pt, a closed loop of 200 nodes winding about the same
// centre, and a curve named "rect" that cuts through its bounding rectangle.
vxGraphics cutter(int kind)
{
    const QPointF centre = PageRect.center();
    const QColor none(0, 0, 0, 0);
    if (kind == 0) {
        QPainterPath path;
        path.addEllipse(centre, 250, 250);
        QVector<vxGraphics> curves;
        CurveData::fromPainterPath(path, curves, true, Qt::red, none, 1.0);
        return curves.first();
    }
    if (kind == 1) {
        QVector<QPointF> points;
        for (int i = 0; i < 200; ++i) {
            const double a = 2.0 * M_PI * i / 200;
            const double r = 250.0 + 40.0 * std::sin(7.0 * a);
            points << centre + QPointF(r * std::cos(a), 1.3 * r * std::sin(a));
        }
        return CurveData::fromPoints(points, true, Qt::red, none);
    }
    const vxGraphics rect = CurveData::fromRect(QRectF(80, 120, 430, 600), Qt::red, none);
    rect->caption = QStringLiteral("rect");
    return rect;
}

// The page rendered, its 0.5 mm 0° template, the thickness pass of that template, and a
// context like the one its group's render hands to the combining passes.
struct CombiningPage
{
    CombiningPage() : doc(document()), t((doc.render(), templateOf(doc, 0)))
    {
        reference = thicknessPassMs(doc, 0);
        context.sourcePicture = doc.picture;
    }
    void report(benchmark::State &state) const
    {
        state.counters["thickness_ms"] = reference;
        state.counters["peak_MB"] = peakMegabytes();
    }

    Document &doc;
    StrokesTemplateData &t;
    double reference = 0.0;
    StrokesRenderContext context;
};

void BM_CutAtMaskCurves(benchmark::State &state)
{
    CombiningPage page;
    page.context.templateMaskCurves << cutter(int(state.range(0)));
    MaskCutScratch scratch;
    page.context.cutScratch = &scratch;
    for (auto _ : state) {
        page.t.restoreOwnIntervals();
        page.t.cutAtMaskCurves(page.context, page.t.childList());
    }
    page.t.restoreOwnIntervals();
    page.report(state);
}

void BM_EdgedStrokes(benchmark::State &state)
{
    const int direction = int(state.range(0));
    // The share of the page's width whose edges take part: the crossings grow with it.
    const double share = state.range(1) / 100.0;
    CombiningPage page;
    StrokesTemplateData &t = page.t;
    CurvePieceList edges;
    templateOf(page.doc, 1).edgeStrokePieces(edges);
    for (const CurvePiece &piece : qAsConst(edges)) {
        if (piece.x1 <= PageRect.width() * share)
            page.context.edges.append(piece);
    }
    CurvePieceList pieces = page.context.edges;
    t.strokePieces(pieces, 1, -1);
    CurveCrossingList crossings;
    findCurveCrossings(pieces, crossings, true);

    t.edged_strokes = true;
    t.crossed_dir = direction;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    for (auto _ : state) {
        timer.start();
        t.restoreOwnIntervals();
        t.applyEdgedStrokes(page.context);
        elapsed += timer.nsecsElapsed();
    }
    t.edged_strokes = false;
    t.restoreOwnIntervals();
    t.applyEdgedStrokes(page.context);
    state.counters["crossings"] = crossings.size();
    state.counters["ns_per_crossing"] =
        crossings.isEmpty() ? 0.0 : double(elapsed) / state.iterations() / crossings.size();
    page.report(state);
}

// The page of the issue with 20 wrinkles across it: ten gentle waves from the left edge to the
// right, ten from the top to the bottom, so that every template's strokes cross several.
Document &wrinkledDocument()
{
    static Document *doc = [] {
        auto *d = new Document({{0.5, 0.0}, {0.5, 90.0}, {0.2, 0.0}});
        auto *m = FreeMeshData::fromHandle(d->mesh);
        const QColor none(0, 0, 0, 0);
        for (int k = 0; k < 10; ++k) {
            QVector<QPointF> across;
            QVector<QPointF> down;
            for (int i = 0; i <= 30; ++i) {
                const double s = i / 30.0;
                const double wave = std::sin(s * 2.0 * M_PI + k);
                across << QPointF(PageRect.width() * s,
                                  PageRect.height() * (k + 0.5) / 10.0 + 12.0 * wave);
                down << QPointF(PageRect.width() * (k + 0.5) / 10.0 + 12.0 * wave,
                                PageRect.height() * s);
            }
            m->addWrinkle(CurveData::fromPoints(across, false, Qt::green, none));
            m->addWrinkle(CurveData::fromPoints(down, false, Qt::green, none));
        }
        return d;
    }();
    return *doc;
}

int sourceCurveCount(Document &doc)
{
    int count = 0;
    const auto *m = doc.mesh.as<StrokesGroupData>();
    for (int i = 0; i < m->childCount(); ++i)
        count += StrokesTemplateData::fromHandle(m->childAt(i))
                     ->sourceCurves()
                     .as<GraphicsGroupData>()
                     ->childCount();
    return count;
}

// Base generation of the wrinkled page, every iteration once with the templates ignoring the
// wrinkles and once with the wrinkle pass, so that both figures come from the same run.
void BM_WrinkledBaseGeneration(benchmark::State &state)
{
    Document &doc = wrinkledDocument();
    auto *mesh = doc.mesh.as<StrokesGroupData>();
    double ns[2] = {};
    int curves[2] = {};
    for (auto _ : state) {
        for (int wrinkled = 0; wrinkled < 2; ++wrinkled) {
            for (int i = 0; i < mesh->childCount(); ++i)
                StrokesTemplateData::fromHandle(mesh->childAt(i))->wrinkles_enbl = wrinkled;
            // Base generation alone, twice: the first run drops the other setting's curves, so
            // that each figure pays for clearing only what its own setting makes.
            for (int run = 0; run < 2; ++run) {
                mesh->invalidate(1);
                passNanoseconds[BasePass] = 0.0;
                StrokesRenderContext context;
                context.requestFlags = 1;
                context.pixelsPerPoint = PixelsPerPoint;
                mesh->render(context);
            }
            ns[wrinkled] += passNanoseconds[BasePass];
            curves[wrinkled] = sourceCurveCount(doc);
        }
    }
    state.counters["plain_base_ms"] = ns[0] / 1e6 / state.iterations();
    state.counters["wrinkled_base_ms"] = ns[1] / 1e6 / state.iterations();
    // What the wrinkles add, in units of the plain base generation (the bound is 1).
    state.counters["wrinkles_add_x"] = ns[0] > 0.0 ? (ns[1] - ns[0]) / ns[0] : 0.0;
    state.counters["plain_curves"] = curves[0];
    state.counters["wrinkled_curves"] = curves[1];
    state.counters["peak_MB"] = peakMegabytes();
    if (curves[1] <= curves[0])
        state.SkipWithError("the wrinkles broke no stroke");
}

BENCHMARK(BM_WrinkledBaseGeneration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutAtMaskCurves)->ArgName("cutter")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgedStrokes)
    ->ArgNames({"crossed_dir", "edges_percent"})
    ->Args({1, 100})
    ->Args({1, 50})
    ->Args({0, 100})
    ->Args({0, 50})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewIcon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPair)
    ->ArgNames({"level", "threads"})
    ->Args({1, 1})
    ->Args({32, 1})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)
    ->ArgNames({"level", "threads"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({32, 1})
    ->Args({1, 4})
    ->Args({4, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
