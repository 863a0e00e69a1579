#include "strokes/vStrokesProcessor.h"

#include "model/DocumentData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/PreviewedEdits.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokeVertexArrays.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace Invalidation;

namespace {

// While the preview thread paints, a pass does not begin; its flag is looked at again at this
// interval.
constexpr std::chrono::milliseconds IdlePoll(10);

// Makes every strokes group in the walked tree redo its continuity; a template stands for its
// group. Runs on the GUI thread over the selection.
class AllContinuity : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        vxGraphics considered = object;
        if (isTemplate(considered))
            considered = considered.as<GraphicsBaseData>()->parent();
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(considered)) {
            group->invalidate(ContinuityLevel);
            skipChildren = true;
        }
        return false;
    }
};

// The curves of a group that mask what is rendered after it: its own mask curves and the
// stroke-mask curves of its templates.
QList<vxGraphics> maskCurvesOf(const StrokesGroupData &group)
{
    return group.collectMaskCurves(vxGraphics());
}

bool hasNoVectorMask(const StrokesGroupData &group)
{
    return !group.hasCurves() &&
           StrokesTemplateData::otherMaskCurves(vxGraphics(const_cast<StrokesGroupData *>(&group)),
                                                vxGraphics())
               .isEmpty();
}

bool allTemplatesHaveStrokes(const StrokesGroupData &group)
{
    return !group.hasEmptyTemplate();
}

// A transform waiting on the model or on one of its children: the start request bakes it into
// the geometry before a pass reads it.
bool hasPendingTransform(const vxGraphics &model)
{
    auto *base = model.as<GraphicsBaseData>();
    if (!base->transform().isIdentity())
        return true;
    for (int i = 0; i < base->childCount(); ++i) {
        const vxGraphics child = base->childAt(i);
        if (child && !child.as<GraphicsBaseData>()->transform().isIdentity())
            return true;
    }
    return false;
}

} // namespace

vStrokesProcessor::vStrokesProcessor(DocumentGuard &documentGuard)
    : QThread(nullptr), guard(documentGuard)
{
    connect(hub(), SIGNAL(breakRender()), this, SLOT(_on_break_render()));
    connect(hub(), SIGNAL(needRenderRequest(QRectF)), this, SLOT(_need_render_request(QRectF)));
}

vStrokesProcessor::~vStrokesProcessor()
{
    stop();
}

void vStrokesProcessor::stop()
{
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        exitRequested.store(true, std::memory_order_release);
    }
    wake.notify_all();
    guard.requestBreak();
    guard.wakeWorkers();
    if (isRunning())
        wait();
    std::lock_guard<std::mutex> lock(requestMutex);
}

bool vStrokesProcessor::isArmed() const
{
    std::lock_guard<std::mutex> lock(requestMutex);
    return renderRequested;
}

// Requests (GUI thread) --------------------------------------------------------------------------

void vStrokesProcessor::onStartRendering(bool ignoreMask)
{
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        if (renderRequested)
            return; // the armed pass serves this request too; its ignore-mask is lost
    }
    vCanvasLink *link = hub()->canvasLink();
    // A change previewed but not committed (the transform frame) is in the same case until it
    // is committed or taken back.
    if ((link && link->isInteracting()) || hasPreviewedEdit()) {
        // A drag moves objects live and records the whole move as its undo step when it ends;
        // baking the pending move now would have that step move them a second time. The request
        // is served once the drag is over.
        if (!requestDeferred) {
            requestDeferred = true;
            QTimer::singleShot(20, this, [this, ignoreMask] {
                requestDeferred = false;
                onStartRendering(ignoreMask);
            });
        }
        return;
    }
    const vxGraphics document = link ? link->document() : vxGraphics();
    const vxGraphics model = link ? link->model() : DocumentData::model(document);

    bool pendingTransform = false;
    {
        DocumentGuard::Hold read(DocumentGuard::Read, guard);
        pendingTransform = model && hasPendingTransform(model);
    }
    if (pendingTransform) {
        // Baking a transform moves geometry a running pass may be reading: the pass breaks off
        // (its groups keep their flags) and the pass this request arms renders them.
        DocumentGuard::Hold edit(DocumentGuard::Edit, guard);
        auto *base = model.as<GraphicsBaseData>();
        base->setTransform(QTransform(base->transform()));
    }
    bool maskReset = true;
    {
        // Only flags change here: a running pass pauses at its next checkpoint meanwhile.
        DocumentGuard::Hold read(DocumentGuard::Read, guard);
        if (link && link->accumulateSelection() && !hub()->renderAllPending()) {
            if (const vxGraphics selection = link->selectionGroup(false)) {
                AllContinuity visitor;
                selection->accept(&visitor);
            }
            maskReset = false;
        }
    }
    StrokeVertexArrayStore::shared().clear();
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        pending.root = model;
        pending.document = document;
        pending.ignoreMask = ignoreMask;
        pending.maskReset = maskReset;
        renderRequested = true;
    }
    wake.notify_all();
    hub()->setRenderAllPending(false);
}

