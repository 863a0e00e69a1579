#pragma once

#include <QByteArray>
#include <QFile>

// Resident memory of the benchmark process from Linux's /proc, in kilobytes (-1 when it cannot
// be read): the memory a step adds is its peak after a reset of the peak, less what was resident
// before the step.
namespace BenchMemory {

inline qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

inline qint64 peakResidentKilobytes()
{
    return statusKilobytes("VmHWM:");
}

// The peak starts again from what is resident now (writing 5 to clear_refs); false when the
// kernel refuses.
inline bool resetPeakResident()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    return reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
}

} // namespace BenchMemory
