// The perturbed escape counts: the scalar loop, and the lanes of one pixel column in SSE2 or
// AVX2 registers.
#include "pictures/PerturbationKernel.h"

#include "pictures/FlushDenormals.h"
#include "pictures/PerturbationLanes.h"
#include "pictures/PerturbationLoop.h"

#include <algorithm>
#include <immintrin.h>

namespace {

perturbation::Reference reference(const ReferenceOrbit& orbit, const BlaTable* steps)
{
    return {orbit.data(), orbit.length() - 1, orbit.iterations(), orbit.maxSquareNorm(),
            steps && steps->levelCount() > 0 ? steps : nullptr};
}

// The loops of perturbation::count, never inlined, so that no operation of theirs can be moved
// across the change of the floating-point mode.
template <class Real>
__attribute__((noinline)) int flushedCount(const ReferenceOrbit& orbit, const BlaTable* steps,
                                           const Real& dcx, const Real& dcy)
{
    if (orbit.iterations() < 1 || orbit.length() < 2)
        return 0;
    return perturbation::count(reference(orbit, steps), dcx, dcy);
}

__attribute__((noinline)) void flushedColumn(const ReferenceOrbit& orbit, const BlaTable* steps,
                                             double dcx, const double* dcy, int points, int* counts)
{
    if (orbit.iterations() < 1 || orbit.length() < 2) {
        std::fill(counts, counts + points, 0);
        return;
    }
    const perturbation::Reference ref = reference(orbit, steps);
    for (int j = 0; j < points; ++j)
        counts[j] = perturbation::count(ref, dcx, dcy[j]);
}

}  // namespace

int PerturbationKernel::scalarCount(const ReferenceOrbit& orbit, double dcx, double dcy)
{
    return count(orbit, dcx, dcy, nullptr);
}

int PerturbationKernel::count(const ReferenceOrbit& orbit, double dcx, double dcy,
                              const BlaTable* steps)
{
    FlushDenormals flush;
    return flushedCount(orbit, steps, dcx, dcy);
}

int PerturbationKernel::count(const ReferenceOrbit& orbit, const ExtendedDouble& dcx,
                              const ExtendedDouble& dcy, const BlaTable* steps)
{
    FlushDenormals flush;
    return flushedCount(orbit, steps, dcx, dcy);
}

void PerturbationKernel::stepColumnCounts(const ReferenceOrbit& orbit, double dcx,
                                          const double* dcy, int points, int* counts,
                                          const BlaTable* steps)
{
    FlushDenormals flush;
    flushedColumn(orbit, steps, dcx, dcy, points, counts);
}

namespace {

// Two doubles a register, in SSE2 alone, which every x86-64 processor has.
struct Sse2 {
    static constexpr int width = 2;
    using D = __m128d;
    using K = __m128i;
    using Index = __m128i;

    static D set(double x) { return _mm_set1_pd(x); }
    static D load(const double* p) { return _mm_loadu_pd(p); }
    static D zero() { return _mm_setzero_pd(); }
    static D ones() { return _mm_castsi128_pd(_mm_set1_epi64x(-1)); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D bitAnd(D a, D b) { return _mm_and_pd(a, b); }
    static D bitOr(D a, D b) { return _mm_or_pd(a, b); }
    // Not a, and b.
    static D andnot(D a, D b) { return _mm_andnot_pd(a, b); }
    // b in the lanes of mask, a in the others.
    static D blend(D a, D b, D mask)
    {
        return _mm_or_pd(_mm_and_pd(mask, b), _mm_andnot_pd(mask, a));
    }
    // Ordered compares: false with a NaN.
    static D less(D a, D b) { return _mm_cmplt_pd(a, b); }
    static D greater(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static int movemask(D a) { return _mm_movemask_pd(a); }

    static Index setIndex(long m) { return _mm_set1_epi64x(m); }
    static Index nextIndex(Index m) { return _mm_add_epi64(m, _mm_set1_epi64x(1)); }
    static Index clearIndex(Index m, D mask) { return _mm_andnot_si128(_mm_castpd_si128(mask), m); }
    // SSE2 compares 32 bits at most: a lane is equal where both its halves are.
    static D indexIs(Index m, long last)
    {
        const __m128i halves = _mm_cmpeq_epi32(m, _mm_set1_epi64x(last));
        return _mm_castsi128_pd(
            _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    // out aligned to 16 bytes.
    static void storeIndex(long long* out, Index m) { _mm_store_si128((__m128i*)out, m); }
    static void loadOrbit(const double* Z, Index m, D& Zr, D& Zi)
    {
        alignas(16) long long pair[2];
        _mm_store_si128((__m128i*)pair, _mm_add_epi64(m, m));
        const D p0 = _mm_loadu_pd(Z + pair[0]), p1 = _mm_loadu_pd(Z + pair[1]);
        Zr = _mm_unpacklo_pd(p0, p1);
        Zi = _mm_unpackhi_pd(p0, p1);
    }

    static K setCount(int n) { return _mm_set1_epi64x(n); }
    // j in the lanes of mask, k in the others.
    static K setCountWhere(K k, D mask, int j)
    {
        const __m128i m = _mm_castpd_si128(mask);
        return _mm_or_si128(_mm_and_si128(m, _mm_set1_epi64x(j)), _mm_andnot_si128(m, k));
    }
    // out aligned to 16 bytes.
    static void storeCount(long long* out, K k) { _mm_store_si128((__m128i*)out, k); }
};

// Points one call of sse2LaneCounts takes.
constexpr int sse2points = 2 * Sse2::width;
static_assert(sse2points <= PerturbationKernel::maxgroup &&
                  avx2points <= PerturbationKernel::maxgroup,
              "a call's points fit a group");

__attribute__((noinline)) void sse2LaneCounts(const double* Z, long last, int n,
                                              double maxsquarenorm, double dcx, const double* dcy,
                                              int* counts)
{
    lanes::counts<Sse2>(Z, last, n, maxsquarenorm, dcx, dcy, counts);
}

}  // namespace

void PerturbationKernel::columnCounts(const ReferenceOrbit& orbit, double dcx, const double* dcy,
                                      int count, int* counts, KernelPath path)
{
    const int n = orbit.iterations();
    const long last = orbit.length() - 1;
    const KernelPath p = resolvePath(path);
    if (p == KernelPath::Scalar || n < 1 || last < 1) {
        for (int j = 0; j < count; ++j)
            counts[j] = scalarCount(orbit, dcx, dcy[j]);
        return;
    }
    const int group = p == KernelPath::Avx2 ? avx2points : sse2points;
    FlushDenormals flush;
    for (int done = 0; done < count; done += group) {
        int m = std::min(count - done, group);
        // A short group repeats its last point in the spare lanes: they end with it and so
        // never keep the loop going longer than the real points need.
        double points[maxgroup];
        int lanecounts[maxgroup];
        for (int j = 0; j < group; ++j)
            points[j] = dcy[done + (j < m ? j : m - 1)];
        if (p == KernelPath::Avx2)
            avx2LaneCounts(orbit.data(), last, n, orbit.maxSquareNorm(), dcx, points, lanecounts);
        else
            sse2LaneCounts(orbit.data(), last, n, orbit.maxSquareNorm(), dcx, points, lanecounts);
        for (int j = 0; j < m; ++j)
            counts[done + j] = lanecounts[j];
    }
}
