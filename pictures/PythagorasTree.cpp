// The PythagorasTree renderer: square outlines, each generation standing on the legs of a right
// isosceles triangle on its parent's top side.
#include "pictures/PythagorasTree.h"

#include "canvas/CanvasView.h"
#include "canvas/Plot.h"

#include <cmath>

namespace {
// Level L in its own colour, k = L + 17, as 0xRRGGBBAA.
Uint32 levelColor(int level)
{
    Uint32 k = (Uint32)(level + 17);
    return (((23 * k) % 256) << 24) | (((7 * k) % 256) << 16) | (((19 * k) % 256) << 8) | 255u;
}
}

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
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    level = 0;
    drawSquare(view, -1.0, 0.0, 1.0, 0.0);
}

void PythagorasTree::drawSquare(CanvasView& target, double px, double py, double qx, double qy)
{
    if (level > order)
        return;
    ++level;
    double theta = atan((qy - py) / (qx - px));
    if (qx < px)
        theta += 3.141592653589793;
    double l = sqrt((py - qy) * (py - qy) + (px - qx) * (px - qx));

    // The subtree stays within c l of its base's middle: the far corners lie at 1.118 l and
    // the children's bases (length l / sqrt(2)) have their middles at 1.275 l, so
    // c = 1.275 + c / sqrt(2) = 4.35.
    double reach = 4.5 * l;
    Plot plot(target);
    if (plot.outsideAround((px + qx) * 0.5, (py + qy) * 0.5, reach, reach)) {
        --level;
        return;
    }

    double sine = sin(theta), cosine = cos(theta);
    double rx = qx - l * sine;
    double ry = qy + l * cosine;
    double sx = px - l * sine;
    double sy = py + l * cosine;
    Uint32 color = levelColor(level);
    plot.line(px, py, qx, qy, color);
    plot.line(qx, qy, rx, ry, color);
    plot.line(rx, ry, sx, sy, color);
    plot.line(sx, sy, px, py, color);

    double h = sqrt(l * l * 0.5);  // the leg of the triangle on the top side
    double tx = sx + h * cos(theta + 0.7853981633974483);
    double ty = sy + h * sin(theta + 0.7853981633974483);
    drawSquare(target, sx, sy, tx, ty);
    drawSquare(target, tx, ty, rx, ry);
    --level;
}
