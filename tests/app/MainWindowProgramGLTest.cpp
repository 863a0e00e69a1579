// Starts the real program under the test's display, finds its window as another X client does,
// waits until it is painted and closes it the way a window manager does.

#include "app/MainWindow.h"
#include "project/vProjectHandler.h"
#include "tests/support/SanitizerTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MainWindowProgramGLTestFile {

namespace {

// The X client: Python's ctypes over Xlib, so that nothing of Qt stands between the test and the
// window. Arguments: window name ("*": whatever the program's window is named when it shows), the
// program's process id, sample point (negative coordinates count from the right and bottom edges;
// "-" skips the paint check), expected colour "rrggbb", timeout in seconds, and optionally
// "leader": the close goes to the window's client leader instead of the window.
const char *const WindowProbe = R"PY(
import ctypes, ctypes.util, re, subprocess, sys, time
name, pid, px, py, colour = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
timeout = float(sys.argv[6])
to_leader = len(sys.argv) > 7 and sys.argv[7] == 'leader'
X = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XGetImage.restype = ctypes.c_void_p
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
X.XGetPixel.restype = ctypes.c_ulong
X.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
X.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('l', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]
display = X.XOpenDisplay(None)
if not display:
    print('no display'); sys.exit(1)
deadline = time.time() + timeout
window = None
# Other programs on the display may own windows of the same name: only the program's own counts.
def candidates():
    tree = subprocess.run(['xwininfo', '-root', '-children'], capture_output=True, text=True)
    for line in tree.stdout.splitlines():
        found = re.match(r'\s*(0x[0-9a-f]+) "(.*)": ', line)
        if found and (name == '*' or found.group(2) == name):
            yield found.group(1), found.group(2)
while time.time() < deadline and window is None:
    for wid, named in candidates():
        owner = subprocess.run(['xprop', '-id', wid, '_NET_WM_PID'], capture_output=True, text=True)
        if not owner.stdout.strip().endswith('= ' + pid):
            continue
        info = subprocess.run(['xwininfo', '-id', wid], capture_output=True, text=True)
        if 'IsViewable' in info.stdout:
            window = int(wid, 16)
            width = int(re.search(r'Width: (\d+)', info.stdout).group(1))
            height = int(re.search(r'Height: (\d+)', info.stdout).group(1))
            break
    time.sleep(0.05)
if window is None:
    tree = subprocess.run(['xwininfo', '-root', '-children'], capture_output=True, text=True)
    print('not found among', re.findall(r'"([^"]*)"', tree.stdout)); sys.exit(1)
print('found', width, height, 'named', repr(named), flush=True)
if px != '-':
    x = int(px) if int(px) >= 0 else width + int(px)
    y = int(py) if int(py) >= 0 else height + int(py)
    seen = None
    while time.time() < deadline:
        image = X.XGetImage(display, window, x, y, 1, 1, 0xffffffff, 2)
        if image:
            seen = '%06x' % (X.XGetPixel(image, 0, 0) & 0xffffff)
            if seen == colour:
                break
        time.sleep(0.05)
    if seen != colour:
        print('not painted', seen); sys.exit(1)
    print('painted', flush=True)
if to_leader:
    said = subprocess.run(['xprop', '-id', hex(window), 'WM_CLIENT_LEADER'],
                          capture_output=True, text=True).stdout
    leader = re.search(r'window id # (0x[0-9a-f]+)', said)
    if not leader:
        print('no leader', said); sys.exit(1)
    window = int(leader.group(1), 16)
    print('leader', hex(window), flush=True)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = X.XInternAtom(display, b'WM_PROTOCOLS', 0)
event.xclient.format = 32
event.xclient.l[0] = X.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
event.xclient.l[1] = 0  # CurrentTime
X.XSendEvent(display, window, 0, 0, ctypes.byref(event))
X.XFlush(display)
print('sent', flush=True)
)PY";

const char *const WelcomeColour = "444751";

const char *const ForbiddenMessages[] = {
    "QThread: Destroyed while thread is still running",
    "No such signal",
    "No such slot",
    "Ambiguous shortcut",
    "runtime error:", // undefined behaviour found in a sanitizer build
};

// Options of one INI file as Python's configparser reads them: "key=value" lines.
QStringList readIni(const QString &file)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser, sys\n"
                                 "c = configparser.ConfigParser()\n"
                                 "c.read(sys.argv[1])\n"
                                 "for k, v in (c['General'].items() if 'General' in c else []):\n"
                                 "    print(k + '=' + v)\n"),
                  file});
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return {QStringLiteral("python failed")};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

