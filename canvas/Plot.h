// Drawing in plane coordinates: takes plane points to 16-bit pixel coordinates (or drops them)
// and hands them to the SDL_gfx primitives, or, on a part of a larger image, takes them to the
// image's pixels and draws the part's share of what the primitives would draw on the whole.
#ifndef PLOT_H
#define PLOT_H

#include "canvas/CanvasView.h"

#include <SDL/SDL.h>

// What a test learns from, and changes in, the plotting of the targets it is put into.
struct PlotProbe {
    // When cleared, Plot::outside() is always false, so a drawing can be compared against one
    // that skips nothing.
    bool culling = true;
    // Primitive calls asked for.
    struct Calls {
        long pixels;
        long lines;
        long trigons;
    };
    Calls calls = {0, 0, 0};
};

class Plot {
public:
    explicit Plot(CanvasView& target);

    // Pixel coordinates within this bound go to a primitive unchanged; the primitives compute
    // in 16 bits, so anything beyond is clipped in double precision first, or dropped.
    static constexpr double limit = 16383;

    // The canvas mapping, plane to pixel, truncated toward zero. False when either coordinate
    // is not finite or lies beyond the limit. For a target that is a whole surface.
    bool toPixel(double x, double y, Sint16& px, Sint16& py) const;
    // The same mapping to the pixels of the whole image the target is a part of; an image wider
    // or higher than the limit takes coordinates up to its far side.
    bool toImagePixel(double x, double y, int& px, int& py) const;

    // pixelColor at the pixel of a plane point; a point that does not map is skipped.
    void pixel(double x, double y, Uint32 color);
    // pixel() at each of count plane points (xs[k], ys[k]) in turn, all in one colour, with the
    // same pixels: the colour is mapped once, and an opaque one is stored as pixelColor stores
    // it (the mapped value inside the clip rectangle) without the primitive's work per point.
    // The surface must be locked where SDL needs a lock, as for any drawing.
    void pixels(const double* xs, const double* ys, int count, Uint32 color);
    // pixelColor at a pixel of the whole image, when it lies on the target's part.
    void imagePixel(int px, int py, Uint32 color);
    // pixel() into whichever of count plots holds the point: their targets are the parts of one
    // band, side by side from left to right. The point is mapped once; part is where the search
    // starts and becomes the part of the point's column.
    static void pixelInBand(Plot* plots, int count, int& part, double x, double y, Uint32 color);
    // lineColor between two plane points. A segment reaching beyond the limit is first cut to
    // the surface; one with a coordinate that is not finite is dropped.
    void line(double x1, double y1, double x2, double y2, Uint32 color);
    // filledTrigonColor of three plane points. A triangle reaching beyond the limit is first
    // cut to the surface and filled as a fan; one with a coordinate that is not finite is dropped.
    void trigon(double x1, double y1, double x2, double y2, double x3, double y3, Uint32 color);

    // True when no part of the plane box (any corner order) can reach a pixel of the surface
    // (of the part, for a part of an image): a subtree inside it need not be drawn.
    bool outside(double xa, double ya, double xb, double yb) const;
    // outside() of the box reaching halfwidth to either side of (x, y) and halfheight above and
    // below it, widened by a hair for the rounding of centres computed down a recursion.
    bool outsideAround(double x, double y, double halfwidth, double halfheight) const;
private:
    // filledTrigonColor of three unconverted pixel points that fit.
    void fill(const double* x, const double* y, Uint32 color);

    CanvasView& target;
    // The largest coordinates that go to the drawing unchanged: the primitives' limit, or the
    // far side of an image wider or higher than that, whose parts draw whole-image coordinates
    // themselves.
    double limitx, limity;
    bool part;  // the target holds a part of a larger image
};

#endif
