#pragma once

#include <QAbstractNativeEventFilter>

// Drops the X errors of failed TranslateCoordinates queries, and only those.
//
// When a modal dialog hides, Qt's xcb plug-in looks for the window under the pointer by walking
// the window tree from the root, one TranslateCoordinates query a level. The window manager is
// destroying the closing dialog's frame at that moment, so the next query of the walk can name a
// frame that is already gone, and the server answers BadWindow. Qt takes the failed query as
// "no window there" and goes on; what is left is a warning in the log after a dialog closes,
// which reads like a fault of ours. A failed query changes nothing on the server, so dropping its
// error loses nothing; every other X error is still reported.
class X11QueryErrorFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // Whether the xcb event is the error of a TranslateCoordinates query that named a window
    // the server no longer has.
    static bool isVanishedWindowQuery(const void *xcbEvent);
};
