// Painting of the canvas: the page background, the source picture, the model in a content pass
// and an overlay pass, the controls and the render progress bar, all with the fixed-function
// pipeline through the objects' own draw operations.

#include "canvas/CanvasFrameCache.h"
#include "canvas/CanvasGL.h"
#include "canvas/CanvasLiveMove.h"
#include "canvas/vGLWidget.h"

#include "model/ClassFamilies.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/DrawParts.h"
#include "model/DrawSplit.h"
#include "model/GraphicsGroupData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesGroupData.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>

namespace {

// Stops at the first selected strokes template of the walked tree.
class TemplateSelectionFinder : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        if (object && object->selected && hasBits(object, 0x01001100u)) {
            found = true;
            return true;
        }
        return false;
    }
    bool found = false;
};

// Counts the painter on the canvas while it lives; the worker threads read the count.
class PainterMark
{
public:
    explicit PainterMark(std::atomic<int> &count) : counter(count) { counter.fetch_add(1); }
    ~PainterMark() { counter.fetch_sub(1); }

private:
    std::atomic<int> &counter;
};

// A canvas's live move: its objects, their picture, the device transforms they had when it was
// drawn and whether it held all of them.
struct LiveMoveState
{
    QList<TGraphicsBase> objects;
    std::unique_ptr<CanvasFrameCache> picture;
    QVector<QTransform> drawnAt;
    bool whole = false;
    int builds = 0;
    // Whether the last frame of the move showed the picture, carried by `shownDelta` under the
    // view `shownView`: after the release it stands in for the objects until the whole frame is
    // drawn again.
    bool pictureShown = false;
    QTransform shownDelta;
    QTransform shownView;
};

std::unordered_map<const vGLWidget *, LiveMoveState> &liveMoves()
{
    static std::unordered_map<const vGLWidget *, LiveMoveState> states;
    return states;
}

LiveMoveState *liveMoveOf(const vGLWidget *canvas)
{
    auto found = liveMoves().find(canvas);
    return found == liveMoves().end() ? nullptr : &found->second;
}

// The live move's objects as they stand in the tree drawn from `root`; false when none is drawn.
bool splitForLiveMove(const vxGraphics &root, const QList<TGraphicsBase> &objects, DrawSplit &split)
{
    if (!root)
        return false;
    // A holder must draw its children one by one through the plain group drawing: a strokes
    // group or a mesh draws them its own way, so that a moving object inside one moves it whole.
    const auto honoursSplit = [](const vxGraphics &object) {
        return groupOf(object) && !StrokesGroupData::fromHandle(object) &&
               !dynamic_cast<DocumentData *>(object.data());
    };
    for (const vxGraphics &object : objects) {
        if (!object)
            continue;
        QVector<vxGraphics> chain; // the object's ancestors up to the drawn root
        bool underRoot = object == root;
        for (vxGraphics p = object.as<GraphicsBaseData>()->parent(); p && !underRoot;
             p = p.as<GraphicsBaseData>()->parent()) {
            chain.append(p);
            underRoot = p == root;
        }
        if (!underRoot)
            continue; // not drawn by the content
        vxGraphics moving = object;
        int firstHolder = 0;
        for (int i = chain.size() - 1; i >= 0; --i) {
            if (!honoursSplit(chain.at(i))) {
                moving = chain.at(i);
                firstHolder = i + 1;
                break;
            }
        }
        if (!split.moving.contains(moving.data()))
            split.moving.append(moving.data());
        for (int i = firstHolder; i < chain.size(); ++i) {
            if (!split.holders.contains(chain.at(i).data()))
                split.holders.append(chain.at(i).data());
        }
    }
    return !split.moving.isEmpty();
}

