#pragma once

#include "panels/HandleDrag.h"

#include <QColor>
#include <QWidget>

class QFrame;

// The thickness bar: a base-thickness handle and a thickness handle over a scale 0..maximum,
// with a wedge in the strokes colour that widens from the base to the thickness. Values stay
// fractional. Locked (constant width), the thickness follows the base and its handle hides.
// A bar whose maximum is still automatic (below 0) takes it from the first thickness it gets.
// GUI thread only.
class ThicknessControl : public QWidget
{
    Q_OBJECT

public:
    explicit ThicknessControl(QWidget *parent = nullptr);

    void setBase(double value);
    void setThickness(double value);
    void setValues(double base, double thickness);
    void setMaximum(double value);
    void setLocked(bool on);
    void setThickerOnLight(bool on);
    void setColor(const QColor &colour);

    double base() const { return baseValue; }
    double thickness() const { return thicknessValue; }
    double maximum() const { return maximumValue; }
    bool isLocked() const { return locked; }
    bool isThickerOnLight() const { return thickerOnLight; }
    QColor color() const { return barColor; }

    QWidget *scaleWidget = nullptr;
    QFrame *baseButton = nullptr;
    QFrame *thickButton = nullptr;
    QWidget *backWidget = nullptr;
    QWidget *thickWidget = nullptr;

signals:
    void valueChanged(ThicknessControl *bar);
    void editingFinished(ThicknessControl *bar);
    void editingStarted(ThicknessControl *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void changed();
    void paintWedge();
    bool handleMouse(QObject *watched, QEvent *event);

    double baseValue = 0;
    double thicknessValue = 1;
    double minimumValue = 0;
    double maximumValue = -1;
    double range = 1;
    HandleDrag drag;
    bool thickerOnLight = false;
    int thicknessPosition = 0;
    int basePosition = 0;
    QColor barColor;
    bool locked = false;
};
