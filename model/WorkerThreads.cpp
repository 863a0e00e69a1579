#include "model/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> fixedCount{0};

int machineCores()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

} // namespace

namespace WorkerThreads {

int count()
{
    const int fixed = fixedCount.load(std::memory_order_relaxed);
    return fixed > 0 ? fixed : machineCores();
}

void setCount(int n)
{
    fixedCount.store(std::max(0, n), std::memory_order_relaxed);
}

void run(int tasks, int threads, const std::function<void(int)> &task)
{
    if (tasks <= 0)
        return;
    const int helpers = std::min(std::max(1, threads), tasks) - 1;
    if (helpers == 0) {
        for (int i = 0; i < tasks; ++i)
            task(i);
        return;
    }
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next.fetch_add(1); i < tasks; i = next.fetch_add(1))
            task(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(helpers));
    for (int i = 0; i < helpers; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();
}

} // namespace WorkerThreads
