// The Mandelbrot renderer: escape colours, the palette, the pixel store and interruption.
#include "pictures/Mandelbrot.h"
#include "pictures/MandelbrotKernel.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A Mandelbrot whose colour scheme records the indices it is asked for.
struct CountingMandelbrot : Mandelbrot {
    std::vector<int> calls;
    ColorMaker counting;

    CountingMandelbrot()
    {
        counting.name = "Counting";
        counting.make = static_cast<Uint32 (Mandelbrot::*)(int)>(&CountingMandelbrot::record);
        colormaker = &counting;
    }
    // Not black, so that the black of entry 0 shows that the palette replaced it.
    Uint32 record(int i)
    {
        calls.push_back(i);
        return 0xFF8040FF;
    }
};

int requestedentries;
Uint32* failingPalette(int entries)
{
    requestedentries = entries;
    return nullptr;
}

// Restores every switch a test may turn and leaves the event queue empty on both sides.
class MandelbrotDraw : public testing::Test {
protected:
    PumpSwap pumpswap{testinterrupter.pump, testinterrupter.interval};
    std::vector<SDL_Surface*> surfaces;

    SDL_Surface* surface(int w, int h, int bits)
    {
        SDL_Surface* s = makeSurface(w, h, bits);
        surfaces.push_back(s);
        return s;
    }
    void SetUp() override { drainEvents(); }
    void TearDown() override
    {
        drainEvents();
        MandelbrotKernel::path = MandelbrotKernel::Automatic;
        for (SDL_Surface* s : surfaces)
            SDL_FreeSurface(s);
    }
};

// A view whose pixel (0, 0) is exactly the point (cx, cy): a square of side 1 on a 1 x 1
// surface keeps its ratio, so the fit leaves it alone.
struct PointCase {
    const char* name;
    double cx, cy, maxsquarenorm;
    int count;        // escape count with n = 256, by hand
    Uint32 expected;  // White Gradient entry, 0xRRGGBBAA
};

const PointCase pointCases[] = {
    {"origin never escapes", 0, 0, 1000.0, 256, 0x000000FF},
    // 2, 5, 26 stay (|z|^2 4, 25, 676); 677 escapes.
    {"(1, 0) takes entry 3", 1, 0, 1000.0, 3, 0x030303FF},
    {"(-2, 0) stays at 2", -2, 0, 1000.0, 256, 0x000000FF},
    {"(1, 0) escapes at once under 1.0", 1, 0, 1.0, 0, 0x000000FF},
    // Escaping needs more than the threshold: 676 and 4 themselves stay.
    {"a norm equal to the threshold stays", 1, 0, 676.0, 3, 0x030303FF},
    {"(1, 0) under 4.0 keeps only its first iterate", 1, 0, 4.0, 1, 0x010101FF},
    {"a negative threshold lets every point escape", 0, 0, -1.0, 0, 0x000000FF},
    {"a NaN threshold lets no point escape", 1, 0, NAN, 256, 0x000000FF},
    // (1e200)^2 overflows, inf - inf is NaN, and a NaN iterate never escapes.
    {"an overflowing point turns NaN and stays", 1e200, 1e200, 1000.0, 256, 0x000000FF},
};

}  // namespace

TEST_F(MandelbrotDraw, EscapeCountsAndColoursOfSinglePoints)
{
    for (const PointCase& c : pointCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MandelbrotKernel::scalarCount(c.cx, c.cy, 256, c.maxsquarenorm), c.count);
        SDL_Surface* s = surface(1, 1, 32);
        TestView t(s, c.cx, c.cy - 1, c.cx + 1, c.cy);
        ASSERT_EQ(t.view.planeX(0), c.cx);
        ASSERT_EQ(t.view.planeY(0), c.cy);
        Mandelbrot m;
        m.maxsquarenorm = c.maxsquarenorm;
        m.draw(t.view);
        EXPECT_EQ(rgbaAt(s, 0, 0), c.expected);
    }
}

