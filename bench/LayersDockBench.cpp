// The layers dock (LayersPanel.qml in the panel viewer) over the real data server, on documents
// of sections x 10 free meshes x 10 linear templates (10 sections: 1,110 rows): the first frame,
// a model change to its frame at 1,110 and 2,220 rows (folded, and with every row open), folding
// a section of 110 open rows, one step of a row drag, and which rows a preview flush reaches.
// Each figure stands beside a reference timed in the same run (counter "ratio"): a plain QML
// list of as many 42 px rows with a caption each, a frame of the dock with nothing changed, or
// the same pointer move delivered while no drag is under way.
#include "BenchMain.h"
#include "QuickFrame.h"

#include "app/QmlPanelHost.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "qmlbridge/LayerRowsModel.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"
#include "qmlbridge/vImageProvider.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStyleHints>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr quint32 linearKind = 0x01001101u;

void add(const vxGraphics &parent, const vxGraphics &child)
{
    static_cast<GraphicsBaseData *>(parent.data())->appendChild(child);
}

struct Document
{
    explicit Document(int sections)
    {
        root = LrSectionData::create();
        for (int s = 0; s < sections; ++s) {
            const vxGraphics section = LrSectionData::create();
            section->caption = QStringLiteral("section %1").arg(s);
            add(root, section);
            this->sections << section;
            for (int m = 0; m < 10; ++m) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 50));
                add(section, mesh);
                for (int t = 0; t < 10; ++t) {
                    const vxGraphics templ = createGraphicsObject(linearKind);
                    add(mesh, templ);
                    templates << templ;
                }
            }
        }
        document = DocumentData::create(QSizeF(100, 100), 72);
        DocumentData::setModel(document, root);
    }
    ~Document() { document->dispose(); }
    vxGraphics root;
    vxGraphics document;
    QVector<vxGraphics> sections;
    QVector<vxGraphics> templates;
};

// The canvas as the bridge sees it, holding the document and nothing selected.
class Canvas : public vCanvasLink
{
public:
    Canvas() { vEnvironment::instance()->setGLWidget(nullptr, this); }
    ~Canvas() override { vEnvironment::instance()->setGLWidget(nullptr, nullptr); }
    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return doc ? DocumentData::model(doc) : vxGraphics(); }
    vxGraphics firstSelected() const override { return {}; }
    bool hasSingleSelection() override { return false; }
    vxGraphics selectionGroup(bool) override { return selection; }
    vxGraphics doc;
    vxGraphics selection = GraphicsGroupData::create();
};

// The server's "previews" provider, counting the pictures the rows ask for.
class CountingPreviews : public QQuickImageProvider
{
public:
    explicit CountingPreviews(vDataServer *server)
        : QQuickImageProvider(QQuickImageProvider::Pixmap), inner(server)
    {}
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requested) override
    {
        ++calls;
        return inner.requestPixmap(id, size, requested);
    }
    std::atomic<int> calls{0};

private:
    vImageProvider inner;
};

bool waitForFrame(QQuickWindow &view)
{
    return waitForQuickFrame(view, 20000);
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *c : item->childItems())
        collect(c, name, found);
}

QList<QQuickItem *> named(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    if (root)
        collect(root, QLatin1String(name), found);
    return found;
}

// The dock as the main window shows it: 260 x 700.
struct Dock
{
    Dock()
    {
        previews = new CountingPreviews(&server);
        view.rootContext()->setContextProperty(QStringLiteral("dataServer"), &server);
        view.rootContext()->setContextProperty(QStringLiteral("devicePixelRatio"), 1u);
        view.engine()->addImageProvider(QStringLiteral("previews"), previews);
        view.resize(260, 700);
    }
    ~Dock() { view.setSource(QUrl()); }

    bool load(Document &document)
    {
        view.setSource(layersPanelSource());
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &e : view.errors())
                qWarning("%s", qPrintable(e.toString()));
            return false;
        }
        canvas.doc = document.document;
        emit vEnvironment::instance()->documentInstalled(document.document);
        return waitForFrame(view);
    }

    ModelItem *item(const vxGraphics &object) { return server.itemById(object->ensureObjectId()); }
    QQuickItem *rowOf(const vxGraphics &object)
    {
        for (QQuickItem *row : named(view.rootObject(), "layerRow")) {
            auto *m = qvariant_cast<ModelItem *>(row->property("modelItem"));
            if (m && m->object() == object)
                return row;
        }
        return nullptr;
    }

    Canvas canvas;
    vDataServer server;
    QtQuick2ApplicationViewer view;
    CountingPreviews *previews = nullptr;
};

