#pragma once

#include "panels/HandleDrag.h"

#include <QColor>
#include <QWidget>

class QFrame;
class QLineEdit;

// A one-handle bar for a length between 0 and a maximum, drawn as a strip in the strokes colour
// or, dotted, as a grey dotted outline. The setters store what they are given; only a drag
// keeps the value inside 0..maximum. A maximum of 0 (or a value that is not a finite number)
// puts the handle at the left end. GUI thread only.
class DashControl : public QWidget
{
    Q_OBJECT

public:
    explicit DashControl(QWidget *parent = nullptr);

    void setValues(double value, double maximum);
    void setColor(const QColor &colour);
    void setDotted(bool on);

    double value() const { return currentValue; }
    double maximum() const { return maximumValue; }
    QColor color() const { return barColor; }
    bool isDotted() const { return dotted; }

    QWidget *scaleWidget = nullptr;
    QFrame *valueButton = nullptr;
    QWidget *backWidget = nullptr;

signals:
    void valueChanged(DashControl *bar);
    void editingFinished(DashControl *bar);
    void editingStarted(DashControl *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void paintScale();

    double currentValue = 0;
    double maximumValue = 255;
    QColor barColor;
    bool dotted = false;
    HandleDrag drag;
};

// A minimum-length edit, a dash bar and a maximum-length edit. The edits take non-negative
// numbers and show them in their shortest form; leaving one with a changed, ordered pair sets
// the bar and finishes the edit. GUI thread only.
class DashAdvancedControl : public QWidget
{
    Q_OBJECT

public:
    explicit DashAdvancedControl(QWidget *parent = nullptr);

    void setValues(double value, double maximum);
    void setColor(const QColor &colour);
    void setDotted(bool on);

    QLineEdit *minEdit = nullptr;
    DashControl *dashControl = nullptr;
    QLineEdit *maxEdit = nullptr;

signals:
    void valueChanged(DashControl *bar);
    void editingFinished(DashControl *bar);
    void editingStarted(DashControl *bar);

public slots:
    void _dash_control_value_changed(DashControl *bar);
    void on_minEdit_editingFinished();
    void on_maxEdit_editingFinished();

private:
    void editFinished();
};

// Shared by the bars: a position from a value that may be anything a file held.
int barPosition(double value, double span, double full);
