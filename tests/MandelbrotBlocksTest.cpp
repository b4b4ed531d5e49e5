// The tiled Mandelbrot drawing on the worker pool against SDL's clear and a plain one-thread
// column loop, and its interrupted sweep.
#include "pictures/MandelbrotBlocks.h"

#include "canvas/Surface.h"
#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

const int threadcounts[] = {1, 2, 3, 16};

bool neverStop() { return false; }

// Many colours, entry 0 opaque black as the drawing makes it.
std::vector<Uint32> testPalette(int n)
{
    std::vector<Uint32> p(n > 0 ? n : 1);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = ((Uint32(i) * 2654435761u) & 0xFFFFFF00u) | 0xFFu;
    p[0] = 255;
    return p;
}

// What no drawing stores: alpha 0x7F in the 32-bit format, where every palette colour is opaque.
const Uint32 sentinel = 0x7F123456;

void fill(SDL_Surface* s, Uint32 value)
{
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            Surface::setPixel(s, x, y, value);
}

// The clear colour of the drawing: black with alpha 0, which no palette colour has.
Uint32 clearColor(SDL_Surface* s) { return SDL_MapRGBA(s->format, 0, 0, 0, 0); }

// A frame of the target's view with the double kernel's counter over it.
struct PlaneFrame {
    MandelbrotFrame frame;
    PlaneCounter counter;

    PlaneFrame(const CanvasView& v, int n, double maxsquarenorm, const Uint32* palette,
               KernelPath path, MandelbrotKernel::Loop loop)
        : frame{v.surface, n, n, palette, clearColor(v.surface)},
          counter(v, n, maxsquarenorm, path, loop)
    {
    }
    bool draw(WorkerPool& pool, const std::function<bool()>& poll) const
    {
        return MandelbrotBlocks::draw(pool, frame, counter, poll);
    }
};

// SDL's clear, then the one-thread column loop over the target's view, one pixel at a time with
// the plain scalar count.
void referenceDraw(const CanvasView& v, int n, double maxsquarenorm, const Uint32* palette)
{
    SDL_Surface* s = v.surface;
    SDL_FillRect(s, NULL, clearColor(s));
    const SDL_Rect& clip = s->clip_rect;
    for (int x = 0; x < s->w; ++x) {
        const double cx = x / v.xscale + v.view.x1;
        for (int y = 0; y < s->h; ++y) {
            const double cy = v.view.y2 - y / v.yscale;
            const int k = MandelbrotKernel::scalarCount(cx, cy, n, maxsquarenorm);
            const Uint32 p = palette[k < n ? k : 0];
            const Uint32 c = SDL_MapRGBA(s->format, p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255);
            const Sint16 tx = (Sint16)x, ty = (Sint16)y;
            if (tx < clip.x || tx > clip.x + clip.w - 1 || ty < clip.y || ty > clip.y + clip.h - 1)
                continue;
            Surface::setPixel(s, tx, ty, c);
        }
    }
}

bool samePixels(SDL_Surface* a, SDL_Surface* b)
{
    for (int y = 0; y < a->h; ++y)
        if (memcmp((Uint8*)a->pixels + (long)y * a->pitch, (Uint8*)b->pixels + (long)y * b->pitch,
                   size_t(a->w) * a->format->BytesPerPixel) != 0)
            return false;
    return true;
}

struct Surfaces {
    std::vector<SDL_Surface*> all;
    SDL_Surface* make(int w, int h, int bits)
    {
        SDL_Surface* s = makeSurface(w, h, bits);
        all.push_back(s);
        return s;
    }
    ~Surfaces()
    {
        for (SDL_Surface* s : all)
            SDL_FreeSurface(s);
    }
};

struct KernelCase {
    const char* name;
    KernelPath path;
    MandelbrotKernel::Loop loop;
};

const KernelCase kernels[] = {
    {"scalar", KernelPath::Scalar, MandelbrotKernel::Loop::Plain},
    {"sse2", KernelPath::Sse2, MandelbrotKernel::Loop::Plain},
    {"automatic", KernelPath::Automatic, MandelbrotKernel::Loop::Plain},
    {"scalar, cycle stop", KernelPath::Scalar, MandelbrotKernel::Loop::CycleStop},
    {"sse2, cycle stop", KernelPath::Sse2, MandelbrotKernel::Loop::CycleStop},
    {"automatic, cycle stop", KernelPath::Automatic, MandelbrotKernel::Loop::CycleStop},
};

struct BlockFrame {
    const char* name;
    int w, h, bits;
    double x1, y1, x2, y2;  // fitted like the canvas fits a view
    int n;
    double maxsquarenorm;
};

