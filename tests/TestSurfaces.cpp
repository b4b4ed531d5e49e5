// Small off-screen surfaces and pixel readers shared by the unit tests.
#include "TestSurfaces.h"

#include "canvas/PreciseView.h"

#include "viewer/EventPump.h"
#include "canvas/Plot.h"
#include "canvas/Surface.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

SDL_Surface* makeSurface(int w, int h, int bits)
{
    switch (bits) {
    case 32:
        return SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    case 24:
        return SDL_CreateRGBSurface(0, w, h, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    case 16:
        return SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    default:
        return SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0);
    }
}

Uint32 pixelAt(SDL_Surface* s, int x, int y)
{
    return Surface::pixel(s, x, y);
}

Uint32 rgbaAt(SDL_Surface* s, int x, int y)
{
    Uint8 r, g, b, a;
    SDL_GetRGBA(pixelAt(s, x, y), s->format, &r, &g, &b, &a);
    if (s->format->Amask == 0)
        a = 255;
    return ((Uint32)r << 24) | ((Uint32)g << 16) | ((Uint32)b << 8) | a;
}

long litPixels(SDL_Surface* s)
{
    Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    long n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (pixelAt(s, x, y) != clear)
                ++n;
    return n;
}

Extent litExtent(SDL_Surface* s)
{
    Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    Extent e;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (pixelAt(s, x, y) != clear) {
                e.minx = std::min(e.minx, x);
                e.maxx = std::max(e.maxx, x);
                e.miny = std::min(e.miny, y);
                e.maxy = std::max(e.maxy, y);
            }
    return e;
}

void fillJunk(SDL_Surface* s)
{
    for (int y = 0; y < s->h; ++y)
        memset((Uint8*)s->pixels + (long)y * s->pitch, 0x5A, size_t(s->w) * s->format->BytesPerPixel);
}

Sweep sweepOf(SDL_Surface* s, SDL_Surface* complete, const MandelbrotBlocks::Layout& l)
{
    const Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    Sweep sweep;
    sweep.firstincomplete = s->w;
    for (int x = 0; x < s->w; ++x)
        for (int y = 0; y < s->h; ++y) {
            const Uint32 p = pixelAt(s, x, y);
            if (p != pixelAt(complete, x, y))
                sweep.firstincomplete = std::min(sweep.firstincomplete, x);
            if (p != clear)
                sweep.lastdrawn = std::max(sweep.lastdrawn, x);
            if (p != clear && p != pixelAt(complete, x, y))
                ++sweep.wrong;
        }
    for (long long t = 0; t < l.tiles(); ++t) {
        const int x0 = int(t / l.bands) * MandelbrotBlocks::blockwidth, y0 = int(t % l.bands) * l.bandrows;
        bool allcomplete = true, allclear = true;
        for (int x = x0; x < s->w && x < x0 + MandelbrotBlocks::blockwidth; ++x)
            for (int y = y0; y < s->h && y < y0 + l.bandrows; ++y) {
                allcomplete &= pixelAt(s, x, y) == pixelAt(complete, x, y);
                allclear &= pixelAt(s, x, y) == clear;
            }
        sweep.mixedtiles += !allcomplete && !allclear;
        sweep.tilecomplete.push_back(allcomplete);
        sweep.tileclear.push_back(allclear);
    }
    return sweep;
}

void expectSweepShape(const Sweep& sweep, bool onethread)
{
    EXPECT_EQ(sweep.wrong, 0) << "pixels neither complete nor clear";
    EXPECT_LE(sweep.lastdrawn, sweep.firstincomplete + MandelbrotBlocks::blockwidth - 1)
        << "the frontier is wider than a block";
    EXPECT_EQ(sweep.mixedtiles, 0);
    if (onethread) {
        size_t k = 0;
        while (k < sweep.tilecomplete.size() && sweep.tilecomplete[k])
            ++k;
        for (size_t t = k; t < sweep.tileclear.size(); ++t)
            ASSERT_TRUE(sweep.tileclear[t]) << "tile " << t << " after the open tile " << k;
    }
}

CanvasView exactView(TestSeams& seams, SDL_Surface* s, double x1, double y1, double x2, double y2)
{
    CanvasView v;
    v.surface = s;
    v.interrupter = &seams.interrupter;
    v.probe = &seams.probe;
    v.keepaspect = false;
    v.setView(x1, y1, x2, y2);
    return v;
}

