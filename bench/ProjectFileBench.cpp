// Saving and opening a project of the render benchmark's page: the 2480 x 3508 photo-like picture
// on an A4 page at 300 dpi, with 20 forms of 4 linear templates each. Beside them, the work the
// pictures alone take (encoding them as the object layer writes them, and decoding them again),
// which bounds what saving and opening can cost, and a save of the project unchanged, which reuses
// the pictures' encodings. Memory is the rise of the peak resident size over what was resident
// when the step began; the open's is measured in this process and in a process of this program
// that only opens the file ("own_process_rise_per_file"): here the heap still holds what the
// page and the saves freed, and an open that reuses it looks cheaper than it is.
// With PROJECT_FILE_BENCH_WRITE=<file> the program only writes the project there, and with
// PROJECT_FILE_BENCH_OPEN_ONLY=<file> only opens it and prints the rise of its peak resident size
// over the file's size: a profiler can watch an open alone.
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/EncodedImageCache.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "project/ProjectFileWriter.h"
#include "project/UndoSnapshot.h"
#include "project/vProjectReader.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double megabytes(qint64 kilobytes)
{
    return double(kilobytes) / 1024.0;
}

struct Project
{
    QTemporaryDir folder;
    QString path;
    vxGraphics document;
    QList<vxGraphics> pictures;   // every picture the file holds
    QList<QByteArray> pictureXml; // each written alone, for the decoding baseline
    qint64 fileBytes = 0;

    Project()
    {
        const vxGraphics picture = PictData::create(
            BenchPage::photoLikeImage(), BenchPage::PixelsPerPoint, BenchPage::PixelsPerPoint);
        document = DocumentData::create(picture, vxGraphics());
        const vxGraphics model = DocumentData::model(document);
        LrSectionData::setSourcePict(model, picture);
        GraphicsGroupData *root = groupOf(model);
        for (int form = 0; form < 20; ++form) {
            const QRectF rect(20 + (form % 4) * 140, 20 + (form / 4) * 160, 120, 140);
            vxGraphics mesh = FreeMeshData::create(rect);
            for (int t = 0; t < 4; ++t) {
                vxGraphics linear = LinearStrokesTemplateData::create();
                linear->setDoubleProperty(0x11000002u, t * 45.0);
                mesh.as<GraphicsBaseData>()->appendChild(linear);
            }
            root->append(mesh);
            GraphicsBaseData::setParent(mesh, model);
        }
        validateObjects({document});

        pictures = groupOf(DocumentData::images(document))->childList().toList();
        if (const vxGraphics composite = DocumentData::docPict(document))
            pictures.append(composite);
        for (const vxGraphics &p : qAsConst(pictures))
            pictureXml.append(encodeAlone(p));

        path = folder.filePath(QStringLiteral("bench.kvrx"));
        saveBytesAtomically(path, projectFileBytes(document, Qt::white));
        fileBytes = QFileInfo(path).size();
    }

    static QByteArray encodeAlone(const vxGraphics &picture)
    {
        QDomDocument dom;
        XmlIoContext context;
        setProjectSaveOptions(context);
        QDomElement element;
        writeGraphicsObject(picture, element, QStringLiteral("Picture"), dom, &context);
        dom.appendChild(element);
        return dom.toByteArray(-1);
    }
};

Project &project()
{
    static Project instance;
    return instance;
}

struct MemoryStep
{
    MemoryStep()
    {
        BenchMemory::resetPeakResident();
        start = BenchMemory::residentKilobytes();
    }
    qint64 rise() const { return BenchMemory::peakResidentKilobytes() - start; }
    qint64 start = 0;
};

void BM_EncodePicturesAlone(benchmark::State &state)
{
    Project &p = project();
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const vxGraphics &picture : qAsConst(p.pictures)) {
            // The work of encoding, not of finding an encoding made before.
            EncodedImageCache::clear();
            const QByteArray xml = Project::encodeAlone(picture);
            bytes += xml.size();
            benchmark::DoNotOptimize(xml);
        }
    }
    state.counters["pictures"] = p.pictures.size();
    state.counters["text_MB"] = double(bytes) / (1024.0 * 1024.0) / double(state.iterations());
}

