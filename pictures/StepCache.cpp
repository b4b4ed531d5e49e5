// The held steps: built for the farthest pixel of a view, rebuilt only for a wider one.
#include "pictures/StepCache.h"

#include "canvas/PreciseView.h"
#include "pictures/ReferenceOrbit.h"

#include <algorithm>
#include <cmath>

const BlaTable* StepCache::steps(const ReferenceOrbit& orbit, bool cycle, const PreciseView& view,
                                 const PixelOffsets& o, const std::function<bool()>& stop,
                                 BlaTable::Result& made, const PhaseMeter& meter)
{
    made = BlaTable::Result::Complete;
    const bool longcycle = cycle && orbit.length() > stepperiod;
    if (!(view.pixelSize() < steppixel) && orbit.iterations() < steplimit && !longcycle)
        return nullptr;
    // The farthest pixel centre from the point, at a corner of the view.
    // Below a double's range it is 0, which every difference there is against a radius.
    const ExtendedDouble fx = o.extendeddx0 + ExtendedDouble(view.width()) / o.extendedxscale,
                         fy = o.extendeddy0 - ExtendedDouble(view.height()) / o.extendedyscale;
    const double far = std::hypot(std::max(std::fabs(o.dx0), std::fabs(fx.toDouble())),
                                  std::max(std::fabs(o.dy0), std::fabs(fy.toDouble())));
    if (reach < far) {
        reach = -1;
        made = table.build(orbit, far, stop, maxbytes, meter);
        if (made != BlaTable::Result::Complete)
            return nullptr;
        reach = far;
    }
    // The bound of |dcx| + |dcy| over the whole image, so that its parts share one prefix.
    if (!o.indoubles)
        table.share(orbit, std::max(abs(o.extendeddx0), abs(fx)) +
                               std::max(abs(o.extendeddy0), abs(fy)));
    return &table;
}
