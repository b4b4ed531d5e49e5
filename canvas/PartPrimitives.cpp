// The steps of SDL_gfx 2.0's lineColor and filledPolygonColor, taken on whole-image coordinates
// and drawn only where they meet one part of the image.
#include "canvas/PartPrimitives.h"

#include "canvas/Surface.h"

#include <SDL/SDL_gfxPrimitives.h>
#include <algorithm>

namespace {

// The outcodes of the primitive's line clipping.
const int leftedge = 1, rightedge = 2, bottomedge = 4, topedge = 8;

int outcode(int x, int y, int right, int bottom)
{
    int code = 0;
    if (x < 0)
        code |= leftedge;
    else if (x > right)
        code |= rightedge;
    if (y < 0)
        code |= topedge;
    else if (y > bottom)
        code |= bottomedge;
    return code;
}

// Rounds of the clipping loop at most. Each round puts one end on an edge, so two or three end
// it; the bound only keeps a rounding that sent an end to and fro from looping for ever.
const int mostclippings = 64;

// The primitive's cut of the segment to the image (0, 0) to (right, bottom), in its arithmetic:
// the slope in float, each moved coordinate truncated. The ends may swap, and the primitive
// then steps from the other one. False when nothing of the segment is left.
bool clipLine(int right, int bottom, int& x1, int& y1, int& x2, int& y2)
{
    for (int round = 0; round < mostclippings; ++round) {
        int code1 = outcode(x1, y1, right, bottom);
        int code2 = outcode(x2, y2, right, bottom);
        if ((code1 | code2) == 0)
            return true;
        if ((code1 & code2) != 0)
            return false;
        if (code1 == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(code1, code2);
        }
        float m = x2 != x1 ? (float)(y2 - y1) / (float)(x2 - x1) : 1.0f;
        if (code1 & leftedge) {
            y1 += (int)((0 - x1) * m);
            x1 = 0;
        } else if (code1 & rightedge) {
            y1 += (int)((right - x1) * m);
            x1 = right;
        } else if (code1 & bottomedge) {
            if (x2 != x1)
                x1 += (int)((bottom - y1) / m);
            y1 = bottom;
        } else if (code1 & topedge) {
            if (x2 != x1)
                x1 += (int)((0 - y1) / m);
            y1 = 0;
        }
    }
    return false;
}

// A whole-image coordinate pulled to at most one pixel before or after the part's range
// [low, high], where it reaches the primitives' 16 bits and their own clipping still cuts it.
int nearPart(int v, int low, int high)
{
    return std::min(std::max(v, low - 1), high + 1);
}

struct Bounds {
    int left, top, right, bottom;  // the part's pixels in whole-image coordinates
};

Bounds boundsOf(const ImagePart& p)
{
    return {p.originx, p.originy, p.originx + p.surface->w - 1, p.originy + p.surface->h - 1};
}

// A row of the fill from column a to column b (either order) as hlineColor draws it.
void span(const ImagePart& p, const Bounds& b, long long xa, long long xb, int y, Uint32 color)
{
    if (y < b.top || y > b.bottom)
        return;
    int a = (int)std::min(std::max(xa, (long long)b.left - 1), (long long)b.right + 1);
    int c = (int)std::min(std::max(xb, (long long)b.left - 1), (long long)b.right + 1);
    hlineColor(p.surface, (Sint16)(a - p.originx), (Sint16)(c - p.originx),
               (Sint16)(y - p.originy), color);
}

}  // namespace

