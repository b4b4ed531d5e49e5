// The manual's parts made from the option table's rows: which rows each part lists, in what
// order, and the hidden replies the build writes them with.
#include "cli/CommandLine.h"
#include "cli/OptionTable.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        EXPECT_TRUE(!c.text.empty() && c.text.back() == '\n');
    }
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

// The build's hidden replies: the program prints each part on standard output, with status 0
// even after a bad option, and the help names none of them.
TEST(OptionTable, HiddenRepliesPrintTheManualsParts)
{
    const OptionTable table = optionTable();
    const struct {
        const char* option;
        std::string out;
    } cases[] = {
        {"--manual-options", manualOptions()},
        {"--manual-replies", manualEntries(table, ManualPart::replies)},
        {"--manual-movie", manualEntries(table, ManualPart::movie)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const ProgramRun r = run({c.option, "--width", "0"}, 20);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(usageText().find(c.option), std::string::npos);
    }
}
