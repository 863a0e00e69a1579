#pragma once

#include "model/DocumentGuard.h"
#include "model/GraphicsData.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QPainter;
struct StrokesRenderContext;

// The render thread: it turns the strokes groups of the installed document into engraving
// strokes, one pass per render request, and announces each pass through the hub ("Rendering",
// "Progress" 0..98, ("finished", 100), renderingFinished(false), updateWorkspace).
//
// THREAD-SAFETY: the object lives on the GUI thread; onStartRendering, _need_render_request and
// _on_break_render run there. run() and everything a pass does (prepareStrokes, renderNode and
// below) run on the render thread, inside a session of the document guard: the GUI thread holds
// the guard before it reads or changes the tree, a hold for an edit breaks the pass off at its
// next check (between groups, templates and strokes), and a group broken off keeps its dirty
// flags. _notify_progress runs on the render thread (a direct connection to the group being
// rendered) and never waits. The request state (armed flag, root, ignore-mask, dirty rectangle)
// is shared under requestMutex; the pass list, the overlapped set and the weights belong to the
// render thread. stop() ends the thread; the destructor calls it.
class StrokesGroupData;

class vStrokesProcessor : public QThread, public vxObjectAcceptor
{
    Q_OBJECT

public:
    explicit vStrokesProcessor(DocumentGuard &guard = DocumentGuard::instance());
    ~vStrokesProcessor() override;

    // Asks the thread to end, breaks a running pass off, wakes the thread and waits for it.
    // GUI thread; never while holding the document guard.
    void stop();

    // Builds the canvas vertex arrays of one template (render thread after a group's render,
    // GUI thread after a curve edit, inside a guard hold).
    void buildVertexArrays(const vxGraphics &templ);
    // Builds the arrays that templates of a group the pass did not render are missing.
    void restoreVertexArrays(StrokesGroupData &group);

    // prepareStrokes' visitor: collects the strokes groups and free meshes of the tree.
    bool visit(const vxGraphics &object) override;

    // One pass over `root` on the calling thread, inside a session the caller has entered, with
    // none of the hub's announcements: a batch renders a page per picture file this way. It uses
    // this object's pass state, so never call it on the object whose own thread runs. False when
    // the pass was broken off or there was no picture to render on.
    bool renderInSession(const vxGraphics &root, const vxGraphics &document,
                         DocumentGuard::Session &session);

    // Whether a pass is armed and not yet begun. Any thread.
    bool isArmed() const;
    // The number of passes ended since construction. Any thread.
    int passesDone() const { return finishedPasses.load(std::memory_order_acquire); }

signals:
    void renderingFinished();

public slots:
    void onStartRendering(bool ignoreMask);

private slots:
    void _on_break_render();
    void _need_render_request(const QRectF &rect);
    void _notify_progress(int progress);
    void prepareStrokes();

protected:
    void run() override;

private:
    // The request a pass works on, taken whole when the pass begins.
    struct Request
    {
        vxGraphics root;
        vxGraphics document;
        bool ignoreMask = false;
        bool maskReset = true;
        QRectF dirtyRect;
    };

    // Waits for an armed request; false when the thread is to end.
    bool waitForRequest();
    // Disarms and takes the armed request; false when none is armed.
    bool takeRequest(Request &request);
    void runPass(const Request &request, DocumentGuard::Session &session);
    bool renderNode(const vxGraphics &node, StrokesRenderContext &context, QPainter *painter);
    bool renderSection(const vxGraphics &section, StrokesRenderContext &context, QPainter *painter);
    bool renderGroup(const vxGraphics &group, StrokesRenderContext &context, QPainter *painter);

    DocumentGuard &guard;

    // Shared with the GUI thread, under requestMutex.
    mutable std::mutex requestMutex;
    std::condition_variable wake;
    bool renderRequested = false;
    Request pending;
    std::atomic<bool> exitRequested{false};

    // Render thread only. The pass list holds the groups during a pass alone: a handle kept
    // after it would keep a group that an edit removed meanwhile from being freed (the undo
    // steps free what only they hold). The groups redone for an overlap are remembered by
    // address and looked up in the next pass's list; one freed meanwhile is simply not found.
    QList<vxGraphics> passList;
    QSet<const GraphicsData *> overlappedSet;
    Request current;
    bool ignoreMaskPass = false;

    // Written by the render thread, read by _notify_progress on the same thread.
    std::atomic<int> doneWeight{0};
    std::atomic<int> totalWeight{0};
    int lastPercent = 0;
    std::atomic<int> finishedPasses{0};
    // False for the passes of renderInSession: the hub hears only of the render thread's passes.
    bool announcePasses = true;
    // A start request waits for a drag on the canvas to end (GUI thread).
    bool requestDeferred = false;
    // Held by the render thread around the tree render of a pass.
    std::mutex passMutex;
};