// A plain list of as many rows of the same height, a caption each.
const char *plainListQml = R"(
import QtQuick 2.0
Rectangle {
    property int rows: 0
    width: 260; height: 700; color: "#434650"
    ListView {
        anchors.fill: parent
        model: rows
        delegate: Rectangle {
            width: 260; height: 42; color: "#3a3d48"
            Text { x: 30; y: 12; text: "row " + index; color: "gray" }
        }
    }
}
)";

struct PlainList
{
    explicit PlainList(int rows)
    {
        view.resize(260, 700);
        component = std::make_unique<QQmlComponent>(view.engine());
        component->setData(plainListQml, QUrl());
        this->rows = rows;
    }
    bool make()
    {
        root.reset(qobject_cast<QQuickItem *>(component->create(view.rootContext())));
        if (!root)
            return false;
        root->setProperty("rows", rows);
        root->setParentItem(view.contentItem());
        return waitForFrame(view);
    }
    QtQuick2ApplicationViewer view;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
    int rows = 0;
};

// The dock loaded and the document's rows shown to the first frame, beside a plain list of
// 1,110 rows made and shown.
void BM_LayersDockFirstFrame(benchmark::State &state)
{
    Document document(10);
    PlainList plain(1110);
    {
        Dock warm; // the engine's type cache, as the window's first dock leaves it
        if (!warm.load(document) || !plain.make()) {
            state.SkipWithError("the dock did not load");
            return;
        }
    }
    double dockMs = 0, plainMs = 0;
    int rows = 0, shown = 0;
    for (auto _ : state) {
        auto dock = std::make_unique<Dock>();
        const double e = millisecondsOf([&] { dock->load(document); });
        rows = dock->server.modelItemsCount();
        shown = dock->server.shownRows()->rowCount();
        dock.reset();
        plainMs += millisecondsOf([&] { plain.make(); });
        dockMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["rows"] = rows;
    state.counters["shown_rows"] = shown;
    state.counters["dock_ms"] = dockMs / state.iterations();
    state.counters["plain_ms"] = plainMs / state.iterations();
    state.counters["ratio"] = plainMs > 0 ? dockMs / plainMs : 0;
}
BENCHMARK(BM_LayersDockFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A model change (what every structural edit sends) to the updated frame, at 1,110 rows
// (first argument 10) and 2,220 rows (20), with the rows folded as a document opens (second
// argument 0) or every row open (1). With every row open, each change is a real edit: a
// template added to or taken from the mesh of the top row, so a row comes or goes. "ratio" is
// against a frame of the dock with nothing changed, "ratio_2x" the 2,220-row figure over the
// 1,110-row one of the same run and the same folding; "update_ms" is the change alone, to the
// return of the signal (the rows brought in line, before any frame), with its own 2x ratio.
double modelChangedAt1110[2] = {0, 0};
double updateAt1110[2] = {0, 0};

void BM_LayersDockModelChanged(benchmark::State &state)
{
    Document document(int(state.range(0)));
    const int open = int(state.range(1));
    Dock dock;
    if (!dock.load(document)) {
        state.SkipWithError("the dock did not load");
        return;
    }
    const vxGraphics topMesh =
        static_cast<GraphicsBaseData *>(document.sections.last().data())->childAt(9);
    const vxGraphics extra = createGraphicsObject(linearKind);
    if (open) {
        for (const vxGraphics &t : document.templates)
            dock.item(t)->expand();
        waitForFrame(dock.view);
    }
    bool added = false;
    double changeMs = 0, frameMs = 0, updateMs = 0;
    for (auto _ : state) {
        if (open) {
            if (added)
                static_cast<GraphicsBaseData *>(topMesh.data())->removeChild(extra);
            else
                add(topMesh, extra);
            added = !added;
        }
        double update = 0;
        const double e = millisecondsOf([&] {
            update = millisecondsOf([] { emit vEnvironment::instance()->modelChanged(); });
            waitForFrame(dock.view);
        });
        frameMs += millisecondsOf([&] { waitForFrame(dock.view); });
        changeMs += e;
        updateMs += update;
        state.SetIterationTime(e / 1000.0);
    }
    if (added)
        static_cast<GraphicsBaseData *>(topMesh.data())->removeChild(extra);
    const double n = state.iterations();
    state.counters["rows"] = dock.server.modelItemsCount();
    state.counters["shown_rows"] = dock.server.shownRows()->rowCount();
    state.counters["change_ms"] = changeMs / n;
    state.counters["update_ms"] = updateMs / n;
    state.counters["frame_ms"] = frameMs / n;
    state.counters["ratio"] = frameMs > 0 ? changeMs / frameMs : 0;
    if (state.range(0) == 10) {
        modelChangedAt1110[open] = changeMs / n;
        updateAt1110[open] = updateMs / n;
    } else if (modelChangedAt1110[open] > 0) {
        state.counters["ratio_2x"] = changeMs / n / modelChangedAt1110[open];
        state.counters["update_ratio_2x"] =
            updateAt1110[open] > 0 ? updateMs / n / updateAt1110[open] : 0;
    }
}
BENCHMARK(BM_LayersDockModelChanged)
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({10, 1})
    ->Args({20, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A click on the triangle of a section whose 110 rows are all open: the fold itself (to the
// click's return) and, as "with_frame_ms", to the next frame; beside a frame of the dock with
// nothing changed.
void BM_LayersDockFoldSection(benchmark::State &state)
{
    Document document(10);
    Dock dock;
    if (!dock.load(document)) {
        state.SkipWithError("the dock did not load");
        return;
    }
    const vxGraphics section = document.sections.last(); // the top row
    for (const vxGraphics &t : document.templates.mid(document.templates.size() - 100))
        dock.item(t)->expand();
    waitForFrame(dock.view);
    QQuickItem *row = dock.rowOf(section);
    QQuickItem *expander = row ? named(row, "expanderButton").value(0) : nullptr;
    if (!expander) {
        state.SkipWithError("no triangle");
        return;
    }
    auto click = [&] {
        const QPointF at = expander->mapToScene(QPointF(expander->width() / 2,
                                                        expander->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&dock.view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&dock.view, &release);
    };
    double foldMs = 0, withFrameMs = 0, frameMs = 0;
    bool folded = false;
    for (auto _ : state) {
        double e = 0;
        withFrameMs += millisecondsOf([&] {
            e = millisecondsOf(click);
            waitForFrame(dock.view);
        });
        folded = dock.item(section)->isClosed() && dock.server.shownRows()->rowCount() == 10;
        // Open again, all 110 rows, outside the timing.
        click();
        for (const vxGraphics &t : document.templates.mid(document.templates.size() - 100))
            dock.item(t)->expand();
        waitForFrame(dock.view);
        frameMs += millisecondsOf([&] { waitForFrame(dock.view); });
        foldMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    const double n = state.iterations();
    state.counters["folded"] = folded;
    state.counters["fold_ms"] = foldMs / n;
    state.counters["with_frame_ms"] = withFrameMs / n;
    state.counters["frame_ms"] = frameMs / n;
    state.counters["ratio"] = frameMs > 0 ? withFrameMs / frameMs : 0;
}
BENCHMARK(BM_LayersDockFoldSection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One step of a row drag: a template of an open mesh held, the pointer moved over the rows of
// its mesh, alternating between the upper and the lower band of the rows, each move placing
// the insert line on another edge (to the move's return, "step_ms", and with the frame that shows
// it, "with_frame_ms", beside a frame with nothing changed, "frame_ms"). Reference: the same moves
// delivered while no drag is under way.
void BM_LayersDockDragStep(benchmark::State &state)
{
    Document document(10);
    Dock dock;
    if (!dock.load(document)) {
        state.SkipWithError("the dock did not load");
        return;
    }
    const vxGraphics mesh =
        static_cast<GraphicsBaseData *>(document.sections.last().data())->childAt(9);
    QVector<vxGraphics> templates;
    for (int t = 0; t < 10; ++t)
        templates << static_cast<GraphicsBaseData *>(mesh.data())->childAt(t);
    for (const vxGraphics &t : templates)
        dock.item(t)->expand();
    waitForFrame(dock.view);
    QVector<QPointF> targets;
    for (const vxGraphics &t : templates.mid(1, 6)) {
        QQuickItem *row = dock.rowOf(t);
        if (!row) {
            state.SkipWithError("a row of the mesh is not on show");
            return;
        }
        for (double band : {0.15, 0.85})
            targets << row->mapToScene(QPointF(row->width() - 8, row->height() * band));
    }
    QQuickItem *held = dock.rowOf(templates.first());
    const QPointF grip = held->mapToScene(QPointF(held->width() - 8, held->height() / 2));
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&dock.view, &event);
    };
    auto moves = [&](Qt::MouseButtons buttons, int from, int count) {
        for (int i = from; i < from + count; ++i)
            send(QEvent::MouseMove, targets.at(i % targets.size()), Qt::NoButton, buttons);
    };
    auto lineShown = [&] {
        for (QQuickItem *line : named(dock.view.rootObject(), "insertRect")) {
            if (line->isVisible())
                return true;
        }
        return false;
    };
    QStyleHints *hints = QGuiApplication::styleHints();
    const int holdBefore = hints->mousePressAndHoldInterval();
    hints->setMousePressAndHoldInterval(100);
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    QElapsedTimer held_for;
    held_for.start();
    while (held_for.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    moves(Qt::LeftButton, 0, 2);
    if (!lineShown()) {
        send(QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
        hints->setMousePressAndHoldInterval(holdBefore);
        state.SkipWithError("the drag showed no insert line");
        return;
    }
    constexpr int stepsPerIteration = 48;
    double stepMs = 0, withFrameMs = 0, frameMs = 0;
    int step = 0;
    for (auto _ : state) {
        const double e = millisecondsOf([&] { moves(Qt::LeftButton, step, stepsPerIteration); });
        step += stepsPerIteration;
        withFrameMs += millisecondsOf([&] {
            moves(Qt::LeftButton, step, 1);
            waitForFrame(dock.view);
        });
        ++step;
        frameMs += millisecondsOf([&] { waitForFrame(dock.view); });
        stepMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    const bool lineAtEnd = lineShown();
    send(QEvent::MouseButtonRelease, targets.at(1), Qt::LeftButton, Qt::NoButton);
    hints->setMousePressAndHoldInterval(holdBefore);
    // The reference: the same moves with no button held and no drag under way.
    double plainMs = 0;
    const int rounds = int(state.iterations());
    for (int r = 0; r < rounds; ++r)
        plainMs +=
            millisecondsOf([&] { moves(Qt::NoButton, r * stepsPerIteration, stepsPerIteration); });
    const double steps = double(rounds) * stepsPerIteration;
    state.counters["line_shown"] = lineAtEnd;
    state.counters["step_ms"] = stepMs / steps;
    state.counters["with_frame_ms"] = withFrameMs / rounds;
    state.counters["frame_ms"] = frameMs / rounds;
    state.counters["plain_move_ms"] = plainMs / steps;
    state.counters["ratio"] = plainMs > 0 ? stepMs / plainMs : 0;
}
BENCHMARK(BM_LayersDockDragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Every template rendered and the previews flushed (what a pass's progress sends), every row
// open: the provider calls that follow, beside the rows that have a live delegate.
void BM_LayersDockPreviewFlush(benchmark::State &state)
{
    Document document(10);
    Dock dock;
    if (!dock.load(document)) {
        state.SkipWithError("the dock did not load");
        return;
    }
    for (const vxGraphics &t : document.templates)
        dock.item(t)->expand();
    waitForFrame(dock.view);
    for (int i = 0; i < 5; ++i)
        waitForFrame(dock.view);
    int calls = 0;
    double flushMs = 0;
    for (auto _ : state) {
        dock.previews->calls = 0;
        const double e = millisecondsOf([&] {
            for (const vxGraphics &t : document.templates)
                emit vEnvironment::instance()->renderingObjectDone(t->objectId());
            emit vEnvironment::instance()->renderingProgress(QStringLiteral("Rendering"), 50);
            waitForFrame(dock.view);
        });
        // The pictures load asynchronously in the rows: let them arrive.
        for (int i = 0; i < 3; ++i)
            waitForFrame(dock.view);
        calls = dock.previews->calls;
        flushMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    const int live = named(dock.view.rootObject(), "layerRow").size();
    state.counters["rows"] = dock.server.modelItemsCount();
    state.counters["live_rows"] = live;
    state.counters["provider_calls"] = calls;
    state.counters["flush_ms"] = flushMs / state.iterations();
    state.counters["ratio"] = live > 0 ? double(calls) / live : 0;
}
BENCHMARK(BM_LayersDockPreviewFlush)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
