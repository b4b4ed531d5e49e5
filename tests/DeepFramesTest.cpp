// Frames from 1e-20 to 1e-300 wide counted every way the engine has, each against the direct
// MPFR iteration of sampled pixels worked out once per frame.
#include "BigNumber.h"
#include "DeepTests.h"
#include "PerturbationColumns.h"
#include "canvas/ExtendedDouble.h"
#include "canvas/PreciseView.h"
#include "pictures/BlaTable.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/PerturbationKernel.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Path = KernelPath;


// A frame of the plane for perturbation: width by 3/4 of it about the centre (cx, cy).
struct Frame {
    std::string name;
    const char* re;
    const char* im;
    int e;        // the seed is re + im i + 10^-e (0.31 + 0.73 i) when e > 0
    int k, p;     // Newton target for the place (see newton); p = 0 takes the seed as it is
    double width;
    double offx, offy;  // the view's centre less the place, in widths
    bool interior;      // some pixels never escape
    int limit;
    int samples = 300;  // pixels compared with the direct iteration
};

std::string frameName(const testing::TestParamInfo<Frame>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name;
}

void PrintTo(const Frame& f, std::ostream* os) { *os << f.name; }

// Places on the boundary with structure at every depth: the Misiurewicz points i, the one of
// preperiod 4 near -0.1011 + 0.9563 i, and the one of preperiod 3 on the real axis, where every
// iterate of the reference has an imaginary part of 0; each centred on the point and off it, where
// the reference escapes before many pixels do. Then the point of the boundary's spirals that
// 33 digits give, and minibrots of periods 42 to 397 near i, 8 of their sizes wide and centred
// off them, whose pixels rebase every period.
std::vector<Frame> frames()
{
    std::vector<Frame> all;
    const struct {
        const char* name;
        const char* re;
        const char* im;
        int k, p;
    } places[] = {
        {"i", "0", "1", 0, 0},
        {"M4_1", "-0.10109636384562216103", "0.95628651080914150077", 4, 1},
        {"M3_1_axis", "-1.5436890126920763616", "0", 3, 1},
    };
    const char* widths[] = {"1e-20", "1e-50", "1e-100", "1e-300"};
    for (const auto& place : places)
        for (const char* width : widths)
            for (bool off : {false, true})
                all.push_back({std::string(place.name) + "_" + width + (off ? "_off" : ""), place.re,
                               place.im, 0, place.k, place.p, atof(width), off ? 0.23 : 0.0,
                               off ? 0.17 : 0.0, false, limit});
    // In the seahorse valley counts grow fast with depth: below 1e-30 nearly all pass 3000.
    const char* seahorsere = "-0.77568376800905379747", *seahorseim = "0.13646736829469012473";
    all.push_back({"seahorse_M24_1_1e-20", seahorsere, seahorseim, 0, 24, 1, 1e-20, 0.23, 0.17, false, limit});
    all.push_back({"seahorse_M24_1_1e-30", seahorsere, seahorseim, 0, 24, 1, 1e-30, 0.23, 0.17, false, limit});
    // From i + 10^-e (0.31 + 0.73 i): the minibrot's period and size there.
    const struct {
        int e, p;
        double size;
    } minibrots[] = {{15, 42, 1.87e-31}, {25, 61, 2.12e-45}, {45, 121, 1.49e-90}, {150, 397, 2.9e-298}};
    // Around the deepest one points take more than 3000 iterations to leave.
    for (const auto& m : minibrots)
        all.push_back({"minibrot" + std::to_string(m.p), "0", "1", m.e, 0, m.p, 8 * m.size, 2.1 / 8,
                       1.3 / 8, true, m.p > 300 ? 10000 : limit});
    // The minibrot of period 8007 in the spirals of the Seahorse Valley, about 9e-33 across:
    // exterior points near it take tens of thousands of iterations, and long limits matter.
    const char* spiralre = "-0.743643887037158704752191506114774", *spiralim = "0.131825904205311970493132056385139";
    all.push_back({"minibrot8007_1e5", spiralre, spiralim, 0, 0, 8007, 1.6e-32, 0.1, 0.07, true, 100000});
    all.push_back({"minibrot8007_1e6", spiralre, spiralim, 0, 0, 8007, 1.6e-32, 0.1, 0.07, true, 1000000, 200});
    return all;
}

