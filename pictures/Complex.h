// A complex number over a real type, double or ExtendedDouble, for the terms of the perturbation
// and its bilinear steps.
#ifndef COMPLEX_H
#define COMPLEX_H

// Each operation is one fixed sequence of the real type's operations, left to right as written
// here, so that an expression gives the same bits wherever it is written (the build allows no
// fused multiply-add).
template <class Real>
struct Complex {
    Real re, im;
};

// A pair of doubles in the real type.
template <class Real>
Complex<Real> complexOf(double re, double im)
{
    return {Real(re), Real(im)};
}

template <class Real>
Complex<Real> operator+(const Complex<Real>& a, const Complex<Real>& b)
{
    return {a.re + b.re, a.im + b.im};
}

// (a.re b.re - a.im b.im) + (a.re b.im + a.im b.re) i
template <class Real>
Complex<Real> operator*(const Complex<Real>& a, const Complex<Real>& b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

template <class Real>
Complex<Real> operator*(const Real& k, const Complex<Real>& z)
{
    return {k * z.re, k * z.im};
}

// z^2 as (re re - im im) + (re + re) im i: one product fewer than z z.
template <class Real>
Complex<Real> square(const Complex<Real>& z)
{
    return {z.re * z.re - z.im * z.im, (z.re + z.re) * z.im};
}

#endif
