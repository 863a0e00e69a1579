#pragma once

#include "panels/HandleDrag.h"

#include <QColor>
#include <QWidget>

class QFrame;

// The continuity bar: two handles over a brightness scale, the upper and the lower threshold in
// darkness units 0..255 (whole numbers), joined by a line in the strokes colour. A click on the
// scale strip swaps the side on which lines break. GUI thread only.
class LineControl : public QWidget
{
    Q_OBJECT

public:
    explicit LineControl(QWidget *parent = nullptr);

    void setUpValue(int value);
    void setDownValue(int value);
    void setValues(int up, int down);
    void setBreakOnDark(bool on);
    void setColor(const QColor &colour);

    double upValue() const { return up; }
    double downValue() const { return down; }
    bool isBreakOnDark() const { return breakOnDark; }
    QColor color() const { return barColor; }

    QFrame *upButton = nullptr;
    QFrame *downButton = nullptr;
    QFrame *scaleWidget = nullptr;
    QWidget *backWidget = nullptr;

signals:
    void valueChanged(LineControl *bar);
    void editingStarted(LineControl *bar);
    void editingFinished(LineControl *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void changed();
    void paintScale();

    double up = 128;
    double down = 28;
    double minimum = 0;
    double maximum = 255;
    double range = 255;
    bool breakOnDark = false;
    QColor barColor;
    HandleDrag drag;
};