// The moving objects' transforms from their own coordinates to device pixels, as the content
// draws them (the root with its own transform under the view), and their extents there.
void movingDeviceTransforms(const vxGraphics &root, const DrawSplit &split, const QTransform &view,
                            int ratio, QVector<QTransform> &transforms, QVector<QRectF> &extents)
{
    const QTransform below =
        root.as<GraphicsBaseData>()->transform() * view * QTransform::fromScale(ratio, ratio);
    transforms.clear();
    extents.clear();
    for (const GraphicsData *object : split.moving) {
        const auto *base = static_cast<const GraphicsBaseData *>(object);
        const QTransform own = object == root.data() ? QTransform() : base->transformUpTo(root);
        transforms.append(own * below);
        extents.append(transforms.last().mapRect(base->boundingRect()));
    }
}

// Two moves of device pixels that agree to a thousandth of a pixel across a large widget.
bool sameMove(const QTransform &a, const QTransform &b)
{
    const double linear[] = {a.m11() - b.m11(), a.m12() - b.m12(), a.m21() - b.m21(),
                             a.m22() - b.m22(), a.m33() - b.m33()};
    for (double d : linear) {
        if (!(std::abs(d) <= 1e-7))
            return false;
    }
    const double perspective[] = {a.m13() - b.m13(), a.m23() - b.m23()};
    for (double d : perspective) {
        if (!(std::abs(d) <= 1e-10))
            return false;
    }
    return std::abs(a.dx() - b.dx()) <= 1e-3 && std::abs(a.dy() - b.dy()) <= 1e-3;
}

// Readies the picture of the moving objects, drawn by `draw` when the one kept cannot serve;
// false when they must be drawn anew instead. `delta` carries the picture's device pixels to
// where the objects now are.
bool readyMovingPicture(LiveMoveState &live, const QTransform &view, const QSize &deviceSize,
                        int ratio, unsigned widgetFramebuffer, quint64 key, bool listsPending,
                        const QVector<QTransform> &now, const QVector<QRectF> &extents,
                        const CanvasFrameCache::Content &draw,
                        const std::function<quint64(bool &)> &keyAfter, QTransform &delta)
{
    if (!live.picture)
        live.picture = std::make_unique<CanvasFrameCache>();
    CanvasFrameCache &picture = *live.picture;
    const QTransform drawnView = picture.view();
    const bool sameScale = view.m11() == drawnView.m11() && view.m12() == drawnView.m12() &&
                           view.m21() == drawnView.m21() && view.m22() == drawnView.m22();
    if (!listsPending && picture.isBuilt() && picture.key() == key && sameScale &&
        picture.ratio() == ratio && live.drawnAt.size() == now.size()) {
        if (!live.whole)
            return false;
        // One move for all of them, or the picture cannot show them.
        for (int i = 0; i < now.size(); ++i) {
            bool invertible = false;
            const QTransform d = live.drawnAt.at(i).inverted(&invertible) * now.at(i);
            if (!invertible)
                return false;
            if (i == 0)
                delta = d;
            else if (!sameMove(d, delta))
                return false;
        }
        return true;
    }

    if (!picture.build(view, deviceSize, ratio, widgetFramebuffer, draw, true))
        return false;
    ++live.builds;
    bool pending = false;
    picture.setKey(keyAfter(pending));
    if (pending)
        picture.invalidate();
    live.drawnAt = now;
    // The picture holds only what lay inside its texture: objects reaching out of it are drawn
    // anew at every step.
    const QRectF covered(picture.coveredRect());
    live.whole = true;
    for (const QRectF &extent : extents)
        live.whole = live.whole && (extent.isEmpty() || covered.contains(extent));
    delta = QTransform();
    return live.whole;
}

// A painter on a cache's framebuffer, set up as the canvas draws: antialiased, the view shifted
// into the cache, and GL's projection in the cache's pixels for the strokes drawn natively.
void beginCachePainting(QPainter &painter, const QTransform &shiftedView, const QSize &pixels)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(shiftedView);
    painter.beginNativePainting();
    CanvasGL::setPixelProjection(pixels.width(), pixels.height());
    painter.endNativePainting();
}

} // namespace

