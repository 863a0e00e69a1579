// The editors of the properties dock on a provider that answers from a table, forty on a page:
// ten each of continuity, style, mask and colour ("Group"), twenty each of dashes and bas-relief
// ("Feature"). Figures: the page made and shown, a knob drag step to its frame (for the features
// also "profile_ms", the bas-relief rise knob with its profile repainted), and one refresh of every
// editor. Each stands beside a reference timed in the same run (counter "ratio"): the same page
// made of the bars and knobs alone, a drag step of a bare knob, and a refresh that reaches forty
// handlers reading one value each.
#include "BenchMain.h"
#include "QuickFrame.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "strokes/PropertyIds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>

#include <functional>
#include <memory>

// What the editors call on their provider, answered from a table; writes are kept.
class TableProvider : public QObject
{
    Q_OBJECT

public:
    enum Controls { TESSARIN_CONTROL_CODES(TESSARIN_ENUM_ENTRY) };
    Q_ENUM(Controls)
    enum PropertiesEnum { TESSARIN_PROPERTY_IDS(TESSARIN_ENUM_ENTRY) };
    Q_ENUM(PropertiesEnum)

    explicit TableProvider(QObject *parent = nullptr) : QObject(parent)
    {
        values = {{IsEnabled, true},          {SelectedPreview, false},
                  {ContinuityDownLimit, 170}, {ContinuityUpLimit, 85},
                  {ContinuityInverted, false}, {ContinuityBreakStyle, 0},
                  {TerminalNodes, 2.5},       {TerminalNodesMax, 5.0},
                  {SmoothThickness, 10},      {MaskOpacity, 50},
                  {MaskTolerance, 10},        {ColorMode, 2},
                  {Color, QStringLiteral("#c03020")},
                  // Both features on: the dashes ruler and the bas-relief profile are drawn.
                  {DashEnabled, true},      {DashTreshold, 85},
                  {DashMin, 2.0},           {DashMax, 8.0},
                  {DashSpaceMin, 1.0},      {DashSpaceMax, 4.0},
                  {DashInverted, false},    {EdgedDashesTemplate, false},
                  {BasreliefEnabled, true}, {BasreliefRise, 2.0},
                  {BasreliefSmooth, 10.0},  {BasreliefFront, 0.0},
                  {BasreliefRandom, 0.0}};
    }

    Q_INVOKABLE int getControlViewMode() { return 1; }
    Q_INVOKABLE bool getBoolValue(QVariant, uint id) { return values.value(id).toBool(); }
    Q_INVOKABLE int getIntValue(QVariant, uint id) { return values.value(id).toInt(); }
    Q_INVOKABLE double getDoubleValue(QVariant, uint id) { return values.value(id).toDouble(); }
    Q_INVOKABLE QVariant getVariantValue(QVariant, uint id) { return values.value(id); }
    Q_INVOKABLE void setBoolValue(QVariant, uint id, bool v) { values[id] = v; }
    Q_INVOKABLE void setIntValue(QVariant, uint id, int v) { values[id] = v; }
    Q_INVOKABLE void setDoubleValue(QVariant, uint id, double v) { values[id] = v; }
    Q_INVOKABLE void notifyValuesChanged() { emit valuesChanged(); }
    Q_INVOKABLE void editStarted() {}
    Q_INVOKABLE void editFinished() {}
    Q_INVOKABLE void editEnterPressed() {}
    Q_INVOKABLE void changeColors(QVariant, int, int, int) {}

signals:
    void valuesChanged();
    void unselectAllPreview();
    void viewModeChanged();

private:
    QHash<uint, QVariant> values;
};

// The parameter-selection gate of the data server, off.
class GateServer : public QObject
{
    Q_OBJECT

public:
    enum Panels { LayersPanel = 1, PropertiesPanel = 2 };
    Q_ENUM(Panels)

    using QObject::QObject;
    Q_INVOKABLE bool isShowParametersSelection() const { return false; }

signals:
    void parameterChanged(int paramId);
};

