// The three ways a deep drawing's pixels are counted: the kernel's lanes, the bilinear steps in
// doubles, and one pixel at a time in ExtendedDouble.
#include "pictures/PerturbationCounter.h"

namespace {

// Offsets that are doubles, without steps: the kernel's vector lanes.
class LaneCounter : public ColumnCounter {
public:
    LaneCounter(const ReferenceOrbit& orbit, const PixelOffsets& o, int originx, int originy,
                int w, int h, KernelPath path)
        : orbit(orbit), grid(o.grid(originx, originy, w, h)), path(path)
    {
    }
    void counts(int x, int y, int count, int* counts, double* norms) const override
    {
        PerturbationKernel::columnCounts(orbit, grid.columns[x], grid.rows.data() + y, count,
                                         counts, path, norms);
    }

private:
    const ReferenceOrbit& orbit;
    PixelGrid grid;
    KernelPath path;
};

// Offsets that are doubles, with steps.
class StepCounter : public ColumnCounter {
public:
    StepCounter(const ReferenceOrbit& orbit, const PixelOffsets& o, int originx, int originy,
                int w, int h, const BlaTable& steps)
        : orbit(orbit), grid(o.grid(originx, originy, w, h)), steps(steps)
    {
    }
    void counts(int x, int y, int count, int* counts, double* norms) const override
    {
        PerturbationKernel::stepColumnCounts(orbit, grid.columns[x], grid.rows.data() + y, count,
                                             counts, &steps, norms);
    }

private:
    const ReferenceOrbit& orbit;
    PixelGrid grid;
    const BlaTable& steps;
};

// Offsets below a double's range, with or without steps.
class ExtendedCounter : public ColumnCounter {
public:
    ExtendedCounter(const ReferenceOrbit& orbit, const PixelOffsets& o, int originx, int originy,
                    int w, int h, const BlaTable* steps)
        : orbit(orbit), grid(o.extendedGrid(originx, originy, w, h)), steps(steps)
    {
    }
    void counts(int x, int y, int count, int* counts, double* norms) const override
    {
        for (int j = 0; j < count; ++j)
            counts[j] = PerturbationKernel::count(orbit, grid.columns[x], grid.rows[y + j], steps,
                                                  norms ? norms + j : nullptr);
    }

private:
    const ReferenceOrbit& orbit;
    PixelGridOf<ExtendedDouble> grid;
    const BlaTable* steps;  // null: without steps
};

std::unique_ptr<const ColumnCounter> chooseCounter(const ReferenceOrbit& orbit,
                                                   const PixelOffsets& o, int originx, int originy,
                                                   int w, int h, KernelPath path,
                                                   const BlaTable* steps)
{
    if (!o.indoubles)
        return std::make_unique<ExtendedCounter>(orbit, o, originx, originy, w, h, steps);
    if (steps)
        return std::make_unique<StepCounter>(orbit, o, originx, originy, w, h, *steps);
    return std::make_unique<LaneCounter>(orbit, o, originx, originy, w, h, path);
}

}  // namespace

PerturbationCounter::PerturbationCounter(const ReferenceOrbit& orbit, const PixelOffsets& offsets,
                                         int originx, int originy, int w, int h, KernelPath path,
                                         const BlaTable* steps)
    : chosen(chooseCounter(orbit, offsets, originx, originy, w, h, path, steps))
{
}
