// Tests of the bifurcation diagram: the dots of single columns, divergent orbits, and views
// that must not keep the drawing loop running.
#include "pictures/Feigenbaum.h"

#include "TestSurfaces.h"
#include "canvas/Plot.h"
#include "canvas/WorkerPool.h"

#include <gtest/gtest.h>

#include <set>

namespace {


std::set<int> litRows(SDL_Surface* s, int column)
{
    Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    std::set<int> rows;
    for (int y = 0; y < s->h; ++y)
        if (pixelAt(s, column, y) != clear)
            rows.insert(y);
    return rows;
}

struct ColumnCase {
    double r;
    std::set<int> rows;  // of a 1000-row surface showing v from 0 to 1
};

// Rows: trunc((1 - v) * 1000). At 2.9 the fixed point 1 - 1/2.9 = 0.65517 (row 344); at 3.2
// the period-2 orbit ((r + 1) -+ sqrt((r + 1)(r - 3))) / 2r = 0.51304 and 0.79946 (rows 486, 200).
const ColumnCase columnCases[] = {
    {2.9, {344}},
    {3.2, {200, 486}},
};

TEST(FeigenbaumTest, ColumnShowsTheSettledOrbitInOpaqueWhite)
{
    TestSeams seams;
    for (int bits : {24, 32}) {
        for (const ColumnCase& c : columnCases) {
            SCOPED_TRACE(testing::Message() << "r = " << c.r << ", " << bits << " bits");
            // One column wide, so its single pass is at r itself.
            SDL_Surface* s = makeSurface(1, 1000, bits);
            CanvasView v = exactView(seams, s, c.r, 0.0, c.r + 0.001, 1.0);
            Feigenbaum f;
            f.draw(v);
            EXPECT_EQ(litRows(s, 0), c.rows);
            for (int y = 0; y < s->h; ++y) {
                Uint32 expected = c.rows.count(y) ? 0xFFFFFFFF : (bits == 32 ? 0x00000000 : 0x000000FF);
                ASSERT_EQ(rgbaAt(s, 0, y), expected) << "row " << y;
            }
            SDL_FreeSurface(s);
        }
    }
}

TEST(FeigenbaumTest, ClearsWhatWasThereBefore)
{
    TestSeams seams;
    SDL_Surface* s = makeSurface(50, 50, 32);
    SDL_FillRect(s, NULL, 0xFFFFFFFF);
    // Above 4 every orbit has run off to minus infinity long before the plotted iterates.
    CanvasView v = exactView(seams, s, 4.001, 0.0, 4.5, 1.0);
    Feigenbaum f;
    f.draw(v);
    EXPECT_EQ(litPixels(s), 0);
    SDL_FreeSurface(s);
}

// An orbit that has diverged is minus infinity, or huge; converted without care it would land
// on row 0 or wrap around onto the surface.
TEST(FeigenbaumTest, DivergentOrbitsLightNothing)
{
    TestSeams seams;
    for (double ybottom : {0.0, -1e6}) {
        SCOPED_TRACE(testing::Message() << "view bottom " << ybottom);
        SDL_Surface* s = makeSurface(200, 100, 24);
        CanvasView v = exactView(seams, s, 4.001, ybottom, 4.5, 1.0);
        Feigenbaum f;
        f.draw(v);
        EXPECT_EQ(litPixels(s), 0);
        SDL_FreeSurface(s);
    }
}

TEST(FeigenbaumTest, DefaultViewLeavesTheColumnsAboveFourDark)
{
    TestSeams seams;
    SDL_Surface* s = makeSurface(800, 600, 24);
    Feigenbaum f;
    TestView tv(seams, s, f);
    f.draw(tv.view);
    // The fitted view starts at r = 2.78333 with 600 columns per unit: r = 4.001 lies in
    // column trunc(1.21767 * 600) = 730.
    for (int x = 731; x < 800; ++x)
        ASSERT_TRUE(litRows(s, x).empty()) << "column " << x;
    // The left edge is the fixed point 1 - 1/2.78333 = 0.64072, row trunc(0.35928 * 600).
    EXPECT_EQ(litRows(s, 0), std::set<int>({215}));
    SDL_FreeSurface(s);
}

struct PassCase {
    const char* name;
    int w;
    double x1, x2;  // both 0 for the picture's default view fitted to w x 600
    long passes;
};

// The running sum of the steps decides the number of columns drawn. At 800 x 600 the default
// view is 2.78333 to 4.11667, and 800 additions of its step end just short of x2, so the
// diagram has one pass more than columns; steps of 1/8 from 3 reach 3.5 exactly after 4.
const PassCase passCases[] = {
    {"default view", 800, 0, 0, 801},
    {"exact steps", 4, 3.0, 3.5, 4},
    {"one column", 1, 3.2, 3.3, 1},
};

TEST(FeigenbaumTest, EveryPassOfTheRunningSumIsDrawn)
{
    TestSeams seams;
    for (const PassCase& c : passCases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s = makeSurface(c.w, 600, 24);
        Feigenbaum f;
        TestView fitted(seams, s, f);
        CanvasView v = c.x1 == c.x2 ? fitted.view : exactView(seams, s, c.x1, 0.0, c.x2, 1.0);
        seams.probe.calls.pixels = 0;
        f.draw(v);
        EXPECT_EQ(seams.probe.calls.pixels, c.passes * 200);
        SDL_FreeSurface(s);
    }
}

struct BoundCase {
    const char* name;
    int w;
    double x1, x2;
    long passes;
};

// At r = 3.5 one unit in the last place is 4.4e-16, and 3.5 + 1e-12 lies 2252 units above
// 3.5. A view 1e-12 wide over 800 columns steps by 1.25e-15, which rounds to 3 units: passes
// at 0, 3, ..., 2250 units, 751 of them. Over 8000 columns the step of 1.25e-16 is less than
// half a unit and r + step == r for ever: the bound stops after w + 1 passes. A width of 0
// makes the step infinite after the first pass.
const BoundCase boundCases[] = {
    {"deep zoom, step kept", 800, 3.5, 3.5 + 1e-12, 751},
    {"deep zoom, step lost in r", 8000, 3.5, 3.5 + 1e-12, 8001},
    {"surface of width 0", 0, 2.9, 4.0, 1},
};

TEST(FeigenbaumTest, DrawingEndsWithinTheSurfaceWidth)
{
    TestSeams seams;
    for (const BoundCase& c : boundCases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s = makeSurface(c.w, 20, 24);
        ASSERT_TRUE(s != NULL);
        CanvasView v = exactView(seams, s, c.x1, 0.0, c.x2, 1.0);
        seams.probe.calls.pixels = 0;
        Feigenbaum f;
        f.draw(v);
        // Only the rounding-short sum may add one pass to the w columns.
        EXPECT_LE(seams.probe.calls.pixels, (c.w + 1) * 200L);
        EXPECT_EQ(seams.probe.calls.pixels, c.passes * 200);
        if (c.w > 0) {
            EXPECT_GT(seams.probe.calls.pixels, 0);
            EXPECT_FALSE(litRows(s, 0).empty());
        }
        SDL_FreeSurface(s);
    }
}

TEST(FeigenbaumTest, ViewWithoutWidthOnlyClears)
{
    TestSeams seams;
    for (double x2 : {3.0, 2.5}) {
        SCOPED_TRACE(testing::Message() << "x2 = " << x2);
        SDL_Surface* s = makeSurface(40, 40, 32);
        SDL_FillRect(s, NULL, 0xFFFFFFFF);
        CanvasView v;
        v.surface = s;
        // Written directly: setView would order the corners.
        v.view.x1 = 3.0;
        v.view.y1 = 0.0;
        v.view.x2 = x2;
        v.view.y2 = 1.0;
        v.xscale = 40;
        v.yscale = 40;
        seams.probe.calls.pixels = 0;
        Feigenbaum f;
        f.draw(v);
        EXPECT_EQ(seams.probe.calls.pixels, 0);
        EXPECT_EQ(litPixels(s), 0);
        SDL_FreeSurface(s);
    }
}

// The drawing that computed and plotted each column in turn through Plot::pixel.
void drawTheOldWay(CanvasView& view)
{
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    Plot plot(view);
    double w = s->w;
    double x1 = view.view.x1, x2 = view.view.x2;
    double step = (x2 - x1) / w;
    long passes = 0;
    for (double r = x1; r < x2 && passes <= s->w; r += step, ++passes) {
        double v = 0.1;
        for (int i = 0; i < 300; ++i)
            v = (r * v) * (1 - v);
        for (int i = 0; i < 200; ++i) {
            plot.pixel(r, v, 0xFFFFFFFF);
            v = (r * v) * (1 - v);
        }
    }
}

struct OldWayCase {
    const char* name;
    int w, h, bits;
    double x1, y1, x2, y2;  // x1 == x2: the default view fitted
    bool clipped;
};

const OldWayCase oldWayCases[] = {
    {"default view", 800, 600, 24, 0, 0, 0, 0, false},
    {"default view, 32 bits, clipped", 333, 200, 32, 0, 0, 0, 0, true},
    {"default view, 16 bits", 97, 61, 16, 0, 0, 0, 0, false},
    {"chaos near 4, zoomed", 300, 200, 24, 3.9, 0.4, 3.95, 0.6, false},
    // 751 passes over 800 columns, and 8001 passes that all fall into column 0.
    {"deep zoom, step kept", 800, 50, 24, 3.5, 0.0, 3.5 + 1e-12, 1.0, false},
    {"deep zoom, step lost in r", 8000, 20, 24, 3.5, 0.0, 3.5 + 1e-12, 1.0, false},
    // Fewer columns than threads.
    {"three columns", 3, 100, 32, 3.0, 0.0, 3.6, 1.0, false},
};

}  // namespace

