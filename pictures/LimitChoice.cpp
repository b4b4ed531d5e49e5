// The probe of an image, the test of a limit and the choice held for the same image.
#include "pictures/LimitChoice.h"

#include "canvas/CanvasView.h"
#include "pictures/Complex.h"
#include "pictures/PixelOffsets.h"

#include <algorithm>
#include <cmath>
#include <complex>

std::vector<LimitChoice::Group> LimitChoice::probe(int w, int h)
{
    std::vector<Group> groups;
    if (w <= 0 || h <= 0)
        return groups;
    const int columns = std::min(w, probecolumns);
    const int rows = std::min(h, grouprows);
    const int downs = std::min(probegroups, std::max(1, h / grouprows));
    for (int i = 0; i < columns; ++i) {
        // Centres of equal shares, in 64 bits: a side is at most 65535.
        const int x = (int)((2LL * i + 1) * w / (2 * columns));
        for (int j = 0; j < downs; ++j) {
            const int middle = (int)((2LL * j + 1) * h / (2 * downs));
            const int first = std::min(std::max(0, middle - rows / 2), h - rows);
            groups.push_back({x, first, rows});
        }
    }
    return groups;
}

LimitChoice::Verdict LimitChoice::judge(const std::vector<int>& counts, int limit)
{
    long long escaped = 0, quarter = 0, half = 0;  // below the limit, in [L/4, L/2), in [L/2, L)
    for (int c : counts) {
        escaped += c < limit;
        quarter += c >= limit / 4 && c < limit / 2;
        half += c >= limit / 2 && c < limit;
    }
    if (escaped == 0 && !counts.empty())
        return Verdict::NoEscape;
    if (half == 0)
        return Verdict::Suits;
    if (half >= quarter)
        return Verdict::Higher;
    // The bands from the limit to reach times it, each of twice the counts of the one before,
    // at the rate of the last two.
    const double rate = (double)half / (double)quarter;
    double band = (double)half, turned = 0;
    for (int width = 2; width <= reach; width *= 2) {
        band *= rate;
        turned += band;
    }
    return margin * turned <= turnedshare * (double)counts.size() ? Verdict::Suits
                                                                  : Verdict::Higher;
}

namespace {

// The smallest period p with which the orbit's last p iterates repeat those before them within
// LimitChoice::settledness (relative to 1 or the iterate, the larger): the orbit draws near an
// attracting cycle of that period. 0 for none.
long settledPeriod(const double* z, long last)
{
    auto near = [z](long i, long j) {
        const double scale = std::max(1.0, std::hypot(z[2 * i], z[2 * i + 1]));
        return std::hypot(z[2 * i] - z[2 * j], z[2 * i + 1] - z[2 * j + 1]) <=
               LimitChoice::settledness * scale;
    };
    // Periods whose last iterate matched but not their whole period: a few, so that an orbit
    // that comes near many of its earlier iterates costs a few passes over it, not its length
    // squared.
    int misses = 0;
    for (long p = 1; 2 * p <= last && misses < 8; ++p) {
        if (!near(last, last - p))
            continue;
        long k = 1;
        while (k < p && near(last - k, last - k - p))
            ++k;
        if (k == p)
            return p;
        ++misses;
    }
    return 0;
}

}  // namespace

