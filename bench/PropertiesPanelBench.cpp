/*
 * Times how long the properties panel takes to follow a new selection, from the pick to a swapped
 * frame, and how long one change notice takes. The cases share one Dock, built on first use, which
 * hosts the panel's view over a document of 1,000 templates. BenchCanvas holds the selection
 * group; its pick() refills the group and signals the change through vEnvironment, and
 * waitForFrame() then runs an event loop until the view swaps. The selection outlives a case, so
 * each case picks what it needs.
 */
#include "BenchMain.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>

#include <functional>

namespace {

constexpr quint32 linearKind = 0x01001101u;
constexpr quint32 intervalId = 0x11000001u;
constexpr quint32 angleId = 0x11000002u;

// The canvas as far as the data server asks it: the installed document and a selection group.
class BenchCanvas : public vCanvasLink
{
public:
    BenchCanvas() : selection(GraphicsGroupData::create())
    {
        vEnvironment::instance()->setGLWidget(nullptr, this);
    }
    ~BenchCanvas() override { vEnvironment::instance()->setGLWidget(nullptr, nullptr); }
    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return DocumentData::model(doc); }
    // Gives a null handle when nothing is selected.
    vxGraphics firstSelected() const override
    {
        const auto &list = group()->childList();
        return list.isEmpty() ? vxGraphics() : list.first();
    }
    bool hasSingleSelection() override { return group()->childList().size() == 1; }
    bool accumulateSelection() override { return !group()->childList().isEmpty(); }
    // The argument is ignored: callers share the one group that pick() refills.
    vxGraphics selectionGroup(bool) override { return selection; }

    // Replaces the selection rather than adding to it. The signal goes out once, after the last
    // append, so listeners find the group complete.
    void pick(const QList<vxGraphics> &objects)
    {
        group()->clear();
        for (const vxGraphics &o : objects)
            group()->append(o);
        emit vEnvironment::instance()->selectionGroupChanged(selection);
    }
    GraphicsGroupData *group() const { return static_cast<GraphicsGroupData *>(selection.data()); }

    vxGraphics doc;
    vxGraphics selection;
};

// GroupPanel.qml in a view over a document of 10 sections x 10 meshes x 10 linear templates,
// each template with its own interval and angle (so each has its own control code).
struct Dock
{
    Dock()
    {
        root = LrSectionData::create();
        for (int s = 0; s < 10; ++s) {
            vxGraphics section = LrSectionData::create();
            static_cast<GraphicsBaseData *>(root.data())->appendChild(section);
            for (int m = 0; m < 10; ++m) {
                vxGraphics mesh = FreeMeshData::create();
                static_cast<GraphicsBaseData *>(section.data())->appendChild(mesh);
                for (int t = 0; t < 10; ++t) {
                    vxGraphics tmpl = createGraphicsObject(linearKind);
                    // Taken before the append, so n runs from 0 to 999. The angle repeats every 90
                    // templates, but the interval keeps growing: n = 999 gets angle 9 and interval
                    // 1.8983, so no two templates share both values.
                    const int n = templates.size();
                    tmpl->setDoubleProperty(intervalId, 0.2 + 0.0017 * n);
                    tmpl->setDoubleProperty(angleId, n % 90);
                    static_cast<GraphicsBaseData *>(mesh.data())->appendChild(tmpl);
                    templates << tmpl;
                }
            }
        }
        canvas.doc = DocumentData::create(QSizeF(200, 200), 72);
        DocumentData::setModel(canvas.doc, root);
        // Sent only once the canvas has its document and the document its model, as listeners may
        // ask the canvas for either.
        emit vEnvironment::instance()->documentInstalled(canvas.doc);
        hostQmlPanel(view, &server, 1,
                     QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml")));
        view.resize(260, 1100);
        view.show();
        waitForFrame();
    }
    ~Dock()
    {
        // Unloads the panel while the objects, server and canvas behind it still exist.
        view.setSource(QUrl());
        root->dispose();
    }

    // True when a frame was swapped, false when 2 s passed first.
    bool waitForFrame()
    {
        QEventLoop loop;
        bool swapped = false;
        // The signal can come from the render thread. With the loop as context object the lambda
        // runs in the loop's own thread, so the flag needs no lock.
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
            swapped = true;
            loop.quit();
        });
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        // Requests a frame even if nothing changed; an idle view would otherwise run into the
        // timeout.
        view.update();
        loop.exec();
        return swapped;
    }

    vDataProvider *propertiesProvider()
    {
        for (int i = 0; i < server.getPanelsCount(); ++i) {
            if (server.getControlId(i) == vDataProvider::PropertiesControl)
                return server.getDataProvider(i);
        }
        return nullptr;
    }

    // Counts the items named "propertiesControl" in the whole tree of visual children, the root
    // included. The view must have loaded its root.
    int liveControls()
    {
        int n = 0;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            n += i->objectName() == QLatin1String("propertiesControl");
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(view.rootObject());
        return n;
    }

    // The order matters: the canvas registers with vEnvironment before the server and view are
    // built, and is destroyed after them.
    BenchCanvas canvas;
    vDataServer server;
    QtQuick2ApplicationViewer view;
    vxGraphics root;
    QList<vxGraphics> templates;
};

Dock *dock()
{
    // Kept for the life of the process, so the costly set-up is paid once and nothing is torn down
    // during static destruction.
    static Dock *d = new Dock;
    return d;
}

// (a) A click on one template until the rebuilt panels are on screen.
void BM_SelectOneTemplateToFrame(benchmark::State &state)
{
    Dock *d = dock();
    int k = 0;
    for (auto _ : state) {
        // Steps of 37 through 1,000 templates give 0, 37, 74 and so on up to 703 in 20 iterations:
        // a new template in another mesh each time.
        d->canvas.pick({d->templates.at((k++ * 37) % d->templates.size())});
        if (!d->waitForFrame()) {
            state.SkipWithError("no frame");
            return;
        }
    }
    state.counters["liveControls"] = d->liveControls();
}
BENCHMARK(BM_SelectOneTemplateToFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// (b) Selecting all 1,000 (1,000 PROPERTIES codes); only the shown page's controls exist.
void BM_SelectAllTemplatesToFrame(benchmark::State &state)
{
    Dock *d = dock();
    for (auto _ : state) {
        // Back to one template, with its frame awaited, off the clock. Otherwise later iterations
        // would select what is already selected.
        state.PauseTiming();
        d->canvas.pick({d->templates.first()});
        d->waitForFrame();
        state.ResumeTiming();
        d->canvas.pick(d->templates);
        if (!d->waitForFrame()) {
            state.SkipWithError("no frame");
            return;
        }
    }
    vDataProvider *properties = d->propertiesProvider();
    // -1 marks a missing provider, which no real count can be mistaken for.
    state.counters["codes"] = properties ? properties->getControlsCount() : -1;
    state.counters["liveControls"] = d->liveControls();
}
BENCHMARK(BM_SelectAllTemplatesToFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// (c) The fan-out of one edit's valuesChanged to every editor of the PROPERTIES group.
void BM_ValuesChangedFanOut(benchmark::State &state)
{
    Dock *d = dock();
    d->canvas.pick(d->templates);
    // Lets the panels for the new selection be built before the clock starts.
    d->waitForFrame();
    vDataProvider *properties = d->propertiesProvider();
    // No frame is awaited here, so the repaint stays out of the figure.
    for (auto _ : state)
        properties->notifyValuesChanged();
}
BENCHMARK(BM_ValuesChangedFanOut)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, BenchDisplay::WhenAvailable);
}