// On every thread count, the pixels and the points plotted of the old column-by-column drawing.
TEST(FeigenbaumThreads, PixelsAreThoseOfTheOldDrawingOnEveryThreadCount)
{
    TestSeams seams;
    WorkerPool one(1), two(2), three(3), sixteen(16);
    WorkerPool* pools[] = {nullptr, &one, &two, &three, &sixteen};
    for (const OldWayCase& c : oldWayCases) {
        SDL_Surface* old = makeSurface(c.w, c.h, c.bits);
        SDL_Surface* s = makeSurface(c.w, c.h, c.bits);
        if (c.clipped) {
            SDL_Rect clip = {50, 30, 200, 100};
            SDL_SetClipRect(old, &clip);
            clip = {50, 30, 200, 100};
            SDL_SetClipRect(s, &clip);
        }
        Feigenbaum f;
        TestView fittedold(seams, old, f), fitted(seams, s, f);
        CanvasView vold = c.x1 == c.x2 ? fittedold.view : exactView(seams, old, c.x1, c.y1, c.x2, c.y2);
        CanvasView v = c.x1 == c.x2 ? fitted.view : exactView(seams, s, c.x1, c.y1, c.x2, c.y2);
        seams.probe.calls.pixels = 0;
        drawTheOldWay(vold);
        const long oldcalls = seams.probe.calls.pixels;
        EXPECT_GT(litPixels(old), 0) << c.name;
        for (WorkerPool* pool : pools) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << (pool ? pool->threads() : 0)
                                            << " threads");
            SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 1, 2, 3, 255));
            v.pool = pool ? pool : &DrawContext::callingThread();
            seams.probe.calls.pixels = 0;
            f.draw(v);
            EXPECT_EQ(seams.probe.calls.pixels, oldcalls);
            EXPECT_EQ(pixelValues(s), pixelValues(old));
        }
        SDL_FreeSurface(old);
        SDL_FreeSurface(s);
    }
}
