// The HFractal renderer: a depth-first walk of the H-tree that stays interruptible.
#include "pictures/HFractal.h"

#include "canvas/CanvasView.h"
#include "canvas/Plot.h"

#include <cmath>

namespace {
// Level L in its own colour, k = L + 13, as 0xRRGGBBAA.
Uint32 levelColor(int level)
{
    Uint32 k = (Uint32)(level + 13);
    return (((19 * k) % 256) << 24) | (((7 * k) % 256) << 16) | (((23 * k) % 256) << 8) | 255u;
}
}

HFractal::HFractal() { resetParameters(); }

unsigned int HFractal::flags() { return 3; }

ViewRect HFractal::defaultView()
{
    ViewRect v = {-1.5, -1.5, 1.5, 1.5};
    return v;
}

void HFractal::resetParameters() { order = 10; }

void HFractal::draw(CanvasView& view)
{
    view.startDrawing();
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    level = 0;
    ratio = 0.7071067811865476;
    drawHorizontal(view, 0.0, 0.0);
}

bool HFractal::descend(const Plot& plot, double x, double y, double& d)
{
    if (level > order)
        return false;
    ++level;
    d = pow(ratio, level);
    // The subtree under a segment of half-length d reaches d (1 + r^2 + r^4 + ...) = 2d along
    // it and d r (1 + r^2 + ...) = sqrt(2) d across it from its centre, with r = 1/sqrt(2).
    double reach = 2.1 * d;
    if (plot.outsideAround(x, y, reach, reach)) {
        --level;
        return false;
    }
    return true;
}

// A subtree left out by descend counts as drawn.
bool HFractal::drawHorizontal(CanvasView& target, double x, double y)
{
    Plot plot(target);
    double d;
    if (!descend(plot, x, y, d))
        return true;
    double xl = x - d;
    double xr = x + d;
    Uint32 color = levelColor(level);
    plot.line(x, y, xl, y, color);
    plot.line(x, y, xr, y, color);
    if (target.stopRequested())
        return false;
    if (!drawVertical(target, xl, y))
        return false;
    if (target.stopRequested())
        return false;
    if (!drawVertical(target, xr, y))
        return false;
    --level;
    return true;
}

bool HFractal::drawVertical(CanvasView& target, double x, double y)
{
    Plot plot(target);
    double d;
    if (!descend(plot, x, y, d))
        return true;
    double yd = y - d;
    double yu = y + d;
    Uint32 color = levelColor(level);
    plot.line(x, y, x, yd, color);
    plot.line(x, y, x, yu, color);
    if (!drawHorizontal(target, x, yd))
        return false;
    if (!drawHorizontal(target, x, yu))
        return false;
    --level;
    return true;
}