void vGLWidget::initializeGL()
{
    initializeOpenGLFunctions();
    altHeld = false;
    rendering = false;
    anchor = QPointF(0, 0);
    anchorFactor = 1.0;
    connectHub();
    setContextMenuPolicy(Qt::DefaultContextMenu);
    resetInputState();
    // Every mouse and key event of the application passes the canvas's dispatch.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);

    QString error;
    if (!CanvasGL::initGlew(&error))
        qWarning() << "GLEW:" << error;
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    CanvasGL::lineWidthLimits(lineWidthMinimum, lineWidthGranularity);

    // The cache's framebuffers belong to this context: they go with it (the widget moved to
    // another window makes a new one), and the next frame makes them in the new one.
    frameCache->invalidate();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &vGLWidget::releaseFrameCache,
            Qt::DirectConnection);
}

void vGLWidget::connectHub()
{
    // A context made again (the widget moved to another window) initialises again.
    if (hubConnected)
        return;
    hubConnected = true;
    vEnvironment *h = hub();
    connect(h, &vEnvironment::selectionChangedDetails, this, &vGLWidget::_selection_changed);
    connect(h, &vEnvironment::updateWorkspace, this, &vGLWidget::_update_workspace);
    connect(h, &vEnvironment::renderingBegin, this, &vGLWidget::_render_started);
    connect(h, &vEnvironment::renderingProgress, this, &vGLWidget::_render_progress);
    connect(h, &vEnvironment::unselectAll, this, qOverload<bool>(&vGLWidget::unselectAll));
    connect(h, &vEnvironment::setSelectedRequest, this, &vGLWidget::setSelected);
    connect(h, &vEnvironment::selectionChangedDetailsRequest, this,
            &vGLWidget::_selection_changed_details_request);
    connect(h, &vEnvironment::setActiveLayerRequest, this, &vGLWidget::setActiveLayer);
    connect(h, &vEnvironment::measurementChanged, this, &vGLWidget::_measurement_changed);
    connect(h, &vEnvironment::setHasChanges, this, &vGLWidget::_set_has_changes);
    connect(h, &vEnvironment::preferencesChanged, this,
            [this] { selectionColour = selectionColor(); });
}

void vGLWidget::drawTransformed(const vxGraphics &object, const QTransform &transform,
                                DrawContext &context)
{
    QPainter *painter = context.painter;
    const QTransform saved = painter->transform();
    painter->setTransform(transform, true);
    object.as<GraphicsBaseData>()->draw(context);
    painter->setTransform(saved);
}

bool vGLWidget::renderNow()
{
    if (!isValid())
        return false;
    makeCurrent();
    paintGL();
    doneCurrent();
    return true;
}

void vGLWidget::setFrameCacheEnabled(bool on)
{
    if (frameCacheOn == on)
        return;
    frameCacheOn = on;
    if (!on)
        frameCache->invalidate();
    update();
}

void vGLWidget::releaseFrameCache()
{
    if (!frameCache || !context())
        return;
    makeCurrent();
    frameCache->release();
    if (LiveMoveState *live = liveMoveOf(this); live && live->picture)
        live->picture->release();
    doneCurrent();
}

namespace CanvasLiveMove {

void begin(vGLWidget *canvas, const QList<TGraphicsBase> &objects)
{
    if (!canvas)
        return;
    LiveMoveState &live = liveMoves()[canvas];
    live.objects = objects;
    live.drawnAt.clear();
    live.pictureShown = false;
    if (live.picture)
        live.picture->invalidate();
}

void end(vGLWidget *canvas)
{
    LiveMoveState *live = liveMoveOf(canvas);
    if (!live || live->objects.isEmpty())
        return;
    live->objects.clear();
    live->drawnAt.clear();
    // The moved objects are drawn in their place among the others again.
    canvas->invalidateFrameCache();
    canvas->update();
}

bool isActive(const vGLWidget *canvas)
{
    const LiveMoveState *live = liveMoveOf(canvas);
    return live && !live->objects.isEmpty();
}

int pictureBuilds(const vGLWidget *canvas)
{
    const LiveMoveState *live = liveMoveOf(canvas);
    return live ? live->builds : 0;
}

void forget(const vGLWidget *canvas)
{
    liveMoves().erase(canvas);
}

} // namespace CanvasLiveMove

