#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class QComboBox;
class QSlider;
class QSpinBox;
class QToolButton;

// The widget control of the mask group: the mask settings of the strokes groups that hold the
// control's templates (on, pinned to the form, tolerance, opacity in steps of 10 %, transparency
// to the layers below). Each edit is one undoable step "Edit mask" and asks for a render.
// GUI thread only.
class MaskPropertiesWidget : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit MaskPropertiesWidget(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    QToolButton *pushpinButton = nullptr;
    QSpinBox *toleranceEdit = nullptr;
    QSlider *toleranceControl = nullptr;
    QComboBox *opacityCombo = nullptr;
    QToolButton *isTransparentMask = nullptr;
    QToolButton *maskSwitcher = nullptr;

private slots:
    void on_maskSwitcher_clicked(bool checked);
    void on_isTransparentMask_clicked(bool checked);
    void on_toleranceControl_valueChanged(int value);
    void on_toleranceEdit_editingFinished();
    void on_opacityCombo_currentIndexChanged(int index);
    void on_pushpinButton_clicked(bool checked);
    void on_toleranceControl_sliderReleased();

private:
    void enableControls();
    void applyAndTell(bool raiseRender);
};

// The opacity box's entry for a stored transparency 0..255 (entry 0 "100%" .. entry 10 "0%").
int opacityIndexOf(int transparency);
