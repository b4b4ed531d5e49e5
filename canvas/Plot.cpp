// Plane-to-pixel mapping and the primitives behind it, with the double-precision clipping that
// keeps deep zooms within the primitives' 16-bit coordinates.
#include "canvas/Plot.h"

#include "canvas/PartPrimitives.h"

#include <SDL/SDL_gfxPrimitives.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// A point in unconverted pixel coordinates.
struct Point {
    double x, y;
};

Point toPixelPoint(const CanvasView& target, double x, double y)
{
    Point p = {(x - target.view.x1) * target.xscale, (target.view.y2 - y) * target.yscale};
    return p;
}

// The largest coordinate along each axis that goes to the drawing unchanged: the primitives'
// limit, or the far side of an image wider or higher than that, whose parts draw whole-image
// coordinates themselves.
struct Limits {
    double x, y;
};

// True when the coordinate truncates into the limits; false for NaN and the infinities too.
bool fits(double v, double limit)
{
    return v > -(Plot::limit + 1) && v < limit + 1;
}

bool fits(const Point& p, const Limits& l)
{
    return fits(p.x, l.x) && fits(p.y, l.y);
}

bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

int toCoordinate(double v)
{
    return (int)v;
}

ImagePart partOf(const CanvasView& target)
{
    return {target.surface, target.originx, target.originy, target.imageWidth(),
            target.imageHeight()};
}

// The rectangle that clipped shapes are cut to, in the image's pixel coordinates. Truncation
// toward zero takes all of (-1, 0) onto column and row 0, so the rectangle starts one pixel
// before the image; it ends one pixel after, where the primitive's own clipping takes over. It
// never reaches beyond the limits, so its points always convert.
struct Box {
    double x1, y1, x2, y2;
};

Box clipBox(const CanvasView& target, const Limits& l)
{
    Box b = {-1.0, -1.0, std::min((double)target.imageWidth(), l.x),
             std::min((double)target.imageHeight(), l.y)};
    return b;
}

// Pulls a point that rounding put a hair outside the box back onto its edge.
Point clamp(const Box& b, Point p)
{
    p.x = std::min(std::max(p.x, b.x1), b.x2);
    p.y = std::min(std::max(p.y, b.y1), b.y2);
    return p;
}

// Liang-Barsky: cuts the segment a-b to the box; false when nothing of it is left.
bool clipSegment(const Box& b, Point& a, Point& c)
{
    double dx = c.x - a.x, dy = c.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - b.x1, b.x2 - a.x, a.y - b.y1, b.y2 - a.y};
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    Point start = {a.x + t0 * dx, a.y + t0 * dy};
    Point end = {a.x + t1 * dx, a.y + t1 * dy};
    if (!finite(start) || !finite(end))
        return false;
    a = clamp(b, start);
    c = clamp(b, end);
    return true;
}

// Room for a triangle cut by four edges: each cut adds at most one corner.
const int maxcorners = 8;

// One Sutherland-Hodgman step: keeps the part of the convex polygon where the chosen
// coordinate (x when !vertical) lies on the kept side of the bound.
int clipPolygon(const Point* in, int n, Point* out, bool vertical, double bound, bool keepabove)
{
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point& prev = in[(i + n - 1) % n];
        const Point& cur = in[i];
        double pv = vertical ? prev.y : prev.x;
        double cv = vertical ? cur.y : cur.x;
        bool previn = keepabove ? pv >= bound : pv <= bound;
        bool curin = keepabove ? cv >= bound : cv <= bound;
        if (curin != previn) {
            double t = (bound - pv) / (cv - pv);
            Point cut;
            if (vertical)
                cut = {prev.x + t * (cur.x - prev.x), bound};
            else
                cut = {bound, prev.y + t * (cur.y - prev.y)};
            out[m++] = cut;
        }
        if (curin)
            out[m++] = cur;
    }
    return m;
}
}

Plot::Plot(CanvasView& target)
    : target(target), limitx(std::max(limit, (double)target.imageWidth())),
      limity(std::max(limit, (double)target.imageHeight())), part(target.isPart())
{
}

bool Plot::toPixel(double x, double y, Sint16& px, Sint16& py) const
{
    int ix, iy;
    if (!toImagePixel(x, y, ix, iy))
        return false;
    px = (Sint16)ix;
    py = (Sint16)iy;
    return true;
}

