#include "canvas/FormCreatorToolData.h"

#include "canvas/CanvasServices.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"

#include <cmath>

namespace {

vxGraphics sectionHolding(vxGraphics object)
{
    for (int depth = 0; object && depth < 10000; ++depth) {
        if (isSection(object))
            return object;
        object = baseOf(object)->parent();
    }
    return {};
}

bool usable(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() != 0.0 && r.height() != 0.0;
}

// Page sizes are kept in millimetres and laid out at 2.83 points each.
constexpr double PagePointsPerMm = 2.83;

} // namespace

FormCreatorToolData::FormCreatorToolData(vGLWidget *canvas) : AbstractToolData(canvas)
{
    QObject::setProperty("tool_type", int(FormCreatorTool));
    setToolCursor(QCursor(Qt::CrossCursor));
}

FormCreatorToolData::~FormCreatorToolData() = default;

vxGraphics FormCreatorToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new FormCreatorToolData(canvas));
}

FormCreatorToolData *FormCreatorToolData::of(const vxGraphics &object)
{
    return dynamic_cast<FormCreatorToolData *>(object.data());
}

void FormCreatorToolData::dispose()
{
    if (frame) {
        if (vGLWidget *c = canvas())
            c->removeControl(frame);
        frame.reset();
    }
    self.reset();
    GraphicsBaseData::dispose();
}

void FormCreatorToolData::holdSelf()
{
    self = vxGraphics(this);
}

void FormCreatorToolData::dropSelf()
{
    self.reset();
}

void FormCreatorToolData::toolActivated()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(QCursor(Qt::CrossCursor));
}

bool FormCreatorToolData::chooseSection()
{
    vGLWidget *c = canvas();
    if (!c)
        return false;
    const vxGraphics start = c->hasSingleSelection() ? c->firstSelected() : c->model();
    const vxGraphics found = sectionHolding(start);
    if (!found)
        return false;
    section = found;
    return true;
}

bool FormCreatorToolData::acceptsDrag(const vCanvasEvent &)
{
    return chooseSection();
}

bool FormCreatorToolData::acceptsClick(const vCanvasEvent &)
{
    return chooseSection();
}

void FormCreatorToolData::dragStarted(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // clearControls also takes away a frame that a broken-off drag left behind.
    c->clearControls();
    // The canvas starts a drag at the first move: the press was the previous position.
    pressPoint = event.lastScenePos();
    const CanvasServices &services = canvasServices();
    frame = services.makeFrame ? services.makeFrame(c) : vxGraphics();
    if (frame) {
        baseOf(frame)->fitTo(QRectF(pressPoint, QSizeF(1, 1)));
        c->addControl(frame);
    }
}

void FormCreatorToolData::dragMoved(const vCanvasEvent &event)
{
    if (!frame)
        return;
    QRectF r = baseOf(frame)->boundingRect();
    r.setBottomRight(event.scenePos());
    baseOf(frame)->fitTo(r);
    emit vEnvironment::instance()->updateWorkspace();
}

void FormCreatorToolData::dragFinished(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    QRectF r(pressPoint, event.scenePos());
    if (frame) {
        r = baseOf(frame)->boundingRect();
        if (c)
            c->removeControl(frame);
        frame.reset();
    }
    // The frame shows the rectangle as dragged; the form takes it the right way round.
    r = r.normalized();
    if (r.width() == 0.0 || r.height() == 0.0)
        r = wholePictureRect();
    if (!usable(r))
        return;
    if (!requestForm(r, true))
        return;
    auto *hub = vEnvironment::instance();
    hub->setRenderAllPending(true);
    emit hub->standartToolRequest();
    emit hub->startRender();
}

void FormCreatorToolData::clicked(const vCanvasEvent &)
{
    // A drag the canvas broke off (a second button) left its frame behind.
    if (frame) {
        if (vGLWidget *c = canvas())
            c->removeControl(frame);
        frame.reset();
    }
    const QRectF r = wholePictureRect();
    if (!usable(r) || !requestForm(r, false))
        return;
    auto *hub = vEnvironment::instance();
    emit hub->standartToolRequest();
    // The new form has to be drawn like one made by a drag.
    hub->setRenderAllPending(true);
    emit hub->startRender();
}

QRectF FormCreatorToolData::wholePictureRect() const
{
    vxGraphics picture;
    if (section && LrSectionData::sourcePict(section, picture, true) && picture) {
        const GraphicsBaseData *base = baseOf(picture);
        const QRectF r = base->transform().mapRect(base->boundingRect());
        if (usable(r))
            return r;
    }
    vGLWidget *c = canvas();
    if (!c)
        return {};
    const QSizeF mm = DocumentData::size(c->document());
    if (!(mm.width() > 0.0) || !(mm.height() > 0.0))
        return {};
    return QRectF(0, 0, mm.width() * PagePointsPerMm, mm.height() * PagePointsPerMm);
}

vxGraphics FormCreatorToolData::requestForm(const QRectF &rect, bool movable)
{
    vxGraphics form;
    // The handler answers through a direct connection, so the form is there on return.
    emit vEnvironment::instance()->createFormRequested(section, rect, true, form);
    if (!form)
        return {};
    // The request always makes a movable form; a form over the whole picture stays in place.
    // The flag belongs to the object that the step adds and adds back, so undo and redo keep it.
    if (!movable) {
        if (StrokesGroupData *strokes = StrokesGroupData::fromHandle(form))
            strokes->enbl_move = false;
    }
    return form;
}