void vStrokesProcessor::_need_render_request(const QRectF &rect)
{
    std::lock_guard<std::mutex> lock(requestMutex);
    pending.dirtyRect = pending.dirtyRect.united(rect);
}

void vStrokesProcessor::_on_break_render()
{
    // The sender changes objects right after this call: the pass breaks off, and the tree stays
    // the GUI thread's until its event loop runs again.
    guard.holdUntilEventLoop(true);
}

// Progress (render thread) ------------------------------------------------------------------------

void vStrokesProcessor::_notify_progress(int progress)
{
    if (!announcePasses)
        return;
    const int total = totalWeight.load(std::memory_order_relaxed);
    int percent = 0;
    if (total > 0) {
        const double share =
            (double(progress) + doneWeight.load(std::memory_order_relaxed)) * 98.0 / total;
        percent = int(std::max(0.0, std::min(98.0, share)));
    }
    // Reports of a pass never go back, even when a pass reports a stage twice.
    percent = std::max(percent, lastPercent);
    lastPercent = percent;
    hub()->reportProgress(QStringLiteral("Progress"), percent);
}

// The thread -------------------------------------------------------------------------------------

bool vStrokesProcessor::waitForRequest()
{
    std::unique_lock<std::mutex> lock(requestMutex);
    wake.wait(lock, [this] { return exitRequested.load() || renderRequested; });
    // The preview thread raises its flag around each object it paints; it is looked at again
    // at this interval.
    while (!exitRequested.load() && hub()->previewPainting())
        wake.wait_for(lock, IdlePoll, [this] { return exitRequested.load(); });
    return !exitRequested.load();
}

bool vStrokesProcessor::takeRequest(Request &request)
{
    std::lock_guard<std::mutex> lock(requestMutex);
    if (!renderRequested)
        return false;
    renderRequested = false;
    request = pending;
    pending.dirtyRect = QRectF();
    return true;
}

void vStrokesProcessor::run()
{
    while (!exitRequested.load(std::memory_order_acquire)) {
        if (!waitForRequest())
            break;
        // A paint or an edit holds the tree: the pass begins once it is free and takes the
        // request as it stands then, so requests made meanwhile are served by this one pass.
        DocumentGuard::Session session(guard, &exitRequested);
        if (!session.enter())
            break;
        if (previewedEditShown()) {
            // Armed before the change was previewed: a pass now would bake the preview into the
            // objects, and the commit would apply it a second time. The request waits for the
            // commit or the cancel.
            session.leave();
            std::unique_lock<std::mutex> lock(requestMutex);
            wake.wait_for(lock, IdlePoll, [this] { return exitRequested.load(); });
            continue;
        }
        Request request;
        if (!takeRequest(request))
            continue;
        runPass(request, session);
        session.leave();
        current = Request();

        emit renderingFinished();
        hub()->reportProgress(QStringLiteral("finished"), 100);
        hub()->finishRendering(false);
        emit hub()->updateWorkspace();
        finishedPasses.fetch_add(1, std::memory_order_acq_rel);
    }
    // QThread::wait synchronises in code ThreadSanitizer cannot see; stop() takes this mutex
    // after it, which orders everything this thread did before whatever the caller does next.
    std::lock_guard<std::mutex> lock(requestMutex);
}

