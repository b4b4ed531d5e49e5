// The tab pages under a window manager: "Simpler Fractals" brings the picture of its inner page
// on show, whose order field then edits the picture on the canvas.
#include "Desk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <unistd.h>

namespace {

long white(const std::vector<unsigned long>& p)
{
    return (long)std::count(p.begin(), p.end(), 0xFFFFFFul);
}

}  // namespace

TEST_F(Desk, SimplerFractalsShowsTheInnerPageOnShow)
{
    auto waitCanvas = [&](const std::function<bool(const std::vector<unsigned long>&)>& shows) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::vector<unsigned long> p = picture();
            if (p.size() == 800u * 600u && shows(p))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            usleep(100000);
        }
    };
    // The Sierpinski triangle of order 5 keeps (3/4)^6 of its 600 x 520 / 2 pixels white, of
    // order 0 three quarters of them.
    clickControl(spots::simplertab);
    EXPECT_TRUE(waitCanvas([](auto& p) { return white(p) > 20000 && white(p) < 40000; }))
        << "Sierpinski-Triangle at first";
    clickControl(spots::orderfield);
    ASSERT_TRUE(s.xdotool("key --delay 100 ctrl+a 0 Tab"));
    EXPECT_TRUE(waitCanvas([](auto& p) { return white(p) > 105000 && white(p) < 130000; }))
        << "order 0";

    // Later the inner page chosen last: the first segment of the H-fractal, in 0x0A6242.
    auto hfractal = [](auto& p) {
        return p[300 * 800 + 300] == 0x0A6242 && p[300 * 800 + 500] == 0x0A6242;
    };
    clickControl(spots::hfractaltab);
    EXPECT_TRUE(waitCanvas(hfractal)) << "H-Fractal";
    clickControl(spots::mandelbrottab);
    EXPECT_TRUE(waitCanvas([](auto& p) { return p[300 * 800 + 400] == 0 && p[0] == 0x010101; }))
        << "Mandelbrot";
    clickControl(spots::simplertab);
    EXPECT_TRUE(waitCanvas(hfractal)) << "Simpler Fractals again";
    EXPECT_EQ(s.out().find("Unknown tab number"), std::string::npos) << s.out();

    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