const BlockFrame blockFrames[] = {
    {"default view 800x600", 800, 600, 24, -2.25, -1.75, 1.25, 1.75, 256, 1000.0},
    {"boundary view 1e-6 wide", 160, 120, 32, deepx - 0.5e-6, deepy - 0.375e-6, deepx + 0.5e-6,
     deepy + 0.375e-6, 2000, 1000.0},
    // Neither side a multiple of a block, a band or a kernel group.
    {"odd size 97x45", 97, 45, 24, -2.25, -1.75, 1.25, 1.75, 300, 4.0},
    {"odd size 37x29, 32 bits", 37, 29, 32, -2.25, -1.75, 1.25, 1.75, 256, 1000.0},
    // Fewer columns than threads, and a single pixel.
    {"width 2", 2, 31, 24, -2.25, -1.75, 1.25, 1.75, 256, 1000.0},
    {"width 5", 5, 7, 32, -2.25, -1.75, 1.25, 1.75, 256, 1000.0},
    {"one pixel", 1, 1, 32, -0.5, -0.5, 0.5, 0.5, 256, 1000.0},
    {"one row", 70, 1, 24, -2.25, 0, 1.25, 0, 256, 1000.0},
    {"n = 1", 60, 40, 24, -2.25, -1.75, 1.25, 1.75, 1, 4.0},
    {"n = 0 leaves only entry 0", 33, 17, 32, -2.25, -1.75, 1.25, 1.75, 0, 1000.0},
    {"negative threshold", 40, 30, 32, -2.25, -1.75, 1.25, 1.75, 256, -1.0},
    {"8 bits", 65, 40, 8, -2.25, -1.75, 1.25, 1.75, 256, 1000.0},
    {"16 bits", 65, 40, 16, -2.25, -1.75, 1.25, 1.75, 256, 1000.0},
    // More entries than pixels: each tile keeps its last mapping instead of a mapped palette.
    {"palette longer than the frame", 37, 29, 32, -2.25, -1.75, 1.25, 1.75, 5000, 1000.0},
    {"palette longer than any mapped one", 64, 48, 24, -2.25, -1.75, 1.25, 1.75, 70000, 4.0},
};

}  // namespace

// Every pixel, on every kernel path and thread count, is the one that SDL's clear and the plain
// column loop leave; pixels outside the clip rectangle keep what they held.
TEST(MandelbrotBlocksDraw, PixelsEqualThePlainColumnLoop)
{
    TestSeams seams;
    Surfaces surfaces;
    for (const BlockFrame& fc : blockFrames) {
        std::vector<Uint32> palette = testPalette(fc.n);
        SDL_Surface* reference = surfaces.make(fc.w, fc.h, fc.bits);
        fill(reference, sentinel);
        TestView tr(seams, reference, fc.x1, fc.y1, fc.x2, fc.y2);
        referenceDraw(tr.view, fc.n, fc.maxsquarenorm, palette.data());
        SDL_Surface* s = surfaces.make(fc.w, fc.h, fc.bits);
        TestView t(seams, s, fc.x1, fc.y1, fc.x2, fc.y2);
        for (int threads : threadcounts) {
            WorkerPool pool(threads);
            for (const KernelCase& k : kernels) {
                SCOPED_TRACE(testing::Message() << fc.name << ", " << threads << " threads, " << k.name);
                fill(s, sentinel);
                const PlaneFrame f(t.view, fc.n, fc.maxsquarenorm, palette.data(), k.path, k.loop);
                EXPECT_TRUE(f.draw(pool, neverStop));
                EXPECT_TRUE(samePixels(s, reference));
            }
        }
    }
}

// The same pixels as the drawing of the picture itself, with its own palette.
TEST(MandelbrotBlocksDraw, PixelsEqualTheMandelbrotDrawing)
{
    TestSeams seams;
    PumpSwap pumpswap{seams};
    Surfaces surfaces;
    Mandelbrot m;
    m.gradientlength = 1000;
    m.colormaker = &m.colormakers[7];
    SDL_Surface* drawn = surfaces.make(203, 151, 24);
    TestView td(seams, drawn, -0.7445, 0.1315, -0.7425, 0.1325);
    m.draw(td.view);
    std::vector<Uint32> palette(m.gradientlength);
    for (int i = 0; i < m.gradientlength; ++i)
        palette[i] = (m.*m.colormaker->make)(i);
    palette[0] = 255;
    SDL_Surface* s = surfaces.make(203, 151, 24);
    TestView t(seams, s, -0.7445, 0.1315, -0.7425, 0.1325);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        fill(s, sentinel);
        PlaneFrame(t.view, m.gradientlength, m.maxsquarenorm, palette.data(), KernelPath::Automatic,
                   MandelbrotKernel::Loop::CycleStop)
            .draw(pool, neverStop);
        EXPECT_TRUE(samePixels(s, drawn));
    }
}

