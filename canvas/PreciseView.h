// A rectangle of the plane with its corners in arbitrary precision (MPFR), and the view arithmetic
// of the canvas carried out at that precision, for zooms far below the precision of a double.
#ifndef PRECISEVIEW_H
#define PRECISEVIEW_H

#include "canvas/ExtendedDouble.h"
#include "canvas/MpfrNumber.h"
#include "canvas/ViewRect.h"

#include <mpfr.h>

// The corners share one precision, chosen from the pixel size after every change: 53 bits while
// a double suffices, so that every operation rounds exactly as the double arithmetic of
// CanvasView and FractalCanvas does, and more bits below that. The scales, pixels per plane
// unit, are rounded to a double's mantissa as CanvasView's are, with an exponent of their own so
// that views go on far below the range of a double; pixel (x, y) is the plane point
// x1 + x / xscale, y2 - y / yscale. The view is never flipped.
class PreciseView {
public:
    // The precision of a double, which the corners have while it suffices.
    static constexpr long doublebits = 53;
    // A double suffices while the pixel is larger than 2^-switchbits of the centre's largest
    // coordinate: a double then places each pixel to 2^(switchbits - 52), 1/4096 of it, and the
    // frame's corners and scales come out within that too. Closer to the double's precision
    // the rounding of the corners shows as columns of equal pixels.
    static constexpr int switchbits = 40;
    // Bits beyond the pixel size that a deeper view keeps: the corners and the reference orbit
    // place a pixel to 2^-32 of its size, with room for the rounding of thousands of iterations.
    static constexpr long marginbits = 32;
    // The least precision below the switch.
    static constexpr long deepbits = switchbits + marginbits;
    // The narrowest pixel of a view in doubles: the offsets of pixels from the centre, odd
    // multiples of half a pixel, stay normal doubles (above 2^-1022) and the scales stay finite.
    // Narrower pixels always take more bits, and their offsets an exponent of their own.
    static constexpr double doublepixel = 0x1p-1010;
    // The narrowest pixel a zoom accepts is 2^minpixelexponent, about 1e-10024, so that views
    // 1e-10000 wide have hundreds of pixels: a view of 65535 of them at a centre below 2 still
    // fits the ViewText::highestprecision bits a location record holds.
    static constexpr int minpixelexponent = -33300;
    static ExtendedDouble minPixel() { return ExtendedDouble::scaled(1, minpixelexponent); }

    // No pixels, all corners 0, 53 bits, no aspect kept, scales 0.
    PreciseView();
    PreciseView(const PreciseView& other) = default;
    // The moved-from view is the view of no pixels.
    PreciseView(PreciseView&& other) noexcept;
    PreciseView& operator=(PreciseView other) noexcept;
    void swap(PreciseView& other) noexcept;

    // The rectangle exactly as given over w x h pixels, for a view a CanvasView already holds:
    // corners neither ordered nor fitted, scales w / (x2 - x1) and h / (y2 - y1) (0 when w or h
    // is below 1). False, and the view unchanged, when a corner is not finite.
    bool assign(const ViewRect& r, int w, int h, bool keepaspect);
    // CanvasView::setView over w x h pixels: the corners ordered, then updateScale(). False, and
    // the view unchanged, when a corner is not finite.
    bool setView(const ViewRect& r, int w, int h, bool keepaspect);
    // assign() and setView() with corners of any precision, all of the same: for a view read
    // back from text, at the precision it was written with.
    bool assign(mpfr_srcptr x1, mpfr_srcptr y1, mpfr_srcptr x2, mpfr_srcptr y2, int w, int h,
                bool keepaspect);
    bool setView(mpfr_srcptr x1, mpfr_srcptr y1, mpfr_srcptr x2, mpfr_srcptr y2, int w, int h,
                 bool keepaspect);
    // The rectangle of the given plane width and height about (cx, cy) over w x h pixels, each
    // corner the centre plus or less half a size at the precision the pixel needs, then
    // updateScale(). False, and the view unchanged, when the centre or a size is not finite, a
    // size is not positive, w or h is below 1, or the pixel would be narrower than minPixel().
    bool setCentred(mpfr_srcptr cx, mpfr_srcptr cy, const ExtendedDouble& planewidth,
                    const ExtendedDouble& planeheight, int w, int h, bool keepaspect);
    // CanvasView::updateScale: with keepaspect the view is widened about its centre to the
    // pixels' ratio, then the scales are computed. Without pixels the view is kept, scales 0.
    void updateScale();
    // A new pixel size (the refit on resize): then updateScale().
    void resize(int w, int h);
    // FractalCanvas::zoomIn: the rectangle of two pixel corners of this view, each plane corner
    // x1 + px / xscale, y2 - py / yscale computed at the new view's precision, ordered and fitted.
    // False, and the view unchanged, when the rectangle collapses, when the new pixel would be
    // narrower than minPixel(), or without pixels.
    bool zoomIn(int startx, int starty, int endx, int endy);
    // FractalCanvas::zoomOut: 2.5 times the width about the same centre at the pixels' ratio,
    // then updateScale(). False, and the view unchanged, without pixels or when a corner would
    // lie beyond the range of a double.
    bool zoomOut();

