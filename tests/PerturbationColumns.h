// Whole columns of perturbed counts into an array, for the tests and the benchmarks that look at
// counts rather than pixels.
#ifndef PERTURBATIONCOLUMNS_H
#define PERTURBATIONCOLUMNS_H

#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"

#include <functional>

class PreciseView;

// The counts of columns firstcolumn to endcolumn - 1 of a view height pixels high, each column
// top to bottom into counts[(x - firstcolumn) * height + y], at the pixels' offsets against the
// orbit of their reference point, PixelOffsets::grid as the drawings read them. stop (may be
// empty) is called after each column; false when it stopped the block.
bool columnBlock(const ReferenceOrbit& orbit, const PixelOffsets& offsets, int height,
                 int firstcolumn, int endcolumn, int* counts, const std::function<bool()>& stop,
                 KernelPath path = KernelPath::Automatic);
// The same for the view's pixels against the orbit of its centre (PreciseView::centre).
bool columnBlock(const PreciseView& view, const ReferenceOrbit& orbit, int firstcolumn,
                 int endcolumn, int* counts, const std::function<bool()>& stop,
                 KernelPath path = KernelPath::Automatic);

#endif
