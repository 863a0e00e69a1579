#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

// The parameters of the hidden-image layer in one form. It edits the layer selected on the
// canvas, or the first layer of the model when that is one; without such a layer it does nothing.
// Every finished edit applies all controls to the layer, updates the document and asks for a
// render.
class HiddenParamsForm : public QWidget
{
    Q_OBJECT
public:
    explicit HiddenParamsForm(QWidget *parent = nullptr);
    ~HiddenParamsForm() override;

    static vxGraphics findLayer();

    QDoubleSpinBox *interval;
    QDoubleSpinBox *angle;
    QDoubleSpinBox *thickness;
    QDoubleSpinBox *convex;
    QDoubleSpinBox *thicknessValidation;
    QSpinBox *smoothThickness;
    QSpinBox *smoothness;
    QSpinBox *blur;
    QCheckBox *extSwitchedOn;
    QDoubleSpinBox *extAngle;
    QDoubleSpinBox *extThickness;
    QSpinBox *extThreshold;
    QDoubleSpinBox *extTrembling;

public slots:
    void _selection_changed();

private slots:
    void on_extSwitchedOn_clicked();
    void applyAll();

private:
    void enableExtControls(bool on);
};
