#include "model/DocumentGuard.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

DocumentGuard &DocumentGuard::instance()
{
    static DocumentGuard *const guard = new DocumentGuard;
    return *guard;
}

void DocumentGuard::requestBreak()
{
    breakSerial.fetch_add(1, std::memory_order_acq_rel);
}

void DocumentGuard::hold(bool breakWorker)
{
    if (breakWorker)
        requestBreak();
    std::unique_lock<std::mutex> lock(mutex);
    ++holds;
    holdCount.store(holds, std::memory_order_release);
    changed.wait(lock, [this] { return workersInside == 0; });
}

bool DocumentGuard::tryHold(bool breakWorker, int timeoutMs)
{
    if (breakWorker)
        requestBreak();
    std::unique_lock<std::mutex> lock(mutex);
    ++holds;
    holdCount.store(holds, std::memory_order_release);
    if (changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                         [this] { return workersInside == 0; }))
        return true;
    // Withdrawn: a worker that stepped out at a checkpoint meanwhile waits for holds to reach
    // zero, and is woken to go on.
    --holds;
    holdCount.store(holds, std::memory_order_release);
    if (holds == 0)
        changed.notify_all();
    return false;
}

void DocumentGuard::release()
{
    std::lock_guard<std::mutex> lock(mutex);
    Q_ASSERT(holds > 0);
    if (holds > 0)
        --holds;
    holdCount.store(holds, std::memory_order_release);
    if (holds == 0)
        changed.notify_all();
}

void DocumentGuard::holdUntilEventLoop(bool breakWorker)
{
    hold(breakWorker);
    // A zero timer fires once control is back in the event loop of this thread; without one
    // (no application object) nobody could release it later, so the hold ends at once.
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher())
        QTimer::singleShot(0, [this] { release(); });
    else
        release();
}

void DocumentGuard::wakeWorkers()
{
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
}

// Session ----------------------------------------------------------------------------------------

DocumentGuard::Session::Session(DocumentGuard &guard, const std::atomic<bool> *quit)
    : owner(guard), quitFlag(quit)
{}

DocumentGuard::Session::~Session()
{
    if (isInside)
        leave();
}

bool DocumentGuard::Session::enter()
{
    if (isInside)
        return true;
    std::unique_lock<std::mutex> lock(owner.mutex);
    owner.changed.wait(
        lock, [this] { return quitting() || (owner.holds == 0 && owner.workersInside == 0); });
    if (quitting())
        return false;
    ++owner.workersInside;
    isInside = true;
    broken.store(false, std::memory_order_relaxed);
    serial = owner.breakSerial.load(std::memory_order_acquire);
    return true;
}

void DocumentGuard::Session::leave()
{
    if (!isInside)
        return;
    std::lock_guard<std::mutex> lock(owner.mutex);
    --owner.workersInside;
    isInside = false;
    owner.changed.notify_all();
}

bool DocumentGuard::Session::cancelled() const
{
    if (broken.load(std::memory_order_relaxed))
        return true;
    if (quitting() || owner.breakSerial.load(std::memory_order_acquire) != serial) {
        broken.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool DocumentGuard::Session::checkpoint()
{
    if (cancelled())
        return false;
    if (!isInside || owner.holdCount.load(std::memory_order_acquire) == 0)
        return true;

    // A GUI hold waits for this worker: step out of the tree until it is released.
    std::unique_lock<std::mutex> lock(owner.mutex);
    --owner.workersInside;
    owner.changed.notify_all();
    owner.changed.wait(
        lock, [this] { return quitting() || (owner.holds == 0 && owner.workersInside == 0); });
    if (quitting()) {
        // Shutting down: the holder waits for this thread to end and touches nothing meanwhile.
        isInside = false;
        return false;
    }
    // Inside again even when broken: the caller unwinds and leaves as usual.
    ++owner.workersInside;
    lock.unlock();
    return !cancelled();
}
