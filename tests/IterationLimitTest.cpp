// The Mandelbrot set's iteration limit apart from its palette: counts past the palette's length
// take its entries again, the deep engine counts to the limit, and the record keeps a limit given
// and leaves an unset one out.
#include "canvas/WorkerPool.h"
#include "cli/CommandLine.h"
#include "cli/Movie.h"
#include "cli/RenderCommand.h"
#include "pictures/MandelbrotBlocks.h"
#include "TestFolder.h"
#include "TestPng.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <string>
#include <vector>

namespace {

// Column x of every row counts counts[x].
class GivenCounts : public ColumnCounter {
public:
    explicit GivenCounts(std::vector<int> counts) : given(std::move(counts)) {}
    void counts(int x, int, int count, int* out, double* norms) const override
    {
        for (int j = 0; j < count; ++j) {
            out[j] = given[x];
            if (norms)
                norms[j] = 1e6;  // the square of the threshold's: a fraction of 0
        }
    }

private:
    std::vector<int> given;
};

CommandLine parse(const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"fractal-viewer"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return parseCommandLine((int)argv.size(), argv.data());
}

// Renders the line's place into path; the file's pixels, empty when it failed.
DecodedPng rendered(std::vector<std::string> args, const std::string& path)
{
    args.insert(args.begin(), {"--render", path});
    const CommandLine line = parse(args);
    EXPECT_EQ(line.action, CommandLine::Action::render) << line.error;
    if (line.action != CommandLine::Action::render ||
        runRender(line.request, stderr) != renderwritten)
        return DecodedPng();
    return decodePng(path);
}

// The limit a file's record gives; 0 for none.
int recordedLimit(const std::string& path)
{
    const CommandLine printed = parse({"--print-location", path});
    const size_t at = printed.recordtext.find("\nlimit = ");
    return at == std::string::npos ? 0 : std::atoi(printed.recordtext.c_str() + at + 9);
}

// The share of pixels inside the set in one file and outside in the other, or the other way:
// opaque black is inside, as no colour of the Test Gradient below the palette's length is.
double insideApart(const DecodedPng& a, const DecodedPng& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 1;
    long apart = 0;
    for (unsigned y = 0; y < a.height; ++y)
        for (unsigned x = 0; x < a.width; ++x)
            apart += (a.rgba(x, y) == 0x000000FFu) != (b.rgba(x, y) == 0x000000FFu);
    return (double)apart / ((double)a.width * a.height);
}

}  // namespace

// Entry count mod length below the limit, entry 0 (inside) from it on, worked out by hand.
TEST(IterationLimit, CountsPastThePaletteTakeItsEntriesAgain)
{
    struct Case {
        int limit, length, count, entry;
    } cases[] = {
        {1000, 16, 5, 5},     {1000, 16, 16, 0},   {1000, 16, 37, 5},  {1000, 16, 999, 7},
        {1000, 16, 1000, 0},  {1000, 16, 1500, 0}, {100, 256, 99, 99}, {100, 256, 100, 0},
        {256, 256, 255, 255}, {256, 256, 256, 0},  {2147483647, 17, 2147483646, 2147483646 % 17},
    };
    std::vector<int> counts;
    for (const Case& c : cases)
        counts.push_back(c.count);
    const int w = (int)counts.size();
    SDL_Surface* s = makeSurface(w, 3, 32);
    for (const Case& c : cases) {
        std::vector<Uint32> palette(c.length);
        for (int i = 0; i < c.length; ++i)
            palette[i] = ((Uint32)(i + 1) << 8) | 0xFFu;
        const MandelbrotFrame frame = {s, c.limit, c.length, palette.data(),
                                       SDL_MapRGBA(s->format, 0, 0, 0, 0)};
        WorkerPool pool(2);
        ASSERT_TRUE(MandelbrotBlocks::draw(pool, frame, GivenCounts(counts), [] { return false; }));
        const int x = (int)(&c - cases);
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", length " << c.length
                                        << ", count " << c.count);
        const Uint32 expected = SDL_MapRGBA(s->format, 0, (Uint8)((c.entry + 1) >> 8),
                                            (Uint8)(c.entry + 1), 255);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(((Uint32*)((Uint8*)s->pixels + y * s->pitch))[x], expected);
    }
    SDL_FreeSurface(s);
}

