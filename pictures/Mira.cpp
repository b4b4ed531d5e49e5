// The Mira attractor renderer.
#include "pictures/Mira.h"

#include "canvas/CanvasView.h"
#include "canvas/Plot.h"

#include <cstdio>
#include <vector>

namespace {
// Opaque packed colour (0xRRGGBBAA) of the points of pass i; it changes every colorpasses
// (100) passes.
Uint32 passColor(int i)
{
    Uint32 q = (Uint32)(i / Mira::colorpasses);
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
    double xs[colorpasses], ys[colorpasses];
    State state = start();
    for (int i = 0; i < iterations;) {
        if (view.stopRequested())
            return;
        // Up to the next change of colour; i + left cannot overflow once iterations is beyond it.
        const int left = colorpasses - i % colorpasses;
        const int end = iterations - i <= left ? iterations : i + left;
        const Uint32 color = passColor(i);
        int plotted = 0;
        for (; i < end; ++i) {
            if (i > drawoffset) {
                xs[plotted] = state.x;
                ys[plotted] = state.y;
                ++plotted;
            }
            step(state);
        }
        if (count == 1) {
            plots[0].pixels(xs, ys, plotted, color);
        } else {
            for (int k = 0; k < plotted; ++k)
                Plot::pixelInBand(plots.data(), count, part, xs[k], ys[k], color);
        }
    }
    // Once for an image drawn in bands: after its last one.
    if (view.originy + view.surface->h >= view.imageHeight())
        printf("a = %.4f; b = %.5f\n", a, b);
}
