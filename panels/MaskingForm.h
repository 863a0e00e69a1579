#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QPushButton;
class QSlider;
class vCanvasLink;

// The options of the raster mask brush: a radius slider that drives the brush while it is the
// active tool, a button that switches the brush between its two painting modes, and a button
// that inverts the selected group's mask and whose check shows whether that group's mask map is
// opaque. The host feeds the hub's tool, selection, mask and brush-radius notifications to the
// slots.
//
// THREAD-SAFETY: GUI thread.
class MaskingForm : public QWidget
{
    Q_OBJECT

public:
    // A null canvas gives a form whose check state never changes.
    explicit MaskingForm(vCanvasLink *canvas, QWidget *parent = nullptr);

    const vAbstractTool &heldBrush() const { return brush; }

public slots:
    void _tool_selected(vAbstractTool tool);
    void _selection_changed(vxGraphics, bool);
    void _mask_changed();
    void _mask_tool_radius_changed(int radius);

private slots:
    void on_radiusSlider_valueChanged(int value);
    void on_solidMask_clicked(bool checked);
    void on_maskMode_clicked(bool checked);

private:
    vCanvasLink *canvas = nullptr;
    vAbstractTool brush;
    QSlider *radiusSlider = nullptr;
    QPushButton *maskMode = nullptr;
    QPushButton *solidMask = nullptr;
};
