// Closing a window through the window manager ends the program with status 0.
#include "Desk.h"

#include <gtest/gtest.h>

TEST_F(Desk, AltF4OnTheControlWindowEndsWithStatusZero)
{
    clickControl(spots::emptyspot);
    ASSERT_TRUE(s.xdotool("key alt+F4"));
    EXPECT_EQ(s.waitExit(10000), 0);
}

TEST_F(Desk, AltF4OnTheCanvasEndsWithStatusZero)
{
    // The click that focuses the canvas starts no band: a press and a release on one spot.
    ASSERT_TRUE(s.click(canvas, 400, 300));
    ASSERT_TRUE(s.waitFocus(canvas, 5000));
    ASSERT_TRUE(s.xdotool("key alt+F4"));
    EXPECT_EQ(s.waitExit(10000), 0);
}
