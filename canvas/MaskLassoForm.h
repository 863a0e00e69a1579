#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QPushButton;
class vCanvasLink;

// The options of the mask lasso: a button that stores the lasso's painting mode (solid while it
// is down, hole while it is up) and a button that inverts the selected group's mask and whose
// check shows whether that group's mask map is opaque. The host feeds the hub's tool and
// selection notifications to the slots.
//
// THREAD-SAFETY: GUI thread.
class MaskLassoForm : public QWidget
{
    Q_OBJECT

public:
    // A null canvas gives a form whose check state never changes.
    explicit MaskLassoForm(vCanvasLink *canvas, QWidget *parent = nullptr);

    const vAbstractTool &heldLasso() const { return lasso; }

public slots:
    void _tool_selected(vAbstractTool tool);
    void _selection_changed(vxGraphics, bool);
    void _mask_changed();

private slots:
    void on_solidMask_clicked(bool checked);
    void on_maskMode_clicked(bool down);

private:
    vCanvasLink *canvas = nullptr;
    vAbstractTool lasso;
    QPushButton *maskMode = nullptr;
    QPushButton *solidMask = nullptr;
};
