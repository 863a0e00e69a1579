// Writing and reading a document of one A4 page picture at 300 dpi (2480 x 3508) and 10,000
// small objects, with the time and the memory each takes. Memory is measured as the rise of the
// peak resident size over the size at the start of the step (the peak is reset first).
#include "bench/BenchMain.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace {

constexpr int pageWidth = 2480;
constexpr int pageHeight = 3508;
constexpr int smallObjects = 10000;

double megabytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The highest resident size of the process so far, in bytes.
qint64 peakResident()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

qint64 currentResident()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0;
    qint64 resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// Lets the next peakResident answer the peak of what follows (Linux: VmHWM back to VmRSS).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A scan-like page: a smooth gradient with grain, so that PNG cannot shrink it to nothing.
QImage pageImage()
{
    QImage image(pageWidth, pageHeight, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < pageHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < pageWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const int base = (x * 255 / pageWidth + y * 255 / pageHeight) / 2;
            const int v = qBound(0, base + grain, 255);
            line[x] = qRgb(v, qBound(0, v + 10, 255), qBound(0, v - 10, 255));
        }
    }
    return image;
}

// The root holds the page picture and 10,000 small objects: every other one a 4 x 4 picture,
// the rest empty groups.
vxGraphics makeDocument()
{
    vxGraphics root = GraphicsGroupData::create();
    auto *group = root.as<GraphicsGroupData>();
    group->append(BigPictData::create(pageImage(), 300.0 / 72, 300.0 / 72));
    QImage small(4, 4, QImage::Format_ARGB32);
    for (int i = 0; i < smallObjects; ++i) {
        vxGraphics child;
        if (i % 2 == 0) {
            small.fill(QColor::fromRgb(i % 256, (i / 256) % 256, 7));
            child = PictData::create(small, 1, 1);
        } else {
            child = GraphicsGroupData::create();
        }
        child->caption = QStringLiteral("object %1").arg(i);
        group->append(child);
    }
    group->setChildrenParent(root);
    return root;
}

struct Fixture
{
    QTemporaryDir folder;
    QString fileName;
    vxGraphics document;
    qint64 fileSize = 0;

    Fixture()
    {
        document = makeDocument();
        fileName = folder.filePath(QStringLiteral("document.xml"));
        GraphicsData::saveToFile(document, fileName, QStringLiteral("Document"));
        fileSize = QFileInfo(fileName).size();
    }
    ~Fixture() { document->dispose(); }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_WriteDocument(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = f.folder.filePath(QStringLiteral("written.xml"));
    qint64 rise = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 start = currentResident();
        const bool saved = GraphicsData::saveToFile(f.document, target, QStringLiteral("Document"));
        rise = qMax(rise, peakResident() - start);
        if (!saved)
            state.SkipWithError("saving failed");
    }
    state.counters["file_MB"] = megabytes(QFileInfo(target).size());
    state.counters["peak_rise_MB"] = megabytes(rise);
    state.counters["max_rss_MB"] = megabytes(peakResident());
}

void BM_ReadDocument(benchmark::State &state)
{
    Fixture &f = fixture();
    qint64 domRise = 0;
    qint64 readRise = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 start = currentResident();
        QDomDocument document;
        {
            QFile file(f.fileName);
            if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
                state.SkipWithError("parsing failed");
                break;
            }
        }
        const qint64 afterDom = peakResident();
        XmlIoContext context;
        const vxGraphics read = readGraphicsObject(document.documentElement(), &context);
        const qint64 afterRead = peakResident();
        domRise = qMax(domRise, afterDom - start);
        readRise = qMax(readRise, afterRead - afterDom);
        if (!read || read.as<GraphicsGroupData>()->childCount() != smallObjects + 1) {
            state.SkipWithError("reading failed");
            break;
        }
        read->dispose();
    }
    state.counters["file_MB"] = megabytes(f.fileSize);
    state.counters["dom_rise_MB"] = megabytes(domRise);
    // What the objects' read needs beyond the parsed document, including the decoded pictures
    // (the page alone is 2480 x 3508 x 4 bytes = 33 MB).
    state.counters["read_rise_MB"] = megabytes(readRise);
    state.counters["read_rise_per_file"] = f.fileSize ? double(readRise) / double(f.fileSize) : 0;
    state.counters["max_rss_MB"] = megabytes(peakResident());
}

} // namespace

BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
