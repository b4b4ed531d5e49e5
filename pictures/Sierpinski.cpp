// The Sierpinski renderer.
#include "pictures/Sierpinski.h"

#include "canvas/CanvasView.h"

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
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
}

void Sierpinski::drawTriangle(CanvasView&, double, double) {}
