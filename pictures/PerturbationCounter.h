// The counter a deep drawing's tiles ask for their pixels' escape counts, by perturbation against
// a reference orbit.
#ifndef PERTURBATIONCOUNTER_H
#define PERTURBATIONCOUNTER_H

#include "pictures/BlaTable.h"
#include "pictures/ColumnCounter.h"
#include "pictures/PerturbationKernel.h"
#include "pictures/PixelOffsets.h"

#include <memory>

// The counts of perturbation: surface pixel (x, y) of a w x h surface holding the part of an
// image from image pixel (originx, originy) is counted at its offsets from the orbit's point,
// each pixel with the bilinear steps when a table is given, else on the kernel path. Offsets
// below a double's range are counted one pixel at a time in ExtendedDouble. Which of the three
// counts the pixels is chosen once, when the counter is made for a drawing.
class PerturbationCounter : public ColumnCounter {
public:
    PerturbationCounter(const ReferenceOrbit& orbit, const PixelOffsets& offsets, int originx,
                        int originy, int w, int h, KernelPath path, const BlaTable* steps = nullptr);
    void counts(int x, int y, int count, int* counts, double* norms = nullptr) const override
    {
        chosen->counts(x, y, count, counts, norms);
    }

private:
    std::unique_ptr<const ColumnCounter> chosen;
};

#endif