namespace {

bool finite(double v) { return std::isfinite(v); }
bool finite(const ExtendedDouble& v) { return isfinite(v); }
template <class Real>
Real real(const ExtendedDouble& v);
template <>
double real<double>(const ExtendedDouble& v)
{
    return v.toDouble();
}
template <>
ExtendedDouble real<ExtendedDouble>(const ExtendedDouble& v)
{
    return v;
}

template <class Real>
Complex<Real> difference(const Complex<Real>& a, const Complex<Real>& b)
{
    return {a.re - b.re, a.im - b.im};
}

template <class Real>
Real squaredModulus(const Complex<Real>& a)
{
    return a.re * a.re + a.im * a.im;
}

template <class Real>
Complex<Real> quotient(const Complex<Real>& a, const Complex<Real>& b)
{
    const Real d = squaredModulus(b);
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

// The nucleus of the period nearest the orbit's point c, by Newton's method on Z_P(c + delta)
// = 0 with each Z_j(c + delta) as Z_j + e_j, e_(j+1) = (2 Z_j + e_j) e_j + delta, against the
// orbit's iterates: the offset delta, and L'(c0) / 2 = dZ_P/dc times the product of 2 Z_j for j
// from 1 to P - 1. False when it does not settle, or settles on a nucleus of a period d
// dividing P, a component apart, whose Z_d lies within 2^10 pixels' image of 0.
template <class Real>
bool nucleusNear(const double* z, long period, const Real& pixel, Complex<Real>& delta,
                 Complex<Real>& slope)
{
    using Number = Complex<Real>;
    const Number zero = complexOf<Real>(0, 0), one = complexOf<Real>(1, 0),
                 two = complexOf<Real>(2, 0);
    const Real settled = pixel * pixel, closeness = Real(0x1p-80);
    delta = zero;
    for (int step = 0; step < 48; ++step) {
        Number e = zero, derivative = zero;
        for (long j = 0; j < period; ++j) {
            const Number at = complexOf<Real>(z[2 * j], z[2 * j + 1]);
            derivative = two * ((at + e) * derivative) + one;
            e = (two * at + e) * e + delta;
        }
        const Number change =
            quotient(complexOf<Real>(z[2 * period], z[2 * period + 1]) + e, derivative);
        if (!finite(change.re) || !finite(change.im))
            return false;
        delta = difference(delta, change);
        // Within a pixel, or the last bits of a double's mantissa of the offset.
        if (!(squaredModulus(change) > settled) ||
            squaredModulus(change) < closeness * squaredModulus(delta))
            break;
        if (step == 47)
            return false;
    }
    const Real step = pixel * Real(1024);
    Number e = zero, derivative = zero, product = one;
    for (long j = 0; j < period; ++j) {
        const Number at = complexOf<Real>(z[2 * j], z[2 * j + 1]) + e;
        derivative = two * (at * derivative) + one;
        if (j > 0)
            product = (two * at) * product;
        e = (two * complexOf<Real>(z[2 * j], z[2 * j + 1]) + e) * e + delta;
        const long d = j + 1;
        if (d < period && period % d == 0) {
            const Number returned = complexOf<Real>(z[2 * d], z[2 * d + 1]) + e;
            if (!(step * step * squaredModulus(derivative) < squaredModulus(returned)))
                return false;
        }
    }
    slope = derivative * product;
    return finite(slope.re) && finite(slope.im);
}

// The view's centre and its half diagonal in the coordinate u = (c - c0) L'(c0) / 2.
template <class Real>
bool inCardioid(const PreciseView& view, const PixelOffsets& o, const double* z, long period)
{
    Complex<Real> delta, slope;
    const ExtendedDouble pixel = view.extendedPixelSize();
    if (!nucleusNear<Real>(z, period, real<Real>(pixel), delta, slope))
        return false;
    const ExtendedDouble half(0.5);
    const Complex<Real> centre = {
        real<Real>(o.extendeddx0 + half * ExtendedDouble(view.width()) / o.extendedxscale),
        real<Real>(o.extendeddy0 - half * ExtendedDouble(view.height()) / o.extendedyscale)};
    const Complex<Real> u = difference(centre, delta) * slope;
    const ExtendedDouble halfdiagonal =
        pixel * ExtendedDouble(std::hypot((double)view.width(), (double)view.height()) / 2 + 1);
    const ExtendedDouble span = halfdiagonal * halfdiagonal * ExtendedDouble(squaredModulus(slope));
    const std::complex<double> at(ExtendedDouble(u.re).toDouble(), ExtendedDouble(u.im).toDouble());
    const double spansquared = span.toDouble();
    if (!std::isfinite(std::abs(at)) || !std::isfinite(spansquared))
        return false;
    const std::complex<double> root = std::sqrt(1.0 - 4.0 * at);
    const double multiplier = std::abs(1.0 - root);
    // Koebe's disk about the centre, (1 - |L|^2) / (4 |L'|) with L' = 2 / root, halved.
    const double room = (1 - multiplier * multiplier) * std::abs(root) / 16;
    return multiplier < 1 && spansquared < room * room;
}

}  // namespace

bool LimitChoice::interior(const PreciseView& view, const ReferenceOrbit& orbit, mpfr_srcptr x,
                           mpfr_srcptr y, long& tried)
{
    const long period = settledPeriod(orbit.data(), orbit.length() - 1);
    if (period == 0 || period == tried)
        return false;
    tried = period;
    // A cycle that repels, as i's, which the orbit holds exactly, bounds no component.
    const double* z = orbit.data();
    double log2multiplier = 0;
    for (long j = orbit.length() - 1 - period; j < orbit.length() - 1; ++j)
        log2multiplier += std::log2(2 * std::hypot(z[2 * j], z[2 * j + 1]));
    if (!(log2multiplier < 0))
        return false;
    const PixelOffsets o = PixelOffsets::from(view, x, y);
    // Doubles hold the offsets and L' of a minibrot that holds a view down to about 1e-250 wide.
    if (view.pixelSize() > 1e-250)
        return inCardioid<double>(view, o, z, period);
    return inCardioid<ExtendedDouble>(view, o, z, period);
}

bool LimitChoice::holds(const CanvasView& image, double maxsquarenorm) const
{
    const bool isdeep = image.precise && !image.precise->doubleSuffices();
    if (chosen == 0 || isdeep != deep || image.imageWidth() != w || image.imageHeight() != h ||
        maxsquarenorm != norm)
        return false;
    if (!deep)
        return image.view.x1 == view.x1 && image.view.y1 == view.y1 &&
               image.view.x2 == view.x2 && image.view.y2 == view.y2 &&
               image.xscale == xscaleheld && image.yscale == yscaleheld;
    const PreciseView& p = *image.precise;
    return p.precision() == precise.precision() && mpfr_equal_p(p.x1(), precise.x1()) &&
           mpfr_equal_p(p.y1(), precise.y1()) && mpfr_equal_p(p.x2(), precise.x2()) &&
           mpfr_equal_p(p.y2(), precise.y2());
}

void LimitChoice::hold(const CanvasView& image, double maxsquarenorm, int limit)
{
    deep = image.precise && !image.precise->doubleSuffices();
    if (deep)
        precise = *image.precise;
    view = image.view;
    xscaleheld = image.xscale;
    yscaleheld = image.yscale;
    w = image.imageWidth();
    h = image.imageHeight();
    norm = maxsquarenorm;
    chosen = limit;
}
