// The reference orbit in MPFR: the iterates of one point, on one thread or, at high precision,
// with a second one for the products.
#include "pictures/ReferenceOrbit.h"

#include "pictures/Nucleus.h"

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"

#include <algorithm>
#include <atomic>
#include <immintrin.h>
#include <new>
#include <system_error>
#include <thread>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;

// The iterations of an orbit, z_m from z_(m-1) for m = 1, 2, ... in turn: ReferenceOrbit::square,
// or on two threads where a product at the orbit's precision costs far more than handing one
// over: this one works out x^2 - y^2 + cx, a second one 2 x y + cy, each into the other of two
// numbers from the iterate before, and they meet once an iterate. Each operation is square's,
// so that the orbit is the same to the bit on one thread or two.
class OrbitSquaring {
public:
    // From 10,000 bits (views about 1e-3000 wide) a product takes microseconds, where handing
    // one over takes from a fraction of one to tens on a loaded machine (README, "Deep zoom").
    static constexpr long sharedbits = 10000;

    OrbitSquaring(mpfr_srcptr cx, mpfr_srcptr cy, long bits)
        : cx(cx), cy(cy), xs{MpfrNumber(bits), MpfrNumber(bits)}, xx(bits), yy(bits),
          ys{MpfrNumber(bits), MpfrNumber(bits)}, xy(bits)
    {
        mpfr_set_zero(xs[0], 1);
        mpfr_set_zero(ys[0], 1);
        if (bits < sharedbits || std::thread::hardware_concurrency() < 2)
            return;
        try {
            helper = std::thread([this] { help(); });
        } catch (const std::system_error&) {
            // Without a second thread the iterations all run on this one.
        }
    }
    ~OrbitSquaring()
    {
        quit.store(true, std::memory_order_release);
        if (helper.joinable())
            helper.join();
    }
    OrbitSquaring(const OrbitSquaring&) = delete;
    OrbitSquaring& operator=(const OrbitSquaring&) = delete;

    void next(long m)
    {
        if (!helper.joinable()) {
            ReferenceOrbit::square(xs[0], ys[0], cx, cy, xx, yy, xy);
            return;
        }
        const int from = (int)((m - 1) & 1), to = (int)(m & 1);
        mpfr_sqr(xx, xs[from], nearest);
        mpfr_sqr(yy, ys[from], nearest);
        mpfr_sub(xs[to], xx, yy, nearest);
        mpfr_add(xs[to], xs[to], cx, nearest);
        squared.store(m, std::memory_order_release);
        reach(multiplied, m);
    }
    // z_m after next(m); alone, this thread squares in place.
    mpfr_srcptr x(long m) { return xs[helper.joinable() ? m & 1 : 0]; }
    mpfr_srcptr y(long m) { return ys[helper.joinable() ? m & 1 : 0]; }

private:
    void product(long m)
    {
        const int from = (int)((m - 1) & 1), to = (int)(m & 1);
        mpfr_mul(xy, xs[from], ys[from], nearest);
        mpfr_mul_2ui(xy, xy, 1, nearest);
        mpfr_add(ys[to], xy, cy, nearest);
    }
    // Iterate m of the helper waits for this thread's m - 1, which wrote the x it reads and
    // has read the y it overwrites; this thread's m + 1 waits for the helper's m the same way.
    void help()
    {
        for (long m = 1; reach(squared, m - 1); ++m) {
            product(m);
            multiplied.store(m, std::memory_order_release);
        }
    }
    // Whether counter reached m before the end; spins for a few microseconds, then yields, so
    // that the two get on where other work holds the cores.
    bool reach(const std::atomic<long>& counter, long m)
    {
        for (int spins = 0; counter.load(std::memory_order_acquire) < m;) {
            if (quit.load(std::memory_order_acquire))
                return false;
            if (spins < 2000) {
                ++spins;
                _mm_pause();
            } else {
                std::this_thread::yield();
            }
        }
        return true;
    }

    // What each thread writes lies on cache lines of its own.
    mpfr_srcptr cx, cy;
    alignas(64) MpfrNumber xs[2];
    MpfrNumber xx, yy;
    alignas(64) MpfrNumber ys[2];
    MpfrNumber xy;
    alignas(64) std::atomic<long> squared{0};
    alignas(64) std::atomic<long> multiplied{0};
    alignas(64) std::atomic<bool> quit{false};
    std::thread helper;  // last, so that it starts after everything it touches
};

}  // namespace

