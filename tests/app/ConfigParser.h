#pragma once

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

// The user-interface store as another program reads the INI file Qt wrote: Python's configparser.

inline bool configParserAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

// The values of the keys of the [General] section, separated by blanks.
inline QString readByConfigParser(const QStringList &keys)
{
    QSettings("tessarin_config", "project_config").sync();
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                             .filePath(QStringLiteral("tessarin_config/project_config.conf"));
    QStringList arguments{
        QStringLiteral("-c"),
        QStringLiteral("import configparser, sys\n"
                       "c = configparser.ConfigParser()\n"
                       "c.read(sys.argv[1])\n"
                       "print(' '.join(c['General'][k] for k in sys.argv[2:]))\n"),
        file};
    arguments += keys;
    QProcess python;
    python.start(QStringLiteral("python3"), arguments);
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}
