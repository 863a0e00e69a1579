#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QMainWindow;
class QPropertyAnimation;
class QWindow;

// The dimming cover laid over the main window while a long operation runs; with the gear asked
// for, a gear turns in its centre from one second after it appeared.
//
// It is a child of the window it covers, faded through a graphics opacity effect: a top-level
// window's own opacity needs a compositor, and without one (Xvfb, many X desktops) the cover would
// show solid instead of dimming what lies beneath. GUI thread only.
//
// The panels that show a QML view hold it in a window container: a native window that the X
// server draws above every widget of the main window, this cover too. While the cover is shown,
// each such view is replaced by a picture of itself, dimmed as the cover dims the rest, and the
// view is hidden: it neither shows bright through the cover nor takes clicks. The views come back
// when the cover is deleted.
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

    // Fades from the present opacity to nothing and deletes the form when the fade ends. From the
    // call on, the cover takes no clicks and no focus and the covered panels show again.
    void fadeOutAndDelete();
    // Ends the fade-in at once: for work that holds the event loop, under which no fade runs.
    void showDimmedNow();

    // What the long operation is doing ("Saving astro.kvrx"), drawn in the centre, and its
    // progress in percent, drawn as a bar below the text; a percent below 0 draws no bar.
    void setMessage(const QString &text, int percent = -1);
    QString message() const { return text; }
    int percent() const { return progressPercent; }

    // The QML views the cover stands in for while it is shown.
    int coveredPanelCount() const { return covered.size(); }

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
    void showEvent(QShowEvent *event) override;

private:
    void fadeTo(double target, int durationMs, bool deleteAtEnd);
    void coverPanels();
    void uncoverPanels();

    struct CoveredPanel
    {
        QPointer<QWindow> view;
        QPointer<QWidget> standIn;
    };
    QList<CoveredPanel> covered;
    QString text;
    int progressPercent = -1;

    double angle = 0.0;
    QImage gear;
    QTimer spinTimer;
    bool gearStarted = false;
    QGraphicsOpacityEffect *effect = nullptr;
    QPointer<QPropertyAnimation> fade;
};
