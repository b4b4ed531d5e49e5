// Plane-to-pixel mapping and the primitives behind it.
#include "canvas/Plot.h"

#include <SDL/SDL_gfxPrimitives.h>

Plot::Calls Plot::calls = {0, 0, 0};

namespace {
// Truncates one pixel coordinate; false when it is not finite or beyond the limit.
bool toCoordinate(double v, Sint16& out)
{
    if (!(v > -(Plot::limit + 1) && v < Plot::limit + 1))
        return false;
    out = (Sint16)(int)v;
    return true;
}
}

bool Plot::toPixel(double x, double y, Sint16& px, Sint16& py) const
{
    return toCoordinate((x - target.view.x1) * target.xscale, px)
        && toCoordinate((target.view.y2 - y) * target.yscale, py);
}

void Plot::pixel(double x, double y, Uint32 color)
{
    ++calls.pixels;
    Sint16 px, py;
    if (toPixel(x, y, px, py))
        pixelColor(target.surface, px, py, color);
}

void Plot::line(double x1, double y1, double x2, double y2, Uint32 color)
{
    ++calls.lines;
    Sint16 ax, ay, bx, by;
    if (toPixel(x1, y1, ax, ay) && toPixel(x2, y2, bx, by))
        lineColor(target.surface, ax, ay, bx, by, color);
}

void Plot::trigon(double x1, double y1, double x2, double y2, double x3, double y3, Uint32 color)
{
    ++calls.trigons;
    Sint16 ax, ay, bx, by, cx, cy;
    if (toPixel(x1, y1, ax, ay) && toPixel(x2, y2, bx, by) && toPixel(x3, y3, cx, cy))
        filledTrigonColor(target.surface, ax, ay, bx, by, cx, cy, color);
}

bool Plot::outside(double xa, double ya, double xb, double yb) const
{
    (void)xa; (void)ya; (void)xb; (void)yb;
    return false;
}
