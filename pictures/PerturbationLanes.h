// The perturbation loop in vector registers, once for every register width: consecutive points
// of one pixel column side by side, each lane bit for bit the scalar loop.
#ifndef PERTURBATIONLANES_H
#define PERTURBATIONLANES_H

// This header includes nothing: PerturbationLanesAvx2.cpp compiles it for AVX2 alone, and no
// inline function of another header may be compiled for AVX2 there, where the linker could pick
// that copy for every caller.

// Points one call of avx2LaneCounts takes: two registers of four doubles.
constexpr int avx2points = 8;

// The counts of the avx2points points dcx + dcy[j] i in AVX2 registers, and with norms their
// escaping |z|^2, as PerturbationKernel::columnCounts gives them; only on a processor with AVX2,
// with subnormals flushed.
void avx2LaneCounts(const double* Z, long last, int n, double maxsquarenorm, double dcx,
                    const double* dcy, int* counts, double* norms);

// The lanes run the scalar loop's operations in its order, one multiply or add per instruction
// (no fused multiply-add), so every lane gets the scalar count bit for bit; 2 Z is Z * 2, the
// same double as Z + Z, so that the multipliers share the adders' work. Each lane keeps its own
// orbit index, as lanes rebase at different iterates; the orbit value at the index is carried
// from one iteration to the next, and a rebased lane's is Z_0 = 0. Lanes that escaped go on
// iterating, their count taken when they escaped; the loop ends when no lane is left. Two
// registers run side by side so that one register's operations fill the other's latency. With
// smooth, a lane's norm is taken with its count, when it escapes.
//
// While every live lane of a register has the same orbit index (no lane has rebased apart from
// the others, the rule at depth) the register reads the orbit once for all its lanes;
// otherwise each lane reads its own. Lanes that escaped follow along.
//
// V is a register width: V::width doubles in a V::D, the same number of 64-bit integers in a
// V::K (counts) and a V::Index (orbit indices), with the operations of LanesSse2.h and
// LanesAvx2.h.
namespace lanes {

// Plain members only, no arrays, so that the compiler keeps all of them in registers.
template <class V>
struct Lanes {
    typename V::D dr, di;  // dz
    typename V::D Zr, Zi;  // the orbit at each lane's index
    typename V::D live;
    typename V::D norm;   // with smooth, |z|^2 of the iterate a lane escaped at
    typename V::K k;      // the counts: n, or the iteration a lane escaped at
    typename V::Index m;  // each lane's orbit index while apart
    long shared;          // every lane's index while together
    bool together;
    int livebits;
};

// Rebases the lanes of mask: dz = z, index 0, orbit value 0.
template <class V>
__attribute__((always_inline)) inline void rebase(Lanes<V>& s, typename V::D mask,
                                                  typename V::D zr, typename V::D zi)
{
    s.dr = V::blend(s.dr, zr, mask);
    s.di = V::blend(s.di, zi, mask);
    s.Zr = V::andnot(mask, s.Zr);
    s.Zi = V::andnot(mask, s.Zi);
    s.m = V::clearIndex(s.m, mask);
}

// Back together when every live lane has the same index again.
template <class V>
__attribute__((always_inline)) inline void regroup(Lanes<V>& s)
{
    alignas(32) long long m[V::width];
    V::storeIndex(m, s.m);
    long index = -1;
    for (int j = 0; j < V::width; ++j)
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

// The rebase test of the scalar loop's head, on z and the dz it came from.
template <class V>
__attribute__((always_inline)) inline void check(Lanes<V>& s, long last, typename V::D zr,
                                                 typename V::D zi, typename V::D norm)
{
    using D = typename V::D;
    const D dnorm = V::add(V::mul(s.dr, s.dr), V::mul(s.di, s.di));
    const D glitch = V::bitAnd(V::less(norm, dnorm), s.live);
    if (__builtin_expect(s.together, 1)) {
        const int bits = V::movemask(glitch);
        if (__builtin_expect(s.shared == last || bits == s.livebits, 0)) {
            // All together: escaped lanes may rebase with the live ones.
            s.dr = zr;
            s.di = zi;
            s.Zr = V::zero();
            s.Zi = V::zero();
            s.shared = 0;
        } else if (__builtin_expect(bits != 0, 0)) {
            s.m = V::setIndex(s.shared);
            rebase(s, glitch, zr, zi);
            s.together = false;
        }
    } else {
        const D end = V::indexIs(s.m, last);
        const D again = V::bitOr(glitch, end);
        if (V::movemask(again)) {
            rebase(s, again, zr, zi);
            regroup(s);
        }
    }
}

template <class V>
__attribute__((always_inline)) inline void start(Lanes<V>& s, const double* Z, long last, int n,
                                                 double dcx, const double* dcy)
{
    using D = typename V::D;
    s.dr = V::set(dcx);
    s.di = V::load(dcy);
    s.Zr = V::set(Z[2]);
    s.Zi = V::set(Z[3]);
    s.live = V::ones();
    s.norm = V::zero();
    s.livebits = (1 << V::width) - 1;
    s.m = V::setIndex(1);
    s.shared = 1;
    s.together = true;
    s.k = V::setCount(n);
    const D zr = V::add(s.Zr, s.dr), zi = V::add(s.Zi, s.di);
    check(s, last, zr, zi, V::add(V::mul(zr, zr), V::mul(zi, zi)));
}

// Iterate j + 2 of the points, then the rebase test for the next.
template <class V, bool smooth>
__attribute__((always_inline)) inline void step(Lanes<V>& s, const double* Z, long last, int j,
                                                typename V::D dcr, typename V::D dci,
                                                typename V::D limit, typename V::D two)
{
    using D = typename V::D;
    const D tr = V::add(V::mul(s.Zr, two), s.dr);
    const D ti = V::add(V::mul(s.Zi, two), s.di);
    const D nr = V::add(V::sub(V::mul(tr, s.dr), V::mul(ti, s.di)), dcr);
    const D ni = V::add(V::add(V::mul(tr, s.di), V::mul(ti, s.dr)), dci);
    s.dr = nr;
    s.di = ni;
    if (__builtin_expect(s.together, 1)) {
        ++s.shared;
        s.Zr = V::set(Z[2 * s.shared]);
        s.Zi = V::set(Z[2 * s.shared + 1]);
    } else {
        s.m = V::nextIndex(s.m);
        V::loadOrbit(Z, s.m, s.Zr, s.Zi);
    }
    const D zr = V::add(s.Zr, s.dr), zi = V::add(s.Zi, s.di);
    const D norm = V::add(V::mul(zr, zr), V::mul(zi, zi));
    // Ordered compare: a NaN norm is not greater, so its lane lives on like the scalar one.
    const D live = V::andnot(V::greater(norm, limit), s.live);
    const int bits = V::movemask(live);
    if (__builtin_expect(bits != s.livebits, 0)) {
        const D escaped = V::andnot(live, s.live);
        s.k = V::setCountWhere(s.k, escaped, j);
        if (smooth)
            s.norm = V::blend(s.norm, norm, escaped);
        s.live = live;
        s.livebits = bits;
    }
    check(s, last, zr, zi, norm);
}

// The counts of the 2 V::width points dcx + dcy[j] i into counts[j], with smooth the escaping
// |z|^2 into norms[j] (where the count is below n).
template <class V, bool smooth>
__attribute__((always_inline)) inline void counts(const double* Z, long last, int n,
                                                  double maxsquarenorm, double dcx,
                                                  const double* dcy, int* counts, double* norms)
{
    using D = typename V::D;
    const D dcr = V::set(dcx), limit = V::set(maxsquarenorm);
    const D dcia = V::load(dcy), dcib = V::load(dcy + V::width);
    D two = V::set(2.0);
    // Hidden from the compiler, which would otherwise double by adding again.
    asm("" : "+x"(two));
    Lanes<V> a, b;
    start(a, Z, last, n, dcx, dcy);
    start(b, Z, last, n, dcx, dcy + V::width);
    for (int j = 0; j < n && (a.livebits | b.livebits); ++j) {
        step<V, smooth>(a, Z, last, j, dcr, dcia, limit, two);
        step<V, smooth>(b, Z, last, j, dcr, dcib, limit, two);
    }
    alignas(32) long long k[2 * V::width];
    V::storeCount(k, a.k);
    V::storeCount(k + V::width, b.k);
    for (int j = 0; j < 2 * V::width; ++j)
        counts[j] = (int)k[j];
    if (smooth) {
        V::store(norms, a.norm);
        V::store(norms + V::width, b.norm);
    }
}

// The same with the norms where norms is given: the loop that needs none keeps none.
template <class V>
__attribute__((always_inline)) inline void countsFor(const double* Z, long last, int n,
                                                     double maxsquarenorm, double dcx,
                                                     const double* dcy, int* counts,
                                                     double* norms)
{
    if (norms)
        lanes::counts<V, true>(Z, last, n, maxsquarenorm, dcx, dcy, counts, norms);
    else
        lanes::counts<V, false>(Z, last, n, maxsquarenorm, dcx, dcy, counts, norms);
}

}  // namespace lanes

#endif
