// Plug-in templates: the registry's scan of a plug-in folder, a page drawn by a plug-in
// template, and one generate call at two sizes. Each figure stands beside a reference timed in
// the same run (counter "ratio"): reading the folder's files whole, the same page drawn by the
// built-in linear template at the same spacing, and the same call at a tenth of the size (per
// path element).
#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "bench/RenderedA4Mesh.h"
#include "model/PluginInterfaces.h"
#include "model/vPluginsManager.h"
#include "templates/CustomTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr quint32 SquaresId = 0x01001110u;

QString built(const char *name)
{
    return QStringLiteral(BENCH_PLUGIN_DIR "/") + QString::fromLatin1(name);
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Twenty files as a downloaded or damaged folder may hold them: the squares template and the
// rosette generator, six text files named as libraries, six truncated libraries and six
// plug-ins of another program.
std::unique_ptr<QTemporaryDir> pluginFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QDir d(dir->path());
    QFile::copy(built("libsquares_template_plugin.so"), d.filePath(QStringLiteral("libsquares.so")));
    QFile::copy(built("librosette_generator_plugin.so"), d.filePath(QStringLiteral("librosette.so")));
    QFile whole(built("libsquares_template_plugin.so"));
    whole.open(QIODevice::ReadOnly);
    const QByteArray head = whole.read(4096);
    for (int i = 0; i < 6; ++i) {
        QFile text(d.filePath(QStringLiteral("libtext%1.so").arg(i)));
        text.open(QIODevice::WriteOnly);
        text.write("not a library\n");
        QFile cut(d.filePath(QStringLiteral("libcut%1.so").arg(i)));
        cut.open(QIODevice::WriteOnly);
        cut.write(head);
        QFile::copy(built("libforeign_iid_plugin.so"),
                    d.filePath(QStringLiteral("libforeign%1.so").arg(i)));
    }
    return dir;
}

