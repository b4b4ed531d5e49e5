// The drawing window as a user meets it: its size and caption, a drag, a resize, a close.
#include "Session.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(CanvasWindow, DragResizeAndClose)
{
    Session s(apart);
    ASSERT_NE(s.display, nullptr);
    Window canvas = s.findWindow("Fractal Canvas", 10000);
    ASSERT_NE(canvas, 0u);
    int x, y, w, h;
    ASSERT_TRUE(s.geometry(canvas, x, y, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    ASSERT_GT(s.waitErr("Got SDL surface: 800x600x24\n", 10000), 0);

    std::string id = std::to_string(canvas);
    ASSERT_TRUE(s.xdotool("mousemove --sync --window " + id + " 100 100 mousedown 1"
                          " mousemove --sync --window " + id + " 200 180"
                          " mousemove --sync --window " + id + " 300 250 mouseup 1"));
    EXPECT_GT(s.waitOut("Mouse button released at (300,250)\n", 10000), 0) << s.out();

    ASSERT_TRUE(s.xdotool("windowsize " + id + " 400 600"));
    EXPECT_GT(s.waitOut("SDL screen resized to 400x600\n", 10000), 0);
    EXPECT_GT(s.waitErr("Got SDL surface: 400x600x24\n", 10000), 0);

    s.requestClose(canvas);
    EXPECT_EQ(s.waitExit(10000), 0);
}

// The press that brings the focus to the drawing window starts a selection like any other.
TEST(CanvasWindow, ClickThatFocusesTheWindowStillSelects)
{
    Session s(apart);
    ASSERT_NE(s.display, nullptr);
    Window canvas, control;
    ASSERT_TRUE(s.findWindows(canvas, control));
    ASSERT_GT(s.waitErr("Got SDL surface: 800x600x24\n", 10000), 0);
    std::string id = std::to_string(canvas);
    ASSERT_TRUE(s.xdotool("mousemove --sync --window " + id + " 100 100"));
    usleep(300000);  // the pointer's arrival is long handled
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.xdotool("windowfocus --sync " + std::to_string(control)));
        usleep(300000);
        long from = (long)s.out().size();
        ASSERT_TRUE(s.xdotool("windowfocus --sync " + id + " mousedown 1 mousemove --sync --window "
                              + id + " 300 250 mouseup 1 mousemove --sync --window " + id
                              + " 100 100"));
        EXPECT_GT(s.waitOut("Mouse button released at (300,250)\n", 10000, from), 0) << s.out();
    }
}

// Without a video driver there is nothing to draw on: the program says why and fails.
TEST(CanvasWindow, NoVideoEndsWithStatusOne)
{
    Session s({}, 0, {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(s.waitExit(10000), 1);
    EXPECT_GT(s.waitErr("Couldn't initialize SDL: ", 2000), 0);
    EXPECT_EQ(s.out(), "");
}
