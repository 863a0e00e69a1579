#pragma once

#include "panels/HandleDrag.h"

#include <QColor>
#include <QWidget>

class QDoubleSpinBox;
class QFrame;

// A signed height between -maximum and +maximum, drawn as a line that steps down in the middle
// (up for a negative value). A value beyond the maximum widens the scale to 1.5 times the value.
// A maximum of 0 puts the handle at the left end and draws the line flat. GUI thread only.
class RiseControl : public QWidget
{
    Q_OBJECT

public:
    explicit RiseControl(QWidget *parent = nullptr);

    void setValue(double value);
    void setMaximum(double maximum);
    void setColor(const QColor &colour);

    double value() const { return currentValue; }
    double maximum() const { return maximumValue; }
    QColor color() const { return barColor; }

    QWidget *scaleWidget = nullptr;
    QFrame *riseButton = nullptr;
    QWidget *backWidget = nullptr;
    QWidget *riseWidget = nullptr;

signals:
    void valueChanged(RiseControl *bar);
    void editingFinished(RiseControl *bar);
    void editingStarted(RiseControl *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void paintRise();

    double currentValue = 1.0;
    double maximumValue = 5.0;
    QColor barColor;
    HandleDrag drag;
};

// A number box beside the rise bar. GUI thread only.
class RiseAdvancedControl : public QWidget
{
    Q_OBJECT

public:
    explicit RiseAdvancedControl(QWidget *parent = nullptr);

    void setValue(double value);
    void setMaximum(double maximum);
    void setColor(const QColor &colour);

    QDoubleSpinBox *riseEdit = nullptr;
    RiseControl *riseControl = nullptr;

signals:
    void valueChanged(RiseControl *bar);
    void editingFinished(RiseControl *bar);
    void editingStarted(RiseControl *bar);

public slots:
    void _rise_control_value_changed(RiseControl *bar);
    void on_riseEdit_editingFinished();
};
