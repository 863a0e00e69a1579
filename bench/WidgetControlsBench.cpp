// The widget property controls on a display (run under xvfb-run). Each figure stands beside a
// reference timed in the same run (counter "ratio"):
// - a drag step on a shown continuity bar and thickness bar (a held move on a handle, then the
//   repaint it asks for) against a repaint of the same bar without a move;
// - apply of a continuity control holding 1,000 templates (undo snapshot included, as the
//   canvas records it) against the undo snapshot of the same templates alone;
// - building a continuity control and loading its first template against building a combo box
//   with three entries.
#include "BenchMain.h"

#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "panels/LineAdvancedControl.h"
#include "panels/LineControl.h"
#include "panels/ThicknessControl.h"
#include "project/UndoCommands.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QMouseEvent>
#include <QWindow>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void report(benchmark::State &state, std::vector<double> &subject, std::vector<double> &reference)
{
    const double s = medianOf(subject);
    const double r = medianOf(reference);
    state.counters["median_ms"] = s;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
}

// One held move of a pixel back and forth on the handle, delivered as the window's grab would,
// then the repaint the bar asked for.
void dragStep(QWidget *bar, QFrame *handle, int step)
{
    const QPointF local(handle->width() / 2 + step, handle->height() / 2);
    QMouseEvent move(QEvent::MouseMove, local, handle->mapToGlobal(local.toPoint()), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    bar->repaint();
}

template <class Bar> void dragBench(benchmark::State &state, Bar &bar, QFrame *handle)
{
    bar.resize(400, 28);
    bar.show();
    QElapsedTimer waited;
    waited.start();
    while (!(bar.windowHandle() && bar.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!bar.windowHandle() || !bar.windowHandle()->isExposed()) {
        state.SkipWithError("no display");
        return;
    }
    const QPointF middle(handle->width() / 2, handle->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, middle, handle->mapToGlobal(middle.toPoint()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    std::vector<double> subject, reference;
    int step = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        dragStep(&bar, handle, step);
        subject.push_back(timer.nsecsElapsed() / 1e6);
        step = -step;
        timer.restart();
        bar.repaint();
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, subject, reference);
}

void BM_LineControlDragStep(benchmark::State &state)
{
    LineControl bar;
    bar.setColor(Qt::black);
    dragBench(state, bar, bar.upButton);
}
BENCHMARK(BM_LineControlDragStep)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_ThicknessControlDragStep(benchmark::State &state)
{
    ThicknessControl bar;
    bar.setMaximum(2);
    bar.setValues(0.5, 1);
    bar.setColor(Qt::black);
    dragBench(state, bar, bar.thickButton);
}
BENCHMARK(BM_ThicknessControlDragStep)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_ApplyThousandTemplates(benchmark::State &state)
{
    auto canvas = std::make_unique<vGLWidget>(nullptr, 0);
    vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
    canvas->setDocument(DocumentData::create(QSizeF(210, 297), 72));
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
    QList<vxGraphics> templates;
    for (int i = 0; i < 1000; ++i) {
        const vxGraphics t = LinearStrokesTemplateData::create();
        mesh.as<GraphicsBaseData>()->appendChild(t);
        templates.append(t);
    }
    DocumentData::model(canvas->document()).as<GraphicsBaseData>()->appendChild(mesh);
    vGLWidget *target = canvas.get();
    QObject context;
    QObject::connect(vEnvironment::instance(), &vEnvironment::storeUndoData, &context,
                     [target](const QString &text, int code, const QList<TGraphicsBase> &objects) {
                         storeUndoData(target, text, code, objects);
                     });
    LineAdvancedControl control;
    for (const vxGraphics &t : templates)
        control.addObject(t);
    std::vector<double> subject, reference;
    int value = 100;
    for (auto _ : state) {
        control.lineControl->setUpValue(value);
        value = value == 100 ? 101 : 100;
        QElapsedTimer timer;
        timer.start();
        control.apply();
        subject.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        storeUndoData(target, QStringLiteral("Edit break"), 10, templates);
        reference.push_back(timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        canvas->undoStack()->clear();
        state.ResumeTiming();
    }
    report(state, subject, reference);
    vEnvironment::instance()->setGLWidget(nullptr, nullptr);
}
BENCHMARK(BM_ApplyThousandTemplates)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BuildAndLoadControl(benchmark::State &state)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
    const vxGraphics t = LinearStrokesTemplateData::create();
    mesh.as<GraphicsBaseData>()->appendChild(t);
    std::vector<double> subject, reference;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            LineAdvancedControl control;
            control.addObject(t);
            subject.push_back(timer.nsecsElapsed() / 1e6);
        }
        timer.restart();
        {
            QComboBox box;
            box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
            reference.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    report(state, subject, reference);
}
BENCHMARK(BM_BuildAndLoadControl)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
