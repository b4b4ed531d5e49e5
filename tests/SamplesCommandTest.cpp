// Supersampled renders and movies from the command line, run as the program's own processes:
// their pixels against the block means of a plain render of the larger image, their records
// read back, the drawings refused, the memory of a large one, and the frames of a supersampled
// movie against renders of their records.
#include "cli/Movie.h"

#include "TestFolder.h"
#include "TestPng.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The record's text with the line of key replaced by "key = value", or left out without a
// value.
std::string withLine(std::string record, const std::string& key, const std::string& value)
{
    const size_t at = record.find("\n" + key + " = ");
    if (at == std::string::npos)
        return record;
    const size_t end = record.find('\n', at + 1);
    return record.replace(at + 1, end - at, value.empty() ? "" : key + " = " + value + "\n");
}

// The inodes of a movie's frames 1 to n.
std::vector<ino_t> inodes(const std::string& folder, int n)
{
    std::vector<ino_t> all;
    for (int k = 1; k <= n; ++k) {
        struct stat s = {};
        EXPECT_EQ(stat(frameFile(folder, k).c_str(), &s), 0) << k;
        all.push_back(s.st_ino);
    }
    return all;
}

std::string recordOf(const std::string& file)
{
    const ProgramRun r = run({"--print-location", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

}  // namespace

// A shallow place on the boundary and one 1e-300 wide at the Misiurewicz point i, at 2 and 3
// samples a side: each file is the block means of the plain render, at 2 and 3 times the
// size, of the record the file holds, and its record draws the same bytes again.
TEST(SamplesCommand, RendersAreTheBlockMeansOfTheLargerRender)
{
    const struct {
        const char* name;
        std::vector<std::string> place;
    } places[] = {
        {"shallow",
         {"--center", "-0.7436438870371587", "0.1318259042053", "--span", "2e-5", "--gradient",
          "1500", "--scheme", "Modulo1 Gradient"}},
        {"deep",
         {"--center", "0", "1", "--span", "1e-300", "--gradient", "3000", "--scheme",
          "Modulo1 Gradient"}},
    };
    const int W = 60, H = 45;
    Folder folder;
    const std::string sampled = folder.file("sampled.png"), big = folder.file("big.png"),
                      bigrecord = folder.file("big.txt"), again = folder.file("again.png");
    long halves = 0;
    for (const auto& place : places)
        for (int n : {2, 3}) {
            SCOPED_TRACE(testing::Message() << place.name << " at " << n);
            std::vector<std::string> args = {"--render", sampled, "--width", std::to_string(W),
                                             "--height", std::to_string(H), "--samples",
                                             std::to_string(n)};
            args.insert(args.end(), place.place.begin(), place.place.end());
            ProgramRun r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            const std::string record = recordOf(sampled);
            EXPECT_NE(record.find("\nwidth = 60\nheight = 45\nsamples = " + std::to_string(n) +
                                  "\nprecision = "),
                      std::string::npos)
                << record;

            // The same view over n times the pixels, drawn plainly.
            std::string plain = withLine(record, "samples", "");
            plain = withLine(plain, "width", std::to_string(n * W));
            plain = withLine(plain, "height", std::to_string(n * H));
            writeFile(bigrecord, plain);
            r = run({"--render", big, "--location", bigrecord});
            ASSERT_EQ(r.status, 0) << r.err;
            const DecodedPng a = decodePng(sampled), b = decodePng(big);
            ASSERT_EQ(a.problem, "");
            ASSERT_EQ(a.width, (unsigned)W);
            ASSERT_EQ(a.height, (unsigned)H);
            ASSERT_EQ(b.width, (unsigned)(n * W));
            ASSERT_EQ(b.height, (unsigned)(n * H));
            EXPECT_TRUE(a.pixels == blockMeans(b, n, halves));
            std::vector<unsigned> colours;
            for (unsigned y = 0; y < a.height; ++y)
                for (unsigned x = 0; x < a.width; ++x)
                    colours.push_back(a.rgba(x, y));
            std::sort(colours.begin(), colours.end());
            EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 20)
                << "an image of few colours shows little";

            r = run({"--render", again, "--location", sampled});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(contents(again), contents(sampled));
        }
    EXPECT_GT(halves, 0) << "no block fell on a half";
}

// A plain render's record has no samples key; --samples 1 draws the same file, and a line's
// --samples overrides a file's.
TEST(SamplesCommand, OneSampleIsThePlainRenderAndTheLineOverridesTheFile)
{
    Folder folder;
    const std::string plain = folder.file("plain.png"), one = folder.file("one.png"),
                      two = folder.file("two.png"), back = folder.file("back.png");
    const std::vector<std::string> place = {"--width", "40", "--center", "0", "1", "--span",
                                            "1e-30", "--gradient", "1000"};
    std::vector<std::string> args = {"--render", plain};
    args.insert(args.end(), place.begin(), place.end());
    ASSERT_EQ(run(args).status, 0);
    args[1] = one;
    args.insert(args.end(), {"--samples", "1"});
    ASSERT_EQ(run(args).status, 0);
    EXPECT_EQ(contents(one), contents(plain));
    EXPECT_EQ(recordOf(plain).find("samples"), std::string::npos);

    ASSERT_EQ(run({"--render", two, "--location", plain, "--samples", "2"}).status, 0);
    EXPECT_NE(recordOf(two).find("\nsamples = 2\n"), std::string::npos);
    EXPECT_NE(contents(two), contents(plain));
    ASSERT_EQ(run({"--render", back, "--location", two, "--samples", "1"}).status, 0);
    EXPECT_EQ(contents(back), contents(plain));
}

// Samples that make a drawing beyond the largest side or below the narrowest pixel are refused
// with one line: the line's with status 2 and the usage, a file's with status 1.
TEST(SamplesCommand, DrawingsBeyondWhatAViewAllowsAreRefused)
{
    Folder folder;
    const std::string out = folder.file("out.png"), record = folder.file("record.txt");
    const std::string usage = usageText();
    ProgramRun r = run({"--render", out, "--width", "9000", "--samples", "8"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "fractal-viewer: --samples: 8 samples a side of 9000 x 6750 pixels draw "
                     "72000 x 54000, beyond 65535 pixels a side\n" +
                         usage);
    r = run({"--render", out, "--width", "20000", "--height", "10", "--samples", "4"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "fractal-viewer: --samples: 4 samples a side of 20000 x 10 pixels draw 80000 x 40, "
              "beyond 65535 pixels a side");
    // A view of a pixel near the narrowest, which its sub-pixels pass.
    r = run({"--render", out, "--width", "100", "--height", "100", "--samples", "2", "--center",
             "0", "0", "--span", "1e-10022"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "fractal-viewer: --samples: 2 samples a side: span: the view is narrower than the "
              "narrowest pixel the viewer zooms to (2^-33300)");
    writeFile(record, "format = 1\npicture = sierpinski\norder = 5\nwidth = 30000\n"
                      "height = 20\nsamples = 3\nprecision = 53\ncenter = 0 0\nspan = 1 1\n");
    r = run({"--render", out, "--location", record});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fractal-viewer: " + record +
                         ": samples: 3 samples a side of 30000 x 20 pixels draw 90000 x 60, "
                         "beyond 65535 pixels a side\n");
    EXPECT_FALSE(access(out.c_str(), F_OK) == 0);
}

// The frames of a movie at 2 samples a side are the renders of their records, which hold the
// samples; a second run keeps them, and a run of one sample a pixel draws every frame anew.
TEST(SamplesCommand, MovieFramesAreRendersOfTheirRecords)
{
    Folder movie, folder;
    const std::vector<std::string> place = {"--frames", "5", "--width", "48", "--height", "36",
                                            "--center", "0.2e-20", "1.0000000000000000000001",
                                            "--span", "1e-20", "--gradient", "2000", "--scheme",
                                            "Modulo1 Gradient"};
    std::vector<std::string> args = {"--movie", movie.path, "--samples", "2"};
    args.insert(args.end(), place.begin(), place.end());
    ProgramRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(movie.entries().size(), 5u);
    std::vector<std::string> frames;
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const std::string frame = frameFile(movie.path, k), again = folder.file("again.png");
        EXPECT_NE(recordOf(frame).find("\nsamples = 2\n"), std::string::npos);
        ProgramRun one = run({"--render", again, "--location", frame});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(contents(again), contents(frame));
        frames.push_back(contents(frame));
    }
    // A complete frame is kept, the very file (a frame drawn again is a new file renamed over
    // it); one sample a pixel is another movie, whose frames are all drawn again.
    const std::vector<ino_t> drawn = inodes(movie.path, 5);
    r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(inodes(movie.path, 5), drawn);
    args.erase(args.begin() + 2, args.begin() + 4);
    r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<ino_t> plain = inodes(movie.path, 5);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(plain[k - 1], drawn[k - 1]);
        EXPECT_NE(contents(frameFile(movie.path, k)), frames[k - 1]);
        EXPECT_EQ(recordOf(frameFile(movie.path, k)).find("samples"), std::string::npos);
    }
}

// 8 samples a side of 8000 x 2000 pixels are a drawing of 64000 x 16000, 4 GB as one surface:
// drawn in bands of whole blocks, the render ends within an address space of 1 GB.
TEST(SamplesCommand, LargeSupersampledRenderStaysWithinItsMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the program's";
#endif
    Folder folder;
    const std::string path = folder.file("large.png");
    const ProgramRun r = run({"--render", path, "--picture", "sierpinski", "--order", "3",
                              "--width", "8000", "--height", "2000", "--samples", "8", "--view",
                              "-2", "-0.5", "2", "0.5"},
                             50, {}, (rlim_t)1 << 30);
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedPng d = decodePng(path);
    ASSERT_EQ(d.problem, "");
    EXPECT_EQ(d.width, 8000u);
    EXPECT_EQ(d.height, 2000u);
}
