#include "app/ScreenFit.h"

#include <gtest/gtest.h>

// The window's client rectangle as the fit leaves it: the frame around it inside the area.
TEST(ScreenFit, TheFrameEndsInsideTheAreaShrinkingOnlyWhatDoesNotFit)
{
    const QRect area(0, 0, 1920, 1200);
    const QMargins frame(1, 20, 1, 5);
    const struct
    {
        const char *name;
        QRect client;
        QSize minimum;
        QRect fitted;
    } cases[] = {
        {"inside already", {100, 100, 800, 600}, {0, 0}, {100, 100, 800, 600}},
        {"the form's size, placed at the top", {1, 20, 1500, 1200}, {0, 0}, {1, 20, 1500, 1175}},
        {"title bar above the screen", {300, 5, 800, 600}, {0, 0}, {300, 20, 800, 600}},
        {"off to the right and below", {1500, 900, 800, 600}, {0, 0}, {1119, 595, 800, 600}},
        {"wider and higher than the area", {-50, -50, 3000, 2000}, {0, 0}, {1, 20, 1918, 1175}},
        {"a minimum larger than the area keeps the title bar on the screen",
         {200, 200, 800, 600},
         {2000, 1300},
         {1, 20, 2000, 1300}},
    };
    for (const auto &c : cases) {
        const QRect fitted = ScreenFit::fitted(c.client, frame, area, c.minimum);
        EXPECT_EQ(fitted, c.fitted) << c.name;
        if (c.minimum.isNull())
            EXPECT_TRUE(area.contains(fitted.marginsAdded(frame))) << c.name;
    }
    // An area that does not start at the origin (a panel on the left and at the top).
    EXPECT_EQ(ScreenFit::fitted({0, 0, 1500, 1200}, frame, {64, 32, 1856, 1168}),
              QRect(65, 52, 1500, 1143));
}
