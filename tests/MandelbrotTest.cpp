// The Mandelbrot renderer: escape colours, the palette, the pixel store and interruption.
#include "pictures/Mandelbrot.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/MandelbrotKernel.h"
#include "canvas/Surface.h"
#include "canvas/WorkerPool.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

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

// Restores every switch a test may turn and leaves the event queue empty on both sides.
class MandelbrotDraw : public testing::Test {
protected:
    TestSeams seams;
    PumpSwap pumpswap{seams, seams.interrupter.pump, seams.interrupter.interval};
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
        TestView t(seams, s, c.cx, c.cy - 1, c.cx + 1, c.cy);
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
        TestView t(seams, s, m);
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
    TestView t(seams, s, m);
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
        TestView t(seams, s, m);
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
        TestView t(seams, s, m);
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
    TestView tf(seams, full, m), tc(seams, clipped, m);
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
    TestView t(seams, s, 1, -2, 3, 0);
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

// A palette that is too long or cannot be had leaves the drawing clear, asks no colour and
// leaves on its target what it could not have, which names the number, and prints nothing: the
// one who draws says it once.
TEST_F(MandelbrotDraw, PaletteThatCannotBeBuiltLeavesTheDrawingClear)
{
    using Cause = DrawFailure::Cause;
    const struct {
        const char* name;
        int n;
        bool failallocation;
        int entries;            // entries asked of the allocator, when it is asked
        Cause cause;
        long long size;
        const char* mentioned;  // a number the words must name
    } cases[] = {
        {"one above the limit", 16777217, false, 0, Cause::longpalette, 16777217, "16777217"},
        {"largest int", INT_MAX, false, 0, Cause::longpalette, INT_MAX, "2147483647"},
        {"allocation fails", 256, true, 256, Cause::palette, 256, "256"},
        {"allocation of the single entry fails", 0, true, 1, Cause::palette, 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s = surface(8, 6, 32);
        CountingMandelbrot m;
        m.gradientlength = c.n;
        TestView t(seams, s, m);
        RefusingPalettes refusing;
        if (c.failallocation)
            t.view.palettes = &refusing;
        testing::internal::CaptureStderr();
        m.draw(t.view);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(litPixels(s), 0);
        EXPECT_TRUE(m.calls.empty());
        EXPECT_EQ(t.view.failure.cause, c.cause);
        EXPECT_EQ(t.view.failure.size, c.size);
        const std::string words = describe(t.view.failure);
        EXPECT_NE(words.find(c.mentioned), std::string::npos) << words;
        EXPECT_EQ(refusing.asked, c.failallocation ? c.entries : -1);
    }
}

namespace {

struct PathCase {
    const char* name;
    KernelPath path;
};
const PathCase pathCases[] = {
    {"scalar", KernelPath::Scalar},
    {"sse2", KernelPath::Sse2},
    {"automatic", KernelPath::Automatic},
};

// The targets' pools: none (the calling thread draws alone), and pools of 1, 2, 3 and 16
// threads, made once for the whole test.
struct Threads {
    const char* name;
    WorkerPool* pool;
};
const std::vector<Threads>& threadCases()
{
    static WorkerPool one(1), two(2), three(3), sixteen(16);
    static const std::vector<Threads> cases = {
        {"no pool", nullptr}, {"1 thread", &one}, {"2 threads", &two}, {"3 threads", &three},
        {"16 threads", &sixteen}};
    return cases;
}

// The picture as the plain one-thread column loop made it: each pixel's scalar count without
// any early stop, its colour from the scheme, stored through the surface's format.
void referenceDraw(Mandelbrot& m, const CanvasView& v)
{
    SDL_Surface* s = v.surface;
    const int n = m.gradientlength;
    for (int x = 0; x < s->w; ++x)
        for (int y = 0; y < s->h; ++y) {
            const int k = MandelbrotKernel::scalarCount(x / v.xscale + v.view.x1,
                                                        v.view.y2 - y / v.yscale, n, m.maxsquarenorm);
            const Uint32 p = k < n && k > 0 ? (m.*m.colormaker->make)(k) : 255;
            Surface::setPixel(s, x, y,
                              SDL_MapRGBA(s->format, p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255));
        }
}

// Draws on threads, and on the pictures' own paths, with the events and switches restored.
class MandelbrotThreads : public MandelbrotDraw {};

}  // namespace

// An interrupting event waiting before the draw stops it at the first check, before any pixel is
// computed on any thread: the surface is only cleared, and the event is still queued for the
// main loop.
TEST_F(MandelbrotThreads, InterruptingEventStopsAtTheFirstCheck)
{
    const Uint8 types[] = {SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_QUIT, SDL_VIDEORESIZE};
    SDL_Surface* s = surface(200, 150, 32);
    for (const PathCase& p : pathCases)
        for (const Threads& t : threadCases())
            for (Uint8 type : types) {
                SCOPED_TRACE(testing::Message() << p.name << ", " << t.name << ", event type " << int(type));
                drainEvents();
                SDL_Event event = {};
                event.type = type;
                ASSERT_EQ(SDL_PushEvent(&event), 0);
                fillJunk(s);
                Mandelbrot m;
                m.path = p.path;
                TestView tv(seams, s, m);
                tv.view.pool = t.pool ? t.pool : &DrawContext::callingThread();
                m.draw(tv.view);
                EXPECT_EQ(litPixels(s), 0);
                EXPECT_TRUE(seams.interrupter.interrupted());
                SDL_Event back;
                ASSERT_EQ(SDL_PollEvent(&back), 1);
                EXPECT_EQ(back.type, type);
            }
}

TEST_F(MandelbrotDraw, MotionEventIsConsumedAndTheDrawingCompletes)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    SDL_Surface* s = surface(40, 30, 32);
    Mandelbrot m;
    TestView t(seams, s, m);
    m.draw(t.view);
    EXPECT_EQ(litPixels(s), 40 * 30);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0);
}