// The Modulo1 scheme's colour of a count does not depend on the palette's length, and its entry 0
// is the inside's black: a 256-entry palette at a limit of 3000 gives the pixels of a palette of
// 3000, in doubles and by perturbation, and the pixels of the limit 256 differ from them.
TEST(IterationLimit, ALimitPastThePaletteDrawsWhatThatLongAPaletteDraws)
{
    Folder folder;
    const std::string path = folder.file("limit.png");
    const std::vector<std::vector<std::string>> places = {
        {"--center", "-0.743643887037151", "0.13182590420533", "--span", "1e-6"},
        {"--center", "-0.7436438870371587", "0.1318259042053119", "--span", "1e-13"},
    };
    for (const std::vector<std::string>& place : places) {
        SCOPED_TRACE(place[4]);
        std::vector<std::string> common = {"--width", "96", "--height", "72", "--scheme",
                                           "Modulo1 Gradient"};
        common.insert(common.end(), place.begin(), place.end());
        auto with = [&](std::vector<std::string> more) {
            more.insert(more.begin(), common.begin(), common.end());
            return rendered(more, path);
        };
        const DecodedPng apart = with({"--gradient", "256", "--limit", "3000"});
        const DecodedPng long_ = with({"--gradient", "3000"});
        const DecodedPng short_ = with({"--gradient", "256"});
        ASSERT_FALSE(apart.pixels.empty());
        EXPECT_TRUE(apart.pixels == long_.pixels);
        EXPECT_FALSE(apart.pixels == short_.pixels) << "the limit of 256 leaves more inside";
    }
}

