// A hold with a bound: the canvas's frame while a pass keeps the tree takes the tree only when the
// pass lets go of it soon, and draws without it otherwise.

#include "model/DocumentGuard.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A worker inside the guard that steps through checkpoints only once `stepping` is raised, and
// records whether it ever found the tree held.
struct Worker
{
    explicit Worker(DocumentGuard &guard) : guard(guard)
    {
        thread = std::thread([this] {
            DocumentGuard::Session session(this->guard);
            session.enter();
            inside.store(true);
            while (!quit.load()) {
                if (stepping.load()) {
                    const bool held = this->guard.isHeld();
                    session.checkpoint();
                    pausedForAHold = pausedForAHold.load() || held;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            session.leave();
        });
        while (!inside.load())
            std::this_thread::yield();
    }
    ~Worker() { stop(); }
    void stop()
    {
        quit.store(true);
        if (thread.joinable())
            thread.join();
    }

    DocumentGuard &guard;
    std::thread thread;
    std::atomic<bool> inside{false};
    std::atomic<bool> stepping{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> pausedForAHold{false};
};

} // namespace

TEST(DocumentGuardTryHold, WithoutAWorkerInsideTheHoldIsTakenAtOnce)
{
    DocumentGuard guard;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(guard.tryHold(false, 5000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(guard.isHeld());
    guard.release();
    EXPECT_FALSE(guard.isHeld());
}

TEST(DocumentGuardTryHold, AWorkerThatKeepsTheTreePastTheBoundLeavesNothingHeld)
{
    DocumentGuard guard;
    Worker worker(guard);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(guard.tryHold(false, 60));
    EXPECT_GE(timer.elapsed(), 50);
    EXPECT_FALSE(guard.isHeld());

    // Its next checkpoints find nothing to pause for, and a plain hold still waits for one.
    worker.stepping.store(true);
    guard.hold(false);
    EXPECT_TRUE(guard.isHeld());
    guard.release();
    worker.stop();
}

TEST(DocumentGuardTryHold, AWorkerThatReachesACheckpointWithinTheBoundPausesForTheHold)
{
    DocumentGuard guard;
    Worker worker(guard);
    std::thread stepper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        worker.stepping.store(true);
    });
    const bool held = guard.tryHold(false, 20000);
    stepper.join();
    ASSERT_TRUE(held);
    EXPECT_TRUE(guard.isHeld());
    guard.release();
    worker.stop();
    EXPECT_TRUE(worker.pausedForAHold.load());
}
