// Smooth colour: the escaping |z|^2 out of every kernel, the fraction of a count it gives, the
// drawings that blend palette entries by it, and the Coloring parameter on the command line and
// in the location record.
#include "BigNumber.h"
#include "DeepTests.h"
#include "TestFolder.h"
#include "TestSurfaces.h"
#include "canvas/PreciseView.h"
#include "cli/CommandLine.h"
#include "cli/RenderCommand.h"
#include "pictures/BlaTable.h"
#include "pictures/Mandelbrot.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/PerturbationKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// The escape loop written out again: the count and the |z|^2 of the iterate that escaped (0 when
// none did).
struct Escape {
    int count;
    double norm;
};
Escape directEscape(double cx, double cy, int n, double maxsquarenorm)
{
    double zr = cx, zi = cy;
    for (int k = 0; k < n; ++k) {
        const double r = zr * zr - zi * zi + cx, i = 2 * zr * zi + cy;
        zr = r;
        zi = i;
        const double norm = zr * zr + zi * zi;
        if (norm > maxsquarenorm)
            return {k, norm};
    }
    return {n, 0};
}

struct PathCase {
    const char* name;
    KernelPath path;
    MandelbrotKernel::Loop loop;
};
const PathCase pathcases[] = {
    {"scalar", KernelPath::Scalar, MandelbrotKernel::Loop::Plain},
    {"sse2", KernelPath::Sse2, MandelbrotKernel::Loop::Plain},
    {"avx2", KernelPath::Avx2, MandelbrotKernel::Loop::Plain},
    {"scalar, cycle stop", KernelPath::Scalar, MandelbrotKernel::Loop::CycleStop},
    {"sse2, cycle stop", KernelPath::Sse2, MandelbrotKernel::Loop::CycleStop},
    {"avx2, cycle stop", KernelPath::Avx2, MandelbrotKernel::Loop::CycleStop},
};

bool runs(KernelPath path) { return path != KernelPath::Avx2 || processorHasAvx2(); }

const double notanumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

CommandLine parse(const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"fractal-viewer"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return parseCommandLine((int)argv.size(), argv.data());
}

}  // namespace

// Worked by hand: c = 1 runs 1, 2, 5, 26, 677; c = 3i runs 3i, -9 + 3i, 72 - 51i; c = -2.5 runs
// -2.5, 3.75, 11.5625, 131.19140625. Every lane of every path; the other lanes hold points 10i
// further, which escape at once.
TEST(SmoothKernel, HandWorkedNormsInEveryLane)
{
    const struct {
        const char* name;
        double cx, cy, maxsquarenorm;
        int count;
        double norm;
    } cases[] = {
        {"(1, 0): 677 escapes", 1, 0, 1000.0, 3, 677.0 * 677.0},
        {"(1, 0) under 4: 5 escapes", 1, 0, 4.0, 1, 25},
        {"(1, 0) under 1: 2 escapes", 1, 0, 1.0, 0, 4},
        {"(0, 3): 72 - 51i escapes", 0, 3, 1000.0, 1, 72.0 * 72.0 + 51.0 * 51.0},
        {"(-2.5, 0): 131.19140625 escapes", -2.5, 0, 1000.0, 2, 131.19140625 * 131.19140625},
    };
    for (const PathCase& p : pathcases) {
        if (!runs(p.path))
            continue;
        for (const auto& c : cases)
            for (int lane = 0; lane < MandelbrotKernel::maxgroup; ++lane) {
                SCOPED_TRACE(testing::Message() << p.name << ", " << c.name << ", lane " << lane);
                double cy[MandelbrotKernel::maxgroup], norms[MandelbrotKernel::maxgroup];
                int counts[MandelbrotKernel::maxgroup];
                for (int j = 0; j < MandelbrotKernel::maxgroup; ++j)
                    cy[j] = j == lane ? c.cy : c.cy + 10;
                MandelbrotKernel::columnCounts(p.path, p.loop, c.cx, cy, MandelbrotKernel::maxgroup,
                                               256, c.maxsquarenorm, counts, norms);
                EXPECT_EQ(counts[lane], c.count);
                EXPECT_EQ(norms[lane], c.norm);
            }
    }
}

