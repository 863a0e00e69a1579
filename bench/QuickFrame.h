#pragma once

#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

// Returns once the Qt Quick window has put a frame on the screen: it is shown when hidden and
// asked for a frame otherwise. False after `timeoutMs` without one (a first frame of a large
// page on a loaded machine takes seconds).
inline bool waitForQuickFrame(QQuickWindow &view, int timeoutMs)
{
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    if (view.isVisible())
        view.update();
    else
        view.show();
    loop.exec();
    return timeout.isActive();
}
