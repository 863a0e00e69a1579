#pragma once

// Qt is not instrumented for ThreadSanitizer, so a hand-over through its own locks (a queued
// signal, QThread::wait) is invisible to it and every later read of what the thread wrote would
// be reported as a race. These mark such a hand-over: the thread releases what it wrote, the
// receiver acquires it once Qt has delivered the signal or the wait has returned. Without
// ThreadSanitizer they are nothing.
#if defined(__SANITIZE_THREAD__)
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
#else
inline void handOffRelease(const void *) {}
inline void handOffAcquire(const void *) {}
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
