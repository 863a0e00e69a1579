#pragma once

#include <sys/resource.h>

// CPU time of every thread of the process so far, user and system, in milliseconds. Beside the
// wall time of a split it tells the work the threads did from the waiting a loaded machine adds:
// the same CPU time on several threads as on one means the split adds no work.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
