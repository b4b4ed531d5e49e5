// The Mandelbrot drawing of views below the precision of a double: today's pixels above the
// switch, a direct MPFR iteration below it, the same pixels on any pool, and the stop.
#include "canvas/DrawProgress.h"
#include "canvas/PreciseView.h"
#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "pictures/BlaTable.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/PerturbationKernel.h"

#include "BigNumber.h"
#include "TestSurfaces.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {


// Seahorse valley, where the boundary is dense at every scale.
const char* const seahorsex = "-0.743643887037158704752191506114774";
const char* const seahorsey = "0.131825904205311970493132056385139";

// The colour a count gets on screen, as 0xRRGGBBAA.
Uint32 colourOf(Mandelbrot& m, int count)
{
    const int n = m.gradientlength;
    return count >= n || count == 0 ? 255u : (m.*(m.colormaker->make))(count);
}

// A view of the given width, 3/4 as high, about the seahorse point moved by (dx, dy) widths.
PreciseView seahorseView(double width, int w, int h, double dx = 0, double dy = 0)
{
    Big cx(400, seahorsex), cy(400, seahorsey);
    mpfr_add_d(cx, cx, dx * width, nearest);
    mpfr_add_d(cy, cy, dy * width, nearest);
    PreciseView v;
    EXPECT_TRUE(v.setCentred(cx, cy, width, width * 0.75, w, h, true));
    return v;
}

// Pixels whose colour is that of the direct count of their plane point x1 + x / xscale,
// y2 - y / yscale, over every step-th pixel both ways.
double shareLikeDirect(Mandelbrot& m, SDL_Surface* s, const PreciseView& v, int step, int& sampled)
{
    const long bits = v.precision() + 32;
    Big cx(bits), cy(bits);
    int same = 0;
    sampled = 0;
    for (int y = 0; y < s->h; y += step)
        for (int x = 0; x < s->w; x += step) {
            mpfr_set_si(cx, x, nearest);
            mpfr_div_d(cx, cx, v.xscale(), nearest);
            mpfr_add(cx, cx, v.x1(), nearest);
            mpfr_set_si(cy, y, nearest);
            mpfr_div_d(cy, cy, v.yscale(), nearest);
            mpfr_sub(cy, v.y2(), cy, nearest);
            same += rgbaAt(s, x, y) == colourOf(m, directCount(cx, cy, bits, m.gradientlength, m.maxsquarenorm));
            ++sampled;
        }
    return (double)same / sampled;
}

void pushKey()
{
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    ASSERT_EQ(SDL_PushEvent(&key), 0);
}

class MandelbrotDeep : public testing::Test {
protected:
    TestSeams seams;
    SDL_Surface* surface(int w, int h)
    {
        SDL_Surface* s = makeSurface(w, h, 32);
        surfaces.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (SDL_Surface* s : surfaces)
            SDL_FreeSurface(s);
    }
    // A drawing target over the surface for the view, as the canvas hands it over.
    CanvasView targetFor(SDL_Surface* s, const PreciseView& v)
    {
        CanvasView t = preciseTarget(s, v);
        t.interrupter = &seams.interrupter;
        return t;
    }
    // The real pump, after pushing a key at check keyat, counted in seams.pumpcalls.
    std::function<bool()> keyAtPump()
    {
        return [this] {
            if (++seams.pumpcalls == keyat)
                pushKey();
            return realPump();
        };
    }

    PumpSwap never{seams, seams.countingPump(), Interrupter::defaultinterval};
    std::vector<SDL_Surface*> surfaces;
    long keyat = -1;  // -1 for none
};

}  // namespace

// The switch lies at a pixel of 2^-40 of the centre's largest coordinate. Just above it the
// drawing is today's, through today's kernel over the double view; just below it every
// sampled pixel but those decided by rounding has the colour of its direct count.
TEST_F(MandelbrotDeep, BothSidesOfTheSwitch)
{
    const int w = 64, h = 48;
    const double bound = std::ldexp(0.743643887037158704752191506114774, -PreciseView::switchbits);
    Mandelbrot m;
    m.gradientlength = 1000;
    PreciseView above = seahorseView(bound * 1.05 * w, w, h);
    ASSERT_TRUE(above.doubleSuffices());
    SDL_Surface* deep = surface(w, h);
    SDL_Surface* today = surface(w, h);
    CanvasView t = targetFor(deep, above);
    m.draw(t);
    TestView plain(seams, today, above.rounded().x1, above.rounded().y1, above.rounded().x2, above.rounded().y2);
    ASSERT_EQ(plain.view.xscale, above.xscale());
    ASSERT_EQ(plain.view.yscale, above.yscale());
    m.draw(plain.view);
    EXPECT_EQ(pixelValues(deep), pixelValues(today));

    PreciseView below = seahorseView(bound * 0.95 * w, w, h);
    ASSERT_FALSE(below.doubleSuffices());
    CanvasView u = targetFor(deep, below);
    m.draw(u);
    int sampled = 0;
    EXPECT_GE(shareLikeDirect(m, deep, below, 1, sampled), 0.99) << sampled << " pixels";
}

