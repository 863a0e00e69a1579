#include "bench/AbsurdValuePages.h"
#include "bench/BenchMain.h"
#include "bench/FreeStrokesPage.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/AutoWireFrameStrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QElapsedTimer>

#include <cstring>
#include <ctime>
#include <functional>
#include <map>

// The kinds at their mapped-node bound, as values from a damaged or hand-made file take them
// there, each timed as one whole render beside the 0.5 mm linear kind's render of the same page
// and picture in the same run. The bound's promise is a second a template on a quiet machine.
namespace {

using namespace AbsurdValuePages;

const QImage &a4Photo()
{
    static const QImage image = photoPicture(2480, 3508);
    return image;
}

const QImage &a4Noise()
{
    static const QImage image = noisePicture(2480, 3508);
    return image;
}

// A grey 60 × 84 picture under an A4 page of points, as the drawn kinds render over one.
const QImage &greyPicture()
{
    static const QImage image = [] {
        QImage grey(60, 84, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        return grey;
    }();
    return image;
}

// The process's CPU seconds, the render's helper threads included: on a shared machine the wall
// time of a render tells more of the load than of the render.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

struct Seconds
{
    double wall = 0.0;
    double cpu = 0.0;
};

quint64 mix(quint64 hash, quint64 value)
{
    return (hash ^ value) * 1099511628211ull;
}

quint64 curvesChecksum(const vxGraphics &group)
{
    quint64 hash = 14695981039346656037ull;
    if (!group)
        return hash;
    for (const vxGraphics &c : group.as<GraphicsGroupData>()->childList()) {
        for (const CurveNode &n : c.as<CurveData>()->nodes) {
            quint64 bits[2];
            std::memcpy(bits, &n.x, sizeof(double));
            std::memcpy(bits + 1, &n.y, sizeof(double));
            hash = mix(mix(mix(hash, bits[0]), bits[1]), quint64(n.state));
        }
        hash = mix(hash, 0x5eedull);
    }
    return hash;
}

quint64 overlayChecksum(const QImage &image)
{
    quint64 hash =
        mix(14695981039346656037ull, quint64(image.width()) << 32 | quint64(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != 0)
                hash = mix(mix(hash, quint64(y) * 65536u + quint64(x)), line[x]);
        }
    }
    return hash;
}

// What the last render of an outlines template made, read before its mesh goes.
struct Checksums
{
    quint64 curves = 0;
    quint64 overlay = 0;
};
Checksums lastChecksums;

// Seconds of one render of the template alone on a mesh over `picture`, the mesh `pointsPerPixel`
// points a pixel, as the render thread renders it.
Seconds renderSeconds(const vxGraphics &templ, const QImage &picture, double pointsPerPixel)
{
    const QRectF page(0, 0, picture.width() * pointsPerPixel, picture.height() * pointsPerPixel);
    const vxGraphics mesh = FreeMeshData::create(page);
    FreeMeshData::fromHandle(mesh)->setSourcePicture(
        PictData::create(picture, pointsPerPixel, pointsPerPixel));
    FreeMeshData::fromHandle(mesh)->appendChild(templ);
    StrokesRenderContext context;
    QElapsedTimer timer;
    const double cpuStart = cpuSeconds();
    timer.start();
    FreeMeshData::fromHandle(mesh)->render(context);
    const Seconds seconds{timer.nsecsElapsed() / 1e9, cpuSeconds() - cpuStart};
    if (const auto *t = AutoWireFrameStrokesTemplateData::of(templ)) {
        lastChecksums.curves = curvesChecksum(t->sourceCurves());
        lastChecksums.overlay = t->imageCache.isNull() ? 0 : overlayChecksum(t->imageCache);
    }
    mesh->dispose();
    return seconds;
}

// The 0.5 mm linear kind on the same page, measured once a page.
Seconds linearSeconds(const QImage &picture, double pointsPerPixel)
{
    static std::map<std::pair<qint64, double>, Seconds> measured;
    // The least of three renders: the shared machine's load slows some of them.
    const auto key = std::make_pair(picture.cacheKey(), pointsPerPixel);
    const auto found = measured.find(key);
    if (found != measured.end())
        return found->second;
    const auto linear = [] {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        return t;
    };
    renderSeconds(linear(), picture, pointsPerPixel);
    Seconds seconds = renderSeconds(linear(), picture, pointsPerPixel);
    for (int i = 0; i < 2; ++i) {
        const Seconds again = renderSeconds(linear(), picture, pointsPerPixel);
        seconds.wall = std::min(seconds.wall, again.wall);
        seconds.cpu = std::min(seconds.cpu, again.cpu);
    }
    measured[key] = seconds;
    return seconds;
}

vxGraphics fromFile(quint32 code, const char *field, double value)
{
    const vxGraphics object = createGraphicsObject(code);
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("T"));
    object->writeXml(e, doc, nullptr);
    e.setAttribute(QString::fromLatin1(field), QString::number(value, 'g', 17));
    object->readXml(e, nullptr);
    return object;
}

