// Closing a window through the window manager ends the program with status 0.
#include "Desk.h"

#include <gtest/gtest.h>

TEST_F(Desk, EscapeKeepsTheControlWindowAndAltF4EndsWithStatusZero)
{
    clickControl(spots::emptyspot);
    ASSERT_TRUE(s.xdotool("key Escape"));
    // A tab chosen after the Escape is served by the same program, whose windows stay.
    clickControl(spots::miratab);
    EXPECT_GT(s.waitOut("a = 0.7000; b = 0.99800\n", 10000), 0);
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.findWindow("Fractal Control", 1000), control);
    EXPECT_EQ(s.findWindow("Fractal Canvas", 1000), canvas);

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
