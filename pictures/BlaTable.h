// Bilinear approximation over a reference orbit, to second order: tables of steps
// dz -> A dz + B dc + C dz^2 + D dz dc + E dc^2 that carry a pixel's difference many iterations
// at once while it stays small against the orbit.
#ifndef BLATABLE_H
#define BLATABLE_H

#include "canvas/DrawProgress.h"
#include "canvas/ExtendedDouble.h"
#include "pictures/Complex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class ReferenceOrbit;

// One iteration dz' = 2 Z_m dz + dz^2 + dc is the step A = 2 Z_m, B = C = 1, D = E = 0, exactly.
// Two steps in a row are one step, their composition with the terms above the second order
// dropped; those terms are small against the kept ones while each iteration's difference is
// small against its orbit, |dz| < quadratic |2 Z_m| (the relative size of the dropped terms is
// about the square of that ratio). Kept to first order only, the steps are valid while
// |dz| < tolerance |2 Z_m|: near a minibrot the differences of the pixels outside it grow past
// that at every round, where first-order steps alone would leave them to single iterations.
// A merged step is valid while the first one is and its result lies within the second's radius
// for every |dc| up to the frame's largest: with the first's terms bounded by their moduli,
// |u| <= |A1| x + |B1| dcmax + |C1| x^2 + |D1| x dcmax + |E1| dcmax^2 < r2, solved for x. Where
// the second-order terms leave a double's range (|A| beyond 1e154), the step keeps its first
// order (C = D = E = 0) and the first order's radius. Level l holds the steps of 2^l iterations
// from iterates m = 1 + j 2^l; level 0, a single iteration, is left to the perturbation step. A
// step whose inner iterates come near the escape threshold (|Z|^2 above a quarter of it) has
// radius 0, so that the count sees every iterate that might escape. Read-only once built.
class BlaTable {
public:
    enum class Result { Complete, Stopped, OutOfMemory };
    // The relative size of the dropped dz^2 allowed in one iteration kept to first order, and
    // of dz against 2 Z in one kept to second order (its square is the first).
    static constexpr double tolerance = 0x1p-40, quadratic = 0x1p-20;
    // Merges between two calls of the stop predicate: well under a millisecond.
    static constexpr long stopinterval = 1L << 13;

    struct Step {
        double ar, ai;  // A
        double br, bi;  // B
        double cr, ci;  // C, of dz^2
        double xr, xi;  // D, of dz dc
        double er, ei;  // E, of dc^2
        double radius;  // the largest |dz| (in the norm |re| + |im|) it is valid for; 0 never
        double linear;  // the same for its first order alone
    };

    // The tables over the orbit for differences dc up to dcmax in modulus. stop (may be empty)
    // is called every stopinterval merges and ends the build when it returns true. Every result
    // but Complete leaves no steps, and then find never finds one. Steps that would take more
    // than maxbytes are OutOfMemory, as steps that the allocator refuses. meter hears the share
    // of the merges done at every call of stop.
    Result build(const ReferenceOrbit& orbit, double dcmax, const std::function<bool()>& stop,
                 std::size_t maxbytes = SIZE_MAX, const PhaseMeter& meter = PhaseMeter());

    // The longest step from iterate m (at least 1) of at most room iterations that is valid for
    // a difference of size |re| + |im|, with its length; nullptr when no stored step is.
    const Step* find(long m, double size, long room, long& length) const
    {
        if (m == 1 && wholelength > 0 && room >= wholelength && size < whole.radius) {
            length = wholelength;
            return &whole;
        }
        const long j = m - 1;
        int top = levelCount() - 1;
        // Steps of level l start where j is a multiple of 2^l, and take 2^l iterations.
        if (j != 0)
            top = std::min(top, __builtin_ctzl((unsigned long)j));
        if (room < 2)
            return nullptr;
        top = std::min(top, 63 - __builtin_clzl((unsigned long)room));
        // Whether a step of level l is held and valid falls from true to false as l grows: a
        // longer step's radius is never larger than its first half's, and the levels halve.
        // So the search comes down from the longest allowed, which is valid while the
        // difference is small against the orbit, most of a pixel's way near a minibrot.
        int low = top;
        while (low > 0) {
            const std::vector<Step>& level = levels[low];
            const unsigned long index = (unsigned long)j >> low;
            // A NaN radius compares false.
            if (index < level.size() && size < level[index].radius)
                break;
            --low;
        }
        if (low <= 0)
            return nullptr;
        length = 1L << low;
        return &levels[low][(unsigned long)j >> low];
    }

    // The count of C + (dcx, dcy) with C the orbit's point, as PerturbationKernel::scalarCount
    // counts it, each iteration taking the longest step of these tables that is valid for it
    // (none while nothing is built). The tables must be built over this orbit.
    int count(const ReferenceOrbit& orbit, double dcx, double dcy) const;
    // The same with differences beyond a double's range.
    int count(const ReferenceOrbit& orbit, const ExtendedDouble& dcx, const ExtendedDouble& dcy) const;
    // count of (dcx, dcy[j]) for j < points into counts[j].
    void columnCounts(const ReferenceOrbit& orbit, double dcx, const double* dcy, int points,
                      int* counts) const;

    // The steps every difference of a frame below a double's range takes first. There dz grows
    // from dc by a factor of up to 1e850 before it fits a double, through steps capped at a
    // double's |A|, each as dear as twenty ExtendedDouble operations; along them each pixel's
    // dz is P dc for one factor P, as long as every step is valid to first order for the
    // frame's largest difference and no iterate they end at could rebase or escape. Past them
    // a pixel starts at iterate to with dz = P dc, for any |dcx| + |dcy| up to bound. to is 1
    // (P = 1) where no step is shared.
    struct Prefix {
        long to = 1;
        ExtendedDouble pr{1.0}, pi{0.0};
        ExtendedDouble bound;
    };
    // Finds the prefix for differences up to bound in |dcx| + |dcy|; the tables must be built
    // over this orbit, and no count may run meanwhile.
    void share(const ReferenceOrbit& orbit, const ExtendedDouble& bound);
    const Prefix& prefix() const { return shared; }

    // Levels held, the empty level 0 included; 0 when nothing is built.
    int levelCount() const { return complete ? (int)levels.size() : 0; }
    // The steps of level l, for l from 1 to levelCount() - 1.
    const std::vector<Step>& level(int l) const { return levels[l]; }

private:
    // The step from iterate 1 to the orbit's last, merged from the levels' steps that make it
    // up, where that takes more than one: the levels cross an orbit in one step for each bit of
    // its length, and the pixels of a nucleus's cycle cross all of it once a round. Its length
    // is 0 where there is none.
    void buildWhole(const double* Z, long last, double dcmax, double maxsquarenorm);

    std::vector<std::vector<Step>> levels;
    Step whole{};
    long wholelength = 0;
    bool complete = false;
    Prefix shared;
};

#endif
