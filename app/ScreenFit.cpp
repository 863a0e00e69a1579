#include "app/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How long after the window is shown its frame is awaited: a window manager frames a window
// within a moment; later moves are the user's.
constexpr qint64 FrameWaitMs = 10000;

QScreen *screenOf(const QWidget *window)
{
    if (window->windowHandle() && window->windowHandle()->screen())
        return window->windowHandle()->screen();
    if (QScreen *under = QGuiApplication::screenAt(window->geometry().center()))
        return under;
    return QGuiApplication::primaryScreen();
}

bool isFloating(const QWidget *window)
{
    return !(window->windowState() &
             (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

void apply(QWidget *window, const QMargins &frame)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect now = window->geometry();
    const QRect client =
        ScreenFit::fitted(now, frame, screen->availableGeometry(), window->minimumSize());
    if (client == now)
        return;
    window->resize(client.size());
    // A top-level widget's position is that of its frame.
    window->move(client.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace

QRect ScreenFit::fitted(const QRect &client, const QMargins &frame, const QRect &available,
                        const QSize &minimum)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize size(
        std::max(minimum.width(), std::min(client.width(), available.width() - frameWidth)),
        std::max(minimum.height(), std::min(client.height(), available.height() - frameHeight)));
    QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()),
                size + QSize(frameWidth, frameHeight));
    // Right and bottom first, then left and top: a window larger than the area (its minimum size
    // does not fit) keeps its title bar and its left edge on the screen.
    outer.moveLeft(std::min(outer.left(), available.right() + 1 - outer.width()));
    outer.moveTop(std::min(outer.top(), available.bottom() + 1 - outer.height()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

QMargins ScreenFit::assumedFrame()
{
    // A title bar and thin borders as most window managers draw them; a window manager that draws
    // more is answered once the window is framed.
    return QMargins(4, 32, 4, 4);
}

void ScreenFit::keepOnScreen(QWidget *window)
{
    if (!window || !isFloating(window))
        return;
    apply(window, assumedFrame());
    window->installEventFilter(new ScreenFit(window));
}

ScreenFit::ScreenFit(QWidget *watched) : QObject(watched), window(watched) {}

bool ScreenFit::fitFramed()
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame == client)
        return false;
    if (isFloating(window))
        apply(window, QMargins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom()));
    return true;
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        sinceShown.start();
        fitFramed();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (!sinceShown.isValid())
            break;
        if (sinceShown.elapsed() > FrameWaitMs || fitFramed()) {
            window->removeEventFilter(this);
            deleteLater();
        }
        break;
    default:
        break;
    }
    return false;
}
