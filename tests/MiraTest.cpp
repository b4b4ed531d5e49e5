// Tests of the Mira attractor: the orbit's states and colours read back from plotted pixels,
// the passes that plot, the summary line, and interruption through the event pump.
#include "pictures/Mira.h"

#include "TestSurfaces.h"
#include "canvas/Plot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {


// Swaps the event pump for a counter, so the drawings run without the toolkit and every check
// is seen; restores the real pump afterwards.
class MiraTest : public testing::Test {
protected:
    TestSeams seams;
    PumpSwap pumpswap{seams};
    Mira mira;

    void SetUp() override { seams.probe.calls.pixels = 0; }

    // Draws and returns what the drawing printed.
    std::string drawCaptured(CanvasView& v)
    {
        testing::internal::CaptureStdout();
        mira.draw(v);
        return testing::internal::GetCapturedStdout();
    }

    // Draws state k alone.
    void drawOnly(int k, CanvasView& v)
    {
        mira.iterations = k + 1;
        mira.drawoffset = k - 1;
        drawCaptured(v);
    }
};


// The one lit pixel of a surface, or false when there is not exactly one.
bool onlyLit(SDL_Surface* s, int& px, int& py)
{
    if (litPixels(s) != 1)
        return false;
    Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    for (py = 0; py < s->h; ++py)
        for (px = 0; px < s->w; ++px)
            if (pixelAt(s, px, py) != clear)
                return true;
    return false;
}

struct StateCase {
    int index;
    double x, y;
    double tolerance;
};

// The first four states to the four decimals they are known to, and state 1000 computed by
// hand with x rounded to single precision where F takes it and where b weighs it: computed all
// in double precision, state 1000 lies 1.5e-5 away from this, far outside the tolerance.
const StateCase stateCases[] = {
    {0, 0.0, -20.1, 5e-5},
    {1, -20.1, -13.4715, 5e-5},
    {2, -26.9430, 1.7989, 5e-5},
    {3, -16.4620, 15.9635, 5e-5},
    {1000, -9.7346127, 3.5582385, 1e-6},
};

TEST_F(MiraTest, StatesLandWhereTheMapPutsThem)
{
    for (const StateCase& c : stateCases) {
        SCOPED_TRACE(testing::Message() << "state " << c.index);
        // The surface shows only the square of the tolerance about the expected state. The
        // first hundred passes plot in opaque black, which only the alpha channel tells apart.
        SDL_Surface* s = makeSurface(100, 100, 32);
        CanvasView v = exactView(seams, s, c.x - c.tolerance, c.y - c.tolerance, c.x + c.tolerance, c.y + c.tolerance);
        seams.probe.calls.pixels = 0;
        drawOnly(c.index, v);
        EXPECT_EQ(seams.probe.calls.pixels, 1);
        EXPECT_EQ(litPixels(s), 1);
        SDL_FreeSurface(s);
    }
}

struct ColorCase {
    int pass;
    Uint32 rgba;  // on the 32-bit surface; the 24-bit one shows the same colour, opaque
};

// Red 3q, green 2q, blue 7q modulo 256, q = pass / 100: the last pass of a default drawing
// has q = 9999, so (29997, 19998, 69993) mod 256 = (45, 30, 105). At q = 256 every channel
// comes round to 0: opaque black.
const ColorCase colorCases[] = {
    {101, 0x030207FF},
    {199, 0x030207FF},
    {200, 0x06040EFF},
    {999999, 0x2D1E69FF},
    {25600, 0x000000FF},
};

TEST_F(MiraTest, PassColourChangesEveryHundredPasses)
{
    for (int bits : {32, 24}) {
        for (const ColorCase& c : colorCases) {
            SCOPED_TRACE(testing::Message() << "pass " << c.pass << ", " << bits << " bits");
            SDL_Surface* s = makeSurface(400, 300, bits);
            TestView tv(seams, s, mira);
            drawOnly(c.pass, tv.view);
            EXPECT_EQ(seams.probe.calls.pixels, 1);
            if (bits == 24 && c.rgba == 0x000000FF) {
                // Opaque black cannot be told from the clear on the screen.
                EXPECT_EQ(litPixels(s), 0);
            } else {
                int px, py;
                ASSERT_TRUE(onlyLit(s, px, py));
                EXPECT_EQ(rgbaAt(s, px, py), c.rgba);
            }
            SDL_FreeSurface(s);
            seams.probe.calls.pixels = 0;
        }
    }
}

struct MiraPass {
    int iterations;
    int drawoffset;
    long plotted;
    long checks;
};

// A state is plotted when its index exceeds drawoffset; the drawing checks for interruption
// before each hundred passes, the passes of one colour.
const MiraPass miraPasses[] = {
    {10, -1, 10, 1},
    {10, -100, 10, 1},
    {10, 0, 9, 1},
    {10, 8, 1, 1},
    {10, 9, 0, 1},
    {10, 1000, 0, 1},
    {1, -1, 1, 1},
    {0, -1, 0, 0},
    {-5, -10, 0, 0},
    {100, -1, 100, 1},
    {101, -1, 101, 2},
    {250, 120, 129, 3},
    {1000, 99, 900, 10},
};

