// The held reference orbit: whether it suits a view, the choice of its point (the view's centre or
// a nucleus inside the view) and the steps over it.
#include "pictures/ReferenceCache.h"

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "pictures/Nucleus.h"

#include <algorithm>
#include <cmath>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;

}  // namespace

ReferenceCache::ReferenceCache()
{
    mpfr_init2(point[0], PreciseView::doublebits);
    mpfr_init2(point[1], PreciseView::doublebits);
}

ReferenceCache::~ReferenceCache()
{
    mpfr_clear(point[0]);
    mpfr_clear(point[1]);
}

bool ReferenceCache::suits(const PreciseView& view, int n, double maxsquarenorm) const
{
    return valid && held.iterations() == n && held.maxSquareNorm() == maxsquarenorm &&
           bits >= view.precision() + 1 + ReferenceOrbit::extraBits(n) &&
           mpfr_cmp(view.x1(), point[0]) <= 0 &&
           mpfr_cmp(point[0], view.x2()) <= 0 && mpfr_cmp(view.y1(), point[1]) <= 0 &&
           mpfr_cmp(point[1], view.y2()) <= 0;
}

ReferenceOrbit::Result ReferenceCache::prepare(const PreciseView& view, int n,
                                               double maxsquarenorm,
                                               const std::function<bool()>& stop)
{
    if (suits(view, n, maxsquarenorm))
        return ReferenceOrbit::Result::Complete;
    // centre() sets the precision it computes at: the view's need.
    view.centre(point[0], point[1]);
    bits = view.precision() + 1 + ReferenceOrbit::extraBits(n) + headroombits;
    ++computations;
    table = BlaTable();
    tablereach = -1;
    periodic = false;
    ReferenceOrbit::Result made = cycleAt(view, n, maxsquarenorm, stop);
    if (made == ReferenceOrbit::Result::PeriodFound) {
        view.centre(point[0], point[1]);
        made = held.compute(point[0], point[1], bits, n, maxsquarenorm, stop);
    }
    valid = made == ReferenceOrbit::Result::Complete;
    return made;
}

ReferenceOrbit::Result ReferenceCache::cycleAt(const PreciseView& view, int n,
                                               double maxsquarenorm,
                                               const std::function<bool()>& stop)
{
    MpfrNumber cx(bits), cy(bits);
    mpfr_set(cx, point[0], nearest);
    mpfr_set(cy, point[1], nearest);
    const ExtendedDouble pixel = view.extendedPixelSize();
    const ExtendedDouble radius =
        pixel * ExtendedDouble(std::hypot((double)view.width(), (double)view.height()) / 2);
    PeriodSearch search(radius, n / cycleshare);
    ReferenceOrbit::Result made = held.compute(cx, cy, bits, n, maxsquarenorm, stop, &search);
    if (made != ReferenceOrbit::Result::PeriodFound)
        return made;
    const long period = search.period();
    const NucleusResult found =
        findNucleus(cx, cy, period, pixel * ExtendedDouble::scaled(1.0, -headroombits), stop);
    if (found == NucleusResult::Stopped)
        return ReferenceOrbit::Result::Stopped;
    const bool inside = found == NucleusResult::Found && mpfr_cmp(view.x1(), cx) <= 0 &&
                        mpfr_cmp(cx, view.x2()) <= 0 && mpfr_cmp(view.y1(), cy) <= 0 &&
                        mpfr_cmp(cy, view.y2()) <= 0;
    if (!inside)
        return ReferenceOrbit::Result::PeriodFound;
    mpfr_set_prec(point[0], bits);
    mpfr_set_prec(point[1], bits);
    mpfr_set(point[0], cx, nearest);
    mpfr_set(point[1], cy, nearest);
    made = held.computeCycle(point[0], point[1], bits, n, period, maxsquarenorm, stop);
    periodic = made == ReferenceOrbit::Result::Complete;
    return made;
}

const BlaTable* ReferenceCache::steps(const PreciseView& view, const std::function<bool()>& stop,
                                      BlaTable::Result& made)
{
    made = BlaTable::Result::Complete;
    const bool longcycle = periodic && held.length() > stepperiod;
    if (!(view.pixelSize() < steppixel) && held.iterations() < steplimit && !longcycle)
        return nullptr;
    // The farthest pixel centre from the point, at a corner of the view.
    // Below a double's range it is 0, which every difference there is against a radius.
    const PixelOffsets o = offsets(view);
    const ExtendedDouble fx = o.extendeddx0 + ExtendedDouble(view.width()) / o.extendedxscale,
                         fy = o.extendeddy0 - ExtendedDouble(view.height()) / o.extendedyscale;
    const double far = std::hypot(std::max(std::fabs(o.dx0), std::fabs(fx.toDouble())),
                                  std::max(std::fabs(o.dy0), std::fabs(fy.toDouble())));
    if (tablereach < far) {
        tablereach = -1;
        made = table.build(held, far, stop, maxbytes);
        if (made != BlaTable::Result::Complete)
            return nullptr;
        tablereach = far;
    }
    // The bound of |dcx| + |dcy| over the whole image, so that its parts share one prefix.
    if (!o.indoubles)
        table.share(held, std::max(abs(o.extendeddx0), abs(fx)) +
                              std::max(abs(o.extendeddy0), abs(fy)));
    return &table;
}
