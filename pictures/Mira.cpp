// The Mira attractor renderer.
#include "pictures/Mira.h"

#include "canvas/CanvasView.h"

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
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
}