// Whole columns of frames, short last groups included: each path's counts and escaping norms
// are the direct loop's, bit for bit, and its counts those it gives without norms.
TEST(SmoothKernel, FrameNormsEqualTheDirectLoop)
{
    const struct {
        const char* name;
        int w, h;
        double x1, y2, pixel;
        int n;
        double maxsquarenorm;
    } frames[] = {
        {"default view", 96, 75, -2.25, 1.75, 3.5 / 75, 256, 1000.0},
        {"boundary 1e-6 wide", 64, 47, -0.743643887037151 - 0.5e-6, 0.131825904205330 + 0.375e-6,
         1e-6 / 64, 2000, 1000.0},
        {"threshold 4, odd size", 37, 29, -2.25, 1.75, 3.5 / 29, 300, 4.0},
    };
    for (const PathCase& p : pathcases) {
        if (!runs(p.path))
            continue;
        for (const auto& f : frames) {
            SCOPED_TRACE(testing::Message() << p.name << ", " << f.name);
            std::vector<double> cy(f.h), norms(f.h);
            std::vector<int> counts(f.h), plain(f.h);
            for (int y = 0; y < f.h; ++y)
                cy[y] = f.y2 - y * f.pixel;
            long escaped = 0, wrong = 0;
            for (int x = 0; x < f.w; ++x) {
                const double cx = f.x1 + x * f.pixel;
                MandelbrotKernel::columnCounts(p.path, p.loop, cx, cy.data(), f.h, f.n,
                                               f.maxsquarenorm, counts.data(), norms.data());
                MandelbrotKernel::columnCounts(p.path, p.loop, cx, cy.data(), f.h, f.n,
                                               f.maxsquarenorm, plain.data());
                for (int y = 0; y < f.h; ++y) {
                    const Escape e = directEscape(cx, cy[y], f.n, f.maxsquarenorm);
                    wrong += counts[y] != e.count || plain[y] != e.count ||
                             (e.count < f.n && norms[y] != e.norm);
                    escaped += e.count < f.n;
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(escaped, f.w * f.h / 10);
        }
    }
}

// The fraction 1 - log2(ln norm / ln R^2), worked out apart: 64 against 16 is 1 - log2(1.5);
// 256 against 16 is |z| = R^2, a whole count; beyond that, and for c = 1 under 4 (whose |c| adds
// to the square), it is held at 0.
TEST(SmoothFraction, HandWorkedFractions)
{
    const struct {
        double norm, maxsquarenorm, fraction;
    } cases[] = {
        {64, 16, 0.4150374992788438},
        {256, 16, 0},
        {16, 16, 1},
        {1024, 16, 0},
        {677.0 * 677.0, 1000, 0.08386038367929538},
        {7785, 1000, 0.6247256342817981},
        {131.19140625 * 131.19140625, 1000, 0.5023243591193871},
        {25, 4, 0},
        // No scale below a threshold of 1, and nothing to take from a norm that overflowed.
        {4, 1, 0},
        {4, 0.5, 0},
        {4, -1, 0},
        {inf, 1000, 0},
        {notanumber, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.norm << " against " << c.maxsquarenorm);
        const double logmax = c.maxsquarenorm > 1 ? std::log(c.maxsquarenorm) : 0;
        EXPECT_NEAR(MandelbrotBlocks::escapeFraction(c.norm, logmax), c.fraction, 1e-12);
    }
}

// The drawing's table of fractions against the fraction itself, over the norms an escape gives
// and past them: within 1e-4 everywhere (a fortieth of a blend step), for thresholds with a
// table and those without.
TEST(SmoothFraction, TableKeepsToTheFraction)
{
    for (double maxsquarenorm : {4.0, 1000.0, 1e30, 0x1p100, 1e300, 1.0, 0.5}) {
        SCOPED_TRACE(maxsquarenorm);
        const MandelbrotBlocks::Fractions table(maxsquarenorm);
        const double logmax = maxsquarenorm > 1 ? std::log(maxsquarenorm) : 0;
        double worst = 0;
        // From the threshold to 64 times its square, 8000 steps an octave.
        const double from = std::max(maxsquarenorm, 1.5), to = 64 * from * from;
        for (double norm = from; norm < to; norm *= 1 + 1.0 / 8000)
            worst = std::max(worst, std::abs(table.at(norm) -
                                              MandelbrotBlocks::escapeFraction(norm, logmax)));
        EXPECT_LT(worst, 1e-4);
        for (double beyond : {inf, -inf, notanumber, -5.0, 0.0})
            EXPECT_EQ(table.at(beyond), MandelbrotBlocks::escapeFraction(beyond, logmax)) << beyond;
    }
}

TEST(SmoothFraction, BlendsEachChannelIn256Steps)
{
    const struct {
        Uint32 a, b;
        double f;
        Uint32 blended;
    } cases[] = {
        {0x000000FF, 0xFF8000FF, 0, 0x000000FF},
        {0x000000FF, 0xFF8000FF, 1, 0xFF8000FF},
        // 255 * 128 / 256 = 127.5 and 128 * 128 / 256 = 64, rounded half up.
        {0x000000FF, 0xFF8000FF, 0.5, 0x804000FF},
        {0xFF8000FF, 0x000000FF, 0.25, 0xBF6000FF},
        {0x10203040, 0x10203040, 0.7, 0x10203040},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MandelbrotBlocks::blendColors(c.a, c.b, c.f), c.blended)
            << std::hex << c.a << " to " << c.b << " at " << c.f;
}

// Along the real axis right of the cusp at 1/4, clear of the set, the continuous count k +
// fraction runs on where k steps: across every step of the count it moves by no more than
// between the neighbours on either side (twice that, and 0.001, for the curve's bend and the
// term |c| adds to the square), where the bands jump by a whole count.
TEST(SmoothFraction, ContinuousCountAcrossBandEdges)
{
    const int w = 4000, n = 256;
    const double maxsquarenorm = 1000, logmax = std::log(maxsquarenorm);
    std::vector<double> continuous(w);
    std::vector<int> counts(w);
    for (int x = 0; x < w; ++x) {
        double norm = 0;
        const double cy = 0;
        MandelbrotKernel::columnCounts(KernelPath::Automatic, MandelbrotKernel::Loop::CycleStop,
                                       0.3 + x * 5e-4, &cy, 1, n, maxsquarenorm, &counts[x], &norm);
        ASSERT_LT(counts[x], n) << x;
        continuous[x] = counts[x] + MandelbrotBlocks::escapeFraction(norm, logmax);
    }
    int edges = 0;
    for (int x = 2; x + 1 < w; ++x) {
        if (counts[x] == counts[x - 1])
            continue;
        ++edges;
        ASSERT_EQ(counts[x - 2], counts[x - 1]);
        ASSERT_EQ(counts[x + 1], counts[x]);
        const double before = std::abs(continuous[x - 1] - continuous[x - 2]);
        const double after = std::abs(continuous[x + 1] - continuous[x]);
        EXPECT_LE(std::abs(continuous[x] - continuous[x - 1]),
                  2 * std::max(before, after) + 0.001)
            << "counts " << counts[x - 1] << " and " << counts[x] << " at " << x;
    }
    EXPECT_GE(edges, 10);
}

namespace {

// A 160 x 120 drawing on 32-bit RGBA, with the White Gradient, whose 16 entries step by 16 in
// each channel from one count to the next.
struct Drawn {
    TestSeams seams;
    Mandelbrot m;
    SDL_Surface* s = makeSurface(160, 120, 32);
    CanvasView plane;
    ~Drawn() { SDL_FreeSurface(s); }
    void draw(Mandelbrot::Coloring coloring, const ViewRect& r)
    {
        PumpSwap pump{seams};
        m.coloring = coloring;
        m.gradientlength = 16;
        TestView t(seams, s, r.x1, r.y1, r.x2, r.y2);
        plane = t.view;
        m.draw(t.view);
    }
    Escape escape(int x, int y) const
    {
        return directEscape(x / plane.xscale + plane.view.x1, plane.view.y2 - y / plane.yscale,
                            m.gradientlength, m.maxsquarenorm);
    }
};

int channelGap(Uint32 a, Uint32 b)
{
    int gap = 0;
    for (int shift = 8; shift < 32; shift += 8)
        gap = std::max(gap, std::abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)));
    return gap;
}

}  // namespace