struct ProgramRun
{
    QString probeOutput;
    QStringList boxesClosed;
    bool probed = false;
    bool exited = false;
    qint64 closeMs = -1;
    int exitCode = -1;
    QString stderrText;
};

struct ProgramFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        config = home.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
    }

    QString uiStoreFile() const
    {
        return config + QStringLiteral("/tessarin_config/project_config.conf");
    }
    QString organisationStoreFile() const
    {
        return config + QStringLiteral("/tessarin_config.conf");
    }

    // Starts the program, closes the boxes named first (in that order, each once shown), probes
    // its window and closes it; the program must end by itself. The wait for its end only tells a
    // program that does not end from a machine busy with other tests: a test that promises how
    // soon it ends checks closeMs.
    ProgramRun run(const QStringList &arguments, const QString &windowName, const char *colour,
                   const QStringList &boxes = {}, bool closeLeader = false)
    {
        const int sampleX = 8, sampleY = 200; // on the welcome page, below the menu bar
        ProgramRun result;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           home.filePath(QStringLiteral("cache")));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // In a sanitizer build, what Mesa's driver and D-Bus keep to the end would turn the exit
        // code into the leak report's; the window's own objects are checked in process.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // Every message of Qt's log says its type, so that debug chatter can be told apart.
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{type}|%{category}|%{message}"));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.start(QStringLiteral(TESSARIN_EXECUTABLE), arguments);
        if (!program.waitForStarted(20000))
            return result;

        for (const QString &box : boxes) {
            QProcess closer;
            closer.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QLatin1String(WindowProbe), box,
                          QString::number(program.processId()), QStringLiteral("-"),
                          QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("60")});
            closer.waitForFinished(90000);
            const QString said = QString::fromUtf8(closer.readAllStandardOutput()).trimmed();
            result.boxesClosed << (said.endsWith(QLatin1String("sent")) ? box : said);
        }
        QProcess probe;
        QStringList probeArguments = {QStringLiteral("-c"),
                                      QLatin1String(WindowProbe),
                                      windowName,
                                      QString::number(program.processId()),
                                      colour ? QString::number(sampleX) : QStringLiteral("-"),
                                      QString::number(sampleY),
                                      QLatin1String(colour ? colour : "-"),
                                      QStringLiteral("60")};
        if (closeLeader)
            probeArguments << QStringLiteral("leader");
        probe.start(QStringLiteral("python3"), probeArguments);
        probe.waitForFinished(90000);
        QElapsedTimer closing;
        closing.start();
        result.probeOutput = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        result.probed = probe.exitCode() == 0 && result.probeOutput.endsWith(QLatin1String("sent"));

        result.exited = program.waitForFinished(result.probed ? 60000 * SanitizerTimeFactor : 100);
        if (result.exited) {
            result.closeMs = closing.elapsed();
            result.exitCode =
                program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        } else {
            program.kill();
            program.waitForFinished(10000);
        }
        result.stderrText = QString::fromUtf8(program.readAllStandardError());
        return result;
    }

    static void expectCleanClose(const ProgramRun &run)
    {
        EXPECT_TRUE(run.probed) << run.probeOutput.toStdString() << "\n"
                                << run.stderrText.toStdString();
        EXPECT_TRUE(run.exited) << "still running after WM_DELETE_WINDOW\n"
                                << run.stderrText.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
        for (const char *message : ForbiddenMessages)
            EXPECT_FALSE(run.stderrText.contains(QLatin1String(message)))
                << run.stderrText.toStdString();
        // A user's terminal shows warnings and errors only: the debug categories are off.
        for (const QString &line : run.stderrText.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.startsWith(QLatin1String("debug|")) ||
                         line.startsWith(QLatin1String("info|")))
                << line.toStdString();
    }

    // A small project file written by the program's own writer.
    QString writeProject(const QString &name)
    {
        const QString file = home.filePath(name);
        auto window = std::make_unique<MainWindow>();
        EXPECT_TRUE(vProjectHandler::instance()->writeProjectFile(file));
        return file;
    }

    QTemporaryDir home;
    QString config;
};

TEST_F(ProgramFixture, StartsOnThePaintedWelcomePageAndClosesCleanly)
{
    const ProgramRun result = run({}, QStringLiteral("Pellarin"), WelcomeColour);
    expectCleanClose(result);
    EXPECT_LT(result.closeMs, 3000);

    // The first start's keys, read by another program.
    const QStringList values = readIni(uiStoreFile());
    for (const char *expected : {"show_preview=false", "show_history=false", "show_advanced=false",
                                 "001=1", "002=1", "003=1", "004=0"})
        EXPECT_TRUE(values.contains(QLatin1String(expected))) << expected << "\n"
                                                              << values.join('\n').toStdString();
    EXPECT_TRUE(readIni(organisationStoreFile()).contains(QStringLiteral("18=0")));
}

