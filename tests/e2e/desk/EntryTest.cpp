// The viewer started for a file as its desktop entry starts it, with no terminal to read: a
// file it cannot open is shown in an alert that, once closed, ends the program with status 1.
#include "Desk.h"
#include "../../TestFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef DESKTOP_ENTRY
#error "DESKTOP_ENTRY must name the desktop entry under test"
#endif

namespace {

// The words of the entry's Exec line after the program's name, with %f standing for the file,
// as a launcher hands them over; empty when the line does not start the program.
std::vector<std::string> entryArguments(const std::string& file)
{
    std::ifstream entry(DESKTOP_ENTRY);
    std::string line;
    while (std::getline(entry, line) && line.rfind("Exec=", 0) != 0) {
    }
    std::istringstream words(line.substr(line.rfind("Exec=", 0) == 0 ? 5 : line.size()));
    std::string word;
    if (!(words >> word) || word != "fractal-viewer")
        return {};
    std::vector<std::string> arguments;
    while (words >> word)
        arguments.push_back(word == "%f" ? file : word);
    return arguments;
}

// A PNG file of 4 x 4 black pixels with no location record, as another program writes it.
bool writePlainPng(const std::string& path)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 4;
    image.format = PNG_FORMAT_RGB;
    const unsigned char pixels[4 * 4 * 3] = {};
    return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}

}  // namespace

// Started at a terminal, or with no display, the same file ends the program at once.
TEST(DeskEntry, BadFileGivesAnAlertThatEndsTheProgramWithStatusOne)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string plain = folder.path + "/plain.png", text = folder.path + "/notes.txt",
                      missing = folder.path + "/missing.png";
    ASSERT_TRUE(writePlainPng(plain));
    {
        std::ofstream notes(text);
        notes << "a shopping list\n";
    }
    enum class Start { entry, terminal, entryWithoutDisplay };
    enum class Close { windowManager, escapeKey };
    struct Case {
        const char* name;
        std::string file, reason;
        Start start;
        Close close;
    } cases[] = {
        {"PNG without a record", plain, "the PNG file holds no location record", Start::entry,
         Close::windowManager},
        {"text that is no record", text, "line 1 is not of the form key = value", Start::entry,
         Close::escapeKey},
        {"missing file", missing, "it cannot be opened (No such file or directory)",
         Start::entry, Close::windowManager},
        {"at a terminal", plain, "the PNG file holds no location record", Start::terminal,
         Close::windowManager},
        {"no display", plain, "the PNG file holds no location record",
         Start::entryWithoutDisplay, Close::windowManager},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = entryArguments(c.file);
        ASSERT_EQ(args, (std::vector<std::string>{"--alert-errors", c.file}))
            << "the entry must start the program for the file";
        if (c.start == Start::terminal)
            args = {c.file};
        std::vector<std::string> environment;
        if (c.start == Start::entryWithoutDisplay)
            environment = {"DISPLAY="};
        Session s(args, nullptr, environment);
        ASSERT_NE(s.display, nullptr);
        if (c.start == Start::entry && !s.windowManagerRuns())
            GTEST_SKIP() << "needs a window manager (run through scripts/with-x.sh --openbox)";
        const std::string line = "fractal-viewer: " + c.file + ": " + c.reason + "\n";
        if (c.start == Start::entry) {
            Window alert = s.findWindow("Fractal Viewer", 10000);
            ASSERT_NE(alert, 0u) << s.err();
            EXPECT_GT(s.waitErr(line, 5000), 0) << s.err();
            usleep(300000);
            EXPECT_TRUE(s.running()) << "the alert stays until it is closed";
            if (c.close == Close::windowManager) {
                s.requestClose(alert);
            } else {
                ASSERT_TRUE(s.xdotool("windowactivate --sync " + std::to_string(alert)));
                ASSERT_TRUE(s.waitFocus(alert, 5000));
                ASSERT_TRUE(s.xdotool("key Escape"));
            }
        }
        EXPECT_EQ(s.waitExit(10000), 1);
        EXPECT_EQ(s.err(), line);
        EXPECT_EQ(s.out(), "");
        EXPECT_EQ(s.findWindow("Fractal Canvas", 0), 0u) << "no viewer window opens";
    }
}
