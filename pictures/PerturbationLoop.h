// The scalar perturbation loop, once for every number type: doubles where the view's distances
// fit a double, ExtendedDouble below that; bilinear steps skip iterations where a table is given.
#ifndef PERTURBATIONLOOP_H
#define PERTURBATIONLOOP_H

#include "canvas/ExtendedDouble.h"
#include "pictures/BlaTable.h"
#include "pictures/Complex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace perturbation {

inline double toDouble(double x) { return x; }
inline double toDouble(const ExtendedDouble& x) { return x.toDouble(); }

// |re| + |im| as a double, the size a table step is chosen by; 0 when it lies below a double's
// range, where every stored radius is larger.
template <class Real>
double size(const Real& re, const Real& im)
{
    using std::abs;
    return toDouble(abs(re) + abs(im));
}

// A pixel between two iterations: its difference dz_m, the orbit index m and the count k, the
// iterate z_m = Z_m + dz_m tested and counted but not yet rebased, and its |z_m|^2 (the escaping
// one once the count is final and below the limit).
template <class Real>
struct Pixel {
    Real dr, di;
    long m;
    int k;
    double norm = 0;
};

// The orbit, the limits and the table a pixel is iterated with.
struct Reference {
    const double* Z;  // Z_0 .. Z_last as re, im pairs
    long last;
    int n;
    double threshold;
    const BlaTable* bla;  // may be null
};

// Iterates one pixel of C + dc, for the orbit Z_0 .. Z_last of C with limit n and threshold:
// dz' = (2 Z_m + dz) dz + dc, z = Z_m + dz, the escape test on z, rebasing (dz = z, m = 0) when
// |z| < |dz| or at the orbit's end. With a table, each iteration first takes the longest valid
// step there, to second order in dz and dc, counting the iterates it passes as staying (the
// table holds no step over an iterate that might escape); the step's last iterate is tested as
// any. The pixel goes on while |re| + |im| of dz stays within [low, high] at each rebase test.
// In doubles without a table, and with the whole range, the arithmetic of the perturbation
// kernel's every path. One iteration at a time, so that a column can keep several pixels'
// chains of operations in flight.
template <class Real, bool banded>
class Walker {
public:
    enum class State { Going, Counted, Left };

    void start(const Reference& r, const Real& x, const Real& y, const Pixel<Real>& from,
               double lowsize, double highsize)
    {
        ref = r;
        limit = Real(r.threshold);
        dc = {x, y};
        dc2 = square(dc);
        low = lowsize;
        high = highsize;
        m = from.m;
        k = from.k;
        dr = from.dr;
        di = from.di;
        savedr = savedi = Real(0.0);
        savedk = -1;
        rebases = 0;
        nextsave = 1;
        zr = Real(ref.Z[2 * m]) + dr;
        zi = Real(ref.Z[2 * m + 1]) + di;
        norm = zr * zr + zi * zi;
    }

    // One iteration: Counted once the count is final, Left when dz left the range first.
    __attribute__((always_inline)) State advance()
    {
        const double* Z = ref.Z;
        if (m == ref.last || norm < dr * dr + di * di) {
            dr = zr;
            di = zi;
            m = 0;
            if constexpr (!banded)
                skipCycles();
        }
        const double dsize = size(dr, di);
        if (banded && (dsize < low || dsize > high))
            return State::Left;
        long length = 0;
        const BlaTable::Step* s =
            ref.bla && m > 0 ? ref.bla->find(m, dsize, std::min(ref.last - m, (long)(ref.n - k)), length)
                             : nullptr;
        const Complex<Real> dz{dr, di};
        if (s) {
            Complex<Real> next =
                complexOf<Real>(s->ar, s->ai) * dz + complexOf<Real>(s->br, s->bi) * dc;
            // Within the first order's radius its terms alone are close enough, and cheaper:
            // most of the way near a minibrot, and in ExtendedDouble all but always.
            if (!(dsize < s->linear))
                next = next + ((complexOf<Real>(s->cr, s->ci) * square(dz) +
                                complexOf<Real>(s->xr, s->xi) * (dz * dc)) +
                               complexOf<Real>(s->er, s->ei) * dc2);
            dr = next.re;
            di = next.im;
            m += length;
            k += (int)length - 1;
        } else {
            const Complex<Real> t{Real(Z[2 * m]) * Real(2.0) + dr,
                                  Real(Z[2 * m + 1]) * Real(2.0) + di};
            const Complex<Real> next = t * dz + dc;
            dr = next.re;
            di = next.im;
            ++m;
        }
        zr = Real(Z[2 * m]) + dr;
        zi = Real(Z[2 * m + 1]) + di;
        norm = zr * zr + zi * zi;
        // A NaN compares false and so never escapes.
        if (norm > limit)
            return State::Counted;
        ++k;
        return k >= ref.n ? State::Counted : State::Going;
    }

