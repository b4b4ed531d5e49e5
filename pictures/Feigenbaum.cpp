// The Feigenbaum diagram renderer.
#include "pictures/Feigenbaum.h"

#include "canvas/CanvasView.h"
#include "canvas/Plot.h"

unsigned int Feigenbaum::flags() { return 3; }

ViewRect Feigenbaum::defaultView()
{
    ViewRect v = {2.9, 0.0, 4.0, 1.0};
    return v;
}

void Feigenbaum::resetParameters() {}

void Feigenbaum::draw(CanvasView& view)
{
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));

    Plot plot(view);
    const int w = view.imageWidth();
    double x1 = view.view.x1, x2 = view.view.x2;
    double step = (x2 - x1) / w;  // plane units per column
    // A part of a larger image takes the same running sum from the image's left edge and runs
    // the orbits only of the passes that fall on its columns, with a column to spare on either
    // side for the truncation.
    const bool part = view.isPart();
    const double left = view.originx - 2.0, right = view.originx + s->w + 1.0;
    // The running sum may fall short of x2 by a rounding and take one column more than the
    // image has. In a deep zoom the step can vanish against r, so r would never reach x2:
    // passes beyond that one extra are never needed and are not made.
    long passes = 0;
    for (double r = x1; r < x2 && passes <= w; r += step, ++passes) {
        if (part) {
            double column = (r - x1) * view.xscale;
            if (!(column > left && column < right))
                continue;
        }
        double v = 0.1;
        for (int i = 0; i < 300; ++i)  // transient before the orbit settles
            v = (r * v) * (1 - v);
        for (int i = 0; i < 200; ++i) {
            plot.pixel(r, v, 0xFFFFFFFF);
            v = (r * v) * (1 - v);
        }
    }
}
