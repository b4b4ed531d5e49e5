// The reference orbit of a deep view: the iterates of one point computed in MPFR and kept as
// doubles, which the pixels' differences are iterated against.
#ifndef REFERENCEORBIT_H
#define REFERENCEORBIT_H

#include "canvas/DrawProgress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mpfr.h>
#include <vector>

class PeriodSearch;
class PreciseView;

// The iterates Z_0 = 0, Z_1 = C, Z_(m+1) = Z_m^2 + C of one point C, computed in MPFR and kept
// rounded to doubles, with the iteration limit and escape threshold they were computed for.
// Read-only once computed, so any number of threads may count pixels against it.
class ReferenceOrbit {
public:
    // PeriodFound: the search given to compute found a period at the last iterate held.
    enum class Result { Complete, Stopped, TooLong, OutOfMemory, PeriodFound };
    // Iterations between two calls of the stop predicate, well under a millisecond up to 4096
    // bits (views 1e-1200 wide).
    static constexpr int stopinterval = 256;
    // The same at a precision: stopinterval up to 4096 bits, fewer above, where a multiplication
    // costs about the square of the bits (33800 bits, views 1e-10000 wide: every 4).
    static long stopInterval(long bits);
    // The longest orbit computed, 16 bytes an iterate (256 MiB), as many as the longest palette.
    static constexpr int maxiterations = 1 << 24;

    // z = z^2 + c in MPFR, one rounding an operation, with three numbers of scratch: the
    // iteration of every orbit, Newton's method's included.
    static void square(mpfr_ptr zr, mpfr_ptr zi, mpfr_srcptr cx, mpfr_srcptr cy, mpfr_ptr rr,
                       mpfr_ptr ii, mpfr_ptr ri);
    // The orbit of the view's centre at the view's precision and extraBits(n) more.
    Result compute(const PreciseView& view, int n, double maxsquarenorm,
                   const std::function<bool()>& stop);
    // Bits a reference orbit of n iterations takes beyond its view's, log2 n: the rounding of
    // each iterate feeds every pixel's later ones, so that the error grows with the orbit's
    // length; without them pixels near a minibrot of period 8007 at 10^5 iterations escape an
    // iteration late.
    static long extraBits(int n);
    // The orbit of (cx, cy) at the given precision (at least 53 bits), for counts up to n with
    // the escape test |z|^2 > maxsquarenorm: Z_0 to Z_(n+1), or to the first Z_m whose squared
    // modulus, in doubles, is greater than maxsquarenorm. stop (may be empty) is called every
    // stopInterval(bits) iterations and ends the computation when it returns true. Every
    // result but Complete leaves the orbit empty; TooLong is for more than maxiterations + 1
    // iterates (n > maxiterations without a search that ends sooner). n < 1 is
    // Complete with an empty orbit, as no iterate is counted then. With a search, each iterate
    // is given to it, and at the first whose disk holds 0 the computation ends with
    // PeriodFound, holding the orbit to that iterate. meter hears the share of the iterates
    // done at every call of stop.
    Result compute(mpfr_srcptr cx, mpfr_srcptr cy, long bits, int n, double maxsquarenorm,
                   const std::function<bool()>& stop, PeriodSearch* search = nullptr,
                   const PhaseMeter& meter = PhaseMeter());
    // The orbit of a nucleus of the period (Z_p about 0) for counts up to n: Z_0 to Z_p, or to
    // an earlier escape, as compute holds it. The counts follow it from Z_0 again at its end,
    // once a period, so that a minibrot's pixels need one period of it at any limit.
    Result computeCycle(mpfr_srcptr cx, mpfr_srcptr cy, long bits, int n, long period,
                        double maxsquarenorm, const std::function<bool()>& stop,
                        const PhaseMeter& meter = PhaseMeter());

    // The most bytes the iterates may take; a longer orbit is OutOfMemory, as one that the
    // allocator refuses. Tests set less to see a drawing without the memory.
    void limitStorage(std::size_t bytes) { maxbytes = bytes; }

    int iterations() const { return n; }
    double maxSquareNorm() const { return maxsquarenorm; }
    // The iterates held, Z_0 to Z_(length() - 1).
    long length() const { return (long)z.size() / 2; }
    // Z_m as the pair data()[2m], data()[2m + 1].
    const double* data() const { return z.data(); }

private:
    Result run(mpfr_srcptr cx, mpfr_srcptr cy, long bits, int n, long last, double maxsquarenorm,
               const std::function<bool()>& stop, PeriodSearch* search, const PhaseMeter& meter);

    std::vector<double> z;
    int n = 0;
    double maxsquarenorm = 0;
    std::size_t maxbytes = SIZE_MAX;
};

#endif
