#pragma once

#include "model/vxGraphics.h"

#include <QGraphicsObject>
#include <QPainterPath>
#include <QPen>

// One curve in a graphics scene. The path is built once from the curve's segments, so later edits
// of the curve do not reach the item; the handle only keeps the curve alive for its bounds.
class vCurveItem : public QGraphicsObject
{
    Q_OBJECT
public:
    vCurveItem(const vxGraphics &curve, QGraphicsItem *parent, const QPen &pen);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const QPainterPath &curvePath() const { return path; }

    // Lines stay lines and the closing segment of a closed curve is drawn, but the subpath is
    // never closed, so the painter adds no join of its own there.
    static QPainterPath buildPath(const vxGraphics &curve);

private:
    vxGraphics curve;
    QPainterPath path;
    QPen pen;
};
