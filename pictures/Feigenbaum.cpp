// The Feigenbaum diagram renderer.
#include "pictures/Feigenbaum.h"

#include "canvas/CanvasView.h"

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
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
}
