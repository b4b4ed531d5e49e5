// What the deep-zoom tests share: Newton's method, whole frames, and the direct samples.
#include "DeepTests.h"

#include "BigNumber.h"
#include "PerturbationColumns.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <thread>

void newton(mpfr_ptr cr, mpfr_ptr ci, int k, int p, long bits)
{
    const mpfr_rnd_t nearest = MPFR_RNDN;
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

ReferenceOrbit::Result orbitOf(ReferenceOrbit& orbit, double cx, double cy, int n, double maxsquarenorm,
                               const std::function<bool()>& stop)
{
    Big x(200, cx), y(200, cy);
    return orbit.compute(x, y, 200, n, maxsquarenorm, stop);
}

std::vector<int> frameCounts(const PreciseView& view, const ReferenceOrbit& orbit, KernelPath path)
{
    std::vector<int> counts((size_t)view.width() * view.height());
    EXPECT_TRUE(columnBlock(view, orbit, 0, view.width(), counts.data(), nullptr, path));
    return counts;
}

const std::vector<HandPoint> handpoints = {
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

DirectSamples::DirectSamples(int width, int height, int samples, long bits, mpfr_srcptr pixel,
                             PlanePoint point, int n, double maxsquarenorm)
    : height(height), bits(bits), point(std::move(point)), n(n), maxsquarenorm(maxsquarenorm),
      expected(samples), rounding(samples, Rounding::Unknown)
{
    mpfr_init2(this->pixel, mpfr_get_prec(pixel));
    mpfr_set(this->pixel, pixel, MPFR_RNDN);
    std::mt19937 random(11);
    for (int s = 0; s < samples; ++s) {
        int x = random() % width;
        pixels.push_back({x, (int)(random() % height)});
    }
    // Long limits take a second or more a pixel.
    std::vector<std::thread> threads;
    const int spread = 8;
    for (int t = 0; t < spread; ++t)
        threads.emplace_back([this, t, samples] {
            Big px(this->bits), py(this->bits);
            for (int s = t; s < samples; s += spread) {
                this->point(pixels[s].first, pixels[s].second, px, py);
                expected[s] = directCount(px, py, this->bits, this->n, this->maxsquarenorm);
            }
        });
    for (std::thread& t : threads)
        t.join();
}

DirectSamples::~DirectSamples() { mpfr_clear(pixel); }

Agreement DirectSamples::compare(const std::vector<int>& counts, const std::string& what)
{
    Agreement a;
    for (size_t s = 0; s < pixels.size(); ++s) {
        const int x = pixels[s].first, y = pixels[s].second;
        const int got = counts.at((size_t)x * height + y);
        if (got == expected[s])
            continue;
        ++a.differ;
        if (rounding[s] == Rounding::Unknown) {
            Big px(bits), py(bits);
            point(x, y, px, py);
            rounding[s] = decidedByRounding(px, py, pixel, bits, n, maxsquarenorm, expected[s])
                              ? Rounding::Decides
                              : Rounding::DoesNot;
        }
        const bool byrounding = rounding[s] == Rounding::Decides;
        a.byrounding += byrounding;
        std::cout << "  " << what << " pixel " << x << "," << y << ": " << got << ", directly "
                  << expected[s] << (byrounding ? ", decided by rounding" : "") << "\n";
    }
    return a;
}

DirectSamples viewSamples(const PreciseView& view, int n, int samples)
{
    Big pixel(PreciseView::doublebits, view.pixelSize());
    const long bits = view.precision() + 64;
    return DirectSamples(view.width(), view.height(), samples, bits, pixel,
                         [&view](int x, int y, mpfr_ptr px, mpfr_ptr py) {
                             // Each step rounded at the view's precision, then held exactly.
                             Big q(view.precision()), p(view.precision());
                             mpfr_set_si(q, x, MPFR_RNDN);
                             mpfr_div_d(q, q, view.xscale(), MPFR_RNDN);
                             mpfr_add(p, view.x1(), q, MPFR_RNDN);
                             mpfr_set(px, p, MPFR_RNDN);
                             mpfr_set_si(q, y, MPFR_RNDN);
                             mpfr_div_d(q, q, view.yscale(), MPFR_RNDN);
                             mpfr_sub(p, view.y2(), q, MPFR_RNDN);
                             mpfr_set(py, p, MPFR_RNDN);
                         },
                         n, threshold);
}

Agreement reportAgreement(DirectSamples& direct, const std::vector<int>& counts, const std::string& name,
                          const std::string& key)
{
    const Agreement a = direct.compare(counts, name);
    std::cout << name << ": " << a.differ << " of " << direct.size() << " sampled pixels differ ("
              << a.byrounding << " decided by rounding)\n";
    testing::Test::RecordProperty(key + "_differ", a.differ);
    testing::Test::RecordProperty(key + "_byrounding", a.byrounding);
    return a;
}
