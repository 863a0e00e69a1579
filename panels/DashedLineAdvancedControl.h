#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class DashAdvancedControl;
class DashControl;
class QToolButton;
class ThresholdAdvancedControl;
class ThresholdControl;

// The widget control of the dashes group: the switch, the dash and gap lengths and the brightness
// threshold with its side. A drag edits the templates only when it ends; every apply writes all
// seven values into every template, so one edit also copies the control's other values into
// templates that joined it. Each edit is one undoable step "Edit dash". GUI thread only.
class DashedLineAdvancedControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit DashedLineAdvancedControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    QWidget *topWidget = nullptr;
    QWidget *thresholdControls = nullptr;
    ThresholdAdvancedControl *thresholdControl = nullptr;
    QToolButton *switcher = nullptr;
    QWidget *dashControls = nullptr;
    DashAdvancedControl *dashControl = nullptr;
    DashAdvancedControl *spaceControl = nullptr;

public slots:
    void _dash_control_editing_finished(DashControl *bar);
    void _dash_control_editing_started(DashControl *bar);
    void _threshold_control_editing_finished(ThresholdControl *bar);
    void _threshold_control_editing_started(ThresholdControl *bar);
    void _changed_object(TGraphicsBase oldObject, TGraphicsBase newObject);
    void _color_changed();
    void on_switcher_clicked(bool checked);
};

// The on/off switch of a control: a checkable button with the grey and blue power pictures.
QToolButton *makePowerSwitch(QWidget *parent, const char *objectName);
