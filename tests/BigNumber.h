// An MPFR number of a test's own that frees itself, kept apart from the view arithmetic it checks.
#ifndef BIGNUMBER_H
#define BIGNUMBER_H

#include <mpfr.h>

const mpfr_rnd_t nearest = MPFR_RNDN;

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

// The escape count of the plain loop for c = (cx, cy) in MPFR at the given bits, rounded to
// nearest: z_1 = c untested, each later iterate with |z|^2 <= maxsquarenorm counts, at most n.
// The tests' own, worked apart from the engine's kernels that it checks.
inline int directCount(mpfr_srcptr cx, mpfr_srcptr cy, long bits, int n, double maxsquarenorm)
{
    if (n < 1)
        return 0;
    Big x(bits), y(bits), xx(bits), yy(bits), xy(bits), norm(bits);
    mpfr_set(x, cx, MPFR_RNDN);
    mpfr_set(y, cy, MPFR_RNDN);
    // The squares that the escape test takes are the next step's: each is worked out once.
    mpfr_sqr(xx, x, MPFR_RNDN);
    mpfr_sqr(yy, y, MPFR_RNDN);
    int k = 0;
    for (;;) {
        mpfr_mul(xy, x, y, MPFR_RNDN);
        mpfr_sub(x, xx, yy, MPFR_RNDN);
        mpfr_add(x, x, cx, MPFR_RNDN);
        mpfr_mul_2ui(xy, xy, 1, MPFR_RNDN);
        mpfr_add(y, xy, cy, MPFR_RNDN);
        mpfr_sqr(xx, x, MPFR_RNDN);
        mpfr_sqr(yy, y, MPFR_RNDN);
        mpfr_add(norm, xx, yy, MPFR_RNDN);
        if (mpfr_cmp_d(norm, maxsquarenorm) > 0)
            break;
        ++k;
        if (k >= n)
            break;
    }
    return k;
}

// The share of a pixel by which a point is moved to see whether rounding decides its count: far
// above the rounding of a double offset (2^-53 of it), far below the pixel.
const double roundingnudge = 0x1p-40;

// Whether rounding decides the direct count (count) of c = (cx, cy): moving c up, down, left
// or right by roundingnudge of a pixel (pixel: its side in plane units) changes it. The engine's
// rounding moves a point by less, so it may get such a count either way.
inline bool decidedByRounding(mpfr_srcptr cx, mpfr_srcptr cy, mpfr_srcptr pixel, long bits, int n,
                              double maxsquarenorm, int count)
{
    Big nudge(mpfr_get_prec(pixel)), px(bits), py(bits);
    mpfr_mul_d(nudge, pixel, roundingnudge, MPFR_RNDN);
    for (int side = 0; side < 4; ++side) {
        const bool alongx = side < 2, up = side % 2 == 0;
        mpfr_set(px, cx, MPFR_RNDN);
        mpfr_set(py, cy, MPFR_RNDN);
        mpfr_ptr moved = alongx ? px.v : py.v;
        if (up)
            mpfr_add(moved, moved, nudge, MPFR_RNDN);
        else
            mpfr_sub(moved, moved, nudge, MPFR_RNDN);
        if (directCount(px, py, bits, n, maxsquarenorm) != count)
            return true;
    }
    return false;
}

#endif
