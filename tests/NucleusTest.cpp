// The period search along an orbit, Newton's method for a nucleus, and the held orbit that
// becomes a nucleus's cycle about a minibrot, checked against nuclei known to many digits.
#include "BigNumber.h"
#include "DeepTests.h"
#include "canvas/ExtendedDouble.h"
#include "canvas/PreciseView.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/Nucleus.h"
#include "pictures/PerturbationKernel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {


// |z_p(c)| in MPFR at the given precision, straight from z_0 = 0.
double returnSize(mpfr_srcptr cx, mpfr_srcptr cy, long period, long bits)
{
    Big x(bits), y(bits), xx(bits), yy(bits), xy(bits);
    mpfr_set_zero(x, 1);
    mpfr_set_zero(y, 1);
    for (long j = 0; j < period; ++j) {
        mandelbrotStep(x, y, cx, cy, xx, yy, xy);
    }
    return std::hypot(mpfr_get_d(x, nearest), mpfr_get_d(y, nearest));
}

}  // namespace

// From a point near a nucleus, with a disk that holds it, the search names the nucleus's period
// and Newton's method lands on it: the centres of the cardioid, the period 2 disk, the airplane,
// the rabbit and a period 4 bulb on the axis (roots of z_p(c) = 0 worked out apart, to 20
// digits).
TEST(Nucleus, SearchAndNewtonFindKnownNuclei)
{
    const struct {
        const char* name;
        const char* re;
        const char* im;
        long period;
        double offset;  // of the start from the nucleus, in each part
    } cases[] = {
        {"cardioid", "0", "0", 1, 0.01},
        {"period 2 disk", "-1", "0", 2, 0.01},
        {"airplane", "-1.7548776662466927600", "0", 3, 0.001},
        {"rabbit", "-0.12256116687665361998", "0.74486176661974423659", 3, 0.01},
        {"period 4 on the axis", "-1.3107026413368328836", "0", 4, 0.001},
    };
    const long bits = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Big nr(bits, c.re), ni(bits, c.im), cx(bits), cy(bits);
        mpfr_add_d(cx, nr, c.offset, nearest);
        mpfr_add_d(cy, ni, c.offset * 0.6, nearest);
        PeriodSearch search(ExtendedDouble(2 * c.offset), 1000);
        ReferenceOrbit orbit;
        ASSERT_EQ(orbit.compute(cx, cy, bits, 1000, threshold, nullptr, &search),
                  ReferenceOrbit::Result::PeriodFound);
        EXPECT_EQ(search.period(), c.period);
        EXPECT_EQ(orbit.length(), c.period + 1) << "the orbit is held to the iterate found";
        ASSERT_EQ(findNucleus(cx, cy, c.period, ExtendedDouble(1e-40), nullptr), NucleusResult::Found);
        mpfr_sub(nr, cx, nr, nearest);
        mpfr_sub(ni, cy, ni, nearest);
        EXPECT_LT(std::hypot(mpfr_get_d(nr, nearest), mpfr_get_d(ni, nearest)), 1e-19);
        EXPECT_LT(returnSize(cx, cy, c.period, bits), 1e-50);
    }
}

// The search finds nothing where no nucleus is near: an orbit that escapes, one drawn to the
// cardioid's fixed point with a disk too small to hold the centre 0, and iterates past the
// longest it looks at.
TEST(Nucleus, NothingFoundWhereNoNucleusIsNear)
{
    const long bits = 120;
    {
        Big cx(bits, 0.5), cy(bits, 0.5);
        PeriodSearch search(ExtendedDouble(1e-6), 1000);
        ReferenceOrbit orbit;
        EXPECT_EQ(orbit.compute(cx, cy, bits, 1000, threshold, nullptr, &search),
                  ReferenceOrbit::Result::Complete);
        EXPECT_LT(orbit.length(), 100) << "it escaped";
    }
    {
        Big cx(bits, -0.1), cy(bits, 0.1);
        PeriodSearch search(ExtendedDouble(1e-3), 5000);
        ReferenceOrbit orbit;
        EXPECT_EQ(orbit.compute(cx, cy, bits, 5000, threshold, nullptr, &search),
                  ReferenceOrbit::Result::Complete);
        EXPECT_EQ(orbit.length(), 5002);
    }
    {
        // The period 2 disk's centre, but the search looks at the first iterate only.
        Big cx(bits, -1.001), cy(bits, 0.0);
        PeriodSearch search(ExtendedDouble(0.01), 1);
        ReferenceOrbit orbit;
        EXPECT_EQ(orbit.compute(cx, cy, bits, 100, threshold, nullptr, &search),
                  ReferenceOrbit::Result::Complete);
    }
}

