// Deep-zoom escape counts: the reference orbit, hand-counted points, the vector paths against the
// scalar loop, and frames from 1e-20 to 1e-300 wide against a direct MPFR iteration.
#include "BigNumber.h"
#include "canvas/CanvasView.h"
#include "canvas/ExtendedDouble.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "pictures/Bla.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/DeepReference.h"
#include "pictures/Perturbation.h"
#include "PerturbationColumns.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Path = KernelPath;

const mpfr_rnd_t nearest = MPFR_RNDN;

// Newton's method on z_(k+p)(c) - z_k(c) from the seed in (cr, ci): a Misiurewicz point of
// preperiod k and period p, or with k = 0 the nucleus of a minibrot of period p (z_p = 0).
void newton(mpfr_ptr cr, mpfr_ptr ci, int k, int p, long bits)
{
    Big zr(bits), zi(bits), dr(bits), di(bits), kr(bits), ki(bits), kdr(bits), kdi(bits);
    Big a(bits), b(bits), t(bits), fr(bits), fi(bits), gr(bits), gi(bits);
    for (int step = 0; step < 60; ++step) {
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
        mpfr_set_zero(dr, 1);
        mpfr_set_zero(di, 1);
        mpfr_set_zero(kr, 1);
        mpfr_set_zero(ki, 1);
        mpfr_set_zero(kdr, 1);
        mpfr_set_zero(kdi, 1);
        for (int j = 0; j < k + p; ++j) {
            // d = 2 z d + 1, then z = z^2 + c
            mpfr_mul(a, zr, dr, nearest);
            mpfr_mul(b, zi, di, nearest);
            mpfr_sub(a, a, b, nearest);
            mpfr_mul(b, zr, di, nearest);
            mpfr_mul(t, zi, dr, nearest);
            mpfr_add(b, b, t, nearest);
            mpfr_mul_2ui(a, a, 1, nearest);
            mpfr_add_ui(dr, a, 1, nearest);
            mpfr_mul_2ui(di, b, 1, nearest);
            mandelbrotStep(zr, zi, cr, ci, a, b, t);
            if (j + 1 == k) {
                mpfr_set(kr, zr, nearest);
                mpfr_set(ki, zi, nearest);
                mpfr_set(kdr, dr, nearest);
                mpfr_set(kdi, di, nearest);
            }
        }
        mpfr_sub(fr, zr, kr, nearest);
        mpfr_sub(fi, zi, ki, nearest);
        mpfr_sub(gr, dr, kdr, nearest);
        mpfr_sub(gi, di, kdi, nearest);
        // c -= f / g = f conj(g) / |g|^2
        mpfr_sqr(t, gr, nearest);
        mpfr_sqr(a, gi, nearest);
        mpfr_add(t, t, a, nearest);
        mpfr_mul(a, fr, gr, nearest);
        mpfr_mul(b, fi, gi, nearest);
        mpfr_add(a, a, b, nearest);
        mpfr_mul(b, fi, gr, nearest);
        mpfr_mul(zr, fr, gi, nearest);
        mpfr_sub(b, b, zr, nearest);
        mpfr_div(a, a, t, nearest);
        mpfr_div(b, b, t, nearest);
        mpfr_sub(cr, cr, a, nearest);
        mpfr_sub(ci, ci, b, nearest);
    }
}

// The counts of a whole frame, column by column, on a path.
std::vector<int> frameCounts(const PreciseView& view, const ReferenceOrbit& orbit, Path path)
{
    std::vector<int> counts((size_t)view.width() * view.height());
    EXPECT_TRUE(columnBlock(view, orbit, 0, view.width(), counts.data(), nullptr, path));
    return counts;
}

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

// An odd height puts no row on the real axis, where a point's count turns on whether rounding
// left its plane point a hair off the axis or on it; and it leaves a short group in each column.
const int framew = 64, frameh = 47, limit = 3000;
const double threshold = 1000.0;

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

    PreciseView view;
    ReferenceOrbit orbit;
};

}  // namespace

namespace {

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

}  // namespace

// Every pixel of the frame on each vector path, bit for bit the scalar count.
TEST_P(DeepFrames, VectorPathsCountLikeTheScalarLoop)
{
    auto count = [&](Path path) { return frameCounts(view, orbit, path); };
    expectScalarCountsOnVectorPaths(count(Path::Scalar), count);
}

