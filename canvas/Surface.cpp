// The lock rule and the rubber-band outline of the zoom selection.
#include "canvas/Surface.h"

#include <cstdio>
#include <cstring>

bool Surface::mustLock() const
{
    return surface != nullptr && SDL_MUSTLOCK(surface);
}

bool Surface::lock()
{
    if (!mustLock())
        return true;
    if (SDL_LockSurface(surface) < 0) {
        fprintf(stderr, "Can't lock screen: %s\n", SDL_GetError());
        fflush(stderr);
        return false;
    }
    return true;
}

void Surface::unlock()
{
    if (mustLock())
        SDL_UnlockSurface(surface);
}

namespace {
void xorPixel(SDL_Surface* s, long x, long y, Uint32 color)
{
    if (x < 0 || y < 0 || x >= s->w || y >= s->h)
        return;
    Surface::setPixel(s, (int)x, (int)y, Surface::pixel(s, (int)x, (int)y) ^ color);
}
}

void Surface::xorRectangle(int x1, int y1, int x2, int y2, Uint32 color)
{
    if (surface == nullptr)
        return;
    if (x2 < x1) {
        int t = x1; x1 = x2; x2 = t;
    }
    if (y2 < y1) {
        int t = y1; y1 = y2; y2 = t;
    }
    if (!lock())
        return;
    // Clipping the walk to the surface keeps the outline's own pixels exactly as they would be
    // and never reaches memory outside; corners far outside cost no useless iterations.
    long w = surface->w, h = surface->h;
    long xa = x1 < 0 ? 0 : x1, xb = x2 >= w ? w - 1 : x2;
    for (long x = xa; x <= xb; ++x) {
        xorPixel(surface, x, y1, color);
        if (y2 != y1)
            xorPixel(surface, x, y2, color);
    }
    long ya = y1 + 1L < 0 ? 0 : y1 + 1L, yb = y2 - 1L >= h ? h - 1 : y2 - 1L;
    for (long y = ya; y <= yb; ++y) {
        xorPixel(surface, x1, y, color);
        if (x2 != x1)
            xorPixel(surface, x2, y, color);
    }
    unlock();
}
