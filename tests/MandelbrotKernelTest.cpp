// The vector escape kernels and the cycle stop against the plain scalar loop, pixel by pixel over
// whole frames.
#include "pictures/MandelbrotKernel.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

struct KernelFrame {
    const char* name;
    int w, h;
    double x1, y1, x2, y2;  // fitted to w x h like the canvas does
    int n;
    double maxsquarenorm;
    size_t mindistinct;  // distinct counts the frame must show, so that it tests something
};

// 1e-6 wide around the same point: three quarters of the points never escape; their orbits come
// back to an earlier iterate only after some thousands of iterates.
const double boundaryhalf = 0.5e-6;

const KernelFrame kernelFrames[] = {
    {"default view 800x600", 800, 600, -2.25, -1.75, 1.25, 1.75, 256, 1000.0, 100},
    // Under 1000 no point of the default view escapes at its first iterate; under 4 many do.
    {"default view, n = 1", 160, 120, -2.25, -1.75, 1.25, 1.75, 1, 4.0, 2},
    {"default view, n = 2", 160, 120, -2.25, -1.75, 1.25, 1.75, 2, 1000.0, 2},
    {"default view, n = 2000, threshold 4", 160, 120, -2.25, -1.75, 1.25, 1.75, 2000, 4.0, 50},
    {"default view, n = 10000", 160, 120, -2.25, -1.75, 1.25, 1.75, 10000, 1000.0, 50},
    {"threshold 1.0", 160, 120, -2.25, -1.75, 1.25, 1.75, 256, 1.0, 20},
    {"negative threshold", 160, 120, -2.25, -1.75, 1.25, 1.75, 256, -1.0, 1},
    {"NaN threshold", 37, 29, -2.25, -1.75, 1.25, 1.75, 50, NAN, 1},
    {"boundary zoom", 160, 120, -0.7445, 0.1315, -0.7425, 0.1325, 2000, 1000.0, 100},
    {"boundary view 1e-6 wide", 160, 120, deepx - boundaryhalf, deepy - 0.75 * boundaryhalf,
     deepx + boundaryhalf, deepy + 0.75 * boundaryhalf, 2000, 1000.0, 100},
    {"boundary view, n = 20000", 80, 60, deepx - boundaryhalf, deepy - 0.75 * boundaryhalf,
     deepx + boundaryhalf, deepy + 0.75 * boundaryhalf, 20000, 1000.0, 100},
    {"boundary view, odd size 99x71, threshold 4", 99, 71, deepx - boundaryhalf,
     deepy - 0.75 * boundaryhalf, deepx + boundaryhalf, deepy + 0.75 * boundaryhalf, 2000, 4.0, 20},
    {"deep zoom", 160, 120, deepx - 0.5e-13, deepy - 0.5e-13, deepx + 0.5e-13, deepy + 0.5e-13, 3000,
     1000.0, 100},
    // Height 29 and width 37 are no multiple of 2, 4 or 8.
    {"odd size 37x29", 37, 29, -2.25, -1.75, 1.25, 1.75, 256, 1000.0, 20},
    {"odd size 5x3", 5, 3, -2.25, -1.75, 1.25, 1.75, 256, 1000.0, 2},
    // Squares overflow: inf - inf gives NaN iterates that never escape. Row 0 lies on the
    // real axis (the fit keeps the height, so y2 stays 0): there only zr^2 overflows, and
    // the infinite norm escapes at once.
    {"overflowing points", 37, 29, -1e200, -3e200, 1e200, 0, 256, 1000.0, 2},
    {"threshold near the largest double", 37, 29, -2.25, -1.75, 1.25, 1.75, 256, 1e308, 20},
};

struct PathParam {
    const char* name;
    KernelPath path;
    MandelbrotKernel::Loop loop;
};

void PrintTo(const PathParam& p, std::ostream* os) { *os << p.name; }