bool Plot::toImagePixel(double x, double y, int& px, int& py) const
{
    Point p = toPixelPoint(target, x, y);
    if (!fits(p, Limits{limitx, limity}))
        return false;
    px = toCoordinate(p.x);
    py = toCoordinate(p.y);
    return true;
}

void Plot::pixel(double x, double y, Uint32 color)
{
    if (target.probe)
        ++target.probe->calls.pixels;
    int px, py;
    if (toImagePixel(x, y, px, py))
        imagePixel(px, py, color);
}

void Plot::imagePixel(int px, int py, Uint32 color)
{
    SDL_Surface* s = target.surface;
    if (!part) {
        pixelColor(s, (Sint16)px, (Sint16)py, color);
        return;
    }
    px -= target.originx;
    py -= target.originy;
    if (px >= 0 && px < s->w && py >= 0 && py < s->h)
        pixelColor(s, (Sint16)px, (Sint16)py, color);
}

void Plot::pixelInBand(Plot* plots, int count, int& part, double x, double y, Uint32 color)
{
    PlotProbe* probe = plots[0].target.probe;
    if (probe)
        ++probe->calls.pixels;
    int px, py;
    if (!plots[0].toImagePixel(x, y, px, py))
        return;
    while (part > 0 && px < plots[part].target.originx)
        --part;
    while (part + 1 < count && px >= plots[part + 1].target.originx)
        ++part;
    plots[part].imagePixel(px, py, color);
}

namespace {
// The opaque stores of Plot::pixels in one pixel width, with the mapping and the surface's
// fields in locals: a store through a byte pointer could otherwise change any of them, and
// they would be read again for every point. A part of a larger image stores the whole image's
// pixels that fall on it.
template <int bpp>
void storeOpaque(const CanvasView& target, const Limits limits, const double* xs, const double* ys,
                 int count, Uint32 value)
{
    const CanvasView mapping = target;  // toPixelPoint of a copy is the same arithmetic
    const int ox = target.originx, oy = target.originy;
    SDL_Surface* s = target.surface;
    Uint8* const pixels = (Uint8*)s->pixels;
    const long pitch = s->pitch;
    const int left = s->clip_rect.x, right = s->clip_rect.x + s->clip_rect.w - 1;
    const int top = s->clip_rect.y, bottom = s->clip_rect.y + s->clip_rect.h - 1;
    for (int k = 0; k < count; ++k) {
        const Point p = toPixelPoint(mapping, xs[k], ys[k]);
        if (!fits(p, limits))
            continue;
        const int px = toCoordinate(p.x) - ox, py = toCoordinate(p.y) - oy;
        if (px < left || px > right || py < top || py > bottom)
            continue;
        Uint8* at = pixels + py * pitch + px * bpp;
        switch (bpp) {
        case 1:
            *at = (Uint8)value;
            break;
        case 2: {
            Uint16 v = (Uint16)value;
            memcpy(at, &v, sizeof v);
            break;
        }
        case 3:
            at[0] = (Uint8)value;
            at[1] = (Uint8)(value >> 8);
            at[2] = (Uint8)(value >> 16);
            break;
        default:
            memcpy(at, &value, sizeof value);
            break;
        }
    }
}
}  // namespace

void Plot::pixels(const double* xs, const double* ys, int count, Uint32 color)
{
    if (count <= 0)
        return;
    if (target.probe)
        target.probe->calls.pixels += count;
    SDL_Surface* s = target.surface;
    if ((color & 255) != 255) {
        // A colour that blends: the primitive's own arithmetic.
        int px, py;
        for (int k = 0; k < count; ++k)
            if (toImagePixel(xs[k], ys[k], px, py))
                imagePixel(px, py, color);
        return;
    }
    const Uint32 value =
        SDL_MapRGBA(s->format, color >> 24, (color >> 16) & 255, (color >> 8) & 255, 255);
    switch (s->format->BytesPerPixel) {
    case 1:
        storeOpaque<1>(target, Limits{limitx, limity}, xs, ys, count, value);
        break;
    case 2:
        storeOpaque<2>(target, Limits{limitx, limity}, xs, ys, count, value);
        break;
    case 3:
        storeOpaque<3>(target, Limits{limitx, limity}, xs, ys, count, value);
        break;
    default:
        storeOpaque<4>(target, Limits{limitx, limity}, xs, ys, count, value);
        break;
    }
}