void vGLWidget::paintGL()
{
    PainterMark mark(painters);
    // The pass, if one runs, pauses at its next checkpoint while the tree is drawn. Checkpoints
    // come between templates, and one template (a spiral, contours on a photograph) can keep
    // the tree for seconds: while a pass runs, a frame that cannot have the tree soon shows the
    // last drawing with the progress bar over it instead of holding the window until then.
    // A pass's announcement reaches this thread after the pass took the tree: a frame asked for
    // before it waits longer, but not for as long as a template may take.
    DocumentGuard &guard = DocumentGuard::instance();
    if (!guard.tryHold(false, rendering ? BusyTreeWaitMs : QuietTreeWaitMs)) {
        paintWithoutTree();
        // The end of an announced pass draws the frame anew; a worker that did not announce
        // itself is asked again.
        if (!rendering)
            QTimer::singleShot(100, this, qOverload<>(&QWidget::update));
        return;
    }
    struct Release
    {
        DocumentGuard &guard;
        ~Release() { guard.release(); }
    } release{guard};

    if (paintInProgress) {
        // Expected while a project is read: the previous picture stays.
        qCDebug(lcCanvas) << "RECURSIVE ---> paintGL";
        return;
    }
    paintInProgress = true;
    const int ratio = devicePixelRatio();
    DrawContext context;
    context.zoom = view.m11();
    context.devicePixelRatio = ratio;
    const ContentPlan plan = planContent(context);
    lastPaintedRect = rect();
    const QSize deviceSize(width() * ratio, height() * ratio);

    // While objects move, the cache holds what stays put and the moving objects are laid over
    // it; the drawings are made before the widget's painter begins, as one painter at a time
    // works on the context.
    LiveMoveState *live = liveMoveOf(this);
    DrawSplit split;
    const bool moving = frameCacheOn && live && !live->objects.isEmpty() &&
                        splitForLiveMove(plan.root, live->objects, split);
    QPoint cacheTopLeft;
    CacheUse use = CacheUse::None;
    if (frameCacheOn) {
        DrawSplit::Scope staying(moving ? &split : nullptr);
        use = prepareFrameCache(plan, context, cacheTopLeft, !moving);
    }
    const bool fromCache = use == CacheUse::Copy;
    // The moved objects' picture stands in for them until the drawing that puts them back among
    // the others is finished.
    const bool pictureStandsIn = live && !moving && use == CacheUse::StandIn &&
                                 live->pictureShown && live->picture &&
                                 live->picture->isBuilt();
    if (live && !moving && !pictureStandsIn && live->picture &&
        live->picture->pixelSize().isValid()) {
        live->picture->release();
        live->pictureShown = false;
    }
    QTransform movingDelta;
    bool movingPicture = false;
    if (moving && fromCache) {
        DrawSplit movingSide = split;
        movingSide.movingSide = true;
        DrawSplit::Scope scope(&movingSide);
        QVector<QTransform> now;
        QVector<QRectF> extents;
        movingDeviceTransforms(plan.root, movingSide, view, ratio, now, extents);
        bool listsPending = false;
        const quint64 key = contentKey(plan, context, listsPending);
        const CanvasFrameCache::Content draw = cacheDrawing(plan, context, nullptr);
        const auto keyAfter = [&](bool &pending) { return contentKey(plan, context, pending); };
        movingPicture =
            readyMovingPicture(*live, view, deviceSize, ratio, defaultFramebufferObject(), key,
                               listsPending, now, extents, draw, keyAfter, movingDelta);
    }
    if (moving) {
        live->pictureShown = movingPicture;
        live->shownDelta = movingDelta;
        live->shownView = view;
    }

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(view);
    painter.beginNativePainting();
    CanvasGL::setPixelProjection(deviceSize.width(), deviceSize.height());
    if (fromCache) {
        frameCache->draw(cacheTopLeft, deviceSize);
        ++cacheCopies;
        if (movingPicture)
            live->picture->drawMoved(movingDelta, deviceSize);
    } else if (use == CacheUse::StandIn) {
        // The texture may not cover the widget under the view of the moment (a zoom out, a pan
        // beyond the margin): what it leaves is blank page colour, not an older frame.
        glClear(GL_COLOR_BUFFER_BIT);
        QTransform delta;
        if (frameCache->deltaTo(view, ratio, delta))
            frameCache->drawMoved(delta, deviceSize);
        if (pictureStandsIn && live->picture->ratio() == ratio) {
            bool invertible = false;
            const QTransform scale = QTransform::fromScale(ratio, ratio);
            const QTransform deviceThen = (live->shownView * scale).inverted(&invertible);
            // Where the last frame of the drag put the picture, carried by the view's change.
            if (invertible)
                live->picture->drawMoved(live->shownDelta * deviceThen * view * scale, deviceSize);
        }
    }
    painter.endNativePainting();
    context.painter = &painter;
    if (use == CacheUse::None) {
        paintBelowOverlays(painter, context, plan);
    } else if (moving && !movingPicture) {
        split.movingSide = true;
        DrawSplit::Scope scope(&split);
        paintBelowOverlays(painter, context, plan);
    }
    paintOverlays(painter, context, plan);
    paintInProgress = false;
}

