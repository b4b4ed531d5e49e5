// Frames beyond a double's range, from 1e-500 to 1e-10000 wide, held by hand with ExtendedDouble
// offsets: the bilinear steps, the shared prefix and perturbation against the direct iteration.
#include "BigNumber.h"
#include "DeepTests.h"
#include "canvas/ExtendedDouble.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "pictures/BlaTable.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {


// A frame beyond a double's range, held by hand: its centre in MPFR, each pixel's offset from
// it an ExtendedDouble, pixel (x, y) at (x - (w - 1) / 2, (h - 1) / 2 - y) pixels from the centre.
struct FarFrame {
    const char* name;
    const char* re;
    const char* im;
    int k, p;     // Newton target (see newton); p = 0 takes the place as it is
    int depth;    // the frame is 10^-depth wide
    double offx, offy;  // the centre less the place, in widths
    int limit;
    int samples;  // pixels compared with the direct iteration
};

std::string farFrameName(const testing::TestParamInfo<FarFrame>& info) { return info.param.name; }

void PrintTo(const FarFrame& f, std::ostream* os) { *os << f.name; }

// Structure at every depth about the Misiurewicz points i and M(4, 1), centred and off.
const FarFrame farframes[] = {
    {"i_1e500", "0", "1", 0, 0, 500, 0, 0, 10000, 200},
    {"i_1e500_off", "0", "1", 0, 0, 500, 0.23, 0.17, 10000, 200},
    {"M4_1_1e500_off", "-0.10109636384562216103", "0.95628651080914150077", 4, 1, 500, 0.23, 0.17, 10000, 200},
    {"i_1e1000", "0", "1", 0, 0, 1000, 0, 0, 20000, 200},
    {"M4_1_1e1000_off", "-0.10109636384562216103", "0.95628651080914150077", 4, 1, 1000, 0.23, 0.17, 20000, 200},
    // 33,000 bits: a direct count takes seconds.
    {"i_1e10000_off", "0", "1", 0, 0, 10000, 0.23, 0.17, 40000, 16},
};

class FarFrames : public testing::TestWithParam<FarFrame> {
protected:
    void SetUp() override
    {
        const FarFrame& f = GetParam();
        bits = (long)(f.depth * 3.33) + 96;
        mpfr_init2(cx, bits + 64);
        mpfr_init2(cy, bits + 64);
        mpfr_set_str(cx, f.re, 10, nearest);
        mpfr_set_str(cy, f.im, 10, nearest);
        if (f.p > 0)
            newton(cx, cy, f.k, f.p, bits + 64);
        Big width(bits), offset(bits);
        mpfr_ui_pow_ui(width, 10, f.depth, nearest);
        mpfr_ui_div(width, 1, width, nearest);
        mpfr_mul_d(offset, width, f.offx, nearest);
        mpfr_add(cx, cx, offset, nearest);
        mpfr_mul_d(offset, width, f.offy, nearest);
        mpfr_add(cy, cy, offset, nearest);
        // The pixel: the width over the columns, at a double's precision.
        mpfr_div_ui(width, width, framew, nearest);
        long e;
        double m = mpfr_get_d_2exp(&e, width, nearest);
        pixel = ExtendedDouble::scaled(m, e);
        ASSERT_EQ(orbit.compute(cx, cy, bits + ReferenceOrbit::extraBits(f.limit), f.limit, threshold, nullptr),
                  ReferenceOrbit::Result::Complete);
    }
    void TearDown() override
    {
        mpfr_clear(cx);
        mpfr_clear(cy);
    }

    ExtendedDouble offsetX(int x) const { return ExtendedDouble(x - (framew - 1) / 2.0) * pixel; }
    ExtendedDouble offsetY(int y) const { return ExtendedDouble((frameh - 1) / 2.0 - y) * pixel; }
    // to = from + offset exactly, at to's precision (at least the centre's plus 64 bits).
    static void offsetBy(mpfr_ptr to, mpfr_srcptr from, const ExtendedDouble& offset)
    {
        Big d(PreciseView::doublebits);
        mpfr_set_d(d, offset.mantissa(), nearest);
        mpfr_mul_2si(d, d, offset.isZero() ? 0 : offset.exponent(), nearest);
        mpfr_add(to, from, d, nearest);
    }

    long bits = 0;
    mpfr_t cx, cy;
    ExtendedDouble pixel;
    ReferenceOrbit orbit;
};

}  // namespace

