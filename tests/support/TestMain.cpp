#include "model/GraphicsData.h"
#include "project/DocumentKinds.h"
#include "tests/support/MesaDriverKept.h"
#include "tests/support/SanitizerDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>


namespace {

// With TESSARIN_LIVE_OBJECTS set, every test that ends with more or fewer document objects alive
// than it began with is named, and so is what is left when the process ends: parent links are
// handles, so a tree nobody takes apart outlives its test, and a normal build finds it this way
// in seconds where the leak checker needs a sanitizer build. Objects freed later by design
// (a canvas's replaced documents, after the pass that may still walk them) show as a difference
// too; what is alive at the end is leaked.
class LiveObjectTrace : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override { before = settledLiveCount(); }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        const int after = settledLiveCount();
        if (after != before)
            std::fprintf(stderr, "live objects: %s.%s %+d\n", test.test_suite_name(),
                         test.name(), after - before);
    }

private:
    static int settledLiveCount()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return GraphicsData::liveCount();
    }

    int before = 0;
};

// Destroyed after the application object and its post routines.
struct LiveObjectsAtExit
{
    ~LiveObjectsAtExit()
    {
        std::fprintf(stderr, "live objects at exit: %d\n", GraphicsData::liveCount());
    }
};

// The cache folder of each process is new, so every display test compiled the GL driver's shaders
// and the QML files again: half a second or more of each process, paid over a thousand times a
// run. Compiled shaders and QML are kept in one folder of the build for every test process (and
// the programs they start, which inherit the environment); both caches are keyed by their sources
// and safe for processes that run side by side, so a test sees what a fresh process would.
void shareCompileCaches()
{
    const QString folder = QStringLiteral(TESSARIN_TEST_CACHE_DIR);
    const auto share = [&](const char *variable, const QString &path) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return;
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    share("MESA_SHADER_CACHE_DIR", folder + QStringLiteral("/mesa"));
    share("QML_DISK_CACHE_PATH", folder + QStringLiteral("/qml"));
}

// With no session bus, the first window's accessibility bridge has D-Bus look for one to start:
// the test process forks (copying the page tables of a process with a GL driver loaded) to run
// dbus-launch, a fifth of a canvas test's processor time. No test talks to the bus; an address
// that leads nowhere makes the bridge give up at once.
void keepOffTheSessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessarin-tests");
}

} // namespace

// Every test binary shares this main: the document objects need a Qt application object, and the
// settings must never touch the developer's own configuration. Each process gets folders of its
// own: QStandardPaths' test mode would send every test process to one shared ~/.qttest, where a
// test that changes a setting races the others.
int main(int argc, char **argv)
{
#if defined(__SANITIZE_THREAD__)
    // Qt's own event dispatcher instead of GLib's: GLib is not instrumented either, and its
    // wake-ups would be reported against the threads that post events.
    qputenv("QT_NO_GLIB", "1");
#endif
    keepMesaDriverLoaded();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8()); // private (0700), as Qt wants it
    shareCompileCaches();
    keepOffTheSessionBus();

    QApplication app(argc, argv);
    registerDocumentKinds();
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsSet("TESSARIN_LIVE_OBJECTS")) {
        static LiveObjectsAtExit atExit;
        ::testing::UnitTest::GetInstance()->listeners().Append(new LiveObjectTrace);
    }
    return RUN_ALL_TESTS();
}
