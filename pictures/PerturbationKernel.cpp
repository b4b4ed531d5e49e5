// The perturbed escape counts: the scalar loop, and the same loop in SSE2 and AVX2 registers
// over consecutive points of one pixel column.
#include "pictures/PerturbationKernel.h"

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

// The vector paths run the scalar loop's operations in its order, one multiply or add per
// instruction (no fused multiply-add), so every lane gets the scalar count bit for bit; 2 Z is
// Z * 2, the same double as Z + Z, so that the multipliers share the adders' work. Each lane
// keeps its own orbit index, as lanes rebase at different iterates; the orbit value at the index
// is carried from one iteration to the next, and a rebased lane's is Z_0 = 0. Lanes that escaped
// go on iterating, their count taken when they escaped; the loop ends when no lane is left. Two
// registers run side by side so that one register's operations fill the other's latency.
namespace {

const int sse2group = 4;  // two registers of two doubles
const int avx2group = 8;  // two registers of four doubles

// Plain members only, no arrays, so that the compiler keeps all of them in registers.
struct Sse2Lanes {
    __m128d dr, di;  // dz
    __m128d Zr, Zi;  // the orbit at each lane's index
    __m128d live;
    __m128i k;       // the counts: n, or the iteration a lane escaped at
    int livebits;
    long m0, m1;     // each lane's orbit index
};

// Rebases the lanes of bits: dz = z, index 0, orbit value 0.
inline void sse2Rebase(Sse2Lanes& s, int bits, __m128d zr, __m128d zi)
{
    __m128d mask = _mm_castsi128_pd(_mm_set_epi64x(bits & 2 ? -1 : 0, bits & 1 ? -1 : 0));
    s.dr = _mm_or_pd(_mm_and_pd(mask, zr), _mm_andnot_pd(mask, s.dr));
    s.di = _mm_or_pd(_mm_and_pd(mask, zi), _mm_andnot_pd(mask, s.di));
    s.Zr = _mm_andnot_pd(mask, s.Zr);
    s.Zi = _mm_andnot_pd(mask, s.Zi);
    if (bits & 1)
        s.m0 = 0;
    if (bits & 2)
        s.m1 = 0;
}

// The rebase test of the scalar loop's head, on z and the dz it came from.
inline void sse2Check(Sse2Lanes& s, long last, __m128d zr, __m128d zi, __m128d norm)
{
    __m128d dnorm = _mm_add_pd(_mm_mul_pd(s.dr, s.dr), _mm_mul_pd(s.di, s.di));
    int bits = _mm_movemask_pd(_mm_cmplt_pd(norm, dnorm));
    bits |= (s.m0 == last ? 1 : 0) | (s.m1 == last ? 2 : 0);
    if (__builtin_expect(bits != 0, 0))
        sse2Rebase(s, bits, zr, zi);
}

inline void sse2Start(Sse2Lanes& s, const double* Z, long last, int n, double dcx,
                      const double* dcy)
{
    s.dr = _mm_set1_pd(dcx);
    s.di = _mm_loadu_pd(dcy);
    s.Zr = _mm_set1_pd(Z[2]);
    s.Zi = _mm_set1_pd(Z[3]);
    s.live = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    s.livebits = 3;
    s.k = _mm_set1_epi64x(n);
    s.m0 = s.m1 = 1;
    __m128d zr = _mm_add_pd(s.Zr, s.dr), zi = _mm_add_pd(s.Zi, s.di);
    sse2Check(s, last, zr, zi, _mm_add_pd(_mm_mul_pd(zr, zr), _mm_mul_pd(zi, zi)));
}

// Iterate j + 2 of the points, then the rebase test for the next.
inline void sse2Step(Sse2Lanes& s, const double* Z, long last, int j, __m128d dcr, __m128d dci,
                     __m128d limit, __m128d two)
{
    __m128d tr = _mm_add_pd(_mm_mul_pd(s.Zr, two), s.dr);
    __m128d ti = _mm_add_pd(_mm_mul_pd(s.Zi, two), s.di);
    __m128d nr = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(tr, s.dr), _mm_mul_pd(ti, s.di)), dcr);
    __m128d ni = _mm_add_pd(_mm_add_pd(_mm_mul_pd(tr, s.di), _mm_mul_pd(ti, s.dr)), dci);
    s.dr = nr;
    s.di = ni;
    ++s.m0;
    ++s.m1;
    __m128d p0 = _mm_loadu_pd(Z + 2 * s.m0), p1 = _mm_loadu_pd(Z + 2 * s.m1);
    s.Zr = _mm_unpacklo_pd(p0, p1);
    s.Zi = _mm_unpackhi_pd(p0, p1);
    __m128d zr = _mm_add_pd(s.Zr, s.dr), zi = _mm_add_pd(s.Zi, s.di);
    __m128d norm = _mm_add_pd(_mm_mul_pd(zr, zr), _mm_mul_pd(zi, zi));
    // Ordered compare: a NaN norm is not greater, so its lane lives on like the scalar one.
    __m128d live = _mm_andnot_pd(_mm_cmpgt_pd(norm, limit), s.live);
    int bits = _mm_movemask_pd(live);
    if (__builtin_expect(bits != s.livebits, 0)) {
        __m128i died = _mm_castpd_si128(_mm_andnot_pd(live, s.live));
        s.k = _mm_or_si128(_mm_and_si128(died, _mm_set1_epi64x(j)), _mm_andnot_si128(died, s.k));
        s.live = live;
        s.livebits = bits;
    }
    sse2Check(s, last, zr, zi, norm);
}

