#include "PrivateDisplay.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Whether a viewable window under `window` has a depth other than `depth`: a translucent window
// (the dimming cover, depth 32) is kept apart by the server, and the root's image does not show
// it.
bool hasWindowOfAnotherDepth(xcb_connection_t *connection, xcb_window_t window, uint8_t depth,
                             int level = 0)
{
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return false;
    bool found = false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        found = geometry && geometry->depth != depth;
        free(geometry);
        if (!found && level < 16)
            found = hasWindowOfAnotherDepth(connection, children[i], depth, level + 1);
    }
    free(tree);
    return found;
}

// The root window as a 32-bit image, or a null one where the server's pixel layout is not the
// plain 24-bit one every test display has (Xvfb's "-screen 0 WxHx24").
QImage rootImage(xcb_connection_t *connection, const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    if (!screen || screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return QImage();
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == 24)
            thirtyTwoBits = format.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits)
        return QImage();
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height,
                      ~0u),
        nullptr);
    QImage image;
    if (reply && xcb_get_image_data_length(reply) >= width * height * 4) {
        // Little-endian 32-bit pixels with the top byte unused: QImage's RGB32 exactly.
        image = QImage(width, height, QImage::Format_RGB32);
        const uint8_t *data = xcb_get_image_data(reply);
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), data + size_t(y) * width * 4, size_t(width) * 4);
    }
    free(reply);
    return image;
}

} // namespace

bool pollFor(const std::function<bool()> &condition, int timeoutMs, int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(stepMs);
    }
    return true;
}

PrivateDisplay::~PrivateDisplay()
{
    endProcess(manager);
    endProcess(server);
}

bool PrivateDisplay::hasOpenbox()
{
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

bool PrivateDisplay::start(WindowManager windowManager, const QSize &screen)
{
    // Servers and window managers of other tests start beside this one; a start that loses a race
    // with them (a display number taken between the server's check and its listen) is tried again
    // on the next free display.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(windowManager, screen))
            return true;
        endProcess(manager);
        endProcess(server);
        displayName.clear();
    }
    return false;
}

bool PrivateDisplay::startOnce(WindowManager windowManager, const QSize &screen)
{
    // -displayfd: the server picks a free display and writes its number once it accepts clients.
    // -noreset: the test's xdotool and xprop connect and leave; a server resetting as its last
    // client leaves refuses whoever connects during the reset, the program starting among them
    // ("could not connect to display").
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!server.canReadLine() && clock.elapsed() < 20000)
        server.waitForReadyRead(500);
    const QByteArray number = server.readLine().trimmed();
    if (number.isEmpty())
        return false;
    displayName = QStringLiteral(":") + QString::fromLatin1(number);
    if (windowManager == WindowManager::None)
        return true;

    QProcessEnvironment managerEnvironment = environment();
    // The desktop's own openbox settings, if the machine has any, stay out of the test.
    managerEnvironment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    managerEnvironment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    manager.setProcessEnvironment(managerEnvironment);
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.setStandardErrorFile(QProcess::nullDevice());
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    return manager.waitForStarted(10000) && waitForWindowManager();
}

// Openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK) once it manages the
// screen; a window mapped before that would be placed and focused by nobody.
bool PrivateDisplay::waitForWindowManager() const
{
    return pollFor(
               [&] {
                   if (manager.state() != QProcess::Running)
                       return true;
                   return run(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                       .contains("window id");
               },
               20000, 50) &&
           manager.state() == QProcess::Running;
}

QProcessEnvironment PrivateDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return environment;
}

QByteArray PrivateDisplay::run(const QString &program, const QStringList &arguments,
                               int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    return process.readAllStandardOutput().trimmed();
}

QString PrivateDisplay::xdotool(const QStringList &arguments) const
{
    return QString::fromUtf8(run(QStringLiteral("xdotool"), arguments));
}