    // Each corner rounded to the nearest double: exactly the corners while doubleSuffices().
    ViewRect rounded() const;
    mpfr_srcptr x1() const { return c.x1; }
    mpfr_srcptr y1() const { return c.y1; }
    mpfr_srcptr x2() const { return c.x2; }
    mpfr_srcptr y2() const { return c.y2; }
    int width() const { return w; }
    int height() const { return h; }
    bool keepAspect() const { return keepaspect; }
    // The scales as the drawing target's double mapping holds them: infinite below pixels of
    // about 2^-1024, where only extendedXscale() and extendedYscale() hold them.
    double xscale() const { return xs.toDouble(); }
    double yscale() const { return ys.toDouble(); }
    const ExtendedDouble& extendedXscale() const { return xs; }
    const ExtendedDouble& extendedYscale() const { return ys; }
    // Bits of each corner.
    long precision() const { return bits; }
    // The smaller side of a pixel in plane units; infinite without pixels. pixelSize() is its
    // nearest double, 0 below a double's range.
    ExtendedDouble extendedPixelSize() const;
    double pixelSize() const { return extendedPixelSize().toDouble(); }
    // True when the corners are doubles that the double arithmetic of the canvas gives, and the
    // pixel clears the switch bound: today's kernels then draw this view as they always did.
    bool doubleSuffices() const { return bits == doublebits; }

    // The centre (x1 + x2) / 2, (y1 + y2) / 2 at precision() + 1 bits; the outputs are
    // initialised by the caller and set to that precision.
    void centre(mpfr_t cx, mpfr_t cy) const;
    // Pixel (px, py)'s plane point x1 + px / xscale, y2 - py / yscale at the view's precision,
    // the quotient and the sum each rounded to it: the point a deep drawing counts for the pixel.
    MpfrNumber planeX(int px) const;
    MpfrNumber planeY(int py) const;
    // Pixel (px, py)'s plane point less the centre: (x1 - cx) + px / xscale and
    // (y2 - cy) - py / yscale, each term rounded once: within a rounding of the view's
    // precision of planeX and planeY less the centre. deltaX and deltaY are their nearest
    // doubles.
    ExtendedDouble extendedDeltaX(int px) const { return dx0 + ExtendedDouble(px) / xs; }
    ExtendedDouble extendedDeltaY(int py) const { return dy0 - ExtendedDouble(py) / ys; }
    double deltaX(int px) const { return extendedDeltaX(px).toDouble(); }
    double deltaY(int py) const { return extendedDeltaY(py).toDouble(); }

    // The bits a view needs for a pixel of the given size at a centre whose largest coordinate
    // is magnitude: doublebits when the pixel clears the switch bound, otherwise the bits of
    // magnitude / pixel plus marginbits, and at least deepbits. A pixel clears the switch when
    // it is no narrower than doublepixel and wider than 2^-switchbits of the magnitude.
    static long precisionFor(const ExtendedDouble& pixel, const ExtendedDouble& magnitude);
    static bool clearsSwitch(const ExtendedDouble& pixel, const ExtendedDouble& magnitude);

private:
    struct Corners {
        MpfrNumber x1, y1, x2, y2;
    };
    long bits;  // of each corner
    int w, h;
    bool keepaspect;
    ExtendedDouble xs, ys;
    ExtendedDouble dx0, dy0;
    Corners c;

    template <class Op>
    bool apply(const ExtendedDouble& pixelestimate, const ExtendedDouble& magnitude, Op op);
    void setPrecision(long p);
    void computeScales();
    void fitAndScale();
    void settle();
    ExtendedDouble magnitude() const;
    ExtendedDouble cornerMagnitude() const;
};

#endif
