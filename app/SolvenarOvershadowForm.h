#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QMainWindow;

// The dimming cover laid over the main window while a long operation runs; with the gear asked
// for, a gear turns in its centre from one second after it appeared.
//
// It is a child of the window it covers, faded through a graphics opacity effect: a top-level
// window's own opacity needs a compositor, and without one (Xvfb, many X desktops) the cover would
// show solid instead of dimming what lies beneath. GUI thread only.
class SolvenarOvershadowForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr double shownOpacity = 0.8;
    static constexpr int fadeInMs = 200;
    static constexpr int fadeOutMs = 300;
    static constexpr int gearDelayMs = 1000;

    explicit SolvenarOvershadowForm(bool showGear, QWidget *parent = nullptr);
    ~SolvenarOvershadowForm() override;

    double opacity() const;
    bool isGearStarted() const { return gearStarted; }
    double gearAngle() const { return angle; }

    // Fades from the present opacity to nothing and deletes the form when the fade ends.
    void fadeOutAndDelete();

    // The part of the window the cover takes: its whole client area less a shown status bar,
    // which keeps reporting progress while the rest is blocked.
    static QRect coverRect(const QMainWindow *window);

    // The gear picture, drawn here at the size it is shown.
    static QImage drawGear(int side);

public slots:
    void _start_process();
    void _animate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fadeTo(double target, int durationMs, bool deleteAtEnd);

    double angle = 0.0;
    QImage gear;
    QTimer spinTimer;
    bool gearStarted = false;
    QGraphicsOpacityEffect *effect = nullptr;
};
