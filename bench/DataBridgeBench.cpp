// The QML data bridge on a document of many templates: rows of a newly installed document, their
// rebuild after a model change, the providers' refill with everything selected, a template
// preview, and the preview announcements of a render.
#include "BenchMain.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataServer.h"

#include <QCoreApplication>

namespace {

// Passed to the factory for each template in Page, so the lowest level of the tree holds objects
// of a single kind.
constexpr quint32 linearKind = 0x01001101u;

// The cast is unchecked: the parent must be a non-null handle to an object derived from
// GraphicsBaseData.
void add(const vxGraphics &parent, const vxGraphics &child)
{
    static_cast<GraphicsBaseData *>(parent.data())->appendChild(child);
}

// sections x 10 meshes x 10 linear templates, every branch open.
struct Page
{
    // Builds the tree top down; 5 sections give 50 meshes and 500 templates.
    explicit Page(int sections)
    {
        root = LrSectionData::create();
        for (int s = 0; s < sections; ++s) {
            vxGraphics section = LrSectionData::create();
            add(root, section);
            for (int m = 0; m < 10; ++m) {
                vxGraphics mesh = FreeMeshData::create();
                add(section, mesh);
                for (int t = 0; t < 10; ++t) {
                    vxGraphics templ = createGraphicsObject(linearKind);
                    add(mesh, templ);
                    // The flat list lets a benchmark select or announce the templates without
                    // walking the tree.
                    templates.append(templ);
                }
            }
        }
        document = DocumentData::create(QSizeF(100, 100), 72);
        DocumentData::setModel(document, root);
    }
    // The benchmarks declare their page before the server, so the server is destroyed first and
    // the document is disposed after it.
    ~Page() { document->dispose(); }
    vxGraphics root;
    vxGraphics document;
    QVector<vxGraphics> templates;
};

// The whole page selected, as a canvas would hold it.
class SelectionLink : public vCanvasLink
{
public:
    vxGraphics document() const override { return {}; }
    vxGraphics model() const override { return {}; }
    vxGraphics firstSelected() const override { return {}; }
    bool hasSingleSelection() override { return false; }
    // The flag is ignored: callers get the same group either way, and the other queries answer
    // with null handles or false.
    vxGraphics selectionGroup(bool) override { return selection; }
    vxGraphics selection = GraphicsGroupData::create();
};

void BM_InstallRows(benchmark::State &state)
{
    Page page(int(state.range(0)));
    vDataServer server;
    for (auto _ : state) {
        // A signal reaches only objects already connected, so the server has to be constructed
        // before this.
        emit vEnvironment::instance()->documentInstalled(page.document);
        benchmark::DoNotOptimize(server.modelItemsCount());
        // The old rows go once the event loop runs, as they do behind the panels.
        state.PauseTiming();
        QCoreApplication::processEvents();
        // With no event loop running, processEvents() leaves deleteLater() requests pending. They
        // are sent explicitly here, for all receivers, or old rows would pile up from one
        // iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = server.modelItemsCount();
}
// Each size doubles the last, from 500 templates to 4,000, so the times show how the cost grows.
BENCHMARK(BM_InstallRows)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_RebuildRows(benchmark::State &state)
{
    Page page(10);
    vDataServer server;
    // Installed once outside the loop, which then times only the response to modelChanged.
    emit vEnvironment::instance()->documentInstalled(page.document);
    for (auto _ : state) {
        emit vEnvironment::instance()->modelChanged();
        benchmark::DoNotOptimize(server.modelItemsCount());
    }
}
BENCHMARK(BM_RebuildRows)->Unit(benchmark::kMillisecond);

void BM_RefillAllSelected(benchmark::State &state)
{
    Page page(10);
    SelectionLink link;
    vEnvironment::instance()->setGLWidget(nullptr, &link);
    // Selects 10 x 10 x 10 = 1,000 templates.
    groupOf(link.selection)->append(page.templates);
    vDataServer server;
    for (auto _ : state)
        server.refreshProviders();
    // The link is a local, so the environment must drop its pointer before the function returns.
    vEnvironment::instance()->setGLWidget(nullptr, nullptr);
}
BENCHMARK(BM_RefillAllSelected)->Unit(benchmark::kMillisecond);

void BM_TemplatePreview64(benchmark::State &state)
{
    Page page(1);
    vDataServer server;
    emit vEnvironment::instance()->documentInstalled(page.document);
    const QString id = QString::number(page.templates.first()->ensureObjectId());
    for (auto _ : state) {
        QSize size;
        benchmark::DoNotOptimize(server.previewPixmap(id, &size, QSize(64, 64)));
    }
}
BENCHMARK(BM_TemplatePreview64)->Unit(benchmark::kMicrosecond);

void BM_ObjectsDoneAndFlush(benchmark::State &state)
{
    Page page(10);
    vDataServer server;
    emit vEnvironment::instance()->documentInstalled(page.document);
    // The count is read again on each pass, so rows that an expand() adds are visited too.
    for (int r = 0; r < server.modelItemsCount(); ++r)
        server.modelItemAt(r)->expand();
    emit vEnvironment::instance()->modelChanged();
    int announced = 0;
    // As the connections' context object, it ends them when destroyed. It is declared after the
    // captured count, so it goes first and the lambda cannot outlive what it refers to.
    QObject counter;
    for (int r = 0; r < server.modelItemsCount(); ++r) {
        QObject::connect(server.modelItemAt(r), &ModelItem::previewChanged, &counter,
                         [&announced] { ++announced; });
    }
    for (auto _ : state) {
        // Reset each time, so the reported counter is that of the last iteration and not a sum.
        announced = 0;
        for (const vxGraphics &t : page.templates)
            emit vEnvironment::instance()->renderingObjectDone(t->objectId());
        emit vEnvironment::instance()->renderingProgress(QStringLiteral("Rendering"), 50);
    }
    state.counters["announced"] = announced;
    state.counters["rows"] = server.modelItemsCount();
}
BENCHMARK(BM_ObjectsDoneAndFlush)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
