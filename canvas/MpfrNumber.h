// An MPFR number that frees itself, with the few operators the view arithmetic is written in.
#ifndef MPFRNUMBER_H
#define MPFRNUMBER_H

#include "canvas/ExtendedDouble.h"

#include <mpfr.h>

// Every operation rounds to nearest, named here rather than taken from MPFR's default rounding
// mode, which is per thread and could be changed by anyone. The result of an operator has the
// larger precision of its MPFR operands; a double operand counts as exact. At 53 bits each
// operator therefore gives the double operation of the same operands, bit for bit, while no value
// leaves the range of normal doubles. An operator allocates its result: these serve the view
// arithmetic, a handful of operations a frame, while the loops of many iterations work on
// numbers they hold through mpfr_ptr.
class MpfrNumber {
public:
    static constexpr mpfr_rnd_t nearest = MPFR_RNDN;

    // NaN of the given precision.
    explicit MpfrNumber(long bits) { mpfr_init2(v, bits); }
    // value rounded to bits.
    MpfrNumber(double value, long bits) : MpfrNumber(bits) { mpfr_set_d(v, value, nearest); }
    // The same value at the same precision.
    MpfrNumber(const MpfrNumber& other) : MpfrNumber(mpfr_get_prec(other.v))
    {
        mpfr_set(v, other.v, nearest);
    }
    // The moved-from number is a NaN.
    MpfrNumber(MpfrNumber&& other) noexcept : MpfrNumber(MPFR_PREC_MIN) { swap(other); }
    // Takes the other's precision along with its value.
    MpfrNumber& operator=(MpfrNumber other) noexcept
    {
        swap(other);
        return *this;
    }
    ~MpfrNumber() { mpfr_clear(v); }
    void swap(MpfrNumber& other) noexcept { mpfr_swap(v, other.v); }

    operator mpfr_ptr() { return v; }
    operator mpfr_srcptr() const { return v; }
    long precision() const { return mpfr_get_prec(v); }
    // Rounds the value to the new precision.
    void setPrecision(long bits) { mpfr_prec_round(v, bits, nearest); }
    double toDouble() const { return mpfr_get_d(v, nearest); }

    friend MpfrNumber operator+(const MpfrNumber& a, const MpfrNumber& b)
    {
        MpfrNumber r(wider(a, b));
        mpfr_add(r.v, a.v, b.v, nearest);
        return r;
    }
    friend MpfrNumber operator-(const MpfrNumber& a, const MpfrNumber& b)
    {
        MpfrNumber r(wider(a, b));
        mpfr_sub(r.v, a.v, b.v, nearest);
        return r;
    }
    friend MpfrNumber operator*(const MpfrNumber& a, double b)
    {
        MpfrNumber r(a.precision());
        mpfr_mul_d(r.v, a.v, b, nearest);
        return r;
    }
    friend MpfrNumber operator*(double a, const MpfrNumber& b) { return b * a; }
    friend MpfrNumber operator/(const MpfrNumber& a, const MpfrNumber& b)
    {
        MpfrNumber r(wider(a, b));
        mpfr_div(r.v, a.v, b.v, nearest);
        return r;
    }
    friend MpfrNumber operator/(const MpfrNumber& a, double b)
    {
        MpfrNumber r(a.precision());
        mpfr_div_d(r.v, a.v, b, nearest);
        return r;
    }
    friend MpfrNumber operator/(double a, const MpfrNumber& b)
    {
        MpfrNumber r(b.precision());
        mpfr_d_div(r.v, a, b.v, nearest);
        return r;
    }
    // The quotient by a double of an exponent of its own, rounded once: at the same value the
    // quotient by that double.
    friend MpfrNumber operator/(const MpfrNumber& a, const ExtendedDouble& b)
    {
        MpfrNumber r(a.precision());
        mpfr_div_d(r.v, a.v, b.mantissa(), nearest);
        if (!b.isZero() && isfinite(b))
            mpfr_div_2si(r.v, r.v, b.exponent(), nearest);
        return r;
    }
    // As for doubles, every comparison with a NaN is false.
    friend bool operator<(const MpfrNumber& a, const MpfrNumber& b) { return mpfr_less_p(a.v, b.v); }
    friend bool operator>(const MpfrNumber& a, const MpfrNumber& b)
    {
        return mpfr_greater_p(a.v, b.v);
    }
    friend bool operator>(const MpfrNumber& a, double b)
    {
        return !mpfr_nan_p(a.v) && b == b && mpfr_cmp_d(a.v, b) > 0;
    }

private:
    static long wider(const MpfrNumber& a, const MpfrNumber& b)
    {
        return a.precision() > b.precision() ? a.precision() : b.precision();
    }

    mpfr_t v;
};

// What the view arithmetic, written once for doubles and MPFR numbers, asks of its number type
// beyond the operators: a double rounded to the precision of a number already there, and the
// nearest double.
inline double numberLike(double value, double) { return value; }
inline MpfrNumber numberLike(double value, const MpfrNumber& like)
{
    return MpfrNumber(value, like.precision());
}
inline double toDouble(double value) { return value; }
// The same value at its own precision.
inline MpfrNumber copyOf(mpfr_srcptr value)
{
    MpfrNumber n((long)mpfr_get_prec(value));
    mpfr_set(n, value, MpfrNumber::nearest);
    return n;
}
inline double toDouble(const MpfrNumber& value) { return value.toDouble(); }
// The value rounded to a double's mantissa, its exponent kept: the nearest double while it lies
// in the range of normal doubles.
inline ExtendedDouble toExtended(mpfr_srcptr value)
{
    if (!mpfr_regular_p(value))
        return ExtendedDouble(mpfr_get_d(value, MpfrNumber::nearest));
    long e;
    const double m = mpfr_get_d_2exp(&e, value, MpfrNumber::nearest);
    return ExtendedDouble::scaled(m, e);
}
// The scales of a view: doubles over double corners, with an exponent of their own over MPFR
// corners, whose views reach far below a double's range.
inline double scaleOf(double value) { return value; }
inline ExtendedDouble scaleOf(const MpfrNumber& value) { return toExtended(value); }

#endif