// With smooth colour the points inside stay opaque black and every other pixel is a grey between
// its band's entry and the next one; the bands, drawn the same way, are the entries.
TEST(SmoothDrawing, InsideStaysAndEachPixelLiesWithinItsBand)
{
    Drawn bands, smooth;
    const ViewRect view = {-2.25, -1.75, 1.25, 1.75};
    bands.draw(Mandelbrot::Coloring::bands, view);
    smooth.draw(Mandelbrot::Coloring::smooth, view);
    long between = 0, inside = 0, outside = 0, changed = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const Escape e = smooth.escape(x, y);
            const Uint32 p = rgbaAt(smooth.s, x, y);
            if (e.count >= 16) {
                ++inside;
                EXPECT_EQ(p, 0x000000FFu) << x << "," << y;
                EXPECT_EQ(rgbaAt(bands.s, x, y), p);
                continue;
            }
            ++outside;
            // Entry 0 is the inside colour, and the last entry has no next one.
            const int low = e.count == 0 ? 0 : 16 * e.count, high = 16 * std::min(e.count + 1, 15);
            const int grey = (int)(p >> 24);
            between += grey >= low && grey <= high && ((p >> 16) & 255) == (Uint32)grey &&
                       ((p >> 8) & 255) == (Uint32)grey && (p & 255) == 255;
            EXPECT_EQ(rgbaAt(bands.s, x, y), 0x01010100u * (Uint32)low + 255u) << x << "," << y;
            changed += rgbaAt(bands.s, x, y) != p;
        }
    EXPECT_EQ(between, outside);
    EXPECT_GT(inside, 1000);
    EXPECT_GT(changed, outside / 2);
}

