#include "app/X11LeaderClose.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

uint32_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// Whether a window of this process's Qt windows is `id`: their requests are Qt's to handle.
bool isQtWindow(uint32_t id)
{
    for (const QWindow *window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == id)
            return true;
    return false;
}

} // namespace

bool X11LeaderCloseFilter::isDeleteRequest(const void *xcbEvent, uint32_t window,
                                           uint32_t protocolsAtom, uint32_t deleteAtom)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    // The high bit marks an event another client sent, as every close request is.
    if (event == nullptr || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE || window == 0 ||
        protocolsAtom == 0 || deleteAtom == 0)
        return false;
    const auto *message = static_cast<const xcb_client_message_event_t *>(xcbEvent);
    return message->window == window && message->format == 32 && message->type == protocolsAtom &&
           message->data.data32[0] == deleteAtom;
}

bool X11LeaderCloseFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t") || mainWindow.isNull())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const uint32_t addressee = static_cast<const xcb_client_message_event_t *>(message)->window;
    if (isQtWindow(addressee))
        return false;
    resolve();
    if (!isDeleteRequest(message, leader, protocolsAtom, deleteAtom))
        return false;
    // Posted, so that the close (which may ask about unsaved work) runs outside Qt's event
    // reading, and to the window handle, as Qt delivers the window manager's close.
    if (QWindow *handle = mainWindow->windowHandle())
        QCoreApplication::postEvent(handle, new QCloseEvent);
    return true;
}

void X11LeaderCloseFilter::resolve()
{
    if (resolved || mainWindow.isNull() || mainWindow->windowHandle() == nullptr)
        return;
    resolved = true;
    // A connection of its own: Qt's is not reachable through its public interface. Atoms and
    // properties are the server's, the same for every client of the display.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        protocolsAtom = internAtom(connection, "WM_PROTOCOLS");
        deleteAtom = internAtom(connection, "WM_DELETE_WINDOW");
        const uint32_t leaderAtom = internAtom(connection, "WM_CLIENT_LEADER");
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, uint32_t(mainWindow->windowHandle()->winId()),
                             leaderAtom, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
            xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&leader, xcb_get_property_value(reply), sizeof leader);
        std::free(reply);
    }
    xcb_disconnect(connection);
}