std::function<void(QPainter &, const QTransform &, const QSize &)>
vGLWidget::cacheDrawing(const ContentPlan &plan, const DrawContext &context, DrawParts *parts)
{
    return [this, &plan, context, parts](QPainter &painter, const QTransform &shiftedView,
                                         const QSize &pixels) {
        beginCachePainting(painter, shiftedView, pixels);
        DrawContext inCache = context;
        inCache.painter = &painter;
        DrawParts::Scope scope(parts);
        paintBelowOverlays(painter, inCache, plan);
    };
}

namespace {

// The first part's allowance, before the speed is known: a tenth of a second or so under a
// software rasteriser, nothing on a graphics card.
constexpr qint64 FirstPartVertices = 100000;
constexpr qint64 LeastPartVertices = 50000;
// A drawing of fewer vertices tells fixed costs more than the drawing speed. A part stops short
// of its allowance by less than the unit that would not fit, so any part but a drawing's last
// draws more than half of it: a sample as large as the first allowance was hardly ever taken,
// and every drawing went on in parts of the first guess.
constexpr qint64 SpeedSampleVertices = LeastPartVertices / 2;

} // namespace

qint64 vGLWidget::partAllowance() const
{
    if (fixedPartVertices > 0)
        return fixedPartVertices;
    if (verticesPerMs <= 0.0)
        return FirstPartVertices;
    return qint64(std::clamp(verticesPerMs * PartMs, double(LeastPartVertices), 1e12));
}

bool vGLWidget::isFrameInParts() const
{
    return partsFrom > 0 && frameCacheOn && frameCache->isDrawing();
}

