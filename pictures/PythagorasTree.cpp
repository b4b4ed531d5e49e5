// The PythagorasTree renderer.
#include "pictures/PythagorasTree.h"

#include "canvas/CanvasView.h"

PythagorasTree::PythagorasTree() { resetParameters(); }

unsigned int PythagorasTree::flags() { return 3; }

ViewRect PythagorasTree::defaultView()
{
    ViewRect v = {-4.5, -0.5, 4.5, 8.5};
    return v;
}

void PythagorasTree::resetParameters() { order = 10; }

void PythagorasTree::draw(CanvasView& view)
{
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
}

void PythagorasTree::drawSquare(CanvasView&, double, double, double, double) {}