// Sampled pixels against the plain loop in MPFR at the pixels' own plane points, the centre
// plus the offset exactly: at most 0.5 % differ where rounding does not decide them, 1 % in all,
// with the bilinear steps and the frame's shared prefix, with the steps alone, and without.
TEST_P(FarFrames, CountsMatchTheDirectIteration)
{
    const int n = GetParam().limit;
    BlaTable table, none;
    ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
    const size_t area = (size_t)framew * frameh;
    std::vector<int> prefixed(area), counts(area), plain(area);
    for (int x = 0; x < framew; ++x)
        for (int y = 0; y < frameh; ++y) {
            counts[(size_t)x * frameh + y] = table.count(orbit, offsetX(x), offsetY(y));
            plain[(size_t)x * frameh + y] = none.count(orbit, offsetX(x), offsetY(y));
        }
    table.share(orbit, offsetX(framew - 1) + offsetY(0));
    const long to = table.prefix().to;
    EXPECT_GT(to, 1) << "no step shared";
    for (int x = 0; x < framew; ++x)
        for (int y = 0; y < frameh; ++y)
            prefixed[(size_t)x * frameh + y] = table.count(orbit, offsetX(x), offsetY(y));
    std::set<int> distinct(counts.begin(), counts.end());
    EXPECT_GE(distinct.size(), 10u) << "a frame without structure tests nothing";
    long unlike = 0, unshared = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        unlike += counts[i] != plain[i];
        unshared += prefixed[i] != plain[i];
    }
    EXPECT_LE(unlike, (long)counts.size() / 100);
    EXPECT_LE(unshared, (long)counts.size() / 100);

    const int samples = GetParam().samples;
    const long directbits = bits + 64;
    Big nudgepixel(PreciseView::doublebits);
    mpfr_set_d(nudgepixel, pixel.mantissa(), nearest);
    mpfr_mul_2si(nudgepixel, nudgepixel, pixel.exponent(), nearest);
    DirectSamples direct(framew, frameh, samples, directbits, nudgepixel,
                         [this](int x, int y, mpfr_ptr px, mpfr_ptr py) {
                             offsetBy(px, cx, offsetX(x));
                             offsetBy(py, cy, offsetY(y));
                         },
                         n, threshold);
    for (const std::vector<int>* frame : {&prefixed, &counts, &plain}) {
        const Agreement a = direct.compare(*frame, GetParam().name);
        const int differ = a.differ, byrounding = a.byrounding;
        const char* kind = frame == &prefixed ? " shared prefix (to "
                           : frame == &counts ? " bilinear: "
                                              : " perturbation: ";
        std::cout << GetParam().name << kind;
        if (frame == &prefixed)
            std::cout << to << "): ";
        std::cout << differ << " of " << samples << " sampled pixels differ (" << byrounding
                  << " decided by rounding), " << distinct.size() << " distinct counts, "
                  << (frame == &prefixed ? unshared : unlike) << " unlike\n";
        EXPECT_LE(differ - byrounding, samples * 5 / 1000);
        EXPECT_LE(differ, samples / 100);
    }
}

// The far frames down to 1e-1000, where two direct orbits take well under a second.
class ShallowFarFrames : public FarFrames {};

// The difference P dc that a frame's pixels start from past its shared prefix against z - Z at
// that iterate, both orbits iterated in MPFR: at the corner that bounds the prefix, at the
// pixel nearest the centre, and at one between, on both sides of it.
TEST_P(ShallowFarFrames, SharedPrefixCarriesEachDifference)
{
    BlaTable table;
    ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
    table.share(orbit, offsetX(framew - 1) + offsetY(0));
    const BlaTable::Prefix& p = table.prefix();
    ASSERT_GT(p.to, 100) << "the prefix is to cross most of the way to a double's range";
    const long directbits = bits + 64;
    auto iterated = [&](mpfr_srcptr re, mpfr_srcptr im, mpfr_ptr x, mpfr_ptr y) {
        Big xx(directbits), yy(directbits), xy(directbits);
        mpfr_set_zero(x, 1);
        mpfr_set_zero(y, 1);
        for (long m = 0; m < p.to; ++m) {
            mandelbrotStep(x, y, re, im, xx, yy, xy);
        }
    };
    Big X(directbits), Y(directbits);
    iterated(cx, cy, X, Y);
    const std::pair<int, int> corner{framew - 1, 0}, centre{framew / 2, frameh / 2},
        between{framew / 4, 3 * frameh / 4};
    for (const auto& [x, y] : {corner, centre, between}) {
        const ExtendedDouble dcx = offsetX(x), dcy = offsetY(y);
        Big px(directbits), py(directbits), zx(directbits), zy(directbits);
        offsetBy(px, cx, dcx);
        offsetBy(py, cy, dcy);
        iterated(px, py, zx, zy);
        mpfr_sub(zx, zx, X, nearest);
        mpfr_sub(zy, zy, Y, nearest);
        const ExtendedDouble er = p.pr * dcx - p.pi * dcy - toExtended(zx);
        const ExtendedDouble ei = p.pr * dcy + p.pi * dcx - toExtended(zy);
        const ExtendedDouble size = abs(toExtended(zx)) + abs(toExtended(zy));
        const double error = ((abs(er) + abs(ei)) / size).toDouble();
        EXPECT_LT(error, 1e-10) << "pixel " << x << "," << y << " at iterate " << p.to;
        std::cout << "  pixel " << x << "," << y << ": relative error " << error << " at "
                  << p.to << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(, FarFrames, testing::ValuesIn(farframes), farFrameName);
INSTANTIATE_TEST_SUITE_P(, ShallowFarFrames,
                         testing::ValuesIn(std::vector<FarFrame>(
                             std::begin(farframes),
                             std::find_if(std::begin(farframes), std::end(farframes),
                                          [](const FarFrame& f) { return f.depth > 1000; }))),
                         farFrameName);