namespace {

struct Agreement {
    int differ = 0;      // sampled pixels whose count is not the direct one
    int byrounding = 0;  // of those, pixels whose direct count a nudge of 2^-40 pixel changes
};

// Sampled pixels of a frame's counts against the plain loop in MPFR at the pixels' own plane
// points, with 64 bits more than the view holds. A pixel that differs is also iterated at its
// point moved by 2^-40 of a pixel each way; when that changes its direct count, its count is
// decided by rounding, and those are reported apart.
Agreement compareWithDirect(const PreciseView& view, const std::vector<int>& counts, int n,
                            int samples, const std::string& what)
{
    const long bits = view.precision() + 64;
    const double pixel = view.pixelSize();
    const int w = view.width(), h = view.height();
    std::mt19937 random(11);
    std::vector<std::pair<int, int>> pixels;
    for (int s = 0; s < samples; ++s) {
        int x = random() % w;
        pixels.push_back({x, (int)(random() % h)});
    }
    // The plane point of a pixel, and its direct count moved by (sx, sy) pixels.
    auto direct = [&](std::pair<int, int> p, double sx, double sy) {
        Big px(bits), py(bits);
        mpfr_set_si(px, p.first, nearest);
        mpfr_div_d(px, px, view.xscale(), nearest);
        mpfr_add(px, view.x1(), px, nearest);
        mpfr_set_si(py, p.second, nearest);
        mpfr_div_d(py, py, view.yscale(), nearest);
        mpfr_sub(py, view.y2(), py, nearest);
        mpfr_add_d(px, px, sx * pixel, nearest);
        mpfr_add_d(py, py, sy * pixel, nearest);
        return directCount(px, py, bits, n, threshold);
    };
    // Long limits take a second or more a pixel: the samples run on threads of their own.
    std::vector<int> expected(samples);
    std::vector<std::thread> threads;
    const int spread = 8;
    for (int t = 0; t < spread; ++t)
        threads.emplace_back([&, t] {
            for (int s = t; s < samples; s += spread)
                expected[s] = direct(pixels[s], 0, 0);
        });
    for (std::thread& t : threads)
        t.join();
    Agreement a;
    for (int s = 0; s < samples; ++s) {
        const int x = pixels[s].first, y = pixels[s].second;
        int got = counts[x * h + y];
        if (got == expected[s])
            continue;
        ++a.differ;
        bool rounding = false;
        for (int nudge = 0; nudge < 4 && !rounding; ++nudge) {
            double step = (nudge & 1 ? -1 : 1) * 0x1p-40;
            rounding = direct(pixels[s], nudge < 2 ? step : 0, nudge < 2 ? 0 : step) != expected[s];
        }
        a.byrounding += rounding;
        std::cout << "  " << what << " pixel " << x << "," << y << ": " << got << ", directly "
                  << expected[s] << (rounding ? ", decided by rounding" : "") << "\n";
    }
    return a;
}

// The sampled pixels that differ from the direct iteration, reported under the name.
int differFromDirect(const PreciseView& view, const std::vector<int>& counts, int n,
                     const std::string& name, int samples = 300)
{
    Agreement a = compareWithDirect(view, counts, n, samples, name);
    std::cout << name << ": " << a.differ << " of " << samples << " sampled pixels differ ("
              << a.byrounding << " decided by rounding)\n";
    testing::Test::RecordProperty("differ", a.differ);
    testing::Test::RecordProperty("byrounding", a.byrounding);
    return a.differ;
}

// The counts of a whole frame with the bilinear tables over the orbit.
std::vector<int> blaFrameCounts(const PreciseView& view, const ReferenceOrbit& orbit, const BlaTable& table)
{
    const int w = view.width(), h = view.height();
    std::vector<double> dcy(h);
    for (int y = 0; y < h; ++y)
        dcy[y] = view.deltaY(y);
    std::vector<int> counts((size_t)w * h);
    for (int x = 0; x < w; ++x)
        table.columnCounts(orbit, view.deltaX(x), dcy.data(), h, counts.data() + (size_t)x * h);
    return counts;
}

// The largest |dc| of the view's pixels.
double largestOffset(const PreciseView& view)
{
    double dx = std::max(std::fabs(view.deltaX(0)), std::fabs(view.deltaX(view.width() - 1)));
    double dy = std::max(std::fabs(view.deltaY(0)), std::fabs(view.deltaY(view.height() - 1)));
    return std::hypot(dx, dy);
}

}  // namespace

