// Columns of perturbed counts, one kernel call per column.
#include "PerturbationColumns.h"

#include "canvas/PreciseView.h"

#include <vector>

namespace {

template <class DeltaX, class DeltaY>
bool countColumns(const ReferenceOrbit& orbit, int height, int firstcolumn, int endcolumn,
                  int* counts, const std::function<bool()>& stop, KernelPath path, DeltaX deltax,
                  DeltaY deltay)
{
    if (height < 1 || firstcolumn >= endcolumn)
        return true;
    std::vector<double> dcy(height);
    for (int y = 0; y < height; ++y)
        dcy[y] = deltay(y);
    for (int x = firstcolumn; x < endcolumn; ++x) {
        PerturbationKernel::columnCounts(orbit, deltax(x), dcy.data(), height,
                                         counts + (long)(x - firstcolumn) * height, path);
        if (stop && stop())
            return false;
    }
    return true;
}

}  // namespace

bool columnBlock(const ReferenceOrbit& orbit, const PixelOffsets& offsets, int height,
                 int firstcolumn, int endcolumn, int* counts, const std::function<bool()>& stop,
                 KernelPath path)
{
    if (height < 1 || firstcolumn >= endcolumn)
        return true;
    const PixelGrid grid = offsets.grid(firstcolumn, 0, endcolumn - firstcolumn, height);
    return countColumns(
        orbit, height, firstcolumn, endcolumn, counts, stop, path,
        [&](int x) { return grid.columns[x - firstcolumn]; }, [&](int y) { return grid.rows[y]; });
}

bool columnBlock(const PreciseView& view, const ReferenceOrbit& orbit, int firstcolumn,
                 int endcolumn, int* counts, const std::function<bool()>& stop, KernelPath path)
{
    MpfrNumber cx(view.precision() + 1), cy(view.precision() + 1);
    view.centre(cx, cy);
    return columnBlock(orbit, PixelOffsets::from(view, cx, cy), view.height(), firstcolumn,
                       endcolumn, counts, stop, path);
}