// The counts of a frame that count(path) gives on each vector path the processor has, pixel for
// pixel the scalar ones.
void expectScalarCountsOnVectorPaths(const std::vector<int>& scalar,
                                     const std::function<std::vector<int>(Path)>& count)
{
    for (Path path : {Path::Sse2, Path::Avx2}) {
        if (path == Path::Avx2 && !processorHasAvx2())
            continue;
        const std::vector<int> counts = count(path);
        ASSERT_EQ(counts.size(), scalar.size());
        long mismatches = 0;
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != scalar[i] && mismatches++ < 5)
                ADD_FAILURE() << "path " << (int)path << " pixel " << i / frameh << "," << i % frameh
                              << ": " << counts[i] << " instead of " << scalar[i];
        EXPECT_EQ(mismatches, 0);
    }
}

// The counts of a whole frame with the bilinear tables over the orbit of the view's centre, at
// the pixels' offsets as a drawing reads them.
std::vector<int> blaFrameCounts(const PreciseView& view, const ReferenceOrbit& orbit, const BlaTable& table)
{
    const int w = view.width(), h = view.height();
    Big cx(64), cy(64);
    view.centre(cx, cy);
    const PixelGrid grid = PixelOffsets::from(view, cx, cy).grid(0, 0, w, h);
    std::vector<int> counts((size_t)w * h);
    for (int x = 0; x < w; ++x)
        table.columnCounts(orbit, grid.columns[x], grid.rows.data(), h, counts.data() + (size_t)x * h);
    return counts;
}

// The largest |dc| of the view's pixels.
double largestOffset(const PreciseView& view)
{
    double dx = std::max(std::fabs(view.deltaX(0)), std::fabs(view.deltaX(view.width() - 1)));
    double dy = std::max(std::fabs(view.deltaY(0)), std::fabs(view.deltaY(view.height() - 1)));
    return std::hypot(dx, dy);
}

class DeepFrames : public testing::TestWithParam<Frame> {
protected:
    void SetUp() override
    {
        const Frame& f = GetParam();
        const long bits = 1300;
        Big cx(bits, f.re), cy(bits, f.im);
        if (f.e > 0) {
            Big step(bits);
            mpfr_ui_pow_ui(step, 10, f.e, nearest);
            mpfr_ui_div(step, 1, step, nearest);
            Big part(bits);
            mpfr_mul_d(part, step, 0.31, nearest);
            mpfr_add(cx, cx, part, nearest);
            mpfr_mul_d(part, step, 0.73, nearest);
            mpfr_add(cy, cy, part, nearest);
        }
        if (f.p > 0)
            newton(cx, cy, f.k, f.p, bits);
        Big offset(bits);
        mpfr_set_d(offset, f.offx * f.width, nearest);
        mpfr_add(cx, cx, offset, nearest);
        mpfr_set_d(offset, f.offy * f.width, nearest);
        mpfr_add(cy, cy, offset, nearest);
        ASSERT_TRUE(view.setCentred(cx, cy, f.width, f.width * 0.75, framew, frameh, true));
        ASSERT_FALSE(view.doubleSuffices());
        ASSERT_EQ(orbit.compute(view, f.limit, threshold, nullptr), ReferenceOrbit::Result::Complete);
    }

    // Every pixel of the frame on each vector path, bit for bit the scalar count; sampled
    // pixels against the direct iteration: at most 1 % differ, each one a count that rounding
    // decides, since every pixel is counted at the very point the view names.
    void perturbation(DirectSamples& direct);
    // Against a reference a third of the way to the view's corner, where the view's centre is
    // not the orbit's point, the counts still agree with the direct iteration but where
    // rounding decides them, on every path alike.
    void offCentre(DirectSamples& direct);
    // With the bilinear steps: none of the sampled pixels differ from the direct iteration
    // where rounding does not decide them, at most 1 % in all; and the whole frame, glitches
    // and rebases included, is the perturbation's but for 1 % of its pixels, those rounding
    // decides at long limits.
    void bilinear(DirectSamples& direct);
    // Against the orbit a picture holds for the view, with its steps where it takes them: about
    // a minibrot the orbit of its nucleus, one period long, which the pixels follow round; the
    // counts agree with the direct iteration as closely as those against the centre's whole
    // orbit, but where rounding decides them. Round the nucleus's cycle the scalar loop jumps over the rounds of pixels whose
    // difference repeats exactly at a rebase; the vector paths iterate every round. Their
    // counts are the same for every pixel.
    void held(DirectSamples& direct);

    PreciseView view;
    ReferenceOrbit orbit;
    std::vector<int> perturbed;  // the frame against the centre's orbit on the automatic path
};

