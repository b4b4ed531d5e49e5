// The perturbation lanes in AVX2 registers: the only file built with -mavx2 (CMakeLists.txt), so
// it includes nothing but the lanes' headers.
#include "pictures/LanesAvx2.h"
#include "pictures/PerturbationLanes.h"

static_assert(2 * Avx2::width == avx2points, "two registers a call");

__attribute__((noinline)) void avx2LaneCounts(const double* Z, long last, int n,
                                              double maxsquarenorm, double dcx, const double* dcy,
                                              int* counts, double* norms)
{
    lanes::countsFor<Avx2>(Z, last, n, maxsquarenorm, dcx, dcy, counts, norms);
}
