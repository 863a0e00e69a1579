/*
 * Measures a distance and a direction on the canvas by dragging out a line. The tool makes a line
 * item at the press, stretches it as the pointer moves and takes it off the canvas at release. The
 * item wraps a two-node curve, from which its bounds, end points and label are read. Each drag
 * step changes the item first, then validates the canvas's objects and asks for a workspace
 * update, so the update comes after the change.
 */
#include "canvas/RulerToolData.h"

#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveHandles.h"
#include "model/DocumentData.h"
#include "model/vEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr qint32 PinnedNode = 0x20;
constexpr int RulerPixels = 0;
constexpr int RulerMillimetres = 1;
constexpr int RulerInches = 2;

// The pen is cosmetic, so the line stays one pixel wide under any painter transform.
QPen linePen(const QColor &colour)
{
    QPen pen(QBrush(colour, Qt::SolidPattern), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// Both nodes start at the same point, so the line has no length until setEnd() moves the last one.
RulerItemData::RulerItemData(const QPointF &at)
    : curve(CurveData::fromTwoPoints(at, at, QColor(Qt::red)))
{}

vxGraphics RulerItemData::create(const QPointF &at)
{
    return vxGraphics(new RulerItemData(at));
}

RulerItemData *RulerItemData::of(const vxGraphics &object)
{
    return dynamic_cast<RulerItemData *>(object.data());
}

QRectF RulerItemData::boundingRect() const
{
    const CurveData *c = curveOf(curve);
    return c ? c->boundingRect() : QRectF();
}

// The item copies the curve's update state, so a reader of the item sees the state of the geometry
// it wraps. Without a curve the old state stays.
bool RulerItemData::update()
{
    const bool changed = updateObject(curve);
    updateState = curve ? curve->updateState : updateState;
    return changed;
}

void RulerItemData::postUpdate()
{
    postUpdateObject(curve);
}

void RulerItemData::endUpdate()
{
    endUpdateObject(curve);
}

// Runs from the first node to the last. Without a curve or nodes the result is a null line, of
// length 0.
QLineF RulerItemData::line() const
{
    const CurveData *c = curveOf(curve);
    CurveNode a, b;
    if (!c || !c->nodeAt(0, a) || !c->nodeAt(c->nodeCount() - 1, b))
        return {};
    return QLineF(a.point(), b.point());
}

void RulerItemData::setEnd(const QPointF &end)
{
    CurveData *c = curveOf(curve);
    CurveNode last;
    if (!c || !c->nodeAt(c->nodeCount() - 1, last) || (last.state & PinnedNode))
        return;
    c->moveNode(c->nodeCount() - 1, end);
    // The curve is marked because its node moved, the item because it is the object the canvas
    // holds as a control.
    curve->markChanged();
    markChanged();
}

// Millimetres are rounded to three decimals and inches to four: 72 points give 25.4 mm or 1 inch.
// An unknown unit returns the points unrounded.
double RulerItemData::lengthInMeasurementUnit(double points, int unit, double dpi)
{
    switch (unit) {
    case RulerMillimetres:
        return std::round(points * 1000.0 * 0.352777778) / 1000.0;
    case RulerInches:
        return std::round(points * 10000.0 * 0.352777778 / 25.4) / 10000.0;
    case RulerPixels:
        return std::trunc(dpi * points / 72.00011);
    default:
        return points;
    }
}

// In millimetres, a line from (0, 0) to (30, -40) is 50 points long and reads 17.639 with the
// angle 53.1°, as it rises on screen.
QString RulerItemData::labelText(const QLineF &line, int unit, double dpi)
{
    const double length = lengthInMeasurementUnit(line.length(), unit, dpi);
    // QLineF's angle is counter-clockwise with y down, which is what the user reads on screen;
    // a line of no length has the angle 0.
    const double angle = std::round(10.0 * line.angle()) / 10.0;
    return QStringLiteral("%1%2, %3°")
        .arg(length)
        .arg(vEnvironment::measurementUnitName(unit))
        .arg(angle);
}

void RulerItemData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    if (!painter)
        return;
    painter->save();
    // The transform is kept before the reset because the end points still need it. After the reset
    // the line, the label's offset and its box are in pixels at any zoom.
    const QTransform t = painter->transform();
    painter->resetTransform();
    const QLineF l = line();
    const QPointF a = t.map(l.p1());
    const QPointF b = t.map(l.p2());
    painter->setPen(linePen(Qt::red));
    painter->drawLine(a, b);

    // 72 stands in when there is no canvas link or the document's dpi is zero, negative or not
    // finite.
    double dpi = 72.0;
    if (const vCanvasLink *link = vEnvironment::instance()->canvasLink()) {
        const double d = DocumentData::dpi(link->document());
        if (d > 0.0 && std::isfinite(d))
            dpi = d;
    }
    // The label measures the unmapped line, so zooming doesn't change the length shown.
    const QString text = labelText(l, vEnvironment::measurement(), dpi);
    const QFont font(QStringLiteral("Arial"), 10);
    const QRectF box = QFontMetricsF(font).boundingRect(text);
    // This is the left end of the text's baseline, 10 pixels right of and above the line's end;
    // the white box is built round it.
    const QPointF p = b + QPointF(10, -10);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->setOpacity(0.8);
    painter->drawRoundedRect(
        QRectF(p.x() - 2, p.y() - box.height() - 1, box.width() + 4, box.height() + 3), 5, 25,
        Qt::RelativeSize);
    painter->setPen(linePen(Qt::darkRed));
    painter->setBrush(Qt::NoBrush);
    painter->setFont(font);
    painter->drawText(p, text);
    painter->restore();
}

RulerToolData::RulerToolData(vGLWidget *canvas) : AbstractToolData(canvas)
{
    QObject::setProperty("tool_type", int(RulerTool));
    // The cursor's cross sits at its centre, (20, 20) of 40 x 40.
    setToolCursor(loadCursor(QStringLiteral("ruler_cursor"), true, true));
}

RulerToolData::~RulerToolData() = default;

vxGraphics RulerToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new RulerToolData(canvas));
}

