// The drawing contract that every picture keeps, checked over all six.
#include "viewer/FractalCanvas.h"
#include "canvas/Plot.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct PictureCase {
    const char* name;
    Picture* (*pick)(FractalCanvas&);
    ViewRect view;
    bool interruptible;
    size_t firstparameter, endparameter;  // its own entries of parameters() below
};

const PictureCase pictureCases[] = {
    {"mandelbrot", [](FractalCanvas& c) -> Picture* { return &c.pictures.mandelbrot; }, {-2.25, -1.75, 1.25, 1.75}, true, 0, 4},
    {"feigenbaum", [](FractalCanvas& c) -> Picture* { return &c.pictures.feigenbaum; }, {2.9, 0.0, 4.0, 1.0}, false, 0, 0},
    {"mira", [](FractalCanvas& c) -> Picture* { return &c.pictures.mira; }, {-40, -40, 40, 40}, true, 4, 8},
    {"hfractal", [](FractalCanvas& c) -> Picture* { return &c.pictures.hfractal; }, {-1.5, -1.5, 1.5, 1.5}, true, 8, 9},
    {"pythagorastree", [](FractalCanvas& c) -> Picture* { return &c.pictures.pythagorastree; }, {-4.5, -0.5, 4.5, 8.5}, false, 9, 10},
    {"sierpinski", [](FractalCanvas& c) -> Picture* { return &c.pictures.sierpinski; }, {-0.5, -0.5, 0.5, 0.5}, false, 10, 11},
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

void fillJunk(SDL_Surface* s, unsigned seed)
{
    srand(seed);
    for (int y = 0; y < s->h; ++y) {
        Uint8* row = (Uint8*)s->pixels + y * s->pitch;
        for (int i = 0; i < s->w * s->format->BytesPerPixel; ++i)
            row[i] = (Uint8)rand();
    }
}

std::vector<Uint8> bytes(SDL_Surface* s)
{
    std::vector<Uint8> v;
    for (int y = 0; y < s->h; ++y) {
        Uint8* row = (Uint8*)s->pixels + y * s->pitch;
        v.insert(v.end(), row, row + s->w * s->format->BytesPerPixel);
    }
    return v;
}


// The parameters of all pictures, read through the canvas members: the Mandelbrot set's at 0 to
// 3, Mira's at 4 to 7, then the three orders.
std::vector<double> parameters(FractalCanvas& c)
{
    return {double(c.pictures.mandelbrot.gradientlength), double(c.pictures.mandelbrot.colormaker - c.pictures.mandelbrot.colormakers),
            c.pictures.mandelbrot.maxsquarenorm, double(c.pictures.mandelbrot.numcolormakers), c.pictures.mira.a, c.pictures.mira.b,
            double(c.pictures.mira.iterations), double(c.pictures.mira.drawoffset), double(c.pictures.hfractal.order),
            double(c.pictures.pythagorastree.order), double(c.pictures.sierpinski.order)};
}
}

class DrawingContract : public ::testing::TestWithParam<PictureCase> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        seams.interrupter.pump = [] { return true; };  // no drawing during the canvas's construction
        canvas = new FractalCanvas;
        seams.interrupter.pump = [] { return false; }; // drawings below run to their end
        picture = GetParam().pick(*canvas);
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStdout();
        delete canvas;
    }
    PumpSwap pumpswap{seams, seams.interrupter.pump, seams.interrupter.interval};
    FractalCanvas* canvas;
    Picture* picture;
};

TEST_P(DrawingContract, FlagsAndDefaultViewAreFixed)
{
    EXPECT_EQ(picture->flags(), 3u);
    ViewRect v = picture->defaultView();
    EXPECT_EQ(v.x1, GetParam().view.x1);
    EXPECT_EQ(v.y1, GetParam().view.y1);
    EXPECT_EQ(v.x2, GetParam().view.x2);
    EXPECT_EQ(v.y2, GetParam().view.y2);
    // Parameters do not move the default view.
    canvas->pictures.mandelbrot.gradientlength = 17;
    canvas->pictures.mira.a = -3;
    canvas->pictures.hfractal.order = 2;
    canvas->pictures.pythagorastree.order = 2;
    canvas->pictures.sierpinski.order = 2;
    ViewRect w = picture->defaultView();
    EXPECT_EQ(memcmp(&v, &w, sizeof v), 0);
}

