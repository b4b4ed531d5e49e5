// Escape counts of the Mandelbrot iteration below the precision of a double: each pixel's
// difference to a reference orbit iterated in doubles, one point or a column's lanes at a time.
#ifndef PERTURBATIONKERNEL_H
#define PERTURBATIONKERNEL_H

#include "canvas/ExtendedDouble.h"
#include "pictures/KernelPath.h"
#include "pictures/ReferenceOrbit.h"

class BlaTable;

// The count of each point C + dc by perturbation, with C the orbit's point: the difference
// dz_m = z_m - Z_m follows dz' = (2 Z_m + dz) dz + dc (that is 2 Z dz + dz^2 + dc) in doubles.
// The escape test and the count are MandelbrotKernel::scalarCount's with the orbit's limit and
// threshold: z_1 = c is not tested, each later iterate that stays counts, at most n. When the
// point's iterate is smaller than its difference (|z|^2 < |dz|^2), or the orbit has no further
// iterate, the iteration rebases: dz = z, and the orbit is followed again from Z_0 = 0. The counts
// run with subnormal doubles flushed to zero; a difference below 1e-154 then squares to 0 and
// never rebases, which matters only where the orbit passes that close to 0 with the point still
// that close to it, deep inside a minibrot far larger than the view, where every point stays.
class PerturbationKernel {
public:
    // Most points one vector pass takes.
    static constexpr int maxgroup = 8;

    // Each count takes an optional norm (norms for a column): where the count is below the
    // orbit's limit, the |z|^2 of the iterate that escaped.

    // The count of C + (dcx, dcy); 0 from an empty orbit.
    static int scalarCount(const ReferenceOrbit& orbit, double dcx, double dcy,
                           double* norm = nullptr);
    // The same, each iteration first taking the longest step of steps that is valid for it
    // (BlaTable::find) where steps are given and built over this orbit; steps may be null.
    static int count(const ReferenceOrbit& orbit, double dcx, double dcy, const BlaTable* steps,
                     double* norm = nullptr);
    // The same with differences beyond a double's range, in ExtendedDouble while they are
    // small; where dc is a normal double with room for its square, the double count bit for bit.
    static int count(const ReferenceOrbit& orbit, const ExtendedDouble& dcx,
                     const ExtendedDouble& dcy, const BlaTable* steps, double* norm = nullptr);
    // count of (dcx, dcy[j]) for j < points into counts[j].
    static void stepColumnCounts(const ReferenceOrbit& orbit, double dcx, const double* dcy,
                                 int points, int* counts, const BlaTable* steps,
                                 double* norms = nullptr);
    // scalarCount of (dcx, dcy[j]) for j < count into counts[j], on the path, bit for bit the
    // scalar count in every lane however its lanes rebase.
    static void columnCounts(const ReferenceOrbit& orbit, double dcx, const double* dcy, int count,
                             int* counts, KernelPath path = KernelPath::Automatic,
                             double* norms = nullptr);
};

#endif
