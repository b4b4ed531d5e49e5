// File names with control characters, as the function shows them and as the program's messages
// of a render, a movie and a location file show them.
#include "canvas/PrintableName.h"

#include "TestFolder.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// Control characters of a name are escaped in every message that shows it; printable bytes,
// UTF-8 and backslashes stay as they are.
TEST(PrintableName, NamesAreShownWithTheirControlCharactersEscaped)
{
    const struct {
        std::string name, shown;
    } names[] = {
        {"plain.png", "plain.png"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0del\x7f\x01", 9), "nul\\x00del\\x7f\\x01"},
        {"caf\xc3\xa9 \\n.png", "caf\xc3\xa9 \\n.png"},
    };
    for (const auto& n : names)
        EXPECT_EQ(printableName(n.name), n.shown) << n.shown;

    Folder folder;
    const std::string bad = "no\nfolder\x1b[2J", shown = "no\\nfolder\\x1b[2J";
    const std::string enoent = strerror(ENOENT);
    const struct {
        const char* area;
        std::vector<std::string> args;
        std::string line;
    } runs[] = {
        {"render",
         {"--render", folder.file(bad.c_str()) + "/a\tb.png"},
         "fractal-viewer: " + folder.file(shown.c_str()) +
             "/a\\tb.png could not be written: no file can be created in its folder (" + enoent +
             ")\n"},
        {"movie",
         {"--movie", folder.file(bad.c_str()), "--frames", "2", "--center", "0", "1", "--span",
          "1e-3"},
         "fractal-viewer: no folder " + folder.file(shown.c_str()) + " (" + enoent + ")\n"},
        {"location file",
         {"--render", folder.file("a.png"), "--location", folder.file(bad.c_str())},
         "fractal-viewer: " + folder.file(shown.c_str()) + ": it cannot be opened (" + enoent +
             ")\n"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.area);
        ProgramRun p = run(r.args);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.err, r.line);
    }
    EXPECT_TRUE(folder.empty());
}
