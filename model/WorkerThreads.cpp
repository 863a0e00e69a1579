#include "model/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<int> fixedCount{0};

int machineCores()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

// A loop a task opened for the threads of its run to share.
struct SharedLoop
{
    const std::function<void(int)> *body = nullptr;
    int items = 0;
    std::atomic<int> next{0};
    int inside = 0; // threads other than the owner at work in it (under the team's mutex)

    // Takes items until there are none left.
    void work()
    {
        for (int i = next.fetch_add(1); i < items; i = next.fetch_add(1))
            (*body)(i);
    }
    bool open() const { return next.load(std::memory_order_relaxed) < items; }
};

// The threads of one run with more than one thread. The owner of a loop waits, before its loop
// goes out of scope, until every other thread has left it.
struct Team
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SharedLoop *> loops;
    int tasksLeft = 0;

    void help()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            const auto found = std::find_if(loops.begin(), loops.end(),
                                            [](const SharedLoop *loop) { return loop->open(); });
            if (found != loops.end()) {
                SharedLoop *loop = *found;
                ++loop->inside;
                lock.unlock();
                loop->work();
                lock.lock();
                if (--loop->inside == 0)
                    changed.notify_all();
                continue;
            }
            // No loop can open once the last task has returned.
            if (tasksLeft == 0)
                return;
            changed.wait(lock);
        }
    }
};

thread_local Team *currentTeam = nullptr;

// Threads kept from run to run. Each thread allocates from a heap of its own (glibc's arenas),
// and what a task makes is freed by a later run of the same task: were that task on a new thread
// each time, the memory it freed would stay in the heap of a thread long gone, beside what the
// task makes anew, render after render. Kept threads, handed out in the same order, give a
// task the same heap each time.
class Pool
{
public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto &worker : workers)
                worker->stop = true;
        }
        for (const auto &worker : workers) {
            worker->wake.notify_all();
            worker->thread.join();
        }
    }

    // Runs job(0) on the calling thread and job(1) .. job(n) on n kept threads, the idle ones
    // first in the order they were made, and returns when all have returned.
    void run(int n, const std::function<void(int)> &job)
    {
        int left = n;
        std::condition_variable finished;
        std::unique_lock<std::mutex> lock(mutex);
        int given = 0;
        for (size_t i = 0; i <= workers.size() && given < n; ++i) {
            if (i == workers.size())
                workers.push_back(std::make_unique<Worker>(*this));
            Worker &worker = *workers[i];
            if (worker.busy)
                continue;
            worker.busy = true;
            const int index = ++given;
            worker.job = [&job, &left, &finished, &worker, index, this] {
                job(index);
                std::lock_guard<std::mutex> done(mutex);
                worker.busy = false;
                if (--left == 0)
                    finished.notify_all();
            };
            worker.wake.notify_all();
        }
        lock.unlock();
        job(0);
        lock.lock();
        finished.wait(lock, [&left] { return left == 0; });
    }

private:
    struct Worker
    {
        explicit Worker(Pool &pool) : thread([this, &pool] { pool.serve(*this); }) {}
        std::condition_variable wake;
        std::function<void()> job;
        bool busy = false;
        bool stop = false;
        // Last: the thread starts at construction and reads the members above.
        std::thread thread;
    };

    void serve(Worker &worker)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            worker.wake.wait(lock, [&worker] { return worker.job || worker.stop; });
            if (!worker.job)
                return;
            std::function<void()> job = std::move(worker.job);
            worker.job = nullptr;
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
};

Pool &pool()
{
    static Pool kept;
    return kept;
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

namespace {

void runOn(int tasks, int helpers, const std::function<void(int)> &task)
{
    if (helpers == 0) {
        for (int i = 0; i < tasks; ++i)
            task(i);
        return;
    }
    Team team;
    team.tasksLeft = tasks;
    // The first tasks go one to each thread, the same thread each run; the rest to whichever
    // thread is free first.
    std::atomic<int> next{helpers + 1};
    const auto work = [&](int thread) {
        Team *const outer = std::exchange(currentTeam, &team);
        for (int i = thread < tasks ? thread : next.fetch_add(1); i < tasks;
             i = next.fetch_add(1)) {
            task(i);
            std::lock_guard<std::mutex> lock(team.mutex);
            if (--team.tasksLeft == 0)
                team.changed.notify_all();
        }
        team.help();
        currentTeam = outer;
    };
    pool().run(helpers, work);
}

} // namespace

void run(int tasks, int threads, const std::function<void(int)> &task)
{
    if (tasks <= 0)
        return;
    runOn(tasks, std::min(std::max(1, threads), tasks) - 1, task);
}

void runHelped(int tasks, int threads, const std::function<void(int)> &task)
{
    if (tasks <= 0)
        return;
    runOn(tasks, std::max(1, threads) - 1, task);
}

void forEachShared(int items, const std::function<void(int)> &body)
{
    if (items <= 0)
        return;
    Team *const team = currentTeam;
    if (!team) {
        run(items, count(), body);
        return;
    }
    SharedLoop loop;
    loop.body = &body;
    loop.items = items;
    {
        std::lock_guard<std::mutex> lock(team->mutex);
        team->loops.push_back(&loop);
        team->changed.notify_all();
    }
    loop.work();
    std::unique_lock<std::mutex> lock(team->mutex);
    team->loops.erase(std::find(team->loops.begin(), team->loops.end(), &loop));
    team->changed.wait(lock, [&loop] { return loop.inside == 0; });
}

} // namespace WorkerThreads
