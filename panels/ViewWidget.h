#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QComboBox;
class QSlider;
class QToolButton;

// View controls in one panel: zoom buttons, automatic rendering, bounds and selection display,
// the source picture's visibility and opacity, and the measurement unit. The buttons only ask
// through the hub; the source-picture controls change the process-wide view values. A host
// connects the active-layer, validation and measurement notifications to the three update slots.
//
// THREAD-SAFETY: GUI thread.
class ViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ViewWidget(QWidget *parent = nullptr);

    const TLayer &section() const { return layer; }

public slots:
    void _active_layer_changed(TLayer layer);
    void _validate_controls();
    void _measurement_changed(int index);

private slots:
    void on_sourceVisible_clicked(bool checked);
    void on_sourceImageOpacity_sliderMoved(int position);
    void on_zoomToFit_clicked();
    void on_zoomOut_clicked();
    void on_zoomIn_clicked();
    void on_zoomToSelected_clicked();
    void on_autoRenderButton_toggled(bool checked);
    void on_showBoundsButton_toggled(bool checked);
    void on_showSelectionButton_clicked(bool checked);
    void on_measurementBox_currentIndexChanged(int index);

private:
    TLayer layer;
    QToolButton *sourceVisible = nullptr;
    QSlider *sourceImageOpacity = nullptr;
    QComboBox *measurementBox = nullptr;
};
