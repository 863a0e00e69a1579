#pragma once

#include "model/vxGraphics.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QSlider;
class QToolButton;
class vGLWidget;

// Options of a free mesh's gathers (the overlap masks between the regions of its templates): on
// or off, the mode and the quality. It follows the canvas's selection. Changes are written
// straight into the mesh, not as steps of the history; they mark the document modified and ask
// for a render, as they are saved with it and change the picture.
//
// GUI thread only; the gathers are rebuilt on it.
class GatherWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GatherWidget(vGLWidget *canvas, QWidget *parent = nullptr);

    void refresh();
    const vxGraphics &mesh() const { return form; }
    // How long a slider drag waits before the gathers are rebuilt with its value.
    static constexpr int modeDelayMs = 150;

    QToolButton *gatherSwitcher = nullptr;
    QSlider *mode = nullptr;
    QComboBox *quality = nullptr;

public slots:
    void _selection_changed();
    void _create_mask();
    void on_gatherSwitcher_clicked(bool on);
    void on_mode_sliderMoved(int);
    void on_mode_sliderReleased();
    void on_mode_sliderPressed();
    void on_quality_currentIndexChanged(int index);

private:
    void redraw();
    void announceChange();

    vGLWidget *canvas = nullptr;
    vxGraphics form;
    int pressedValue = 0;
    QTimer delay;
    bool refreshing = false;
};
