// The offsets of a deep view's pixels from a reference point, worked out in MPFR once a view.
#ifndef PIXELOFFSETS_H
#define PIXELOFFSETS_H

#include "canvas/ExtendedDouble.h"

#include <mpfr.h>

class PreciseView;

// Image pixel (px, py) lies dx0 + px / xscale, dy0 - py / yscale from the reference point: the
// plane point x1 + px / xscale, y2 - py / yscale less the point, with x1 - refx and y2 - refy
// worked out in MPFR and rounded to a double's mantissa, so that only the pixel's own step is a
// double's. The doubles are the nearest of the extended values; they hold them while indoubles,
// for views whose pixel is no narrower than PreciseView::doublepixel.
struct PixelOffsets {
    double dx0, dy0;
    double xscale, yscale;
    ExtendedDouble extendeddx0, extendeddy0;
    ExtendedDouble extendedxscale, extendedyscale;
    bool indoubles;

    // The offsets of the view's pixels from (refx, refy). Each difference is taken at the
    // larger of the view's precision plus one and the point's precision, then rounded: for the
    // view's centre, which PreciseView::centre gives at precision() plus one bits, these are
    // exactly PreciseView::deltaX and deltaY.
    static PixelOffsets from(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy);
};

#endif
