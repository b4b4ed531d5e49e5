// The HFractal renderer.
#include "pictures/HFractal.h"

#include "canvas/CanvasView.h"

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
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
}

bool HFractal::drawHorizontal(CanvasView&, double, double) { return true; }
bool HFractal::drawVertical(CanvasView&, double, double) { return true; }
