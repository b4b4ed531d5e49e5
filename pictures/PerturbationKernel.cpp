// The perturbed escape counts: the scalar loop, and the lanes of one pixel column in SSE2 or
// AVX2 registers.
#include "pictures/PerturbationKernel.h"

#include "pictures/FlushDenormals.h"
#include "pictures/LanesSse2.h"
#include "pictures/PerturbationLanes.h"
#include "pictures/PerturbationLoop.h"

#include <algorithm>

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
                                           const Real& dcx, const Real& dcy, double* norm)
{
    if (orbit.iterations() < 1 || orbit.length() < 2)
        return 0;
    return perturbation::count(reference(orbit, steps), dcx, dcy, norm);
}

__attribute__((noinline)) void flushedColumn(const ReferenceOrbit& orbit, const BlaTable* steps,
                                             double dcx, const double* dcy, int points, int* counts,
                                             double* norms)
{
    if (orbit.iterations() < 1 || orbit.length() < 2) {
        std::fill(counts, counts + points, 0);
        return;
    }
    const perturbation::Reference ref = reference(orbit, steps);
    for (int j = 0; j < points; ++j)
        counts[j] = perturbation::count(ref, dcx, dcy[j], norms ? norms + j : nullptr);
}

}  // namespace

int PerturbationKernel::scalarCount(const ReferenceOrbit& orbit, double dcx, double dcy,
                                    double* norm)
{
    return count(orbit, dcx, dcy, nullptr, norm);
}

int PerturbationKernel::count(const ReferenceOrbit& orbit, double dcx, double dcy,
                              const BlaTable* steps, double* norm)
{
    FlushDenormals flush;
    return flushedCount(orbit, steps, dcx, dcy, norm);
}

int PerturbationKernel::count(const ReferenceOrbit& orbit, const ExtendedDouble& dcx,
                              const ExtendedDouble& dcy, const BlaTable* steps, double* norm)
{
    FlushDenormals flush;
    return flushedCount(orbit, steps, dcx, dcy, norm);
}

void PerturbationKernel::stepColumnCounts(const ReferenceOrbit& orbit, double dcx,
                                          const double* dcy, int points, int* counts,
                                          const BlaTable* steps, double* norms)
{
    FlushDenormals flush;
    flushedColumn(orbit, steps, dcx, dcy, points, counts, norms);
}

namespace {

// Points one call of sse2LaneCounts takes.
constexpr int sse2points = 2 * Sse2::width;
static_assert(sse2points <= PerturbationKernel::maxgroup &&
                  avx2points <= PerturbationKernel::maxgroup,
              "a call's points fit a group");

__attribute__((noinline)) void sse2LaneCounts(const double* Z, long last, int n,
                                              double maxsquarenorm, double dcx, const double* dcy,
                                              int* counts, double* norms)
{
    lanes::countsFor<Sse2>(Z, last, n, maxsquarenorm, dcx, dcy, counts, norms);
}

}  // namespace

void PerturbationKernel::columnCounts(const ReferenceOrbit& orbit, double dcx, const double* dcy,
                                      int count, int* counts, KernelPath path, double* norms)
{
    const int n = orbit.iterations();
    const long last = orbit.length() - 1;
    const KernelPath p = resolvePath(path);
    if (p == KernelPath::Scalar || n < 1 || last < 1) {
        for (int j = 0; j < count; ++j)
            counts[j] = scalarCount(orbit, dcx, dcy[j], norms ? norms + j : nullptr);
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
        double lanenorms[maxgroup];
        double* const wanted = norms ? lanenorms : nullptr;
        for (int j = 0; j < group; ++j)
            points[j] = dcy[done + (j < m ? j : m - 1)];
        if (p == KernelPath::Avx2)
            avx2LaneCounts(orbit.data(), last, n, orbit.maxSquareNorm(), dcx, points, lanecounts,
                           wanted);
        else
            sse2LaneCounts(orbit.data(), last, n, orbit.maxSquareNorm(), dcx, points, lanecounts,
                           wanted);
        for (int j = 0; j < m; ++j) {
            counts[done + j] = lanecounts[j];
            if (norms)
                norms[done + j] = lanenorms[j];
        }
    }
}
