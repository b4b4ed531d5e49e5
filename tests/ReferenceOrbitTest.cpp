// The reference orbit of the deep zoom: hand-worked iterates, its limits, its stop, and every
// iterate against the direct iteration in MPFR.
#include "BigNumber.h"
#include "DeepTests.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/PerturbationKernel.h"

#include <gtest/gtest.h>
#include <vector>

namespace {


}  // namespace

TEST(ReferenceOrbit, HandWorkedIterates)
{
    const struct {
        const char* name;
        double cx, cy;
        int n;
        std::vector<double> z;  // re, im pairs from Z_0
    } cases[] = {
        {"period 2 at -1: all n + 2 iterates", -1, 0, 4, {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0}},
        {"1 escapes at 677", 1, 0, 100, {0, 0, 1, 0, 2, 0, 5, 0, 26, 0, 677, 0}},
        {"i falls on a cycle", 0, 1, 4, {0, 0, 0, 1, -1, 1, 0, -1, -1, 1, 0, -1}},
        {"the origin", 0, 0, 1, {0, 0, 0, 0, 0, 0}},
        {"40 escapes at once", 40, 0, 10, {0, 0, 40, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReferenceOrbit orbit;
        ASSERT_EQ(orbitOf(orbit, c.cx, c.cy, c.n, 1000.0), ReferenceOrbit::Result::Complete);
        EXPECT_EQ(orbit.iterations(), c.n);
        EXPECT_EQ(orbit.maxSquareNorm(), 1000.0);
        ASSERT_EQ(orbit.length() * 2, (long)c.z.size());
        for (size_t j = 0; j < c.z.size(); ++j)
            EXPECT_EQ(orbit.data()[j], c.z[j]) << j;
    }
}

TEST(ReferenceOrbit, LimitsOutsideTheRangeLeaveItEmpty)
{
    ReferenceOrbit orbit;
    ASSERT_EQ(orbitOf(orbit, -1, 0, 10, 1000.0), ReferenceOrbit::Result::Complete);
    EXPECT_EQ(orbitOf(orbit, -1, 0, ReferenceOrbit::maxiterations + 1, 1000.0),
              ReferenceOrbit::Result::TooLong);
    EXPECT_EQ(orbit.length(), 0);
    ASSERT_EQ(orbitOf(orbit, -1, 0, 10, 1000.0), ReferenceOrbit::Result::Complete);
    EXPECT_EQ(orbitOf(orbit, -1, 0, 0, 1000.0), ReferenceOrbit::Result::Complete);
    EXPECT_EQ(orbit.length(), 0);
    EXPECT_EQ(PerturbationKernel::scalarCount(orbit, 0, 0), 0);
    EXPECT_EQ(orbitOf(orbit, -1, 0, -5, 1000.0), ReferenceOrbit::Result::Complete);
    EXPECT_EQ(orbit.length(), 0);
}

// The predicate is asked every 256 iterations and ends the orbit the first time it says so:
// an interior point at 1100 bits with the longest limit stops after three questions.
TEST(ReferenceOrbit, StopPredicateCutsALongOrbitShort)
{
    Big cx(1100, "-0.1"), cy(1100, "0.1");
    ReferenceOrbit orbit;
    int asked = 0;
    auto third = [&] { return ++asked == 3; };
    EXPECT_EQ(orbit.compute(cx, cy, 1100, ReferenceOrbit::maxiterations, 1000.0, third),
              ReferenceOrbit::Result::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(orbit.length(), 0);
    EXPECT_EQ(PerturbationKernel::scalarCount(orbit, 0.01, 0), 0);

    asked = 0;
    auto never = [&] { return ++asked < 0; };
    ASSERT_EQ(orbit.compute(cx, cy, 1100, 1000, 1000.0, never), ReferenceOrbit::Result::Complete);
    EXPECT_EQ(orbit.length(), 1002);
    EXPECT_EQ(asked, 1001 / ReferenceOrbit::stopinterval);
}

// Every iterate is the direct iteration's in MPFR at the same precision, to the bit, on either
// side of the precision from which two threads share the squaring, and a stop ends the shared
// squaring as it ends the lone one. The point is near the cardioid's Siegel disk parameter
// (internal angle the golden mean), where the orbit of 0 never settles nor escapes.
TEST(ReferenceOrbit, IteratesAreTheDirectOnesToTheBit)
{
    const int n = 4000;
    for (long bits : {200L, 1100L, 3500L, 12000L}) {
        SCOPED_TRACE(bits);
        Big cx(bits, -0.39054087021840008), cy(bits, -0.58678790734696872);
        ReferenceOrbit orbit;
        ASSERT_EQ(orbit.compute(cx, cy, bits, n, 1000.0, nullptr), ReferenceOrbit::Result::Complete);
        ASSERT_EQ(orbit.length(), n + 2);
        Big x(bits), y(bits), xx(bits), yy(bits), xy(bits);
        mpfr_set_zero(x, 1);
        mpfr_set_zero(y, 1);
        long unlike = 0;
        for (long m = 1; m <= n + 1; ++m) {
            mandelbrotStep(x, y, cx, cy, xx, yy, xy);
            unlike += orbit.data()[2 * m] != mpfr_get_d(x, nearest) ||
                      orbit.data()[2 * m + 1] != mpfr_get_d(y, nearest);
        }
        EXPECT_EQ(unlike, 0);

        int asked = 0;
        auto third = [&] { return ++asked == 3; };
        EXPECT_EQ(orbit.compute(cx, cy, bits, ReferenceOrbit::maxiterations, 1000.0, third),
                  ReferenceOrbit::Result::Stopped);
        EXPECT_EQ(asked, 3);
    }
}