// Sampled pixels against the direct iteration: at least 99 % agree.
TEST_P(DeepFrames, CountsMatchTheDirectIteration)
{
    const int n = GetParam().limit;
    std::vector<int> counts = frameCounts(view, orbit, Path::Automatic);
    std::set<int> distinct(counts.begin(), counts.end());
    EXPECT_GE(distinct.size(), 10u) << "a frame without structure tests nothing";
    long interior = 0;
    for (int c : counts)
        interior += c == n;
    if (GetParam().interior) {
        EXPECT_GT(interior, 0);
        EXPECT_LT(interior, (long)counts.size());
    }
    std::cout << distinct.size() << " distinct counts, " << interior << " interior pixels\n";
    const int samples = GetParam().samples;
    EXPECT_LE(differFromDirect(view, counts, n, GetParam().name, samples), samples / 100);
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

// Against a reference a third of the way to the view's corner, where the view's centre is not
// the orbit's point, the counts still agree with the direct iteration, on every path alike.
TEST_P(DeepFrames, OffCentreReferenceMatchesTheDirectIteration)
{
    const int n = GetParam().limit;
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
    const int samples = GetParam().samples;
    EXPECT_LE(differFromDirect(view, counts, n, GetParam().name + " off the centre", samples), samples / 100);
}

// With the bilinear steps: at most 0.5 % of the sampled pixels differ from the direct iteration
// where rounding does not decide them, 1 % in all; and the whole frame, glitches and rebases
// included, is the perturbation's but for 1 % of its pixels, those rounding decides at long
// limits.
TEST_P(DeepFrames, BilinearStepsMatchTheDirectIteration)
{
    const int n = GetParam().limit;
    BlaTable table;
    ASSERT_EQ(table.build(orbit, largestOffset(view), nullptr), BlaTable::Result::Complete);
    EXPECT_GT(table.levelCount(), 4);
    std::vector<int> counts = blaFrameCounts(view, orbit, table);
    std::vector<int> perturbed = frameCounts(view, orbit, Path::Automatic);
    long unlike = 0;
    for (size_t i = 0; i < counts.size(); ++i)
        unlike += counts[i] != perturbed[i];
    const int samples = GetParam().samples;
    Agreement a = compareWithDirect(view, counts, n, samples, "bilinear");
    std::cout << GetParam().name << ": " << a.differ << " of " << samples << " sampled pixels differ ("
              << a.byrounding << " decided by rounding), " << unlike << " of " << counts.size()
              << " unlike perturbation\n";
    RecordProperty("differ", a.differ);
    RecordProperty("byrounding", a.byrounding);
    EXPECT_LE(a.differ - a.byrounding, samples * 5 / 1000);
    EXPECT_LE(a.differ, samples / 100);
    EXPECT_LE(unlike, (long)counts.size() / 100);
}

INSTANTIATE_TEST_SUITE_P(, DeepFrames, testing::ValuesIn(frames()), frameName);

namespace {

class HeldFrames : public DeepFrames {};

}  // namespace

// Against the orbit a picture holds for the view, with its steps where it takes them: about a
// minibrot the orbit of its nucleus, one period long, which the pixels follow round; the counts
// agree with the direct iteration as closely as those against the centre's whole orbit.
TEST_P(HeldFrames, CountsMatchTheDirectIteration)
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
    const int samples = f.samples;
    Agreement a = compareWithDirect(view, counts, f.limit, samples, "held");
    std::cout << f.name << ": " << a.differ << " of " << samples << " sampled pixels differ ("
              << a.byrounding << " decided by rounding), orbit of " << cache.orbit().length() << "\n";
    EXPECT_LE(a.differ - a.byrounding, samples * 5 / 1000);
    EXPECT_LE(a.differ, samples / 100);
}

// Round the nucleus's cycle the scalar loop jumps over the rounds of pixels whose difference
// repeats exactly at a rebase; the vector paths iterate every round. Their counts are the
// same for every pixel.
TEST_P(HeldFrames, VectorPathsCountLikeTheScalarLoop)
{
    const Frame& f = GetParam();
    ReferenceCache cache;
    ASSERT_EQ(cache.prepare(view, f.limit, threshold, nullptr), ReferenceOrbit::Result::Complete);
    const PixelOffsets offsets = cache.offsets(view);
    auto count = [&](Path path) {
        std::vector<int> counts((size_t)framew * frameh);
        EXPECT_TRUE(columnBlock(cache.orbit(), offsets, frameh, 0, framew, counts.data(), nullptr,
                                path));
        return counts;
    };
    const std::vector<int> scalar = count(Path::Scalar);
    long interior = 0;
    for (int c : scalar)
        interior += c == f.limit;
    if (f.interior) {
        EXPECT_GT(interior, 0);
    }
    expectScalarCountsOnVectorPaths(scalar, count);
}

INSTANTIATE_TEST_SUITE_P(, HeldFrames, testing::ValuesIn(frames()), frameName);