vxGraphics outlines(int type, double detailing)
{
    const vxGraphics t = fromFile(ClassIds::OutlinesTemplate, "detailing", detailing);
    AutoWireFrameStrokesTemplateData::of(t)->outline_type = type;
    return t;
}

vxGraphics freeKind(int typeConv, double interval, const QVector<vxGraphics> &curves)
{
    const vxGraphics made = FreeCurveStrokesTemplateData::create();
    FreeStrokesTemplateData *t = FreeStrokesTemplateData::of(made);
    t->type_conv = typeConv;
    t->interval = interval;
    t->addTemplateCurves(curves);
    return made;
}

void timeBound(benchmark::State &state, const std::function<vxGraphics()> &make,
               const QImage &picture, double pointsPerPixel)
{
    Seconds total;
    vxGraphics templ;
    for (auto _ : state) {
        templ = make();
        const Seconds one = renderSeconds(templ, picture, pointsPerPixel);
        total.wall += one.wall;
        total.cpu += one.cpu;
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const Seconds linear = linearSeconds(picture, pointsPerPixel);
    state.counters["s"] = total.wall / runs;
    state.counters["cpu_s"] = total.cpu / runs;
    state.counters["linear_0.5mm_s"] = linear.wall;
    state.counters["linear_0.5mm_cpu_s"] = linear.cpu;
    state.counters["ratio_to_linear"] = total.wall / runs / linear.wall;
    state.counters["cpu_ratio_to_linear"] = total.cpu / runs / linear.cpu;
    if (const auto *t = AutoWireFrameStrokesTemplateData::of(templ)) {
        // What the walks and levels drew, so that a change made for speed shows it kept them.
        state.counters["curves_checksum"] = double(lastChecksums.curves % 1000000007u);
        if (lastChecksums.overlay != 0)
            state.counters["overlay_checksum"] = double(lastChecksums.overlay % 1000000007u);
        state.counters["nodes"] = double(t->lastNodeCount);
        state.counters["steps"] = double(t->lastStepCount);
        if (t->outline_type == 1) {
            state.counters["levels"] = t->levels().size();
            state.counters["levels_traced"] = t->lastTracedLevels.size();
        }
    }
}

// Pictures a pixel a point, as the tracing kinds' bound tests render them.
void BM_BoundWalksDetailing100000(benchmark::State &state)
{
    timeBound(
        state, [] { return outlines(0, 100000); }, a4Photo(), 1.0);
}
// What a normal page uses of the walks' budgets: an A4 photograph at 300 dpi at the default
// detailing and at the largest the dock offers.
void BM_PageWalksDetailing90(benchmark::State &state)
{
    timeBound(
        state, [] { return outlines(0, 90); }, a4Photo(), 1.0);
}
void BM_PageWalksDetailing100(benchmark::State &state)
{
    timeBound(
        state, [] { return outlines(0, 100); }, a4Photo(), 1.0);
}
void BM_BoundWalksOverNoise(benchmark::State &state)
{
    timeBound(
        state, [] { return outlines(0, 90); }, a4Noise(), 1.0);
}
void BM_BoundLevelsDetailing100(benchmark::State &state)
{
    timeBound(
        state, [] { return outlines(1, 100); }, a4Photo(), 1.0);
}
void BM_BoundLevelsOverNoise(benchmark::State &state)
{
    timeBound(
        state, [] { return outlines(1, 100); }, a4Noise(), 1.0);
}
// Drawn kinds on an A4 page of points.
void BM_BoundMorphSpacing1e5(benchmark::State &state)
{
    timeBound(
        state, [] { return freeKind(1, 1e-5, FreeStrokesPage::twoGuides()); }, greyPicture(),
        595.0 / 60.0);
}
void BM_BoundSquareContoursMillionNodes(benchmark::State &state)
{
    timeBound(
        state, [] { return freeKind(3, 2.83, {millionNodeCurve()}); }, greyPicture(), 595.0 / 60.0);
}
void BM_BoundRoundContoursMillionNodes(benchmark::State &state)
{
    timeBound(
        state, [] { return freeKind(5, 2.83, {millionNodeCurve()}); }, greyPicture(), 595.0 / 60.0);
}
void BM_BoundRaysSpacing1e300(benchmark::State &state)
{
    timeBound(
        state, [] { return fromFile(RadialStrokesTemplateData::Code, "interval", 1e-300); },
        greyPicture(), 595.0 / 60.0);
}

} // namespace

BENCHMARK(BM_BoundWalksDetailing100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWalksDetailing90)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWalksDetailing100)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundWalksOverNoise)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundLevelsDetailing100)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundLevelsOverNoise)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundMorphSpacing1e5)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundSquareContoursMillionNodes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundRoundContoursMillionNodes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundRaysSpacing1e300)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