qint64 readWhole(const QString &folder)
{
    qint64 bytes = 0;
    const QDir d(folder);
    for (const QString &name : d.entryList(QDir::Files, QDir::Name)) {
        QFile f(d.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll().size();
    }
    return bytes;
}

bool folderLoaded = false;

// The scan of a fresh folder. The first scan of the run loads the two plug-ins (counter
// "first_ms"); later scans find their type ids taken once their metadata is read, so they time
// the scan that runs before any plug-in code: every file's metadata read and checked.
void BM_PluginFolderScan(benchmark::State &state)
{
    vPluginsManager *m = vPluginsManager::instance();
    double scanMs = 0, readMs = 0, firstMs = 0, firstReadMs = 0;
    int registered = 0;
    if (!folderLoaded) {
        const auto first = pluginFolder();
        firstReadMs = millisecondsOf([&] { readWhole(first->path()); });
        firstMs = millisecondsOf([&] { registered = m->loadPlugins(first->path()); });
        folderLoaded = true;
        if (registered != 2) {
            state.SkipWithError("the two plug-ins did not load");
            return;
        }
    }
    for (auto _ : state) {
        const auto folder = pluginFolder();
        const double r = millisecondsOf([&] { readWhole(folder->path()); });
        const double s = millisecondsOf([&] { m->loadPlugins(folder->path()); });
        scanMs += s;
        readMs += r;
        state.SetIterationTime(s / 1000.0);
    }
    state.counters["scan_ms"] = scanMs / state.iterations();
    state.counters["read_ms"] = readMs / state.iterations();
    state.counters["ratio"] = readMs > 0 ? scanMs / readMs : 0;
    if (firstMs > 0) {
        state.counters["first_ms"] = firstMs;
        state.counters["first_ratio"] = firstReadMs > 0 ? firstMs / firstReadMs : 0;
    }
}
BENCHMARK(BM_PluginFolderScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

vxGraphics squaresTemplate(const QString &parameters)
{
    if (!folderLoaded) {
        const auto folder = pluginFolder();
        vPluginsManager::instance()->loadPlugins(folder->path());
        folderLoaded = true;
    }
    const vxGraphics t = vPluginsManager::instance()->createTemplate(SquaresId);
    if (CustomTemplateData *c = t ? CustomTemplateData::of(t) : nullptr) {
        if (c->object()) {
            c->object()->load(parameters);
            return t;
        }
    }
    return vxGraphics();
}

// The A4 page drawn by a plug-in template whose lines lie 0.5 mm apart, beside the page drawn
// by the linear template at 0.5 mm: generation and the full render at 300 dpi.
void BM_PluginLinesPageRender(benchmark::State &state)
{
    const double spacing = 0.5 * LinearStrokesTemplateData::PointsPerMm;
    const vxGraphics lines = squaresTemplate(QStringLiteral("mode=lines;spacing=%1").arg(spacing));
    if (!lines) {
        state.SkipWithError("no plug-in template");
        return;
    }
    const vxGraphics linear = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData::of(linear)->interval = spacing;
    const vxGraphics pluginMesh = a4MeshWith({lines});
    const vxGraphics linearMesh = a4MeshWith({linear});
    auto *p = StrokesTemplateData::fromHandle(FreeMeshData::fromHandle(pluginMesh)->childAt(0));
    auto *l = StrokesTemplateData::fromHandle(FreeMeshData::fromHandle(linearMesh)->childAt(0));
    renderA4Mesh(pluginMesh);
    renderA4Mesh(linearMesh);
    double pluginMs = 0, linearMs = 0;
    for (auto _ : state) {
        p->invalidate(1);
        const double e = millisecondsOf([&] { renderA4Mesh(pluginMesh); });
        l->invalidate(1);
        linearMs += millisecondsOf([&] { renderA4Mesh(linearMesh); });
        pluginMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["plugin_ms"] = pluginMs / state.iterations();
    state.counters["linear_ms"] = linearMs / state.iterations();
    state.counters["ratio"] = linearMs > 0 ? pluginMs / linearMs : 0;
    state.counters["plugin_m"] = strokeMetres(*p);
    state.counters["linear_m"] = strokeMetres(*l);
    pluginMesh->dispose();
    linearMesh->dispose();
}
BENCHMARK(BM_PluginLinesPageRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One generate call handing back 100,000 path elements (50,000 lines), beside one handing back
// 10,000, as time per element: the template's share must grow linearly with the output.
void BM_PluginGenerateLinearInElements(benchmark::State &state)
{
    const QRectF rect = BenchPage::PageRect;
    const vxGraphics small =
        squaresTemplate(QStringLiteral("mode=lines;spacing=%1").arg(rect.height() / 5000));
    const vxGraphics large =
        squaresTemplate(QStringLiteral("mode=lines;spacing=%1").arg(rect.height() / 50000));
    if (!small || !large) {
        state.SkipWithError("no plug-in template");
        return;
    }
    CustomTemplateData *s = CustomTemplateData::of(small);
    CustomTemplateData *l = CustomTemplateData::of(large);
    s->generateFromPaths(rect);
    l->generateFromPaths(rect);
    const int smallCurves = s->sourceCurves().as<GraphicsGroupData>()->childCount();
    const int largeCurves = l->sourceCurves().as<GraphicsGroupData>()->childCount();
    double smallMs = 0, largeMs = 0;
    for (auto _ : state) {
        smallMs += millisecondsOf([&] { s->generateFromPaths(rect); });
        const double e = millisecondsOf([&] { l->generateFromPaths(rect); });
        largeMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    const double smallPer = smallMs / state.iterations() / (2.0 * smallCurves);
    const double largePer = largeMs / state.iterations() / (2.0 * largeCurves);
    state.counters["elements_10k"] = 2.0 * smallCurves;
    state.counters["elements_100k"] = 2.0 * largeCurves;
    state.counters["ms_10k"] = smallMs / state.iterations();
    state.counters["ms_100k"] = largeMs / state.iterations();
    state.counters["ratio"] = smallPer > 0 ? largePer / smallPer : 0;
    small->dispose();
    large->dispose();
}
BENCHMARK(BM_PluginGenerateLinearInElements)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
