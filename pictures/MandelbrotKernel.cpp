// Escape counts of the Mandelbrot iteration: the reference loop, and the same loop in SSE2 and
// AVX2 registers over consecutive points of one pixel column.
#include "pictures/MandelbrotKernel.h"

#include <immintrin.h>

MandelbrotKernel::Path MandelbrotKernel::path = MandelbrotKernel::Automatic;

int MandelbrotKernel::scalarCount(double cx, double cy, int n, double maxsquarenorm)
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
        if (zr * zr + zi * zi > maxsquarenorm)
            break;
        ++k;
        if (k >= n)
            break;
    }
    return k;
}

// The vector paths run the scalar loop's operations in its order, one multiply or add per
// instruction (no fused multiply-add, which would round differently), so every lane gets the
// scalar count bit for bit. The squares of z that decide the escape are the ones the next
// iterate starts from, so they are kept rather than recomputed. Lanes that escaped go on
// iterating but stop counting; the loop ends when no lane is left. Two registers run side by
// side so that one register's multiplies fill the other's latency.
namespace {

const int sse2group = 4;  // two registers of two doubles
const int avx2group = 8;  // two registers of four doubles

void sse2Counts(double cx, const double* cy, int n, double maxsquarenorm, int* counts)
{
    const __m128d vcx = _mm_set1_pd(cx);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d limit = _mm_set1_pd(maxsquarenorm);
    const __m128d cya = _mm_loadu_pd(cy), cyb = _mm_loadu_pd(cy + 2);
    __m128d ra = vcx, ia = cya, rb = vcx, ib = cyb;
    __m128d rra = _mm_mul_pd(ra, ra), iia = _mm_mul_pd(ia, ia);
    __m128d rrb = _mm_mul_pd(rb, rb), iib = _mm_mul_pd(ib, ib);
    __m128d livea = _mm_castsi128_pd(_mm_set1_epi64x(-1)), liveb = livea;
    __m128i ka = _mm_setzero_si128(), kb = ka;
    for (int j = 0; j < n; ++j) {
        __m128d nra = _mm_add_pd(_mm_sub_pd(rra, iia), vcx);
        __m128d nrb = _mm_add_pd(_mm_sub_pd(rrb, iib), vcx);
        ia = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, ra), ia), cya);
        ib = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, rb), ib), cyb);
        ra = nra;
        rb = nrb;
        rra = _mm_mul_pd(ra, ra);
        iia = _mm_mul_pd(ia, ia);
        rrb = _mm_mul_pd(rb, rb);
        iib = _mm_mul_pd(ib, ib);
        // Ordered compare: a NaN norm is not greater, so its lane lives on like the scalar one.
        livea = _mm_andnot_pd(_mm_cmpgt_pd(_mm_add_pd(rra, iia), limit), livea);
        liveb = _mm_andnot_pd(_mm_cmpgt_pd(_mm_add_pd(rrb, iib), limit), liveb);
        if (_mm_movemask_pd(_mm_or_pd(livea, liveb)) == 0)
            break;
        // A live lane's mask is -1: subtracting it counts one more iterate.
        ka = _mm_sub_epi64(ka, _mm_castpd_si128(livea));
        kb = _mm_sub_epi64(kb, _mm_castpd_si128(liveb));
    }
    long long k[sse2group];
    _mm_storeu_si128((__m128i*)k, ka);
    _mm_storeu_si128((__m128i*)(k + 2), kb);
    for (int j = 0; j < sse2group; ++j)
        counts[j] = (int)k[j];
}

// AVX2 without FMA: the target adds the 256-bit integer subtract, and contraction stays off.
__attribute__((target("avx2")))
void avx2Counts(double cx, const double* cy, int n, double maxsquarenorm, int* counts)
{
    const __m256d vcx = _mm256_set1_pd(cx);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d limit = _mm256_set1_pd(maxsquarenorm);
    const __m256d cya = _mm256_loadu_pd(cy), cyb = _mm256_loadu_pd(cy + 4);
    __m256d ra = vcx, ia = cya, rb = vcx, ib = cyb;
    __m256d rra = _mm256_mul_pd(ra, ra), iia = _mm256_mul_pd(ia, ia);
    __m256d rrb = _mm256_mul_pd(rb, rb), iib = _mm256_mul_pd(ib, ib);
    __m256d livea = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), liveb = livea;
    __m256i ka = _mm256_setzero_si256(), kb = ka;
    for (int j = 0; j < n; ++j) {
        __m256d nra = _mm256_add_pd(_mm256_sub_pd(rra, iia), vcx);
        __m256d nrb = _mm256_add_pd(_mm256_sub_pd(rrb, iib), vcx);
        ia = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(two, ra), ia), cya);
        ib = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(two, rb), ib), cyb);
        ra = nra;
        rb = nrb;
        rra = _mm256_mul_pd(ra, ra);
        iia = _mm256_mul_pd(ia, ia);
        rrb = _mm256_mul_pd(rb, rb);
        iib = _mm256_mul_pd(ib, ib);
        livea = _mm256_andnot_pd(_mm256_cmp_pd(_mm256_add_pd(rra, iia), limit, _CMP_GT_OQ), livea);
        liveb = _mm256_andnot_pd(_mm256_cmp_pd(_mm256_add_pd(rrb, iib), limit, _CMP_GT_OQ), liveb);
        if (_mm256_movemask_pd(_mm256_or_pd(livea, liveb)) == 0)
            break;
        ka = _mm256_sub_epi64(ka, _mm256_castpd_si256(livea));
        kb = _mm256_sub_epi64(kb, _mm256_castpd_si256(liveb));
    }
    long long k[avx2group];
    _mm256_storeu_si256((__m256i*)k, ka);
    _mm256_storeu_si256((__m256i*)(k + 4), kb);
    for (int j = 0; j < avx2group; ++j)
        counts[j] = (int)k[j];
}

bool cpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

bool MandelbrotKernel::hasAvx2()
{
    static const bool has = cpuHasAvx2();
    return has;
}

MandelbrotKernel::Path MandelbrotKernel::activePath(Path path)
{
    switch (path) {
    case Scalar:
        return Scalar;
    case Sse2:
        return Sse2;
    default:
        return hasAvx2() ? Avx2 : Sse2;
    }
}

int MandelbrotKernel::groupSize(Path path)
{
    switch (activePath(path)) {
    case Scalar:
        return 1;
    case Sse2:
        return sse2group;
    default:
        return avx2group;
    }
}

void MandelbrotKernel::columnCounts(Path path, double cx, const double* cy, int count, int n,
                                    double maxsquarenorm, int* counts)
{
    Path p = activePath(path);
    if (p == Scalar) {
        for (int j = 0; j < count; ++j)
            counts[j] = scalarCount(cx, cy[j], n, maxsquarenorm);
        return;
    }
    int group = p == Avx2 ? avx2group : sse2group;
    for (int done = 0; done < count; done += group) {
        int m = count - done < group ? count - done : group;
        // A short group repeats its last point in the spare lanes: they end with it and so
        // never keep the loop going longer than the real points need.
        double lanes[maxgroup];
        int lanecounts[maxgroup];
        for (int j = 0; j < group; ++j)
            lanes[j] = cy[done + (j < m ? j : m - 1)];
        if (p == Avx2)
            avx2Counts(cx, lanes, n, maxsquarenorm, lanecounts);
        else
            sse2Counts(cx, lanes, n, maxsquarenorm, lanecounts);
        for (int j = 0; j < m; ++j)
            counts[done + j] = lanecounts[j];
    }
}