TEST_F(MiraTest, PlotsOnlyPastTheOffsetAndChecksEveryHundredPasses)
{
    SDL_Surface* s = makeSurface(80, 60, 24);
    TestView tv(seams, s, mira);
    for (const MiraPass& c : miraPasses) {
        SCOPED_TRACE(testing::Message() << "iterations " << c.iterations << ", drawoffset " << c.drawoffset);
        mira.iterations = c.iterations;
        mira.drawoffset = c.drawoffset;
        seams.pumpcalls = 0;
        seams.probe.calls.pixels = 0;
        std::string out = drawCaptured(tv.view);
        EXPECT_EQ(seams.probe.calls.pixels, c.plotted);
        EXPECT_EQ(seams.pumpcalls, c.checks);
        EXPECT_EQ(out, "a = 0.7000; b = 0.99800\n");
    }
    SDL_FreeSurface(s);
}

// The drawing that plotted each state through Plot::pixel and checked after every pass.
void drawTheOldWay(const Mira& m, CanvasView& view)
{
    SDL_Surface* s = view.surface;
    SDL_FillRect(s, NULL, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    Plot plot(view);
    Mira::State state = m.start();
    for (int i = 0; i < m.iterations; ++i) {
        if (i > m.drawoffset) {
            Uint32 q = (Uint32)(i / 100);
            plot.pixel(state.x, state.y,
                       (((3 * q) % 256) << 24) | (((2 * q) % 256) << 16) | (((7 * q) % 256) << 8) | 0xFF);
        }
        m.step(state);
    }
}

struct MiraOldWay {
    const char* name;
    int bits;
    double x1, y1, x2, y2;  // both x 0: the default view
    SDL_Rect clip;          // w 0: none
};

// The whole default orbit in every depth and clipped, and views where most points fall off the
// surface or beyond 16 bits.
const MiraOldWay miraOldWays[] = {
    {"default, 24 bits", 24, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"default, 32 bits", 32, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"default, 8 bits", 8, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"default, 24 bits, clipped", 24, 0, 0, 0, 0, {150, 90, 130, 100}},
    {"default, 16 bits", 16, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"one quadrant", 24, 0, 0, 30, 20, {0, 0, 0, 0}},
    // One of the eight spots where the orbit settles, at 200 pixels per unit.
    {"deep in the orbit", 32, 4, 4, 6, 5.5, {0, 0, 0, 0}},
};

TEST_F(MiraTest, PixelsAreThoseOfTheOldPointByPointDrawing)
{
    for (const MiraOldWay& c : miraOldWays) {
        SCOPED_TRACE(c.name);
        mira.resetParameters();
        SDL_Surface* old = makeSurface(400, 300, c.bits);
        SDL_Surface* s = makeSurface(400, 300, c.bits);
        if (c.bits == 8) {
            // Three bits of red and green and two of blue, so that the pass colours differ.
            SDL_Color palette[256];
            for (int i = 0; i < 256; ++i)
                palette[i] = {Uint8((i >> 5) * 36), Uint8(((i >> 2) & 7) * 36), Uint8((i & 3) * 85), 0};
            SDL_SetColors(old, palette, 0, 256);
            SDL_SetColors(s, palette, 0, 256);
        }
        if (c.clip.w > 0) {
            SDL_Rect clip = c.clip;
            SDL_SetClipRect(old, &clip);
            clip = c.clip;
            SDL_SetClipRect(s, &clip);
        }
        TestView fitted(seams, s, mira), fittedold(seams, old, mira);
        CanvasView v = c.x1 == c.x2 ? fitted.view : exactView(seams, s, c.x1, c.y1, c.x2, c.y2);
        CanvasView vold = c.x1 == c.x2 ? fittedold.view : exactView(seams, old, c.x1, c.y1, c.x2, c.y2);
        seams.probe.calls.pixels = 0;
        drawTheOldWay(mira, vold);
        const long oldcalls = seams.probe.calls.pixels;
        seams.probe.calls.pixels = 0;
        drawCaptured(v);
        EXPECT_EQ(seams.probe.calls.pixels, oldcalls);
        EXPECT_EQ(pixelValues(s), pixelValues(old));
        EXPECT_GT(litPixels(s), 100);
        SDL_FreeSurface(old);
        SDL_FreeSurface(s);
    }
}

TEST_F(MiraTest, SummaryShowsTheParameters)
{
    SDL_Surface* s = makeSurface(80, 60, 24);
    TestView tv(seams, s, mira);
    mira.a = -1.5;
    mira.b = 0.25;
    mira.iterations = 0;
    EXPECT_EQ(drawCaptured(tv.view), "a = -1.5000; b = 0.25000\n");
    SDL_FreeSurface(s);
}

TEST_F(MiraTest, ClearsAndDrawsTheAttractorInsideTheDefaultView)
{
    SDL_Surface* s = makeSurface(200, 150, 32);
    SDL_FillRect(s, NULL, 0xFFFFFFFF);
    TestView tv(seams, s, mira);
    mira.iterations = 20000;
    drawCaptured(tv.view);
    // The orbit stays within about -25 to 29 across and -19 to 19 up: with 1.875 pixels per
    // unit about (-53.33, 40) that is columns 53 to 155 and rows 39 to 111, within a margin of
    // 3 pixels for the "about".
    EXPECT_GT(litPixels(s), 100);
    Extent e = litExtent(s);
    EXPECT_GE(e.minx, 50);
    EXPECT_LE(e.maxx, 158);
    EXPECT_GE(e.miny, 36);
    EXPECT_LE(e.maxy, 114);
    SDL_FreeSurface(s);
}

struct PartViewCase {
    const char* name;
    double x1, y1, x2, y2;
    bool someLit;
};

// Points off the surface are skipped, also those whose pixel coordinates are far beyond 16
// bits (a view 1e-3 wide at 200 pixels has 2e5 pixels per unit) and would wrap if truncated.
const PartViewCase partViewCases[] = {
    {"one quadrant of the attractor", 0, 0, 30, 20, true},
    {"far off, tiny", 100, 100, 100.001, 100.001, false},
    {"far off, tiny, negative side", -100.001, -100.001, -100, -100, false},
};

TEST_F(MiraTest, PointsOffTheSurfaceAreSkipped)
{
    for (const PartViewCase& c : partViewCases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s = makeSurface(200, 200, 24);
        CanvasView v = exactView(seams, s, c.x1, c.y1, c.x2, c.y2);
        mira.iterations = 200000;
        drawCaptured(v);
        long lit = litPixels(s);
        if (c.someLit) {
            EXPECT_GT(lit, 0);
            EXPECT_LT(lit, seams.probe.calls.pixels);
        } else {
            EXPECT_EQ(lit, 0);
        }
        SDL_FreeSurface(s);
        seams.probe.calls.pixels = 0;
    }
}

// With the real pump: events pushed on the queue before the drawing starts.
class MiraPumpTest : public MiraTest {
protected:
    void SetUp() override
    {
        MiraTest::SetUp();
        seams.interrupter.pump = realPump;
        // Long enough that only the start of a drawing makes its first check pump.
        seams.interrupter.interval = 60000000;
        drainEvents();
        // A pump now, so that the next one is not due by the clock.
        seams.interrupter.check();
    }
};

SDL_Event eventOf(Uint8 type)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_a;
    } else if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 5;
        e.button.y = 7;
    } else if (type == SDL_VIDEORESIZE) {
        e.resize.w = 640;
        e.resize.h = 480;
    } else if (type == SDL_MOUSEMOTION) {
        e.motion.x = 3;
        e.motion.y = 4;
    }
    return e;
}

