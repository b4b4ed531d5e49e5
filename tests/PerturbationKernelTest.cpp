// The perturbation kernel's lanes and paths: hand-counted points, runs of every length, blocks of
// columns on threads, and both sides of the switch from the double view.
#include "BigNumber.h"
#include "DeepTests.h"
#include "PerturbationColumns.h"
#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/PerturbationKernel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace {

using Path = KernelPath;


}  // namespace

// Each hand-counted point from the origin (the difference is the point itself), from the point
// itself (no difference), and where rounding cannot change its count from (0.5, 0.5) away. Every lane of every path;
// the other lanes hold points 10i away, which escape at once.
TEST(PerturbationHand, HandCountedPointsFromAnyReference)
{
    for (const HandPoint& c : handpoints)
        for (int from = 0; from < (c.away ? 3 : 2); ++from) {
            double rx = from == 0 ? 0.0 : from == 1 ? c.cx : c.cx - 0.5;
            double ry = from == 0 ? 0.0 : from == 1 ? c.cy : c.cy - 0.5;
            ReferenceOrbit orbit;
            ASSERT_EQ(orbitOf(orbit, rx, ry, c.n, c.maxsquarenorm), ReferenceOrbit::Result::Complete);
            double dcx = c.cx - rx, dcy = c.cy - ry;
            EXPECT_EQ(PerturbationKernel::scalarCount(orbit, dcx, dcy), c.count)
                << c.name << " from " << rx << "," << ry;
            for (Path path : {Path::Scalar, Path::Sse2, Path::Avx2})
                for (int lane = 0; lane < PerturbationKernel::maxgroup; ++lane) {
                    SCOPED_TRACE(testing::Message() << c.name << " from " << rx << "," << ry
                                                    << ", path " << (int)path << ", lane " << lane);
                    double dcy8[PerturbationKernel::maxgroup];
                    int counts[PerturbationKernel::maxgroup];
                    for (int j = 0; j < PerturbationKernel::maxgroup; ++j)
                        dcy8[j] = j == lane ? dcy : dcy + 10;
                    PerturbationKernel::columnCounts(orbit, dcx, dcy8, PerturbationKernel::maxgroup, counts,
                                                     path);
                    EXPECT_EQ(counts[lane], c.count);
                }
        }
}

// Below the precision of a double the plain loop has no pixels to tell apart; above it,
// perturbation from any point of the view gives the plain loop's counts on most of them.
TEST(PerturbationHand, ShallowFrameAgreesWithThePlainKernel)
{
    Big cx(200, "-0.7436438870371587"), cy(200, "0.1318259042053120");
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 2e-4, 1.5e-4, 160, 120, true));
    ASSERT_TRUE(view.doubleSuffices());
    ReferenceOrbit orbit;
    ASSERT_EQ(orbit.compute(view, 2000, 1000.0, nullptr), ReferenceOrbit::Result::Complete);
    std::vector<int> counts = frameCounts(view, orbit, Path::Automatic);
    ViewRect r = view.rounded();
    long differ = 0, escaped = 0;
    for (int x = 0; x < 160; ++x)
        for (int y = 0; y < 120; ++y) {
            int plain = MandelbrotKernel::scalarCount(x / view.xscale() + r.x1, r.y2 - y / view.yscale(),
                                                      2000, 1000.0);
            differ += counts[x * 120 + y] != plain;
            escaped += plain < 2000;
        }
    EXPECT_LE(differ, 160 * 120 / 100);
    EXPECT_GT(escaped, 160 * 120 / 10);
}

// Fewer points than a group, groups after the first and the last short group, at their offsets
// in the arrays, with nothing written beyond.
TEST(PerturbationHand, ShortAndLongRunsOfPoints)
{
    ReferenceOrbit orbit;
    ASSERT_EQ(orbitOf(orbit, -0.75, 0.1, 500, 4.0), ReferenceOrbit::Result::Complete);
    const double dcy[] = {0, 1, -1, 0.5, 0.25, 1.75, -0.125, 0, 2, 0.75, -0.5, 0.1, 3, -0.05, 0.01, 0.2, 0.3};
    const int total = sizeof dcy / sizeof dcy[0];
    for (Path path : {Path::Scalar, Path::Sse2, Path::Avx2})
        for (int count = 0; count <= total; ++count) {
            SCOPED_TRACE(testing::Message() << "path " << (int)path << ", " << count << " points");
            int counts[total + 1];
            for (int& c : counts)
                c = -7;
            PerturbationKernel::columnCounts(orbit, 0.02, dcy, count, counts, path);
            for (int j = 0; j < count; ++j)
                EXPECT_EQ(counts[j], PerturbationKernel::scalarCount(orbit, 0.02, dcy[j])) << j;
            for (int j = count; j <= total; ++j)
                EXPECT_EQ(counts[j], -7) << "written beyond the run at " << j;
        }
}

