#pragma once

#include "panels/HandleDrag.h"

#include <QColor>
#include <QWidget>

class QFrame;
class QLineEdit;

// A brightness threshold 0..255 with a dark/light side: a solid line up to the threshold that
// breaks into fading dashes after it. A click on the scale strip swaps the side. GUI thread only.
class ThresholdControl : public QWidget
{
    Q_OBJECT

public:
    explicit ThresholdControl(QWidget *parent = nullptr);

    void setValue(int value);
    void setInverted(bool on);
    void setColor(const QColor &colour) { barColor = colour; }

    int value() const { return currentValue; }
    bool isInverted() const { return inverted; }
    QColor color() const { return barColor; }

    QWidget *scaleWidget = nullptr;
    QFrame *thresholdButton = nullptr;
    QWidget *backWidget = nullptr;

signals:
    void valueChanged(ThresholdControl *bar);
    void editingFinished(ThresholdControl *bar);
    void editingStarted(ThresholdControl *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void paintScale();

    int currentValue = 128;
    QColor barColor;
    bool inverted = false;
    HandleDrag drag;
};

// A threshold edit beside the bar. GUI thread only.
class ThresholdAdvancedControl : public QWidget
{
    Q_OBJECT

public:
    explicit ThresholdAdvancedControl(QWidget *parent = nullptr);

    void setValue(int value);
    void setInverted(bool on);
    void setColor(const QColor &colour);
    int value() const;
    bool isInverted() const;

    QLineEdit *thresholdEdit = nullptr;
    ThresholdControl *thresholdControl = nullptr;

signals:
    void valueChanged(ThresholdControl *bar);
    void editingFinished(ThresholdControl *bar);
    void editingStarted(ThresholdControl *bar);

public slots:
    void _threshold_control_value_changed(ThresholdControl *bar);
    void on_thresholdEdit_editingFinished();
};