__attribute__((noinline)) void sse2Counts(const double* Z, long last, int n, double maxsquarenorm,
                                          double dcx, const double* dcy, int* counts)
{
    const __m128d dcr = _mm_set1_pd(dcx), limit = _mm_set1_pd(maxsquarenorm);
    const __m128d dcia = _mm_loadu_pd(dcy), dcib = _mm_loadu_pd(dcy + 2);
    __m128d two = _mm_set1_pd(2.0);
    // Hidden from the compiler, which would otherwise double by adding again.
    asm("" : "+x"(two));
    Sse2Lanes a, b;
    sse2Start(a, Z, last, n, dcx, dcy);
    sse2Start(b, Z, last, n, dcx, dcy + 2);
    for (int j = 0; j < n && (a.livebits | b.livebits); ++j) {
        sse2Step(a, Z, last, j, dcr, dcia, limit, two);
        sse2Step(b, Z, last, j, dcr, dcib, limit, two);
    }
    long long k[sse2group];
    _mm_storeu_si128((__m128i*)k, a.k);
    _mm_storeu_si128((__m128i*)(k + 2), b.k);
    for (int j = 0; j < sse2group; ++j)
        counts[j] = (int)k[j];
}

// While every live lane of a register has the same orbit index (no lane has rebased apart
// from the others, the rule at depth) the register reads the orbit once for all its lanes;
// otherwise each lane reads its own. Lanes that escaped follow along.
struct Avx2Lanes {
    __m256d dr, di;
    __m256d Zr, Zi;
    __m256d live;
    __m256i k;
    __m256i m;    // each lane's orbit index while apart
    long shared;  // every lane's index while together
    bool together;
    int livebits;
};

__attribute__((target("avx2"))) inline void avx2Rebase(Avx2Lanes& s, __m256d mask, __m256d zr,
                                                        __m256d zi)
{
    s.dr = _mm256_blendv_pd(s.dr, zr, mask);
    s.di = _mm256_blendv_pd(s.di, zi, mask);
    s.Zr = _mm256_andnot_pd(mask, s.Zr);
    s.Zi = _mm256_andnot_pd(mask, s.Zi);
    s.m = _mm256_andnot_si256(_mm256_castpd_si256(mask), s.m);
}

// Back together when every live lane has the same index again.
__attribute__((target("avx2"))) inline void avx2Regroup(Avx2Lanes& s)
{
    alignas(32) long long m[4];
    _mm256_store_si256((__m256i*)m, s.m);
    long index = -1;
    for (int j = 0; j < 4; ++j)
        if (s.livebits & (1 << j)) {
            if (index >= 0 && m[j] != index)
                return;
            index = m[j];
        }
    if (index < 0)
        return;
    s.shared = index;
    s.together = true;
}

__attribute__((target("avx2"))) inline void avx2Check(Avx2Lanes& s, long last, __m256d zr,
                                                       __m256d zi, __m256d norm)
{
    __m256d dnorm = _mm256_add_pd(_mm256_mul_pd(s.dr, s.dr), _mm256_mul_pd(s.di, s.di));
    __m256d glitch = _mm256_and_pd(_mm256_cmp_pd(norm, dnorm, _CMP_LT_OQ), s.live);
    if (__builtin_expect(s.together, 1)) {
        int bits = _mm256_movemask_pd(glitch);
        if (__builtin_expect(s.shared == last || bits == s.livebits, 0)) {
            // All together: escaped lanes may rebase with the live ones.
            s.dr = zr;
            s.di = zi;
            s.Zr = _mm256_setzero_pd();
            s.Zi = _mm256_setzero_pd();
            s.shared = 0;
        } else if (__builtin_expect(bits != 0, 0)) {
            s.m = _mm256_set1_epi64x(s.shared);
            avx2Rebase(s, glitch, zr, zi);
            s.together = false;
        }
    } else {
        __m256d end = _mm256_castsi256_pd(_mm256_cmpeq_epi64(s.m, _mm256_set1_epi64x(last)));
        __m256d rebase = _mm256_or_pd(glitch, end);
        if (_mm256_movemask_pd(rebase)) {
            avx2Rebase(s, rebase, zr, zi);
            avx2Regroup(s);
        }
    }
}