vGLWidget::CacheUse vGLWidget::prepareFrameCache(const ContentPlan &plan, DrawContext &context,
                                                 QPoint &topLeft, bool inParts)
{
    const int ratio = context.devicePixelRatio;
    const QSize deviceSize(width() * ratio, height() * ratio);
    const unsigned widgetFramebuffer = defaultFramebufferObject();
    bool listsPending = false;
    const quint64 key = contentKey(plan, context, listsPending);
    if (partsFrom == 0 && !listsPending &&
        frameCache->placement(view, deviceSize, ratio, key, topLeft))
        return CacheUse::Copy;
    // The content is as the parts so far drew it and the drawing serves the view: the next part
    // goes over them. Anything else starts a drawing anew.
    const bool resumed = partsFrom > 0 && inParts && !listsPending &&
                         frameCache->drawingServes(view, deviceSize, ratio, key);
    if (!resumed) {
        partsFrom = 0;
        // A drawing that stands in for nothing shows as it comes.
        partsShownAsTheyCome = !frameCache->isBuilt();
    }

    DrawParts parts;
    parts.firstUnit = partsFrom;
    parts.allowance = partAllowance();
    const CanvasFrameCache::Content content =
        cacheDrawing(plan, context, inParts ? &parts : nullptr);
    QElapsedTimer clock;
    clock.start();
    const bool drawn =
        resumed ? frameCache->extend(widgetFramebuffer, content)
                : frameCache->begin(view, deviceSize, ratio, widgetFramebuffer, content);
    if (!drawn) {
        partsFrom = 0;
        return CacheUse::None;
    }
    if (!resumed)
        ++cacheBuilds;
    if (inParts) {
        ++partsDrawn;
        if (parts.drawn >= SpeedSampleVertices &&
            (!resumed || !parts.stopped || verticesPerMs <= 0.0)) {
            // The rasteriser may still be at work on the part: the speed counts it. Measured on
            // a drawing's first part and on its last (which the resolve waits for anyway), it
            // leaves the parts between free to overlap the rasteriser with the next part.
            glFinish();
            verticesPerMs = double(parts.drawn) / std::max<qint64>(1, clock.elapsed());
            ++speedSamples;
        }
    }
    partsFrom = parts.stopped ? parts.stopUnit : 0;
    // The key is read again after the drawing, which records display lists and settles the
    // state the next frame compares with. A group that still waits to record (its arrays in
    // the making) is drawn anew by the next frame.
    frameCache->setKey(contentKey(plan, context, listsPending));
    if (listsPending) {
        frameCache->invalidate();
        partsFrom = 0;
        return CacheUse::None;
    }
    if (partsFrom == 0) {
        frameCache->finish(widgetFramebuffer);
        // Told for whoever watches the window from outside: the screen can stay as it was for
        // seconds while a heavy drawing is made, and only its end says the page is current.
        qCDebug(lcCanvas) << "the canvas drew the page anew";
        return frameCache->placement(view, deviceSize, ratio, frameCache->key(), topLeft)
                   ? CacheUse::Copy
                   : CacheUse::None;
    }
    // The next part comes with the next frame, after the events waiting meanwhile.
    update();
    if (partsShownAsTheyCome)
        frameCache->showUnfinished(widgetFramebuffer);
    return CacheUse::StandIn;
}

vGLWidget::ContentPlan vGLWidget::planContent(DrawContext &context)
{
    ContentPlan plan;
    const vxGraphics root = model();
    const auto amongObjects = [&root](const vxGraphics &picture) {
        return root && groupOf(root) && groupOf(root)->childList().contains(picture);
    };
    if (root) {
        TemplateSelectionFinder finder;
        root->accept(&finder);
        context.templateSelected = finder.found;
    }
    const auto *selected = selection.as<GraphicsGroupData>();
    if (selected->childCount() > 0 && hasBits(selected->childAt(0), 0x01000180u))
        context.singleSelection = false;
    else
        context.singleSelection = selected->childCount() == 1;

    // The source picture of the document, or of the section the selection works in.
    if (installedDocument && sourceImageVisible) {
        vxGraphics picture = shownSourcePicture;
        vxGraphics section;
        if (!picture && targetGroup(section))
            LrSectionData::sourcePict(section, picture, true);
        else if (!picture)
            picture = DocumentData::docPict(installedDocument);
        if (picture)
            PictData::setOpacity(picture, sourceImageOpacity);
        // A picture among the model's objects (a section's picture while the user transforms
        // it) is drawn there, where a live move carries it; laid under everything as well, it
        // would stay behind at its old place in the still part of the frame.
        if (picture && !amongObjects(picture))
            plan.sourcePicture = picture;
    }

    vxGraphics layer;
    if (activeLayer(layer) && hasBits(layer, 0x01000182u)) {
        plan.sectionLayer = true;
        LrSectionData::sourcePict(layer, plan.sectionPicture, true);
        if (!plan.sourcePicture && plan.sectionPicture && sourceImageVisible &&
            sourceImageOpacity > 0 && !amongObjects(plan.sectionPicture)) {
            plan.sectionPicture->visible = true;
            plan.sectionPicture->markChanged();
            PictData::setOpacity(plan.sectionPicture, sourceImageOpacity);
            if (sourceImageOpacity < 1.0)
                plan.sectionPictureBelow = true;
            else
                plan.pictureOnTop = true; // an opaque picture is laid over the strokes
        }
        if (root && root->visible)
            plan.root = root;
    }
    return plan;
}

