// The reference orbit kept from one deep drawing to the next, with its point and its steps.
#ifndef REFERENCECACHE_H
#define REFERENCECACHE_H

#include "pictures/BlaTable.h"
#include "pictures/PixelOffsets.h"
#include "pictures/ReferenceOrbit.h"
#include "pictures/ReferencePoint.h"
#include "pictures/StepCache.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mpfr.h>

class PreciseView;

// The orbit of the last deep drawing with its point, for the drawings after it: a zoom-in that
// still holds the point, the parts of a banded image and a redraw pay only for their pixels.
// The held orbit serves a view when it was computed for the same iteration limit and escape
// threshold, at no fewer bits than the view's orbit needs (its precision plus one plus
// ReferenceOrbit::extraBits of the limit), and its point lies inside the view. Otherwise a new
// one is computed, its point chosen for the view (ReferencePoint).
class ReferenceCache {
public:
    // Bits a new orbit carries beyond the view's need, so that zooms in by up to 2^headroombits
    // about its point keep it. The point itself is the exact centre, at the bits the view needs.
    static constexpr long headroombits = 32;
    static constexpr double steppixel = StepCache::steppixel;
    static constexpr int steplimit = StepCache::steplimit;
    static constexpr int cycleshare = ReferencePoint::cycleshare;

    bool suits(const PreciseView& view, int n, double maxsquarenorm) const;
    // The most bytes the orbit and its steps may each take (ReferenceOrbit::limitStorage): a
    // drawing's DrawContext::deepbytes.
    void limitStorage(std::size_t bytes)
    {
        held.limitStorage(bytes);
        stepcache.limitStorage(bytes);
    }
    // Holds nothing for the next view, which then computes its own orbit and steps at its
    // centre; the storage stays for them.
    void forget()
    {
        valid = false;
        stepcache.forget();
    }
    // Makes the orbit for the view ready, keeping the held one when it suits the view. stop is
    // asked as ReferenceOrbit::compute asks it, and meter hears the progress of a new orbit
    // with its nucleus (ReferencePoint::choose). Complete when the orbit is ready; any other
    // result leaves nothing held.
    ReferenceOrbit::Result prepare(const PreciseView& view, int n, double maxsquarenorm,
                                   const std::function<bool()>& stop,
                                   const PhaseMeter& meter = PhaseMeter());
    // StepCache::steps over the held orbit; prepare() must have made it ready for this view.
    const BlaTable* steps(const PreciseView& view, const std::function<bool()>& stop,
                          BlaTable::Result& made, const PhaseMeter& meter = PhaseMeter())
    {
        return stepcache.steps(held, point.cycle(), view, offsets(view), stop, made, meter);
    }

    const ReferenceOrbit& orbit() const { return held; }
    // Whether the held orbit is a nucleus's, of one period.
    bool cycle() const { return point.cycle(); }
    mpfr_srcptr x() const { return point.x(); }
    mpfr_srcptr y() const { return point.y(); }
    // The bits the orbit was iterated with.
    long precision() const { return bits; }
    // Orbits computed so far, whether or not they completed.
    long computed() const { return computations; }
    // The view's pixels against the held point.
    PixelOffsets offsets(const PreciseView& view) const
    {
        return PixelOffsets::from(view, point.x(), point.y());
    }

private:
    ReferenceOrbit held;
    ReferencePoint point;
    StepCache stepcache;
    long bits = 0;
    bool valid = false;
    long computations = 0;
};

#endif