CanvasView preciseTarget(SDL_Surface* s, const PreciseView& v)
{
    CanvasView t;
    t.surface = s;
    t.keepaspect = true;
    t.set(v);
    return t;
}

std::vector<Uint32> pixelValues(SDL_Surface* s)
{
    std::vector<Uint32> v;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            v.push_back(pixelAt(s, x, y));
    return v;
}

std::vector<int> drainEvents()
{
    std::vector<int> types;
    SDL_Event e;
    while (SDL_PollEvent(&e) > 0)
        types.push_back(e.type);
    return types;
}

bool realPump()
{
    static EventPump pump([] { Fl::check(); });
    return pump.poll();
}

TestView::TestView(TestSeams& seams, SDL_Surface* s, Picture& p)
{
    view.surface = s;
    view.interrupter = &seams.interrupter;
    view.probe = &seams.probe;
    view.keepaspect = p.keepsAspect();
    ViewRect v = p.defaultView();
    view.setView(v.x1, v.y1, v.x2, v.y2);
}

TestView::TestView(TestSeams& seams, SDL_Surface* s, double x1, double y1, double x2, double y2)
{
    view.surface = s;
    view.interrupter = &seams.interrupter;
    view.probe = &seams.probe;
    view.keepaspect = true;
    view.setView(x1, y1, x2, y2);
}

PartedView::PartedView(const CanvasView& whole, const std::vector<int>& columns,
                       const std::vector<int>& rows, int bits)
    : w(columns.back()), h(rows.back())
{
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (size_t c = 0; c + 1 < columns.size(); ++c) {
            CanvasView part = whole;
            part.surface = makeSurface(columns[c + 1] - columns[c], rows[r + 1] - rows[r], bits);
            part.originx = columns[c];
            part.originy = rows[r];
            part.imagewidth = w;
            part.imageheight = h;
            parts.push_back(part);
        }
}

PartedView::~PartedView()
{
    for (CanvasView& p : parts)
        SDL_FreeSurface(p.surface);
}

int PartedView::differingRows(SDL_Surface* whole) const
{
    const int bytes = whole->format->BytesPerPixel;
    int differing = 0;
    for (const CanvasView& p : parts)
        for (int y = 0; y < p.surface->h; ++y)
            differing += memcmp((Uint8*)p.surface->pixels + y * p.surface->pitch,
                                (Uint8*)whole->pixels + (p.originy + y) * whole->pitch +
                                    p.originx * bytes,
                                (size_t)p.surface->w * bytes) != 0;
    return differing;
}

namespace {
long primitiveCalls(const PlotProbe& probe)
{
    return probe.calls.pixels + probe.calls.lines + probe.calls.trigons;
}
}

void expectSkippingChangesNoPixel(TestSeams& seams, Picture& picture, int bits, const std::vector<ViewRect>& views,
                                  const std::function<void(long allcalls)>& after,
                                  const std::function<void()>& before)
{
    SDL_Surface* all = makeSurface(400, 300, bits);
    SDL_Surface* skipped = makeSurface(400, 300, bits);
    for (const ViewRect& v : views) {
        SCOPED_TRACE(testing::Message() << "view " << v.x1 << "," << v.y1 << " " << v.x2 << "," << v.y2);
        seams.probe.culling = false;
        seams.probe.calls = {0, 0, 0};
        TestView a(seams, all, v.x1, v.y1, v.x2, v.y2);
        picture.draw(a.view);
        long allcalls = primitiveCalls(seams.probe);

        seams.probe.culling = true;
        seams.probe.calls = {0, 0, 0};
        before();
        TestView b(seams, skipped, v.x1, v.y1, v.x2, v.y2);
        picture.draw(b.view);
        EXPECT_LT(primitiveCalls(seams.probe), allcalls);
        after(allcalls);
        int differing = 0;
        for (int y = 0; y < all->h; ++y)
            differing += memcmp((Uint8*)all->pixels + y * all->pitch,
                                (Uint8*)skipped->pixels + y * skipped->pitch,
                                all->w * all->format->BytesPerPixel) != 0;
        EXPECT_EQ(differing, 0) << "rows that differ";
    }
    SDL_FreeSurface(all);
    SDL_FreeSurface(skipped);
}