namespace {

void sendMouse(QWindow *window, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// A column of editors as a properties page lays them out, in the panel frame they expect.
QByteArray editorsPage(const char *column)
{
    return QByteArray(R"(
import QtQuick 2.0
Item {
    id: groupPanel
    width: 260; height: 1500
    Item {
        id: dropDown
        visible: false
        signal chosedItem(int index)
        signal closed()
        ListView { id: dropDownListView; anchors.fill: parent }
    }
    Column {
        x: 20; y: 10; spacing: 2
)") + column + "    }\n}\n";
}

// Ten editors of each kind.
const QByteArray groupPage = editorsPage(R"(
        Repeater { model: 10; ContinuityControl { width: 200; dataProvider: provider; codeControl: index + 1 } }
        Repeater { model: 10; StyleControl { width: 200; dataProvider: provider; codeControl: index + 1 } }
        Repeater { model: 10; MaskControl { width: 200; dataProvider: provider; codeControl: index + 1 } }
        Repeater { model: 10; ColorControl { width: 200; dataProvider: provider; codeControl: index + 1 } }
)");
const char *editorsQml = groupPage.constData();

// Twenty editors of each kind.
const QByteArray featurePage = editorsPage(R"(
        Repeater { model: 20; DashesControl { width: 200; dataProvider: provider; codeControl: index + 1 } }
        Repeater { model: 20; BasreliefControl { width: 200; dataProvider: provider; codeControl: index + 1 } }
)");
const char *featureEditorsQml = featurePage.constData();

// The same column of bars with two knobs each, and no editor about them.
const char *referenceQml = R"(
import QtQuick 2.0
Item {
    width: 260; height: 1500
    Column {
        x: 20; y: 10; spacing: 2
        Repeater {
            model: 40
            Item {
                width: 200; height: 32
                Rectangle { y: 4; width: 200; height: 24; radius: 12; color: "#3a3d48" }
                Item {
                    y: 4; width: 200; height: 24
                    SliderButton {
                        objectName: index == 0 ? "bareKnob" : ""
                        y: 4; maxValue: 255; value: 85; state: "BLACK_CUP"
                    }
                    SliderButton { y: 4; maxValue: 255; value: 170; state: "WHITE_CUP" }
                }
            }
        }
    }
    // Forty handlers of the provider's refresh, each reading one value.
    Repeater {
        model: 40
        Item {
            property real read: 0
            Connections {
                target: provider
                function onValuesChanged() { read = provider.getDoubleValue(index, 0x13010012) }
            }
        }
    }
}
)";

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

void provideNames(QQmlContext *context, QObject *provider, QObject *server)
{
    context->setContextProperty(QStringLiteral("provider"), provider);
    context->setContextProperty(QStringLiteral("dataServer"), server);
    context->setContextProperty(QStringLiteral("devicePixelRatio"), 1u);
}

const QUrl pageUrl(QStringLiteral("qrc:/qml/resources/qml/BenchPage.qml"));
const QSize pageSize(260, 1500);

struct Page
{
    explicit Page(const char *qml)
    {
        provideNames(view.rootContext(), &provider, &server);
        view.resize(pageSize);
        component = std::make_unique<QQmlComponent>(view.engine());
        component->setData(qml, pageUrl);
    }

    bool make()
    {
        root.reset(qobject_cast<QQuickItem *>(component->create(view.rootContext())));
        if (!root) {
            qWarning("%s", qPrintable(component->errorString()));
            return false;
        }
        root->setParentItem(view.contentItem());
        return true;
    }

