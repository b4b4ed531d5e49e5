// Escape counts of the Mandelbrot iteration: the reference loop, and the same loop in SSE2 and
// AVX2 registers over consecutive points of one pixel column (EscapeLanes.h), each with or
// without the stop at an orbit that comes back.
#include "pictures/MandelbrotKernel.h"

#include "pictures/EscapeLanes.h"
#include "pictures/LanesSse2.h"

int MandelbrotKernel::scalarCount(double cx, double cy, int n, double maxsquarenorm,
                                  double* norm)
{
    if (n < 1)
        return 0;
    double zr = cx, zi = cy;
    int k = 0;
    for (;;) {
        double nzr = zr * zr - zi * zi + cx;
        double nzi = 2 * zr * zi + cy;
        zr = nzr;
        zi = nzi;
        // A NaN compares false and so never escapes.
        if (zr * zr + zi * zi > maxsquarenorm) {
            if (norm)
                *norm = zr * zr + zi * zi;
            break;
        }
        ++k;
        if (k >= n)
            break;
    }
    return k;
}

// Why an orbit that comes back stays for ever: the next iterate depends on nothing but z (and
// the fixed c), so an iterate equal to an earlier one repeats the stretch between them without
// end, and every iterate of that stretch has already stayed. Parts are compared with ==, which
// also takes 0 and -0 as equal: the two differ only in the sign of zero parts of the later
// iterates, and the squares that decide the escape are the same. A NaN part makes every later
// iterate NaN, whose norm never escapes, so it counts as coming back too. Brent's schedule
// saves the iterate at every power-of-two count; every fourth iterate is compared with it, which
// keeps the compares off most iterations (near the boundary orbits take thousands of iterates to
// come back, if they do) and finds a cycle of length p within 4p iterates of the first save
// that lies on the cycle at a count of at least 4p.
namespace {

bool sameOrNan(double part, double saved)
{
    return part == saved || part != part;
}

}  // namespace

int MandelbrotKernel::scalarCycleCount(double cx, double cy, int n, double maxsquarenorm,
                                       double* norm)
{
    if (n < 1)
        return 0;
    double zr = cx, zi = cy;
    double sr = zr, si = zi;  // the saved iterate
    int k = 0;
    for (;;) {
        double nzr = zr * zr - zi * zi + cx;
        double nzi = 2 * zr * zi + cy;
        zr = nzr;
        zi = nzi;
        // The escape decides first: an iterate that escapes has not come back.
        if (zr * zr + zi * zi > maxsquarenorm) {
            if (norm)
                *norm = zr * zr + zi * zi;
            break;
        }
        ++k;
        if (k >= n)
            break;
        if ((k & 3) == 0 && sameOrNan(zr, sr) && sameOrNan(zi, si))
            return n;
        if ((k & (k - 1)) == 0) {
            sr = zr;
            si = zi;
        }
    }
    return k;
}

// The vector paths are EscapeLanes.h's template, in SSE2 here and in AVX2 in
// EscapeLanesAvx2.cpp.
namespace {

const int sse2group = 2 * Sse2::width;
const int avx2group = avx2escapepoints;
static_assert(sse2group <= MandelbrotKernel::maxgroup && avx2group <= MandelbrotKernel::maxgroup,
              "a call's points fit a group");

template <bool cyclestop>
__attribute__((noinline)) void sse2Counts(double cx, const double* cy, int n,
                                          double maxsquarenorm, int* counts, double* norms)
{
    lanes::escapeCountsFor<Sse2, cyclestop>(cx, cy, n, maxsquarenorm, counts, norms);
}

}  // namespace

int MandelbrotKernel::groupSize(KernelPath path)
{
    switch (resolvePath(path)) {
    case KernelPath::Scalar:
        return 1;
    case KernelPath::Sse2:
        return sse2group;
    default:
        return avx2group;
    }
}

void MandelbrotKernel::columnCounts(KernelPath path, Loop loop, double cx, const double* cy,
                                    int count, int n, double maxsquarenorm, int* counts,
                                    double* norms)
{
    const KernelPath p = resolvePath(path);
    const bool cyclestop = loop == Loop::CycleStop;
    if (p == KernelPath::Scalar) {
        for (int j = 0; j < count; ++j) {
            double* norm = norms ? norms + j : nullptr;
            counts[j] = cyclestop ? scalarCycleCount(cx, cy[j], n, maxsquarenorm, norm)
                                  : scalarCount(cx, cy[j], n, maxsquarenorm, norm);
        }
        return;
    }
    void (*kernel)(double, const double*, int, double, int*, double*);
    if (p == KernelPath::Avx2)
        kernel = cyclestop ? avx2CycleStopCounts : avx2EscapeCounts;
    else
        kernel = cyclestop ? sse2Counts<true> : sse2Counts<false>;
    const int group = p == KernelPath::Avx2 ? avx2group : sse2group;
    for (int done = 0; done < count; done += group) {
        int m = count - done < group ? count - done : group;
        if (m == group) {
            kernel(cx, cy + done, n, maxsquarenorm, counts + done,
                   norms ? norms + done : nullptr);
            continue;
        }
        // A short group repeats its last point in the spare lanes: they end with it and so
        // never keep the loop going longer than the real points need.
        double padded[maxgroup];
        int lanecounts[maxgroup];
        double lanenorms[maxgroup];
        for (int j = 0; j < group; ++j)
            padded[j] = cy[done + (j < m ? j : m - 1)];
        kernel(cx, padded, n, maxsquarenorm, lanecounts, norms ? lanenorms : nullptr);
        for (int j = 0; j < m; ++j) {
            counts[done + j] = lanecounts[j];
            if (norms)
                norms[done + j] = lanenorms[j];
        }
    }
}