// A stop at any check leaves the sweep's shape: complete columns on the left, the clear colour
// on the right, at most a block of columns of both between them, and nothing else. Exactly the
// checks up to the stop are made. Stops are taken at the first checks and spread over those of
// a whole drawing; on the calling thread that count is the same every time, and the scalar path
// checks as often as the vector ones.
TEST_F(MandelbrotThreads, InterruptedDrawingKeepsCompleteColumnsOnTheLeft)
{
    static int checks, stopat;
    PumpSwap stop(seams, [] { return ++checks >= stopat; });
    const int w = 257, h = 151;
    const double x1 = deepx - 0.5e-6, y1 = deepy - 0.375e-6, x2 = deepx + 0.5e-6, y2 = deepy + 0.375e-6;
    SDL_Surface* complete = surface(w, h, 32);
    SDL_Surface* s = surface(w, h, 32);
    Mandelbrot m;
    m.gradientlength = 2000;
    TestView tc(seams, complete, x1, y1, x2, y2);
    referenceDraw(m, tc.view);
    int wholeoncaller = 0;  // the checks of the scalar drawing on the calling thread
    for (const PathCase& p : pathCases) {
        m.path = p.path;
        for (const Threads& t : threadCases()) {
            // The paths differ on the calling thread only; on threads one is enough.
            if (t.pool != nullptr && p.path != KernelPath::Automatic)
                continue;
            const bool onethread = t.pool == nullptr || t.pool->threads() == 1;
            const MandelbrotBlocks::Layout l =
                MandelbrotBlocks::layout(w, h, t.pool ? t.pool->threads() : 1);
            TestView tv(seams, s, x1, y1, x2, y2);
            tv.view.pool = t.pool ? t.pool : &DrawContext::callingThread();
            checks = 0;
            stopat = INT_MAX;
            m.draw(tv.view);
            const int whole = checks;
            ASSERT_GE(whole, 1);
            if (t.pool == nullptr) {
                if (p.path == KernelPath::Scalar)
                    wholeoncaller = whole;
                EXPECT_EQ(whole, wholeoncaller) << p.name;
            }
            std::vector<int> stops = {1, 2, 3, whole / 5, whole / 3, whole / 2, whole - 1, whole};
            for (int at : stops) {
                if (at < 1)
                    continue;
                SCOPED_TRACE(testing::Message() << p.name << ", " << t.name << ", stop at check "
                                                << at << " of " << whole);
                fillJunk(s);
                checks = 0;
                stopat = at;
                m.draw(tv.view);
                const bool interrupted = seams.interrupter.interrupted();
                EXPECT_LE(checks, at);
                EXPECT_EQ(interrupted, checks == at);
                if (onethread) {
                    EXPECT_TRUE(interrupted) << "the checks are those of the whole drawing";
                }
                const Sweep sweep = sweepOf(s, complete, l);
                expectSweepShape(sweep, onethread);
                // On workers the stop can come at a poll after the last tile has finished; the
                // calling thread alone polls before every tile, so a stop leaves one undrawn.
                if (!interrupted || onethread) {
                    EXPECT_EQ(sweep.firstincomplete == w, !interrupted);
                }
                if (at == 1) {
                    EXPECT_EQ(litPixels(s), 0) << "the first check comes before any tile";
                }
            }
        }
    }
}