class KernelPaths : public testing::TestWithParam<PathParam> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        if (GetParam().path == KernelPath::Avx2 && !processorHasAvx2())
            GTEST_SKIP() << "this processor has no AVX2";
        ASSERT_EQ(resolvePath(path), path);
    }
    const KernelPath path = GetParam().path;
    const MandelbrotKernel::Loop loop = GetParam().loop;
};

// The paths other than the plain scalar loop, which is the reference they are compared with.
class ComparedPaths : public KernelPaths {};

// The paths with the cycle stop.
class CycleStopPaths : public KernelPaths {};

}  // namespace

// Each column goes to the kernel whole, so groups of every size and the short last group
// are all exercised; the points are those the drawing computes for its pixels.
TEST_P(ComparedPaths, EveryPixelCountsLikeTheScalarLoop)
{
    for (const KernelFrame& f : kernelFrames) {
        SCOPED_TRACE(f.name);
        SDL_Surface* s = makeSurface(f.w, f.h, 8);
        TestView t(seams, s, f.x1, f.y1, f.x2, f.y2);
        const CanvasView& v = t.view;
        std::vector<double> cy(f.h);
        std::vector<int> counts(f.h);
        std::set<int> distinct;
        long mismatches = 0;
        for (int x = 0; x < f.w; ++x) {
            double cx = x / v.xscale + v.view.x1;
            for (int y = 0; y < f.h; ++y)
                cy[y] = v.view.y2 - y / v.yscale;
            MandelbrotKernel::columnCounts(path, loop, cx, cy.data(), f.h, f.n, f.maxsquarenorm,
                                           counts.data());
            for (int y = 0; y < f.h; ++y) {
                int expected = MandelbrotKernel::scalarCount(cx, cy[y], f.n, f.maxsquarenorm);
                distinct.insert(expected);
                if (counts[y] != expected && mismatches++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << counts[y] << " instead of "
                                  << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GE(distinct.size(), f.mindistinct);
        SDL_FreeSurface(s);
    }
}

// Fewer points than a group, and groups after the first, at their offsets in the arrays.
TEST_P(KernelPaths, ShortAndLongRunsOfPoints)
{
    const double cy[] = {0, 1, -1, 0.5, 0.25, 1.75, -0.125, 0, 2, 0.75, -0.5, 0.1, 3};
    for (int count = 0; count <= 13; ++count) {
        SCOPED_TRACE(count);
        int counts[14];
        for (int& c : counts)
            c = -7;
        MandelbrotKernel::columnCounts(path, loop, -0.75, cy, count, 500, 4.0, counts);
        for (int j = 0; j < count; ++j)
            EXPECT_EQ(counts[j], MandelbrotKernel::scalarCount(-0.75, cy[j], 500, 4.0)) << j;
        for (int j = count; j < 14; ++j)
            EXPECT_EQ(counts[j], -7) << "written beyond the run at " << j;
    }
}

// Counts worked out by hand, at every lane of a group: the other lanes hold points 10 units
// up the column, which escape at once.
TEST_P(KernelPaths, HandCountedPointsInEveryLane)
{
    const struct {
        const char* name;
        double cx, cy, maxsquarenorm;
        int n, count;
    } cases[] = {
        {"origin never escapes", 0, 0, 1000.0, 256, 256},
        {"(1, 0): 2, 5, 26 stay, 677 escapes", 1, 0, 1000.0, 256, 3},
        {"a norm equal to the threshold stays", 1, 0, 676.0, 256, 3},
        {"(1, 0) under 4", 1, 0, 4.0, 256, 1},
        {"(1, 0) under 1 escapes at once", 1, 0, 1.0, 256, 0},
        {"(1, 0) stops at n", 1, 0, 1000.0, 2, 2},
        {"(-2, 0) stays at 2", -2, 0, 1000.0, 256, 256},
        {"NaN iterates never escape", 1e200, 1e200, 1000.0, 256, 256},
        {"an infinite norm escapes", 1e200, 0, 1000.0, 256, 0},
        {"a NaN threshold lets nothing escape", 1, 0, NAN, 300, 300},
        {"no iterate when n is 0", 1, 0, 1000.0, 0, 0},
        {"no iterate when n is negative", 0, 0, 1000.0, -3, 0},
    };
    for (const auto& c : cases) {
        for (int lane = 0; lane < MandelbrotKernel::maxgroup; ++lane) {
            SCOPED_TRACE(testing::Message() << c.name << ", lane " << lane);
            double cy[MandelbrotKernel::maxgroup];
            int counts[MandelbrotKernel::maxgroup];
            for (int j = 0; j < MandelbrotKernel::maxgroup; ++j)
                cy[j] = j == lane ? c.cy : c.cy + 10;
            MandelbrotKernel::columnCounts(path, loop, c.cx, cy, MandelbrotKernel::maxgroup, c.n,
                                           c.maxsquarenorm, counts);
            EXPECT_EQ(counts[lane], c.count);
            EXPECT_EQ(MandelbrotKernel::scalarCount(c.cx, c.cy, c.n, c.maxsquarenorm), c.count);
        }
    }
}

// With the limit INT_MAX a plain loop would take 2^31 iterates per point that stays; the cycle
// stop ends those whose orbits come back (worked out below) with the count INT_MAX, in every lane
// and beside points that escape, whose counts stay the plain ones.
TEST_P(CycleStopPaths, OrbitsThatComeBackCountTheLimit)
{
    const struct {
        const char* name;
        double cx;
        double cy[MandelbrotKernel::maxgroup];
        bool back[MandelbrotKernel::maxgroup];  // the orbit comes back; else it escapes soon
    } columns[] = {
        // 0 is fixed; i and -i fall on the cycle -1 + i, -i (or its mirror); 0.25i, 0.5i and
        // -0.5i settle on a cycle of the rounded iterates; 1.5i and 0.64i escape.
        {"c = iy", 0, {0, 1, -1, 0.5, 1.5, 0.25, -0.5, 0.64},
         {true, true, true, true, false, true, true, false}},
        // -1 goes 0, -1, 0; -1 + 0.1i settles on a 2-cycle; -1 + i escapes.
        {"c = -1 + iy", -1, {0, 0.1, 1, -0.1, 0, 1, 0.1, -1},
         {true, true, false, true, true, false, true, false}},
        // -2 goes 2, 2; off the axis the points near -2 escape.
        {"c = -2 + iy", -2, {0, 0.5, -0.5, 0, 1, 0, 0.25, 0},
         {true, false, false, true, false, true, false, true}},
        // (1e200)^2 overflows and inf - inf is NaN for ever; on the real axis the infinite norm
        // escapes at once.
        {"overflow", 1e200, {1e200, 0, -1e200, 1e200, 0, 1e200, -1e200, 0},
         {true, false, true, true, false, true, true, false}},
    };
    for (const auto& c : columns) {
        for (int shift = 0; shift < MandelbrotKernel::maxgroup; ++shift) {
            SCOPED_TRACE(testing::Message() << c.name << ", lanes turned by " << shift);
            double cy[MandelbrotKernel::maxgroup];
            bool back[MandelbrotKernel::maxgroup];
            int counts[MandelbrotKernel::maxgroup];
            for (int j = 0; j < MandelbrotKernel::maxgroup; ++j) {
                cy[j] = c.cy[(j + shift) % MandelbrotKernel::maxgroup];
                back[j] = c.back[(j + shift) % MandelbrotKernel::maxgroup];
            }
            MandelbrotKernel::columnCounts(path, loop, c.cx, cy, MandelbrotKernel::maxgroup, INT_MAX,
                                           1000.0, counts);
            for (int j = 0; j < MandelbrotKernel::maxgroup; ++j) {
                if (back[j]) {
                    EXPECT_EQ(counts[j], INT_MAX) << "lane " << j;
                } else {
                    int escape = MandelbrotKernel::scalarCount(c.cx, cy[j], 1000, 1000.0);
                    ASSERT_LT(escape, 1000) << "lane " << j << " was to escape";
                    EXPECT_EQ(counts[j], escape) << "lane " << j;
                }
            }
        }
    }
}

// With the threshold set to a point's own first squared modulus, rounded after each
// operation, that iterate stays (equal is not greater) and the point counts at least 1. A
// fused multiply-add rounds the sum once and lands above it for many of these points.
TEST_P(KernelPaths, ThresholdEqualToTheFirstNormStays)
{
    long escaped = 0;
    for (int x = 0; x < 37; ++x)
        for (int y = 0; y < 29; ++y) {
            double cx = -2.25 + x * 0.0946, cy = -1.75 + y * 0.1207;
            double zr = cx * cx - cy * cy + cx, zi = 2 * cx * cy + cy;
            double rr = zr * zr, ii = zi * zi;
            double norm = rr + ii;
            int count;
            MandelbrotKernel::columnCounts(path, loop, cx, &cy, 1, 1, norm, &count);
            escaped += count != 1;
        }
    EXPECT_EQ(escaped, 0);
}

const MandelbrotKernel::Loop plain = MandelbrotKernel::Loop::Plain;
const MandelbrotKernel::Loop cycles = MandelbrotKernel::Loop::CycleStop;

const PathParam paths[] = {
    {"Scalar", KernelPath::Scalar, plain},       {"Sse2", KernelPath::Sse2, plain},
    {"Avx2", KernelPath::Avx2, plain},           {"ScalarCycles", KernelPath::Scalar, cycles},
    {"Sse2Cycles", KernelPath::Sse2, cycles},    {"Avx2Cycles", KernelPath::Avx2, cycles},
};

// The rows of paths for which keep(row) holds.
std::vector<PathParam> pathsWhere(bool (*keep)(const PathParam&))
{
    std::vector<PathParam> kept;
    for (const PathParam& p : paths)
        if (keep(p))
            kept.push_back(p);
    return kept;
}

std::string pathName(const testing::TestParamInfo<PathParam>& p) { return p.param.name; }

INSTANTIATE_TEST_SUITE_P(, KernelPaths, testing::ValuesIn(paths), pathName);
INSTANTIATE_TEST_SUITE_P(, ComparedPaths,
                         testing::ValuesIn(pathsWhere([](const PathParam& p) {
                             return p.path != KernelPath::Scalar || p.loop != plain;
                         })),
                         pathName);
INSTANTIATE_TEST_SUITE_P(, CycleStopPaths,
                         testing::ValuesIn(pathsWhere([](const PathParam& p) { return p.loop == cycles; })),
                         pathName);

// Automatic and a forced AVX2 path take AVX2 only where the processor runs it; the others stay.
TEST(KernelPath, ResolvesAgainstTheProcessor)
{
    const KernelPath widest =
        processorHasAvx2() ? KernelPath::Avx2 : KernelPath::Sse2;
    EXPECT_EQ(resolvePath(KernelPath::Automatic), widest);
    EXPECT_EQ(resolvePath(KernelPath::Avx2), widest);
    EXPECT_EQ(resolvePath(KernelPath::Sse2), KernelPath::Sse2);
    EXPECT_EQ(resolvePath(KernelPath::Scalar), KernelPath::Scalar);
    EXPECT_EQ(MandelbrotKernel::groupSize(KernelPath::Scalar), 1);
    EXPECT_EQ(MandelbrotKernel::groupSize(KernelPath::Sse2), 4);
    EXPECT_EQ(MandelbrotKernel::groupSize(KernelPath::Automatic),
              widest == KernelPath::Avx2 ? 8 : 4);
}
