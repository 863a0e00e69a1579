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

// The values of keys of the [General] section of a store file below XDG_CONFIG_HOME, as Python
// reads them, separated by blanks; "-" for a key that is absent. Every store is synced first.
inline QString readIni(const QString &file, const QStringList &keys)
{
    for (const char *application : {"", "project_config", "actions"})
        QSettings("tessarin_config", QLatin1String(application)).sync();
    const QString path = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(file);
    QStringList arguments{
        QStringLiteral("-c"),
        QStringLiteral("import configparser, sys\n"
                       "c = configparser.ConfigParser(interpolation=None)\n"
                       "c.read(sys.argv[1])\n"
                       "g = c['General'] if c.has_section('General') else {}\n"
                       "print(' '.join(g.get(k, '-') for k in sys.argv[2:]))\n"),
        path};
    arguments += keys;
    QProcess python;
    python.start(QStringLiteral("python3"), arguments);
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// The values of the keys of the user-interface store's [General] section, separated by blanks.
inline QString readByConfigParser(const QStringList &keys)
{
    return readIni(QStringLiteral("tessarin_config/project_config.conf"), keys);
}