void vStrokesProcessor::runPass(const Request &request, DocumentGuard::Session &session)
{
    QElapsedTimer passTimer;
    passTimer.start();
    // Paired with the elapsed line at the end: a reader of the log tells a running pass from an
    // idle thread.
    qCDebug(lcRender) << "vStrokesProcessor::run() begins";
    current = request;
    // A document replaced since the request was armed is no longer ours to render.
    const vCanvasLink *link = hub()->canvasLink();
    if (link && current.document && link->document() != current.document)
        current.root.reset();

    prepareStrokes();
    lastPercent = 0;
    if (!passList.isEmpty() && announcePasses) {
        hub()->beginRendering(QStringLiteral("Rendering"));
        hub()->reportProgress(QStringLiteral("Rendering"), 1);
    }

    StrokesRenderContext context;
    context.guard = &session;
    context.pixelsPerPoint = std::max(1, int(DocumentData::pixelsPerPoint(current.document)));
    doneWeight.store(0, std::memory_order_relaxed);

    vxGraphics source;
    if (current.root)
        LrSectionData::sourcePict(current.root, source, true);
    if (source && !PictData::image(source).isNull()) {
        QElapsedTimer renderTimer;
        renderTimer.start();
        QImage passImage(PictData::image(source).size(), QImage::Format_ARGB32);
        passImage.fill(0xFFFFFFFFu);
        context.image = &passImage;
        context.ignoreMask = current.ignoreMask && !current.maskReset;
        ignoreMaskPass = current.ignoreMask;
        context.requestFlags = 63;
        QPainter painter(&passImage);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        {
            std::lock_guard<std::mutex> lock(passMutex);
            renderNode(current.root, context, &painter);
        }
        painter.end();
        qCDebug(lcRender) << "elapsed time[ms]:" << renderTimer.elapsed();
    } else {
        qWarning() << "Not found source pict!";
    }
    qCDebug(lcRender) << "vStrokesProcessor::run().elapsed: " << passTimer.elapsed();
    passList.clear();
}

bool vStrokesProcessor::renderInSession(const vxGraphics &root, const vxGraphics &document,
                                        DocumentGuard::Session &session)
{
    announcePasses = false;
    Request request;
    request.root = root;
    request.document = document;
    runPass(request, session);
    const bool whole = current.root && !session.cancelled();
    current = Request();
    return whole;
}

void vStrokesProcessor::prepareStrokes()
{
    passList.clear();
    if (current.root)
        current.root->accept(this);

    int total = 0;
    if (current.maskReset) {
        if (!overlappedSet.isEmpty()) {
            for (const vxGraphics &group : qAsConst(passList)) {
                if (overlappedSet.contains(group.data()))
                    StrokesGroupData::fromHandle(group)->invalidate(ContinuityLevel);
            }
        }
        overlappedSet.clear();
    }
    for (int i = passList.size() - 1; i >= 0; --i) {
        StrokesGroupData *g = StrokesGroupData::fromHandle(passList.at(i));
        if (!g)
            continue;
        const QRectF r = g->boundingRect();
        total += g->progressWeight();
        if (!g->needsRender() && !g->hasGlobalEdges())
            continue;
        const bool locked = GraphicsBaseData::isLockedInTree(passList.at(i));
        // The groups before it in the list are rendered after it and may be cut by it.
        for (int j = i - 1; j >= 0; --j) {
            StrokesGroupData *h = StrokesGroupData::fromHandle(passList.at(j));
            if (!h || !(h->mask_enabled || h->hasEdgedStrokes() || !maskCurvesOf(*h).isEmpty()))
                continue;
            const QRectF below = h->boundingRect();
            if (!below.intersects(r) && !below.intersects(current.dirtyRect))
                continue;
            if (!locked) {
                h->invalidate(EverythingLevel);
                overlappedSet.insert(passList.at(j).data());
            }
            h->maskDirty = true;
            h->rebuildDrawing = true;
            h->markChanged();
        }
    }
    totalWeight.store(total, std::memory_order_relaxed);
    current.dirtyRect = QRectF();
}

bool vStrokesProcessor::visit(const vxGraphics &object)
{
    if (object && (object->classId() & 0x4000u) && StrokesGroupData::fromHandle(object))
        passList.append(object);
    return false;
}

bool vStrokesProcessor::renderNode(const vxGraphics &node, StrokesRenderContext &context,
                                   QPainter *painter)
{
    // Before every object the GUI thread may read the tree (a paint) or end the pass (an edit).
    if (!context.checkpoint())
        return false;
    bool result = false;
    if (isSection(node))
        result = renderSection(node, context, painter);
    else if (StrokesGroupData::fromHandle(node))
        result = renderGroup(node, context, painter);
    emit hub()->renderingObjectDone(node ? node->ensureObjectId() : 0u);
    return result;
}

