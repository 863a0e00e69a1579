#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a top-level window, frame and all, inside the available area of its screen. The form's
// size and a geometry saved on a larger screen can be taller than the screen: the window manager
// then puts the frame at the top and the bottom of the window (its status bar, the lower docks)
// is off-screen, out of the user's reach.
//
// Before the window is shown its frame is not known: keepOnScreen fits it with an allowance for
// a usual frame; once the window manager has framed it, the real frame is checked and the window
// moved or shrunk again if it still sticks out. After that the user may place it anywhere.
//
// GUI thread; the object is a child of the window it watches.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    // The client rectangle of a window now at `client` with `frame` around it, shrunk (not below
    // `minimum`) and moved so that the frame lies within `available`; as it is when it fits.
    static QRect fitted(const QRect &client, const QMargins &frame, const QRect &available,
                        const QSize &minimum = QSize(0, 0));
    // The frame assumed before the window manager has drawn one.
    static QMargins assumedFrame();

    // Fits the window now and again once it is framed; nothing for a maximized or full-screen
    // window.
    static void keepOnScreen(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScreenFit(QWidget *window);
    // Fits the window to the frame it has; false while the window manager has drawn none.
    bool fitFramed();

    QWidget *window;
    QElapsedTimer sinceShown;
};
