// The held reference orbit: whether it suits a view, and a new one where it does not.
#include "pictures/ReferenceCache.h"

#include "canvas/PreciseView.h"

bool ReferenceCache::suits(const PreciseView& view, int n, double maxsquarenorm) const
{
    return valid && held.iterations() == n && held.maxSquareNorm() == maxsquarenorm &&
           bits >= view.precision() + 1 + ReferenceOrbit::extraBits(n) && point.within(view);
}

ReferenceOrbit::Result ReferenceCache::prepare(const PreciseView& view, int n,
                                               double maxsquarenorm,
                                               const std::function<bool()>& stop,
                                               const PhaseMeter& meter)
{
    if (suits(view, n, maxsquarenorm))
        return ReferenceOrbit::Result::Complete;
    bits = view.precision() + 1 + ReferenceOrbit::extraBits(n) + headroombits;
    ++computations;
    stepcache.clear();
    const ReferenceOrbit::Result made =
        point.choose(view, bits, headroombits, n, maxsquarenorm, stop, held, meter);
    valid = made == ReferenceOrbit::Result::Complete;
    return made;
}
