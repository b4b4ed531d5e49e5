// The canvas arithmetic: keep-aspect fit, scales, corner order, zoom and resize.
#include "viewer/EventHandler.h"
#include "TestSurfaces.h"

#include "canvas/ViewArithmetic.h"
#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>

namespace {
const double eps = 1e-9;

void expectView(const CanvasView& v, double x1, double y1, double x2, double y2)
{
    EXPECT_NEAR(v.view.x1, x1, eps);
    EXPECT_NEAR(v.view.y1, y1, eps);
    EXPECT_NEAR(v.view.x2, x2, eps);
    EXPECT_NEAR(v.view.y2, y2, eps);
}

struct FitCase {
    const char* name;
    Picture* (*picture)(FractalCanvas&);
    double x1, y1, x2, y2, scale;
};

const FitCase fitCases[] = {
    {"mandelbrot", [](FractalCanvas& c) -> Picture* { return &c.pictures.mandelbrot; },
     -2.8333333333333333, -1.75, 1.8333333333333333, 1.75, 171.42857142857142},
    {"feigenbaum", [](FractalCanvas& c) -> Picture* { return &c.pictures.feigenbaum; },
     2.7833333333333333, 0, 4.1166666666666667, 1, 600},
    {"mira", [](FractalCanvas& c) -> Picture* { return &c.pictures.mira; },
     -53.333333333333333, -40, 53.333333333333333, 40, 7.5},
    {"hfractal", [](FractalCanvas& c) -> Picture* { return &c.pictures.hfractal; }, -2, -1.5, 2, 1.5, 200},
    {"pythagorastree", [](FractalCanvas& c) -> Picture* { return &c.pictures.pythagorastree; },
     -6, -0.5, 6, 8.5, 66.666666666666667},
    {"sierpinski", [](FractalCanvas& c) -> Picture* { return &c.pictures.sierpinski; },
     -0.66666666666666667, -0.5, 0.66666666666666667, 0.5, 600},
};
}