TEST_P(DrawingContract, ResetRestoresTheConstructionValues)
{
    std::vector<double> fresh = parameters(*canvas);
    ColorMaker table[10];
    memcpy(table, canvas->pictures.mandelbrot.colormakers, sizeof table);
    canvas->pictures.mandelbrot.gradientlength = 99;
    canvas->pictures.mandelbrot.colormaker = &canvas->pictures.mandelbrot.colormakers[5];
    canvas->pictures.mandelbrot.maxsquarenorm = 2;
    canvas->pictures.mira.a = 0.1;
    canvas->pictures.mira.b = 0.2;
    canvas->pictures.mira.iterations = 3;
    canvas->pictures.mira.drawoffset = 4;
    canvas->pictures.hfractal.order = 1;
    canvas->pictures.pythagorastree.order = 1;
    canvas->pictures.sierpinski.order = 1;
    std::vector<double> edited = parameters(*canvas);
    // The picture's own parameters come back; the other pictures keep their edits.
    picture->resetParameters();
    std::vector<double> now = parameters(*canvas);
    for (size_t i = 0; i < now.size(); ++i) {
        bool own = i >= GetParam().firstparameter && i < GetParam().endparameter;
        EXPECT_EQ(now[i], own ? fresh[i] : edited[i]) << "parameter " << i;
    }
    EXPECT_EQ(memcmp(table, canvas->pictures.mandelbrot.colormakers, sizeof table), 0);
}

// A drawing clears first, so what was on the surface never shows; it changes nothing but pixels.
TEST_P(DrawingContract, DrawingIsTheSameOnAnySurfaceContent)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        SDL_Surface* a = makeSurface(160, 120, bits);
        SDL_Surface* b = makeSurface(160, 120, bits);
        fillJunk(a, 1);
        TestView va(seams, a, *picture), vb(seams, b, *picture);
        CanvasView saved = va.view;
        std::vector<double> before = parameters(*canvas);
        picture->draw(va.view);
        picture->draw(vb.view);
        EXPECT_TRUE(bytes(a) == bytes(b));
        EXPECT_EQ(memcmp(&saved.view, &va.view.view, sizeof saved.view), 0);
        EXPECT_EQ(saved.xscale, va.view.xscale);
        EXPECT_EQ(saved.yscale, va.view.yscale);
        EXPECT_EQ(saved.keepaspect, va.view.keepaspect);
        EXPECT_EQ(parameters(*canvas), before);
        EXPECT_EQ(a->locked, 0u);
        EXPECT_GT(litPixels(a), 0) << "the default view shows something";
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
}

// Every colour a picture draws is opaque; only the clear is transparent.
TEST_P(DrawingContract, DrawnPixelsAreOpaque)
{
    SDL_Surface* s = makeSurface(160, 120, 32);
    TestView v(seams, s, *picture);
    picture->draw(v.view);
    long transparentcolour = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = rgbaAt(s, x, y);
            if ((p & 0xFF) == 0 && p != 0)
                ++transparentcolour;
            EXPECT_TRUE((p & 0xFF) == 0 || (p & 0xFF) == 0xFF);
        }
    EXPECT_EQ(transparentcolour, 0);
    SDL_FreeSurface(s);
}

// Nothing outside the clip rectangle is touched, not even by the clear.
TEST_P(DrawingContract, NothingOutsideTheClipRectangle)
{
    SDL_Surface* s = makeSurface(160, 120, 24);
    fillJunk(s, 2);
    std::vector<Uint8> junk = bytes(s);
    SDL_Rect clip = {40, 30, 80, 60};
    SDL_SetClipRect(s, &clip);
    TestView v(seams, s, *picture);
    picture->draw(v.view);
    std::vector<Uint8> after = bytes(s);
    long outsidechanged = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            bool inside = x >= 40 && x < 120 && y >= 30 && y < 90;
            size_t at = ((size_t)y * s->w + x) * 3;
            if (!inside && memcmp(&junk[at], &after[at], 3) != 0)
                ++outsidechanged;
        }
    EXPECT_EQ(outsidechanged, 0);
    SDL_FreeSurface(s);
}