    void unmake()
    {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns once a frame has reached the screen.
    bool waitForFrame() { return waitForQuickFrame(view, 2000); }


    TableProvider provider;
    GateServer server;
    QtQuick2ApplicationViewer view;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
};

// A page drawn through the scene graph into an offscreen target, one frame on demand: a frame is
// the polish (where the canvases paint), the sync and the render of the whole page, finished, with
// nothing of the display's pacing in it (no swap, no swap interval, no update timer). The drag
// step is timed here: on a window most of a step is the wait for the next frame slot, the same
// for a bare knob as for an editor.
struct RenderedPage
{
    explicit RenderedPage(const char *qml)
    {
        initQmlResources();
        QSurfaceFormat format;
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        context.setFormat(format);
        if (!context.create())
            return;
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface))
            return;
        target = std::make_unique<QOpenGLFramebufferObject>(
            pageSize, QOpenGLFramebufferObject::CombinedDepthStencil);
        window = std::make_unique<QQuickWindow>(&control);
        window->setGeometry(QRect(QPoint(0, 0), pageSize));
        window->contentItem()->setSize(pageSize);
        window->setRenderTarget(target.get());
        control.initialize(&context);
        engine = std::make_unique<QQmlEngine>();
        provideNames(engine->rootContext(), &provider, &server);
        component = std::make_unique<QQmlComponent>(engine.get());
        component->setData(qml, pageUrl);
        root.reset(qobject_cast<QQuickItem *>(component->create(engine->rootContext())));
        if (!root) {
            qWarning("%s", qPrintable(component->errorString()));
            return;
        }
        root->setParentItem(window->contentItem());
        frame();
    }
    ~RenderedPage()
    {
        context.makeCurrent(&surface);
        root.reset();
        component.reset();
        control.invalidate();
        window.reset();
        engine.reset();
        target.reset();
        context.doneCurrent();
    }

    bool shown() const { return bool(root); }

    // Two pages take turns: each draws with its own context made current.
    // Returns the milliseconds of the render alone (the draw calls and their finish).
    double frame()
    {
        context.makeCurrent(&surface);
        control.polishItems();
        control.sync();
        return millisecondsOf([&] {
            control.render();
            context.functions()->glFinish();
        });
    }

    TableProvider provider;
    GateServer server;
    QOpenGLContext context;
    QOffscreenSurface surface;
    QQuickRenderControl control;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
};

void report(benchmark::State &state, double editors, double reference)
{
    state.counters["editors_ms"] = editors / state.iterations();
    state.counters["reference_ms"] = reference / state.iterations();
    state.counters["ratio"] = reference > 0 ? editors / reference : 0;
}