namespace {

// The orbit of a point given as doubles, at 200 bits.
ReferenceOrbit::Result orbitOf(ReferenceOrbit& orbit, double cx, double cy, int n, double maxsquarenorm,
                               const std::function<bool()>& stop = nullptr)
{
    Big x(200, cx), y(200, cy);
    return orbit.compute(x, y, 200, n, maxsquarenorm, stop);
}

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

namespace {

struct HandPoint {
    const char* name;
    double cx, cy, maxsquarenorm;
    int n, count;
    bool away;  // counted from a reference half a unit away too: not on a repelling cycle
                // nor at a threshold that the exact iterate meets
};

// The plain kernel's hand-counted points.
const HandPoint handpoints[] = {
    {"origin never escapes", 0, 0, 1000.0, 256, 256, true},
    {"(1, 0): 2, 5, 26 stay, 677 escapes", 1, 0, 1000.0, 256, 3, true},
    {"a norm equal to the threshold stays", 1, 0, 676.0, 256, 3, false},
    {"(1, 0) under 4", 1, 0, 4.0, 256, 1, true},
    {"(1, 0) under 1 escapes at once", 1, 0, 1.0, 256, 0, true},
    {"(1, 0) stops at n", 1, 0, 1000.0, 2, 2, true},
    {"(-2, 0) stays at 2", -2, 0, 1000.0, 256, 256, false},
    {"i stays on its cycle", 0, 1, 1000.0, 300, 300, false},
    {"a NaN threshold lets nothing escape", 1, 0, NAN, 300, 300, true},
    {"a negative threshold lets everything escape", 0, 0, -1.0, 300, 0, true},
    {"no iterate when n is 0", 1, 0, 1000.0, 0, 0, true},
    {"no iterate when n is negative", 0, 0, 1000.0, -3, 0, true},
};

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

// A zoom sequence from a view centred on the preperiodic point near -0.1011 + 0.9563 i, each
// rubber band holding the first view's centre a third of the way in from its corner: the orbit of that centre serves
// every frame until the zoom has grown past the bits it carries beyond the first view's need
// (2^30: kept; 2^34: a new orbit), then a band that leaves the point out and a zoom-out. Every
// frame's counts agree with the direct iteration.
TEST(ReferenceReuse, ZoomSequenceKeepsTheOrbitWhileItHoldsThePoint)
{
    Big cx(400, "-0.10109636384562216103"), cy(400, "0.95628651080914150077");
    newton(cx, cy, 4, 1, 400);
    const int w = 128, h = 95, n = 3000;
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 1e-30, 0.75e-30, w, h, true));
    ReferenceCache cache;
    ASSERT_EQ(cache.prepare(view, n, threshold, nullptr), ReferenceOrbit::Result::Complete);
    Big firstx(64), firsty(64);
    view.centre(firstx, firsty);

    enum class Step { Hold, Leave, Out };
    const struct {
        Step step;
        int factor;  // of the zoom-in
        long computed;
    } steps[] = {
        {Step::Hold, 2, 1},   {Step::Hold, 4, 1},   {Step::Hold, 8, 1},   {Step::Hold, 16, 1},
        {Step::Hold, 16, 1},  {Step::Hold, 16, 1},  {Step::Hold, 16, 1},  {Step::Hold, 16, 1},
        {Step::Hold, 16, 1},  {Step::Hold, 16, 2},  {Step::Leave, 4, 3},  {Step::Out, 0, 3},
    };
    int zoom = 0;
    for (const auto& st : steps) {
        zoom += st.step == Step::Hold ? (int)std::log2(st.factor) : 0;
        SCOPED_TRACE(testing::Message() << "zoomed in 2^" << zoom << ", step " << (int)st.step);
        // Where the first centre lies on the current view.
        const PixelOffsets at = PixelOffsets::from(view, firstx, firsty);
        const double px = -at.dx0 * at.xscale, py = at.dy0 * at.yscale;
        const int bw = w / std::max(st.factor, 1), bh = h / std::max(st.factor, 1);
        if (st.step == Step::Hold) {
            const int x0 = (int)std::lround(px - bw / 3.0), y0 = (int)std::lround(py - bh / 3.0);
            ASSERT_TRUE(view.zoomIn(x0, y0, x0 + bw, y0 + bh));
        } else if (st.step == Step::Leave) {
            const int x0 = px < w / 2 ? w - bw : 0;
            ASSERT_TRUE(view.zoomIn(x0, 0, x0 + bw, bh));
        } else {
            ASSERT_TRUE(view.zoomOut());
        }
        ASSERT_EQ(cache.prepare(view, n, threshold, nullptr), ReferenceOrbit::Result::Complete);
        EXPECT_EQ(cache.computed(), st.computed);
        std::vector<int> counts((size_t)w * h);
        ASSERT_TRUE(columnBlock(cache.orbit(), cache.offsets(view), h, 0, w, counts.data(), nullptr));
        std::set<int> distinct(counts.begin(), counts.end());
        EXPECT_GE(distinct.size(), 10u) << "a frame without structure tests nothing";
        EXPECT_LE(differFromDirect(view, counts, n, "zoom step", 100), 100 / 100);
    }
}

