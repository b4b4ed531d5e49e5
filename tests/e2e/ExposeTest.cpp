// A window passing over the canvas must leave the picture as it was, without a new drawing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Session.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(CanvasExpose, UncoveredPartIsRepaintedWithoutRedrawing)
{
    Session s(apart);
    ASSERT_NE(s.display, nullptr);
    Window canvas, control;
    ASSERT_TRUE(s.findWindows(canvas, control));
    usleep(500000);
    int w, h;
    std::vector<unsigned long> before = s.pixels(canvas, w, h);
    ASSERT_EQ(before.size(), 800u * 600u);
    std::string out = s.out(), err = s.err();

    int cx, cy, cw, ch;
    ASSERT_TRUE(s.geometry(canvas, cx, cy, cw, ch));
    Display* d = s.display;
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = 0x00FF00;  // nothing in the start-up picture is pure green
    Window cover = XCreateWindow(d, DefaultRootWindow(d), cx + 100, cy + 100, 400, 300, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    usleep(300000);
    EXPECT_EQ(s.pixel(canvas, 300, 250), 0x00FF00u) << "the cover must really lie over the canvas";
    XUnmapWindow(d, cover);
    XDestroyWindow(d, cover);
    XSync(d, False);
    usleep(600000);

    std::vector<unsigned long> after = s.pixels(canvas, w, h);
    ASSERT_EQ(after.size(), before.size());
    long differ = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differ += after[i] != before[i];
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(s.out(), out) << "no drawing may run for an exposure";
    EXPECT_EQ(s.err(), err);

    s.requestClose(canvas);
    EXPECT_EQ(s.waitExit(10000), 0);
}