void vGLWidget::paintBelowOverlays(QPainter &, DrawContext &context, const ContentPlan &plan)
{
    // With a split, the moving side holds nothing but the moving objects.
    const DrawSplit *split = DrawSplit::current();
    const bool movingSide = split && split->movingSide;
    if (!movingSide) {
        // Drawn by the first part of a drawing in parts.
        if (DrawParts::admits(0))
            pageBackground.as<GraphicsBaseData>()->draw(context);
        const auto full = [](const vxGraphics &picture) {
            return picture.as<GraphicsBaseData>()->transformUpTo(vxGraphics());
        };
        if (plan.sourcePicture && DrawParts::admits(0))
            drawTransformed(plan.sourcePicture, full(plan.sourcePicture), context);
        if (plan.sectionLayer && plan.sectionPictureBelow && DrawParts::admits(0))
            drawTransformed(plan.sectionPicture, full(plan.sectionPicture), context);
    }
    if (!plan.sectionLayer)
        return;
    if (plan.root) {
        context.drawStrokes = true;
        context.drawDecorations = false;
        context.tintSelected = showSelection;
        context.selectionColor = selectionColour;
        context.overlayColor = context.selectionColor;
        bool drawn = true;
        if (split && split->moving.contains(plan.root.data())) {
            drawn = movingSide;
            DrawSplit::setCurrent(nullptr);
        }
        // The model numbers its units of a drawing in parts through its children.
        if (drawn && !plan.root.as<GraphicsBaseData>()->drawsInParts())
            drawn = DrawParts::admits(0);
        if (drawn)
            drawTransformed(plan.root, plan.root.as<GraphicsBaseData>()->transform(), context);
        DrawSplit::setCurrent(split);
    }
}

void vGLWidget::paintOverlays(QPainter &painter, DrawContext &context, const ContentPlan &plan)
{
    if (plan.sectionLayer) {
        if (plan.root && (showBounds || showSelection)) {
            context.tintSelected = showSelection;
            context.selectionColor = selectionColour;
            context.overlayColor = context.selectionColor;
            context.drawDecorations = showBounds;
            context.drawStrokes = false;
            context.maskOverlay = true;
            drawTransformed(plan.root, plan.root.as<GraphicsBaseData>()->transform(), context);
            context.maskOverlay = false;
        }
        if (plan.sectionPicture)
            paintMaskOfSelectedGroup(painter, plan.sectionPicture);
        if (plan.pictureOnTop) {
            drawTransformed(plan.sectionPicture,
                            plan.sectionPicture.as<GraphicsBaseData>()->transformUpTo(vxGraphics()),
                            context);
        }
    }

    painter.setTransform(view);
    controls.as<GraphicsBaseData>()->draw(context);

    if (progressBarDue())
        paintProgressBar(painter, false);
    else
        barShownPercent = -1;
}

bool vGLWidget::progressBarDue() const
{
    return rendering && progress > 0 && renderStart >= 0 &&
           now() - renderStart >= ProgressDelayMs && (options & ProgressBarOption);
}

