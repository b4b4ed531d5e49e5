// The control window under a window manager: it grows, but never below its laid-out size.
#include "Desk.h"

#include <gtest/gtest.h>

TEST_F(Desk, ControlWindowKeepsItsLaidOutSize)
{
    ASSERT_TRUE(s.xdotool("windowsize " + id(control) + " 500 300"));
    EXPECT_TRUE(s.waitSize(control, 500, 300, 5000));
    // The manager shrinks it as far as the window allows, to 385 x 270.
    ASSERT_TRUE(s.xdotool("windowsize " + id(control) + " 110 145"));
    EXPECT_TRUE(s.waitSize(control, 385, 270, 5000));
    int x, y, w, h;
    ASSERT_TRUE(s.geometry(control, x, y, w, h));
    EXPECT_EQ(w, 385);
    EXPECT_EQ(h, 270);

    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
