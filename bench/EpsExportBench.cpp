#include "curves/CurveData.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/GraphicsGroupData.h"
#include "model/WorkerThreads.h"
#include "model/vEnvironment.h"
#include "project/AicbReader.h"
#include "project/vExportEPS.h"

#include "bench/AllocationCounter.h"
#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "bench/ProcessCpu.h"
#include "bench/RenderedA4Mesh.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace BenchPage;

// The render benchmark's A4 page `copies` times over: each copy is a mesh of its own, rendered on
// its own, so the writer reads `copies` times the data.
struct ExportPage : public vCanvasLink
{
    // `heightShare` lays the meshes over that share of the page only.
    explicit ExportPage(int copies, double heightShare = 1.0)
    {
        doc = DocumentData::create(QSizeF(210, 297), 300);
        const QRectF rect(0, 0, PageRect.width(), PageRect.height() * heightShare);
        for (int i = 0; i < copies; ++i) {
            const vxGraphics mesh = renderedA4Mesh(rect);
            DocumentData::model(doc).as<GraphicsGroupData>()->appendChild(mesh);
        }
    }

    ~ExportPage() override
    {
        // The environment must not keep a link to a page that is gone.
        if (vEnvironment::instance()->canvasLink() == this)
            vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    }

    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return DocumentData::model(doc); }
    vxGraphics firstSelected() const override { return vxGraphics(); }
    bool hasSingleSelection() override { return false; }

    // The whole document as the project export writes it, into `bytes` (whose room is kept
    // from one write to the next, as a file's pages would be).
    bool write(int format, QByteArray &bytes, int strokesMode = ExportContext::FilledStrokes)
    {
        vEnvironment::instance()->setGLWidget(nullptr, this);
        ExportContext context =
            ExportContext::forProjectExport(format, DocumentData::size(doc), 300);
        context.scale = DocumentData::pixelsPerPoint(doc);
        context.export_strokes_mode = strokesMode;
        vExportEPS writer(model(), doc.as<GraphicsBaseData>()->boundingRect(), context, 1.0, false);
        bytes.reserve(bytes.size()); // marks the room as kept, so that resize(0) keeps it
        bytes.resize(0);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        return writer.write(stream);
    }

    vxGraphics doc;
};

ExportPage &page(int copies)
{
    static std::unique_ptr<ExportPage> pages[5];
    std::unique_ptr<ExportPage> &slot = pages[copies];
    if (!slot)
        slot = std::make_unique<ExportPage>(copies);
    return *slot;
}

// Points of the path operators, a curve-to counting its two control points: the vertices the
// writer formatted.
qint64 vertexCount(const QByteArray &text)
{
    qint64 count = 0;
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        if (eol - p >= 2 && eol[-2] == ' ') {
            const char op = eol[-1];
            count += op == 'm' || op == 'L' ? 1 : op == 'C' ? 3 : 0;
        }
        p = eol + 1;
    }
    return count;
}

// The same bytes pushed through a text stream into a buffer line by line: what any writer of
// this text pays without formatting a single number. The buffer keeps its room from one
// iteration to the next, as the writer's does: a fresh one would time the first touch of
// hundreds of megabytes.
double floorTextStreamNs(const QByteArray &text)
{
    static QByteArray out;
    out.reserve(text.size());
    out.resize(0);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QElapsedTimer timer;
    timer.start();
    QTextStream stream(&buffer);
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        eol = eol ? eol + 1 : end;
        stream << QLatin1String(p, int(eol - p));
        p = eol;
    }
    stream.flush();
    const double ns = double(timer.nsecsElapsed());
    benchmark::DoNotOptimize(out.data());
    return ns;
}

// The same bytes written with fwrite, line by line, into a memory stream: the C library's floor.
// Its room is kept as the text stream floor's is.
double floorFwriteNs(const QByteArray &text)
{
    static std::vector<char> room;
    room.resize(std::max(room.size(), size_t(text.size()) + 1));
    QElapsedTimer timer;
    timer.start();
    FILE *file = fmemopen(room.data(), room.size(), "w");
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        eol = eol ? eol + 1 : end;
        std::fwrite(p, 1, size_t(eol - p), file);
        p = eol;
    }
    std::fclose(file);
    const double ns = double(timer.nsecsElapsed());
    benchmark::DoNotOptimize(room.data());
    return ns;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The A4 page written as EPS into a buffer. Vertices per second; allocations per vertex; time