void vGLWidget::paintWithoutTree()
{
    if (paintInProgress)
        return;
    const int ratio = devicePixelRatio();
    const QSize deviceSize(width() * ratio, height() * ratio);
    // The content as last drawn, wherever the view still shows it: what a pass changes is not
    // drawn before the pass lets go of it anyway.
    QPoint topLeft;
    const bool cached = frameCacheOn && frameCache->isBuilt() &&
                        frameCache->placement(view, deviceSize, ratio, frameCache->key(), topLeft);
    QPainter painter(this);
    if (cached) {
        painter.beginNativePainting();
        CanvasGL::setPixelProjection(deviceSize.width(), deviceSize.height());
        frameCache->draw(topLeft, deviceSize);
        ++cacheCopies;
        painter.endNativePainting();
    }
    // Without the copy the framebuffer keeps the last frame, and a see-through bar would darken
    // with every report.
    if (progressBarDue())
        paintProgressBar(painter, !cached);
    else
        barShownPercent = -1;
}

void vGLWidget::paintMaskOfSelectedGroup(QPainter &painter, const vxGraphics &sourcePicture)
{
    const auto *selected = selection.as<GraphicsGroupData>();
    if (selected->childCount() != 1)
        return;
    vxGraphics object = selected->childAt(0);
    if (isTemplate(object))
        object = object.as<GraphicsBaseData>()->parent();
    StrokesGroupData *group = StrokesGroupData::fromHandle(object);
    if (!group || !group->mask_enabled)
        return;
    const vxGraphics mask = group->effectiveMask();
    if (!mask)
        return;

    // The mask lies over the group when it is joined to it, else over the source picture.
    const vxGraphics placedBy = group->joined_mask ? object : sourcePicture;
    const QTransform placement = placedBy.as<GraphicsBaseData>()->transformUpTo(vxGraphics());
    const QTransform combined =
        mask.as<GraphicsBaseData>()->transform() * placement * painter.transform();
    const QTransform saved = painter.transform();
    painter.setTransform(combined);
    if (const vxGraphics overlay = group->maskAlphaPicture()) {
        PictData::setOpacity(overlay, 0.5);
        DrawContext context;
        context.painter = &painter;
        context.devicePixelRatio = devicePixelRatio();
        overlay.as<GraphicsBaseData>()->draw(context);
    }
    painter.setTransform(saved);

    if (group->invert_mask)
        return;
    // What lies outside the mask's picture is shaded, out to the page background's edge.
    const int ratio = devicePixelRatio();
    painter.beginNativePainting();
    GraphicsBaseData::pushGLTransform(combined * QTransform::fromScale(ratio, ratio));
    CanvasGL::shadeRing(mask.as<GraphicsBaseData>()->boundingRect(),
                        pageBackground.as<GraphicsBaseData>()->boundingRect(),
                        QColor::fromRgbF(0.26666668, 0.2784314, 0.31764707, 0.5));
    GraphicsBaseData::popGLTransform();
    painter.endNativePainting();
}

void vGLWidget::paintProgressBar(QPainter &painter, bool opaque)
{
    painter.resetTransform();
    const int w = width();
    const int h = height();
    const int p = std::min(progress, 100);
    barShownPercent = p;
    const QColor colour(0xa4, 0xcd, 0xfd);
    painter.setPen(QPen(colour, 0));
    painter.setBrush(colour);
    if (opaque) {
        painter.fillRect(QRect(0, h - 30, w, 30), QColor(0x62, 0x7b, 0x98));
        painter.setOpacity(1.0);
    } else {
        painter.setOpacity(0.4);
        painter.drawRect(QRect(0, h - 30, w, 30));
        painter.setOpacity(0.6);
    }
    painter.drawRect(QRect(0, h - 30, w * p / 100, 30));
    painter.setOpacity(1.0);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString text = QStringLiteral("%1%").arg(p);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    painter.drawText(QPoint((w - textWidth) / 2, h - 11), text);
}
