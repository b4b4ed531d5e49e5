// The pixels' offsets from a reference point, each difference taken in MPFR and rounded once.
#include "pictures/PixelOffsets.h"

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

PixelOffsets::PixelOffsets(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy)
    : view(view), refx(copyOf(refx)), refy(copyOf(refy))
{
    const long bits = std::max({view.precision() + 1, (long)mpfr_get_prec(refx),
                                (long)mpfr_get_prec(refy)});
    extendeddx0 = differenceOf(view.x1(), refx, bits);
    extendeddy0 = differenceOf(view.y2(), refy, bits);
    extendedxscale = view.extendedXscale();
    extendedyscale = view.extendedYscale();
    dx0 = extendeddx0.toDouble();
    dy0 = extendeddy0.toDouble();
    xscale = view.xscale();
    yscale = view.yscale();
    indoubles = !(view.extendedPixelSize() < ExtendedDouble(PreciseView::doublepixel));
}

PixelOffsets PixelOffsets::from(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy)
{
    return PixelOffsets(view, refx, refy);
}

std::vector<ExtendedDouble> PixelOffsets::offsetsOf(bool alongx, int origin, int count) const
{
    std::vector<ExtendedDouble> offsets(count > 0 ? count : 0);
    // At a double's precision the subtraction itself rounds, once.
    MpfrNumber d(PreciseView::doublebits);
    for (int i = 0; i < count; ++i) {
        const MpfrNumber plane = alongx ? view.planeX(origin + i) : view.planeY(origin + i);
        mpfr_sub(d, plane, alongx ? refx : refy, nearest);
        offsets[i] = toExtended(d);
    }
    return offsets;
}

PixelGridOf<ExtendedDouble> PixelOffsets::extendedGrid(int originx, int originy, int w, int h) const
{
    PixelGridOf<ExtendedDouble> g;
    g.columns = offsetsOf(true, originx, w);
    g.rows = offsetsOf(false, originy, h);
    return g;
}

PixelGridOf<double> PixelOffsets::grid(int originx, int originy, int w, int h) const
{
    const PixelGridOf<ExtendedDouble> extended = extendedGrid(originx, originy, w, h);
    PixelGridOf<double> g;
    for (const ExtendedDouble& v : extended.columns)
        g.columns.push_back(v.toDouble());
    for (const ExtendedDouble& v : extended.rows)
        g.rows.push_back(v.toDouble());
    return g;
}