void PartPrimitives::line(const ImagePart& p, int x1, int y1, int x2, int y2, Uint32 color)
{
    SDL_Surface* s = p.surface;
    if (s->w < 1 || s->h < 1 || !clipLine(p.imagewidth - 1, p.imageheight - 1, x1, y1, x2, y2))
        return;
    const Bounds b = boundsOf(p);
    if (std::max(x1, x2) < b.left || std::min(x1, x2) > b.right || std::max(y1, y2) < b.top ||
        std::min(y1, y2) > b.bottom)
        return;
    const int ox = p.originx, oy = p.originy;
    // Straight lines are cut by whole pixels, so the part's own cut gives the same pixels; a
    // slanted one that lies on the part is not cut at all.
    if (x1 == x2 || y1 == y2 ||
        (std::min(x1, x2) >= b.left && std::max(x1, x2) <= b.right && std::min(y1, y2) >= b.top &&
         std::max(y1, y2) <= b.bottom)) {
        lineColor(s, (Sint16)(nearPart(x1, b.left, b.right) - ox),
                  (Sint16)(nearPart(y1, b.top, b.bottom) - oy),
                  (Sint16)(nearPart(x2, b.left, b.right) - ox),
                  (Sint16)(nearPart(y2, b.top, b.bottom) - oy), color);
        return;
    }

    const int dx = x2 - x1, dy = y2 - y1;
    const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    if ((color & 255) == 255) {
        // The opaque path stores the mapped colour at n pixels along the longer axis: pixel i
        // lies i steps along it and floor(i * m / n) steps along the other, m being the pixels
        // the other axis spans.
        const long long cx = (long long)sx * dx + 1, cy = (long long)sy * dy + 1;
        const bool ymajor = cx < cy;
        const long long n = ymajor ? cy : cx, m = ymajor ? cx : cy;
        const int a0 = ymajor ? y1 : x1, b0 = ymajor ? x1 : y1;
        const int sa = ymajor ? sy : sx, sb = ymajor ? sx : sy;
        const int alow = ymajor ? b.top : b.left, ahigh = ymajor ? b.bottom : b.right;
        const int blow = ymajor ? b.left : b.top, bhigh = ymajor ? b.right : b.bottom;
        // Steps i whose first coordinate lies on the part...
        long long first = sa > 0 ? alow - a0 : a0 - ahigh;
        long long last = sa > 0 ? ahigh - a0 : a0 - alow;
        // ...and whose second one, k = floor(i * m / n), does too.
        long long klow = std::max(0LL, (long long)(sb > 0 ? blow - b0 : b0 - bhigh));
        long long khigh = sb > 0 ? bhigh - b0 : b0 - blow;
        if (khigh < klow)
            return;
        first = std::max(std::max(first, 0LL), (klow * n + m - 1) / m);
        last = std::min(std::min(last, n - 1), ((khigh + 1) * n - 1) / m);
        Uint32 value = SDL_MapRGBA(s->format, color >> 24, (color >> 16) & 255,
                                   (color >> 8) & 255, color & 255);
        for (long long i = first; i <= last; ++i) {
            long long a = a0 + i * sa, c = b0 + (i * m / n) * sb;
            long long x = ymajor ? c : a, y = ymajor ? a : c;
            Surface::setPixel(s, (int)(x - ox), (int)(y - oy), value);
        }
        return;
    }
    // The blending path steps a midpoint walk and blends each pixel on its own.
    const int ax = std::abs(dx) * 2, ay = std::abs(dy) * 2;
    int x = x1, y = y1;
    auto put = [&](int px, int py) {
        if (px >= b.left && px <= b.right && py >= b.top && py <= b.bottom)
            pixelColor(s, (Sint16)(px - ox), (Sint16)(py - oy), color);
    };
    if (ax > ay) {
        int d = ay - ax / 2;
        while (x != x2) {
            put(x, y);
            if (d > 0 || (d == 0 && sx == 1)) {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    } else {
        int d = ax - ay / 2;
        while (y != y2) {
            put(x, y);
            if (d > 0 || (d == 0 && sy == 1)) {
                x += sx;
                d -= ay;
            }
            y += sy;
            d += ax;
        }
    }
    put(x, y);
}

void PartPrimitives::trigon(const ImagePart& p, int x1, int y1, int x2, int y2, int x3, int y3,
                            Uint32 color)
{
    if (p.surface->w < 1 || p.surface->h < 1)
        return;
    const Bounds b = boundsOf(p);
    const int x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    const int miny = std::min({y1, y2, y3}), maxy = std::max({y1, y2, y3});
    if (std::max({x1, x2, x3}) < b.left || std::min({x1, x2, x3}) > b.right)
        return;
    // The library's fill in 64 bits: it computes 65536 times a coordinate, and times a distance,
    // in an int, which only the 16-bit coordinates of a surface keep in range. Only the part's
    // rows are visited.
    for (int row = std::max(miny, b.top); row <= std::min(maxy, b.bottom); ++row) {
        // Each edge from its upper to its lower corner crosses the rows from the upper one up
        // to the lower one, that row left out but for the bottom row; flat edges cross none.
        long long crossings[3];
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            int from = i == 0 ? 2 : i - 1, to = i;
            if (y[from] == y[to])
                continue;
            if (y[from] > y[to])
                std::swap(from, to);
            const int ya = y[from], yb = y[to];
            const long long xa = x[from], xb = x[to];
            if ((row >= ya && row < yb) || (row == maxy && row > ya && row <= yb))
                crossings[count++] = (65536LL * (row - ya)) / (yb - ya) * (xb - xa) + 65536 * xa;
        }
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && crossings[j] < crossings[j - 1]; --j)
                std::swap(crossings[j], crossings[j - 1]);
        // The span starts after the first crossing and ends before the second, each rounded
        // to the nearest pixel in 16.16 fixed point.
        for (int i = 0; i + 1 < count; i += 2) {
            long long a = crossings[i] + 1, c = crossings[i + 1] - 1;
            a = (a >> 16) + ((a & 32768) >> 15);
            c = (c >> 16) + ((c & 32768) >> 15);
            span(p, b, a, c, row, color);
        }
    }
}
