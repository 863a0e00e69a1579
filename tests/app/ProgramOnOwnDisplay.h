#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

// The built program on an X server of its own with a window manager, driven with xdotool as a
// user drives it: dialogs are top-level windows that the manager activates, so typed keys reach
// them as they reach a user's. Everything started here ends with the object.
struct ProgramOnOwnDisplay
{
    ~ProgramOnOwnDisplay()
    {
        for (QProcess *process : {&program, &manager, &server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    static bool toolsPresent()
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return false;
        }
        return true;
    }

    // Polls, turning the event loop, until the condition holds or the time is up: the program is
    // another process, whose progress no signal of ours announces.
    static bool pollFor(const std::function<bool()> &condition, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    // Starts the server on a free display, the window manager on it, then the program with its
    // settings under `home`.
    bool start(const QString &executable, const QString &home, const QStringList &arguments)
    {
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1600x1200x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
            return false;
        if (!pollFor([&] { return server.canReadLine(); }, 20000))
            return false;
        const QByteArray number = server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(number);

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));

        manager.setProcessEnvironment(environment);
        manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!manager.waitForStarted(10000))
            return false;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        program.start(executable, arguments);
        return program.waitForStarted(20000);
    }

    // Runs xdotool on the display; its standard output, trimmed.
    QString xdotool(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return QString();
        }
        return QString::fromUtf8(process.readAllStandardOutput().trimmed());
    }

    // The id of a shown window of the program whose name matches, once there is one.
    QString waitForWindow(const QString &namePattern, int timeoutMs = 30000) const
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

    // How many windows of the program are shown, pop-ups too.
    int shownWindows() const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"), QString::number(program.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    }

    // The window's pixels as the X server shows them.
    QImage grabWindow(const QString &id) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("import"),
                      {QStringLiteral("-window"), id, QStringLiteral("png:-")});
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return QImage();
        }
        return QImage::fromData(process.readAllStandardOutput(), "PNG");
    }

    QString windowName(const QString &id) const
    {
        return xdotool({QStringLiteral("getwindowname"), id});
    }

    // Keys to the window, after the window manager made it the active one.
    void keys(const QString &window, const QStringList &keyNames) const
    {
        QStringList chain{QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                          QStringLiteral("key"), QStringLiteral("--clearmodifiers")};
        xdotool(chain + keyNames);
    }
    void type(const QString &window, const QString &text) const
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                 QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    QProcess server;
    QProcess manager;
    QProcess program;
    QString display;
    QProcessEnvironment environment;
};