// Made, then shown until the first frame, in an engine that compiled the files before (as the
// dock does when it rebuilds a page).
void createAndFirstFrame(benchmark::State &state, const char *editorsPage)
{
    Page editors(editorsPage);
    Page reference(referenceQml);
    if (!editors.make() || !reference.make() || !editors.waitForFrame() ||
        !reference.waitForFrame()) {
        state.SkipWithError("the pages did not load or show");
        return;
    }
    double editorsMs = 0, referenceMs = 0, destroyMs = 0;
    for (auto _ : state) {
        // The page before goes first, timed apart: its teardown is not this page's making.
        destroyMs += millisecondsOf([&] { editors.unmake(); });
        reference.unmake();
        const double e = millisecondsOf([&] {
            editors.make();
            editors.waitForFrame();
        });
        referenceMs += millisecondsOf([&] {
            reference.make();
            reference.waitForFrame();
        });
        editorsMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["destroy_ms"] = destroyMs / state.iterations();
    report(state, editorsMs, referenceMs);
}

// Moves of one pixel back and forth over 2 x `reach` pixels along `axis`, as many as the
// benchmark's iterations, each timed from the move's event to its rendered frame.
struct KnobDrag
{
    KnobDrag(RenderedPage &page, QQuickItem *knob, QPointF axis, int reach)
        : page(page), start(knob->mapToScene(QPointF(8, 8))), axis(axis), reach(reach)
    {
        sendMouse(page.window.get(), QEvent::MouseButtonPress, start, Qt::LeftButton);
        page.frame();
    }
    ~KnobDrag()
    {
        sendMouse(page.window.get(), QEvent::MouseButtonRelease, at(), Qt::NoButton);
        page.frame();
    }

    double step()
    {
        offset += direction;
        if (offset > reach || offset < -reach)
            direction = -direction;
        double render = 0;
        const double whole = millisecondsOf([&] {
            sendMouse(page.window.get(), QEvent::MouseMove, at(), Qt::LeftButton);
            render = page.frame();
        });
        renderMs += render;
        return whole;
    }
    QPointF at() const { return start + axis * offset; }

    RenderedPage &page;
    const QPointF start;
    const QPointF axis;
    const int reach;
    int offset = 0;
    int direction = 1;
    double renderMs = 0;
};

// One pixel of a drag of the first editor's `knobName` knob: the value, the editor's repaint and
// the frame; beside the same step of a bare knob. With `profileKnob`, the same number of vertical
// steps of that knob is reported as "profile_ms", with its own ratio to the bare knob.
void knobDragStep(benchmark::State &state, const char *editorsPage, const char *knobName,
                  const char *profileKnob)
{
    RenderedPage editors(editorsPage);
    RenderedPage reference(referenceQml);
    if (!editors.shown() || !reference.shown()) {
        state.SkipWithError("the pages did not load or render");
        return;
    }
    QQuickItem *knob = itemNamed(editors.root.get(), QString::fromLatin1(knobName));
    QQuickItem *profile =
        profileKnob ? itemNamed(editors.root.get(), QString::fromLatin1(profileKnob)) : nullptr;
    QQuickItem *bare = itemNamed(reference.root.get(), QStringLiteral("bareKnob"));
    if (!knob || !bare || (profileKnob && !profile)) {
        state.SkipWithError("no knob");
        return;
    }
    double editorsMs = 0, referenceMs = 0;
    {
        KnobDrag drag(editors, knob, QPointF(1, 0), 40);
        KnobDrag bareDrag(reference, bare, QPointF(1, 0), 40);
        for (auto _ : state) {
            const double e = drag.step();
            referenceMs += bareDrag.step();
            editorsMs += e;
            state.SetIterationTime(e / 1000.0);
        }
        // The event, its handlers and bindings, the canvases' painting and the scene's sync: the
        // step without the draw calls, beside the bare knob's.
        state.counters["code_ms"] = (editorsMs - drag.renderMs) / state.iterations();
        state.counters["reference_code_ms"] = (referenceMs - bareDrag.renderMs) / state.iterations();
    }
    if (profile) {
        double profileMs = 0, bareMs = 0;
        KnobDrag drag(editors, profile, QPointF(0, 1), 30);
        KnobDrag bareDrag(reference, bare, QPointF(1, 0), 40);
        for (int i = 0; i < int(state.iterations()); ++i) {
            profileMs += drag.step();
            bareMs += bareDrag.step();
        }
        state.counters["profile_ms"] = profileMs / state.iterations();
        state.counters["profile_code_ms"] = (profileMs - drag.renderMs) / state.iterations();
        state.counters["profile_ratio"] = bareMs > 0 ? profileMs / bareMs : 0;
    }
    report(state, editorsMs, referenceMs);
}

// One refresh of all forty editors (what an undo or an edit's end sends), without the frame.
void refresh(benchmark::State &state, const char *editorsPage)
{
    Page editors(editorsPage);
    Page reference(referenceQml);
    if (!editors.make() || !reference.make() || !editors.waitForFrame() ||
        !reference.waitForFrame()) {
        state.SkipWithError("the pages did not load or show");
        return;
    }
    double editorsMs = 0, referenceMs = 0;
    for (auto _ : state) {
        const double e = millisecondsOf([&] { editors.provider.notifyValuesChanged(); });
        referenceMs += millisecondsOf([&] { reference.provider.notifyValuesChanged(); });
        editorsMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    report(state, editorsMs, referenceMs);
}

BENCHMARK_CAPTURE(createAndFirstFrame, Group, editorsQml)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(createAndFirstFrame, Feature, featureEditorsQml)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
// The continuity editor's black knob; the dashes threshold knob, and the bas-relief rise knob.
BENCHMARK_CAPTURE(knobDragStep, Group, editorsQml, "buttonBlack", nullptr)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
BENCHMARK_CAPTURE(knobDragStep, Feature, featureEditorsQml, "buttonThreshold", "buttonRise")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
BENCHMARK_CAPTURE(refresh, Group, editorsQml)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(refresh, Feature, featureEditorsQml)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // The editors name the provider's type and enums by these modules, as the dock registers them.
    qmlRegisterType<TableProvider>("com.solvenar.DataProvider", 1, 0, "DataProvider");
    qmlRegisterUncreatableType<GateServer>("com.solvenar.DataServer", 1, 0, "DataServer",
                                           QStringLiteral("given by the bench"));
    return runBenchmarks(argc, argv, BenchDisplay::WhenAvailable);
}

#include "GroupEditorsBench.moc"
