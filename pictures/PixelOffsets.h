// The offsets of a deep view's pixels from a reference point, worked out in MPFR once a view.
#ifndef PIXELOFFSETS_H
#define PIXELOFFSETS_H

#include "canvas/ExtendedDouble.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "pictures/ColumnCounter.h"

#include <mpfr.h>
#include <vector>

// Image pixel (px, py) stands for the plane point x1 + px / xscale, y2 - py / yscale at the
// view's precision (PreciseView::planeX and planeY). Its offset from the reference point is that point less the reference, taken in MPFR
// and rounded once to a double's mantissa, so that perturbation iterates the very point the
// view names; grid() and extendedGrid() work these out per column and per row.
//
// dx0, dy0 are pixel (0, 0)'s offsets, x1 - refx and y2 - refy, and with the scales they bound
// and locate the pixels without MPFR: pixel (px, py) lies within a rounding of the view's
// precision of dx0 + px / xscale, dy0 - py / yscale. The doubles are the nearest of the
// extended values; they hold them while indoubles, for views whose pixel is no narrower than
// PreciseView::doublepixel.
struct PixelOffsets {
    double dx0, dy0;
    double xscale, yscale;
    ExtendedDouble extendeddx0, extendeddy0;
    ExtendedDouble extendedxscale, extendedyscale;
    bool indoubles;

    // The offsets of the view's pixels from (refx, refy). The corner differences are taken at
    // the larger of the view's precision plus one and the point's precision, then rounded: for
    // the view's centre, which PreciseView::centre gives at precision() plus one bits, these are
    // exactly PreciseView::deltaX and deltaY at pixel (0, 0).
    static PixelOffsets from(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy);

    // The offsets of the w columns and h rows from image pixel (originx, originy): w + h
    // subtractions at the view's precision. The doubles are the extended offsets' nearest, for
    // views indoubles: below the least normal double, which the counts read as 0
    // (FlushDenormals), that rounds a second time.
    PixelGridOf<double> grid(int originx, int originy, int w, int h) const;
    PixelGridOf<ExtendedDouble> extendedGrid(int originx, int originy, int w, int h) const;

private:
    // Copies, so that the offsets outlive the view and the point they were made from.
    PreciseView view;
    MpfrNumber refx, refy;

    PixelOffsets(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy);
    // The offsets of count columns (alongx) or rows from image pixel origin, rounded to a
    // double's mantissa.
    std::vector<ExtendedDouble> offsetsOf(bool alongx, int origin, int count) const;
};

#endif
