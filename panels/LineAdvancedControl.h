#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class LineControl;
class QComboBox;
class QSpinBox;

// The widget control of the continuity group: the two brightness limits at which the strokes of
// its templates break, the side that breaks, and the break style. The bar shows darkness
// (255 minus the stored brightness limits). Every edit is one undoable step "Edit break".
// GUI thread only.
class LineAdvancedControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit LineAdvancedControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    QSpinBox *downEdit = nullptr;
    LineControl *lineControl = nullptr;
    QSpinBox *upEdit = nullptr;
    QComboBox *breakStyleBox = nullptr;

public slots:
    void _line_control_value_changed(LineControl *bar);
    void _line_control_editing_finished(LineControl *bar);
    void _line_control_editing_started(LineControl *bar);
    void _changed_object(TGraphicsBase oldObject, TGraphicsBase newObject);
    void _color_changed();
    void on_downEdit_editingFinished();
    void on_upEdit_editingFinished();
    void on_breakStyleBox_currentIndexChanged(int index);
};