RulerToolData *RulerToolData::of(const vxGraphics &object)
{
    return dynamic_cast<RulerToolData *>(object.data());
}

void RulerToolData::dispose()
{
    // The canvas has its own entry for the line, so the control is removed before the handle is
    // let go.
    if (line) {
        if (vGLWidget *c = canvas())
            c->removeControl(line);
        line.reset();
    }
    self.reset();
    GraphicsBaseData::dispose();
}

// The tool keeps this handle to itself until dropSelf() or dispose() resets it.
void RulerToolData::holdSelf()
{
    self = vxGraphics(this);
}

void RulerToolData::dropSelf()
{
    self.reset();
}

void RulerToolData::toolActivated()
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    c->setCanvasCursor(toolCursor());
    c->clearControls();
}

void RulerToolData::toolDeactivated()
{
    AbstractToolData::toolDeactivated();
    if (line) {
        if (vGLWidget *c = canvas())
            c->removeControl(line);
    }
}

void RulerToolData::dragStarted(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // The canvas starts a drag at the first move: the press was the previous position.
    line = RulerItemData::create(event.lastScenePos());
    // Clearing comes before adding, or it would take the new line away too.
    c->clearControls();
    c->addControl(line);
    line->markChanged();
    c->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

void RulerToolData::dragMoved(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    RulerItemData *item = RulerItemData::of(line);
    if (!c || !item)
        return;
    item->setEnd(event.scenePos());
    c->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

void RulerToolData::dragFinished(const vCanvasEvent &)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // Only the control goes; the handle stays, so rulerLine() still returns the last line until
    // the next drag replaces it.
    if (line)
        c->removeControl(line);
    c->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}
