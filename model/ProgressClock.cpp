/*
 * Paces reports by one atomic holding the last report's steady-clock time.
 */
#include "model/ProgressClock.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <limits>

namespace {

// Half the minimum, so that now - last cannot overflow.
constexpr qint64 LongAgo = std::numeric_limits<qint64>::min() / 2;
std::atomic<qint64> lastReport{LongAgo};

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

namespace ProgressClock {

void restart()
{
    lastReport.store(LongAgo, std::memory_order_relaxed);
}

bool due(int intervalMs)
{
    const qint64 now = nowMs();
    qint64 last = lastReport.load(std::memory_order_relaxed);
    if (now - last <= intervalMs)
        return false;
    // Of several threads that read the same last time, one wins the exchange; the others get
    // false.
    return lastReport.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

} // namespace ProgressClock
