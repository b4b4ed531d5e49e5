// The Sierpinski renderer: white triangles with black holes, subdivided depth-first.
#include "pictures/Sierpinski.h"

#include "canvas/CanvasView.h"
#include "canvas/Plot.h"

#include <cmath>

Sierpinski::Sierpinski() { resetParameters(); }

unsigned int Sierpinski::flags() { return 3; }

ViewRect Sierpinski::defaultView()
{
    ViewRect v = {-0.5, -0.5, 0.5, 0.5};
    return v;
}

void Sierpinski::resetParameters() { order = 5; }

void Sierpinski::draw(CanvasView& view)
{
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    level = 0;
    drawTriangle(view, 0.0, 0.0);
}

void Sierpinski::drawTriangle(CanvasView& target, double x, double y)
{
    if (level > order)
        return;
    ++level;
    double s = 1.0 / pow(2.0, level);
    double h = s * 1.7320508075688772;

    // The hole and every sub-triangle lie inside the triangle, so its bounding box bounds the
    // subtree.
    Plot plot(target);
    if (plot.outsideAround(x, y, s, h / 2)) {
        --level;
        return;
    }

    plot.trigon(x - s, y - h / 2, x + s, y - h / 2, x, y + h / 2, 0xFFFFFFFFu);
    plot.trigon(x - s / 2, y, x + s / 2, y, x, y - h / 2, 0x000000FFu);
    drawTriangle(target, x, y + h / 4);
    drawTriangle(target, x - s / 2, y - h / 4);
    drawTriangle(target, x + s / 2, y - h / 4);
    --level;
}
