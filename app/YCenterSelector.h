#pragma once

#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QVector>
#include <QWidget>

// A reference point of a rectangle: low nibble 1 top row, 2 middle row, 4 bottom row; high nibble
// 1 left column, 2 centre column, 4 right column (0x11 left top, 0x22 centre, 0x44 right
// bottom); 0 is no point.
using TransformFrameControls = int;

// The point of `rect` that `code` names; the centre for parts the code leaves open. With
// flipVertical the top and bottom rows change places (for y axes that grow upwards).
QPointF anchorPoint(const QRectF &rect, TransformFrameControls code, bool flipVertical);

// A 3 x 3 grid of reference points of which one is selected: the transform bar's choice of the
// anchor of position and size edits.
class YCenterSelector : public QWidget
{
    Q_OBJECT

public:
    explicit YCenterSelector(QWidget *parent = nullptr);

    // Selects without announcing it.
    void setCenter(TransformFrameControls code);
    TransformFrameControls center() const { return selected; }
    TransformFrameControls hoveredPoint() const { return hovered; }

    QPointF pointPosition(TransformFrameControls code) const;
    // The first point within Manhattan distance radius + 1 of `pos`, 0 when none.
    TransformFrameControls pointAt(const QPointF &pos) const;

signals:
    void signalCenterSelected(TransformFrameControls center);

private slots:
    void doTimerTick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF innerRect() const;

    double radius = 2.75;
    double margin = 1.5;
    TransformFrameControls hovered = 0;
    TransformFrameControls selected = 0x22;
    const QVector<TransformFrameControls> codes{0x11, 0x21, 0x41, 0x12, 0x22,
                                                0x42, 0x14, 0x24, 0x44};
    // Clears the hover mark once the cursor has left the widget, which sends no move for it.
    QTimer hoverTimer;
};