// over the two floors that write the same bytes without formatting them. `threads`: the worker
// threads the writer may use (0: the machine's cores).
void BM_EpsWriteA4(benchmark::State &state)
{
    ExportPage &p = page(1);
    const int mode = int(state.range(0));
    WorkerThreads::setCount(int(state.range(1)));
    QByteArray bytes;
    p.write(ExportContext::EPS, bytes, mode);
    // A change to the writer that must not change its output is checked by comparing these
    // files from before and after it.
    const QString dumpFolder = qEnvironmentVariable("TESSARIN_EPS_DUMP_DIR");
    if (!dumpFolder.isEmpty() &&
        !writeFile(dumpFolder + QStringLiteral("/a4-mode%1.eps").arg(mode), bytes)) {
        state.SkipWithError("cannot write the dump");
        return;
    }
    const qint64 vertices = vertexCount(bytes);
    // On this kind of virtual machine the pages of a fresh buffer cost twice: at the first touch
    // and, less visibly, at the second pass. The writer and the floors write their whole text
    // once more before timing, so that the first iteration times them and not the pages.
    p.write(ExportContext::EPS, bytes, mode);
    for (int warm = 0; warm < 2; ++warm) {
        floorTextStreamNs(bytes);
        floorFwriteNs(bytes);
    }
    double writeNs = 0.0;
    double textStreamNs = 0.0;
    double fwriteNs = 0.0;
    double cpuMs = 0.0;
    long long allocations = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        const long long before = AllocationCounter::count();
        const double cpuBefore = processCpuMs();
        timer.start();
        p.write(ExportContext::EPS, bytes, mode);
        const double ns = double(timer.nsecsElapsed());
        cpuMs += processCpuMs() - cpuBefore;
        allocations += AllocationCounter::count() - before;
        writeNs += ns;
        state.SetIterationTime(ns / 1e9);
        textStreamNs += floorTextStreamNs(bytes);
        fwriteNs += floorFwriteNs(bytes);
    }
    const double n = double(state.iterations());
    state.counters["vertices"] = double(vertices);
    state.counters["MB"] = bytes.size() / 1e6;
    state.counters["M_vertices_per_s"] = vertices / (writeNs / n) * 1e3;
    // On a loaded machine the wall time counts the waits for a core as well; the CPU time of
    // all threads does not, and with one thread it is the rate one core gives.
    state.counters["M_vertices_per_cpu_s"] = vertices / (cpuMs / n) * 1e-3;
    state.counters["allocs_per_vertex"] =
        AllocationCounter::counting ? allocations / n / double(vertices) : -1.0;
    state.counters["over_textstream_floor"] = writeNs / textStreamNs;
    state.counters["over_fwrite_floor"] = writeNs / fwriteNs;
    state.counters["threads"] = WorkerThreads::count();
    WorkerThreads::setCount(0);
}
BENCHMARK(BM_EpsWriteA4)
    ->ArgNames({"strokes_mode", "threads"})
    ->ArgsProduct({{ExportContext::FilledStrokes, ExportContext::StrokedLines,
                    ExportContext::ZigzagLines},
                   {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Time per vertex with 1, 2 and 4 meshes over the page, against one mesh, measured in the same
// iteration: a writer that scales linearly gives 1.
void BM_EpsWriteScaling(benchmark::State &state)
{
    const int copies = int(state.range(0));
    ExportPage &one = page(1);
    ExportPage &many = page(copies);
    QByteArray bytes;
    one.write(ExportContext::EPS, bytes);
    const qint64 oneVertices = vertexCount(bytes);
    many.write(ExportContext::EPS, bytes);
    const qint64 manyVertices = vertexCount(bytes);
    double oneNs = 0.0;
    double manyNs = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        one.write(ExportContext::EPS, bytes);
        oneNs += double(timer.nsecsElapsed());
        timer.restart();
        many.write(ExportContext::EPS, bytes);
        const double ns = double(timer.nsecsElapsed());
        manyNs += ns;
        state.SetIterationTime(ns / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["vertices"] = double(manyVertices);
    state.counters["ns_per_vertex"] = manyNs / n / double(manyVertices);
    state.counters["per_vertex_over_x1"] =
        (manyNs / double(manyVertices)) / (oneNs / double(oneVertices));
}
BENCHMARK(BM_EpsWriteScaling)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Ghostscript's time for a whole command, start to exit.
double ghostscriptSeconds(const QString &eps, const QString &png)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStandardPaths::findExecutable("gs"),
                  {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r300",
                   "-dEPSCrop", "-sOutputFile=" + png, "-c", "0 0 .setfilladjust2", "-f", eps});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        process.kill();
        return -1.0;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// Ghostscript renders the exported A4 EPS at 300 dpi, as the ink comparison does; beside it, the
// same command on an EPS of the same page with no strokes (start-up, prolog and page output).
void BM_GhostscriptRendersA4(benchmark::State &state)
{
    if (QStandardPaths::findExecutable("gs").isEmpty()) {
        state.SkipWithError("Ghostscript is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString eps = dir.filePath("a4.eps");
    const QString empty = dir.filePath("empty.eps");
    QByteArray bytes;
    page(1).write(ExportContext::EPS, bytes);
    ExportPage blank(0);
    QByteArray blankBytes;
    blank.write(ExportContext::EPS, blankBytes);
    if (!writeFile(eps, bytes) || !writeFile(empty, blankBytes)) {
        state.SkipWithError("cannot write the EPS files");
        return;
    }
    double pageS = 0.0;
    double emptyS = 0.0;
    for (auto _ : state) {
        const double s = ghostscriptSeconds(eps, dir.filePath("a4.png"));
        const double e = ghostscriptSeconds(empty, dir.filePath("empty.png"));
        if (s < 0.0 || e < 0.0) {
            state.SkipWithError("Ghostscript failed");
            return;
        }
        pageS += s;
        emptyS += e;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["seconds"] = pageS / n;
    state.counters["empty_page_seconds"] = emptyS / n;
    state.counters["over_empty_page"] = pageS / emptyS;
}
BENCHMARK(BM_GhostscriptRendersA4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of reading the same text: every blank-separated token found and every number in it
// converted, with nothing built from them.
double floorTokenNs(const QByteArray &text, double &sink)
{
    QElapsedTimer timer;
    timer.start();
    const char *p = text.constData();
    const char *end = p + text.size();
    double sum = 0.0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        const char *start = p;
        while (p < end && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
            ++p;
        double v = 0.0;
        if (std::from_chars(start, p, v).ec == std::errc())
            sum += v;
    }
    sink += sum;
    return double(timer.nsecsElapsed());
}

// The Illustrator text of a strip of the A4 page read back as paths: MB/s, and the time over the
// token floor. The strip (a sixth of the page, about 1.7 M nodes) stays below the reader's node
// limit, so that every byte is read.
void BM_ReadAicbPaths(benchmark::State &state)
{
    static ExportPage strip(1, 1.0 / 6.0);
    QByteArray bytes;
    strip.write(ExportContext::AI, bytes);
    double readNs = 0.0;
    double floorNs = 0.0;
    double sink = 0.0;
    int paths = 0;
    qint64 nodes = 0;
    for (auto _ : state) {
        QList<vxGraphics> read;
        QRectF box;
        QElapsedTimer timer;
        timer.start();
        const bool ok = readAICBPaths(bytes, read, box);
        const double ns = double(timer.nsecsElapsed());
        if (!ok) {
            state.SkipWithError("the text did not read");
            return;
        }
        paths = read.size();
        nodes = 0;
        for (const vxGraphics &path : qAsConst(read))
            nodes += path.as<CurveData>()->nodeCount();
        readNs += ns;
        state.SetIterationTime(ns / 1e9);
        floorNs += floorTokenNs(bytes, sink);
    }
    benchmark::DoNotOptimize(sink);
    const double n = double(state.iterations());
    state.counters["MB"] = bytes.size() / 1e6;
    state.counters["paths"] = paths;
    state.counters["nodes_per_path"] = nodes / double(std::max(1, paths));
    state.counters["MB_per_s"] = bytes.size() / (readNs / n) * 1e3;
    state.counters["over_token_floor"] = readNs / floorNs;
}
BENCHMARK(BM_ReadAicbPaths)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
