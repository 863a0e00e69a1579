#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class QToolButton;

// A wrinkle editor for the wrinkle curve picked on the canvas: the side of the curve, a switch,
// and the tail and bend of the wrinkle. It knows which curve it edits and shows its editing area
// only while that is a wrinkle curve of a free mesh; it follows the hub's curve picks and drops
// the curve when the selection changes. The wrinkle values themselves are edited on the
// Advanced page.
//
// THREAD-SAFETY: GUI thread.
class WrincklesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WrincklesWidget(QWidget *parent = nullptr);

    const vxGraphics &mesh() const { return form; }
    const vxGraphics &curve() const { return wrinkle; }

public slots:
    void _curve_selected(TGraphicsBase curve);
    void _selection_changed();

private:
    void refreshControls();

    vxGraphics form;
    vxGraphics wrinkle;
    QFrame *editArea = nullptr;
    QList<QWidget *> controls;
};