QImage PrivateDisplay::grab() const
{
    // Read over a connection of the test's own rather than by an X client written to PNG: the
    // roads grab the screen hundreds of times, and the client's start, its PNG encoding and the
    // test's decoding took more of a road's CPU than the program it drove. A screen with a
    // translucent window on it still goes through the client.
    const QByteArray name = displayName.toLatin1();
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(name.constData(), &screenNumber);
    QImage image;
    if (!xcb_connection_has_error(connection)) {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int at = 0; at < screenNumber && screens.rem > 0; ++at)
            xcb_screen_next(&screens);
        if (screens.data &&
            !hasWindowOfAnotherDepth(connection, screens.data->root, screens.data->root_depth))
            image = rootImage(connection, setup, screens.data);
    }
    xcb_disconnect(connection);
    if (!image.isNull())
        return image;
    // ImageMagick's import puts each window of another depth in by itself.
    return QImage::fromData(
        run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}),
        "PNG");
}

QString PrivateDisplay::focusedWindow() const
{
    return xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
}

DisplayedProgram::~DisplayedProgram()
{
    endProcess(process);
}

bool DisplayedProgram::start(const QString &executable, const QString &home,
                             const QStringList &arguments, const QStringList &extraEnvironment)
{
    QProcessEnvironment environment = screen.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // In a sanitizer build, what Mesa's driver and D-Bus keep to the end would turn the exit code
    // into the leak report's; the window's own objects are checked in process.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const QString &entry : extraEnvironment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0),
                           entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start(executable, arguments);
    return process.waitForStarted(20000);
}

QRect DisplayedProgram::windowGeometry(const QString &id) const
{
    // From xwininfo: xdotool adds a framed window's offset inside its frame twice, so that its
    // answer lies one title bar too low under a window manager.
    const QString info =
        QString::fromUtf8(screen.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
    bool complete = true;
    const auto value = [&](const QString &name) {
        const int at = info.indexOf(name);
        complete = complete && at >= 0;
        return at < 0
                   ? 0
                   : info.mid(at + name.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    const QRect rect(value(QStringLiteral("Absolute upper-left X:")),
                     value(QStringLiteral("Absolute upper-left Y:")),
                     value(QStringLiteral("Width:")), value(QStringLiteral("Height:")));
    return complete ? rect : QRect();
}

QString DisplayedProgram::windowName(const QString &id) const
{
    return xdotool({QStringLiteral("getwindowname"), id});
}

bool DisplayedProgram::findMainWindow(int timeoutMs)
{
    const QString pid = QString::number(process.processId());
    return pollFor(
        [&] {
            const QStringList ids =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), pid})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            int largest = 0;
            for (const QString &id : ids) {
                const QRect rect = windowGeometry(id);
                if (rect.width() * rect.height() > largest) {
                    largest = rect.width() * rect.height();
                    window = id;
                    geometry = rect;
                }
            }
            return largest > 400 * 300;
        },
        timeoutMs);
}

QStringList DisplayedProgram::otherWindows() const
{
    QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"), QString::number(process.processId())})
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ids.removeAll(window);
    if (ids.isEmpty() || window.isEmpty())
        return ids;
    // Native windows inside the main window (a dock's QML view, shown again after the export's
    // cover) carry the program's id too, but are no dialog or menu.
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) "),
                                          QRegularExpression::MultilineOption);
    const QString tree = QString::fromUtf8(screen.run(
        QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), window}));
    for (auto match = child.globalMatch(tree); match.hasNext();)
        ids.removeAll(QString::number(match.next().captured(1).toULongLong(nullptr, 16)));
    return ids;
}

QString DisplayedProgram::waitForWindow(const QString &namePattern, int timeoutMs) const
{
    QString id;
    pollFor(
        [&] {
            id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), namePattern})
                     .section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

void DisplayedProgram::keysTo(const QString &id, const QStringList &keys) const
{
    xdotool(QStringList{QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                        QStringLiteral("key"), QStringLiteral("--clearmodifiers")} +
            keys);
}

void DisplayedProgram::typeTo(const QString &id, const QString &text) const
{
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("type"),
             QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void DisplayedProgram::focus() const
{
    // Without a window manager nobody answers the activation request and --sync would wait.
    if (screen.hasWindowManager())
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void DisplayedProgram::click(const QPoint &at) const
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

QString DisplayedProgram::standardError()
{
    errorSoFar += QString::fromUtf8(process.readAllStandardError());
    return errorSoFar;
}

bool DisplayedProgram::waitForExit(int timeoutMs)
{
    const bool ended =
        process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    standardError();
    return ended;
}
