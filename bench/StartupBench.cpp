// Times the real program under the display: start to the first painted frame of its window, and
// the close (WM_DELETE_WINDOW, as a window manager sends it) to the end of the process. Each
// figure stands beside the same measurement of a bare Qt window program in the same run: this
// program started again with --bare-window.
//
// Run under xvfb-run with the program built: bench/StartupBench [--benchmark_filter=...].

#include "BenchMain.h"

#include "model/GraphicsGroupData.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace {

constexpr const char *BareTitle = "StartupBenchBare";
constexpr QRgb WelcomeColour = 0x444751;
// A point on the welcome page below the menu bar; the bare window is filled with the same colour.
constexpr int SampleX = 8;
constexpr int SampleY = 200;

// The few Xlib calls the probe needs, loaded at run time so that the bench links nothing more.
struct Xlib
{
    using Display = void;
    using Window = unsigned long;
    struct ClientMessage
    {
        int type;
        unsigned long serial;
        int sendEvent;
        Display *display;
        Window window;
        unsigned long messageType;
        int format;
        long l[5];
    };
    union Event {
        ClientMessage client;
        long pad[24];
    };
    // The leading members of XImage, as Xlib.h declares them, up to its destroy function.
    struct ImageHead
    {
        int width, height, xoffset, format;
        char *data;
        int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
        unsigned long redMask, greenMask, blueMask;
        char *obdata;
        void *(*create)();
        int (*destroy)(void *);
    };

    Display *(*openDisplay)(const char *) = nullptr;
    int (*closeDisplay)(Display *) = nullptr;
    Window (*defaultRoot)(Display *) = nullptr;
    int (*queryTree)(Display *, Window, Window *, Window *, Window **, unsigned *) = nullptr;
    int (*fetchName)(Display *, Window, char **) = nullptr;
    int (*free)(void *) = nullptr;
    void *(*getImage)(Display *, Window, int, int, unsigned, unsigned, unsigned long,
                      int) = nullptr;
    unsigned long (*getPixel)(void *, int, int) = nullptr;
    unsigned long (*internAtom)(Display *, const char *, int) = nullptr;
    int (*sendEvent)(Display *, Window, int, long, Event *) = nullptr;
    int (*flush)(Display *) = nullptr;
    int (*sync)(Display *, int) = nullptr;
    void *(*setErrorHandler)(int (*)(Display *, void *)) = nullptr;

    Display *display = nullptr;

    bool load()
    {
        void *library = dlopen("libX11.so.6", RTLD_NOW);
        if (!library)
            return false;
        const auto bind = [library](auto &function, const char *name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        const bool all = bind(openDisplay, "XOpenDisplay") && bind(closeDisplay, "XCloseDisplay") &&
                         bind(defaultRoot, "XDefaultRootWindow") && bind(queryTree, "XQueryTree") &&
                         bind(fetchName, "XFetchName") && bind(free, "XFree") &&
                         bind(getImage, "XGetImage") && bind(getPixel, "XGetPixel") &&
                         bind(internAtom, "XInternAtom") && bind(sendEvent, "XSendEvent") &&
                         bind(flush, "XFlush") && bind(sync, "XSync") &&
                         bind(setErrorHandler, "XSetErrorHandler");
        if (!all)
            return false;
        // A window that is not viewable yet answers XGetImage with an error: it is polled again.
        setErrorHandler([](Display *, void *) { return 0; });
        display = openDisplay(nullptr);
        return display != nullptr;
    }

    Window findTopLevel(const char *name)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!queryTree(display, defaultRoot(display), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char *title = nullptr;
            if (fetchName(display, children[i], &title) && title) {
                if (std::strcmp(title, name) == 0)
                    found = children[i];
                free(title);
            }
        }
        if (children)
            free(children);
        return found;
    }

    bool painted(Window window)
    {
        void *image = getImage(display, window, SampleX, SampleY, 1, 1, ~0ul, 2);
        sync(display, 0);
        if (!image)
            return false;
        const bool same = (getPixel(image, 0, 0) & 0xffffff) == WelcomeColour;
        // XDestroyImage is a macro over the image's own function table.
        static_cast<ImageHead *>(image)->destroy(image);
        return same;
    }

    void close(Window window)
    {
        Event event{};
        event.client.type = 33; // ClientMessage
        event.client.window = window;
        event.client.messageType = internAtom(display, "WM_PROTOCOLS", 0);
        event.client.format = 32;
        event.client.l[0] = long(internAtom(display, "WM_DELETE_WINDOW", 0));
        sendEvent(display, window, 0, 0, &event);
        flush(display);
    }
};

Xlib &xlib()
{
    static Xlib instance;
    static const bool loaded = instance.load();
    Q_UNUSED(loaded);
    return instance;
}

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && xlib().display;
}

