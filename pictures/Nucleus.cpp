// The period search along an orbit in doubles with an exponent of their own, and Newton's
// method for a nucleus in MPFR.
#include "pictures/Nucleus.h"

#include "canvas/MpfrNumber.h"
#include "pictures/ReferenceOrbit.h"

#include <algorithm>

PeriodSearch::PeriodSearch(const ExtendedDouble& radius, long longest)
    : radius(radius), longest(longest)
{
}

bool PeriodSearch::holdsZero(double zr, double zi)
{
    ++m;
    if (m > longest)
        return false;
    // dZ_1/dc = 1, dZ_(m+1)/dc = 2 Z_m dZ_m/dc + 1: the derivative outgrows a double's range
    // along long orbits near the boundary.
    if (m == 1) {
        dr = ExtendedDouble(1.0);
        di = ExtendedDouble();
    } else {
        const ExtendedDouble r = (ExtendedDouble(pr) * dr - ExtendedDouble(pi) * di) * ExtendedDouble(2.0) +
                                 ExtendedDouble(1.0);
        const ExtendedDouble i = (ExtendedDouble(pr) * di + ExtendedDouble(pi) * dr) * ExtendedDouble(2.0);
        dr = r;
        di = i;
    }
    pr = zr;
    pi = zi;
    const ExtendedDouble zz = ExtendedDouble(zr) * ExtendedDouble(zr) + ExtendedDouble(zi) * ExtendedDouble(zi);
    const ExtendedDouble dd = (dr * dr + di * di) * radius * radius;
    return dd > zz;
}

NucleusResult findNucleus(mpfr_ptr cx, mpfr_ptr cy, long period, const ExtendedDouble& tolerance,
                          const std::function<bool()>& stop, const PhaseMeter& meter)
{
    const mpfr_rnd_t nearest = MpfrNumber::nearest;
    const long bits = std::max(mpfr_get_prec(cx), mpfr_get_prec(cy));
    MpfrNumber zr(bits), zi(bits), dr(bits), di(bits), a(bits), b(bits), t(bits);
    // Quadratic convergence halves the bits wanting at each step; a start inside the
    // minibrot's domain needs a handful, one outside wanders.
    const int maxsteps = 48;
    long iterations = 0;
    const long every = ReferenceOrbit::stopInterval(bits);
    // Steps a start inside the domain takes about (ReferencePoint::cycleshare).
    const double usualsteps = 12;
    meter.at(0);
    for (int step = 0; step < maxsteps; ++step) {
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
        mpfr_set_zero(dr, 1);
        mpfr_set_zero(di, 1);
        for (long j = 0; j < period; ++j) {
            if (++iterations % every == 0) {
                meter.at((step + (double)j / period) / usualsteps);
                if (stop && stop())
                    return NucleusResult::Stopped;
            }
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
            ReferenceOrbit::square(zr, zi, cx, cy, a, b, t);
        }
        // c -= z / d = z conj(d) / |d|^2
        mpfr_sqr(t, dr, nearest);
        mpfr_sqr(a, di, nearest);
        mpfr_add(t, t, a, nearest);
        if (!mpfr_regular_p(t))
            return NucleusResult::NotFound;
        mpfr_mul(a, zr, dr, nearest);
        mpfr_mul(b, zi, di, nearest);
        mpfr_add(a, a, b, nearest);
        mpfr_mul(b, zi, dr, nearest);
        mpfr_mul(zi, zr, di, nearest);
        mpfr_sub(b, b, zi, nearest);
        mpfr_div(a, a, t, nearest);
        mpfr_div(b, b, t, nearest);
        if (!mpfr_number_p(a) || !mpfr_number_p(b))
            return NucleusResult::NotFound;
        mpfr_sub(cx, cx, a, nearest);
        mpfr_sub(cy, cy, b, nearest);
        if (abs(toExtended(a)) < tolerance && abs(toExtended(b)) < tolerance)
            return NucleusResult::Found;
    }
    return NucleusResult::NotFound;
}