// The orbit held serves a view only for its own limit and threshold, with its point inside the
// view and at no fewer bits than the view needs.
TEST(ReferenceReuse, HeldOrbitServesOnlyViewsItSuits)
{
    Big cx(400, "-0.10109636384562216103"), cy(400, "0.95628651080914150077");
    newton(cx, cy, 4, 1, 400);
    PreciseView first;
    ASSERT_TRUE(first.setCentred(cx, cy, 1e-40, 0.75e-40, 64, 47, true));
    ReferenceCache cache;
    EXPECT_FALSE(cache.suits(first, 500, threshold)) << "nothing held yet";
    ASSERT_EQ(cache.prepare(first, 500, threshold, nullptr), ReferenceOrbit::Result::Complete);
    Big centrex(64), centrey(64);
    first.centre(centrex, centrey);
    EXPECT_EQ(mpfr_cmp(cache.x(), centrex), 0);
    EXPECT_EQ(mpfr_cmp(cache.y(), centrey), 0);
    EXPECT_EQ(cache.precision(), first.precision() + 1 + ReferenceOrbit::extraBits(500) + ReferenceCache::headroombits);

    PreciseView beside, deeper, muchdeeper;
    Big bx(400);
    mpfr_add_d(bx, cx, 0.7e-40, nearest);
    ASSERT_TRUE(beside.setCentred(bx, cy, 1e-40, 0.75e-40, 64, 47, true));
    ASSERT_TRUE(deeper.setCentred(cx, cy, 1e-49, 0.75e-49, 64, 47, true));
    ASSERT_TRUE(muchdeeper.setCentred(cx, cy, 1e-52, 0.75e-52, 64, 47, true));
    PreciseView wider = first;
    ASSERT_TRUE(wider.zoomOut());
    const struct {
        const char* name;
        const PreciseView& view;
        int n;
        double maxsquarenorm;
        bool suits;
    } cases[] = {
        {"the same view", first, 500, threshold, true},
        {"another limit", first, 501, threshold, false},
        {"another threshold", first, 500, 4.0, false},
        {"a view beside, without the point", beside, 500, threshold, false},
        {"2^29 deeper", deeper, 500, threshold, true},
        {"2^39 deeper, beyond the bits held", muchdeeper, 500, threshold, false},
        {"zoomed out", wider, 500, threshold, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.suits(c.view, c.n, c.maxsquarenorm), c.suits) << c.name;

    int asked = 0;
    EXPECT_EQ(cache.prepare(muchdeeper, 500, threshold, [&] { return ++asked > 0; }),
              ReferenceOrbit::Result::Stopped);
    EXPECT_FALSE(cache.suits(first, 500, threshold)) << "a stopped orbit is not held";
}

// The positive root x of c x^2 + a x = room: how far a first step's difference may be when its
// result, |A1| x + |C1| x^2 at most, must stay within room.
double rootOf(double room, double a, double c)
{
    return (-a + std::sqrt(a * a + 4 * c * room)) / (2 * c);
}

// The orbit of i runs 0, i, -1 + i, -i, -1 + i, -i, ...: single steps A = 2 Z of 2i, -2 + 2i,
// -2i, ..., B = C = 1; their compositions to second order worked by hand (and checked against
// the expanded polynomials), with radii from quadratic |2 Z|, or tolerance |2 Z| to first order.
TEST(Bilinear, HandWorkedStepsOverTheOrbitOfI)
{
    ReferenceOrbit orbit;
    ASSERT_EQ(orbitOf(orbit, 0, 1, 8, 1000.0), ReferenceOrbit::Result::Complete);
    ASSERT_EQ(orbit.length(), 10);
    const double e = BlaTable::tolerance, q = BlaTable::quadratic, root2 = std::sqrt(2.0);
    BlaTable table;
    ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
    // Eight single steps from Z_1 to Z_8: four pairs, two quadruples, one of eight.
    ASSERT_EQ(table.levelCount(), 4);
    EXPECT_EQ(table.level(1).size(), 4u);
    EXPECT_EQ(table.level(2).size(), 2u);
    EXPECT_EQ(table.level(3).size(), 1u);
    // A pair's first single (2i) reaches |2i| x + x^2 within the second's 2 root2 q.
    const double pair = rootOf(2 * root2 * q, 2, 1);
    const struct {
        const char* name;
        int level, index;
        double ar, ai, br, bi, cr, ci, xr, xi, er, ei, radius, linear;
    } steps[] = {
        // A = (-2 + 2i) 2i; B = (-2 + 2i) + 1; C = (-2 + 2i) + (2i)^2; D = 2 (2i); E = 1
        {"Z_1, Z_2", 1, 0, -4, -4, -1, 2, -6, 2, 0, 4, 1, 0, pair, root2 * e},
        // (-2 + 2i)(-2i); the same B; (-2 + 2i) + (-2i)^2; 2 (-2i); 1
        {"Z_3, Z_4", 1, 1, 4, 4, -1, 2, -6, 2, 0, -4, 1, 0, pair, root2 * e},
        // (4 + 4i)(-4 - 4i); (4 + 4i)(-1 + 2i) + (-1 + 2i); (4 + 4i)(-6 + 2i) + (-6 + 2i)(32i);
        // (4 + 4i) 4i + 2 (-6 + 2i)(-4 - 4i)(-1 + 2i) + (-4i)(-4 - 4i);
        // (4 + 4i) + (-6 + 2i)(-3 - 4i) + (-4i)(-1 + 2i) + 1; the first pair reaches
        // |-4 - 4i| x + |-6 + 2i| x^2 within the second's radius.
        {"Z_1 to Z_4", 2, 0, 0, -32, -13, 6, -96, -208, -160, 128, 39, 26,
         rootOf(pair, 4 * root2, std::sqrt(40.0)), e / 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const BlaTable::Step& got = table.level(s.level)[s.index];
        EXPECT_EQ(got.ar, s.ar);
        EXPECT_EQ(got.ai, s.ai);
        EXPECT_EQ(got.br, s.br);
        EXPECT_EQ(got.bi, s.bi);
        EXPECT_EQ(got.cr, s.cr);
        EXPECT_EQ(got.ci, s.ci);
        EXPECT_EQ(got.xr, s.xr);
        EXPECT_EQ(got.xi, s.xi);
        EXPECT_EQ(got.er, s.er);
        EXPECT_EQ(got.ei, s.ei);
        EXPECT_NEAR(got.radius, s.radius, s.radius * 1e-9);
        EXPECT_DOUBLE_EQ(got.linear, s.linear);
    }

    // The frame's largest |dc| comes off the second step's radius before the first's growth.
    ASSERT_EQ(table.build(orbit, e, nullptr), BlaTable::Result::Complete);
    EXPECT_NEAR(table.level(1)[0].radius, rootOf(2 * root2 * q - e, 2, 1), q * 1e-9);
    EXPECT_DOUBLE_EQ(table.level(1)[0].linear, (2 * root2 * e - e) / 2);
    ASSERT_EQ(table.build(orbit, 1.0, nullptr), BlaTable::Result::Complete);
    EXPECT_EQ(table.level(1)[0].radius, 0.0);

    // A step never passes over an iterate with |Z|^2 above a quarter of the threshold untested:
    // |-1 + i|^2 = 2 is the middle of the pairs, -i (1) of the quadruple's halves.
    for (double threshold : {8.0, 7.99, 4.0, 3.99}) {
        SCOPED_TRACE(threshold);
        ASSERT_EQ(orbitOf(orbit, 0, 1, 8, threshold), ReferenceOrbit::Result::Complete);
        ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
        EXPECT_EQ(table.level(1)[0].radius > 0, threshold >= 8.0);
        const BlaTable::Step* found = nullptr;
        long length = 0;
        found = table.find(1, 0.0, 100, length);
        EXPECT_EQ(found != nullptr, threshold >= 8.0);
        if (found) {
            EXPECT_EQ(length, 8);
        }
    }
}

// Each kept order, applied by the count, against the iterations themselves: over Z_1 to Z_4 of
// the orbit of i the step to second order leaves an error of the third order in the size h of
// dz and dc (about 72000 h^3 here), to first order one of the second (about 3800 h^2); the
// rounding of the iterations in doubles stays far below both.
TEST(Bilinear, EachOrderLeavesAnErrorOfTheNext)
{
    ReferenceOrbit orbit;
    ASSERT_EQ(orbitOf(orbit, 0, 1, 8, 1000.0), ReferenceOrbit::Result::Complete);
    BlaTable table;
    ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
    const BlaTable::Step& s = table.level(2)[0];
    const double* Z = orbit.data();
    for (double h : {0x1p-10, 0x1p-14, 0x1p-18, 0x1p-22}) {
        SCOPED_TRACE(h);
        const double zr = 3 * h, zi = -h, cr = h / 2, ci = 2 * h;
        double wr = zr, wi = zi;
        for (int m = 1; m <= 4; ++m) {
            const double tr = 2 * Z[2 * m] + wr, ti = 2 * Z[2 * m + 1] + wi;
            const double nr = tr * wr - ti * wi + cr, ni = tr * wi + ti * wr + ci;
            wr = nr;
            wi = ni;
        }
        const double lr = (s.ar * zr - s.ai * zi) + (s.br * cr - s.bi * ci);
        const double li = (s.ar * zi + s.ai * zr) + (s.br * ci + s.bi * cr);
        const double sr = zr * zr - zi * zi, si = 2 * zr * zi;
        const double pr = zr * cr - zi * ci, pi = zr * ci + zi * cr;
        const double er = cr * cr - ci * ci, ei = 2 * cr * ci;
        const double qr = lr + (s.cr * sr - s.ci * si) + (s.xr * pr - s.xi * pi) + (s.er * er - s.ei * ei);
        const double qi = li + (s.cr * si + s.ci * sr) + (s.xr * pi + s.xi * pr) + (s.er * ei + s.ei * er);
        const double first = std::hypot(wr - lr, wi - li), second = std::hypot(wr - qr, wi - qi);
        EXPECT_GT(first, 1e3 * h * h);
        EXPECT_LT(first, 1e4 * h * h);
        EXPECT_LT(second, 1e5 * h * h * h);
    }
}

// Over Z_1 to Z_5 of the orbit of i the levels hold the quadruple from Z_1 and leave Z_5 single;
// the step over the whole orbit is their merge: A = (-2i)(-32i) = -64, B = (-2i)(-13 + 6i) + 1
// = 13 + 26i, C = (-2i)(-96 - 208i) + (-32i)^2 = -1440 + 192i, D = (-2i)(-160 + 128i) +
// 2 (-32i)(-13 + 6i) = 640 + 1152i, E = (-2i)(39 + 26i) + (-13 + 6i)^2 = 185 - 234i; the
// quadruple's result within the single's 2 q: radius about q / 16. It serves a difference below
// that radius with room for all five iterations; otherwise the levels' longest step does.
TEST(Bilinear, StepOverTheWholeOrbitFromItsFirstIterate)
{
    ReferenceOrbit orbit;
    ASSERT_EQ(orbitOf(orbit, 0, 1, 5, 1000.0), ReferenceOrbit::Result::Complete);
    ASSERT_EQ(orbit.length(), 7);
    BlaTable table;
    ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
    const double q = BlaTable::quadratic;
    const double whole = rootOf(2 * q, 32, std::hypot(96.0, 208.0));
    ASSERT_LT(whole, table.level(2)[0].radius);
    const struct {
        double size;
        long room;
        long length;
    } cases[] = {
        {0.0, 100, 5}, {whole * 0.99, 5, 5}, {whole * 1.01, 100, 4}, {0.0, 4, 4}, {2 * q, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", room " << c.room);
        long length = 0;
        const BlaTable::Step* s = table.find(1, c.size, c.room, length);
        ASSERT_EQ(s != nullptr, c.length > 0);
        if (!s)
            continue;
        EXPECT_EQ(length, c.length);
        if (c.length == 5) {
            EXPECT_EQ(s->ar, -64);
            EXPECT_EQ(s->ai, 0);
            EXPECT_EQ(s->br, 13);
            EXPECT_EQ(s->bi, 26);
            EXPECT_EQ(s->cr, -1440);
            EXPECT_EQ(s->ci, 192);
            EXPECT_EQ(s->xr, 640);
            EXPECT_EQ(s->xi, 1152);
            EXPECT_EQ(s->er, 185);
            EXPECT_EQ(s->ei, -234);
            EXPECT_NEAR(s->radius, whole, whole * 1e-9);
        } else {
            EXPECT_EQ(s, &table.level(2)[0]);
        }
    }
    // From a later iterate the levels alone.
    long length = 0;
    EXPECT_EQ(table.find(3, 0.0, 100, length), &table.level(1)[1]);
    EXPECT_EQ(length, 2);
}

// The longest valid step that fits: by the size of the difference, the room left before the
// orbit's end or the limit, and where a level's steps start.
TEST(Bilinear, FindTakesTheLongestStepThatFits)
{
    ReferenceOrbit orbit;
    ASSERT_EQ(orbitOf(orbit, 0, 1, 8, 1000.0), ReferenceOrbit::Result::Complete);
    BlaTable table;
    ASSERT_EQ(table.build(orbit, 0.0, nullptr), BlaTable::Result::Complete);
    const double eighth = table.level(3)[0].radius, fourth = table.level(2)[0].radius;
    const double pair = table.level(1)[0].radius, q = BlaTable::quadratic;
    ASSERT_LT(eighth, fourth);
    ASSERT_LT(fourth, pair);
    const struct {
        long m;
        double size;
        long room;
        long length;  // 0: none
    } cases[] = {
        {1, 0.0, 100, 8},       {1, 0.0, 8, 8},         {1, 0.0, 7, 4},          {1, 0.0, 1, 0},
        {1, eighth * 0.99, 100, 8}, {1, eighth, 100, 4}, {1, fourth * 0.99, 100, 4}, {1, fourth, 100, 2},
        {1, 2 * q, 100, 0},     {3, 0.0, 100, 2},       {5, 0.0, 100, 4},        {2, 0.0, 100, 0},
        {9, 0.0, 100, 0},       {7, 0.0, 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "m " << c.m << ", size " << c.size << ", room " << c.room);
        long length = -1;
        const BlaTable::Step* s = table.find(c.m, c.size, c.room, length);
        EXPECT_EQ(s != nullptr, c.length > 0);
        if (s) {
            EXPECT_EQ(length, c.length);
            int level = 0;
            while ((1L << level) < length)
                ++level;
            EXPECT_EQ(s, &table.level(level)[(c.m - 1) >> level]);
        }
    }
    // Nothing built, nothing found.
    BlaTable empty;
    long length = 0;
    EXPECT_EQ(empty.find(1, 0.0, 100, length), nullptr);
}

// The hand-counted points keep their counts with the steps, from every reference.
TEST(Bilinear, HandCountedPointsFromAnyReference)
{
    for (const HandPoint& c : handpoints)
        for (int from = 0; from < (c.away ? 3 : 2); ++from) {
            double rx = from == 0 ? 0.0 : from == 1 ? c.cx : c.cx - 0.5;
            double ry = from == 0 ? 0.0 : from == 1 ? c.cy : c.cy - 0.5;
            SCOPED_TRACE(testing::Message() << c.name << " from " << rx << "," << ry);
            ReferenceOrbit orbit;
            ASSERT_EQ(orbitOf(orbit, rx, ry, c.n, c.maxsquarenorm), ReferenceOrbit::Result::Complete);
            double dcx = c.cx - rx, dcy = c.cy - ry;
            BlaTable table;
            ASSERT_EQ(table.build(orbit, std::hypot(dcx, dcy), nullptr), BlaTable::Result::Complete);
            EXPECT_EQ(table.count(orbit, dcx, dcy), c.count);
        }
}

// The predicate is asked every stopinterval merges and ends the build the first time it says
// so, leaving no steps: the counts are then the perturbation's.
TEST(Bilinear, StopPredicateCutsTheBuildShort)
{
    ReferenceOrbit orbit;
    const int n = 1 << 20;
    ASSERT_EQ(orbitOf(orbit, -0.1, 0.1, n, 1000.0), ReferenceOrbit::Result::Complete);
    BlaTable table;
    int asked = 0;
    EXPECT_EQ(table.build(orbit, 1e-3, [&] { return ++asked == 3; }), BlaTable::Result::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(table.levelCount(), 0);
    EXPECT_EQ(table.count(orbit, 1e-3, 0), PerturbationKernel::scalarCount(orbit, 1e-3, 0));

    asked = 0;
    ASSERT_EQ(table.build(orbit, 1e-3, [&] { return ++asked < 0; }), BlaTable::Result::Complete);
    // n single steps merged into n / 2 pairs, n / 4 quadruples, ... one of n: n - 1 merges.
    EXPECT_EQ(asked, (n - 1) / BlaTable::stopinterval);
    EXPECT_EQ(table.levelCount(), 21);
    EXPECT_EQ(table.count(orbit, 1e-3, 0), PerturbationKernel::scalarCount(orbit, 1e-3, 0));
}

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
    std::mt19937 random(11);
    std::vector<std::pair<int, int>> pixels;
    for (int s = 0; s < samples; ++s) {
        int x = random() % framew;
        pixels.push_back({x, (int)(random() % frameh)});
    }
    const long directbits = bits + 64;
    auto direct = [&](std::pair<int, int> p, double nudgex, double nudgey) {
        Big px(directbits), py(directbits);
        offsetBy(px, cx, offsetX(p.first) + ExtendedDouble(nudgex) * pixel);
        offsetBy(py, cy, offsetY(p.second) + ExtendedDouble(nudgey) * pixel);
        return directCount(px, py, directbits, n, threshold);
    };
    std::vector<int> expected(samples);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int s = t; s < samples; s += 8)
                expected[s] = direct(pixels[s], 0, 0);
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<int>* frame : {&prefixed, &counts, &plain}) {
        int differ = 0, byrounding = 0;
        for (int s = 0; s < samples; ++s) {
            int got = (*frame)[(size_t)pixels[s].first * frameh + pixels[s].second];
            if (got == expected[s])
                continue;
            ++differ;
            bool rounding = false;
            for (int nudge = 0; nudge < 4 && !rounding; ++nudge) {
                double step = (nudge & 1 ? -1 : 1) * 0x1p-40;
                rounding = direct(pixels[s], nudge < 2 ? step : 0, nudge < 2 ? 0 : step) != expected[s];
            }
            byrounding += rounding;
            std::cout << "  pixel " << pixels[s].first << "," << pixels[s].second << ": " << got
                      << ", directly " << expected[s] << (rounding ? ", decided by rounding" : "") << "\n";
        }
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

// Where every distance fits a double with room for its square, the extended loop counts as the
// double loop does, pixel for pixel, with the bilinear steps and without.
TEST_P(DeepFrames, ExtendedExponentCountsAsDoubles)
{
    if (GetParam().width < 1e-140)
        GTEST_SKIP() << "the double loop flushes squares below 2^-1022 to zero";
    if (GetParam().limit > 10000)
        GTEST_SKIP() << "a minute's work at this limit without the steps";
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