// Views from 1e-20 to 1e-100 wide at three places near the boundary; the same pixels whether
// drawn on the calling thread or on pools of any size.
TEST_F(MandelbrotDeep, DeepViewsMatchTheDirectIterationOnAnyPool)
{
    struct Case {
        double width, dx, dy;
    };
    const Case cases[] = {{1e-20, 0, 0}, {1e-50, 0.3, -0.2}, {1e-100, -0.25, 0.1}};
    Mandelbrot m;
    m.gradientlength = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide");
        PreciseView v = seahorseView(c.width, 64, 48, c.dx, c.dy);
        ASSERT_FALSE(v.doubleSuffices());
        SDL_Surface* alone = surface(64, 48);
        CanvasView t = targetFor(alone, v);
        m.draw(t);
        int sampled = 0;
        EXPECT_GE(shareLikeDirect(m, alone, v, 2, sampled), 0.99) << sampled << " pixels";
        for (int threads : {1, 3, 8}) {
            WorkerPool pool(threads);
            SDL_Surface* s = surface(64, 48);
            CanvasView p = targetFor(s, v);
            p.pool = &pool;
            m.draw(p);
            EXPECT_EQ(pixelValues(s), pixelValues(alone)) << threads << " threads";
        }
    }
}

// A deep view drawn into the parts of an image, band by band, on a pool: every part holds the
// pixels of the drawing of the whole image, whose offsets from the centre it takes, and all of
// them count against one reference orbit. At 1e-12 the seahorse valley's counts run into the
// thousands.
TEST_F(MandelbrotDeep, PartsOfADeepImageGetTheWholeDrawing)
{
    Mandelbrot m;
    m.gradientlength = 20000;
    PreciseView v = seahorseView(1e-12, 120, 90);
    ASSERT_FALSE(v.doubleSuffices());
    SDL_Surface* whole = surface(120, 90);
    CanvasView t = targetFor(whole, v);
    m.draw(t);
    WorkerPool pool(3);
    t.pool = &pool;
    PartedView parted(t, {0, 37, 38, 120}, {0, 50, 90}, 32);
    Mandelbrot inparts;
    inparts.gradientlength = m.gradientlength;
    for (int band = 0; band < 2; ++band)
        inparts.drawParts(&parted.parts[band * 3], 3);
    EXPECT_EQ(parted.differingRows(whole), 0);
    EXPECT_EQ(inparts.reference().computed(), 1) << "orbits for six parts";
    std::vector<Uint32> values = pixelValues(whole);
    std::sort(values.begin(), values.end());
    EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 20) << "colours";
}

// A redraw and a zoom-in that still holds the reference point pay only for their pixels; the
// pixels of the zoom, counted against a point off its centre, agree with the direct iteration.
// Another iteration limit takes a new orbit.
TEST_F(MandelbrotDeep, RedrawAndZoomInKeepTheOrbit)
{
    const int w = 96, h = 72;
    Mandelbrot m;
    m.gradientlength = 2000;
    m.colormaker = &m.colormakers[5];
    // Off the Misiurewicz point i, where the counts stay in the hundreds at any depth.
    Big cx(400, "0.2e-20"), cy(400, "1.0000000000000000000001");
    PreciseView v;
    ASSERT_TRUE(v.setCentred(cx, cy, 1e-20, 0.75e-20, w, h, true));
    SDL_Surface* s = surface(w, h);
    CanvasView t = targetFor(s, v);
    m.draw(t);
    EXPECT_EQ(m.reference().computed(), 1);
    m.draw(t);
    EXPECT_EQ(m.reference().computed(), 1) << "the redraw";

    PreciseView zoomed = v;
    ASSERT_TRUE(zoomed.zoomIn(30, 20, 78, 56));
    CanvasView z = targetFor(s, zoomed);
    m.draw(z);
    EXPECT_EQ(m.reference().computed(), 1) << "the zoom-in";
    int sampled = 0;
    EXPECT_GE(shareLikeDirect(m, s, zoomed, 1, sampled), 0.99) << sampled << " pixels";
    std::vector<Uint32> values = pixelValues(s);
    std::sort(values.begin(), values.end());
    EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 10) << "colours";

    m.gradientlength = 2500;
    m.draw(z);
    EXPECT_EQ(m.reference().computed(), 2) << "another limit";
}