// Right of the set, where a pixel is 0.005 wide: across a step of the count neighbours differ
// with smooth colour by no more than twice as much as the neighbours on either side within
// their bands, and two steps of a channel for the rounding; in bands by the entries' 16, where
// neighbours within a band do not differ at all.
TEST(SmoothDrawing, NeighboursAcrossABandEdgeDifferLikeNeighboursWithin)
{
    Drawn bands, smooth;
    const ViewRect view = {0.3, -0.3, 1.1, 0.3};
    bands.draw(Mandelbrot::Coloring::bands, view);
    smooth.draw(Mandelbrot::Coloring::smooth, view);
    long edges = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 2; x + 1 < 160; ++x) {
            int k[4];
            for (int i = 0; i < 4; ++i)
                k[i] = smooth.escape(x - 2 + i, y).count;
            // One step between two pairs of the same count, off entry 0 and the last band.
            if (k[0] != k[1] || k[2] != k[3] || k[1] == k[2] || std::min(k[1], k[2]) == 0 ||
                std::max(k[1], k[2]) >= 15)
                continue;
            ++edges;
            auto gap = [&](SDL_Surface* s, int at) {
                return channelGap(rgbaAt(s, at, y), rgbaAt(s, at - 1, y));
            };
            EXPECT_EQ(gap(bands.s, x), 16);
            const int within = std::max(gap(smooth.s, x - 1), gap(smooth.s, x + 1));
            EXPECT_LE(gap(smooth.s, x), 2 * within + 2)
                << x << "," << y << ": counts " << k[1] << " and " << k[2];
        }
    EXPECT_GT(edges, 100);
}

// Where both count a frame (a double still holds it), the deep engine's fractions are the plain
// kernel's up to the arithmetic: each pixel's plane point is rounded differently, and z = Z + dz
// rounds otherwise than z itself, which orbits near the boundary magnify over hundreds of
// iterates. Of the pixels of the same count, 97% agree within 1e-6 and 99.5% within 0.01, on the
// lanes, with the bilinear steps and in ExtendedDouble; the lanes of every path give the scalar
// perturbation's norms bit for bit.
TEST(SmoothDeep, DeepEngineAgreesWithTheShallowKernel)
{
    Big cx(200, "-0.75"), cy(200, "0.1");
    const int w = 96, h = 71, n = 2000;
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 1e-2, 1e-2 * h / w, w, h, true));
    ASSERT_TRUE(view.doubleSuffices());
    ReferenceOrbit orbit;
    ASSERT_EQ(orbit.compute(view, n, 1000.0, nullptr), ReferenceOrbit::Result::Complete);
    BlaTable steps;
    ASSERT_EQ(steps.build(orbit, 1e-2, nullptr), BlaTable::Result::Complete);
    const double logmax = std::log(1000.0);
    const ViewRect r = view.rounded();
    long same = 0, escaped = 0, apart = 0, far = 0, lanesdiffer = 0;
    std::vector<double> dcy(h), norms(h), lanenorms(h);
    std::vector<int> counts(h), lanecounts(h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            dcy[y] = view.deltaY(y);
        PerturbationKernel::columnCounts(orbit, view.deltaX(x), dcy.data(), h, counts.data(),
                                         KernelPath::Scalar, norms.data());
        for (KernelPath path : {KernelPath::Sse2, KernelPath::Avx2}) {
            if (!runs(path))
                continue;
            PerturbationKernel::columnCounts(orbit, view.deltaX(x), dcy.data(), h,
                                             lanecounts.data(), path, lanenorms.data());
            for (int y = 0; y < h; ++y)
                lanesdiffer += lanecounts[y] != counts[y] ||
                               (counts[y] < n && lanenorms[y] != norms[y]);
        }
        for (int y = 0; y < h; ++y) {
            double plainnorm = 0;
            const int plain = MandelbrotKernel::scalarCount(x / view.xscale() + r.x1,
                                                            r.y2 - y / view.yscale(), n, 1000.0,
                                                            &plainnorm);
            if (plain >= n)
                continue;
            ++escaped;
            const double f = MandelbrotBlocks::escapeFraction(plainnorm, logmax);
            double stepnorm = 0, widenorm = 0;
            const int stepped =
                PerturbationKernel::count(orbit, view.deltaX(x), dcy[y], &steps, &stepnorm);
            const int wide = PerturbationKernel::count(orbit, view.extendedDeltaX(x),
                                                       view.extendedDeltaY(y), &steps, &widenorm);
            const struct {
                int count;
                double norm;
            } deep[] = {{counts[y], norms[y]}, {stepped, stepnorm}, {wide, widenorm}};
            for (const auto& d : deep) {
                if (d.count != plain)
                    continue;
                ++same;
                const double gap = std::abs(MandelbrotBlocks::escapeFraction(d.norm, logmax) - f);
                apart += gap > 1e-6;
                far += gap > 1e-2;
            }
        }
    }
    EXPECT_EQ(lanesdiffer, 0);
    EXPECT_GT(escaped, w * h / 10);
    // The counts themselves agree on all but some of those rounding decides.
    EXPECT_GE(same, 3 * escaped * 98 / 100);
    EXPECT_LE(apart, same * 3 / 100);
    EXPECT_LE(far, same / 200);
}

