// "Save PNG" on a desktop: a name typed key by key into the file chooser is the name saved.
#include "Desk.h"
#include "../../TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Inside the chooser's name field, in the chooser's window.
const Spot nameinchooser = {300, 322};

// Pixels that differ between the file (0xRRGGBBAA, opaque) and the screen (0xRRGGBB).
long differing(const std::vector<unsigned long>& file, const std::vector<unsigned long>& screen)
{
    if (file.size() != screen.size())
        return (long)std::max(file.size(), screen.size());
    long n = 0;
    for (size_t i = 0; i < file.size(); ++i)
        n += file[i] != (screen[i] << 8 | 0xFF);
    return n;
}

}  // namespace

// Ctrl+A takes the folder the chooser put there; the path typed over it, at a person's pace,
// absolute or relative to the viewer's folder, is saved as typed.
TEST_F(Desk, PathTypedKeyByKeyIsTheNameSaved)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    // The viewer works in the test's folder: a relative name lands in a folder made there.
    char made[] = "desk-save-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{made};
    struct Case {
        std::string typed, path, folder;
    } cases[] = {
        {folder.path + "/out.png", folder.path + "/out.png", folder.path},
        {std::string(made) + "/relative.png", std::string(made) + "/relative.png", made},
    };
    std::vector<unsigned long> screen = picture();
    ASSERT_EQ(screen.size(), 800u * 600u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_NE(openChooser(), 0u);
        ASSERT_TRUE(s.xdotool("key ctrl+a"));
        ASSERT_TRUE(s.xdotool("type --delay 60 '" + c.typed + "'"));
        ASSERT_TRUE(s.xdotool("key Return"));
        ASSERT_TRUE(waitFile(c.path, 10000)) << s.err();
        usleep(200000);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(c.folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(c.path).filename()});
        unsigned w = 0, h = 0;
        std::vector<unsigned long> file = readPng(c.path, w, h);
        EXPECT_EQ(w, 800u);
        EXPECT_EQ(h, 600u);
        EXPECT_EQ(differing(file, screen), 0) << "pixels unlike the canvas on show";
    }
    EXPECT_EQ(s.err().find("partial"), std::string::npos) << s.err();
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}

// A click on the canvas while the chooser is open waits for the event loop: the export draws
// the whole picture, and the click is served after it.
TEST_F(Desk, CanvasClickWhileTheChooserIsOpenLeavesTheExportWhole)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    std::string path = folder.path + "/whole.png";
    std::vector<unsigned long> screen = picture();
    ASSERT_EQ(screen.size(), 800u * 600u);
    Window chooser = openChooser();
    ASSERT_NE(chooser, 0u);
    long from = (long)s.out().size();
    ASSERT_TRUE(s.click(canvas, 400, 300));
    // The manager gave the canvas the focus; a click into the name field takes it back.
    ASSERT_TRUE(s.click(chooser, nameinchooser.x, nameinchooser.y));
    ASSERT_TRUE(s.waitFocus(chooser, 5000));
    ASSERT_TRUE(s.xdotool("key ctrl+a"));
    ASSERT_TRUE(s.xdotool("type --delay 20 '" + path + "'"));
    ASSERT_TRUE(s.xdotool("key Return"));
    ASSERT_TRUE(waitFile(path, 10000)) << s.err();
    EXPECT_GT(s.waitOut("Mouse button released at (400,300)\n", 10000, from), 0) << s.out();
    EXPECT_EQ(s.err().find("partial"), std::string::npos) << s.err();
    unsigned w = 0, h = 0;
    std::vector<unsigned long> file = readPng(path, w, h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    EXPECT_EQ(differing(file, screen), 0) << "pixels unlike the canvas on show";
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}

// The chooser, dragged over the canvas, leaves it when the name is taken: once the file is
// saved the canvas shows its picture there again, as before the chooser opened.
TEST_F(Desk, CanvasShowsItsPictureAgainWhereTheChooserLay)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = folder.path + "/uncovered.png";
    std::vector<unsigned long> screen = picture();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // An export long enough that the manager takes the chooser's frame away while it runs.
    clickControl(spots::widthfield);
    ASSERT_TRUE(s.xdotool("key ctrl+a"));
    ASSERT_TRUE(s.xdotool("type --delay 20 4000"));
    ASSERT_TRUE(s.xdotool("key Tab"));
    Window chooser = openChooser();
    ASSERT_NE(chooser, 0u);
    int x, y, w, h;
    ASSERT_TRUE(s.geometry(canvas, x, y, w, h));
    ASSERT_TRUE(s.xdotool("windowmove --sync " + id(chooser) + " " + std::to_string(x + 100) +
                          " " + std::to_string(y + 100)));
    ASSERT_TRUE(s.waitFocus(chooser, 5000));
    usleep(300000);
    ASSERT_NE(picture(), screen) << "the chooser must lie over the canvas";
    ASSERT_TRUE(s.xdotool("key ctrl+a"));
    ASSERT_TRUE(s.xdotool("type --delay 20 '" + path + "'"));
    ASSERT_TRUE(s.xdotool("key Return"));
    ASSERT_TRUE(waitFile(path, 10000)) << s.err();
    EXPECT_EQ(waitPicture(screen, 5000), 0) << "pixels unlike the picture before the chooser";
    EXPECT_EQ(s.err().find("partial"), std::string::npos) << "the export must go on: " << s.err();
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}

// Alt+F4 on "Saving PNG" closes it through the manager, which cancels the export as its Cancel
// button does: no file is left, not even the temporary, and the viewer goes on.
TEST_F(Desk, ClosingTheProgressWindowCancelsTheExport)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = folder.path + "/poster.png";
    // The widest image takes seconds to draw, long past the progress window's delay.
    clickControl(spots::widthfield);
    ASSERT_TRUE(s.xdotool("key ctrl+a"));
    ASSERT_TRUE(s.xdotool("type --delay 20 65535"));
    ASSERT_TRUE(s.xdotool("key Tab"));
    ASSERT_NE(openChooser(), 0u);
    ASSERT_TRUE(s.xdotool("key ctrl+a"));
    ASSERT_TRUE(s.xdotool("type --delay 20 '" + path + "'"));
    ASSERT_TRUE(s.xdotool("key Return"));
    Window progress = s.findWindow("Saving PNG", 10000);
    ASSERT_NE(progress, 0u) << s.err();
    ASSERT_TRUE(s.xdotool("windowactivate --sync " + id(progress)));
    ASSERT_TRUE(s.waitFocus(progress, 5000));
    ASSERT_TRUE(s.xdotool("key alt+F4"));
    EXPECT_GT(s.waitErr("PNG file \"" + path + "\" not saved: the export was cancelled\n", 10000),
              0)
        << s.err();
    EXPECT_TRUE(folder.empty());
    EXPECT_TRUE(s.running());
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0);
}
