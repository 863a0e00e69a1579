// The clipboard's own format on the A4 page of 20 forms with 4 rendered templates each, and the
// SVG import of generated files. Each figure stands beside a reference timed in the same run
// (counter "ratio"):
//   copy   the clipboard text of the 20 forms, against the project file's text of the same forms
//          (compressed nodes, no rendered strokes);
//   paste  reading the objects back from the text, against building the DOM of the text alone;
//          "memory_ratio" is the rise of the peak resident size over the text's size, measured
//          in a process of this program that only pastes (in this one the heap still holds the
//          memory the page and the copy freed, and a paste that reuses it looks free), beside
//          "objects_ratio", what the pasted objects alone keep of the heap, over the text;
//   svg    the import of a file of N paths, against Qt SVG loading the same bytes.
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/RenderedA4Mesh.h"
#include "model/XmlDomLoad.h"
#include "model/XmlObjectIo.h"
#include "project/ClipboardFormat.h"
#include "project/SvgImport.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryFile>

#include <malloc.h>

#include <cstdio>

namespace {

template <class F> double millisecondsOf(F &&work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

struct Page
{
    QVector<vxGraphics> forms;
    int strokes = 0;
};

// 4 x 5 forms over the page, each with four linear templates at 0, 45, 90 and 135 degrees.
const Page &page()
{
    static Page built = [] {
        Page p;
        const QRectF all = BenchPage::PageRect;
        const double w = all.width() / 4, h = all.height() / 5;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 4; ++column) {
                QVector<vxGraphics> templates;
                for (const double angle : {0.0, 45.0, 90.0, 135.0}) {
                    const vxGraphics t = LinearStrokesTemplateData::create();
                    LinearStrokesTemplateData::of(t)->interval =
                        0.33 * LinearStrokesTemplateData::PointsPerMm;
                    LinearStrokesTemplateData::of(t)->angle = angle;
                    templates.append(t);
                }
                const vxGraphics mesh =
                    a4MeshWith(templates, QRectF(column * w, row * h, w, h));
                renderA4Mesh(mesh);
                for (const vxGraphics &t : groupOf(mesh)->childList())
                    p.strokes += groupOf(t)->childCount();
                p.forms.append(mesh);
            }
        }
        return p;
    }();
    return built;
}

QByteArray projectText(const QVector<vxGraphics> &objects)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Project"));
    document.appendChild(root);
    XmlIoContext context;
    context.compressCurves = 1;
    context.writeRendered = 0;
    for (const vxGraphics &object : objects) {
        QDomElement element;
        writeGraphicsObject(object, element, QStringLiteral("FreeMesh"), document, &context);
        root.appendChild(element);
    }
    return document.toByteArray(1);
}

void BM_ClipboardCopy(benchmark::State &state)
{
    const Page &p = page();
    double copy = 0, reference = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray text;
        copy += millisecondsOf([&] { text = ClipboardFormat::write(p.forms); });
        bytes = text.size();
        reference += millisecondsOf([&] { benchmark::DoNotOptimize(projectText(p.forms)); });
    }
    state.counters["strokes"] = p.strokes;
    state.counters["text_MiB"] = bytes / 1048576.0;
    state.counters["copy_ms"] = copy / state.iterations();
    state.counters["project_text_ms"] = reference / state.iterations();
    state.counters["ratio"] = copy / reference;
}
BENCHMARK(BM_ClipboardCopy)->Unit(benchmark::kMillisecond)->Iterations(2);

// Pasted trees hold themselves through their parent links: they are taken apart when done.
struct TreeList
{
    QVector<vxGraphics> roots;
    ~TreeList()
    {
        for (const vxGraphics &root : qAsConst(roots))
            root->dispose();
    }
};

// The variable that makes this program paste the text of the named file and print the rise of
// its peak resident size and the heap the objects keep, both over the text's size.
const char *const PasteOnlyVariable = "CLIPBOARD_BENCH_PASTE_ONLY";

