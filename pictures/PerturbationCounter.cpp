// The perturbation counter's grids of offsets, and the loop each group of pixels is counted with.
#include "pictures/PerturbationCounter.h"

namespace {

// The grid of a counter: the offsets' own where they are doubles, none otherwise.
PixelGrid doubleGrid(const PixelOffsets& o, int originx, int originy, int w, int h)
{
    if (!o.indoubles)
        return PixelGrid(0, 1, 0, 1, 0, 0, 0, 0);
    return PixelGrid(o.dx0, o.xscale, o.dy0, o.yscale, originx, originy, w, h);
}

PixelGridOf<ExtendedDouble> extendedGrid(const PixelOffsets& o, int originx, int originy, int w,
                                         int h)
{
    if (o.indoubles)
        return PixelGridOf<ExtendedDouble>(0.0, 1.0, 0.0, 1.0, 0, 0, 0, 0);
    return PixelGridOf<ExtendedDouble>(o.extendeddx0, o.extendedxscale, o.extendeddy0,
                                       o.extendedyscale, originx, originy, w, h);
}

}  // namespace

PerturbationCounter::PerturbationCounter(const ReferenceOrbit& orbit, const PixelOffsets& offsets,
                                         int originx, int originy, int w, int h, KernelPath path,
                                         const BlaTable* steps)
    : orbit(orbit),
      grid(doubleGrid(offsets, originx, originy, w, h)),
      extended(extendedGrid(offsets, originx, originy, w, h)),
      path(path),
      steps(steps)
{
}

void PerturbationCounter::counts(int x, int y, int count, int* counts) const
{
    if (!extended.columns.empty()) {
        const BlaTable& table = steps ? *steps : none;
        for (int j = 0; j < count; ++j)
            counts[j] = table.count(orbit, extended.columns[x], extended.rows[y + j]);
        return;
    }
    if (steps)
        steps->columnCounts(orbit, grid.columns[x], grid.rows.data() + y, count, counts);
    else
        PerturbationKernel::columnCounts(orbit, grid.columns[x], grid.rows.data() + y, count,
                                         counts, path);
}
