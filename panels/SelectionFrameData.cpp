/*
 * Keeps a drag rectangle in a graphics object and draws its outline. The static accessors take a
 * generic handle and go through of(), which checks the class id, so a null or foreign handle reads
 * as an empty rectangle and ignores writes. The colour is read from the settings once, at
 * construction.
 */
#include "panels/SelectionFrameData.h"

#include <QPainter>
#include <QPen>
#include <QSettings>

SelectionFrameData::SelectionFrameData(QWidget *) : penColor(configuredColor()) {}

QColor SelectionFrameData::configuredColor()
{
    const QColor fallback(0xa4, 0xcd, 0xfd);
    QSettings store(QStringLiteral("tessarin_config"), QString());
    // A QColor from the preferences, or a colour name; anything else falls back.
    const QColor color = store.value(QStringLiteral("frame_color"), fallback).value<QColor>();
    return color.isValid() ? color : fallback;
}

vxGraphics SelectionFrameData::create(QWidget *widget)
{
    return vxGraphics(new SelectionFrameData(widget));
}

SelectionFrameData *SelectionFrameData::of(const vxGraphics &object)
{
    return object && object->classId() == ClassId ? object.as<SelectionFrameData>() : nullptr;
}

QRectF SelectionFrameData::frameRect(const vxGraphics &frame)
{
    const SelectionFrameData *f = of(frame);
    return f ? f->rect : QRectF();
}

void SelectionFrameData::setFrameRect(const vxGraphics &frame, const QRectF &rect)
{
    if (SelectionFrameData *f = of(frame))
        f->rect = rect;
}

void SelectionFrameData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    if (!painter || !penColor.isValid())
        return;
    const QTransform t = painter->transform();
    // The corners are mapped by hand and drawn untransformed: under a rotated view mapRect() gives
    // the upright bounding rectangle, not a tilted one. The saved transform is put back for later
    // drawing.
    painter->resetTransform();
    QPen pen(penColor);
    pen.setCosmetic(true);
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(t.mapRect(rect.normalized()));
    painter->setTransform(t);
}