// The store takes column and row as 16-bit signed numbers and keeps to the clip rectangle:
// rows from 32768 on keep the clear colour. (SDL makes no surface wide enough for columns to
// wrap, nor tall enough for two rows to land on the same one.)
TEST(MandelbrotBlocksDraw, StoresWrapAndClipLikeTheColumnLoop)
{
    TestSeams seams;
    Surfaces surfaces;
    const struct {
        const char* name;
        int w, h, bits;
        SDL_Rect clip;  // w 0: no clip
    } cases[] = {
        {"clip rectangle", 120, 90, 32, {10, 5, 70, 40}},
        {"clip rectangle off a block edge", 120, 90, 24, {33, 17, 31, 9}},
        {"taller than 32767", 3, 40000, 24, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<Uint32> palette = testPalette(8);
        SDL_Surface* reference = surfaces.make(c.w, c.h, c.bits);
        SDL_Surface* s = surfaces.make(c.w, c.h, c.bits);
        ASSERT_NE(s, nullptr) << c.name;
        if (c.clip.w > 0) {
            SDL_Rect clip = c.clip;
            SDL_SetClipRect(reference, &clip);
            clip = c.clip;
            SDL_SetClipRect(s, &clip);
        }
        fill(reference, sentinel);
        CanvasView vr = exactView(seams, reference, -2.25, -1.75, 1.25, 1.75);
        referenceDraw(vr, 8, 4.0, palette.data());
        CanvasView v = exactView(seams, s, -2.25, -1.75, 1.25, 1.75);
        for (int threads : threadcounts) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            WorkerPool pool(threads);
            fill(s, sentinel);
            PlaneFrame(v, 8, 4.0, palette.data(), KernelPath::Automatic,
                       MandelbrotKernel::Loop::CycleStop)
                .draw(pool, neverStop);
            EXPECT_TRUE(samePixels(s, reference));
        }
    }
}

// Stopped at a random poll, the sweep has complete columns on the left, cleared ones on the
// right, at most a block of columns between, and no pixel other than its complete value or the
// clear colour; nothing changes after the drawing returned.
TEST(MandelbrotBlocksDraw, InterruptedSweepKeepsCompleteColumnsLeftOfTheFrontier)
{
    TestSeams seams;
    Surfaces surfaces;
    const int w = 331, h = 203, n = 2000;
    std::vector<Uint32> palette = testPalette(n);
    SDL_Surface* reference = surfaces.make(w, h, 32);
    TestView tr(seams, reference, deepx - 0.5e-6, deepy - 0.375e-6, deepx + 0.5e-6, deepy + 0.375e-6);
    referenceDraw(tr.view, n, 1000.0, palette.data());
    SDL_Surface* s = surfaces.make(w, h, 32);
    const Uint32 clear = clearColor(s);
    TestView t(seams, s, deepx - 0.5e-6, deepy - 0.375e-6, deepx + 0.5e-6, deepy + 0.375e-6);
    std::mt19937 random(20240611u);
    for (int threads : threadcounts) {
        WorkerPool pool(threads);
        const PlaneFrame f(t.view, n, 1000.0, palette.data(), KernelPath::Automatic,
                           MandelbrotKernel::Loop::Plain);
        // The polls of a whole drawing on this machine, to stop at one of them.
        int polls = 0;
        f.draw(pool, [&] { return ++polls, false; });
        std::uniform_int_distribution<int> stopat(1, polls);
        for (int trial = 0; trial < 12; ++trial) {
            const int stop = trial == 0 ? 1 : stopat(random);
            SCOPED_TRACE(testing::Message() << threads << " threads, stop at poll " << stop << " of "
                                            << polls);
            fill(s, sentinel);
            polls = 0;
            const bool complete = f.draw(pool, [&] { return ++polls >= stop; });
            int firstincomplete = w, lastcomplete = -1;
            long wrong = 0;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    const Uint32 p = pixelAt(s, x, y);
                    if (p == pixelAt(reference, x, y))
                        lastcomplete = std::max(lastcomplete, x);
                    else if (p == clear)
                        firstincomplete = std::min(firstincomplete, x);
                    else
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "pixels neither complete nor clear";
            EXPECT_EQ(complete, firstincomplete == w);
            EXPECT_LE(lastcomplete, firstincomplete + MandelbrotBlocks::blockwidth - 1);
            std::vector<Uint32> after = pixelValues(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(pixelValues(s), after) << "pixels changed after the drawing returned";
        }
    }
}

TEST(MandelbrotBlocksLayout, TilesForTheThreads)
{
    const struct {
        int w, h, threads;
        int blocks, bands, bandrows;
    } cases[] = {
        // 13 blocks; 32 x 15 tiles want 37 bands of 17 rows, rounded up to 24.
        {800, 600, 15, 13, 25, 24},
        // 64 tiles want 5 bands of 120 rows.
        {800, 600, 2, 13, 5, 120},
        {800, 600, 1, 13, 5, 128},
        // 2 bands of 6144 rows, cut to 128; 16384 columns and 12288 rows would fill the last
        // block and band.
        {16383, 12287, 15, 256, 96, 128},
        {1, 1, 16, 1, 1, 8},
        // 128 tiles want 128 bands of one row, rounded up to a group of 8.
        {33, 7, 4, 1, 1, 8},
        {0, 5, 2, 0, 0, 0},
        {5, 0, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << c.threads << " threads");
        MandelbrotBlocks::Layout l = MandelbrotBlocks::layout(c.w, c.h, c.threads);
        EXPECT_EQ(l.blocks, c.blocks);
        EXPECT_EQ(l.bands, c.bands);
        EXPECT_EQ(l.bandrows, c.bandrows);
        EXPECT_EQ(l.tiles(), (long long)c.blocks * c.bands);
    }
}