double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

int pasteOnly(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray text = file.readAll();
    const qint64 before = BenchMemory::residentKilobytes();
    const double heapBefore = heapInUse();
    BenchMemory::resetPeakResident();
    TreeList objects;
    if (ClipboardFormat::read(text, objects.roots) != ClipboardFormat::ReadResult::Read)
        return 1;
    const double peak = (BenchMemory::peakResidentKilobytes() - before) * 1024.0 / text.size();
    std::printf("%d %f %f\n", objects.roots.size(), peak, (heapInUse() - heapBefore) / text.size());
    return 0;
}

void BM_ClipboardPaste(benchmark::State &state)
{
    const Page &p = page();
    const QByteArray text = ClipboardFormat::write(p.forms);
    QTemporaryFile textFile;
    if (!textFile.open() || textFile.write(text) != text.size() || !textFile.flush()) {
        state.SkipWithError("the text could not be written for the pasting process");
        return;
    }
    double paste = 0, reference = 0, memory = 0, objectsMemory = 0;
    for (auto _ : state) {
        {
            TreeList objects;
            paste += millisecondsOf([&] { ClipboardFormat::read(text, objects.roots); });
            if (objects.roots.size() != p.forms.size())
                state.SkipWithError("the paste did not read every form");
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(PasteOnlyVariable), textFile.fileName());
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        const QList<QByteArray> figures =
            process.waitForFinished(600000) ? process.readAllStandardOutput().trimmed().split(' ')
                                            : QList<QByteArray>();
        if (figures.size() != 3 || figures[0].toInt() != p.forms.size()) {
            state.SkipWithError("the pasting process did not read every form");
            return;
        }
        memory += figures[1].toDouble();
        objectsMemory += figures[2].toDouble();
        reference += millisecondsOf([&] {
            QDomDocument document;
            benchmark::DoNotOptimize(loadXmlDocument(text, document, false));
        });
    }
    state.counters["text_MiB"] = text.size() / 1048576.0;
    state.counters["paste_ms"] = paste / state.iterations();
    state.counters["dom_ms"] = reference / state.iterations();
    state.counters["ratio"] = paste / reference;
    state.counters["memory_ratio"] = memory / state.iterations();
    state.counters["objects_ratio"] = objectsMemory / state.iterations();
}
BENCHMARK(BM_ClipboardPaste)->Unit(benchmark::kMillisecond)->Iterations(2);

// N small closed paths, a few kinds of segment each.
QByteArray generatedSvg(int paths)
{
    QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">";
    for (int i = 0; i < paths; ++i) {
        const int x = (i * 37) % 990, y = (i * 91) % 990;
        out += "<path d=\"M" + QByteArray::number(x) + ' ' + QByteArray::number(y) +
               " l8 0 c1 1 2 2 0 8 q-4 2 -8 0 z\" fill=\"#336699\" stroke=\"#000\"/>";
    }
    return out + "</svg>";
}

void BM_SvgImport(benchmark::State &state)
{
    const int paths = int(state.range(0));
    const QByteArray bytes = generatedSvg(paths);
    double import = 0, reference = 0;
    for (auto _ : state) {
        SvgImportData data;
        import += millisecondsOf([&] { parseSvgBytes(data, bytes); });
        if (data.curves.size() != paths)
            state.SkipWithError("the import lost paths");
        reference += millisecondsOf([&] {
            QSvgRenderer renderer;
            benchmark::DoNotOptimize(renderer.load(bytes));
        });
    }
    state.counters["import_ms"] = import / state.iterations();
    state.counters["qt_load_ms"] = reference / state.iterations();
    state.counters["ratio"] = import / reference;
    state.SetComplexityN(paths);
}
BENCHMARK(BM_SvgImport)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(PasteOnlyVariable)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        registerDocumentKinds();
        return pasteOnly(qEnvironmentVariable(PasteOnlyVariable));
    }
    return runBenchmarks(argc, argv);
}