namespace {

// A view 1e-300 wide (or as given) inside the main cardioid: the reference orbit and every pixel
// run to the iteration limit.
PreciseView interiorView(int w, int h, double width = 1e-300)
{
    Big cx(1100, "-0.1"), cy(1100, "0.05");
    PreciseView v;
    EXPECT_TRUE(v.setCentred(cx, cy, width, 0.75 * width, w, h, true));
    return v;
}

// A view of the given width 0.23 and 0.17 widths off the Misiurewicz point i, where the
// pixels' counts grow with the depth and no step crosses them to the limit.
PreciseView nearI(int w, int h, double width)
{
    Big cx(1100, 0.23 * width), cy(1100, 0.17 * width);
    mpfr_add_ui(cy, cy, 1, nearest);
    PreciseView v;
    EXPECT_TRUE(v.setCentred(cx, cy, width, 0.75 * width, w, h, true));
    return v;
}

// The key is still queued for the main loop.
void expectKeyBack()
{
    SDL_Event back;
    ASSERT_EQ(SDL_PollEvent(&back), 1);
    EXPECT_EQ(back.type, SDL_KEYDOWN);
}

// Nothing writes to the surface once the drawing has returned.
void expectNothingRunning(SDL_Surface* s)
{
    std::vector<Uint32> at = pixelValues(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pixelValues(s), at);
}


}  // namespace