// --coloring through the command line and the record: a smooth file's record says so and draws
// again to the same bytes; the default leaves the key out, and a record without it is bands
// without a word; a bad name is refused with its line, on the command line with status 2.
TEST(SmoothRecord, ColoringGoesThroughTheRecord)
{
    Folder folder;
    const std::vector<std::string> place = {"--width", "48", "--height", "36", "--gradient", "16"};
    auto render = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = {"--render", folder.file(out.c_str())};
        args.insert(args.end(), place.begin(), place.end());
        args.insert(args.end(), more.begin(), more.end());
        CommandLine c = parse(args);
        EXPECT_EQ(c.action, CommandLine::Action::render) << c.error;
        EXPECT_TRUE(c.warnings.empty());
        EXPECT_EQ(runRender(c.request, stderr), renderwritten);
        return c;
    };
    auto recordOf = [&](const std::string& file) {
        return parse({"--print-location", folder.file(file.c_str())}).recordtext;
    };
    const CommandLine smooth = render("smooth.png", {"--coloring", "smooth"});
    EXPECT_EQ(smooth.request.place.parameters.at("coloring"), 1);
    EXPECT_NE(recordOf("smooth.png").find("\nnorm = 1000\ncoloring = Smooth\nwidth = 48\n"),
              std::string::npos);
    EXPECT_EQ(render("again.png", {"--location", folder.file("smooth.png")})
                  .request.place.parameters.at("coloring"),
              1);
    EXPECT_EQ(contents(folder.file("again.png")), contents(folder.file("smooth.png")));

    render("bands.png", {});
    EXPECT_EQ(recordOf("bands.png").find("coloring"), std::string::npos);
    EXPECT_NE(recordOf("bands.png").find("\nnorm = 1000\nwidth = 48\n"), std::string::npos);
    EXPECT_NE(contents(folder.file("bands.png")), contents(folder.file("smooth.png")));
    // The line's option over the file's field.
    render("over.png", {"--location", folder.file("smooth.png"), "--coloring", "BANDS"});
    EXPECT_EQ(contents(folder.file("over.png")), contents(folder.file("bands.png")));
    // The bands' record read back takes bands, with no warning (render checks for none).
    EXPECT_EQ(render("read.png", {"--location", folder.file("bands.png")})
                  .request.place.parameters.at("coloring"),
              0);

    CommandLine bad = parse({"--render", folder.file("bad.png"), "--coloring", "wavy"});
    EXPECT_EQ(bad.action, CommandLine::Action::usage);
    EXPECT_EQ(bad.error, "--coloring: 'wavy' is not one of 'Bands', 'Smooth'");
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    EXPECT_EQ(printReply(bad, out, err), 2);
    fclose(out);
    fclose(err);

    std::string text = recordOf("smooth.png");
    text.replace(text.find("coloring = Smooth"), 17, "coloring = wavy");
    writeFile(folder.file("bad.txt"), text);
    CommandLine badfile = parse({"--render", folder.file("bad.png"), "--location",
                                 folder.file("bad.txt")});
    EXPECT_EQ(badfile.action, CommandLine::Action::badfile);
    EXPECT_NE(badfile.error.find("coloring: 'wavy' is not one of 'Bands', 'Smooth'"),
              std::string::npos)
        << badfile.error;
}
