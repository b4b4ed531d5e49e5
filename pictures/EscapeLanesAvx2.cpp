// The shallow escape lanes in AVX2 registers, built with -mavx2 (CMakeLists.txt), so it includes
// nothing but the lanes' headers.
#include "pictures/EscapeLanes.h"
#include "pictures/LanesAvx2.h"

static_assert(2 * Avx2::width == avx2escapepoints, "two registers a call");

__attribute__((noinline)) void avx2EscapeCounts(double cx, const double* cy, int n,
                                                double maxsquarenorm, int* counts, double* norms)
{
    lanes::escapeCountsFor<Avx2, false>(cx, cy, n, maxsquarenorm, counts, norms);
}

__attribute__((noinline)) void avx2CycleStopCounts(double cx, const double* cy, int n,
                                                   double maxsquarenorm, int* counts,
                                                   double* norms)
{
    lanes::escapeCountsFor<Avx2, true>(cx, cy, n, maxsquarenorm, counts, norms);
}