// An interrupting event stops the drawing at its first check and stays queued, as it came;
// any other is consumed and the drawing completes with its summary.
TEST_F(MiraPumpTest, EventsPolledDuringADrawing)
{
    struct Case {
        Uint8 type;
        bool interrupts;
    } cases[] = {
        {SDL_KEYDOWN, true}, {SDL_MOUSEBUTTONDOWN, true}, {SDL_QUIT, true},
        {SDL_VIDEORESIZE, true}, {SDL_MOUSEMOTION, false}, {SDL_MOUSEBUTTONUP, false},
        {SDL_KEYUP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event type " << int(c.type));
        SDL_Surface* s = makeSurface(80, 60, 24);
        TestView tv(seams, s, mira);
        mira.iterations = 10;
        mira.drawoffset = -1;
        seams.probe.calls.pixels = 0;
        SDL_Event pushed = eventOf(c.type);
        ASSERT_EQ(SDL_PushEvent(&pushed), 0);
        std::string out = drawCaptured(tv.view);
        SDL_Event got;
        if (c.interrupts) {
            // The check before pass 0 stopped the drawing.
            EXPECT_EQ(seams.probe.calls.pixels, 0);
            EXPECT_EQ(out, "");
            ASSERT_EQ(SDL_PollEvent(&got), 1);
            EXPECT_EQ(got.type, c.type);
            if (c.type == SDL_MOUSEBUTTONDOWN) {
                EXPECT_EQ(got.button.x, 5);
            }
            if (c.type == SDL_VIDEORESIZE) {
                EXPECT_EQ(got.resize.w, 640);
            }
        } else {
            EXPECT_EQ(seams.probe.calls.pixels, 10);
            EXPECT_EQ(out, "a = 0.7000; b = 0.99800\n");
        }
        EXPECT_EQ(SDL_PollEvent(&got), 0);
        SDL_FreeSurface(s);
        // Not due again by the clock before the next case's drawing.
        seams.interrupter.check();
    }
}

}