// A limit given is written to the record and read back to the same file; an unset one is left
// out, and a record without the key reads as unset without a word.
TEST(IterationLimit, TheRecordKeepsALimitGivenAndLeavesAnUnsetOneOut)
{
    Folder folder;
    const std::string first = folder.file("first.png"), again = folder.file("again.png");
    const std::vector<std::string> place = {"--width", "64", "--height", "48", "--center",
                                            "-0.7436438870371587", "0.1318259042053119",
                                            "--span", "1e-12"};
    struct Case {
        const char* limit;  // null: unset
        const char* line;   // the record's line, null for none
    } cases[] = {{"5000", "\nlimit = 5000\n"}, {nullptr, nullptr}, {"256", "\nlimit = 256\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit ? c.limit : "unset");
        std::vector<std::string> args = place;
        if (c.limit)
            args.insert(args.end(), {"--limit", c.limit});
        ASSERT_FALSE(rendered(args, first).pixels.empty());
        const CommandLine printed = parse({"--print-location", first});
        ASSERT_EQ(printed.action, CommandLine::Action::print) << printed.error;
        const size_t at = printed.recordtext.find("\nlimit = ");
        if (c.line) {
            EXPECT_NE(printed.recordtext.find(c.line), std::string::npos) << printed.recordtext;
        } else {
            EXPECT_EQ(at, std::string::npos) << printed.recordtext;
        }
        const CommandLine back = parse({"--render", again, "--location", first});
        ASSERT_EQ(back.action, CommandLine::Action::render) << back.error;
        EXPECT_TRUE(back.warnings.empty()) << back.warnings[0];
        EXPECT_EQ(back.request.place.parameters.at("limit"), c.limit ? std::stod(c.limit) : 0);
        ASSERT_EQ(runRender(back.request, stderr), renderwritten);
        EXPECT_EQ(contents(again), contents(first));
    }
}

// A deep view whose reference is no nucleus's cycle holds at most ReferenceOrbit::maxiterations
// iterates: a higher limit there, inside the main cardioid away from its nucleus, is refused with
// one line and no file.
TEST(IterationLimit, ALimitPastTheLongestOrbitSaysSo)
{
    Folder folder;
    const std::string path = folder.file("long.png");
    const CommandLine line = parse({"--render", path, "--width", "32", "--height", "24",
                                    "--center", "-0.1", "0.1", "--span", "1e-20", "--limit",
                                    "2147483647"});
    ASSERT_EQ(line.action, CommandLine::Action::render) << line.error;
    FILE* err = tmpfile();
    EXPECT_EQ(runRender(line.request, err), rendernotwritten);
    rewind(err);
    std::string text;
    for (int ch; (ch = fgetc(err)) != EOF;)
        text.push_back((char)ch);
    fclose(err);
    EXPECT_NE(text.find("the reference orbit of 2147483647 iterations is longer than a drawing "
                        "computes"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "no file";
}

// The help and the manual give the range and the words of the table's row, which read back as
// unset and as chosen.
TEST(IterationLimit, HelpAndManualNameTheUnsetValue)
{
    EXPECT_NE(usageText().find("  --limit N           Iteration Limit, 16 to 2147483647; auto: chosen "
                               "for each\n                      view; gradient: the Color "
                               "Gradient Length (gradient)\n"),
              std::string::npos)
        << usageText();
    EXPECT_NE(manualOptions().find(".BI \\-\\-limit \" N\"\nThe\n.BR \"Iteration Limit\" ,\n16 "
                                   "to 2147483647; auto: chosen for each\nview; gradient: the "
                                   "Color Gradient Length (gradient).\n"),
              std::string::npos)
        << manualOptions();
    const CommandLine line = parse({"--render", "x.png", "--limit", "5000", "--limit", "gradient"});
    ASSERT_EQ(line.action, CommandLine::Action::render) << line.error;
    EXPECT_EQ(line.request.place.parameters.at("limit"), Mandelbrot::followsgradient);
    const CommandLine chosen = parse({"--render", "x.png", "--limit", "auto"});
    ASSERT_EQ(chosen.action, CommandLine::Action::render) << chosen.error;
    EXPECT_EQ(chosen.request.place.parameters.at("limit"), Mandelbrot::autolimit);
}

// The verdict on a limit of 1024 from its probe's counts, worked out by hand: escapes in
// [256, 512) and [512, 1024) at the rate of the two carried on over the four bands to 16384
// (rate 1/2: 2 escapes in the last band carry on to 1.875), taken twice over against 0.2 % of
// the probe.
TEST(IterationLimit, TheEscapesBelowALimitJudgeIt)
{
    using Verdict = LimitChoice::Verdict;
    struct Counts {
        int count, pixels;
    };
    struct Case {
        int pixels;  // all of them but those given escape at 10
        std::vector<Counts> given;
        Verdict verdict;
    } cases[] = {
        {1000, {}, Verdict::Suits},                                    // all escaped long before
        {1000, {{1024, 400}}, Verdict::Suits},                         // the rest stays inside
        {1000, {{1024, 1000}}, Verdict::NoEscape},                     // none escapes
        {1000, {{1024, 300}, {300, 5}}, Verdict::Suits},               // the escapes stopped
        {1000, {{1024, 300}, {256, 4}, {1023, 4}}, Verdict::Higher},   // they do not fall off
        {1000, {{1024, 300}, {511, 2}, {512, 4}}, Verdict::Higher},    // they grow
        {10000, {{1024, 300}, {256, 4}, {1023, 2}}, Verdict::Suits},   // 2 * 1.875 within 20
        {1000, {{1024, 300}, {256, 4}, {1023, 2}}, Verdict::Higher},   // 2 * 1.875 past 2
        {1000, {{1024, 300}, {255, 4}, {511, 2}}, Verdict::Suits},     // none in [512, 1024)
        {1000, {{1024, 300}, {1000, 2}}, Verdict::Higher},             // escapes below it alone
    };
    for (const Case& c : cases) {
        const int at = (int)(&c - cases);
        SCOPED_TRACE(at);
        std::vector<int> counts(c.pixels, 10);
        auto next = counts.begin();
        for (const Counts& given : c.given)
            next = std::fill_n(next, given.pixels, given.count);
        EXPECT_EQ(LimitChoice::judge(counts, 1024), c.verdict);
    }
    EXPECT_EQ(LimitChoice::judge({}, 1024), Verdict::Suits);
}

// The limit chosen for a place: at 16 times it at most 0.5 % of the pixels turn from inside to
// outside, the record holds it, and the file drawn again from the record is the same file. A
// boundary in doubles, one below them, a minibrot whose view shows its outside too, the
// Misiurewicz point i far below a double, and views inside a minibrot and a bulb.
TEST(IterationLimit, AutoTakesALimitThatSixteenTimesItWouldDrawAlike)
{
    Folder folder;
    const std::string chosen = folder.file("auto.png"), again = folder.file("again.png"),
                      at = folder.file("at.png"), farther = folder.file("farther.png");
    const std::vector<std::vector<std::string>> places = {
        {"--center", "-0.743643887037151", "0.13182590420533", "--span", "1e-5"},
        {"--center", "-0.7436438870371587", "0.1318259042053", "--span", "1e-12"},
        {"--center", "-0.743643887037158704752191506114774", "0.131825904205311970493132056385139",
         "--span", "1e-31"},
        {"--center", "0", "1", "--span", "1e-300"},
        // Where counting at 16 times each limit tried cost most: i far down, whose reference
        // never escapes, and a view wholly inside the minibrot of period 8007.
        {"--center", "0", "1", "--span", "1e-1000"},
        {"--center", "-0.743643887037158704752191506114774", "0.131825904205311970493132056385139",
         "--span", "1e-50"},
        {"--center", "-0.743643887037158704752191506114774", "0.131825904205311970493132056385139",
         "--span", "1e-300"},
        // Inside the bulb of period 2, whose nucleus -1 lies far outside the view.
        {"--center", "-1.01", "0.001", "--span", "1e-20"},
    };
    for (const std::vector<std::string>& place : places) {
        SCOPED_TRACE(place[1] + " " + place[4]);
        std::vector<std::string> common = {"--width", "160", "--height", "120", "--scheme",
                                           "Test Gradient"};
        common.insert(common.end(), place.begin(), place.end());
        auto with = [&](std::vector<std::string> more, const std::string& path) {
            more.insert(more.begin(), common.begin(), common.end());
            return rendered(more, path);
        };
        ASSERT_FALSE(with({"--limit", "auto"}, chosen).pixels.empty());
        const int limit = recordedLimit(chosen);
        ASSERT_GE(limit, Mandelbrot::fewestiterations);
        // A palette longer than every count below the limit: only the inside is black.
        const std::string gradient = std::to_string(std::min(16 * limit + 1, 16777216));
        const DecodedPng a = with({"--gradient", gradient, "--limit", std::to_string(limit)}, at);
        const DecodedPng b =
            with({"--gradient", gradient, "--limit", std::to_string(16 * limit)}, farther);
        EXPECT_LE(insideApart(a, b), 0.005) << "at " << limit;

        const CommandLine back = parse({"--render", again, "--location", chosen});
        ASSERT_EQ(back.action, CommandLine::Action::render) << back.error;
        ASSERT_EQ(runRender(back.request, stderr), renderwritten);
        EXPECT_EQ(contents(again), contents(chosen));
    }
}

// Each frame of a movie chooses its own limit and records it; a run again keeps the frames.
TEST(IterationLimit, EachFrameOfAMovieRecordsTheLimitItChose)
{
    Folder folder;
    const std::vector<std::string> args = {"--movie", folder.path, "--frames", "4", "--width",
                                           "96", "--height", "72", "--center",
                                           "-0.7436438870371587", "0.1318259042053", "--span",
                                           "1e-12", "--limit", "auto"};
    const CommandLine movie = parse(args);
    ASSERT_EQ(movie.action, CommandLine::Action::movie) << movie.error;
    ASSERT_EQ(runMovieCommand(movie, stderr), 0);
    std::vector<int> limits;
    std::vector<std::string> files;
    for (int k = 1; k <= 4; ++k) {
        files.push_back(folder.file(("frame-00000" + std::to_string(k) + ".png").c_str()));
        limits.push_back(recordedLimit(files.back()));
        EXPECT_GE(limits.back(), Mandelbrot::fewestiterations) << k;
    }
    EXPECT_LT(limits.front(), limits.back()) << "the deepest frame needs the most";
    struct stat before;
    ASSERT_EQ(stat(files[1].c_str(), &before), 0);
    // A frame's file drawn again would be a new one.
    ASSERT_EQ(unlink(files[2].c_str()), 0);
    ASSERT_EQ(runMovieCommand(parse(args), stderr), 0);
    struct stat after;
    ASSERT_EQ(stat(files[1].c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a complete frame is kept";
    EXPECT_EQ(recordedLimit(files[2]), limits[2]);
}