void DeepFrames::perturbation(DirectSamples& direct)
{
    const Frame& f = GetParam();
    auto count = [&](Path path) { return frameCounts(view, orbit, path); };
    expectScalarCountsOnVectorPaths(count(Path::Scalar), count);
    perturbed = count(Path::Automatic);
    const std::vector<int>& counts = perturbed;
    std::set<int> distinct(counts.begin(), counts.end());
    EXPECT_GE(distinct.size(), 10u) << "a frame without structure tests nothing";
    long interior = 0;
    for (int c : counts)
        interior += c == f.limit;
    if (f.interior) {
        EXPECT_GT(interior, 0);
        EXPECT_LT(interior, (long)counts.size());
    }
    std::cout << distinct.size() << " distinct counts, " << interior << " interior pixels\n";
    const Agreement a = reportAgreement(direct, counts, f.name, "perturbation");
    EXPECT_LE(a.differ, f.samples / 100);
    EXPECT_EQ(a.differ, a.byrounding);
}

void DeepFrames::offCentre(DirectSamples& direct)
{
    const Frame& f = GetParam();
    const int n = f.limit;
    const long bits = view.precision() + 1 + ReferenceOrbit::extraBits(n) + ReferenceCache::headroombits;
    Big cx(64), cy(64), rx(bits), ry(bits), step(bits);
    view.centre(cx, cy);
    mpfr_set(rx, cx, nearest);
    mpfr_set(ry, cy, nearest);
    mpfr_sub(step, view.x2(), view.x1(), nearest);
    mpfr_mul_d(step, step, 0.17, nearest);
    mpfr_add(rx, rx, step, nearest);
    mpfr_sub(step, view.y2(), view.y1(), nearest);
    mpfr_mul_d(step, step, -0.16, nearest);
    mpfr_add(ry, ry, step, nearest);
    ReferenceOrbit off;
    ASSERT_EQ(off.compute(rx, ry, bits, n, threshold, nullptr), ReferenceOrbit::Result::Complete);
    const PixelOffsets offsets = PixelOffsets::from(view, rx, ry);
    std::vector<int> counts((size_t)framew * frameh), scalar(counts.size());
    ASSERT_TRUE(columnBlock(off, offsets, frameh, 0, framew, counts.data(), nullptr));
    ASSERT_TRUE(columnBlock(off, offsets, frameh, 0, framew, scalar.data(), nullptr, Path::Scalar));
    EXPECT_EQ(counts, scalar);
    const Agreement a = reportAgreement(direct, counts, f.name + " off the centre", "offcentre");
    EXPECT_LE(a.differ, f.samples / 100);
    EXPECT_EQ(a.differ, a.byrounding);
}

void DeepFrames::bilinear(DirectSamples& direct)
{
    const Frame& f = GetParam();
    BlaTable table;
    ASSERT_EQ(table.build(orbit, largestOffset(view), nullptr), BlaTable::Result::Complete);
    EXPECT_GT(table.levelCount(), 4);
    std::vector<int> counts = blaFrameCounts(view, orbit, table);
    if (perturbed.empty())
        perturbed = frameCounts(view, orbit, Path::Automatic);
    long unlike = 0;
    for (size_t i = 0; i < counts.size(); ++i)
        unlike += counts[i] != perturbed[i];
    Agreement a = reportAgreement(direct, counts, f.name + " bilinear", "bilinear");
    std::cout << f.name << ": " << unlike << " of " << counts.size() << " unlike perturbation\n";
    EXPECT_LE(a.differ - a.byrounding, f.samples * 5 / 1000);
    EXPECT_LE(a.differ, f.samples / 100);
    EXPECT_EQ(a.differ, a.byrounding);
    EXPECT_LE(unlike, (long)counts.size() / 100);
}

