// Typing into the fields that redraw on every key, at a person's pace, without looking: no key
// may be lost or come out of turn, although each one's drawing keeps the window inactive.
#include "Desk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The Mira summary lines in the text, in order.
std::vector<std::string> drawings(const std::string& out)
{
    std::vector<std::string> found;
    for (size_t at = out.find("a = "); at != std::string::npos; at = out.find("a = ", at + 1))
        found.push_back(out.substr(at, out.find('\n', at) - at));
    return found;
}

}  // namespace

TEST_F(Desk, TypingAtAPersonsPaceKeepsEveryKey)
{
    const std::string b = "; b = 0.99800";
    struct Field {
        Spot spot;
        const char* keys;
        std::vector<std::string> drawings;  // what the keys draw, in order
    } fields[] = {
        // "0." is the number 0 still, which draws nothing new.
        {spots::afield, "0 period 7 5", {"a = 0.0000" + b, "a = 0.7000" + b, "a = 0.7500" + b}},
        {spots::iterationsfield, "2 0 0 0", std::vector<std::string>(4, "a = 0.7500" + b)},
    };
    clickControl(spots::miratab);
    ASSERT_GT(s.waitOut("a = 0.7000" + b + "\n", 10000), 0);
    for (int pace : {60, 150}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(std::string(f.keys) + " at " + std::to_string(pace) + " ms a key");
            clickControl(f.spot);
            long from = (long)s.out().size();
            ASSERT_TRUE(s.xdotool("key --delay " + std::to_string(pace) + " ctrl+a " + f.keys));
            long end = from;
            for (size_t i = 0; i < f.drawings.size() && end > 0; ++i)
                end = s.waitOut("a = ", 10000, end);
            ASSERT_GT(end, 0) << s.out().substr(from);
            // A key lost or out of turn would draw more, fewer or other values.
            usleep(300000);
            EXPECT_EQ(drawings(s.out().substr(from)), f.drawings);
        }
        // 2000 iterations plot the states 101 to 1999: some hundreds of dots, at most 1899.
        std::vector<unsigned long> p = picture();
        long lit = (long)p.size() - (long)std::count(p.begin(), p.end(), 0ul);
        EXPECT_GT(lit, 200);
        EXPECT_LE(lit, 1899);
    }
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
