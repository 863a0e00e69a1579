#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>

// The X server's pixels of a window, as the user sees them: the only place where a cover that
// needs a compositor would show solid. Other test programs may share the display and put their
// windows over ours, so the window is raised before each grab and a grab is taken again, a few
// times, until it shows what the test waits for; the last grab is answered either way.
inline QImage grabScreenUntil(QWidget *window, const std::function<bool(const QImage &)> &shows)
{
    QImage grab;
    for (int attempt = 0; attempt < 10; ++attempt) {
        window->raise();
        QTest::qWait(attempt == 0 ? 20 : 100);
        grab = window->screen()->grabWindow(window->winId()).toImage();
        if (shows(grab))
            break;
    }
    return grab;
}

inline bool colourNear(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// What the overlay at 80 % shows over a pixel of the given colour.
inline QColor coveredColour(const QColor &beneath)
{
    const QColor cover(0x44, 0x46, 0x53);
    return QColor(qRound(0.8 * cover.red() + 0.2 * beneath.red()),
                  qRound(0.8 * cover.green() + 0.2 * beneath.green()),
                  qRound(0.8 * cover.blue() + 0.2 * beneath.blue()));
}
