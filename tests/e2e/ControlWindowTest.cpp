// The control window as a user meets it: every tab page brings its picture onto the canvas, an
// edited order changes the drawing, and closing the window ends the program.
#include "ControlSpots.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Tab labels in the control window's own coordinates, found on its 385 x 270 layout.
using namespace spots;

class ControlWindow : public testing::Test {
protected:
    Session s{apart};
    Window canvas = 0, control = 0;

    void SetUp() override
    {
        ASSERT_NE(s.display, nullptr);
        ASSERT_TRUE(s.findWindows(canvas, control));
    }
    void click(Spot p) { ASSERT_TRUE(s.click(control, p.x, p.y)); }
    // SDL gives the canvas X's keyboard focus when it opens it, and without a window manager
    // nothing hands the focus over on a click, so the test does what a window manager would.
    void focusControl()
    {
        ASSERT_TRUE(s.xdotool("windowfocus --sync " + std::to_string(control)));
    }
    // Clicks, a few times at the most, until the canvas shows what the check looks for.
    bool clickUntil(Spot p, const std::function<bool(const std::vector<unsigned long>&)>& shows)
    {
        for (int i = 0; i < 5; ++i) {
            click(p);
            if (waitCanvas(shows, 2000))
                return true;
        }
        return false;
    }
    // Waits until the canvas shows what the check looks for; false on time-out.
    bool waitCanvas(const std::function<bool(const std::vector<unsigned long>&)>& shows,
                    int timeoutms = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
        for (;;) {
            int w, h;
            std::vector<unsigned long> p = s.pixels(canvas, w, h);
            if (p.size() == 800u * 600u && shows(p))
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            usleep(100000);
        }
    }
};

unsigned long at(const std::vector<unsigned long>& p, int x, int y)
{
    return p[(size_t)y * 800 + x];
}

long count(const std::vector<unsigned long>& p, unsigned long colour)
{
    long n = 0;
    for (unsigned long c : p)
        n += c == colour;
    return n;
}

bool columnLit(const std::vector<unsigned long>& p, int x)
{
    for (int y = 0; y < 600; ++y)
        if (at(p, x, y) != 0)
            return true;
    return false;
}

// Fitted to 800 x 600, each picture's default view puts these pixels where its drawing is.
bool showsMandelbrot(const std::vector<unsigned long>& p)
{
    // Escape counts 1 at the top-left corner, 3 at c = (-2.25, 0), none at c = (-0.5, 0).
    return at(p, 0, 0) == 0x010101 && at(p, 100, 300) == 0x030303 && at(p, 400, 300) == 0;
}

bool showsFeigenbaum(const std::vector<unsigned long>& p)
{
    // Every column up to r = 4 (column 730) holds white points of the orbit, the first too.
    return columnLit(p, 0) && columnLit(p, 700) && count(p, 0xFFFFFF) > 5000;
}

bool showsMira(const std::vector<unsigned long>& p)
{
    // Dots of the attractor, which keeps clear of the view's left and right edges.
    long dots = (long)p.size() - count(p, 0);
    return dots > 1000 && !columnLit(p, 0) && !columnLit(p, 799) && count(p, 0xFFFFFF) == 0;
}

bool showsHFractal(const std::vector<unsigned long>& p)
{
    // The first segment, 0.7071 to each side of the centre at 200 pixels per unit, in 0x0A6242.
    return at(p, 300, 300) == 0x0A6242 && at(p, 500, 300) == 0x0A6242 && at(p, 400, 300) == 0x0A6242;
}

bool showsPythagorasTree(const std::vector<unsigned long>& p)
{
    // The trunk's base from x = -1 to 1 on y = 0: columns 333 to 466 of row 566, in 0x9E7E56;
    // the square is an outline, empty inside.
    return at(p, 350, 566) == 0x9E7E56 && at(p, 450, 566) == 0x9E7E56 && at(p, 400, 500) == 0;
}

// The gasket's white pixels, all inside the outer triangle's box: 600 pixels across from column
// 100, from row 40 down to row 559.
long gasketWhite(const std::vector<unsigned long>& p)
{
    long inside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (at(p, x, y) == 0xFFFFFF) {
                if (x < 99 || x > 701 || y < 39 || y > 561)
                    return -1;
                ++inside;
            }
    return inside;
}

bool showsSierpinski(const std::vector<unsigned long>& p)
{
    // Order 5 keeps (3/4)^6 of the outer triangle's 600 x 520 / 2 pixels: about 27,700.
    long white = gasketWhite(p);
    return white > 20000 && white < 40000;
}

}  // namespace

TEST_F(ControlWindow, EachTabShowsItsPicture)
{
    ASSERT_TRUE(waitCanvas(showsMandelbrot)) << "start-up drawing";

    click(miratab);
    ASSERT_GT(s.waitOut("a = 0.7000; b = 0.99800\n", 5000), 0);
    ASSERT_TRUE(waitCanvas(showsMira)) << "Mira";

    click(feigenbaumtab);
    ASSERT_TRUE(waitCanvas(showsFeigenbaum)) << "Feigenbaum";

    // The outer page of the simpler fractals shows the picture of its inner page on show: the
    // Sierpinski triangle at first, later the inner page chosen last.
    click(simplertab);
    ASSERT_TRUE(waitCanvas(showsSierpinski)) << "Simpler Fractals at first";

    click(hfractaltab);
    ASSERT_TRUE(waitCanvas(showsHFractal)) << "H-Fractal";
    click(pythagorastab);
    ASSERT_TRUE(waitCanvas(showsPythagorasTree)) << "Pythagoras-Tree";
    click(mandelbrottab);
    ASSERT_TRUE(waitCanvas(showsMandelbrot)) << "Mandelbrot";
    click(simplertab);
    ASSERT_TRUE(waitCanvas(showsPythagorasTree)) << "Simpler Fractals again";
    click(sierpinskitab);
    ASSERT_TRUE(waitCanvas(showsSierpinski)) << "Sierpinski-Triangle";

    click(mandelbrottab);
    ASSERT_TRUE(waitCanvas(showsMandelbrot)) << "back to Mandelbrot";
    EXPECT_EQ(s.out().find("Unknown tab number"), std::string::npos) << s.out();

    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}

TEST_F(ControlWindow, EditedOrderRedrawsAndClosingEndsWithStatusZero)
{
    // A click during a drawing meets an inactive control window and is lost: a user clicks
    // again.
    ASSERT_TRUE(clickUntil(simplertab, showsSierpinski));

    // Order 0: one white triangle with one hole, 3/4 of the outer triangle's pixels.
    click(orderfield);
    focusControl();
    ASSERT_TRUE(s.xdotool("key --delay 100 ctrl+a 0 Tab"));
    ASSERT_TRUE(waitCanvas([](const std::vector<unsigned long>& p) {
        long white = gasketWhite(p);
        return white > 105000 && white < 130000;
    })) << "order 0";

    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
