// Drawing in plane coordinates: takes plane points to 16-bit pixel coordinates (or drops them)
// and hands them to the SDL_gfx primitives.
#ifndef PLOT_H
#define PLOT_H

#include "canvas/CanvasView.h"

#include <SDL/SDL.h>

class Plot {
public:
    explicit Plot(CanvasView& target) : target(target) {}

    // Pixel coordinates within this bound go to a primitive unchanged; the primitives compute
    // in 16 bits, so anything beyond is clipped in double precision first, or dropped.
    static constexpr double limit = 16383;

    // The canvas mapping, plane to pixel, truncated toward zero. False when either coordinate
    // is not finite or lies beyond the limit.
    bool toPixel(double x, double y, Sint16& px, Sint16& py) const;

    // pixelColor at the pixel of a plane point; a point that does not map is skipped.
    void pixel(double x, double y, Uint32 color);
    // lineColor between two plane points. A segment reaching beyond the limit is first cut to
    // the surface; one with a coordinate that is not finite is dropped.
    void line(double x1, double y1, double x2, double y2, Uint32 color);
    // filledTrigonColor of three plane points. A triangle reaching beyond the limit is first
    // cut to the surface and filled as a fan; one with a coordinate that is not finite is dropped.
    void trigon(double x1, double y1, double x2, double y2, double x3, double y3, Uint32 color);

    // True when no part of the plane box (any corner order) can reach a pixel of the surface:
    // a subtree inside it need not be drawn.
    bool outside(double xa, double ya, double xb, double yb) const;
    // outside() of the box reaching halfwidth to either side of (x, y) and halfheight above and
    // below it, widened by a hair for the rounding of centres computed down a recursion.
    bool outsideAround(double x, double y, double halfwidth, double halfheight) const;
    // When cleared, outside() is always false, so tests can compare against a drawing that
    // skips nothing.
    static bool culling;

    // Primitive calls asked for, for tests and benchmarks to read.
    struct Calls {
        long pixels;
        long lines;
        long trigons;
    };
    static Calls calls;

private:
    CanvasView& target;
};

#endif
