// The bilinear steps over the reference orbit: steps worked by hand, the error each order leaves,
// which step a difference takes, hand-counted points and the stop.
#include "DeepTests.h"
#include "pictures/BlaTable.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/PerturbationKernel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The positive root x of c x^2 + a x = room: how far a first step's difference may be when its
// result, |A1| x + |C1| x^2 at most, must stay within room.
double rootOf(double room, double a, double c)
{
    return (-a + std::sqrt(a * a + 4 * c * room)) / (2 * c);
}

}  // namespace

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
