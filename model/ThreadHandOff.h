#pragma once

// Qt is not instrumented for ThreadSanitizer, so a hand-over through its own locks (a queued
// signal, QThread::wait) is invisible to it and every later read of what the thread wrote would
// be reported as a race. These mark such a hand-over: the thread releases what it wrote, the
// receiver acquires it once Qt has delivered the signal or the wait has returned. Without
// ThreadSanitizer they are nothing.
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#include <memory>

extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
inline void handOffRelease(const void *object)
{
    __tsan_release(const_cast<void *>(object));
}
inline void handOffAcquire(const void *object)
{
    __tsan_acquire(const_cast<void *>(object));
}
// Qt still reads a thread object after run() has returned: announcing the end (finished) looks
// up its meta-object for the queued receivers, before wait() gives way. Called at the start of
// run(), this marks the hand-over from the receiver of that announcement connected last, so a
// thread that waits and then deletes the object acquires everything the run and Qt's reads did.
inline void handOffAfterFinished(QThread *thread)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        thread, &QThread::finished, thread,
        [thread, connection] {
            // Disconnecting reads the meta-object too: released after it.
            QObject::disconnect(*connection);
            handOffRelease(thread);
        },
        Qt::DirectConnection);
}
#else
inline void handOffRelease(const void *) {}
inline void handOffAcquire(const void *) {}
inline void handOffAfterFinished(QThread *) {}
#endif

// Releases an object when a thread's run ends, whichever way it returns.
class ReleasedAtEnd
{
public:
    explicit ReleasedAtEnd(const void *object) : object(object) {}
    ~ReleasedAtEnd() { handOffRelease(object); }
    ReleasedAtEnd(const ReleasedAtEnd &) = delete;
    ReleasedAtEnd &operator=(const ReleasedAtEnd &) = delete;

private:
    const void *object;
};
