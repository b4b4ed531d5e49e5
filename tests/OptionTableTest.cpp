// The manual's parts made from the option table's rows: which rows each part lists, in what
// order, and the hidden replies the build writes them with.
#include "cli/CommandLine.h"
#include "cli/OptionTable.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

std::string readAll(FILE* f)
{
    std::string text;
    rewind(f);
    int c;
    while ((c = fgetc(f)) != EOF)
        text.push_back((char)c);
    return text;
}

}  // namespace

// The replies' entries and the movie's stand in their own parts, in the table's order, and not
// in the list of a drawing's options; the manual's numbers are the command line's limits.
TEST(OptionTable, EachManualPartListsItsOwnRows)
{
    const OptionTable table = optionTable();
    const std::string replies = manualEntries(table, ManualPart::replies);
    const std::string movie = manualEntries(table, ManualPart::movie);
    const std::string options = manualOptions();

    const std::vector<std::string> replyterms = {
        ".TP\n.B \\-\\-help\nPrints the usage on standard output and ends.\n",
        ".TP\n.B \\-\\-version\nPrints the version on standard output and ends.\n",
        ".TP\n.BI \\-\\-print\\-location \" FILE\"\nPrints the location record of\n.I FILE\n",
        ".TP\n.BR \\-\\-as \" kfr | toml | xpf\"\nWith\n.B \\-\\-print\\-location\n",
    };
    const std::vector<std::string> movieterms = {
        ".TP\n.BI \\-\\-frames \" N\"\nThe number of frames, 2 to 999999 (100).\n",
        ".TP\n.BI \\-\\-range \" A\\-B\"\nDraws frames\n",
    };
    struct Case {
        const char* part;
        const std::string& text;
        const std::vector<std::string>& terms;
    } cases[] = {{"replies", replies, replyterms}, {"movie", movie, movieterms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(c.text.compare(0, c.terms[0].size(), c.terms[0]), 0) << c.text;
        size_t at = 0;
        for (const std::string& term : c.terms) {
            const size_t found = c.text.find(term, at);
            EXPECT_NE(found, std::string::npos) << term << " in order in\n" << c.text;
            at = found == std::string::npos ? at : found + term.size();
            EXPECT_EQ(options.find(term.substr(0, term.find('\n', 4))), std::string::npos)
                << term;
        }
        EXPECT_EQ(c.text.back(), '\n');
    }
    // The drawing's list still opens with the first option of a render.
    EXPECT_EQ(options.compare(0, 26, ".TP\n.BI \\-\\-picture \" NAME"), 0) << options;
}

// A row added to a part is listed at that part's end and in no other part.
TEST(OptionTable, AnAddedRowIsDescribedInItsPartAlone)
{
    const std::string entry = ".TP\n.B \\-\\-zoom\\-info\nPrints the zoom.\n";
    const ManualPart parts[] = {ManualPart::options, ManualPart::replies, ManualPart::movie};
    for (ManualPart part : parts) {
        SCOPED_TRACE((int)part);
        OptionTable table = optionTable();
        OptionRow row;
        row.name = "zoom-info";
        row.kind = OptionKind::reply;
        row.manual = entry;
        row.manualpart = part;
        table.push_back(row);
        for (ManualPart other : parts) {
            const std::string text = manualEntries(table, other);
            const std::string before = manualEntries(optionTable(), other);
            if (other == part)
                EXPECT_EQ(text, before + entry);
            else
                EXPECT_EQ(text, before);
        }
        // The page's list of options, the parameters after it, holds the options' part only.
        const std::string page = manualOptions(pictureKinds(), table);
        EXPECT_EQ(page.find(entry) != std::string::npos, part == ManualPart::options) << page;
    }
}

// The build's hidden replies print their parts on the first stream with status 0, and the help
// names none of them.
TEST(OptionTable, HiddenRepliesPrintTheManualsParts)
{
    const OptionTable table = optionTable();
    struct Case {
        const char* option;
        Action action;
        std::string out;
    } cases[] = {
        {"--manual-options", Action::manual, manualOptions()},
        {"--manual-replies", Action::manualreplies, manualEntries(table, ManualPart::replies)},
        {"--manual-movie", Action::manualmovie, manualEntries(table, ManualPart::movie)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const char* argv[] = {"fractal-viewer", c.option, "--width", "0"};
        const CommandLine command = parseCommandLine(4, argv);
        EXPECT_EQ(command.action, c.action);
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        ASSERT_TRUE(out && err);
        EXPECT_EQ(printReply(command, out, err), 0);
        EXPECT_EQ(readAll(out), c.out);
        EXPECT_EQ(readAll(err), "");
        fclose(out);
        fclose(err);
        EXPECT_EQ(usageText().find(c.option), std::string::npos);
    }
}
