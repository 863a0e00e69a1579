// Loops shared by the threads of a run: every item once, the idle threads of the run at work in a
// loop one task opened, and never more threads than the run was given.

#include "model/WorkerThreads.h"
#include "tests/support/WorkerThreadCount.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Threads seen inside a loop's body, and the most at once.
struct Attendance
{
    void enter()
    {
        const int now = inside.fetch_add(1) + 1;
        for (int most = mostAtOnce.load();
             now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
        }
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
    }
    void leave() { inside.fetch_sub(1); }
    size_t distinct()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads.size();
    }

    std::atomic<int> inside{0};
    std::atomic<int> mostAtOnce{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

// Spins a little, so that a loop lasts long enough for the other threads to come in.
void busy()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < 200000) {
    }
}

// Waits, boundedly, until `threads` threads are inside at once.
void meet(const Attendance &attendance, int threads)
{
    QElapsedTimer bound;
    bound.start();
    while (attendance.mostAtOnce.load() < threads && bound.elapsed() < 10000)
        std::this_thread::yield();
}

// One long task opens a loop while the run's other tasks are short: the threads done with theirs
// take items of the loop, each item runs once, and no more threads than the run's are ever in it.
// A plain run has no more threads than tasks; a helped one has all it was given.
TEST(WorkerThreads, IdleThreadsOfARunJoinALoopOneTaskOpened)
{
    const struct
    {
        int runThreads;
        int tasks;
        bool helped;
    } cases[] = {{4, 3, false}, {4, 6, false}, {3, 2, false}, {2, 2, false},
                 {4, 3, true},  {4, 1, true},  {3, 5, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.runThreads << " threads, " << c.tasks << " tasks"
                                        << (c.helped ? ", helped" : ""));
        const int threads = c.helped ? c.runThreads : std::min(c.runThreads, c.tasks);
        constexpr int Items = 200;
        std::vector<std::atomic<int>> runs(Items);
        Attendance attendance;
        std::atomic<int> tasksRun{0};
        const auto run = c.helped ? WorkerThreads::runHelped : WorkerThreads::run;
        run(c.tasks, c.runThreads, [&](int task) {
            tasksRun.fetch_add(1);
            if (task != 0)
                return;
            WorkerThreads::forEachShared(Items, [&](int item) {
                attendance.enter();
                meet(attendance, threads);
                runs[size_t(item)].fetch_add(1);
                attendance.leave();
            });
        });
        EXPECT_EQ(tasksRun.load(), c.tasks);
        for (int i = 0; i < Items; ++i)
            ASSERT_EQ(runs[size_t(i)].load(), 1) << "item " << i;
        EXPECT_EQ(attendance.mostAtOnce.load(), threads);
        EXPECT_EQ(attendance.distinct(), size_t(threads));
    }
}

// Outside any run a loop splits on the threads the count allows; with one it stays on the caller.
TEST(WorkerThreads, ALoopOutsideARunTakesTheCountOfThreads)
{
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        WorkerThreadCount threads(count);
        constexpr int Items = 120;
        std::vector<std::atomic<int>> runs(Items);
        Attendance attendance;
        WorkerThreads::forEachShared(Items, [&](int item) {
            attendance.enter();
            meet(attendance, count);
            runs[size_t(item)].fetch_add(1);
            attendance.leave();
        });
        for (int i = 0; i < Items; ++i)
            ASSERT_EQ(runs[size_t(i)].load(), 1) << "item " << i;
        EXPECT_EQ(attendance.mostAtOnce.load(), count);
        if (count == 1) {
            EXPECT_EQ(attendance.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// Two tasks open loops at the same time: each loop's items run once and each owner returns only
// when its own loop is done, whoever helped.
TEST(WorkerThreads, LoopsOfTwoTasksEachFinishBeforeTheirOwnerGoesOn)
{
    constexpr int Items = 150;
    std::vector<std::atomic<int>> runs(2 * Items);
    std::atomic<int> finishedBeforeReturn{0};
    WorkerThreads::run(2, 4, [&](int task) {
        WorkerThreads::forEachShared(Items, [&](int item) {
            busy();
            runs[size_t(task * Items + item)].fetch_add(1);
        });
        int done = 0;
        for (int i = 0; i < Items; ++i)
            done += runs[size_t(task * Items + i)].load();
        if (done == Items)
            finishedBeforeReturn.fetch_add(1);
    });
    for (int i = 0; i < 2 * Items; ++i)
        ASSERT_EQ(runs[size_t(i)].load(), 1) << "item " << i;
    EXPECT_EQ(finishedBeforeReturn.load(), 2);
}

// A run hands its first tasks to the same threads every time (a task run again allocates from
// the same heap), the first to the caller; tasks beyond the threads still run once each.
TEST(WorkerThreads, EachFirstTaskRunsOnTheSameThreadRunAfterRun)
{
    for (int tasks : {3, 7}) {
        SCOPED_TRACE(tasks);
        constexpr int Threads = 3;
        std::vector<std::thread::id> first(static_cast<size_t>(tasks));
        for (int round = 0; round < 4; ++round) {
            std::vector<std::thread::id> ran(static_cast<size_t>(tasks));
            std::vector<std::atomic<int>> runs(static_cast<size_t>(tasks));
            WorkerThreads::run(tasks, Threads, [&](int task) {
                busy();
                ran[size_t(task)] = std::this_thread::get_id();
                runs[size_t(task)].fetch_add(1);
            });
            for (int t = 0; t < tasks; ++t)
                ASSERT_EQ(runs[size_t(t)].load(), 1) << "task " << t;
            EXPECT_EQ(ran[0], std::this_thread::get_id());
            EXPECT_EQ(std::set<std::thread::id>(ran.begin(), ran.begin() + Threads).size(),
                      size_t(Threads));
            if (round == 0)
                first = ran;
            for (int t = 0; t < Threads; ++t)
                EXPECT_EQ(ran[size_t(t)], first[size_t(t)]) << "round " << round << " task " << t;
        }
    }
}

// A task may start a run of its own (a pass that splits its picture in bands inside a template
// rendered beside others): the inner run takes threads the outer one does not hold, and both
// finish with every task run once.
TEST(WorkerThreads, ARunInsideATaskHasThreadsOfItsOwn)
{
    constexpr int Outer = 3;
    constexpr int Inner = 5;
    std::vector<std::atomic<int>> runs(Outer * Inner);
    Attendance attendance;
    WorkerThreads::run(Outer, Outer, [&](int task) {
        WorkerThreads::run(Inner, 2, [&](int inner) {
            attendance.enter();
            busy();
            runs[size_t(task * Inner + inner)].fetch_add(1);
            attendance.leave();
        });
    });
    for (int i = 0; i < Outer * Inner; ++i)
        ASSERT_EQ(runs[size_t(i)].load(), 1) << "task " << i;
    // Three outer threads, each with a thread of its inner run beside it.
    EXPECT_GE(attendance.distinct(), size_t(Outer + 1));
}

} // namespace
