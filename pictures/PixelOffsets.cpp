// The pixels' offsets from a reference point, each difference taken in MPFR and rounded once.
#include "pictures/PixelOffsets.h"

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"

#include <algorithm>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;

// a - b at the given precision, rounded to a double's mantissa.
ExtendedDouble differenceOf(mpfr_srcptr a, mpfr_srcptr b, long bits)
{
    MpfrNumber d(bits);
    mpfr_sub(d, a, b, nearest);
    return toExtended(d);
}

}  // namespace

PixelOffsets PixelOffsets::from(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy)
{
    const long bits = std::max({view.precision() + 1, (long)mpfr_get_prec(refx),
                                (long)mpfr_get_prec(refy)});
    const ExtendedDouble dx0 = differenceOf(view.x1(), refx, bits),
                         dy0 = differenceOf(view.y2(), refy, bits);
    const bool indoubles = !(view.extendedPixelSize() < ExtendedDouble(PreciseView::doublepixel));
    return {dx0.toDouble(),
            dy0.toDouble(),
            view.xscale(),
            view.yscale(),
            dx0,
            dy0,
            view.extendedXscale(),
            view.extendedYscale(),
            indoubles};
}