    // Where the pixel stands: the count once Counted.
    Pixel<Real> pixel() const { return {dr, di, m, k, toDouble(norm)}; }
    int count() const { return k; }

private:
    // Past a rebase the pixel's whole state is dz, with m = 0, and the iterations that follow
    // are a function of it while no step is shortened by the limit (n - k at least the orbit's
    // length). So when dz repeats the value of an earlier rebase exactly, the pixel runs round
    // that cycle until near the limit without escaping, and the count jumps over the whole
    // rounds: every count stays what iterating them gives. Inside a minibrot the differences
    // settle on the attracting cycle, to the last bit once its pull has beaten the rounding.
    // The earlier rebase is taken at the 1st, 2nd, 4th, 8th ... (Brent's cycle finding).
    void skipCycles()
    {
        if (dr == savedr && di == savedi && savedk >= 0) {
            const long round = (long)k - savedk;
            const long room = (long)ref.n - ref.last - k;
            if (round > 0 && room >= round)
                k += (int)(room / round * round);
            savedk = -1;
            return;
        }
        if (++rebases == nextsave) {
            savedr = dr;
            savedi = di;
            savedk = k;
            nextsave *= 2;
        }
    }

    Reference ref;
    Real limit;
    Complex<Real> dc, dc2;  // dc and dc^2
    double low, high;
    Real dr, di, zr, zi, norm;
    long m;
    int k;
    Real savedr, savedi;
    long savedk;
    long rebases, nextsave;
};

// Iterates the pixel from where it stands: true when its count is final, false when dz left
// [low, high] first; the pixel then stands where it left.
template <class Real, bool banded = true>
bool iterate(const Reference& ref, const Real& dcx, const Real& dcy, Pixel<Real>& pixel, double low,
             double high)
{
    Walker<Real, banded> w;
    w.start(ref, dcx, dcy, pixel, low, high);
    typename Walker<Real, banded>::State state;
    while ((state = w.advance()) == Walker<Real, banded>::State::Going) {
    }
    pixel = w.pixel();
    return state == Walker<Real, banded>::State::Counted;
}

// The count of C + (dcx, dcy), from z_1 = c, which is never tested: iterate in doubles. Where
// norm is given, *norm is the last iterate's |z|^2, the escaping one for a count below the limit.
inline int count(const Reference& ref, double dcx, double dcy, double* norm = nullptr)
{
    Pixel<double> pixel{dcx, dcy, 1, 0};
    iterate<double, false>(ref, dcx, dcy, pixel, 0.0, std::numeric_limits<double>::infinity());
    if (norm)
        *norm = pixel.norm;
    return pixel.k;
}

// Differences from this size up are carried in doubles, below the next in ExtendedDouble: a
// double holds their squares, and dc (below 2^-1000 where this count is needed) is lost to
// their rounding. The gap between the two keeps a pixel from changing type at every step.
constexpr double doublefloor = 0x1p-500, extendedceiling = 0x1p-480;

// The same count for a difference dc beyond a double's range: dz in ExtendedDouble while it is
// small, in doubles (with dc as its nearest double, which adds nothing) while it is not. Where
// dc is a normal double with room for its square, the double count bit for bit.
inline int count(const Reference& ref, const ExtendedDouble& dcx, const ExtendedDouble& dcy,
                 double* norm = nullptr)
{
    const double dx = dcx.toDouble(), dy = dcy.toDouble();
    Pixel<ExtendedDouble> wide{dcx, dcy, 1, 0};
    if (ref.bla) {
        const BlaTable::Prefix& p = ref.bla->prefix();
        if (p.to > 1 && !(p.bound < abs(dcx) + abs(dcy))) {
            using Wide = Complex<ExtendedDouble>;
            const Wide dz = Wide{p.pr, p.pi} * Wide{dcx, dcy};
            wide = {dz.re, dz.im, p.to, (int)p.to - 1};
        }
    }
    for (;;) {
        // Past the prefix most pixels' differences already fit a double; the extended loop
        // would leave them at its first range test, after the start it pays for dc^2.
        const bool small = !(size(wide.dr, wide.di) > extendedceiling);
        if (small && iterate(ref, dcx, dcy, wide, 0.0, extendedceiling)) {
            if (norm)
                *norm = wide.norm;
            return wide.k;
        }
        Pixel<double> narrow{wide.dr.toDouble(), wide.di.toDouble(), wide.m, wide.k};
        if (iterate(ref, dx, dy, narrow, doublefloor, std::numeric_limits<double>::infinity())) {
            if (norm)
                *norm = narrow.norm;
            return narrow.k;
        }
        wide = {ExtendedDouble(narrow.dr), ExtendedDouble(narrow.di), narrow.m, narrow.k};
    }
}

}  // namespace perturbation

#endif