// Pixels named by the start-up view, 800 x 600 fitted to -2.8333..1.8333 by -1.75..1.75, in
// every store width; the whole frame is written (no pixel keeps the clear colour's alpha 0).
TEST_F(MandelbrotDraw, StartupViewPixelsInEveryDepth)
{
    const struct {
        int x, y;
        Uint8 channel;  // White Gradient, n = 256: entry k has red = green = blue = k
    } pixels[] = {
        {0, 0, 1},      // (-2.8333, 1.75): |z1|^2 = 71, z2 escapes
        {100, 300, 3},  // (-2.25, 0): 2.8125, 5.66, 29.79 stay; 885 escapes
        {400, 300, 0},  // (-0.5, 0): inside the set
    };
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        SDL_Surface* s = surface(800, 600, bits);
        Mandelbrot m;
        TestView t(s, m);
        m.draw(t.view);
        for (const auto& p : pixels) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
            EXPECT_EQ(pixelAt(s, p.x, p.y), SDL_MapRGBA(s->format, p.channel, p.channel, p.channel, 255));
        }
        if (bits == 32) {
            EXPECT_EQ(rgbaAt(s, 0, 0), 0x010101FFu);
            EXPECT_EQ(rgbaAt(s, 100, 300), 0x030303FFu);
            EXPECT_EQ(rgbaAt(s, 400, 300), 0x000000FFu);
            EXPECT_EQ(litPixels(s), 800L * 600);
        }
    }
}

