// The editors of the properties dock on a provider that answers from a table, forty on a page:
// ten each of continuity, style, mask and colour ("Group"), twenty each of dashes and bas-relief
// ("Feature"). Figures: the page made and shown, a knob drag step to its frame (for the features
// also "profile_ms", the bas-relief rise knob with its profile repainted), and one refresh of every
// editor. Each stands beside a reference timed in the same run (counter "ratio"): the same page
// made of the bars and knobs alone, a drag step of a bare knob, and a refresh that reaches forty
// handlers reading one value each.
#include "BenchMain.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "strokes/PropertyIds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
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
                    SliderButton { y: 4; maxValue: 255; value: 85; state: "BLACK_CUP" }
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

struct Page
{
    explicit Page(const char *qml)
    {
        view.rootContext()->setContextProperty(QStringLiteral("provider"), &provider);
        view.rootContext()->setContextProperty(QStringLiteral("dataServer"), &server);
        view.rootContext()->setContextProperty(QStringLiteral("devicePixelRatio"), 1u);
        view.resize(260, 1500);
        component = std::make_unique<QQmlComponent>(view.engine());
        component->setData(qml, QUrl(QStringLiteral("qrc:/qml/resources/qml/BenchPage.qml")));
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

    // Returns once a frame has reached the screen.
    bool waitForFrame()
    {
        QEventLoop loop;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(2000);
        if (view.isVisible())
            view.update();
        else
            view.show();
        loop.exec();
        return timeout.isActive();
    }

    QQuickItem *named(const QString &name, int which = 0) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == name)
                found << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (root)
            walk(root.get());
        return found.value(which);
    }

    TableProvider provider;
    GateServer server;
    QtQuick2ApplicationViewer view;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
};

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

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
    double editorsMs = 0, referenceMs = 0;
    for (auto _ : state) {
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
    report(state, editorsMs, referenceMs);
}

// Moves of one pixel back and forth over 2 x `reach` pixels along `axis`, as many as the
// benchmark's iterations, each timed to its frame.
struct KnobDrag
{
    KnobDrag(Page &page, QQuickItem *knob, QPointF axis, int reach)
        : page(page), start(knob->mapToScene(QPointF(8, 8))), axis(axis), reach(reach)
    {
        sendMouse(&page.view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    }
    ~KnobDrag() { sendMouse(&page.view, QEvent::MouseButtonRelease, at(), Qt::NoButton); }

    double step()
    {
        offset += direction;
        if (offset > reach || offset < -reach)
            direction = -direction;
        return millisecondsOf([&] {
            sendMouse(&page.view, QEvent::MouseMove, at(), Qt::LeftButton);
            page.waitForFrame();
        });
    }
    QPointF at() const { return start + axis * offset; }

    Page &page;
    const QPointF start;
    const QPointF axis;
    const int reach;
    int offset = 0;
    int direction = 1;
};

// One pixel of a drag of the first editor's `knobName` knob: the value, its bar's repaint and the
// frame; beside the same step of a bare knob. With `profileKnob`, the same number of vertical
// steps of that knob is reported as "profile_ms".
void knobDragStep(benchmark::State &state, const char *editorsPage, const char *knobName,
                  const char *profileKnob)
{
    Page editors(editorsPage);
    Page reference(referenceQml);
    if (!editors.make() || !reference.make() || !editors.waitForFrame() ||
        !reference.waitForFrame()) {
        state.SkipWithError("the pages did not load or show");
        return;
    }
    QQuickItem *knob = editors.named(QString::fromLatin1(knobName));
    QQuickItem *profile = profileKnob ? editors.named(QString::fromLatin1(profileKnob)) : nullptr;
    QQuickItem *bare = reference.root ? reference.root->childItems().value(0) : nullptr;
    bare = bare ? bare->childItems().value(0) : nullptr;
    bare = bare ? bare->childItems().value(1) : nullptr;
    bare = bare ? bare->childItems().value(0) : nullptr;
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
    }
    if (profile) {
        KnobDrag drag(editors, profile, QPointF(0, 1), 30);
        double profileMs = 0;
        for (int i = 0; i < int(state.iterations()); ++i)
            profileMs += drag.step();
        state.counters["profile_ms"] = profileMs / state.iterations();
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
