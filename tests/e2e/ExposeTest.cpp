// A window passing over the canvas must leave the picture as it was, without a new drawing, and
// during a drawing the picture before it, without stopping it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ControlSpots.h"
#include "Session.h"
#include "../TestFolder.h"
#include "../TestPng.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Lays a window of pure green (nothing in the pictures here is pure green) over the middle of
// the canvas, sees it on the screen there, and takes it away again.
void passOver(Session& s, Window canvas)
{
    int cx, cy, cw, ch;
    ASSERT_TRUE(s.geometry(canvas, cx, cy, cw, ch));
    Display* d = s.display;
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = 0x00FF00;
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
}

long differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.size() != b.size())
        return (long)std::max(a.size(), b.size());
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

}  // namespace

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

    passOver(s, canvas);

    std::vector<unsigned long> after = s.pixels(canvas, w, h);
    EXPECT_EQ(differing(after, before), 0);
    EXPECT_EQ(s.out(), out) << "no drawing may run for an exposure";
    EXPECT_EQ(s.err(), err);

    s.requestClose(canvas);
    EXPECT_EQ(s.waitExit(10000), 0);
}

// A drawing of some seconds on one thread, near the boundary at a long colour gradient: while it
// runs, the part a window uncovered shows the picture before it again (a drawing shows nothing
// of its own before it ends), and the drawing goes on to the whole picture.
TEST(CanvasExpose, UncoveredPartDuringADrawingShowsThePictureBefore)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string place = folder.path + "/place.png", expected = folder.path + "/long.png";
    const std::vector<std::string> view = {"--center", "-0.743643887037151", "0.131825904205330",
                                           "--span", "1e-6", "--width", "800", "--height", "600"};
    const std::string longgradient = "200000";
    for (const std::string& gradient : {std::string("2000"), longgradient}) {
        std::vector<std::string> args = {"--render", gradient == longgradient ? expected : place,
                                         "--gradient", gradient};
        args.insert(args.end(), view.begin(), view.end());
        Session render(args);
        ASSERT_EQ(render.waitExit(60000), 0) << render.err();
    }
    std::vector<std::string> args = apart;
    args.push_back(place);
    Session s(args, 0, {"FRACTAL_THREADS=1"});
    ASSERT_NE(s.display, nullptr);
    Window canvas, control;
    ASSERT_TRUE(s.findWindows(canvas, control)) << s.err();
    // The place is drawn once both windows are up: the picture before is the file's.
    DecodedPng opened = decodePng(place);
    ASSERT_EQ(opened.width * opened.height, 800u * 600u) << opened.problem;
    std::vector<unsigned long> before;
    for (unsigned y = 0; y < opened.height; ++y)
        for (unsigned x = 0; x < opened.width; ++x)
            before.push_back(opened.rgba(x, y) >> 8);
    ASSERT_EQ(differing(s.waitForPicture(canvas, before, 60000), before), 0)
        << "the place opens as its file shows it";
    int w, h;

    // Without a window manager nothing hands the keyboard to the control window on a click.
    ASSERT_TRUE(s.click(control, spots::gradientfield.x, spots::gradientfield.y));
    ASSERT_TRUE(s.xdotool("windowfocus --sync " + std::to_string(control)));
    ASSERT_TRUE(s.xdotool("key ctrl+a"));
    ASSERT_TRUE(s.xdotool("type --delay 20 " + longgradient));
    ASSERT_TRUE(s.xdotool("key Tab"));
    usleep(300000);
    passOver(s, canvas);
    std::vector<unsigned long> uncovered = s.pixels(canvas, w, h);
    EXPECT_EQ(differing(uncovered, before), 0) << "the canvas must show the picture before";

    s.nextPicture(canvas, uncovered, 60000);
    usleep(300000);
    std::vector<unsigned long> drawn = s.pixels(canvas, w, h);
    DecodedPng file = decodePng(expected);
    ASSERT_EQ(file.width * file.height, drawn.size()) << file.problem;
    long unlike = 0;
    for (unsigned y = 0; y < file.height; ++y)
        for (unsigned x = 0; x < file.width; ++x)
            unlike += (file.rgba(x, y) >> 8) != drawn[(size_t)y * file.width + x];
    EXPECT_EQ(unlike, 0) << "the drawing must go on to the whole picture";

    s.requestClose(canvas);
    EXPECT_EQ(s.waitExit(10000), 0);
}
