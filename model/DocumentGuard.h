#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The one guard over the installed document tree, shared by the GUI thread and the worker
// threads that walk the tree (the render pass, the preview painter).
//
// THREAD-SAFETY: a worker walks the tree only inside a Session (enter .. leave); at most one
// worker is inside at a time. The GUI thread reads or changes the tree only while it holds the
// guard (hold .. release, or a Hold on the stack). A hold waits until no worker is inside and
// keeps every worker out until it is released; holds nest. With a break request (an edit) the
// worker inside gives up its pass at its next check; without one (a paint, a flag change) it
// only pauses at its next checkpoint and goes on once the GUI thread released the tree.
// Workers check cheaply between strokes (cancelled) and pause only between templates and groups
// (checkpoint), where they keep no reference into the objects a GUI hold may change.
//
// Holds are taken by one thread only (the GUI thread); the worker side may be used from any
// thread. Every wait is on a std::condition_variable, so ThreadSanitizer sees the ordering.
class DocumentGuard
{
public:
    // Never destroyed: workers may still leave while the process shuts down.
    static DocumentGuard &instance();

    DocumentGuard() = default;
    DocumentGuard(const DocumentGuard &) = delete;
    DocumentGuard &operator=(const DocumentGuard &) = delete;

    // GUI side ------------------------------------------------------------------------------

    // A worker inside breaks off at its next check; it does not wait for that.
    void requestBreak();
    // Waits until no worker is inside and keeps workers out until the matching release. With
    // breakWorker the worker inside is asked to break off its pass first.
    void hold(bool breakWorker);
    // As hold, but gives up after `timeoutMs` when the worker inside has not stepped out by then:
    // false, and nothing is held. For a paint that can show something else while a long step of
    // a pass keeps the tree (one template can take seconds without a checkpoint).
    bool tryHold(bool breakWorker, int timeoutMs);
    void release();
    // A hold that ends when the holding thread's event loop runs again: for code that announces
    // an edit (breakRender) and then changes objects in the same call.
    void holdUntilEventLoop(bool breakWorker);
    bool isHeld() const { return holdCount.load(std::memory_order_acquire) > 0; }
    // Wakes workers waiting in enter or checkpoint, so that they look at their quit flag.
    void wakeWorkers();

    enum HoldKind { Read, Edit };
    // A hold for the lifetime of the object.
    class Hold
    {
    public:
        explicit Hold(HoldKind kind = Edit, DocumentGuard &guard = DocumentGuard::instance())
            : owner(guard)
        {
            owner.hold(kind == Edit);
        }
        ~Hold() { owner.release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        DocumentGuard &owner;
    };

    // Worker side ---------------------------------------------------------------------------

    class Session
    {
    public:
        // quit, when given, ends every wait of the session (the worker's exit flag).
        explicit Session(DocumentGuard &guard = DocumentGuard::instance(),
                         const std::atomic<bool> *quit = nullptr);
        ~Session();
        Session(const Session &) = delete;
        Session &operator=(const Session &) = delete;

        // Waits until no GUI hold and no other worker is left; false when quit was raised.
        bool enter();
        void leave();
        bool inside() const { return isInside; }
        // Between groups and templates: pauses while the GUI thread holds the tree. False once
        // a break was requested after enter (it stays false), or quit was raised.
        bool checkpoint();
        // Between strokes: true once a break was requested after enter, or quit was raised.
        // Never waits; any thread may ask while the session is inside.
        bool cancelled() const;

    private:
        bool quitting() const { return quitFlag && quitFlag->load(std::memory_order_acquire); }

        DocumentGuard &owner;
        const std::atomic<bool> *quitFlag;
        quint64 serial = 0;
        bool isInside = false;
        // Atomic: the threads a render hands templates to look at it between their strokes.
        mutable std::atomic<bool> broken{false};
    };

private:
    std::mutex mutex;
    std::condition_variable changed;
    int holds = 0;                 // under mutex
    int workersInside = 0;         // under mutex
    std::atomic<int> holdCount{0}; // mirror of holds for the workers' cheap checks
    std::atomic<quint64> breakSerial{0};
};