// A key pressed from another thread at a random moment of the drawing: once draw has returned
// no pixel changes any more (no worker is left running), and every pixel is the complete
// picture's or clear, none half-written (three-byte pixels, stored a byte or four at a time),
// in the sweep's shape.
TEST_F(MandelbrotThreads, KeyAtARandomMomentLeavesNoWorkerAndNoHalfWrittenPixel)
{
    seams.interrupter.pump = realPump;
    seams.interrupter.interval = Interrupter::defaultinterval;
    const int w = 331, h = 203;
    const double x1 = deepx - 0.5e-6, y1 = deepy - 0.375e-6, x2 = deepx + 0.5e-6, y2 = deepy + 0.375e-6;
    SDL_Surface* complete = surface(w, h, 24);
    SDL_Surface* s = surface(w, h, 24);
    Mandelbrot m;
    m.gradientlength = 2000;
    m.colormaker = &m.colormakers[5];  // Modulo1: neighbouring counts differ in every channel
    TestView tc(seams, complete, x1, y1, x2, y2);
    referenceDraw(m, tc.view);
    std::mt19937 random(20240611u);
    typedef std::chrono::steady_clock Clock;
    for (const Threads& t : threadCases()) {
        TestView tv(seams, s, x1, y1, x2, y2);
        tv.view.pool = t.pool ? t.pool : &DrawContext::callingThread();
        drainEvents();  // a key that came after the last drawing
        const Clock::time_point start = Clock::now();
        m.draw(tv.view);
        const Clock::duration whole = Clock::now() - start;
        ASSERT_TRUE(memcmp(s->pixels, complete->pixels, size_t(s->pitch) * h) == 0) << t.name;
        const int onethread = t.pool == nullptr || t.pool->threads() == 1;
        const MandelbrotBlocks::Layout l =
            MandelbrotBlocks::layout(w, h, t.pool ? t.pool->threads() : 1);
        std::uniform_int_distribution<long long> moment(0, whole.count());
        for (int trial = 0; trial < 8; ++trial) {
            const Clock::duration delay(moment(random));
            typedef std::chrono::duration<double, std::milli> Ms;
            SCOPED_TRACE(testing::Message() << t.name << ", key after " << Ms(delay).count()
                                            << " ms of " << Ms(whole).count());
            drainEvents();
            fillJunk(s);
            const Clock::time_point pushat = Clock::now() + delay;
            std::thread pusher([pushat] {
                std::this_thread::sleep_until(pushat);
                SDL_Event key = {};
                key.type = SDL_KEYDOWN;
                key.key.state = SDL_PRESSED;
                SDL_PushEvent(&key);
            });
            m.draw(tv.view);
            pusher.join();
            const std::vector<Uint32> after = pixelValues(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(pixelValues(s), after) << "pixels changed after the drawing returned";
            const Sweep sweep = sweepOf(s, complete, l);
            expectSweepShape(sweep, onethread);
            // Cleared points cannot be told from those inside the set, which are black too.
            EXPECT_TRUE(seams.interrupter.interrupted() || sweep.firstincomplete == w);
        }
    }
}

namespace {

struct FrameCase {
    const char* name;
    int w, h, bits;
    double x1, y1, x2, y2;  // fitted like the canvas fits a view
    int n;
    int scheme;
    double maxsquarenorm;
};

const FrameCase frameCases[] = {
    {"default view", 400, 300, 24, -2.25, -1.75, 1.25, 1.75, 256, 0, 1000.0},
    {"boundary view 1e-6 wide", 160, 120, 32, deepx - 0.5e-6, deepy - 0.375e-6, deepx + 0.5e-6,
     deepy + 0.375e-6, 2000, 5, 1000.0},
    {"seahorse valley", 203, 151, 24, -0.7445, 0.1315, -0.7425, 0.1325, 1000, 7, 1000.0},
    // Neither side a multiple of a block, a band or a kernel group.
    {"odd size 97x45", 97, 45, 24, -2.25, -1.75, 1.25, 1.75, 300, 1, 4.0},
    {"odd size 37x29, 8 bits", 37, 29, 8, -2.25, -1.75, 1.25, 1.75, 256, 2, 1000.0},
    {"odd size 65x41, 16 bits", 65, 41, 16, -1.5, -0.5, 0.5, 1.0, 500, 3, 1e6},
    // Fewer columns than threads, and a single pixel.
    {"width 2", 2, 31, 24, -2.25, -1.75, 1.25, 1.75, 256, 4, 1000.0},
    {"width 5", 5, 7, 32, -2.25, -1.75, 1.25, 1.75, 256, 6, 1000.0},
    {"one pixel", 1, 1, 32, -0.5, -0.5, 0.5, 0.5, 256, 0, 1000.0},
    {"n = 1", 60, 40, 24, -2.25, -1.75, 1.25, 1.75, 1, 0, 4.0},
    {"negative threshold", 40, 30, 32, -2.25, -1.75, 1.25, 1.75, 256, 0, -1.0},
    {"NaN threshold", 40, 30, 32, -2.25, -1.75, 1.25, 1.75, 256, 0, NAN},
    // Longer palettes than the frame has pixels, and than any palette mapped ahead.
    {"palette longer than the frame", 37, 29, 32, -2.25, -1.75, 1.25, 1.75, 5000, 7, 1000.0},
    {"palette longer than any mapped one", 64, 48, 24, -2.25, -1.75, 1.25, 1.75, 70000, 6, 4.0},
};

}  // namespace

// Every frame, drawn on every kernel path and thread count, is the plain one-thread picture.
TEST_F(MandelbrotThreads, SamePixelsOnEveryThreadCountAndPath)
{
    PumpSwap pumpswap{seams};
    for (const FrameCase& fc : frameCases) {
        Mandelbrot m;
        m.gradientlength = fc.n;
        m.colormaker = &m.colormakers[fc.scheme];
        m.maxsquarenorm = fc.maxsquarenorm;
        SDL_Surface* reference = surface(fc.w, fc.h, fc.bits);
        TestView tr(seams, reference, fc.x1, fc.y1, fc.x2, fc.y2);
        referenceDraw(m, tr.view);
        SDL_Surface* s = surface(fc.w, fc.h, fc.bits);
        TestView tv(seams, s, fc.x1, fc.y1, fc.x2, fc.y2);
        for (const PathCase& p : pathCases)
            for (const Threads& t : threadCases()) {
                SCOPED_TRACE(testing::Message() << fc.name << ", " << p.name << ", " << t.name);
                fillJunk(s);
                m.path = p.path;
                tv.view.pool = t.pool ? t.pool : &DrawContext::callingThread();
                m.draw(tv.view);
                EXPECT_FALSE(seams.interrupter.interrupted());
                EXPECT_EQ(pixelValues(s), pixelValues(reference));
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
        TestView tr(seams, reference, v.x1, v.y1, v.x2, v.y2);
        Mandelbrot m;
        m.gradientlength = 1000;
        m.path = KernelPath::Scalar;
        m.draw(tr.view);
        for (const PathCase& p : pathCases) {
            if (p.path == KernelPath::Scalar)
                continue;  // the reference itself
            SCOPED_TRACE(testing::Message() << v.w << "x" << v.h << " " << p.name);
            m.path = p.path;
            SDL_Surface* s = surface(v.w, v.h, 24);
            TestView t(seams, s, v.x1, v.y1, v.x2, v.y2);
            m.draw(t.view);
            ASSERT_EQ(s->pitch, reference->pitch);
            EXPECT_EQ(memcmp(s->pixels, reference->pixels, size_t(s->pitch) * s->h), 0);
        }
    }
}