void ReferenceOrbit::square(mpfr_ptr zr, mpfr_ptr zi, mpfr_srcptr cx, mpfr_srcptr cy,
                            mpfr_ptr rr, mpfr_ptr ii, mpfr_ptr ri)
{
    mpfr_sqr(rr, zr, nearest);
    mpfr_sqr(ii, zi, nearest);
    mpfr_mul(ri, zr, zi, nearest);
    mpfr_sub(zr, rr, ii, nearest);
    mpfr_add(zr, zr, cx, nearest);
    mpfr_mul_2ui(ri, ri, 1, nearest);
    mpfr_add(zi, ri, cy, nearest);
}

long ReferenceOrbit::stopInterval(long bits)
{
    const long widest = 4096;
    if (bits <= widest)
        return stopinterval;
    const double share = (double)widest / bits;
    return std::max(1L, (long)(stopinterval * share * share));
}

long ReferenceOrbit::extraBits(int n)
{
    long bits = 0;
    while (bits < 31 && (1L << bits) < n)
        ++bits;
    return bits;
}

ReferenceOrbit::Result ReferenceOrbit::compute(const PreciseView& view, int n, double maxsquarenorm,
                                               const std::function<bool()>& stop)
{
    MpfrNumber cx(view.precision() + 1), cy(view.precision() + 1);
    view.centre(cx, cy);
    return compute(cx, cy, view.precision() + 1 + extraBits(n), n, maxsquarenorm, stop);
}

ReferenceOrbit::Result ReferenceOrbit::compute(mpfr_srcptr cx, mpfr_srcptr cy, long bits, int n,
                                               double maxsquarenorm,
                                               const std::function<bool()>& stop,
                                               PeriodSearch* search, const PhaseMeter& meter)
{
    // The counts test z_2 to z_(n+1).
    return run(cx, cy, bits, n, (long)n + 1, maxsquarenorm, stop, search, meter);
}

ReferenceOrbit::Result ReferenceOrbit::computeCycle(mpfr_srcptr cx, mpfr_srcptr cy, long bits,
                                                    int n, long period, double maxsquarenorm,
                                                    const std::function<bool()>& stop,
                                                    const PhaseMeter& meter)
{
    return run(cx, cy, bits, n, std::max(1L, std::min(period, (long)n + 1)), maxsquarenorm, stop,
               nullptr, meter);
}

ReferenceOrbit::Result ReferenceOrbit::run(mpfr_srcptr cx, mpfr_srcptr cy, long bits, int n,
                                           long last, double maxsquarenorm,
                                           const std::function<bool()>& stop, PeriodSearch* search,
                                           const PhaseMeter& meter)
{
    std::vector<double>().swap(z);
    this->n = n;
    this->maxsquarenorm = maxsquarenorm;
    if (n < 1)
        return Result::Complete;
    // The iterates held stop at Z_(maxiterations + 1); one period of a nucleus, or a search
    // that ends sooner, needs no more at any limit.
    const long longest = (long)maxiterations + 1;
    if (last > longest && !search)
        return Result::TooLong;
    bits = std::max(bits, PreciseView::doublebits);
    const long every = stopInterval(bits);
    meter.at(0);
    OrbitSquaring squaring(cx, cy, bits);
    const std::size_t most = maxbytes / sizeof(double);  // doubles the iterates may take
    Result result = Result::Complete;
    try {
        z.reserve(2 * std::min(last + 1, 4096L));
        z.push_back(0.0);
        z.push_back(0.0);
        for (long m = 1; m <= last; ++m) {
            if (m > longest) {
                result = Result::TooLong;
                break;
            }
            if (m % every == 0) {
                meter.at((double)m / last);
                if (stop && stop()) {
                    result = Result::Stopped;
                    break;
                }
            }
            squaring.next(m);
            double zr = mpfr_get_d(squaring.x(m), nearest), zi = mpfr_get_d(squaring.y(m), nearest);
            if (z.size() + 2 > most)
                throw std::bad_alloc();
            z.push_back(zr);
            z.push_back(zi);
            // Past the escape the pixels rebase rather than follow the orbit.
            if (zr * zr + zi * zi > maxsquarenorm)
                break;
            if (search && search->holdsZero(zr, zi)) {
                result = Result::PeriodFound;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        result = Result::OutOfMemory;
    }
    // A stopped orbit keeps its storage until the next computation, so that the stop is not
    // held up by giving back up to 256 MiB.
    if (result == Result::Stopped)
        z.clear();
    else if (result != Result::Complete && result != Result::PeriodFound)
        std::vector<double>().swap(z);
    return result;
}
