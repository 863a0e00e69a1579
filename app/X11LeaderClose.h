#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>

// A close request sent to the program's client-leader window closes the main window, as one sent
// to the main window itself does.
//
// Qt's X11 plug-in makes an unmapped window that leads the program's windows (the ICCCM client
// leader) and names it after the application: "Tessarin". A tool that looks for the program's
// window by that name can find the leader before the main window, and Qt, which has no window
// object for the leader, drops what is sent to it: the user's close was lost and only a second
// one ended the program. The leader stands for the whole program, so its close is the program's.
class X11LeaderCloseFilter : public QAbstractNativeEventFilter
{
public:
    // The window that gets the close; the leader is the one Qt named on it.
    void setMainWindow(QWidget *window) { mainWindow = window; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // Whether the xcb event is a WM_DELETE_WINDOW request (a WM_PROTOCOLS client message)
    // addressed to `window`, given the display's atoms of those names.
    static bool isDeleteRequest(const void *xcbEvent, uint32_t window, uint32_t protocolsAtom,
                                uint32_t deleteAtom);

private:
    // Reads the atoms and the main window's WM_CLIENT_LEADER from the display, once.
    void resolve();

    QPointer<QWidget> mainWindow;
    bool resolved = false;
    uint32_t leader = 0;
    uint32_t protocolsAtom = 0;
    uint32_t deleteAtom = 0;
};
