// The levels of bilinear steps over a reference orbit, each merged pairwise from the one below.
#include "pictures/BlaTable.h"

#include "pictures/PerturbationKernel.h"
#include "pictures/ReferenceOrbit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

using Pair = Complex<double>;

// |re + im i| without the overflow or underflow of the squares: long steps have |A| and |B|
// far beyond 1e154, and deep views radii far below 1e-154.
double modulus(const Pair& z)
{
    const double r = std::sqrt(z.re * z.re + z.im * z.im);
    return r < 1e150 && r > 1e-150 ? r : std::hypot(z.re, z.im);
}

// The step of one iteration at Z: A = 2 Z, B = C = 1, D = E = 0, exact to every order.
BlaTable::Step single(const double* Z)
{
    const double ar = Z[0] * 2, ai = Z[1] * 2, size = modulus({ar, ai});
    return {ar, ai, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, BlaTable::quadratic * size,
            BlaTable::tolerance * size};
}

// The largest x with c x^2 + a x <= room: 0 when there is no room, or a NaN among them.
double reachWithin(double room, double a, double c)
{
    if (!(room > 0))
        return 0;
    const double x = 2 * room / (a + std::sqrt(a * a + 4 * c * room));
    return x > 0 ? x : 0;
}

Pair a(const BlaTable::Step& s) { return {s.ar, s.ai}; }
Pair b(const BlaTable::Step& s) { return {s.br, s.bi}; }
Pair c(const BlaTable::Step& s) { return {s.cr, s.ci}; }
Pair d(const BlaTable::Step& s) { return {s.xr, s.xi}; }
Pair e(const BlaTable::Step& s) { return {s.er, s.ei}; }

// first, then second; middle is the iterate between them, which the count will not test.
BlaTable::Step merge(const BlaTable::Step& first, const BlaTable::Step& second, const double* middle,
                     double dcmax, double maxsquarenorm)
{
    const Pair a1 = a(first), b1 = b(first), a2 = a(second);
    // C = A2 C1 + C2 A1^2, D = A2 D1 + 2 C2 A1 B1 + D2 A1, E = A2 E1 + C2 B1^2 + D2 B1 + E2.
    const Pair aa = a1 * a1, ab = 2.0 * (a1 * b1), bb = b1 * b1;
    const Pair na = a2 * a1, nb = a2 * b1 + b(second);
    const Pair nc = a2 * c(first) + c(second) * aa;
    const Pair nd = (a2 * d(first) + c(second) * ab) + d(second) * a1;
    const Pair ne = ((a2 * e(first) + c(second) * bb) + d(second) * b1) + e(second);
    BlaTable::Step s;
    s.ar = na.re;
    s.ai = na.im;
    s.br = nb.re;
    s.bi = nb.im;
    s.cr = nc.re;
    s.ci = nc.im;
    s.xr = nd.re;
    s.xi = nd.im;
    s.er = ne.re;
    s.ei = ne.im;
    const double sizea1 = modulus(a1), sizeb1 = modulus(b1);
    const double linear = (second.linear - sizeb1 * dcmax) / sizea1;
    s.linear = std::min(first.linear, std::max(0.0, linear));
    const double room = second.radius - (sizeb1 + modulus(e(first)) * dcmax) * dcmax;
    const double reach =
        reachWithin(room, sizea1 + modulus(d(first)) * dcmax, modulus(c(first)));
    s.radius = std::min(first.radius, reach);
    const bool finite = std::isfinite(s.cr) && std::isfinite(s.ci) && std::isfinite(s.xr) &&
                        std::isfinite(s.xi) && std::isfinite(s.er) && std::isfinite(s.ei);
    // Below the first order's radius the second order is the closer of the two.
    if (finite) {
        s.radius = std::max(s.radius, s.linear);
    } else {
        s.cr = s.ci = s.xr = s.xi = s.er = s.ei = 0;
        s.radius = s.linear;
    }
    // Written so that a NaN threshold also leaves the step unused.
    const bool quiet = (middle[0] * middle[0] + middle[1] * middle[1]) * 4 <= maxsquarenorm;
    if (!quiet || !(s.radius > 0))
        s.radius = s.linear = 0;
    return s;
}

}  // namespace

