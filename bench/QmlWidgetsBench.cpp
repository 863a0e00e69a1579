/*
 * Times the dock's QML editors in one made-up scene: creating them up to the first frame, creating
 * them again in a warm engine, and stepping or dragging a single one. Scene hosts an empty panel,
 * builds the QML text in that view's context and hangs the result under the panel's root item. The
 * cases then either run an event loop until a frame is swapped or skip that wait, which separates
 * the work of the objects from that of the repaint. A case must check that the scene has a root
 * before using it.
 */
#include "BenchMain.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include <memory>

namespace {

// Delivers the event at once, without the event queue. The buttons argument is the state after the
// event: left for a press or a move in a drag, none for the release.
void sendMouse(QWindow *window, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// One view holding what the properties dock shows at its fullest: 100 spin edits, 50 knobs,
// 20 combo boxes and the layers dock's 8 action buttons.
const char *sceneQml = R"(
import QtQuick 2.0
Item {
    id: groupPanel
    width: 1200; height: 900
    property QtObject dataProvider: QtObject { function editEnterPressed() {} }
    property alias spins: spins
    property alias knobs: knobs
    Item {
        id: dropDown
        visible: false
        signal chosedItem(int index)
        signal closed()
        ListView { id: dropDownListView; anchors.fill: parent }
    }
    ListModel {
        id: icons
        ListElement { icon: "images/spin_plus_n.png"; itemId: 1 }
        ListElement { icon: "images/spin_minus_n.png"; itemId: 2 }
        ListElement { icon: "images/spin_plus_h.png"; itemId: 3 }
    }
    Grid {
        id: spins
        columns: 10; spacing: 4
        Repeater { model: counts[0]; SpinEdit { value: index; maxValue: 1000; decimals: index % 3 } }
    }
    Grid {
        id: knobs
        y: 300; columns: 5; spacing: 4
        Repeater {
            model: counts[1]
            Item {
                width: 150; height: 24
                SliderButton { y: 4; maxValue: 255; value: index * 5; state: "BLACK_CUP" }
            }
        }
    }
    Row {
        y: 600; spacing: 4
        Repeater { model: counts[2]; ItemsListBox { model: icons; selectedIndex: index % 3 } }
    }
    Row {
        y: 650; spacing: 4
        Repeater { model: counts[3]; ActionButton { Component.onCompleted: setEnabled(true) } }
    }
}
)";

// A view with the scene in it; the four counts are spin edits, knobs, combo boxes and action
// buttons, in that order. When the QML fails to load, root stays null and the error is logged.
struct Scene
{
    explicit Scene(const QVariantList &counts = {100, 50, 20, 8})
    {
        hostQmlPanel(view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
        // Must be set before the scene is created, since its repeaters read counts by name from
        // this context.
        view.rootContext()->setContextProperty(QStringLiteral("counts"), counts);
        QQmlComponent component(view.engine());
        // The text comes from memory; the URL only gives the folder against which SpinEdit, the
        // other types and the images are resolved.
        component.setData(sceneQml, QUrl(QStringLiteral("qrc:/qml/resources/qml/BenchScene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create(view.rootContext())));
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        // Sets the visual parent only, which puts the scene on screen. Ownership stays with the
        // unique_ptr.
        root->setParentItem(view.rootObject());
        view.resize(1200, 900);
    }

    // Shows the view and returns once a frame with the scene has reached the screen.
    bool showFirstFrame()
    {
        QEventLoop loop;
        // Connected before show(), so the first swap cannot be missed.
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        view.show();
        QElapsedTimer clock;
        clock.start();
        loop.exec();
        return clock.elapsed() < 5000;
    }

    bool waitForFrame()
    {
        QEventLoop loop;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        // Asks for a frame even when nothing changed; without it an idle view could keep the loop
        // waiting for its full second.
        view.update();
        loop.exec();
        return true;
    }

    // Finds the grid through the root's alias of that name; null when there is no such grid or
    // index. The Repeater is itself a child of the grid and comes before its delegates, so index 2
    // is the delegate with model index 1.
    QQuickItem *child(const char *holder, int index)
    {
        auto *grid = root->property(holder).value<QQuickItem *>();
        return grid ? grid->childItems().value(index) : nullptr;
    }

    // Destroyed in reverse order: the scene's items first, then the view with its engine, then the
    // server.
    vDataServer server;
    QtQuick2ApplicationViewer view;
    std::unique_ptr<QQuickItem> root;
};

void BM_QmlWidgetsCreateAndFirstFrame(benchmark::State &state)
{
    const QVariantList counts{int(state.range(0)), int(state.range(1)), int(state.range(2)),
                              int(state.range(3))};
    for (auto _ : state) {
        // Built and destroyed within the iteration, so the tear-down counts in the time as well.
        Scene scene(counts);
        if (!scene.root || !scene.showFirstFrame()) {
            state.SkipWithError("the scene did not load or show");
            return;
        }
    }
}
// The whole view, then each kind of widget alone.
BENCHMARK(BM_QmlWidgetsCreateAndFirstFrame)
    ->Args({100, 50, 20, 8})
    ->Args({100, 0, 0, 0})
    ->Args({0, 50, 0, 0})
    ->Args({0, 0, 20, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The same scene made again in an engine that has compiled its types already, as when the
// properties dock rebuilds its panels; each time until its frame is on the screen.
void recreateWarm(benchmark::State &state, bool untilFrame)
{
    // This first scene, made off the clock, is what warms the engine.
    Scene scene;
    if (!scene.root || !scene.showFirstFrame()) {
        state.SkipWithError("the scene did not load or show");
        return;
    }
    // Compiled once before the loop, so an iteration only instantiates it.
    QQmlComponent component(scene.view.engine());
    component.setData(sceneQml, QUrl(QStringLiteral("qrc:/qml/resources/qml/BenchScene.qml")));
    for (auto _ : state) {
        // The new tree is created before reset() deletes the old one, so both exist for a moment
        // and the deletion is timed too.
        scene.root.reset(qobject_cast<QQuickItem *>(component.create(scene.view.rootContext())));
        if (!scene.root) {
            state.SkipWithError("the scene did not load");
            return;
        }
        scene.root->setParentItem(scene.view.rootObject());
        if (untilFrame)
            scene.waitForFrame();
    }
}
void BM_QmlWidgetsRecreateWarm(benchmark::State &state)
{
    recreateWarm(state, true);
}
BENCHMARK(BM_QmlWidgetsRecreateWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The objects alone, without their frame.
void BM_QmlWidgetsRecreateWarmObjectsOnly(benchmark::State &state)
{
    recreateWarm(state, false);
}
BENCHMARK(BM_QmlWidgetsRecreateWarmObjectsOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// A step of a spin edit: the value changes, the validated number is formatted into its text.
void BM_QmlSpinEditStep(benchmark::State &state)
{
    Scene scene;
    QQuickItem *spin = scene.root ? scene.child("spins", 2) : nullptr;
    if (!spin || !scene.showFirstFrame()) {
        state.SkipWithError("no spin edit");
        return;
    }
    for (auto _ : state) {
        // Functions declared in QML take QVariant arguments, so the step has to be passed as one
        // for the call to be matched.
        QMetaObject::invokeMethod(spin, "incValue", Q_ARG(QVariant, 1));
        // Runs whatever the step has posted, so that work falls in the same iteration.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_QmlSpinEditStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A drag step of a knob: the pointer moves one pixel, the mapped value is written, the knob
// moves; the repaint waits for the next frame in the second form.
void knobDrag(benchmark::State &state, bool untilFrame)
{
    Scene scene;
    QQuickItem *holder = scene.root ? scene.child("knobs", 10) : nullptr;
    // Each knob sits in a plain Item, so the button is that holder's first child.
    QQuickItem *knob = holder ? holder->childItems().value(0) : nullptr;
    if (!knob || !scene.showFirstFrame()) {
        state.SkipWithError("no knob");
        return;
    }
    // Fixed before the press: the knob moves during the drag, and the offsets must count from one
    // unmoving point.
    const QPointF start = knob->mapToScene(QPointF(8, 8));
    sendMouse(&scene.view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int dx = 0;
    int direction = 1;
    for (auto _ : state) {
        // Sweeps one pixel at a time between 61 and -61. At 61 the direction flips and the next
        // step is 60, so two moves in a row never land on the same point.
        dx += direction;
        if (dx > 60 || dx < -60)
            direction = -direction;
        sendMouse(&scene.view, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (untilFrame)
            scene.waitForFrame();
    }
    // Ends the drag at the last position before the scene is destroyed.
    sendMouse(&scene.view, QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
}

void BM_QmlKnobDragStep(benchmark::State &state)
{
    knobDrag(state, false);
}
BENCHMARK(BM_QmlKnobDragStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_QmlKnobDragStepToFrame(benchmark::State &state)
{
    knobDrag(state, true);
}
// Sixty iterations take dx from 1 to 60, so this form drags one way only and does not reach the
// turn.
BENCHMARK(BM_QmlKnobDragStepToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, BenchDisplay::WhenAvailable);
}
