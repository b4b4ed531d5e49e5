// The Mandelbrot renderer and its colour schemes.
#include "pictures/Mandelbrot.h"

#include "canvas/CanvasView.h"
#include "pictures/MandelbrotKernel.h"

#include <cmath>
#include <new>
#include <cstdio>
#include <cstring>

Uint32* Mandelbrot::newPalette(int entries)
{
    return new (std::nothrow) Uint32[entries];
}

Mandelbrot::Mandelbrot() : newpalette(newPalette)
{
    memset(colormakers, 0, sizeof colormakers);
    colormakers[0].name = "White Gradient";
    colormakers[0].make = &Mandelbrot::whiteGradient;
    colormakers[1].name = "Red Gradient";
    colormakers[1].make = &Mandelbrot::redGradient;
    colormakers[2].name = "Green Gradient";
    colormakers[2].make = &Mandelbrot::greenGradient;
    colormakers[3].name = "Blue Gradient";
    colormakers[3].make = &Mandelbrot::blueGradient;
    colormakers[4].name = "Cyan Gradient";
    colormakers[4].make = &Mandelbrot::cyanGradient;
    colormakers[5].name = "Modulo1 Gradient";
    colormakers[5].make = &Mandelbrot::modulo1Gradient;
    colormakers[6].name = "Modulo2 Gradient";
    colormakers[6].make = &Mandelbrot::modulo2Gradient;
    colormakers[7].name = "Test Gradient";
    colormakers[7].make = &Mandelbrot::testGradient;
    numcolormakers = 8;
    resetParameters();
}

unsigned int Mandelbrot::flags() { return 3; }

ViewRect Mandelbrot::defaultView()
{
    ViewRect v = {-2.25, -1.75, 1.25, 1.75};
    return v;
}

void Mandelbrot::resetParameters()
{
    gradientlength = 256;
    colormaker = &colormakers[0];
    maxsquarenorm = 1000.0;
}

Uint32 Mandelbrot::whiteGradient(int i) { double t = (double)i / gradientlength; return makeColor(t, t, t); }
Uint32 Mandelbrot::redGradient(int i) { double t = (double)i / gradientlength; return makeColor(t, 0.0, 0.0); }
Uint32 Mandelbrot::greenGradient(int i) { double t = (double)i / gradientlength; return makeColor(0.0, t, 0.0); }
Uint32 Mandelbrot::blueGradient(int i) { double t = (double)i / gradientlength; return makeColor(0.0, 0.0, t); }
Uint32 Mandelbrot::cyanGradient(int i) { double t = (double)i / gradientlength; return makeColor(0.0, t, t); }
Uint32 Mandelbrot::modulo1Gradient(int i) { return makeColor((2 * i) % 256, (3 * i) % 256, (5 * i) % 256); }
Uint32 Mandelbrot::modulo2Gradient(int i) { return makeColor((3 * i) % 256, (7 * i) % 256, (2 * i) % 256); }
Uint32 Mandelbrot::testGradient(int i)
{
    double t = (double)i / gradientlength;
    double r = t + 0.0, g = t + 0.333, b = t + 0.666;
    return makeColor(r - trunc(r), g - trunc(g), b - trunc(b));
}

namespace {

// The store of SDL_gfx's fastPixelColorNolock: 16-bit signed coordinates, the clip rectangle
// honoured, no lock, the value in the surface's width (3 bytes low byte first).
void storePixel(SDL_Surface* s, Sint16 x, Sint16 y, Uint32 value)
{
    const SDL_Rect& clip = s->clip_rect;
    if (x < clip.x || x > clip.x + clip.w - 1 || y < clip.y || y > clip.y + clip.h - 1)
        return;
    Surface::setPixel(s, x, y, value);
}

}  // namespace

void Mandelbrot::draw(CanvasView& view)
{
    SDL_Surface* s = view.surface;
    if (s == nullptr)
        return;
    SDL_PixelFormat* format = s->format;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(format, 0, 0, 0, 0));
    view.startDrawing();

    const int n = gradientlength;
    if (n > maxgradientlength) {
        fprintf(stderr, "Color gradient length %d is too large for a palette (at most %d)\n", n,
                maxgradientlength);
        return;
    }
    // Entry 0 exists even when no colour is asked for.
    const int entries = n > 0 ? n : 1;
    Uint32* palette = newpalette(entries);
    if (palette == nullptr) {
        fprintf(stderr, "Not enough memory for a palette of %d colors\n", entries);
        return;
    }
    for (int i = 0; i < n; ++i)
        palette[i] = (this->*colormaker->make)(i);
    palette[0] = 255;  // opaque black: the points that never escaped

    const double x1 = view.view.x1, y2 = view.view.y2;
    const double xscale = view.xscale, yscale = view.yscale;  // pixels per plane unit
    // Pixel (x, y) of the surface is pixel (ox + x, oy + y) of the image it is a part of.
    const int ox = view.originx, oy = view.originy;
    const double limit = maxsquarenorm;
    const int w = s->w, h = s->h;
    const int group = MandelbrotKernel::groupSize();
    double cy[MandelbrotKernel::maxgroup];
    int counts[MandelbrotKernel::maxgroup];
    Uint32 lastpacked = palette[0];
    Uint32 value = SDL_MapRGBA(format, 0, 0, 0, 255);
    for (int x = 0; x < w; ++x) {
        const double cx = (ox + x) / xscale + x1;
        for (int y = 0; y < h; y += group) {
            const int m = h - y < group ? h - y : group;
            for (int j = 0; j < m; ++j)
                cy[j] = y2 - (oy + y + j) / yscale;
            MandelbrotKernel::columnCounts(MandelbrotKernel::path, MandelbrotKernel::Loop::Plain,
                                           cx, cy, m, n, limit, counts);
            for (int j = 0; j < m; ++j) {
                Uint32 p = palette[counts[j] < n ? counts[j] : 0];
                // Neighbouring pixels mostly share a colour, and one mapping costs as much as
                // dozens of iterations, so the last mapping is kept.
                if (p != lastpacked) {
                    lastpacked = p;
                    value = SDL_MapRGBA(format, p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255);
                }
                // Columns and rows beyond 32767 wrap negative, as in the primitive, and are
                // skipped; a part of a wider image is at most 16383 wide and keeps its own.
                storePixel(s, (Sint16)x, (Sint16)(y + j), value);
            }
            if (view.stopRequested()) {
                delete[] palette;
                return;
            }
        }
    }
    delete[] palette;
}
