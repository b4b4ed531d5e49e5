// The Mira attractor renderer.
#include "pictures/Mira.h"

#include "canvas/CanvasView.h"
#include "canvas/Plot.h"

#include <cstdio>
#include <vector>

namespace {
// The map function F of the attractor, in this order of operations: the picture depends on
// the roundings of every term.
double mapF(double a, double t)
{
    return a * t + (1 - a) * 2 * t * t / (t * t + 1);
}

// Opaque packed colour (0xRRGGBBAA) of the points of pass i; it changes every 100 passes.
Uint32 passColor(int i)
{
    Uint32 q = (Uint32)(i / 100);
    return (((3 * q) % 256) << 24) | (((2 * q) % 256) << 16) | (((7 * q) % 256) << 8) | 0xFF;
}
}

Mira::Mira() { resetParameters(); }

unsigned int Mira::flags() { return 3; }

ViewRect Mira::defaultView()
{
    ViewRect v = {-40.0, -40.0, 40.0, 40.0};
    return v;
}

void Mira::resetParameters()
{
    a = 0.7;
    b = 0.998;
    iterations = 1000000;
    drawoffset = 100;
}

void Mira::draw(CanvasView& view)
{
    drawParts(&view, 1);
}

void Mira::drawParts(CanvasView* parts, int count)
{
    CanvasView& view = parts[0];
    view.startDrawing();
    std::vector<Plot> plots;
    plots.reserve(count);
    for (int k = 0; k < count; ++k) {
        SDL_Surface* s = parts[k].surface;
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
        plots.emplace_back(parts[k]);
    }

    int part = 0;
    double x = 0.0, y = -20.1;
    double f = mapF(a, x);  // always F of the current x
    for (int i = 0; i < iterations; ++i) {
        if (i > drawoffset) {
            if (count == 1)
                plots[0].pixel(x, y, passColor(i));
            else
                Plot::pixelInBand(plots.data(), count, part, x, y, passColor(i));
        }
        // F sees the new x, and b weighs the old x, both rounded to single precision; the
        // stored x keeps its double value.
        double xo = (float)x;
        x = y + f;
        double xn = (float)x;
        f = mapF(a, xn);
        y = f - b * xo;
        if (view.stopRequested())
            return;
    }
    // Once for an image drawn in bands: after its last one.
    if (view.originy + view.surface->h >= view.imageHeight())
        printf("a = %.4f; b = %.5f\n", a, b);
}
