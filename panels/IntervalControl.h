#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

// A value between 0 and a maximum in steps of 0.1, shown as a marker and a bar whose height
// follows the value. A maximum of 0 or below (or not a number) keeps the marker at the left end
// and the bar flat. GUI thread only.
class IntervalControl : public QWidget
{
    Q_OBJECT

public:
    explicit IntervalControl(QWidget *parent = nullptr);

    void setValue(double value);
    void setMaximum(double maximum);
    void updateLayout();

    double value() const { return currentValue; }
    double maximum() const { return maximumValue; }
    int markerPosition() const { return markerX; }

    QWidget *marker = nullptr;
    QWidget *bar = nullptr;

signals:
    void valueChanged(IntervalControl *control);
    void editingFinished(IntervalControl *control);
    void editingStarted(IntervalControl *control);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setFromPointer(int x);

    double currentValue = 0;
    double maximumValue = 10;
    int markerX = 0;
    bool dragging = false;
};

// The interval of the strokes templates as a number and an indicator, with the parity of the
// lines in a box. Edits write every template of the control, one undoable step each. GUI thread.
class LinePropertiesControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit LinePropertiesControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    QLineEdit *intervalEdit = nullptr;
    QComboBox *positionControl = nullptr;
    IntervalControl *intervalControl = nullptr;

private slots:
    void _control_value_changed(IntervalControl *control);
    void _control_editing_finished(IntervalControl *control);
    void _control_editing_started(IntervalControl *control);
    void on_intervalEdit_editingFinished();
    void on_positionControl_currentIndexChanged(int index);
};
