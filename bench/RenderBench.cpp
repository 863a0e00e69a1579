#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMain.h"
#include "bench/BenchPage.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace BenchPage;

// 300 dpi over 72 points an inch, in floating point: integer division would give 4.
constexpr double PixelsPerPoint = 300.0 / 72.0;

enum Pass { BasePass, ThicknessPass, ContinuityPass, ColorPass, PassCount };
const char *const PassNames[PassCount] = {"base_ms", "thickness_ms", "continuity_ms", "colour_ms"};
double passNanoseconds[PassCount] = {};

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
        passNanoseconds[BasePass] += timer.nsecsElapsed();
    }
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::applyThickness(context, strokes);
        passNanoseconds[ThicknessPass] += timer.nsecsElapsed();
    }
    void applyContinuity(StrokesRenderContext &context, const QVector<vxGraphics> &strokes,
                         QVector<vxGraphics> &out) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::applyContinuity(context, strokes, out);
        passNanoseconds[ContinuityPass] += timer.nsecsElapsed();
    }
    void applyColor(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        QElapsedTimer timer;
        timer.start();
        LinearStrokesTemplateData::applyColor(context, strokes);
        passNanoseconds[ColorPass] += timer.nsecsElapsed();
    }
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

// A render after an edit at the level (1: everything from the base curves).
void renderAfterEdits(benchmark::State &state, Document &doc)
{
    const int level = int(state.range(0));
    doc.render();
    const QImage &pixels = PictData::image(doc.picture);
    const qint64 key = pixels.cacheKey();
    const uchar *bits = pixels.constBits();
    std::fill(std::begin(passNanoseconds), std::end(passNanoseconds), 0.0);
    double samples = 0.0;
    const double perPass = doc.samplesPerPass();
    for (auto _ : state) {
        doc.mesh.as<StrokesGroupData>()->invalidate(level);
        doc.render();
        // Thickness runs at every level but 32, continuity at 1 and 8.
        if (level != 32)
            samples += perPass;
        if (level == 1 || level == 8)
            samples += perPass;
    }
    report(state, samples);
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

BENCHMARK(BM_RenderPair)->ArgName("level")->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->ArgName("level")->Arg(1)->Arg(4)->Arg(8)->Arg(32)->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
