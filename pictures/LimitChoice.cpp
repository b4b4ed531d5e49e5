// The probe of an image, the test of a limit and the choice held for the same image.
#include "pictures/LimitChoice.h"

#include "canvas/CanvasView.h"
#include "canvas/MpfrNumber.h"
#include "pictures/Complex.h"
#include "pictures/Nucleus.h"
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

LimitChoice::Interior LimitChoice::interior(const PreciseView& view, const ReferenceOrbit& orbit,
                                            mpfr_srcptr x, mpfr_srcptr y, long bits,
                                            const std::function<bool()>& stop, long& tried)
{
    const ExtendedDouble pixel = view.extendedPixelSize();
    const long period = settledPeriod(orbit.data(), orbit.length() - 1);
    if (period == 0 || period == tried)
        return Interior::NotInside;
    tried = period;
    // A cycle that repels, as i's, which the orbit holds exactly, bounds no component.
    const double* z = orbit.data();
    double log2multiplier = 0;
    for (long j = orbit.length() - 1 - period; j < orbit.length() - 1; ++j)
        log2multiplier += std::log2(2 * std::hypot(z[2 * j], z[2 * j + 1]));
    if (!(log2multiplier < 0))
        return Interior::NotInside;
    MpfrNumber cx(bits), cy(bits);
    mpfr_set(cx, x, MpfrNumber::nearest);
    mpfr_set(cy, y, MpfrNumber::nearest);
    const NucleusResult found = findNucleus(cx, cy, period, pixel, stop);
    if (found == NucleusResult::Stopped)
        return Interior::Stopped;
    if (found != NucleusResult::Found)
        return Interior::NotInside;
    ReferenceOrbit cycle;
    const ReferenceOrbit::Result made =
        cycle.computeCycle(cx, cy, bits, (int)period, period, orbit.maxSquareNorm(), stop);
    if (made == ReferenceOrbit::Result::Stopped)
        return Interior::Stopped;
    if (made != ReferenceOrbit::Result::Complete || cycle.length() != period + 1)
        return Interior::NotInside;
    using Number = Complex<ExtendedDouble>;
    const Number one = complexOf<ExtendedDouble>(1, 0);
    Number derivative = complexOf<ExtendedDouble>(0, 0), product = one;  // dZ_j/dc, prod 2 Z
    const double* w = cycle.data();
    // Newton's method may settle on a nucleus of a period dividing P, a component apart, whose
    // orbit returns to 0 within the step: Z_d within 2^10 pixels' image there.
    const ExtendedDouble step = pixel * ExtendedDouble(1024);
    for (long j = 0; j < period; ++j) {
        const Number twice = complexOf<ExtendedDouble>(2 * w[2 * j], 2 * w[2 * j + 1]);
        derivative = twice * derivative + one;
        if (j > 0)
            product = twice * product;
        const long d = j + 1;
        if (d < period && period % d == 0) {
            const ExtendedDouble zr(w[2 * d]), zi(w[2 * d + 1]);
            const ExtendedDouble moved =
                step * step * (derivative.re * derivative.re + derivative.im * derivative.im);
            if (!(moved < zr * zr + zi * zi))
                return Interior::NotInside;
        }
    }
    // L'(c0) / 2, which takes the view's centre and its half diagonal to the coordinate u.
    const Number scale = derivative * product;
    const PixelOffsets o = PixelOffsets::from(view, cx, cy);
    const ExtendedDouble half(0.5);
    const Number centre = {o.extendeddx0 + half * ExtendedDouble(view.width()) / o.extendedxscale,
                           o.extendeddy0 - half * ExtendedDouble(view.height()) / o.extendedyscale};
    const Number u = centre * scale;
    const ExtendedDouble halfdiagonal =
        pixel * ExtendedDouble(std::hypot((double)view.width(), (double)view.height()) / 2 + 1);
    const ExtendedDouble span =
        halfdiagonal * halfdiagonal * (scale.re * scale.re + scale.im * scale.im);
    const std::complex<double> at(u.re.toDouble(), u.im.toDouble());
    const double spansquared = span.toDouble();
    if (!isfinite(u.re) || !isfinite(u.im) || !std::isfinite(std::abs(at)) ||
        !std::isfinite(spansquared))
        return Interior::NotInside;
    const std::complex<double> root = std::sqrt(1.0 - 4.0 * at);
    const double multiplier = std::abs(1.0 - root);
    // Koebe's disk about the centre, (1 - |L|^2) / (4 |L'|) with L' = 2 / root, halved.
    const double room = (1 - multiplier * multiplier) * std::abs(root) / 16;
    return multiplier < 1 && spansquared < room * room ? Interior::Inside : Interior::NotInside;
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
