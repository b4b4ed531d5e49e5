// Typing into a field that redraws on every keystroke: each key must land in the field even
// though the drawing it starts deactivates the control window.
#include "ControlSpots.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const miraline = "a = 0.7000; b = 0.99800\n";

class Typing : public testing::Test {
protected:
    Session s{apart};
    Window canvas = 0, control = 0;

    void SetUp() override
    {
        ASSERT_NE(s.display, nullptr);
        ASSERT_TRUE(s.findWindows(canvas, control));
        // The Mira page, whose drawing reports its parameters.
        ASSERT_TRUE(s.click(control, spots::miratab.x, spots::miratab.y));
        ASSERT_GT(s.waitOut(miraline, 10000), 0);
    }
    // Clicks into the field and replaces its text key by key, as a person types, then leaves it.
    // SDL gives the canvas X's keyboard focus when it opens it, and without a window manager
    // nothing hands it over on a click, so the test does what a window manager would.
    void typeInto(Spot field, const std::vector<std::string>& keys)
    {
        ASSERT_TRUE(s.click(control, field.x, field.y));
        ASSERT_TRUE(s.xdotool("windowfocus --sync " + std::to_string(control)));
        ASSERT_TRUE(s.xdotool("key ctrl+a"));
        for (const std::string& k : keys) {
            usleep(200000);
            ASSERT_TRUE(s.xdotool("key " + k));
        }
        usleep(200000);
        ASSERT_TRUE(s.xdotool("key Tab"));
    }
    long lit()
    {
        int w, h;
        std::vector<unsigned long> p = s.pixels(canvas, w, h);
        long n = 0;
        for (unsigned long c : p)
            n += c != 0;
        return n;
    }
};

}  // namespace

TEST_F(Typing, AKeepsEveryKey)
{
    long from = (long)s.out().size();
    typeInto(spots::afield, {"0", "period", "7", "5"});
    // A lost key would leave a = 0 or 0.7 in the last drawing.
    long end = s.waitOut("a = 0.7500; b = 0.99800\n", 10000, from);
    ASSERT_GT(end, 0) << s.out().substr(from);
    usleep(300000);
    EXPECT_EQ((long)s.out().size(), end) << "no drawing after the last key";

    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}

TEST_F(Typing, IterationsKeepEveryKey)
{
    usleep(300000);
    long before = lit();
    ASSERT_GT(before, 1899);

    long from = (long)s.out().size();
    typeInto(spots::iterationsfield, {"2", "0", "0", "0"});
    // One drawing per digit: 2, 20, 200 and 2000 iterations, each reporting the same a and b.
    long end = from;
    for (int i = 0; i < 4 && end > 0; ++i)
        end = s.waitOut(miraline, 10000, end);
    ASSERT_GT(end, 0) << s.out().substr(from);
    usleep(300000);
    // 2000 iterations plot the states 101 to 1999: some hundreds of dots at most 1899. With
    // only the first digit kept, 2 iterations would plot nothing.
    long after = lit();
    EXPECT_GT(after, 200);
    EXPECT_LE(after, 1899);

    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
