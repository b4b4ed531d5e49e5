// Resizing the canvas through the window manager: quick storms of sizes end at the last one.
#include "Desk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Size = std::pair<int, int>;

std::string text(Size s)
{
    return std::to_string(s.first) + "x" + std::to_string(s.second);
}

// The sizes of the lines "SDL screen resized to WxH" in the text, in order.
std::vector<Size> resizes(const std::string& out)
{
    std::vector<Size> found;
    const std::string line = "SDL screen resized to ";
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) {
        int w, h;
        if (sscanf(out.c_str() + at + line.size(), "%dx%d", &w, &h) == 2)
            found.push_back({w, h});
    }
    return found;
}

}  // namespace

// Six sizes 30 ms apart, as a person drags a corner; several storms, each ending elsewhere.
TEST_F(Desk, ResizeStormsEndAtTheirLastSize)
{
    const std::vector<Size> sizes = {{820, 610}, {1060, 740}, {700, 520},
                                     {1100, 760}, {900, 660}, {1000, 700}};
    for (size_t storm = 0; storm < 4; ++storm) {
        SCOPED_TRACE("storm " + std::to_string(storm));
        std::vector<Size> order;
        for (size_t i = 0; i < sizes.size(); ++i)
            order.push_back(sizes[(i + storm) % sizes.size()]);
        Size last = order.back();
        long from = (long)s.out().size();
        std::string command;
        for (Size size : order)
            command += " windowsize " + id(canvas) + " " + std::to_string(size.first) + " " +
                       std::to_string(size.second) + " sleep 0.03";
        ASSERT_TRUE(s.xdotool(command));

        ASSERT_GT(s.waitOut("SDL screen resized to " + text(last) + "\n", 10000, from), 0)
            << s.out().substr(from);
        EXPECT_TRUE(s.waitSize(canvas, last.first, last.second, 5000));
        // Nothing may move the window back afterwards.
        usleep(700000);
        int x, y, w, h;
        ASSERT_TRUE(s.geometry(canvas, x, y, w, h));
        EXPECT_EQ(Size(w, h), last);
        std::vector<Size> drawn = resizes(s.out().substr(from));
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back(), last);
        std::map<Size, int> times;
        for (Size size : drawn)
            EXPECT_EQ(++times[size], 1) << text(size) << " drawn more than once";
        std::string err = s.err();
        size_t surface = err.rfind("Got SDL surface: ");
        ASSERT_NE(surface, std::string::npos);
        EXPECT_EQ(err.substr(surface), "Got SDL surface: " + text(last) + "x24\n");
    }
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}


// Through wider, taller and back: the picture on show at the start comes back to the pixel, for
// the start-up view and for a rubber band.
TEST_F(Desk, ResizeThereAndBackShowsTheEarlierPicture)
{
    const std::vector<Size> trip = {{1000, 600}, {800, 800}, {1000, 600}, {800, 800}, {800, 600}};
    std::vector<unsigned long> start = picture();
    ASSERT_EQ(start.size(), 800u * 600u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "start-up view" : "rubber band");
        std::vector<unsigned long> before = start;
        if (round == 1) {
            long from = (long)s.out().size();
            std::string move = "mousemove --sync --window " + id(canvas);
            ASSERT_TRUE(s.xdotool(move + " 130 170 mousedown 1 " + move + " 200 220 " + move +
                                  " 290 250 mouseup 1"));
            ASSERT_GT(s.waitOut("Mouse button released at (290,250)\n", 10000, from), 0);
            before = waitNewPicture(start);
            ASSERT_EQ(before.size(), 800u * 600u);
        }
        for (Size size : trip) {
            long from = (long)s.out().size();
            ASSERT_TRUE(s.xdotool("windowsize " + id(canvas) + " " + std::to_string(size.first) +
                                  " " + std::to_string(size.second)));
            ASSERT_GT(s.waitOut("SDL screen resized to " + text(size) + "\n", 10000, from), 0)
                << s.out().substr(from);
        }
        EXPECT_EQ(waitPicture(before), 0) << "pixels unlike those before the trip";
    }
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