void DeepFrames::held(DirectSamples& direct)
{
    const Frame& f = GetParam();
    ReferenceCache cache;
    ASSERT_EQ(cache.prepare(view, f.limit, threshold, nullptr), ReferenceOrbit::Result::Complete);
    if (f.k == 0 && f.p > 0) {
        EXPECT_TRUE(cache.cycle());
        EXPECT_EQ(cache.orbit().length(), f.p + 1);
    }
    BlaTable::Result made;
    const BlaTable* steps = cache.steps(view, nullptr, made);
    ASSERT_EQ(made, BlaTable::Result::Complete);
    if (f.limit >= ReferenceCache::steplimit) {
        EXPECT_NE(steps, nullptr);
    }
    PerturbationCounter counter(cache.orbit(), cache.offsets(view), 0, 0, framew, frameh,
                                Path::Automatic, steps);
    std::vector<int> counts((size_t)framew * frameh);
    for (int x = 0; x < framew; ++x)
        counter.counts(x, 0, frameh, counts.data() + (size_t)x * frameh);
    long interior = 0;
    for (int c : counts)
        interior += c == f.limit;
    if (f.interior) {
        EXPECT_GT(interior, 0);
    }
    EXPECT_LT(interior, (long)counts.size());
    Agreement a = reportAgreement(direct, counts, f.name + " held", "held");
    std::cout << f.name << ": orbit of " << cache.orbit().length() << "\n";
    EXPECT_LE(a.differ - a.byrounding, f.samples * 5 / 1000);
    EXPECT_LE(a.differ, f.samples / 100);
    EXPECT_EQ(a.differ, a.byrounding);

    const PixelOffsets offsets = cache.offsets(view);
    auto count = [&](Path path) {
        std::vector<int> counts((size_t)framew * frameh);
        EXPECT_TRUE(columnBlock(cache.orbit(), offsets, frameh, 0, framew, counts.data(), nullptr,
                                path));
        return counts;
    };
    const std::vector<int> scalar = count(Path::Scalar);
    long scalarinterior = 0;
    for (int c : scalar)
        scalarinterior += c == f.limit;
    if (f.interior) {
        EXPECT_GT(scalarinterior, 0);
    }
    expectScalarCountsOnVectorPaths(scalar, count);
}

}  // namespace

// The frame counted every way, against the centre's orbit on every path, against one off the
// centre, with the bilinear steps and against the orbit a picture holds, each compared with the
// same direct samples.
TEST_P(DeepFrames, EveryWayOfCountingMatchesTheDirectIteration)
{
    DirectSamples direct = viewSamples(view, GetParam().limit, GetParam().samples);
    {
        SCOPED_TRACE("against the centre's orbit");
        perturbation(direct);
    }
    {
        SCOPED_TRACE("against an orbit off the centre");
        offCentre(direct);
    }
    {
        SCOPED_TRACE("with the bilinear steps");
        bilinear(direct);
    }
    {
        SCOPED_TRACE("against the orbit held");
        held(direct);
    }
}

// The offsets of the pixels from the view's centre, worked out from the corners in MPFR, are
// exactly the view's own.
TEST_P(DeepFrames, OffsetsFromTheCentreAreTheViewsOwn)
{
    Big cx(64), cy(64);
    view.centre(cx, cy);
    const PixelOffsets offsets = PixelOffsets::from(view, cx, cy);
    for (int x = 0; x < framew; ++x)
        ASSERT_EQ(offsets.dx0 + x / offsets.xscale, view.deltaX(x)) << x;
    for (int y = 0; y < frameh; ++y)
        ASSERT_EQ(offsets.dy0 - y / offsets.yscale, view.deltaY(y)) << y;
}

INSTANTIATE_TEST_SUITE_P(, DeepFrames, testing::ValuesIn(frames()), frameName);

namespace {

// The frames whose every distance fits a double with room for its square (the double loop
// flushes squares below 2^-1022 to zero), at limits that the loop without the steps runs in
// seconds.
class DoubleRangeFrames : public DeepFrames {};

std::vector<Frame> doubleRangeFrames()
{
    std::vector<Frame> kept;
    for (const Frame& f : frames())
        if (f.width >= 1e-140 && f.limit <= 10000)
            kept.push_back(f);
    return kept;
}

}  // namespace

// Where every distance fits a double with room for its square, the extended loop counts as the
// double loop does, pixel for pixel, with the bilinear steps and without.
TEST_P(DoubleRangeFrames, ExtendedExponentCountsAsDoubles)
{
    BlaTable table, none;
    ASSERT_EQ(table.build(orbit, largestOffset(view), nullptr), BlaTable::Result::Complete);
    long unlike = 0;
    for (int x = 0; x < framew; ++x)
        for (int y = 0; y < frameh; ++y) {
            const double dx = view.deltaX(x), dy = view.deltaY(y);
            for (const BlaTable* t : {&table, &none})
                unlike += t->count(orbit, ExtendedDouble(dx), ExtendedDouble(dy)) != t->count(orbit, dx, dy);
        }
    EXPECT_EQ(unlike, 0);
}

INSTANTIATE_TEST_SUITE_P(, DoubleRangeFrames, testing::ValuesIn(doubleRangeFrames()), frameName);
