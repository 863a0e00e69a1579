#include "canvas/HandToolData.h"

#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"

#include <cmath>

HandToolData::HandToolData(vGLWidget *canvas)
    : AbstractToolData(canvas),
      openHand(loadCursor(QStringLiteral("open_hand_cursor"), false, true)),
      closedHand(loadCursor(QStringLiteral("closed_hand_cursor"), false, true))
{
    // No interval: one glide step each time the event loop is idle.
    connect(&glideTimer, &QTimer::timeout, this, &HandToolData::_post_shift);
    setToolCursor(openHand);
}

HandToolData::~HandToolData() = default;

vxGraphics HandToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new HandToolData(canvas));
}

HandToolData *HandToolData::of(const vxGraphics &object)
{
    return dynamic_cast<HandToolData *>(object.data());
}

void HandToolData::dispose()
{
    glideTimer.stop();
    self.reset();
    GraphicsBaseData::dispose();
}

void HandToolData::toolActivated()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(openHand);
}

void HandToolData::toolDeactivated()
{
    // The cursor is left to the tool that follows.
    glideTimer.stop();
}

void HandToolData::holdSelf()
{
    self = vxGraphics(this);
}

void HandToolData::dropSelf()
{
    self.reset();
}

void HandToolData::dragStarted(const vCanvasEvent &event)
{
    // The point grabbed is the one under the press, before the first move.
    pressPosition = event.lastScenePos();
    glideTimer.stop();
    velocity = QPointF();
    moveClock.start();
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(closedHand);
}

void HandToolData::dragMoved(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    const QPointF delta = event.scenePos() - pressPosition;
    velocity = delta;
    QTransform view = c->viewTransform();
    // Translating the view moves the scene's coordinates: the press position is again the scene
    // point under the pointer, and the next move reports its displacement from this one.
    view.translate(delta.x(), delta.y());
    c->setViewTransform(view);
    emit vEnvironment::instance()->updateWorkspace();
    moveClock.start();
}

void HandToolData::dragFinished(const vCanvasEvent &)
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(openHand);
    if (moveClock.isValid() && moveClock.elapsed() <= GlideWindowMs)
        glideTimer.start();
}

void HandToolData::_post_shift()
{
    vGLWidget *c = canvas();
    if (!c || std::abs(velocity.x()) + std::abs(velocity.y()) < 0.1) {
        glideTimer.stop();
        return;
    }
    const double scale = c->viewScale();
    const double s = scale > 0.0 ? std::sqrt(scale) : 1.0;
    QTransform view = c->viewTransform();
    view.translate(velocity.x() / s, velocity.y() / s);
    c->setViewTransform(view);
    emit vEnvironment::instance()->updateWorkspace();
    velocity /= 1.1;
}
