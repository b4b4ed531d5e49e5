// An MPFR number of a test's own that frees itself, kept apart from the view arithmetic it checks.
#ifndef BIGNUMBER_H
#define BIGNUMBER_H

#include <mpfr.h>

// Rounds to nearest when it is given a value; not copied, since a test hands it on as mpfr_ptr.
struct Big {
    mpfr_t v;
    explicit Big(long bits) { mpfr_init2(v, bits); }
    Big(long bits, const char* decimal) : Big(bits) { mpfr_set_str(v, decimal, 10, MPFR_RNDN); }
    Big(long bits, double d) : Big(bits) { mpfr_set_d(v, d, MPFR_RNDN); }
    ~Big() { mpfr_clear(v); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    operator mpfr_ptr() { return v; }
};

// One step z = z^2 + c of (x, y) in MPFR, rounded to nearest at x's and y's precision; xx, yy
// and xy take z's squares and product before it.
inline void mandelbrotStep(mpfr_ptr x, mpfr_ptr y, mpfr_srcptr cx, mpfr_srcptr cy, mpfr_ptr xx,
                           mpfr_ptr yy, mpfr_ptr xy)
{
    mpfr_sqr(xx, x, MPFR_RNDN);
    mpfr_sqr(yy, y, MPFR_RNDN);
    mpfr_mul(xy, x, y, MPFR_RNDN);
    mpfr_sub(x, xx, yy, MPFR_RNDN);
    mpfr_add(x, x, cx, MPFR_RNDN);
    mpfr_mul_2ui(xy, xy, 1, MPFR_RNDN);
    mpfr_add(y, xy, cy, MPFR_RNDN);
}

#endif
