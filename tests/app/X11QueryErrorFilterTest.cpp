// The error of a TranslateCoordinates query that names a window the server no longer has is
// dropped; any other error, and anything that is not an error, goes on to Qt. (The whole program's
// dialog road checks that no such error reaches the log when dialogs close under a window manager.)

#include "app/X11QueryErrorFilter.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

TEST(X11QueryErrorFilter, TellsTheErrorByItsCodeAndRequest)
{
    struct Case
    {
        uint8_t responseType;
        uint8_t errorCode;
        uint8_t majorCode;
        bool dropped;
    };
    const Case cases[] = {
        {0, XCB_WINDOW, XCB_TRANSLATE_COORDINATES, true},
        {0, XCB_WINDOW, XCB_CONFIGURE_WINDOW, false},
        {0, XCB_WINDOW, XCB_SET_INPUT_FOCUS, false},
        {0, XCB_MATCH, XCB_TRANSLATE_COORDINATES, false},
        {0, XCB_DRAWABLE, XCB_TRANSLATE_COORDINATES, false},
        // An event, not an error, whose bytes happen to read the same.
        {XCB_CONFIGURE_NOTIFY, XCB_WINDOW, XCB_TRANSLATE_COORDINATES, false},
    };
    for (const Case &c : cases) {
        xcb_generic_error_t error = {};
        error.response_type = c.responseType;
        error.error_code = c.errorCode;
        error.major_code = c.majorCode;
        EXPECT_EQ(X11QueryErrorFilter::isVanishedWindowQuery(&error), c.dropped)
            << int(c.responseType) << ' ' << int(c.errorCode) << ' ' << int(c.majorCode);
        X11QueryErrorFilter filter;
        long result = 0;
        EXPECT_EQ(filter.nativeEventFilter("xcb_generic_event_t", &error, &result), c.dropped);
        EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &error, &result));
    }
    EXPECT_FALSE(X11QueryErrorFilter::isVanishedWindowQuery(nullptr));
}
