// The viewer on a desktop: a window manager places, focuses, resizes and closes its windows, as
// it does for a person.
#ifndef DESK_H
#define DESK_H

#include "../ControlSpots.h"
#include "../Session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The control window right of where the manager centres the canvas, clear of it at every size
// the tests give the canvas.
extern const std::vector<std::string> deskplaces;

class Desk : public testing::Test {
protected:
    Session s{deskplaces};
    Window canvas = 0, control = 0;

    void SetUp() override
    {
        ASSERT_NE(s.display, nullptr);
        if (!s.windowManagerRuns())
            GTEST_SKIP() << "needs a window manager (run through scripts/with-openbox.sh)";
        ASSERT_TRUE(s.findWindows(canvas, control));
    }
    // A click on the control window, which the manager then gives the keyboard focus, as it
    // does when a person clicks there.
    void clickControl(Spot p)
    {
        ASSERT_TRUE(s.click(control, p.x, p.y));
        ASSERT_TRUE(s.waitFocus(control, 5000));
    }
    std::string id(Window w) const { return std::to_string(w); }
    // The canvas as the screen shows it.
    std::vector<unsigned long> picture()
    {
        int w, h;
        return s.pixels(canvas, w, h);
    }
    // Waits until the canvas shows a picture other than `old` and keeps it for 200 ms: the
    // canvas changes on the screen only when a drawing ends. Returns it; empty on time-out.
    std::vector<unsigned long> waitNewPicture(const std::vector<unsigned long>& old,
                                              int timeoutms = 10000);
    // Waits until the canvas shows exactly `expected`; the number of other pixels on time-out.
    long waitPicture(const std::vector<unsigned long>& expected, int timeoutms = 10000);
    // Presses "Save PNG" and waits for the file chooser to take the keys; 0 on time-out.
    Window openChooser();
};

// The pixels of an RGBA PNG file as 0xRRGGBBAA, row by row; empty when it cannot be read.
std::vector<unsigned long> readPng(const std::string& path, unsigned& width, unsigned& height);
// Waits until a file of that name exists; false on time-out.
bool waitFile(const std::string& path, int timeoutms);

#endif
