#pragma once

// An X server of a test's own, for tests that drive a whole program from outside (xdotool) or need
// the keyboard focus and the active window: on the shared display the windows of other test
// programs would cover the program and take its keyboard. With a window manager (openbox) the
// display follows the focus rules of a desktop: a new window is activated, a dialog that closes
// hands the focus back to its parent, WM_DELETE_WINDOW comes from the close button.
//
//     PrivateDisplay screen;
//     ASSERT_TRUE(screen.start(PrivateDisplay::WindowManager::Openbox));
//     DisplayedProgram program(screen);
//     ASSERT_TRUE(program.start(TESSARIN_EXECUTABLE, home.path(), {project}));
//     ASSERT_TRUE(program.findMainWindow());
//     program.xdotool({"key", "ctrl+o"});

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Polls, turning the event loop, until the condition holds or the time is up: another process's
// progress is announced by no signal of ours. The bound only tells a hang from a slow machine.
bool pollFor(const std::function<bool()> &condition, int timeoutMs, int stepMs = 200);

class PrivateDisplay
{
public:
    enum class WindowManager { None, Openbox };

    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;
    // Ends the window manager, then the server.
    ~PrivateDisplay();

    // Starts the server on a free display and, when asked, the window manager; true once both
    // accept clients. Openbox must be installed (scripts/packages.txt): a test skips when
    // hasOpenbox() is false rather than fail on a machine without it.
    bool start(WindowManager manager = WindowManager::None,
               const QSize &screen = QSize(1600, 1200));
    static bool hasOpenbox();

    bool hasWindowManager() const { return manager.state() == QProcess::Running; }
    // ":N" once started.
    QString name() const { return displayName; }
    // The test's environment with DISPLAY set to this server and Qt's platform and scale
    // overrides removed, for the programs started on it.
    QProcessEnvironment environment() const;

    // Runs an X client on this display; its standard output, trimmed (empty when it hung).
    QByteArray run(const QString &program, const QStringList &arguments,
                   int timeoutMs = 20000) const;
    QString xdotool(const QStringList &arguments) const;
    // The whole screen as another client sees it (a null image when it could not be read).
    QImage grab() const;
    // The window that has the keyboard focus, as xdotool names it (a decimal id).
    QString focusedWindow() const;

private:
    bool startOnce(WindowManager manager, const QSize &screen);
    bool waitForWindowManager() const;

    QProcess server;
    QProcess manager;
    QString displayName;
};

// A program started on a PrivateDisplay with its settings in a folder of the test's own. The
// program ends (terminate, then kill) before the display does when both are locals declared in
// that order.
class DisplayedProgram
{
public:
    explicit DisplayedProgram(const PrivateDisplay &display) : screen(display) {}
    DisplayedProgram(const DisplayedProgram &) = delete;
    DisplayedProgram &operator=(const DisplayedProgram &) = delete;
    ~DisplayedProgram();

    // XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME go under home, which is also the working
    // folder; extra entries ("NAME=value") are added to the environment.
    bool start(const QString &executable, const QString &home, const QStringList &arguments,
               const QStringList &extraEnvironment = {});

    // Waits for the program's largest shown window (at least 400 × 300) and keeps its id and
    // geometry.
    bool findMainWindow(int timeoutMs = 60000);
    // The program's shown windows (decimal ids) other than the main window: dialogs, menus.
    QStringList otherWindows() const;
    // Where a window's inside is on the screen, as the X server has it (without the frame the
    // window manager put round it); empty when the window is gone.
    QRect windowGeometry(const QString &id) const;
    // The title of a window.
    QString windowName(const QString &id) const;

    // The id of a shown window of this display whose name matches the pattern, once there is
    // one; empty when none came within the bound.
    QString waitForWindow(const QString &namePattern, int timeoutMs = 30000) const;
    // Keys ("ctrl+s", "Return") and text to a window, after the window manager made it the
    // active one.
    void keysTo(const QString &id, const QStringList &keys) const;
    void typeTo(const QString &id, const QString &text) const;

    void focus() const;
    void click(const QPoint &at) const;
    QString xdotool(const QStringList &arguments) const { return screen.xdotool(arguments); }
    QImage grabScreen() const { return screen.grab(); }

    // Standard error read so far, kept across calls.
    QString standardError();
    // Waits until the program ended by itself; false if it still runs after the bound.
    bool waitForExit(int timeoutMs);

    QProcess process;
    QString window;
    QRect geometry;

private:
    const PrivateDisplay &screen;
    QString errorSoFar;
};