bool vStrokesProcessor::renderSection(const vxGraphics &section, StrokesRenderContext &context,
                                      QPainter *painter)
{
    const vxGraphics savedSampling = context.samplingPicture;
    vxGraphics sampling;
    LrSectionData::samplingPict(section, sampling);
    if (sampling != context.samplingPicture)
        context.samplingPicture = sampling;

    const QVector<vxGraphics> children = section.as<GraphicsGroupData>()->childList();
    const QList<vxGraphics> savedMasks = context.maskCurves;
    if (LrSectionData::hasVectorMask(section)) {
        const QVector<vxGraphics> &curves = LrSectionData::vectorMask(section)->curves();
        context.uniteMaskCurves(QList<vxGraphics>(curves.begin(), curves.end()));
    }

    const bool transparent = LrSectionData::isTransparent(section);
    bool result = false;
    if (transparent && painter && context.image) {
        // The section composes on an image of its own, which is then dropped.
        StrokesRenderContext copy(context);
        QImage sectionImage(context.image->size(), context.image->format());
        sectionImage.fill(0xFFFFFFFFu);
        copy.image = &sectionImage;
        QPainter copyPainter(&sectionImage);
        copyPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        for (int i = children.size() - 1; i >= 0 && !context.cancelled(); --i)
            result = renderNode(children.at(i), copy, &copyPainter) || result;
        const int had = context.edges.size();
        if (copy.edges.size() > had)
            context.edges += copy.edges.mid(had);
        copyPainter.end();
    } else {
        for (int i = children.size() - 1; i >= 0 && !context.cancelled(); --i)
            result = renderNode(children.at(i), context, painter) || result;
    }

    if (transparent)
        context.maskCurves = savedMasks;
    context.samplingPicture = savedSampling;
    return result;
}

bool vStrokesProcessor::renderGroup(const vxGraphics &group, StrokesRenderContext &context,
                                    QPainter *painter)
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    bool result = false;
    if (g->needsRender() || ignoreMaskPass) {
        // Direct: the percent is worked out on this thread, with the weight done so far.
        connect(&g->progress, SIGNAL(renderingProgress(int)), this, SLOT(_notify_progress(int)),
                Qt::DirectConnection);
        g->arraysBusy = true;
        g->rebuildDrawing = true;
        g->indexChildren();
        if (GraphicsBaseData::isLockedInTree(group) && allTemplatesHaveStrokes(*g)) {
            result = false; // a locked group keeps the strokes it has
        } else if ((g->is_transparent || !maskCurvesOf(*g).isEmpty()) && painter &&
                   context.image) {
            // Such a group is masked by nothing painted before it: it renders as on a white
            // page, which is what a pass without an image reads (no target covers anything).
            // The page itself is left as it is, not copied, whitened and drawn back for every
            // group.
            QImage *const page = context.image;
            context.image = nullptr;
            g->render(context);
            context.image = page;
            result = true;
        } else {
            g->render(context);
            result = true;
        }
        disconnect(&g->progress, SIGNAL(renderingProgress(int)), this, SLOT(_notify_progress(int)));
        // A group broken off keeps its flags and the arrays of its last whole render.
        if (!context.cancelled()) {
            for (const vxGraphics &child : g->childList()) {
                if (isTemplate(child))
                    buildVertexArrays(child);
            }
            // The group's icon is not made here: painting it took many times a colour edit's
            // whole pass. The layers panels, the picking of meshes by their picture, presets and
            // galleries make it when they ask for it.
        }
        g->arraysBusy = false;
    } else {
        restoreVertexArrays(*g);
    }
    doneWeight.fetch_add(g->progressWeight(), std::memory_order_relaxed);
    if (context.cancelled())
        return result;

    if (!g->is_transparent) {
        if (painter && g->mask_enabled && hasNoVectorMask(*g) && !g->maskMap.isNull()) {
            painter->setOpacity(1.0 - g->transsparency / 255.0);
            painter->drawImage(g->mask_map_rect.topLeft(), g->maskMap);
            painter->setOpacity(1.0);
        }
        const QList<vxGraphics> masks = maskCurvesOf(*g);
        if (!masks.isEmpty())
            context.uniteMaskCurves(masks);
    }
    for (const vxGraphics &child : g->childList()) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (t && t->is_edge && t->edge_global)
            context.edges += t->edgePieces;
    }
    return result;
}

void vStrokesProcessor::restoreVertexArrays(StrokesGroupData &group)
{
    // The start request emptied the store; a group this pass leaves as it is (an undo that put
    // back templates with their strokes, a request that changed nothing of it) draws the strokes
    // it holds, or the canvas would show none of them until the group is rendered again.
    const StrokeVertexArrayStore &store = StrokeVertexArrayStore::shared();
    for (const vxGraphics &child : group.childList()) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (!t || t->strokesCount() == 0 || store.contains(child->ensureObjectId()))
            continue;
        group.arraysBusy = true;
        buildVertexArrays(child);
        group.markChildRendered(child);
    }
    group.arraysBusy = false;
}

void vStrokesProcessor::buildVertexArrays(const vxGraphics &templ)
{
    StrokeVertexArrays::buildInto(StrokeVertexArrayStore::shared(), templ,
                                  StrokeVertexArrays::canvasPixelsPerMm());
}
