/*
 * Draws a grid of anchor marks and lets the user pick one with the mouse. A code holds the column
 * in its high four bits and the row in its low four, where 1 is the left or top, 4 the right or
 * bottom, and other values the middle. Painting and hit testing both place marks through
 * pointPosition, so what is drawn and what is clicked agree.
 */
#include "app/YCenterSelector.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// Maps a code to a point of the rectangle; flipVertical swaps top and bottom for a y axis that
// points up. For x 10, y 20, width 100 and height 50, code 0x41 gives (110, 20), or (110, 70) when
// flipped.
QPointF anchorPoint(const QRectF &rect, TransformFrameControls code, bool flipVertical)
{
    QPointF point = rect.center();
    const int row = code & 0x0F;
    if (row == 1)
        point.setY(flipVertical ? rect.y() + rect.height() : rect.y());
    else if (row == 4)
        point.setY(flipVertical ? rect.y() : rect.y() + rect.height());
    if (code >= 0x10 && code <= 0x1F)
        point.setX(rect.x());
    else if (code >= 0x40 && code <= 0x4F)
        point.setX(rect.x() + rect.width());
    return point;
}

YCenterSelector::YCenterSelector(QWidget *parent) : QWidget(parent)
{
    qRegisterMetaType<TransformFrameControls>("TransformFrameControls");
    setMouseTracking(true);
    hoverTimer.setInterval(100);
    connect(&hoverTimer, &QTimer::timeout, this, &YCenterSelector::doTimerTick);
}

void YCenterSelector::setCenter(TransformFrameControls code)
{
    selected = code;
    update();
}

QRectF YCenterSelector::innerRect() const
{
    const double inset = margin + radius;
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

QPointF YCenterSelector::pointPosition(TransformFrameControls code) const
{
    const QRectF inner = innerRect();
    const int column = (code >> 4) & 0x0F;
    const int row = code & 0x0F;
    const double x = column == 1 ? inner.left() : column == 4 ? inner.right() : inner.center().x();
    const double y = row == 1 ? inner.top() : row == 4 ? inner.bottom() : inner.center().y();
    return QPointF(x, y);
}

TransformFrameControls YCenterSelector::pointAt(const QPointF &pos) const
{
    for (TransformFrameControls code : codes) {
        const QPointF d = pos - pointPosition(code);
        // The sum of both distances makes the hit area a diamond reaching one pixel past the
        // radius; 0 means no mark was hit.
        if (std::abs(d.x()) + std::abs(d.y()) <= radius + 1)
            return code;
    }
    return 0;
}

void YCenterSelector::mouseMoveEvent(QMouseEvent *event)
{
    const TransformFrameControls h = pointAt(event->localPos());
    if (h == hovered)
        return;
    hovered = h;
    update();
    if (h)
        hoverTimer.start();
}

void YCenterSelector::doTimerTick()
{
    if (!rect().contains(mapFromGlobal(QCursor::pos())) && hovered) {
        hovered = 0;
        update();
    }
    // Stopping the repeating timer leaves one check per start.
    hoverTimer.stop();
}

void YCenterSelector::mousePressEvent(QMouseEvent *event)
{
    const TransformFrameControls h = pointAt(event->localPos());
    // A press on the current mark emits nothing, and setCenter never emits, so the signal stands
    // for a change made by the user.
    if (!h || h == selected)
        return;
    selected = h;
    update();
    emit signalCenterSelected(h);
}

void YCenterSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF frame = innerRect();
    frame.setBottom(frame.bottom() + 0.5);
    painter.setPen(QColor("#c0c0c0"));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);

    painter.setPen(QColor("#a0a0a0"));
    if (isEnabled())
        painter.setBrush(QColor("#ffffff"));
    for (TransformFrameControls code : codes) {
        const double r = radius + (code == hovered ? 0.5 : 0.0);
        const QPointF at = pointPosition(code);
        // Bit 0x22 is set when the column or row is 2: 0x12 gives a circle, the corner 0x11 a
        // square.
        if (code & 0x22)
            painter.drawEllipse(at, r, r);
        else
            painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
    }

    if (selected) {
        const double r = radius + (selected == hovered ? 0.5 : 0.0) - 1;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor("#606060"));
        painter.drawEllipse(pointPosition(selected), r, r);
    }
}