// Reference: the pictures encoded as the format first did, PNG at Qt's default level, then
// qCompress at zlib's default level, then Base64: what a first save used to cost.
double defaultLevelEncodeMs = 0.0;
void BM_EncodePicturesAtDefaultLevels(benchmark::State &state)
{
    Project &p = project();
    std::vector<double> times;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bytes = 0;
        for (const vxGraphics &picture : qAsConst(p.pictures)) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            PictData::image(picture).save(&buffer, "PNG", -1);
            const QByteArray text = qCompress(png, -1).toBase64();
            bytes += text.size();
            benchmark::DoNotOptimize(text);
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    defaultLevelEncodeMs = times[times.size() / 2];
    state.counters["text_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EncodePicturesAtDefaultLevels)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Median times of the first and of the repeated save, for the ratio between them.
double firstSaveMs = 0.0;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A save of pictures that no save before encoded: the cache of encoded pictures is emptied
// before each.
void BM_SaveProject(benchmark::State &state)
{
    Project &p = project();
    const QString target = p.folder.filePath(QStringLiteral("saved.kvrx"));
    qint64 rise = 0;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        EncodedImageCache::clear();
        state.ResumeTiming();
        const MemoryStep step;
        QElapsedTimer timer;
        timer.start();
        if (saveBytesAtomically(target, projectFilePieces(p.document, Qt::white)) !=
            SaveFailure::None)
            state.SkipWithError("saving failed");
        times.push_back(timer.nsecsElapsed() / 1e6);
        rise = qMax(rise, step.rise());
    }
    firstSaveMs = median(times);
    if (defaultLevelEncodeMs > 0.0)
        state.counters["to_default_level_encode"] = firstSaveMs / defaultLevelEncodeMs;
    state.counters["file_MB"] = double(p.fileBytes) / (1024.0 * 1024.0);
    state.counters["rss_rise_MB"] = megabytes(rise);
    state.counters["rise_per_file"] = double(rise) * 1024.0 / double(p.fileBytes);
}

// The project saved again, unchanged: the pictures' encodings are reused. The bytes must be those
// of the first save.
void BM_SaveUnchangedProject(benchmark::State &state)
{
    Project &p = project();
    const QString target = p.folder.filePath(QStringLiteral("again.kvrx"));
    EncodedImageCache::clear();
    const QByteArray first = projectFileBytes(p.document, Qt::white);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (saveBytesAtomically(target, projectFilePieces(p.document, Qt::white)) !=
            SaveFailure::None)
            state.SkipWithError("saving failed");
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        QFile written(target);
        if (!written.open(QIODevice::ReadOnly) || written.readAll() != first)
            state.SkipWithError("the second save wrote other bytes");
        state.ResumeTiming();
    }
    if (firstSaveMs > 0.0)
        state.counters["to_first_save"] = median(times) / firstSaveMs;
}

void BM_DecodePicturesAlone(benchmark::State &state)
{
    Project &p = project();
    for (auto _ : state) {
        for (const QByteArray &xml : qAsConst(p.pictureXml)) {
            QDomDocument dom;
            dom.setContent(xml);
            XmlIoContext context;
            benchmark::DoNotOptimize(readGraphicsObject(dom.documentElement(), &context));
        }
    }
}

// Opens the file as the program does, from the start of the reader thread to its documentReaded;
// the rise of the peak resident size over what was resident before, in kilobytes (-1 when the
// file did not read). Every picture must decode: an open that left them empty would look cheap.
qint64 openProject(const QString &path)
{
    const MemoryStep step;
    vXProjectReader reader(path, nullptr);
    QEventLoop loop;
    bool readed = false;
    QObject::connect(&reader, &vProjectReader::documentReaded, &loop, [&] {
        readed = true;
        loop.quit();
    });
    QObject::connect(&reader, &vProjectReader::readingError, &loop, &QEventLoop::quit);
    reader.start();
    loop.exec();
    const qint64 rise = step.rise();
    reader.wait();
    const vxGraphics document = reader.document();
    if (document) {
        for (const vxGraphics &object : subtreeObjects(document)) {
            if (PictData::isUndecoded(object))
                readed = false;
        }
        document->dispose();
    }
    if (const vxGraphics model = reader.model())
        model->dispose();
    return readed ? rise : -1;
}

const char *const WriteVariable = "PROJECT_FILE_BENCH_WRITE";
const char *const OpenOnlyVariable = "PROJECT_FILE_BENCH_OPEN_ONLY";

void BM_OpenProject(benchmark::State &state)
{
    Project &p = project();
    qint64 rise = 0;
    double ownProcess = 0.0;
    for (auto _ : state) {
        const qint64 opened = openProject(p.path);
        if (opened < 0)
            state.SkipWithError("reading failed");
        rise = qMax(rise, opened);
        state.PauseTiming();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(OpenOnlyVariable), p.path);
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        bool figure = false;
        const double own = process.waitForFinished(600000)
                               ? process.readAllStandardOutput().trimmed().toDouble(&figure)
                               : 0.0;
        if (!figure)
            state.SkipWithError("the opening process did not read the file");
        ownProcess = qMax(ownProcess, own);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(p.fileBytes) / (1024.0 * 1024.0);
    state.counters["rss_rise_MB"] = megabytes(rise);
    state.counters["rise_per_file"] = double(rise) * 1024.0 / double(p.fileBytes);
    state.counters["own_process_rise_per_file"] = ownProcess;
}

BENCHMARK(BM_EncodePicturesAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SaveUnchangedProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DecodePicturesAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The reader stores the page colour in the settings: never in the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (!qEnvironmentVariableIsEmpty(WriteVariable) ||
        !qEnvironmentVariableIsEmpty(OpenOnlyVariable)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        registerDocumentKinds();
        if (!qEnvironmentVariableIsEmpty(WriteVariable))
            return QFile::copy(project().path, qEnvironmentVariable(WriteVariable)) ? 0 : 1;
        const QString path = qEnvironmentVariable(OpenOnlyVariable);
        const qint64 rise = openProject(path);
        if (rise < 0)
            return 1;
        std::printf("%f\n", double(rise) * 1024.0 / double(QFileInfo(path).size()));
        return 0;
    }
    return runBenchmarks(argc, argv);
}
