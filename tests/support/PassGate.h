#pragma once

#include "model/DocumentGuard.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Lets a test hold a pass inside a template: the render thread stops at the gate until the test
// opens it, or until the pass is to break off.
class Gate
{
public:
    void pass(const StrokesRenderContext &context)
    {
        std::unique_lock<std::mutex> lock(mutex);
        reached = true;
        changed.notify_all();
        while (!open && !context.cancelled())
            changed.wait_for(lock, std::chrono::milliseconds(1));
        reached = false;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void waitReached()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return reached; });
    }
    bool isInside()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reached;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
};

// The gate opens once the GUI thread waits for the pass to step out of the tree: the pass then
// reaches its next checkpoint, where it pauses for the GUI thread.
inline std::thread openWhenHeld(Gate &gate)
{
    return std::thread([&gate] {
        while (!DocumentGuard::instance().isHeld())
            std::this_thread::yield();
        gate.openGate();
    });
}

// A linear template that keeps a pass inside it at its gate until the gate opens or the pass is
// broken off, and counts the passes that left it broken. Without a gate it is a plain one.
class PassHoldingLinear : public LinearStrokesTemplateData
{
public:
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        if (gate) {
            gate->pass(context);
            if (context.cancelled())
                brokenOff.fetch_add(1);
        }
        LinearStrokesTemplateData::applyThickness(context, strokes);
    }
    Gate *gate = nullptr;
    std::atomic<int> brokenOff{0};
};

// A pass that keeps the tree from its construction until leave(), or ten seconds at most, so
// that a GUI-thread call that waits for it ends the test rather than hanging it. isInside()
// read right after the call says whether the call answered without waiting.
class TreeKeptByAPass
{
public:
    TreeKeptByAPass()
        : pass([this] {
              DocumentGuard::Session session;
              if (!session.enter())
                  return;
              inside = true;
              for (int i = 0; i < 1000 && !leaving.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              inside = false;
              session.leave();
          })
    {
        while (!inside.load())
            std::this_thread::yield();
    }
    ~TreeKeptByAPass() { leave(); }
    TreeKeptByAPass(const TreeKeptByAPass &) = delete;
    TreeKeptByAPass &operator=(const TreeKeptByAPass &) = delete;

    bool isInside() const { return inside.load(); }
    void leave()
    {
        leaving = true;
        if (pass.joinable())
            pass.join();
    }

private:
    std::atomic<bool> inside{false};
    std::atomic<bool> leaving{false};
    std::thread pass;
};