void Plot::line(double x1, double y1, double x2, double y2, Uint32 color)
{
    if (target.probe)
        ++target.probe->calls.lines;
    Point a = toPixelPoint(target, x1, y1);
    Point b = toPixelPoint(target, x2, y2);
    Limits l = {limitx, limity};
    if (!fits(a, l) || !fits(b, l)) {
        if (!finite(a) || !finite(b) || !clipSegment(clipBox(target, l), a, b))
            return;
    }
    if (part)
        PartPrimitives::line(partOf(target), toCoordinate(a.x), toCoordinate(a.y),
                             toCoordinate(b.x), toCoordinate(b.y), color);
    else
        lineColor(target.surface, (Sint16)toCoordinate(a.x), (Sint16)toCoordinate(a.y),
                  (Sint16)toCoordinate(b.x), (Sint16)toCoordinate(b.y), color);
}

void Plot::fill(const double* x, const double* y, Uint32 color)
{
    int ix[3], iy[3];
    for (int i = 0; i < 3; ++i) {
        ix[i] = toCoordinate(x[i]);
        iy[i] = toCoordinate(y[i]);
    }
    if (part)
        PartPrimitives::trigon(partOf(target), ix[0], iy[0], ix[1], iy[1], ix[2], iy[2], color);
    else
        filledTrigonColor(target.surface, (Sint16)ix[0], (Sint16)iy[0], (Sint16)ix[1],
                          (Sint16)iy[1], (Sint16)ix[2], (Sint16)iy[2], color);
}

void Plot::trigon(double x1, double y1, double x2, double y2, double x3, double y3, Uint32 color)
{
    if (target.probe)
        ++target.probe->calls.trigons;
    Point corners[maxcorners] = {
        toPixelPoint(target, x1, y1), toPixelPoint(target, x2, y2), toPixelPoint(target, x3, y3)};
    Limits l = {limitx, limity};
    if (fits(corners[0], l) && fits(corners[1], l) && fits(corners[2], l)) {
        const double x[3] = {corners[0].x, corners[1].x, corners[2].x};
        const double y[3] = {corners[0].y, corners[1].y, corners[2].y};
        fill(x, y, color);
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (!finite(corners[i]))
            return;

    Box b = clipBox(target, l);
    Point cut[maxcorners];
    int n = clipPolygon(corners, 3, cut, false, b.x1, true);
    n = clipPolygon(cut, n, corners, false, b.x2, false);
    n = clipPolygon(corners, n, cut, true, b.y1, true);
    n = clipPolygon(cut, n, corners, true, b.y2, false);
    for (int i = 0; i < n; ++i) {
        if (!finite(corners[i]))
            return;
        corners[i] = clamp(b, corners[i]);
    }
    // The cut polygon is convex, so a fan from its first corner covers it.
    for (int i = 1; i + 1 < n; ++i) {
        const double x[3] = {corners[0].x, corners[i].x, corners[i + 1].x};
        const double y[3] = {corners[0].y, corners[i].y, corners[i + 1].y};
        fill(x, y, color);
    }
}

bool Plot::outsideAround(double x, double y, double halfwidth, double halfheight) const
{
    double pad = 1e-12 * (std::fabs(x) + std::fabs(y) + halfwidth + halfheight);
    double w = halfwidth + pad, h = halfheight + pad;
    return outside(x - w, y - h, x + w, y + h);
}

bool Plot::outside(double xa, double ya, double xb, double yb) const
{
    if (target.probe && !target.probe->culling)
        return false;
    Point a = toPixelPoint(target, xa, ya);
    Point b = toPixelPoint(target, xb, yb);
    if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y))
        return false;
    // The mapping is monotonic, so every point of the box maps between the mapped corners;
    // truncation toward zero still puts values in (-1, 0) on column or row 0.
    if (std::max(a.x, b.x) <= -1.0 || std::min(a.x, b.x) >= target.imageWidth()
        || std::max(a.y, b.y) <= -1.0 || std::min(a.y, b.y) >= target.imageHeight())
        return true;
    if (!part)
        return false;
    // What the box holds can reach the image but perhaps not this part. A line cut to the
    // image may end a pixel off its true course (the primitive's float slopes), hence the
    // margin of two pixels about the part.
    const double margin = 2.0;
    const double left = target.originx, top = target.originy;
    return std::max(a.x, b.x) <= left - margin || std::min(a.x, b.x) >= left + target.surface->w + margin
        || std::max(a.y, b.y) <= top - margin || std::min(a.y, b.y) >= top + target.surface->h + margin;
}