TEST_F(ProgramFixture, ProjectOnTheCommandLineOpensTheWorkspace)
{
    const QString project = writeProject(QStringLiteral("a.kvrx"));
    struct Case
    {
        QStringList arguments;
        bool reset;
    };
    const Case cases[] = {
        {{project}, false},
        {{project, QStringLiteral("--reset_settings")}, true},
        {{QStringLiteral("--reset_settings"), project}, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.arguments.join(' ').toStdString());
        {
            QFile sentinel(organisationStoreFile());
            ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly | QIODevice::Truncate));
            sentinel.write("[General]\nsentinel=kept\n");
        }
        // The 3 s promise is the welcome page's; a project also releases its document, its
        // panels' rows and its GL objects, which on a loaded display takes longer.
        const ProgramRun result =
            run(test.arguments, QStringLiteral("Tessarin 2- a.kvrx"), nullptr);
        expectCleanClose(result);
        const QStringList organisation = readIni(organisationStoreFile());
        EXPECT_EQ(organisation.contains(QStringLiteral("sentinel=kept")), !test.reset)
            << organisation.join(' ').toStdString();
    }
}

// A project whose name has its suffix in capitals (as copied from a memory card) is the same
// project: named on the command line it opens the workspace, where it was refused as "not a
// project file".
TEST_F(ProgramFixture, AProjectNamedInCapitalsOpens)
{
    const QString project = writeProject(QStringLiteral("UPPER.KVRX"));
    const ProgramRun result = run({project}, QStringLiteral("Tessarin 2- UPPER.KVRX"), nullptr);
    expectCleanClose(result);
    EXPECT_FALSE(result.stderrText.contains(QLatin1String("could not be opened")))
        << result.stderrText.toStdString();
}

// Another X client that waits for the program's window and closes it as soon as it shows: the
// window is named after the program from its first showing, and a close sent to the window that
// Qt's X11 plug-in names "Tessarin" (the client leader, which such a client can find first) ends
// the program as the window's own close does. Before, the window showed as the welcome page
// while the project opened, and the leader's close was dropped.
TEST_F(ProgramFixture, TheFirstCloseCountsWhileAProjectOpens)
{
    const QString project = writeProject(QStringLiteral("a.kvrx"));
    const ProgramRun result = run({project}, QStringLiteral("*"), nullptr, {}, true);
    expectCleanClose(result);
    EXPECT_TRUE(result.probeOutput.contains(QLatin1String("named 'Tessarin 2")))
        << result.probeOutput.toStdString();
    EXPECT_TRUE(result.probeOutput.contains(QLatin1String("leader 0x")))
        << result.probeOutput.toStdString();
}

TEST_F(ProgramFixture, BadCommandLinesStayOnTheWelcomePageAndSaySo)
{
    const QString folder = home.filePath(QStringLiteral("folder.kvrx"));
    QDir().mkpath(folder);
    const QString fifo = home.filePath(QStringLiteral("pipe.kvrx"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unknown = home.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(unknown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Project/>");
    }
    const QString loop = home.filePath(QStringLiteral("loop.kvrx"));
    ASSERT_TRUE(QFile::link(loop, loop));
    struct Case
    {
        QString argument;
        const char *reason; // null: nothing to say
    };
    const Case cases[] = {
        {home.filePath(QStringLiteral("missing.kvrx")), "There is no such file."},
        {folder, "It is a folder, not a file."},
        {loop, "It is a link that leads to no file."},
        {fifo, "It is not a regular file."},
        {unknown, "It is not a project file"},
        {QStringLiteral("--reset_settings"), nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.argument.toStdString());
        // The box stands over the window until it is answered.
        const QStringList boxes =
            test.reason ? QStringList{QStringLiteral("Open")} : QStringList();
        const ProgramRun result =
            run({test.argument}, QStringLiteral("Pellarin"), WelcomeColour, boxes);
        EXPECT_EQ(result.boxesClosed, boxes);
        expectCleanClose(result);
        EXPECT_LT(result.closeMs, 3000);
        if (test.reason) {
            EXPECT_TRUE(result.stderrText.contains(test.argument + " could not be opened."))
                << result.stderrText.toStdString();
            EXPECT_TRUE(result.stderrText.contains(QLatin1String(test.reason)))
                << result.stderrText.toStdString();
        } else {
            EXPECT_FALSE(result.stderrText.contains(QLatin1String("could not be opened")))
                << result.stderrText.toStdString();
        }
    }
}

} // namespace

} // namespace MainWindowProgramGLTestFile
