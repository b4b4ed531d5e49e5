// A register of two doubles for the kernels' lane templates, in SSE2 alone, which every x86-64
// processor has.
#ifndef LANESSSE2_H
#define LANESSSE2_H

#include <immintrin.h>

struct Sse2 {
    static constexpr int width = 2;
    using D = __m128d;
    using K = __m128i;
    using Index = __m128i;

    static D set(double x) { return _mm_set1_pd(x); }
    static D load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, D a) { _mm_storeu_pd(p, a); }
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
    // One more in the lanes of mask, whose lanes are all ones or all zeros: minus -1.
    static K countWhere(K k, D mask) { return _mm_sub_epi64(k, _mm_castpd_si128(mask)); }
    // Equal or unordered: SSE2 has no unordered equal, and "not less either way" is that.
    static D equalOrNan(D a, D b) { return _mm_and_pd(_mm_cmpnlt_pd(a, b), _mm_cmpnlt_pd(b, a)); }
};

#endif
