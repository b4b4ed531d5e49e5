// The escape count of the Mandelbrot iteration, one point at a time or several points of one
// pixel column at once in SIMD registers, with the same count for every point either way, and
// with or without stopping early at an orbit that has come back to an earlier iterate.
#ifndef MANDELBROTKERNEL_H
#define MANDELBROTKERNEL_H

#include "pictures/KernelPath.h"

class MandelbrotKernel {
public:
    // How the loop treats an orbit that has not escaped. Plain iterates it up to n. CycleStop
    // ends it with the count n once an iterate (every fourth is looked at) equals, in doubles
    // with no tolerance, the one saved at the last power-of-two count, or has a NaN part: such
    // an orbit never escapes, so the count is the plain one, bit for bit, only reached sooner.
    enum class Loop { Plain, CycleStop };

    // Most points of one group.
    static constexpr int maxgroup = 8;

    // The iterates of z -> z * z + c from z = c: the number that stayed within maxsquarenorm
    // (|z|^2 > maxsquarenorm escapes, a NaN never does), at most n; 0 when n < 1. Where the
    // count is below n and norm is given, *norm is |z|^2 of the iterate that escaped.
    static int scalarCount(double cx, double cy, int n, double maxsquarenorm,
                           double* norm = nullptr);
    // scalarCount with the cycle stop.
    static int scalarCycleCount(double cx, double cy, int n, double maxsquarenorm,
                                double* norm = nullptr);

    // The count of each point (cx, cy[j]) for j < count, into counts[j], taken groupSize(path)
    // points at a time; the same numbers on every path and with either loop. With norms, the
    // escaping |z|^2 of each point whose count is below n into norms[j], as scalarCount gives it.
    static void columnCounts(KernelPath path, Loop loop, double cx, const double* cy, int count, int n,
                             double maxsquarenorm, int* counts, double* norms = nullptr);

    // Points per group on the given path once resolved: 1 scalar, 4 SSE2, 8 AVX2.
    static int groupSize(KernelPath path);
};

#endif
