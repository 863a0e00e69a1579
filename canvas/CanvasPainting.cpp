// Painting of the canvas: the page background, the source picture, the model in a content pass
// and an overlay pass, the controls and the render progress bar, all with the fixed-function
// pipeline through the objects' own draw operations.

#include "canvas/CanvasFrameCache.h"
#include "canvas/CanvasGL.h"
#include "canvas/vGLWidget.h"

#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "strokes/StrokesGroupData.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QPainter>

namespace {

vEnvironment *hub()
{
    return vEnvironment::instance();
}

bool hasBits(const vxGraphics &object, quint32 bits)
{
    return object && (object->classId() & bits) == bits;
}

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
    doneCurrent();
}

void vGLWidget::paintGL()
{
    PainterMark mark(painters);
    // The pass, if one runs, pauses at its next checkpoint while the tree is drawn.
    DocumentGuard::Hold hold(DocumentGuard::Read);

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

    // The cache is drawn before the widget's painter begins: one painter at a time works on
    // the context.
    QPoint cacheTopLeft;
    const bool fromCache = frameCacheOn && prepareFrameCache(plan, context, cacheTopLeft);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(view);
    painter.beginNativePainting();
    CanvasGL::setPixelProjection(width() * ratio, height() * ratio);
    if (fromCache) {
        frameCache->draw(cacheTopLeft, QSize(width() * ratio, height() * ratio));
        ++cacheCopies;
    }
    painter.endNativePainting();
    context.painter = &painter;
    if (!fromCache)
        paintBelowOverlays(painter, context, plan);
    paintOverlays(painter, context, plan);
    paintInProgress = false;
}

bool vGLWidget::prepareFrameCache(const ContentPlan &plan, DrawContext &context,
                                  QPoint &topLeft)
{
    const int ratio = context.devicePixelRatio;
    const QSize deviceSize(width() * ratio, height() * ratio);
    bool listsPending = false;
    const quint64 key = contentKey(plan, context, listsPending);
    if (!listsPending && frameCache->placement(view, deviceSize, ratio, key, topLeft))
        return true;

    const bool built = frameCache->build(
        view, deviceSize, ratio, defaultFramebufferObject(),
        [&](QPainter &painter, const QTransform &shiftedView, const QSize &pixels) {
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.setTransform(shiftedView);
            painter.beginNativePainting();
            CanvasGL::setPixelProjection(pixels.width(), pixels.height());
            painter.endNativePainting();
            DrawContext inCache = context;
            inCache.painter = &painter;
            paintBelowOverlays(painter, inCache, plan);
        });
    if (!built)
        return false;
    ++cacheBuilds;
    // The key is read again after the drawing, which records display lists and settles the
    // state the next frame compares with. A group that still waits to record (its arrays in
    // the making) is drawn anew by the next frame.
    frameCache->setKey(contentKey(plan, context, listsPending));
    if (listsPending)
        frameCache->invalidate();
    return frameCache->placement(view, deviceSize, ratio, frameCache->key(), topLeft);
}

vGLWidget::ContentPlan vGLWidget::planContent(DrawContext &context)
{
    ContentPlan plan;
    const vxGraphics root = model();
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
        if (picture) {
            PictData::setOpacity(picture, sourceImageOpacity);
            plan.sourcePicture = picture;
        }
    }

    vxGraphics layer;
    if (activeLayer(layer) && hasBits(layer, 0x01000182u)) {
        plan.sectionLayer = true;
        LrSectionData::sourcePict(layer, plan.sectionPicture, true);
        if (!plan.sourcePicture && plan.sectionPicture && sourceImageVisible &&
            sourceImageOpacity > 0) {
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
    pageBackground.as<GraphicsBaseData>()->draw(context);
    const auto full = [](const vxGraphics &picture) {
        return picture.as<GraphicsBaseData>()->transformUpTo(vxGraphics());
    };
    if (plan.sourcePicture)
        drawTransformed(plan.sourcePicture, full(plan.sourcePicture), context);
    if (!plan.sectionLayer)
        return;
    if (plan.sectionPictureBelow)
        drawTransformed(plan.sectionPicture, full(plan.sectionPicture), context);
    if (plan.root) {
        context.drawStrokes = true;
        context.drawDecorations = false;
        context.tintSelected = showSelection;
        context.selectionColor = selectionColour;
        context.overlayColor = context.selectionColor;
        drawTransformed(plan.root, plan.root.as<GraphicsBaseData>()->transform(), context);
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

    if (rendering && progress > 0 && renderStart >= 0 && now() - renderStart >= ProgressDelayMs &&
        (options & ProgressBarOption))
        paintProgressBar(painter);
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

void vGLWidget::paintProgressBar(QPainter &painter)
{
    painter.resetTransform();
    const int w = width();
    const int h = height();
    const int p = std::min(progress, 100);
    const QColor colour(0xa4, 0xcd, 0xfd);
    painter.setPen(QPen(colour, 0));
    painter.setBrush(colour);
    painter.setOpacity(0.4);
    painter.drawRect(QRect(0, h - 30, w, 30));
    painter.setOpacity(0.6);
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