namespace {

// The minibrot of period 8007 in the spirals of the Seahorse Valley, about 9e-33 across: a view
// 1.6e-32 wide about a point a tenth of the width from its nucleus, which the seed's Newton steps
// find.
void minibrotView(PreciseView& view, int w, int h)
{
    const long bits = 400;
    Big cx(bits, "-0.743643887037158704752191506114774"), cy(bits, "0.131825904205311970493132056385139");
    ASSERT_EQ(findNucleus(cx, cy, 8007, ExtendedDouble(1e-60), nullptr), NucleusResult::Found);
    ASSERT_LT(returnSize(cx, cy, 8007, bits), 1e-45);
    const double width = 1.6e-32;
    mpfr_add_d(cx, cx, 0.1 * width, nearest);
    mpfr_add_d(cy, cy, 0.07 * width, nearest);
    ASSERT_TRUE(view.setCentred(cx, cy, width, width * 0.75, w, h, true));
}

}  // namespace

// About the minibrot at a long limit the held orbit is its nucleus's, one period long, the
// nucleus inside the view; at a limit too short for the search to reach the period, the
// centre's whole orbit as before; and a zoom-in that keeps the nucleus keeps the cycle.
TEST(Nucleus, HeldOrbitIsTheCycleOfTheMinibrotInTheView)
{
    PreciseView view;
    minibrotView(view, 64, 48);
    ReferenceCache cache;
    ASSERT_EQ(cache.prepare(view, 100000, threshold, nullptr), ReferenceOrbit::Result::Complete);
    EXPECT_TRUE(cache.cycle());
    EXPECT_EQ(cache.orbit().length(), 8008);
    EXPECT_LT(std::hypot(cache.orbit().data()[2 * 8007], cache.orbit().data()[2 * 8007 + 1]), 1e-40);
    EXPECT_LT(returnSize(cache.x(), cache.y(), 8007, cache.precision()), 1e-40);
    EXPECT_LE(mpfr_cmp(view.x1(), cache.x()), 0);
    EXPECT_LE(mpfr_cmp(cache.x(), view.x2()), 0);
    EXPECT_LE(mpfr_cmp(view.y1(), cache.y()), 0);
    EXPECT_LE(mpfr_cmp(cache.y(), view.y2()), 0);

    ReferenceCache shorter;
    ASSERT_EQ(shorter.prepare(view, 50000, threshold, nullptr), ReferenceOrbit::Result::Complete);
    EXPECT_FALSE(shorter.cycle()) << "8007 is more than 50000 / " << ReferenceCache::cycleshare;
    EXPECT_GT(shorter.orbit().length(), 8008);
}

// A stop during Newton's method ends the preparation with nothing held; the next one computes
// the cycle from the start.
TEST(Nucleus, StopDuringNewtonLeavesNothingHeld)
{
    PreciseView view;
    minibrotView(view, 64, 48);
    // The search asks about 8007 / 256 times, then each Newton step about as often.
    long asked = 0;
    const long stopat = 8007 / ReferenceOrbit::stopinterval + 45;
    ReferenceCache cache;
    EXPECT_EQ(cache.prepare(view, 100000, threshold, [&] { return ++asked >= stopat; }),
              ReferenceOrbit::Result::Stopped);
    EXPECT_EQ(asked, stopat);
    EXPECT_FALSE(cache.suits(view, 100000, threshold));
    ASSERT_EQ(cache.prepare(view, 100000, threshold, nullptr), ReferenceOrbit::Result::Complete);
    EXPECT_TRUE(cache.cycle());
    EXPECT_EQ(cache.computed(), 2);
}