// A key waiting stops a reference orbit of four million iterations at 1100 bits (seconds of
// work) before any pixel is drawn.
TEST_F(MandelbrotDeep, KeyStopsTheReferenceOrbit)
{
    PumpSwap real(seams, realPump, Interrupter::defaultinterval);
    Mandelbrot m;
    m.gradientlength = 4000000;
    PreciseView v = interiorView(32, 24);
    for (int threads : {0, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        drainEvents();
        WorkerPool pool(threads);
        SDL_Surface* s = surface(32, 24);
        CanvasView t = targetFor(s, v);
        t.pool = threads ? &pool : &DrawContext::callingThread();
        pushKey();
        m.draw(t);
        EXPECT_TRUE(seams.interrupter.interrupted());
        EXPECT_EQ(litPixels(s), 0);
        expectNothingRunning(s);
        expectKeyBack();
    }
}

// A key arriving while the longest palette is made (16.7 million entries, 60 to 120 ms) stops
// it at its first check: nothing is drawn and no reference orbit is begun.
TEST_F(MandelbrotDeep, KeyStopsTheLongestPalette)
{
    PumpSwap keyafter(seams, keyAtPump(), 0);
    PreciseView v = interiorView(32, 24);
    drainEvents();
    SDL_Surface* s = surface(32, 24);
    CanvasView t = targetFor(s, v);
    Mandelbrot m;
    m.gradientlength = Mandelbrot::maxgradientlength;
    seams.pumpcalls = 0;
    keyat = 1;
    m.draw(t);
    EXPECT_TRUE(seams.interrupter.interrupted());
    EXPECT_EQ(seams.pumpcalls, 1);
    EXPECT_EQ(litPixels(s), 0);
    EXPECT_EQ(m.reference().computed(), 0);
    expectKeyBack();
}

// A key arriving once the orbit of a million iterations is complete stops the building of its
// bilinear steps, before any pixel is drawn; the orbit stays held, and the next drawing builds
// the steps again and draws what a fresh picture draws.
TEST_F(MandelbrotDeep, KeyStopsTheBilinearSteps)
{
    PumpSwap keyafter(seams, keyAtPump(), 0);
    const int n = 1 << 20, w = 32, h = 24;
    // The palette asks once every paletteinterval entries, the orbit every stopinterval
    // iterations.
    const long orbitchecks = n / Mandelbrot::paletteinterval + (n + 1) / ReferenceOrbit::stopinterval;
    PreciseView v = interiorView(w, h, 1e-100);
    ASSERT_LT(v.pixelSize(), ReferenceCache::steppixel);
    for (int threads : {0, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        drainEvents();
        WorkerPool pool(threads);
        SDL_Surface* s = surface(w, h);
        CanvasView t = targetFor(s, v);
        t.pool = threads ? &pool : &DrawContext::callingThread();
        Mandelbrot m;
        m.gradientlength = n;
        seams.pumpcalls = 0;
        keyat = orbitchecks + 3;
        m.draw(t);
        EXPECT_TRUE(seams.interrupter.interrupted());
        EXPECT_EQ(litPixels(s), 0);
        EXPECT_EQ(m.reference().orbit().length(), n + 2) << "the orbit is complete and held";
        expectNothingRunning(s);
        expectKeyBack();

        keyat = -1;
        m.draw(t);
        ASSERT_FALSE(seams.interrupter.interrupted());
        EXPECT_EQ(m.reference().computed(), 1);
        Mandelbrot fresh;
        fresh.gradientlength = n;
        SDL_Surface* again = surface(w, h);
        CanvasView f = targetFor(again, v);
        f.pool = t.pool;
        fresh.draw(f);
        EXPECT_EQ(pixelValues(s), pixelValues(again));
        EXPECT_GT(litPixels(s), 0);
    }
}

// A reference orbit or bilinear steps beyond the picture's storage limit fail the drawing as a
// refused allocation would: the surface clear, the failure on the target with the iterations,
// nothing left running. A limit the drawing fits in changes no pixel, and a picture that failed
// draws what a fresh one draws once its memory is there.
TEST_F(MandelbrotDeep, StorageThatCannotBeHadFailsTheDrawing)
{
    using Cause = DrawFailure::Cause;
    // At the steps' limit the view takes them: 20002 iterates of 16 bytes, and steps of 96
    // bytes for about every iterate.
    const int n = ReferenceCache::steplimit * 2, w = 32, h = 24;
    ASSERT_EQ(sizeof(BlaTable::Step), 96u);
    const struct {
        const char* name;
        std::size_t limit;  // bytes
        Cause cause;
    } cases[] = {
        {"orbit", 64 << 10, Cause::orbit},
        {"steps", 1 << 20, Cause::steps},
        {"enough", 4 << 20, Cause::none},
    };
    const PreciseView v = interiorView(w, h, 1e-30);
    WorkerPool pool(4);
    Mandelbrot unlimited;
    unlimited.gradientlength = n;
    SDL_Surface* expected = surface(w, h);
    CanvasView e = targetFor(expected, v);
    unlimited.draw(e);
    ASSERT_FALSE(e.failure.failed());
    ASSERT_GT(litPixels(expected), 0);
    for (const auto& c : cases)
        for (WorkerPool* threads : {&DrawContext::callingThread(), &pool}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads->threads() << " threads");
            Mandelbrot m;
            m.gradientlength = n;
            SDL_Surface* s = surface(w, h);
            SDL_FillRect(s, nullptr, 0xFFFFFFFF);
            CanvasView t = targetFor(s, v);
            t.pool = threads;
            t.deepbytes = c.limit;
            testing::internal::CaptureStderr();
            m.draw(t);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_FALSE(seams.interrupter.interrupted());
            EXPECT_EQ(t.failure.cause, c.cause);
            if (c.cause == Cause::none) {
                EXPECT_EQ(pixelValues(s), pixelValues(expected));
                continue;
            }
            EXPECT_EQ(t.failure.size, n);
            EXPECT_EQ(litPixels(s), 0);
            expectNothingRunning(s);

            t.deepbytes = SIZE_MAX;
            t.failure = DrawFailure();
            m.draw(t);
            EXPECT_FALSE(t.failure.failed());
            EXPECT_EQ(pixelValues(s), pixelValues(expected));
        }
}

// A key arriving once the orbit is complete stops the per-pixel pass, by perturbation inside
// the cardioid 1e-30 wide and with the bilinear steps near i 1e-100 wide (inside the cardioid
// one step crosses the whole orbit): some pixels are drawn, not all of them, and nothing goes
// on drawing. The key comes at the first check that the drawing's progress shows a tile of the
// pass done; with workers a check comes once a millisecond, so on a loaded machine the last
// tiles may be done by then too, and the drawing is tried again.
TEST_F(MandelbrotDeep, KeyStopsThePixelPass)
{
    DrawProgress progress;
    double passstart = -1;  // the share done when the pass began; -1 before it
    bool pushed = false;
    PumpSwap keyafter(seams,
                      [&] {
                          const bool inpass = progress.phase() == DrawProgress::Phase::pixels;
                          if (inpass && passstart < 0)
                              passstart = progress.done();
                          else if (inpass && !pushed && progress.done() > passstart) {
                              pushKey();
                              pushed = true;
                          }
                          return realPump();
                      },
                      0);
    // Below the limit from which every deep view counts with the steps.
    const int n = ReferenceCache::steplimit / 2;
    const PreciseView views[] = {interiorView(512, 96, 1e-30), nearI(2048, 384, 1e-100)};
    for (const PreciseView& v : views)
    for (int threads : {0, 4}) {
        const int w = v.width(), h = v.height();
        SCOPED_TRACE(testing::Message() << threads << " threads, " << v.pixelSize() * w << " wide");
        WorkerPool pool(threads);
        SDL_Surface* s = surface(w, h);
        CanvasView t = targetFor(s, v);
        t.pool = threads ? &pool : &DrawContext::callingThread();
        t.progress = &progress;
        bool partial = false;
        for (int attempt = 0; attempt < 5 && !partial; ++attempt) {
            SCOPED_TRACE(testing::Message() << "attempt " << attempt);
            drainEvents();
            passstart = -1;
            pushed = false;
            // A picture of its own for each drawing, which computes its reference orbit.
            Mandelbrot m;
            m.gradientlength = n;
            m.draw(t);
            if (!seams.interrupter.interrupted())
                continue;  // every tile was done before a check saw one
            expectNothingRunning(s);
            expectKeyBack();
            const long lit = litPixels(s);
            EXPECT_GT(lit, 0);
            partial = lit > 0 && lit < (long)w * h;
        }
        EXPECT_TRUE(partial) << "no key stopped the drawing with some of its pixels drawn";
    }
}

// Stopped at any check, a deep drawing keeps the sweep's shape of a shallow one: complete
// columns on the left, the clear colour on the right, at most a block of columns of both
// between them, whole tiles only. The first checks fall into the reference orbit.
TEST_F(MandelbrotDeep, StoppedDrawingKeepsCompleteColumnsOnTheLeft)
{
    long stopat = LONG_MAX;
    PumpSwap stop(seams, [&] { return ++seams.pumpcalls >= stopat; }, 0);
    const int w = 257, h = 151;
    // A picture of its own for each drawing, which computes its reference orbit.
    auto drawFresh = [](CanvasView& target) {
        Mandelbrot m;
        m.gradientlength = 3000;
        m.colormaker = &m.colormakers[5];  // Modulo1: neighbouring counts differ in every channel
        m.draw(target);
    };
    // Off the Misiurewicz point i, where the counts stay in the hundreds at any depth.
    Big cx(400, "0.2e-20"), cy(400, "1.0000000000000000000001");
    PreciseView v;
    ASSERT_TRUE(v.setCentred(cx, cy, 1e-20, 0.75e-20, w, h, true));
    ASSERT_FALSE(v.doubleSuffices());
    SDL_Surface* complete = surface(w, h);
    CanvasView tc = targetFor(complete, v);
    stopat = LONG_MAX;
    drawFresh(tc);
    ASSERT_FALSE(seams.interrupter.interrupted());
    std::vector<Uint32> colours = pixelValues(complete);
    std::sort(colours.begin(), colours.end());
    ASSERT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 20) << "colours";
    SDL_Surface* s = surface(w, h);
    for (int threads : {0, 3}) {
        WorkerPool pool(threads);
        CanvasView t = targetFor(s, v);
        t.pool = threads ? &pool : &DrawContext::callingThread();
        const bool onethread = threads == 0;
        const MandelbrotBlocks::Layout l = MandelbrotBlocks::layout(w, h, onethread ? 1 : threads);
        seams.pumpcalls = 0;
        stopat = LONG_MAX;
        drawFresh(t);
        const long whole = seams.pumpcalls;
        for (long at : {1L, 2L, whole / 5, whole / 3, whole / 2, whole - 1}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, stop at check " << at << " of "
                                            << whole);
            fillJunk(s);
            seams.pumpcalls = 0;
            stopat = at;
            drawFresh(t);
            const bool interrupted = seams.interrupter.interrupted();
            const Sweep sweep = sweepOf(s, complete, l);
            expectSweepShape(sweep, onethread);
            // On workers the drawing may finish before the poll that would stop it; the calling
            // thread alone makes the same checks every time.
            if (onethread) {
                EXPECT_TRUE(interrupted);
            }
            if (!interrupted || onethread) {
                EXPECT_EQ(sweep.firstincomplete == w, !interrupted);
            }
            expectNothingRunning(s);
        }
    }
}
