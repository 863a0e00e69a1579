// Pictures dropped on the workspace and the Preferences dialog, in the real main window: Replace
// Current of an A4 scan at 300 dpi on an A4 page at 300 dpi (the file's decoding left out) beside
// one pictureOnPage of the same picture, with the memory the step adds; the hidden-image request
// of an A4 page at 300 dpi until it asks for its render; File > Preferences opened and shown, and
// its OK until the window has rebuilt its controls.

#include "app/DlgPreferences.h"
#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/VeilmarkProjectData.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Turns the event loop until the condition holds or the time is up.
template <class Condition> void spinUntil(Condition done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool exposed(QWidget *widget)
{
    return widget->windowHandle() && widget->windowHandle()->isExposed();
}

constexpr int DotsPerMetreAt300 = 11811; // 300 dpi

QImage a4Scan()
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    image.setDotsPerMeterX(DotsPerMetreAt300);
    image.setDotsPerMeterY(DotsPerMetreAt300);
    return image;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The main window with an A4 page at 300 dpi shown, the model's section current; every question
// answered without a dialog, the dropped "file" handed over already decoded.
struct Workspace
{
    Workspace()
    {
        window.resize(1000, 760);
        window.show();
        spinUntil([this] { return exposed(&window); }, 10000);
        canvas = window.findChild<vGLWidget *>();
        handler = vProjectHandler::instance();
        vProjectAskers askers;
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        askers.askSavePath = [](QWidget *) { return QString(); };
        askers.warn = [](const QString &) {};
        handler->setAskers(askers);
        handler->setPlaceImageAsker([](bool, bool) { return 2; });
        handler->setPictureFileReader([this](const QString &, QImage &image, QString *) {
            image = scan;
            return true;
        });
        document = DocumentData::create(QSizeF(210, 297), 300);
        canvas->setDocument(document);
        vEnvironment::instance()->setModel(DocumentData::model(document));
        emit vEnvironment::instance()->showWorkspaceRequest();
        canvas->validateObjects();
        // The window makes the model's section current on queued calls.
        QElapsedTimer settle;
        settle.start();
        spinUntil([&] { return settle.elapsed() >= 300; }, 1000);
    }
    ~Workspace()
    {
        canvas->setModified(false);
        window.close();
    }

    QImage scan = a4Scan();
    MainWindow window;
    vGLWidget *canvas = nullptr;
    vProjectHandler *handler = nullptr;
    vxGraphics document;
};

// Reference: the scan laid on a white page-sized picture, as Replace Current does once.
double pictureOnPageMs = 0.0;
void BM_PictureOnPageA4At300(benchmark::State &state)
{
    const vxGraphics document = DocumentData::create(QSizeF(210, 297), 300);
    const QImage scan = a4Scan();
    const double factor = 300.0 / 72.0;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const vxGraphics page =
            DocumentData::pictureOnPage(document, PictData::create(scan, factor, factor));
        benchmark::DoNotOptimize(page);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    pictureOnPageMs = median(times);
    state.counters["median_ms"] = pictureOnPageMs;
    document->dispose();
}
BENCHMARK(BM_PictureOnPageA4At300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A drop answered with Replace Current: the picture laid on the page and the step pushed, undone
// (not timed) before the next round. The extra memory is the peak the step adds over what was
// resident before it, in page images (2480 x 3508 x 4 bytes).
void BM_ReplaceCurrentA4At300(benchmark::State &state)
{
    Workspace workspace;
    const double pageImageKb = 2480.0 * 3508.0 * 4.0 / 1024.0;
    std::vector<double> times;
    double extraPages = 0.0;
    QUndoStack *stack = workspace.canvas->undoStack();
    for (auto _ : state) {
        state.PauseTiming();
        const int steps = stack->index();
        BenchMemory::resetPeakResident();
        const qint64 before = BenchMemory::residentKilobytes();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        emit vEnvironment::instance()->imageDroppedToWorkspace(QStringLiteral("scan.png"));
        const double ms = timer.nsecsElapsed() / 1e6;
        state.PauseTiming();
        const qint64 peak = BenchMemory::peakResidentKilobytes();
        if (before > 0 && peak > 0)
            extraPages = std::max(extraPages, (peak - before) / pageImageKb);
        if (stack->index() != steps + 1) {
            state.SkipWithError("the drop pushed no step");
            break;
        }
        workspace.canvas->undo();
        state.ResumeTiming();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
    state.counters["extra_page_images"] = extraPages;
    if (pictureOnPageMs > 0.0)
        state.counters["to_pictureOnPage"] = median(times) / pictureOnPageMs;
}
BENCHMARK(BM_ReplaceCurrentA4At300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The hidden-image request for an A4 page at 300 dpi: from the request to its startRender.
void BM_HiddenImageRequestA4At300(benchmark::State &state)
{
    Workspace workspace;
    VeilmarkProjectData record;
    record.width = 210;
    record.height = 297;
    record.dpi = 300;
    record.sourceImage = a4Scan();
    record.hiddenImage = a4Scan();
    QElapsedTimer timer;
    double renderAskedMs = -1.0;
    const QMetaObject::Connection watch =
        QObject::connect(vEnvironment::instance(), &vEnvironment::startRender,
                         [&] { renderAskedMs = timer.nsecsElapsed() / 1e6; });
    std::vector<double> times;
    for (auto _ : state) {
        workspace.canvas->setModified(false);
        renderAskedMs = -1.0;
        timer.start();
        emit vEnvironment::instance()->newVeilmarkProjectRequest(&record);
        if (renderAskedMs < 0.0) {
            state.SkipWithError("the request asked for no render");
            break;
        }
        state.SetIterationTime(renderAskedMs / 1000.0);
        times.push_back(renderAskedMs);
        state.PauseTiming();
        // The pass the request started ends before the next round.
        QElapsedTimer pause;
        pause.start();
        spinUntil([&] { return pause.elapsed() >= 50; }, 1000);
        state.ResumeTiming();
    }
    QObject::disconnect(watch);
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_HiddenImageRequestA4At300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reference: an empty dialog of the Preferences' size run modally over the window, until shown.
double plainDialogMs = 0.0;
void BM_PlainDialogOpen(benchmark::State &state)
{
    Workspace workspace;
    std::vector<double> opened;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QDialog dialog(&workspace.window);
        dialog.resize(720, 520);
        double shownMs = -1.0;
        QTimer::singleShot(0, [&] {
            spinUntil([&] { return exposed(&dialog); }, 10000);
            shownMs = timer.nsecsElapsed() / 1e6;
            dialog.accept();
        });
        dialog.exec();
        opened.push_back(shownMs);
        state.SetIterationTime(shownMs / 1000.0);
    }
    plainDialogMs = median(opened);
    state.counters["median_ms"] = plainDialogMs;
}
BENCHMARK(BM_PlainDialogOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// File > Preferences through the window's action: opened until its window is shown, and OK until
// the action returns (settings written, controls rebuilt, the canvas validated). The window's
// menus hold the actions listed; more are added to the menu bar to list at least 120.
void BM_PreferencesOpenAndOk(benchmark::State &state)
{
    Workspace workspace;
    QMenuBar *bar = workspace.window.findChild<QMenuBar *>();
    QList<QAction *> listed;
    workspace.handler->fetchActions(bar->actions(), &listed);
    std::vector<std::unique_ptr<QAction>> extra;
    QMenu *more = bar->addMenu(QStringLiteral("More"));
    for (int i = listed.size(); i < 120; ++i) {
        extra.push_back(std::make_unique<QAction>(QStringLiteral("Extra %1").arg(i)));
        more->addAction(extra.back().get());
    }
    listed.clear();
    workspace.handler->fetchActions(bar->actions(), &listed);
    QAction *preferences = workspace.window.findChild<QAction *>(QStringLiteral("actionPreferences"));
    std::vector<double> opened;
    std::vector<double> ok;
    std::vector<double> accepted; // the dialog's own OK: its settings written
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double shownMs = -1.0;
        double acceptMs = -1.0;
        QElapsedTimer okTimer;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<DlgPreferences *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            spinUntil([dialog] { return exposed(dialog); }, 10000);
            shownMs = timer.nsecsElapsed() / 1e6;
            okTimer.start();
            QElapsedTimer acceptTimer;
            acceptTimer.start();
            dialog->accept();
            acceptMs = acceptTimer.nsecsElapsed() / 1e6;
        });
        preferences->trigger();
        const double okMs = okTimer.isValid() ? okTimer.nsecsElapsed() / 1e6 : -1.0;
        if (shownMs < 0.0) {
            state.SkipWithError("no Preferences dialog");
            break;
        }
        opened.push_back(shownMs);
        ok.push_back(okMs);
        accepted.push_back(acceptMs);
        state.SetIterationTime(shownMs / 1000.0);
        // OK rebuilds the panels' controls, which the QML engine finishes on later turns of the
        // event loop; a person does not open the dialog again within those turns, so the next
        // round starts once they are done.
        state.PauseTiming();
        QElapsedTimer settle;
        settle.start();
        spinUntil([&] { return settle.elapsed() >= 400; }, 1000);
        state.ResumeTiming();
    }
    state.counters["listed_actions"] = listed.size();
    state.counters["open_shown_ms"] = median(opened);
    state.counters["ok_ms"] = median(ok);
    state.counters["dialog_accept_ms"] = median(accepted);
    if (plainDialogMs > 0.0)
        state.counters["open_to_plain_dialog"] = median(opened) / plainDialogMs;
    bar->removeAction(more->menuAction());
}
BENCHMARK(BM_PreferencesOpenAndOk)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
