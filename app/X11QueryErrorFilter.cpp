/*
 * Swallows one kind of X error event by returning true for it and lets other events through to Qt.
 */
#include "app/X11QueryErrorFilter.h"

#include <xcb/xcb.h>

bool X11QueryErrorFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    return eventType == QByteArrayLiteral("xcb_generic_event_t") && isVanishedWindowQuery(message);
}

bool X11QueryErrorFilter::isVanishedWindowQuery(const void *xcbEvent)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    // Response type 0 marks an error in the X protocol; XCB_WINDOW below is the BadWindow code.
    if (event == nullptr || event->response_type != 0)
        return false;
    const auto *error = static_cast<const xcb_generic_error_t *>(xcbEvent);
    return error->error_code == XCB_WINDOW && error->major_code == XCB_TRANSLATE_COORDINATES;
}
