#pragma once

#include "tests/support/SanitizerTime.h"

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

// A bound on a wait for work the program does on its other threads (a render pass, a save) that
// tells a hang from a loaded machine. Beside other builds a pass takes several times its quiet
// wall time, so a fixed wall deadline fails a healthy pass; but a working pass keeps spending CPU
// time. The wait has expired when the process's other threads spent next to no CPU time over
// `stallMs` of wall (nothing works towards the end: a deadlock, a request never taken), or when
// the wait has lasted `limitMs` in all (work that never ends).
class HangBound
{
public:
    explicit HangBound(int stallMs = 30000, int limitMs = 240000)
        : stallMs(stallMs), limitMs(std::min(limitMs * SanitizerTimeFactor, 500000))
    {
        wall.start();
        windowCpu = othersCpuSeconds();
    }

    bool expired()
    {
        const qint64 now = wall.elapsed();
        if (now > limitMs)
            return true;
        if (now - windowStart < stallMs)
            return false;
        const double cpu = othersCpuSeconds();
        if (cpu - windowCpu < MinimumWorkSeconds)
            return true;
        windowStart = now;
        windowCpu = cpu;
        return false;
    }

private:
    // A thread that works gets far more than this out of 30 s even at a load of several times the
    // cores; Qt's and Mesa's idle threads spend far less.
    static constexpr double MinimumWorkSeconds = 0.25;

    static double seconds(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    // The waiting thread's own time is left out: its event loop polls while it waits.
    static double othersCpuSeconds()
    {
        return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID);
    }

    const int stallMs;
    const int limitMs;
    QElapsedTimer wall;
    qint64 windowStart = 0;
    double windowCpu = 0;
};