struct Started
{
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QTemporaryDir> home;
    Xlib::Window window = 0;
    double startMs = -1.0;
};

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tessarin"));
}

// Starts a program and polls until its window shows the welcome colour at the sample point.
Started startProgram(bool bare, const QString &presetsFile = QString())
{
    Started started;
    started.home = std::make_unique<QTemporaryDir>();
    const QString config = started.home->filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    if (!presetsFile.isEmpty()) {
        QDir().mkpath(config + QStringLiteral("/tessarin_config"));
        QSettings store(config + QStringLiteral("/tessarin_config/project_config.conf"),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("presets_file"), presetsFile);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    started.process = std::make_unique<QProcess>();
    started.process->setProcessEnvironment(environment);
    started.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    const QByteArray title = bare ? QByteArray(BareTitle) : QByteArray("Pellarin");
    QElapsedTimer clock;
    clock.start();
    if (bare)
        started.process->start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--bare-window")});
    else
        started.process->start(programPath(), QStringList());
    Xlib &x = xlib();
    while (clock.elapsed() < 60000 && started.process->state() != QProcess::NotRunning) {
        if (!started.window)
            started.window = x.findTopLevel(title.constData());
        if (started.window && x.painted(started.window)) {
            started.startMs = clock.nsecsElapsed() / 1e6;
            break;
        }
        QThread::msleep(2);
    }
    return started;
}

// Sends the close and answers the time until the process ended, -1 when it did not.
double closeProgram(Started &started)
{
    if (!started.window) {
        started.process->kill();
        started.process->waitForFinished(10000);
        return -1.0;
    }
    QElapsedTimer clock;
    clock.start();
    xlib().close(started.window);
    const bool ended = started.process->waitForFinished(20000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!ended || started.process->exitCode() != 0) {
        started.process->kill();
        started.process->waitForFinished(10000);
        return -1.0;
    }
    return ms;
}

QString makePresetsFile(QTemporaryDir &dir, int count)
{
    registerPresetKinds();
    vxGraphics package;
    PresetsPackageData::create(package);
    for (int i = 0; i < count; ++i) {
        const vxGraphics group = GraphicsGroupData::create({LinearStrokesTemplateData::create()});
        group.as<GraphicsGroupData>()->setChildrenParent(group);
        package.as<GraphicsBaseData>()->appendChild(PresetTemplateData::createFromTemplates(group));
        group->dispose();
    }
    const QString file = dir.filePath(QStringLiteral("presets.xml"));
    return PresetsPackageData::save(package, file, true) ? file : QString();
}

enum class Phase { Start, Close };

// One iteration starts and closes the program and the bare window alike and times one phase of
// each; the iteration's time is the program's, the counters carry both means and their ratio.
void timePhase(benchmark::State &state, Phase phase, const QString &presetsFile = QString())
{
    if (!displayAvailable() || !QFile::exists(programPath())) {
        state.SkipWithError("needs a display (xvfb-run) and the built program");
        return;
    }
    double programTotal = 0.0, bareTotal = 0.0;
    int runs = 0;
    for (auto _ : state) {
        Started program = startProgram(false, presetsFile);
        Started bare = startProgram(true);
        const double programClose = closeProgram(program);
        const double bareClose = closeProgram(bare);
        if (program.startMs < 0 || bare.startMs < 0 || programClose < 0 || bareClose < 0) {
            state.SkipWithError("a window was not painted or did not close");
            return;
        }
        const double programMs = phase == Phase::Start ? program.startMs : programClose;
        state.SetIterationTime(programMs / 1000.0);
        programTotal += programMs;
        bareTotal += phase == Phase::Start ? bare.startMs : bareClose;
        ++runs;
    }
    state.counters["program_ms"] = programTotal / runs;
    state.counters["bare_window_ms"] = bareTotal / runs;
    state.counters["ratio"] = programTotal / bareTotal;
}

void BM_StartToFirstFrame_EmptySettings(benchmark::State &state)
{
    timePhase(state, Phase::Start);
}
BENCHMARK(BM_StartToFirstFrame_EmptySettings)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame_200Presets(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString presets = makePresetsFile(dir, 200);
    if (presets.isEmpty()) {
        state.SkipWithError("could not write the presets file");
        return;
    }
    timePhase(state, Phase::Start, presets);
}
BENCHMARK(BM_StartToFirstFrame_200Presets)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_CloseToExit(benchmark::State &state)
{
    timePhase(state, Phase::Close);
}
BENCHMARK(BM_CloseToExit)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The reference: a plain window of the welcome page's colour, nothing else.
int runBareWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QLatin1String(BareTitle));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QRgb(WelcomeColour)));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(1500, 1200);
    window.show();
    return application.exec();
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bare-window") == 0)
            return runBareWindow(argc, argv);
    }
    return runBenchmarks<QCoreApplication>(argc, argv);
}
