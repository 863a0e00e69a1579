#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class QComboBox;
class QToolButton;
class RiseAdvancedControl;
class RiseControl;

// The widget control of the bas-relief group: the switch, the rise, the trembling and the
// smoothing. A box holds its number in item 1: choosing item 1 makes it editable and every
// readable text applies at once; only item 0, the switch, the end of a rise edit or Return in a
// box ask for a render. Each edit is one undoable step "Edit basrelief". GUI thread only.
class BasreliefControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit BasreliefControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    RiseAdvancedControl *riseAdvancedControl = nullptr;
    QComboBox *tremblingBox = nullptr;
    QComboBox *smoothBox = nullptr;
    QToolButton *basreliefSwitcher = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void _changed_object(TGraphicsBase oldObject, TGraphicsBase newObject);
    void _rise_control_editing_started(RiseControl *bar);
    void _rise_control_editing_finished(RiseControl *bar);
    void on_tremblingBox_currentIndexChanged(int index);
    void on_tremblingBox_editTextChanged(const QString &text);
    void on_basreliefSwitcher_clicked(bool checked);
    void on_smoothBox_currentIndexChanged(int index);
    void on_smoothBox_editTextChanged(const QString &text);
};
