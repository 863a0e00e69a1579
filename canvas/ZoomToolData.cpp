/*
 * Turns clicks and drags into zoom calls on the canvas. A click zooms about its own position,
 * while a drag runs through dragStarted, dragMoved and dragFinished, which share startPoint and a
 * rubber band control that exists only during the drag. The canvas does the zooming, and without
 * one clicks and drags change no view.
 */
#include "canvas/ZoomToolData.h"

#include "canvas/CanvasServices.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/vEnvironment.h"

#include <QGuiApplication>

#include <mutex>

// Outside any namespace: the resource initialiser is declared where it is called.
static void initZoomCursorResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(cursors); });
}

namespace {

QCursor zoomCursor()
{
    initZoomCursorResources();
    // Only a ratio of exactly 2 takes the larger image; 1.5 or 3 use the normal one.
    const bool doubled = qGuiApp && qGuiApp->devicePixelRatio() == 2.0;
    const QPixmap pixmap(doubled ? QStringLiteral(":/images/resources/cursor_zoom@2x.png")
                                 : QStringLiteral(":/images/resources/cursor_zoom.png"));
    return pixmap.isNull() ? QCursor(Qt::CrossCursor) : QCursor(pixmap, 0, 0);
}

} // namespace

ZoomToolData::ZoomToolData(vGLWidget *canvas) : AbstractToolData(canvas)
{
    QObject::setProperty("tool_type", int(ZoomTool));
    setToolCursor(zoomCursor());
}

ZoomToolData::~ZoomToolData() = default;

vxGraphics ZoomToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new ZoomToolData(canvas));
}

ZoomToolData *ZoomToolData::of(const vxGraphics &object)
{
    return dynamic_cast<ZoomToolData *>(object.data());
}

// A drag may still be open here, so its band is taken off the canvas before the handle is cleared.
void ZoomToolData::dispose()
{
    if (band) {
        if (vGLWidget *c = canvas())
            c->removeControl(band);
        band.reset();
    }
    self.reset();
    GraphicsBaseData::dispose();
}

// The tool holds a handle to itself until dropSelf or dispose clears it.
void ZoomToolData::holdSelf()
{
    self = vxGraphics(this);
}

void ZoomToolData::dropSelf()
{
    self.reset();
}

void ZoomToolData::toolActivated()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(toolCursor());
}

void ZoomToolData::clicked(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // Only Alt alone zooms out: Alt with Shift (or anything else) still zooms in.
    const double delta = event.modifiers() == Qt::AltModifier ? -1000.0 : 1000.0;
    c->zoomIncreaseTo(delta, event.scenePos());
}

void ZoomToolData::dragStarted(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // The canvas starts a drag at the first move: the press was the previous position.
    startPoint = event.lastScenePos();
    // A band left from an unfinished drag must go before the handle is overwritten, or nothing
    // here could remove it later.
    if (band)
        c->removeControl(band);
    const CanvasServices &services = canvasServices();
    // The frame factory is optional: without it the drag shows no band but still zooms.
    band = services.makeFrame ? services.makeFrame(c) : vxGraphics();
    if (band) {
        baseOf(band)->fitTo(QRectF(startPoint, QSizeF(1, 1)));
        c->addControl(band);
    }
}

void ZoomToolData::dragMoved(const vCanvasEvent &event)
{
    if (band) {
        QRectF r = baseOf(band)->boundingRect();
        r.setBottomRight(event.scenePos());
        baseOf(band)->fitTo(r);
    }
    emit vEnvironment::instance()->updateWorkspace();
}

void ZoomToolData::dragFinished(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    QRectF r(startPoint, event.scenePos());
    if (band) {
        // The band's last rectangle wins over the release position, which counts only when there
        // is no band.
        r = baseOf(band)->boundingRect();
        if (c)
            c->removeControl(band);
        band.reset();
    }
    if (c)
        c->zoomToRect(r.normalized());
    emit vEnvironment::instance()->updateWorkspace();
}
