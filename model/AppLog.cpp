#include "model/AppLog.h"

#include "model/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// The readers of project files report from their own threads; lines must not interleave.
QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void appendLog(const QString &text)
{
    qCDebug(lcLog).noquote() << text;

    QMutexLocker locker(&logMutex());
    // The install folder is not writable for the user, so the log lives in the per-user data
    // folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QFile file(QDir(folder).filePath(QStringLiteral("log.txt")));
    // Binary mode: the line end is written as CR LF on every platform.
    if (!file.open(QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream << text << "\r\n";
    stream.flush();
    file.close();
}
