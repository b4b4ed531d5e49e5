// The shallow escape loop in vector registers, once for every register width: consecutive
// points of one pixel column side by side, each lane bit for bit MandelbrotKernel's scalar loop.
#ifndef ESCAPELANES_H
#define ESCAPELANES_H

// This header includes nothing, for the reason PerturbationLanes.h gives: EscapeLanesAvx2.cpp
// compiles it for AVX2 alone.

// Points one call of the AVX2 lanes takes: two registers of four doubles.
constexpr int avx2escapepoints = 8;

// The counts of the avx2escapepoints points cx + cy[j] i in AVX2 registers, and with norms their
// last |z|^2, as MandelbrotKernel::columnCounts gives them, plain or with the cycle stop; only
// on a processor with AVX2.
void avx2EscapeCounts(double cx, const double* cy, int n, double maxsquarenorm, int* counts,
                      double* norms);
void avx2CycleStopCounts(double cx, const double* cy, int n, double maxsquarenorm, int* counts,
                         double* norms);

// The lanes run the scalar loop's operations in its order, one multiply or add per instruction
// (no fused multiply-add, which would round differently), so every lane gets the scalar count
// bit for bit. The squares of z that decide the escape are the ones the next iterate starts
// from, so they are kept rather than recomputed. Lanes that escaped go on iterating but stop
// counting; the loop ends when no lane is left. Two registers run side by side so that one
// register's multiplies fill the other's latency. With the cycle stop, a lane that comes back
// leaves the loop like an escaped one and takes the count n at the end. With smooth, each lane
// keeps the norm of its iterates while it lives, so that the escaping one stays.
//
// V is a register width of LanesSse2.h or LanesAvx2.h.
namespace lanes {

// The counts of the 2 V::width points cx + cy[j] i into counts[j], with smooth the norm of the
// iterate that escaped into norms[j] (where the count is below n).
template <class V, bool cyclestop, bool smooth>
__attribute__((always_inline)) inline void escapeCounts(double cx, const double* cy, int n,
                                                        double maxsquarenorm, int* counts,
                                                        double* norms)
{
    using D = typename V::D;
    using K = typename V::K;
    const D vcx = V::set(cx);
    const D two = V::set(2.0);
    const D limit = V::set(maxsquarenorm);
    const D cya = V::load(cy), cyb = V::load(cy + V::width);
    D ra = vcx, ia = cya, rb = vcx, ib = cyb;
    D rra = V::mul(ra, ra), iia = V::mul(ia, ia);
    D rrb = V::mul(rb, rb), iib = V::mul(ib, ib);
    D livea = V::ones(), liveb = livea;
    K ka = V::setCount(0), kb = ka;
    D sra = ra, sia = ia, srb = rb, sib = ib;  // the saved iterates
    D backa = V::zero(), backb = backa;        // lanes that came back
    D lasta = V::zero(), lastb = lasta;        // with smooth, the norms
    for (int j = 0; j < n; ++j) {
        const D nra = V::add(V::sub(rra, iia), vcx);
        const D nrb = V::add(V::sub(rrb, iib), vcx);
        ia = V::add(V::mul(V::mul(two, ra), ia), cya);
        ib = V::add(V::mul(V::mul(two, rb), ib), cyb);
        ra = nra;
        rb = nrb;
        rra = V::mul(ra, ra);
        iia = V::mul(ia, ia);
        rrb = V::mul(rb, rb);
        iib = V::mul(ib, ib);
        const D norma = V::add(rra, iia), normb = V::add(rrb, iib);
        if (smooth) {
            lasta = V::blend(lasta, norma, livea);
            lastb = V::blend(lastb, normb, liveb);
        }
        // Ordered compare: a NaN norm is not greater, so its lane lives on like the scalar one.
        livea = V::andnot(V::greater(norma, limit), livea);
        liveb = V::andnot(V::greater(normb, limit), liveb);
        // Iterate j + 1 is compared when that is a multiple of 4, as the scalar loop compares.
        if (cyclestop && (j & 3) == 3) {
            // Only a lane still live can come back: the escape was decided first.
            const D sa = V::bitAnd(V::bitAnd(V::equalOrNan(ra, sra), V::equalOrNan(ia, sia)),
                                   livea);
            const D sb = V::bitAnd(V::bitAnd(V::equalOrNan(rb, srb), V::equalOrNan(ib, sib)),
                                   liveb);
            backa = V::bitOr(backa, sa);
            backb = V::bitOr(backb, sb);
            livea = V::andnot(sa, livea);
            liveb = V::andnot(sb, liveb);
        }
        if (V::movemask(V::bitOr(livea, liveb)) == 0)
            break;
        ka = V::countWhere(ka, livea);
        kb = V::countWhere(kb, liveb);
        // Iterate j + 1 is saved when that is a power of two, as the scalar loop saves its k.
        if (cyclestop && ((j + 1) & j) == 0) {
            sra = ra;
            sia = ia;
            srb = rb;
            sib = ib;
        }
    }
    alignas(32) long long k[2 * V::width];
    V::storeCount(k, ka);
    V::storeCount(k + V::width, kb);
    const int back = V::movemask(backa) | (V::movemask(backb) << V::width);
    for (int j = 0; j < 2 * V::width; ++j)
        counts[j] = (back >> j) & 1 ? n : (int)k[j];
    if (smooth) {
        V::store(norms, lasta);
        V::store(norms + V::width, lastb);
    }
}

// The same with the norms where norms is given: the loop that needs none keeps none.
template <class V, bool cyclestop>
__attribute__((always_inline)) inline void escapeCountsFor(double cx, const double* cy, int n,
                                                           double maxsquarenorm, int* counts,
                                                           double* norms)
{
    if (norms)
        escapeCounts<V, cyclestop, true>(cx, cy, n, maxsquarenorm, counts, norms);
    else
        escapeCounts<V, cyclestop, false>(cx, cy, n, maxsquarenorm, counts, norms);
}

}  // namespace lanes

#endif
