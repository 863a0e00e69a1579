#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class QDoubleSpinBox;
class ThicknessControl;

// The widget control of the thickness group: base thickness, thickness and the side that makes
// strokes thicker, edited with the bar or typed in the two boxes. An edit that ends where it
// began writes nothing; every other is one undoable step "Edit thickess". The range ends at the
// organisation-wide "thicknessMax". GUI thread only.
class ThicknessAdvancedControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit ThicknessAdvancedControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    // "thicknessMax" of the organisation-wide store: a positive finite number of at most 1000,
    // else 2.
    static double configuredMaximum();

    QDoubleSpinBox *baseEdit = nullptr;
    ThicknessControl *thicknessControl = nullptr;
    QDoubleSpinBox *thicknessEdit = nullptr;

public slots:
    void _control_value_changed(ThicknessControl *bar);
    void _control_editing_finished(ThicknessControl *bar);
    void _control_editing_started(ThicknessControl *bar);
    void _color_changed();
    void _changed_object(TGraphicsBase oldObject, TGraphicsBase newObject);
    void on_baseEdit_valueChanged(const QString &text);
    void on_thicknessEdit_valueChanged(const QString &text);
    void _preferences_changed();
    void on_baseEdit_editingFinished();
    void on_thicknessEdit_editingFinished();

private:
    void remember();

    double appliedBase = -1;
    double appliedThickness = -1;
    bool appliedOnLight = false;
    bool guard = false;
};