TEST_F(MandelbrotDraw, PaletteIsBuiltOncePerDrawInOrder)
{
    SDL_Surface* s = surface(40, 30, 32);
    CountingMandelbrot m;
    TestView t(s, m);
    m.draw(t.view);
    ASSERT_EQ(m.calls.size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(m.calls[i], i);
    // (-2.8333, 1.75) takes entry 1 as made; (-0.5, 0), inside the set, the black of entry 0.
    EXPECT_EQ(rgbaAt(s, 0, 0), 0xFF8040FFu);
    EXPECT_EQ(rgbaAt(s, 20, 15), 0x000000FFu);
}

// n = 1 asks for entry 0 alone, which then becomes black; n <= 0 asks for nothing. Either way
// every pixel is written in opaque black.
TEST_F(MandelbrotDraw, ShortGradientsDrawAllBlack)
{
    const struct {
        int n;
        std::vector<int> calls;
    } cases[] = {{1, {0}}, {0, {}}, {-5, {}}, {INT_MIN, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        SDL_Surface* s = surface(40, 30, 32);
        CountingMandelbrot m;
        m.gradientlength = c.n;
        TestView t(s, m);
        m.draw(t.view);
        EXPECT_EQ(m.calls, c.calls);
        // Every pixel takes entry 0, which is black whatever the scheme made of it.
        long black = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                black += rgbaAt(s, x, y) == 0x000000FFu;
        EXPECT_EQ(black, 40 * 30);
    }
}

TEST_F(MandelbrotDraw, EmptySurfacesBuildThePaletteOnly)
{
    for (auto size : {std::make_pair(0, 10), std::make_pair(10, 0), std::make_pair(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        SDL_Surface* s = surface(size.first, size.second, 24);
        ASSERT_NE(s, nullptr);
        CountingMandelbrot m;
        TestView t(s, m);
        m.draw(t.view);
        EXPECT_EQ(m.calls.size(), 256u);
    }
}

// Pixels outside the clip rectangle keep the clear colour; those inside match an unclipped
// drawing of the same view.
TEST_F(MandelbrotDraw, ClipRectangleBoundsTheStore)
{
    SDL_Surface* full = surface(40, 30, 32);
    SDL_Surface* clipped = surface(40, 30, 32);
    SDL_Rect clip = {10, 5, 20, 15};
    SDL_SetClipRect(clipped, &clip);
    Mandelbrot m;
    TestView tf(full, m), tc(clipped, m);
    m.draw(tf.view);
    m.draw(tc.view);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
            ASSERT_EQ(pixelAt(clipped, x, y), inside ? pixelAt(full, x, y) : 0u) << x << "," << y;
        }
    EXPECT_EQ(litPixels(clipped), 20L * 15);
}

TEST_F(MandelbrotDraw, ResetParametersRestoresTheDefaults)
{
    Mandelbrot m;
    ColorMaker table[10];
    memcpy(table, m.colormakers, sizeof table);
    m.gradientlength = 5000;
    m.colormaker = &m.colormakers[6];
    m.maxsquarenorm = 4.0;
    m.resetParameters();
    EXPECT_EQ(m.gradientlength, 256);
    EXPECT_EQ(m.colormaker, &m.colormakers[0]);
    EXPECT_EQ(m.maxsquarenorm, 1000.0);
    EXPECT_EQ(m.numcolormakers, 8);
    EXPECT_EQ(memcmp(table, m.colormakers, sizeof table), 0);
}

// The longest allowed palette is built and used; c = (1, 0) takes entry 3, which Modulo1
// makes (6, 9, 15).
TEST_F(MandelbrotDraw, LongestPaletteIsBuilt)
{
    SDL_Surface* s = surface(2, 2, 32);
    TestView t(s, 1, -2, 3, 0);
    Mandelbrot m;
    m.gradientlength = Mandelbrot::maxgradientlength;
    ASSERT_EQ(Mandelbrot::maxgradientlength, 16777216);
    m.colormaker = &m.colormakers[5];
    testing::internal::CaptureStderr();
    m.draw(t.view);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rgbaAt(s, 0, 0), 0x06090FFFu);
    EXPECT_EQ(litPixels(s), 4);
}

// A palette that is too long or cannot be had leaves the drawing clear, says why in one line
// and asks no colour.
TEST_F(MandelbrotDraw, PaletteThatCannotBeBuiltLeavesTheDrawingClear)
{
    const struct {
        const char* name;
        int n;
        bool failallocation;
        int entries;            // entries asked of the allocator, when it is asked
        const char* mentioned;  // a number the line must name
    } cases[] = {
        {"one above the limit", 16777217, false, 0, "16777217"},
        {"largest int", INT_MAX, false, 0, "2147483647"},
        {"allocation fails", 256, true, 256, "256"},
        {"allocation of the single entry fails", 0, true, 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requestedentries = -1;
        SDL_Surface* s = surface(8, 6, 32);
        CountingMandelbrot m;
        m.newpalette = c.failallocation ? failingPalette : Mandelbrot::newPalette;
        m.gradientlength = c.n;
        TestView t(s, m);
        testing::internal::CaptureStderr();
        m.draw(t.view);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(litPixels(s), 0);
        EXPECT_TRUE(m.calls.empty());
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find(c.mentioned), std::string::npos) << err;
        EXPECT_EQ(requestedentries, c.failallocation ? c.entries : -1);
    }
}

namespace {

struct PathCase {
    const char* name;
    MandelbrotKernel::Path path;
};
const PathCase pathCases[] = {
    {"scalar", MandelbrotKernel::Scalar},
    {"sse2", MandelbrotKernel::Sse2},
    {"automatic", MandelbrotKernel::Automatic},
};

// Column-major position of a pixel: the order in which the drawing reaches it.
int drawOrder(int x, int y, int h) { return x * h + y; }

}  // namespace

// An interrupting event waiting before the draw stops it at the first check: only the first
// group of column 0 is drawn, and the event is still queued for the main loop.
TEST_F(MandelbrotDraw, InterruptingEventStopsAtTheFirstCheck)
{
    const Uint8 types[] = {SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_QUIT, SDL_VIDEORESIZE};
    for (const PathCase& p : pathCases) {
        MandelbrotKernel::path = p.path;
        const int group = MandelbrotKernel::groupSize();
        for (Uint8 type : types) {
            SCOPED_TRACE(testing::Message() << p.name << ", event type " << int(type));
            drainEvents();
            SDL_Event event = {};
            event.type = type;
            ASSERT_EQ(SDL_PushEvent(&event), 0);
            SDL_Surface* s = surface(40, 30, 32);
            Mandelbrot m;
            TestView t(s, m);
            m.draw(t.view);
            EXPECT_EQ(litPixels(s), group);
            for (int y = 0; y < group; ++y)
                EXPECT_NE(rgbaAt(s, 0, y) & 255, 0u) << "row " << y;
            SDL_Event back;
            ASSERT_EQ(SDL_PollEvent(&back), 1);
            EXPECT_EQ(back.type, type);
        }
    }
}

TEST_F(MandelbrotDraw, MotionEventIsConsumedAndTheDrawingCompletes)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    SDL_Surface* s = surface(40, 30, 32);
    Mandelbrot m;
    TestView t(s, m);
    m.draw(t.view);
    EXPECT_EQ(litPixels(s), 40 * 30);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0);
}

