// SIGTERM and SIGINT end the viewer as a close of the control window does, also while one of
// its modal dialogs (the file chooser, an alert) waits for the person.
#include "ControlSpots.h"
#include "Session.h"
#include "../TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <string>

namespace {

// A close ends the program in well under this; a signal left waiting for the dialog, never.
const int quickend = 3000;  // milliseconds

struct QuitViewer {
    Session s{apart};
    Window canvas = 0, control = 0;
    QuitViewer() { s.findWindows(canvas, control); }
    bool up() const { return s.display && canvas && control; }
    // Presses "Save PNG", waits for the file chooser and types the name into it.
    Window chooseName(const std::string& name)
    {
        if (!s.click(control, spots::savebutton.x, spots::savebutton.y))
            return 0;
        Window chooser = s.findWindow("Select PNG Filename", 10000);
        if (!chooser || !s.xdotool("windowfocus --sync " + std::to_string(chooser)) ||
            !s.xdotool("key ctrl+a") || !s.xdotool("type --delay 20 '" + name + "'"))
            return 0;
        return chooser;
    }
};

}  // namespace

// The chooser holds a name when the signal comes: it closes without saving, and the program
// ends with status 0.
TEST(QuitSignal, WithTheChooserOpenEndsAsACloseDoes)
{
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number == SIGTERM ? "SIGTERM" : "SIGINT");
        Folder folder;
        QuitViewer v;
        ASSERT_TRUE(v.up());
        ASSERT_NE(v.chooseName(folder.path + "/named.png"), 0u);
        v.s.signal(number);
        EXPECT_EQ(v.s.waitExit(quickend), 0) << v.s.err();
        EXPECT_TRUE(folder.empty());
    }
}

// A save into a folder that does not exist fails with an alert, which the signal closes.
TEST(QuitSignal, WithAnAlertOpenEndsAsACloseDoes)
{
    Folder folder;
    QuitViewer v;
    ASSERT_TRUE(v.up());
    const std::string path = folder.path + "/absent/out.png";
    ASSERT_NE(v.chooseName(path), 0u);
    ASSERT_TRUE(v.s.xdotool("key Return"));
    ASSERT_GT(v.s.waitErr("Couldn't save PNG file \"" + path + "\"", 10000), 0) << v.s.err();
    // The alert opens right after its line; it has no title to be found by.
    usleep(500000);
    ASSERT_TRUE(v.s.running());
    v.s.signal(SIGTERM);
    EXPECT_EQ(v.s.waitExit(quickend), 0) << v.s.err();
}