__attribute__((target("avx2"))) inline void avx2Start(Avx2Lanes& s, const double* Z, long last,
                                                       int n, double dcx, const double* dcy)
{
    s.dr = _mm256_set1_pd(dcx);
    s.di = _mm256_loadu_pd(dcy);
    s.Zr = _mm256_set1_pd(Z[2]);
    s.Zi = _mm256_set1_pd(Z[3]);
    s.live = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    s.livebits = 15;
    s.m = _mm256_set1_epi64x(1);
    s.shared = 1;
    s.together = true;
    s.k = _mm256_set1_epi64x(n);
    __m256d zr = _mm256_add_pd(s.Zr, s.dr), zi = _mm256_add_pd(s.Zi, s.di);
    avx2Check(s, last, zr, zi, _mm256_add_pd(_mm256_mul_pd(zr, zr), _mm256_mul_pd(zi, zi)));
}

__attribute__((target("avx2"))) inline void avx2Step(Avx2Lanes& s, const double* Z, long last,
                                                      int j, __m256d dcr, __m256d dci,
                                                      __m256d limit, __m256d two)
{
    __m256d tr = _mm256_add_pd(_mm256_mul_pd(s.Zr, two), s.dr);
    __m256d ti = _mm256_add_pd(_mm256_mul_pd(s.Zi, two), s.di);
    __m256d nr = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(tr, s.dr), _mm256_mul_pd(ti, s.di)), dcr);
    __m256d ni = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(tr, s.di), _mm256_mul_pd(ti, s.dr)), dci);
    s.dr = nr;
    s.di = ni;
    if (__builtin_expect(s.together, 1)) {
        ++s.shared;
        s.Zr = _mm256_broadcast_sd(Z + 2 * s.shared);
        s.Zi = _mm256_broadcast_sd(Z + 2 * s.shared + 1);
    } else {
        s.m = _mm256_add_epi64(s.m, _mm256_set1_epi64x(1));
        // Each entry is a (re, im) pair: lanes 0 and 2 in one register, 1 and 3 in the other,
        // then the real and the imaginary parts apart. Faster than two gathers.
        alignas(32) long long pair[4];
        _mm256_store_si256((__m256i*)pair, _mm256_add_epi64(s.m, s.m));
        __m256d even = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(Z + pair[0])),
                                            _mm_loadu_pd(Z + pair[2]), 1);
        __m256d odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(Z + pair[1])),
                                           _mm_loadu_pd(Z + pair[3]), 1);
        s.Zr = _mm256_unpacklo_pd(even, odd);
        s.Zi = _mm256_unpackhi_pd(even, odd);
    }
    __m256d zr = _mm256_add_pd(s.Zr, s.dr), zi = _mm256_add_pd(s.Zi, s.di);
    __m256d norm = _mm256_add_pd(_mm256_mul_pd(zr, zr), _mm256_mul_pd(zi, zi));
    __m256d live = _mm256_andnot_pd(_mm256_cmp_pd(norm, limit, _CMP_GT_OQ), s.live);
    int bits = _mm256_movemask_pd(live);
    if (__builtin_expect(bits != s.livebits, 0)) {
        __m256d died = _mm256_andnot_pd(live, s.live);
        s.k = _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(s.k), _mm256_castsi256_pd(_mm256_set1_epi64x(j)), died));
        s.live = live;
        s.livebits = bits;
    }
    avx2Check(s, last, zr, zi, norm);
}

__attribute__((target("avx2"), noinline)) void avx2Counts(const double* Z, long last, int n,
                                                           double maxsquarenorm, double dcx,
                                                           const double* dcy, int* counts)
{
    const __m256d dcr = _mm256_set1_pd(dcx), limit = _mm256_set1_pd(maxsquarenorm);
    const __m256d dcia = _mm256_loadu_pd(dcy), dcib = _mm256_loadu_pd(dcy + 4);
    __m256d two = _mm256_set1_pd(2.0);
    asm("" : "+x"(two));
    Avx2Lanes a, b;
    avx2Start(a, Z, last, n, dcx, dcy);
    avx2Start(b, Z, last, n, dcx, dcy + 4);
    for (int j = 0; j < n && (a.livebits | b.livebits); ++j) {
        avx2Step(a, Z, last, j, dcr, dcia, limit, two);
        avx2Step(b, Z, last, j, dcr, dcib, limit, two);
    }
    alignas(32) long long k[avx2group];
    _mm256_store_si256((__m256i*)k, a.k);
    _mm256_store_si256((__m256i*)(k + 4), b.k);
    for (int j = 0; j < avx2group; ++j)
        counts[j] = (int)k[j];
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
    const int group = p == KernelPath::Avx2 ? avx2group : sse2group;
    FlushDenormals flush;
    for (int done = 0; done < count; done += group) {
        int m = std::min(count - done, group);
        // A short group repeats its last point in the spare lanes: they end with it and so
        // never keep the loop going longer than the real points need.
        double lanes[maxgroup];
        int lanecounts[maxgroup];
        for (int j = 0; j < group; ++j)
            lanes[j] = dcy[done + (j < m ? j : m - 1)];
        if (p == KernelPath::Avx2)
            avx2Counts(orbit.data(), last, n, orbit.maxSquareNorm(), dcx, lanes, lanecounts);
        else
            sse2Counts(orbit.data(), last, n, orbit.maxSquareNorm(), dcx, lanes, lanecounts);
        for (int j = 0; j < m; ++j)
            counts[done + j] = lanecounts[j];
    }
}