BlaTable::Result BlaTable::build(const ReferenceOrbit& orbit, double dcmax,
                                 const std::function<bool()>& stop, std::size_t maxbytes,
                                 const PhaseMeter& meter)
{
    std::vector<std::vector<Step>>().swap(levels);
    complete = false;
    wholelength = 0;
    shared = Prefix{};
    const long last = orbit.length() - 1;
    const double* Z = orbit.data();
    const double limit = orbit.maxSquareNorm();
    long merges = 0;
    meter.at(0);
    // The levels hold fewer steps than the orbit has iterates.
    auto stopped = [&] {
        if (++merges % stopinterval != 0)
            return false;
        meter.at((double)merges / (double)std::max(1L, last));
        return stop && stop();
    };
    Result result = Result::Complete;
    try {
        // Single steps from iterates 1 to last - 1, the first stored level pairs them.
        long count = last - 1;
        if (count < 2) {
            complete = true;
            return Result::Complete;
        }
        // The levels hold count / 2 + count / 4 + ... steps, fewer than count.
        if ((std::size_t)count > maxbytes / sizeof(Step))
            throw std::bad_alloc();
        levels.emplace_back();
        levels.emplace_back();
        levels[1].reserve(count / 2);
        for (long j = 0; j < count / 2 && result == Result::Complete; ++j) {
            const long m = 1 + 2 * j;
            levels[1].push_back(merge(single(Z + 2 * m), single(Z + 2 * m + 2), Z + 2 * m + 2,
                                      dcmax, limit));
            if (stopped())
                result = Result::Stopped;
        }
        for (int l = 2; result == Result::Complete && levels.back().size() >= 2; ++l) {
            const std::vector<Step>& below = levels[l - 1];
            std::vector<Step> level;
            level.reserve(below.size() / 2);
            const long half = 1L << (l - 1);
            for (size_t j = 0; 2 * j + 1 < below.size(); ++j) {
                const long middle = 1 + (long)(2 * j + 1) * half;
                level.push_back(merge(below[2 * j], below[2 * j + 1], Z + 2 * middle, dcmax, limit));
                if (stopped()) {
                    result = Result::Stopped;
                    break;
                }
            }
            levels.push_back(std::move(level));
        }
    } catch (const std::bad_alloc&) {
        result = Result::OutOfMemory;
    }
    // A stopped build keeps its storage until the next build, so that the stop is not held up
    // by giving back tens of megabytes.
    if (result == Result::OutOfMemory)
        std::vector<std::vector<Step>>().swap(levels);
    complete = result == Result::Complete;
    if (complete)
        buildWhole(Z, last, dcmax, limit);
    return result;
}

void BlaTable::buildWhole(const double* Z, long last, double dcmax, double maxsquarenorm)
{
    Step merged{};
    int parts = 0;
    for (long m = 1; m < last; ++parts) {
        // The longest stored step from m that stays within the orbit; a single at the end.
        int l = (int)levels.size() - 1;
        while (l > 0 && !(((m - 1) & ((1L << l) - 1)) == 0 && (1L << l) <= last - m &&
                          (unsigned long)(m - 1) >> l < levels[l].size()))
            --l;
        const Step part = l > 0 ? levels[l][(unsigned long)(m - 1) >> l] : single(Z + 2 * m);
        merged = parts == 0 ? part : merge(merged, part, Z + 2 * m, dcmax, maxsquarenorm);
        m += 1L << l;
    }
    if (parts > 1) {
        whole = merged;
        wholelength = last - 1;
    }
}

void BlaTable::share(const ReferenceOrbit& orbit, const ExtendedDouble& bound)
{
    shared = Prefix{};
    shared.bound = bound;
    const double* Z = orbit.data();
    const long last = orbit.length() - 1;
    const long n = orbit.iterations();
    const ExtendedDouble limit(orbit.maxSquareNorm());
    using Wide = Complex<ExtendedDouble>;
    Wide p{shared.pr, shared.pi};
    // At iterate m the count stands at m - 1, as a pixel's does that has not rebased.
    for (long m = 1; levelCount() > 0 && m < last;) {
        // |re| + |im| of P dc is at most (|Pr| + |Pi|)(|dcx| + |dcy|).
        const ExtendedDouble size = (abs(p.re) + abs(p.im)) * bound;
        long length = 0;
        const Step* s = find(m, size.toDouble(), std::min(last - m, n - (m - 1)), length);
        if (!s || !(size.toDouble() < s->linear))
            break;
        const Wide after = complexOf<ExtendedDouble>(s->ar, s->ai) * p +
                           complexOf<ExtendedDouble>(s->br, s->bi);
        const long next = m + length;
        const ExtendedDouble reach = (abs(after.re) + abs(after.im)) * bound;
        const ExtendedDouble Zr(Z[2 * next]), Zi(Z[2 * next + 1]);
        const ExtendedDouble norm = Zr * Zr + Zi * Zi;
        // Where |Z| > 4 |dz| no pixel rebases, (1.25 |Z|)^2 below the threshold none escapes;
        // written so that a NaN ends the prefix.
        const bool clear = reach * reach * ExtendedDouble(16.0) < norm &&
                           norm * ExtendedDouble(4.0) < limit && next - 1 < n;
        if (!clear || !isfinite(after.re) || !isfinite(after.im))
            break;
        p = after;
        m = next;
        shared.to = m;
    }
    shared.pr = p.re;
    shared.pi = p.im;
}

int BlaTable::count(const ReferenceOrbit& orbit, double dcx, double dcy) const
{
    return PerturbationKernel::count(orbit, dcx, dcy, this);
}

int BlaTable::count(const ReferenceOrbit& orbit, const ExtendedDouble& dcx,
                    const ExtendedDouble& dcy) const
{
    return PerturbationKernel::count(orbit, dcx, dcy, this);
}

void BlaTable::columnCounts(const ReferenceOrbit& orbit, double dcx, const double* dcy, int points,
                            int* counts) const
{
    PerturbationKernel::stepColumnCounts(orbit, dcx, dcy, points, counts, this);
}