// Every picture's default view fitted to the 800 x 600 window, through setPicture as the
// control window does it.
TEST(CanvasFit, DefaultViewsAt800x600)
{
    TestSeams seams;
    FractalCanvas canvas{&seams.interrupter};
    ASSERT_NE(canvas.screen.surface, nullptr);
    ASSERT_EQ(canvas.screen.surface->w, 800);
    ASSERT_EQ(canvas.screen.surface->h, 600);
    for (const FitCase& c : fitCases) {
        SCOPED_TRACE(c.name);
        Picture* p = c.picture(canvas);
        {
            // Keep the test quick: only the view matters here, not the drawing.
            PumpSwap quick(seams, [] { return true; });
            canvas.setPicture(*p);
        }
        EXPECT_TRUE(canvas.screen.keepaspect);
        EXPECT_EQ(canvas.picture, p);
        expectView(canvas.screen, c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(canvas.screen.xscale, c.scale, 1e-7);
        EXPECT_NEAR(canvas.screen.yscale, c.scale, 1e-7);
    }
}

// The same rectangles through a surface and through the fit that needs only the pixel size,
// which must agree bit for bit.
TEST(CanvasFit, RectanglesOnAnOffscreenSurface)
{
    SDL_Surface* s = makeSurface(800, 600, 24);
    struct Case {
        const char* name;
        bool keepaspect;
        double x1, y1, x2, y2;     // given
        double ex1, ey1, ex2, ey2; // stored
        double xs, ys;             // pixels per plane unit
    } cases[] = {
        {"corners in reverse order", true, 4, 3, 0, 0, 0, 0, 4, 3, 200, 200},
        {"x reversed only", true, 4, 0, 0, 3, 0, 0, 4, 3, 200, 200},
        {"exactly the window's ratio is kept", true, -1, -0.75, 1, 0.75, -1, -0.75, 1, 0.75, 400,
         400},
        {"too narrow: width grows about the centre", true, 0, 0, 1, 3, -1.5, 0, 2.5, 3, 200, 200},
        {"too flat: height grows about the centre", true, 0, 0, 8, 1, 0, -2.5, 8, 3.5, 100, 100},
        {"zero height becomes W * h / w high", true, 0, 1, 4, 1, 0, -0.5, 4, 2.5, 200, 200},
        {"no fit without keepaspect", false, 0, 0, 1, 3, 0, 0, 1, 3, 800, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasView v;
        v.surface = s;
        v.keepaspect = c.keepaspect;
        v.setView(c.x1, c.y1, c.x2, c.y2);
        expectView(v, c.ex1, c.ey1, c.ex2, c.ey2);
        EXPECT_NEAR(v.xscale, c.xs, 1e-7);
        EXPECT_NEAR(v.yscale, c.ys, 1e-7);
        const ViewMapping m = ViewMapping::fitted({c.x1, c.y1, c.x2, c.y2}, 800, 600, c.keepaspect);
        EXPECT_EQ(m.view.x1, v.view.x1);
        EXPECT_EQ(m.view.y1, v.view.y1);
        EXPECT_EQ(m.view.x2, v.view.x2);
        EXPECT_EQ(m.view.y2, v.view.y2);
        EXPECT_EQ(m.xscale, v.xscale);
        EXPECT_EQ(m.yscale, v.yscale);
        EXPECT_EQ(m.keepaspect, c.keepaspect);
    }
    SDL_FreeSurface(s);
}

// A window without pixels has no ratio: the view must survive it unchanged and finite.
TEST(CanvasFit, SurfaceWithoutPixelsKeepsTheView)
{
    for (int w : {0, 5}) {
        SDL_Surface* s = makeSurface(w, w == 0 ? 5 : 0, 24);
        ASSERT_NE(s, nullptr);
        CanvasView v;
        v.surface = s;
        v.keepaspect = true;
        v.setView(-1, -1, 1, 1);
        expectView(v, -1, -1, 1, 1);
        EXPECT_EQ(v.xscale, 0);
        EXPECT_EQ(v.yscale, 0);
        SDL_FreeSurface(s);
    }
    CanvasView none;
    none.keepaspect = true;
    none.setView(1, 1, -1, -1);
    expectView(none, -1, -1, 1, 1);
    EXPECT_EQ(none.xscale, 0);
    for (int w : {0, -3, 5}) {
        const ViewMapping m = ViewMapping::fitted({1, 1, -1, -1}, w, w == 5 ? 0 : 5, true);
        EXPECT_EQ(m.view.x1, -1);
        EXPECT_EQ(m.view.y1, -1);
        EXPECT_EQ(m.view.x2, 1);
        EXPECT_EQ(m.view.y2, 1);
        EXPECT_EQ(m.xscale, 0);
        EXPECT_EQ(m.yscale, 0);
    }
}

// A surface that holds one part of a larger image is fitted and scaled as the whole image:
// 1000 x 250 pixels, of which the part is a 40 x 30 piece anywhere in it.
TEST(CanvasFit, PartIsFittedAsTheWholeImage)
{
    SDL_Surface* part = makeSurface(40, 30, 32);
    ASSERT_NE(part, nullptr);
    const int origins[][2] = {{0, 0}, {960, 220}, {517, 3}};
    for (const auto& o : origins) {
        SCOPED_TRACE(o[0]);
        CanvasView v;
        v.surface = part;
        v.originx = o[0];
        v.originy = o[1];
        v.imagewidth = 1000;
        v.imageheight = 250;
        v.keepaspect = true;
        v.setView(0, 0, 2, 2);
        expectView(v, -3, 0, 5, 2);
        EXPECT_EQ(v.xscale, 125);
        EXPECT_EQ(v.yscale, 125);
        EXPECT_EQ(v.imageWidth(), 1000);
        EXPECT_TRUE(v.isPart());
    }
    CanvasView whole;
    whole.surface = part;
    EXPECT_EQ(whole.imageWidth(), 40);
    EXPECT_EQ(whole.imageHeight(), 30);
    EXPECT_FALSE(whole.isPart());
    SDL_FreeSurface(part);
}

class CanvasZoom : public ::testing::Test {
protected:
    TestSeams seams;
    // The drawings themselves, the canvas's first one included, are not under test here.
    PumpSwap pumpswap{seams, [] { return true; }};
    FractalCanvas canvas{&seams.interrupter};
};

TEST_F(CanvasZoom, DragZoomsIntoTheSelection)
{
    canvas.zoomIn(100, 100, 300, 250);
    expectView(canvas.screen, -2.25, 0.29166666666666667, -1.0833333333333333, 1.1666666666666667);
    EXPECT_NEAR(canvas.screen.xscale, 685.71428571428571, 1e-6);
    EXPECT_NEAR(canvas.screen.yscale, 685.71428571428571, 1e-6);
}

TEST_F(CanvasZoom, DragDirectionDoesNotMatter)
{
    canvas.zoomIn(300, 250, 100, 100);
    expectView(canvas.screen, -2.25, 0.29166666666666667, -1.0833333333333333, 1.1666666666666667);
}

TEST_F(CanvasZoom, FlatDragTakesTheWindowRatioAboutItsRow)
{
    canvas.zoomIn(100, 100, 300, 100);
    // Row 100 is y = 1.75 - 100 / 171.428..., the dragged width 200 px = 1.1666... units.
    double row = 1.75 - 100 / 171.42857142857142;
    double halfheight = 1.1666666666666667 * 0.75 * 0.5;
    expectView(canvas.screen, -2.25, row - halfheight, -1.0833333333333333, row + halfheight);
}

TEST_F(CanvasZoom, RightClickZoomsOutAboutTheCentre)
{
    canvas.zoomOut();
    expectView(canvas.screen, -6.3333333333333333, -4.375, 5.3333333333333333, 4.375);
    EXPECT_NEAR(canvas.screen.xscale, 68.571428571428571, 1e-7);
    EXPECT_NEAR(canvas.screen.yscale, 68.571428571428571, 1e-7);
}

TEST_F(CanvasZoom, ResizeWidensAndResizingBackRestores)
{
    ViewRect start = canvas.screen.view;
    double startx = canvas.screen.xscale, starty = canvas.screen.yscale;
    testing::internal::CaptureStdout();
    canvas.resize(400, 600);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SDL screen resized to 400x600\n");
    ASSERT_NE(canvas.screen.surface, nullptr);
    EXPECT_EQ(canvas.screen.surface->w, 400);
    expectView(canvas.screen, -2.8333333333333333, -3.5, 1.8333333333333333, 3.5);
    EXPECT_NEAR(canvas.screen.xscale, 85.714285714285714, 1e-7);

    testing::internal::CaptureStdout();
    canvas.resize(800, 600);
    testing::internal::GetCapturedStdout();
    // Back at 800 x 600 the default view is on show again, to the bit.
    EXPECT_EQ(canvas.screen.view.x1, start.x1);
    EXPECT_EQ(canvas.screen.view.y1, start.y1);
    EXPECT_EQ(canvas.screen.view.x2, start.x2);
    EXPECT_EQ(canvas.screen.view.y2, start.y2);
    EXPECT_EQ(canvas.screen.xscale, startx);
    EXPECT_EQ(canvas.screen.yscale, starty);
}

namespace {
struct Shown {
    ViewRect view;
    double xscale, yscale;
};

Shown shown(const CanvasView& v)
{
    return {v.view, v.xscale, v.yscale};
}

// The view and scales of a plain fit of the view on show to another window size, as a single
// resize has always refitted it.
Shown fittedTo(const CanvasView& v, int w, int h)
{
    SDL_Surface* s = makeSurface(w, h, 24);
    CanvasView fit;
    fit.surface = s;
    fit.keepaspect = v.keepaspect;
    fit.view = v.view;
    fit.updateScale();
    SDL_FreeSurface(s);
    return shown(fit);
}

void expectSame(const Shown& a, const Shown& b)
{
    EXPECT_EQ(a.view.x1, b.view.x1);
    EXPECT_EQ(a.view.y1, b.view.y1);
    EXPECT_EQ(a.view.x2, b.view.x2);
    EXPECT_EQ(a.view.y2, b.view.y2);
    EXPECT_EQ(a.xscale, b.xscale);
    EXPECT_EQ(a.yscale, b.yscale);
}
}

// Whatever the user chose last, a single resize fits it as a resize always did, and a window
// resized back to an earlier size shows exactly the view it showed then.
TEST_F(CanvasZoom, ResizeRefitsTheRectangleLastChosen)
{
    struct Case {
        const char* name;
        void (*choose)(FractalCanvas&);
    } cases[] = {
        {"default view", [](FractalCanvas& c) { c.setPicture(c.pictures.mandelbrot); }},
        {"feigenbaum's default view", [](FractalCanvas& c) { c.setPicture(c.pictures.feigenbaum); }},
        {"square band", [](FractalCanvas& c) { c.zoomIn(100, 100, 300, 300); }},
        {"flat band", [](FractalCanvas& c) { c.zoomIn(50, 200, 500, 230); }},
        // Its fit, fitted once more to the same window, moves a corner by a rounding.
        {"tall band", [](FractalCanvas& c) { c.zoomIn(0, 0, 5, 235); }},
        {"zoom-out", [](FractalCanvas& c) { c.zoomOut(); }},
    };
    const int sizes[][2] = {{1000, 600}, {800, 800}, {1000, 600}, {800, 800}, {400, 600}};
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.resize(800, 600);
        canvas.setPicture(canvas.pictures.mandelbrot);
        // A resize before the choice: the choice, not the start, is what later resizes refit.
        canvas.resize(900, 600);
        c.choose(canvas);
        Shown chosen = shown(canvas.screen);
        Shown single = fittedTo(canvas.screen, 1000, 600);
        std::vector<Shown> first;
        for (const auto& size : sizes) {
            canvas.resize(size[0], size[1]);
            first.push_back(shown(canvas.screen));
        }
        expectSame(first[0], single);
        expectSame(first[2], first[0]);
        expectSame(first[3], first[1]);
        canvas.resize(900, 600);
        expectSame(shown(canvas.screen), chosen);
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(CanvasZoom, ResizeToAWiderWindow)
{
    canvas.resize(1000, 600);
    expectView(canvas.screen, -3.4166666666666667, -1.75, 2.4166666666666667, 1.75);
    EXPECT_NEAR(canvas.screen.xscale, 171.42857142857142, 1e-7);
}

// Zooming below the precision of a double would leave a view of no size, from which no
// zoom-out could come back: such a zoom keeps the view.
TEST_F(CanvasZoom, ZoomBelowPrecisionKeepsTheView)
{
    // A picture held in doubles; the Mandelbrot set zooms on below them.
    canvas.setPicture(canvas.pictures.hfractal);
    canvas.screen.setView(1, 1, 1 + 1e-13, 1 + 1e-13);
    ViewRect before = canvas.screen.view;
    for (int i = 0; i < 40; ++i)
        canvas.zoomIn(400, 300, 405, 305);
    EXPECT_LT(canvas.screen.view.x1, canvas.screen.view.x2);
    EXPECT_LT(canvas.screen.view.y1, canvas.screen.view.y2);
    EXPECT_TRUE(std::isfinite(canvas.screen.xscale));
    EXPECT_TRUE(std::isfinite(canvas.screen.yscale));
    EXPECT_GE(canvas.screen.view.x1, before.x1 - 1e-12);
    // By now every further zoom is refused: view and scales stay to the bit.
    ViewRect last = canvas.screen.view;
    double lastx = canvas.screen.xscale, lasty = canvas.screen.yscale;
    canvas.zoomIn(400, 300, 405, 305);
    EXPECT_EQ(canvas.screen.view.x1, last.x1);
    EXPECT_EQ(canvas.screen.view.y1, last.y1);
    EXPECT_EQ(canvas.screen.view.x2, last.x2);
    EXPECT_EQ(canvas.screen.view.y2, last.y2);
    EXPECT_EQ(canvas.screen.xscale, lastx);
    EXPECT_EQ(canvas.screen.yscale, lasty);
    double width = canvas.screen.view.x2 - canvas.screen.view.x1;
    canvas.zoomOut();
    EXPECT_NEAR(canvas.screen.view.x2 - canvas.screen.view.x1, 2.5 * width, 0.5 * width);
}

// Tiny windows must leave a usable, finite view for the next resize.
TEST_F(CanvasZoom, TinyWindowsStayFinite)
{
    testing::internal::CaptureStdout();
    for (int size : {1, 2}) {
        canvas.resize(size, size);
        canvas.zoomOut();
        canvas.zoomIn(0, 0, size - 1, size - 1);
        EXPECT_TRUE(std::isfinite(canvas.screen.view.x1) && std::isfinite(canvas.screen.view.x2));
        EXPECT_TRUE(std::isfinite(canvas.screen.view.y1) && std::isfinite(canvas.screen.view.y2));
    }
    canvas.resize(800, 600);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::isfinite(canvas.screen.xscale));
    EXPECT_GT(canvas.screen.xscale, 0);
}

// Which views in doubles can be drawn, over 800 x 600 pixels: the scales are worked out by hand
// for the cases that have them.
TEST(ViewArithmetic, DrawableViewsInDoubles)
{
    const double inf = INFINITY, nan = NAN;
    struct Case {
        const char* name;
        ViewRect r;
        double xscale, yscale;
        bool drawable;
    } cases[] = {
        {"ordinary", {-2, -1.5, 2, 1.5}, 200, 200, true},
        {"collapsed in x", {1, -1.5, 1, 1.5}, inf, 200, false},
        {"unordered in y", {-2, 1.5, 2, -1.5}, 200, -200, false},
        {"infinite corner", {-inf, -1.5, 2, 1.5}, 0, 200, false},
        {"NaN corner", {-2, nan, 2, 1.5}, 200, nan, false},
        // The corners are finite, their difference is not: 800 / inf.
        {"width past a double", {-1e308, -1.5, 1e308, 1.5}, 0, 200, false},
        {"infinite scale", {-2, -1.5, 2, 1.5}, inf, 200, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewArithmetic::drawable(c.r, c.xscale, c.yscale), c.drawable) << c.name;
    // The mapping's own scales for the rectangle past a double's width.
    const ViewMapping wide = ViewMapping::fitted({-1e308, -1.5, 1e308, 1.5}, 800, 600, false);
    EXPECT_EQ(wide.xscale, 0);
    EXPECT_FALSE(ViewArithmetic::drawable(wide.view, wide.xscale, wide.yscale));
}

// A view that is given no interrupter and no pool draws to its end on the calling thread: the
// defaults never stop, run every task inline, and belong to the thread that makes the view, so
// that views made on several threads at once share no state (the thread sanitizer's build checks
// that). Every thread draws the pixels the main thread draws.
TEST(DrawContextDefaults, NeverStopAndRunOnTheCallingThread)
{
    CanvasView v;
    ASSERT_NE(v.interrupter, nullptr);
    ASSERT_NE(v.pool, nullptr);
    EXPECT_EQ(v.pool->threads(), 1);
    EXPECT_EQ(v.probe, nullptr);
    v.startDrawing();
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(v.stopRequested());
    EXPECT_FALSE(v.interrupter->interrupted());

    struct Drawing {
        Mandelbrot mandelbrot;
        Mira mira;
        std::vector<Uint32> mandelbrotpixels, mirapixels;
        const void* interrupter = nullptr;
        const void* pool = nullptr;
        // SDL makes and frees surfaces on one thread only: the main thread does it.
        SDL_Surface* s = makeSurface(120, 90, 32);
        ~Drawing() { SDL_FreeSurface(s); }
        void run()
        {
            CanvasView view;
            view.surface = s;
            view.keepaspect = true;
            view.setView(-2.25, -1.75, 1.25, 1.75);
            mandelbrot.draw(view);
            mandelbrotpixels = pixelValues(s);
            ViewRect d = mira.defaultView();
            view.setView(d.x1, d.y1, d.x2, d.y2);
            mira.draw(view);
            mirapixels = pixelValues(s);
            interrupter = view.interrupter;
            pool = view.pool;
        }
    };
    Drawing here;
    here.run();
    Drawing others[3];
    std::vector<std::thread> threads;
    for (Drawing& d : others)
        threads.emplace_back([&d] { d.run(); });
    for (std::thread& t : threads)
        t.join();
    for (const Drawing& d : others) {
        EXPECT_EQ(d.mandelbrotpixels, here.mandelbrotpixels);
        EXPECT_EQ(d.mirapixels, here.mirapixels);
        EXPECT_NE(d.interrupter, here.interrupter);
        EXPECT_NE(d.pool, here.pool);
    }
}