// A stop at any check leaves exactly a leading run of pixels in column order; with the
// scalar path the check follows every pixel, so the run is as long as the checks made.
TEST_F(MandelbrotDraw, InterruptedDrawingKeepsTheLeadingPixels)
{
    static int checks, stopat;
    PumpSwap stop([] { return ++checks >= stopat; });
    const int w = 40, h = 30;
    for (const PathCase& p : pathCases) {
        MandelbrotKernel::path = p.path;
        for (int stop : {1, 2, 29, 31, 45, 1199, 1200}) {
            SCOPED_TRACE(testing::Message() << p.name << ", stop at check " << stop);
            checks = 0;
            stopat = stop;
            SDL_Surface* s = surface(w, h, 32);
            Mandelbrot m;
            TestView t(s, m);
            m.draw(t.view);
            // Fewer checks than the stop means the drawing ran to its end.
            EXPECT_LE(checks, stop);
            if (checks < stop) {
                EXPECT_EQ(litPixels(s), w * h);
            }
            int lastdrawn = -1, firstclear = w * h;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    int order = drawOrder(x, y, h);
                    if (rgbaAt(s, x, y) & 255)
                        lastdrawn = std::max(lastdrawn, order);
                    else
                        firstclear = std::min(firstclear, order);
                }
            EXPECT_LT(lastdrawn, firstclear);
            if (p.path == MandelbrotKernel::Scalar) {
                EXPECT_EQ(checks, stop);
                EXPECT_EQ(litPixels(s), stop);
            }
        }
    }
}

// Whole drawings agree pixel for pixel between the scalar and vector paths, also where the
// column height is no multiple of the vector width.
TEST_F(MandelbrotDraw, VectorAndScalarDrawingsAgree)
{
    const struct {
        int w, h;
        double x1, y1, x2, y2;
    } views[] = {
        {37, 29, -2.25, -1.75, 1.25, 1.75},
        {160, 120, -0.7445, 0.1315, -0.7425, 0.1325},
    };
    for (const auto& v : views) {
        SDL_Surface* reference = surface(v.w, v.h, 24);
        TestView tr(reference, v.x1, v.y1, v.x2, v.y2);
        Mandelbrot m;
        m.gradientlength = 1000;
        MandelbrotKernel::path = MandelbrotKernel::Scalar;
        m.draw(tr.view);
        for (const PathCase& p : pathCases) {
            if (p.path == MandelbrotKernel::Scalar)
                continue;  // the reference itself
            SCOPED_TRACE(testing::Message() << v.w << "x" << v.h << " " << p.name);
            MandelbrotKernel::path = p.path;
            SDL_Surface* s = surface(v.w, v.h, 24);
            TestView t(s, v.x1, v.y1, v.x2, v.y2);
            m.draw(t.view);
            ASSERT_EQ(s->pitch, reference->pitch);
            EXPECT_EQ(memcmp(s->pixels, reference->pixels, size_t(s->pitch) * s->h), 0);
        }
    }
}
