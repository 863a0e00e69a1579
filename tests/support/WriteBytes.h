#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Fixtures of several test files write made-up files; compiled in one unit they share this one.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
