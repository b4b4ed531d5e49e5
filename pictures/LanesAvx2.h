// A register of four doubles for the kernels' lane templates: only files built with -mavx2
// include it (CMakeLists.txt), so that no copy of its functions reaches a processor without AVX2.
#ifndef LANESAVX2_H
#define LANESAVX2_H

#include <immintrin.h>

struct Avx2 {
    static constexpr int width = 4;
    using D = __m256d;
    using K = __m256i;
    using Index = __m256i;

    static D set(double x) { return _mm256_set1_pd(x); }
    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D a) { _mm256_storeu_pd(p, a); }
    static D zero() { return _mm256_setzero_pd(); }
    static D ones() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D bitAnd(D a, D b) { return _mm256_and_pd(a, b); }
    static D bitOr(D a, D b) { return _mm256_or_pd(a, b); }
    // Not a, and b.
    static D andnot(D a, D b) { return _mm256_andnot_pd(a, b); }
    // b in the lanes of mask, a in the others.
    static D blend(D a, D b, D mask) { return _mm256_blendv_pd(a, b, mask); }
    // Ordered compares: false with a NaN.
    static D less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static D greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static int movemask(D a) { return _mm256_movemask_pd(a); }

    static Index setIndex(long m) { return _mm256_set1_epi64x(m); }
    static Index nextIndex(Index m) { return _mm256_add_epi64(m, _mm256_set1_epi64x(1)); }
    static Index clearIndex(Index m, D mask)
    {
        return _mm256_andnot_si256(_mm256_castpd_si256(mask), m);
    }
    static D indexIs(Index m, long last)
    {
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(m, _mm256_set1_epi64x(last)));
    }
    // out aligned to 32 bytes.
    static void storeIndex(long long* out, Index m) { _mm256_store_si256((__m256i*)out, m); }
    // Each entry is a (re, im) pair: lanes 0 and 2 in one register, 1 and 3 in the other, then
    // the real and the imaginary parts apart. Faster than two gathers.
    static void loadOrbit(const double* Z, Index m, D& Zr, D& Zi)
    {
        alignas(32) long long pair[4];
        _mm256_store_si256((__m256i*)pair, _mm256_add_epi64(m, m));
        const D even = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(Z + pair[0])),
                                            _mm_loadu_pd(Z + pair[2]), 1);
        const D odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(Z + pair[1])),
                                           _mm_loadu_pd(Z + pair[3]), 1);
        Zr = _mm256_unpacklo_pd(even, odd);
        Zi = _mm256_unpackhi_pd(even, odd);
    }

    static K setCount(int n) { return _mm256_set1_epi64x(n); }
    // j in the lanes of mask, k in the others.
    static K setCountWhere(K k, D mask, int j)
    {
        return _mm256_castpd_si256(_mm256_blendv_pd(
            _mm256_castsi256_pd(k), _mm256_castsi256_pd(_mm256_set1_epi64x(j)), mask));
    }
    // out aligned to 32 bytes.
    static void storeCount(long long* out, K k) { _mm256_store_si256((__m256i*)out, k); }
    // One more in the lanes of mask, whose lanes are all ones or all zeros: minus -1.
    static K countWhere(K k, D mask) { return _mm256_sub_epi64(k, _mm256_castpd_si256(mask)); }
    static D equalOrNan(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_UQ); }
};

#endif
