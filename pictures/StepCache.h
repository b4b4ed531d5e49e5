// The bilinear steps over a held reference orbit: whether a view needs them, the table built for
// its farthest pixel, and the prefix its pixels share below a double's range.
#ifndef STEPCACHE_H
#define STEPCACHE_H

#include "pictures/BlaTable.h"
#include "pictures/PixelOffsets.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class PreciseView;
class ReferenceOrbit;

class StepCache {
public:
    // Views with a smaller pixel count with the steps: there they skip more iterations than
    // the vector lanes of perturbation save (README, "Deep zoom", for these three).
    static constexpr double steppixel = 1e-80;
    // So do views at this limit or more: near minibrots their pixels run to the limit, and the
    // steps cross each period in a few dozen where perturbation takes every iteration.
    static constexpr int steplimit = 10000;
    // So does a nucleus's cycle of this period or more: a pixel crosses each round in a few
    // steps where perturbation takes the period.
    static constexpr long stepperiod = 24;

    // The most bytes the steps may take (BlaTable::build).
    void limitStorage(std::size_t bytes) { maxbytes = bytes; }
    // Holds no table for the next view, the storage given back: for a new orbit.
    void clear()
    {
        table = BlaTable();
        reach = -1;
    }
    // Holds no table for the next view, the storage kept for it.
    void forget() { reach = -1; }

    // The steps over the orbit for the view (one with a pixel below steppixel, a limit of
    // steplimit or more, or a cycle of stepperiod or more), built on the first view that needs
    // them and again for a view whose pixels lie farther from the point than the table allows,
    // with the prefix its pixels share for a view below a double's range (found again for each
    // view); nullptr for views that do without. offsets are the view's against the orbit's
    // point, and cycle whether the orbit is a nucleus's. stop is asked as BlaTable::build asks
    // it; a stopped build leaves no table, and so does one without the memory: the steps change
    // some pixels, so the view cannot do without them. meter hears a build's progress.
    const BlaTable* steps(const ReferenceOrbit& orbit, bool cycle, const PreciseView& view,
                          const PixelOffsets& offsets, const std::function<bool()>& stop,
                          BlaTable::Result& made, const PhaseMeter& meter = PhaseMeter());

private:
    BlaTable table;
    double reach = -1;  // the largest |dc| the table holds for; below 0 none is built
    std::size_t maxbytes = SIZE_MAX;
};

#endif