// An interrupting event queued before the drawing stops the interruptible pictures at their
// first check and stays queued for the loop; the others never look at the queue.
TEST_P(DrawingContract, QueuedKeyPress)
{
    seams.interrupter.pump = realPump;
    drainEvents();
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    ASSERT_EQ(SDL_PushEvent(&key), 0);
    SDL_Surface* s = makeSurface(160, 120, 24);
    SDL_Surface* full = makeSurface(160, 120, 24);
    TestView v(seams, s, *picture), vfull(seams, full, *picture);
    picture->draw(v.view);
    EXPECT_EQ(drainEvents(), std::vector<int>{SDL_KEYDOWN});
    seams.interrupter.pump = [] { return false; };
    picture->draw(vfull.view);
    if (GetParam().interruptible)
        EXPECT_LT(litPixels(s), litPixels(full) / 10 + 2) << "stopped at the first check";
    else
        EXPECT_TRUE(bytes(s) == bytes(full));
    SDL_FreeSurface(s);
    SDL_FreeSurface(full);
}

// Drawn band by band into the parts of an image, every picture puts into each part the pixels
// of its drawing of the whole image, however its shapes cross the parts' edges: in the default
// view and in zooms where segments and triangles reach far beyond the image and are cut.
TEST_P(DrawingContract, PartsOfAnImageGetTheWholeDrawing)
{
    struct Zoom {
        const char* picture;
        ViewRect view;
    };
    const Zoom zooms[] = {
        {"mandelbrot", {-0.75, 0.05, -0.74, 0.06}},
        {"feigenbaum", {3.5, 0.3, 3.6, 0.9}},
        {"mira", {-10, -30, 10, -10}},
        {"hfractal", {0.7069, -0.0001, 0.7073, 0.0003}},
        {"pythagorastree", {-0.01, 2.99, 0.01, 3.01}},
        {"sierpinski", {-0.25, -0.01, -0.24, 0.0}},
    };
    std::vector<ViewRect> views = {picture->defaultView()};
    for (const Zoom& z : zooms)
        if (strcmp(z.picture, GetParam().name) == 0)
            views.push_back(z.view);
    const std::vector<int> columns = {0, 97, 98, 250, 400}, rows = {0, 61, 62, 170, 300};
    const int perband = (int)columns.size() - 1;
    SDL_Surface* whole = makeSurface(400, 300, 32);
    for (const ViewRect& v : views) {
        SCOPED_TRACE(testing::Message() << "view " << v.x1 << "," << v.y1 << " " << v.x2 << "," << v.y2);
        TestView t(seams, whole, v.x1, v.y1, v.x2, v.y2);
        picture->draw(t.view);
        EXPECT_GT(litPixels(whole), 0);
        PartedView parted(t.view, columns, rows, 32);
        for (size_t band = 0; band + 1 < rows.size(); ++band)
            picture->drawParts(&parted.parts[band * perband], perband);
        EXPECT_EQ(parted.differingRows(whole), 0);
    }
    SDL_FreeSurface(whole);
}

// The pictures drawn to an order: below zero there is nothing to draw but the clear, and no
// check of the queue.
TEST(OrderedPictures, OrderBelowZeroOnlyClears)
{
    TestSeams seams;
    PumpSwap pumpswap{seams};
    FractalCanvas canvas{&seams.interrupter};
    struct Case {
        const char* name;
        Picture* picture;
        int* order;
    } cases[] = {
        {"hfractal", &canvas.pictures.hfractal, &canvas.pictures.hfractal.order},
        {"pythagorastree", &canvas.pictures.pythagorastree, &canvas.pictures.pythagorastree.order},
        {"sierpinski", &canvas.pictures.sierpinski, &canvas.pictures.sierpinski.order},
    };
    for (const Case& c : cases)
        for (int order : {-1, -1000}) {
            SCOPED_TRACE(testing::Message() << c.name << ", order " << order);
            SDL_Surface* s = makeSurface(160, 120, 24);
            SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 200, 100, 50, 255));
            *c.order = order;
            TestView t(seams, s, *c.picture);
            seams.probe.calls = {0, 0, 0};
            seams.pumpcalls = 0;
            c.picture->draw(t.view);
            EXPECT_EQ(litPixels(s), 0);
            EXPECT_EQ(seams.probe.calls.pixels + seams.probe.calls.lines + seams.probe.calls.trigons, 0);
            EXPECT_EQ(seams.pumpcalls, 0);
            SDL_FreeSurface(s);
        }
}

INSTANTIATE_TEST_SUITE_P(AllPictures, DrawingContract, ::testing::ValuesIn(pictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& i) { return std::string(i.param.name); });