// Blocks of columns computed apart, in any order, on threads of their own from one orbit,
// give the whole frame's counts; a stop after the first column of a block ends it there.
TEST(PerturbationBlocks, BlocksOnThreadsMakeTheWholeFrame)
{
    Big cx(400, "-0.10109636384562216103"), cy(400, "0.95628651080914150077");
    newton(cx, cy, 4, 1, 400);
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 1e-60, 0.75e-60, 101, 37, true));
    ReferenceOrbit orbit;
    ASSERT_EQ(orbit.compute(view, 3000, 1000.0, nullptr), ReferenceOrbit::Result::Complete);
    std::vector<int> whole = frameCounts(view, orbit, Path::Automatic);

    const int h = view.height(), bounds[] = {0, 7, 8, 40, 64, 101};
    std::vector<int> parts(whole.size(), -1);
    std::vector<std::thread> threads;
    for (int b = 4; b >= 0; --b)
        threads.emplace_back([&, b] {
            columnBlock(view, orbit, bounds[b], bounds[b + 1],
                                            parts.data() + (size_t)bounds[b] * h, nullptr);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(parts, whole);

    std::vector<int> stopped(whole.size(), -1);
    int asked = 0;
    EXPECT_FALSE(columnBlock(view, orbit, 10, 20, stopped.data(),
                                                 [&] { return ++asked == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(std::equal(stopped.begin(), stopped.begin() + h, whole.begin() + 10 * h));
    EXPECT_EQ(stopped[h], -1);
    EXPECT_TRUE(columnBlock(view, orbit, 5, 5, stopped.data(), nullptr));
}

// Just below the switch, 0.99 of 2^-40 of the centre per pixel, the counts by perturbation
// and those of today's kernel on the rounded view agree with the direct iteration; so do
// today's counts just above it, where the canvas keeps drawing them.
TEST(PerturbationSwitch, BothSidesOfTheSwitchMatchTheDirectIteration)
{
    Big cx(400, "-0.10109636384562216103"), cy(400, "0.95628651080914150077");
    newton(cx, cy, 4, 1, 400);
    const double magnitude = 0.95628651080914150077;
    for (double factor : {1.01, 0.99}) {
        SCOPED_TRACE(factor);
        double pixel = magnitude * 0x1p-40 * factor;
        PreciseView view;
        ASSERT_TRUE(view.setCentred(cx, cy, pixel * framew, pixel * frameh, framew, frameh, true));
        ASSERT_EQ(view.doubleSuffices(), factor > 1);
        ReferenceOrbit orbit;
        ASSERT_EQ(orbit.compute(view, limit, threshold, nullptr), ReferenceOrbit::Result::Complete);
        std::vector<int> counts = frameCounts(view, orbit, Path::Automatic);
        ViewRect r = view.rounded();
        Big px(200), py(200);
        int differ = 0, plaindiffer = 0;
        std::set<int> distinct;
        for (int x = 0; x < framew; x += 3)
            for (int y = 0; y < frameh; y += 3) {
                mpfr_set_si(px, x, nearest);
                mpfr_div_d(px, px, view.xscale(), nearest);
                mpfr_add(px, view.x1(), px, nearest);
                mpfr_set_si(py, y, nearest);
                mpfr_div_d(py, py, view.yscale(), nearest);
                mpfr_sub(py, view.y2(), py, nearest);
                int expected = directCount(px, py, 200, limit, threshold);
                distinct.insert(expected);
                differ += counts[x * frameh + y] != expected;
                int plain = MandelbrotKernel::scalarCount(x / view.xscale() + r.x1, r.y2 - y / view.yscale(),
                                                          limit, threshold);
                plaindiffer += plain != expected;
            }
        EXPECT_GE(distinct.size(), 10u);
        EXPECT_LE(differ, 3);
        if (factor > 1) {
            EXPECT_LE(plaindiffer, 3);
        }
    }
}
