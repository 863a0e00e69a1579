// Which client messages count as a close of the leader: a WM_DELETE_WINDOW request, sent or not
// through SendEvent, addressed to the leader, and nothing else. (The program-level test sends a
// real one through the display.)

#include "app/X11LeaderClose.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

TEST(X11LeaderCloseFilter, TellsADeleteRequestToTheLeader)
{
    const uint32_t leader = 0x200010, other = 0x200012, protocols = 300, deleteWindow = 301,
                   takeFocus = 302;
    struct Case
    {
        const char *what;
        uint8_t responseType;
        uint32_t window;
        uint8_t format;
        uint32_t type;
        uint32_t data0;
        bool close;
    };
    const Case cases[] = {
        {"sent by another client", XCB_CLIENT_MESSAGE | 0x80, leader, 32, protocols, deleteWindow,
         true},
        {"made by the server", XCB_CLIENT_MESSAGE, leader, 32, protocols, deleteWindow, true},
        {"to another window", XCB_CLIENT_MESSAGE | 0x80, other, 32, protocols, deleteWindow, false},
        {"another protocol", XCB_CLIENT_MESSAGE | 0x80, leader, 32, protocols, takeFocus, false},
        {"another message type", XCB_CLIENT_MESSAGE | 0x80, leader, 32, deleteWindow, deleteWindow,
         false},
        {"bytes, not atoms", XCB_CLIENT_MESSAGE | 0x80, leader, 8, protocols, deleteWindow, false},
        {"another event", XCB_PROPERTY_NOTIFY, leader, 32, protocols, deleteWindow, false},
    };
    for (const Case &c : cases) {
        xcb_client_message_event_t event = {};
        event.response_type = c.responseType;
        event.window = c.window;
        event.format = c.format;
        event.type = c.type;
        event.data.data32[0] = c.data0;
        EXPECT_EQ(X11LeaderCloseFilter::isDeleteRequest(&event, leader, protocols, deleteWindow),
                  c.close)
            << c.what;
    }
    // Unknown atoms or no leader (the display could not be asked) match nothing.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    EXPECT_FALSE(X11LeaderCloseFilter::isDeleteRequest(&event, 0, 0, 0));
    EXPECT_FALSE(X11LeaderCloseFilter::isDeleteRequest(nullptr, leader, protocols, deleteWindow));
}
