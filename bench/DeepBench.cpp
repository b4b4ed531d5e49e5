// Deep-zoom escape counts at 800 x 600 with Color Gradient Length 5000: perturbation from 1e-20
// to 1e-300 wide, reference orbit included, the frame of a zoom-in that keeps the orbit, next to
// the plain double kernel and the drawing over a shallow boundary view with about the same share
// of interior points.
#include "BenchSupport.h"
#include "PerturbationColumns.h"

#include "canvas/CanvasView.h"
#include "canvas/ExtendedDouble.h"
#include "canvas/PreciseView.h"
#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "pictures/BlaTable.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/Nucleus.h"
#include "pictures/PerturbationKernel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const int framew = 800, frameh = 600, limit = 5000;
const double threshold = 1000.0;
const mpfr_rnd_t nearest = MPFR_RNDN;

struct Number {
    mpfr_t v;
    explicit Number(long bits) { mpfr_init2(v, bits); }
    ~Number() { mpfr_clear(v); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    operator mpfr_ptr() { return v; }
};

// The nucleus of the minibrot of period p near the seed in (cr, ci), to all of its bits.
void nucleus(mpfr_ptr cr, mpfr_ptr ci, int p, long bits)
{
    findNucleus(cr, ci, p, ExtendedDouble::scaled(1.0, 16 - bits), nullptr);
}

// Minibrots near i, from seeds i + 10^-x e^(i theta): each view is the given width about a
// point 0.2 and 0.13 widths from the nucleus, the minibrot a quarter to a fifth of the width
// and its decorations about it: 9 to 31 % of the pixels are interior.
struct DeepPlace {
    double width;
    double seedre, seedim;  // the seed less i
    int period;
};

const DeepPlace places[] = {
    {1e-20, 5.0119e-11, 0, 29},
    {1e-50, -3.1623e-26, 0, 69},
    {1e-100, -3.5439e-51, 3.5439e-51, 135},
    {1e-300, 0, -5.0119e-151, 401},
};

bool preciseView(PreciseView& view, const DeepPlace& place)
{
    const long bits = 1200;
    Number cx(bits), cy(bits);
    mpfr_set_d(cx, place.seedre, nearest);
    mpfr_set_ui(cy, 1, nearest);
    mpfr_add_d(cy, cy, place.seedim, nearest);
    nucleus(cx, cy, place.period, bits);
    mpfr_add_d(cx, cx, 0.2 * place.width, nearest);
    mpfr_add_d(cy, cy, 0.13 * place.width, nearest);
    return view.setCentred(cx, cy, place.width, place.width * 0.75, framew, frameh, true);
}

// The share of pixels that reach the limit n, the iterations a pixel and their time.
void reportCounts(benchmark::State& state, const std::vector<int>& counts, int n = limit)
{
    double iterations = 0, interior = 0;
    for (int c : counts) {
        iterations += c;
        interior += c >= n;
    }
    state.counters["interior"] = interior / counts.size();
    state.counters["iters/pixel"] = iterations / counts.size();
    state.counters["time/iter"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The largest |dc| of the view's pixels.
double largestOffset(const PreciseView& view)
{
    double dx = std::max(std::fabs(view.deltaX(0)), std::fabs(view.deltaX(view.width() - 1)));
    double dy = std::max(std::fabs(view.deltaY(0)), std::fabs(view.deltaY(view.height() - 1)));
    return std::hypot(dx, dy);
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// What one frame with the bilinear steps took apart from its pixels.
struct BlaPhases {
    double orbitms = 0, tablems = 0;
    long orbitlength = 0;

    void report(benchmark::State& state) const
    {
        state.counters["orbit ms"] = orbitms;
        state.counters["table ms"] = tablems;
        state.counters["orbit length"] = orbitlength;
    }
};

// The orbit, the bilinear tables and every pixel's count with them, the columns on the pool.
bool blaFrame(const PreciseView& view, int n, WorkerPool& pool, std::vector<int>& counts, BlaPhases& phases)
{
    Clock::time_point t0 = Clock::now();
    ReferenceOrbit orbit;
    if (orbit.compute(view, n, threshold, nullptr) != ReferenceOrbit::Result::Complete)
        return false;
    phases.orbitms = msSince(t0);
    phases.orbitlength = orbit.length();
    t0 = Clock::now();
    BlaTable table;
    if (table.build(orbit, largestOffset(view), nullptr) != BlaTable::Result::Complete)
        return false;
    phases.tablems = msSince(t0);
    const int w = view.width(), h = view.height();
    std::vector<double> dcy(h);
    for (int y = 0; y < h; ++y)
        dcy[y] = view.deltaY(y);
    counts.resize((size_t)w * h);
    pool.run(
        w, [&](int x) { table.columnCounts(orbit, view.deltaX(x), dcy.data(), h, counts.data() + (size_t)x * h); },
        [] { return false; });
    return true;
}

// The minibrot of period 8007 in the spirals of the Seahorse Valley, about 9e-33 across by the
// size estimate: a view 1.6e-32 wide about its nucleus, moved by a tenth of the width, with about
// half of its 800 x 600 pixels inside at long limits.
bool minibrotView(PreciseView& view)
{
    const long bits = 400;
    Number cx(bits), cy(bits);
    mpfr_set_str(cx, "-0.743643887037158704752191506114774", 10, nearest);
    mpfr_set_str(cy, "0.131825904205311970493132056385139", 10, nearest);
    nucleus(cx, cy, 8007, bits);
    const double width = 1.6e-32;
    mpfr_add_d(cx, cx, 0.1 * width, nearest);
    mpfr_add_d(cy, cy, 0.07 * width, nearest);
    return view.setCentred(cx, cy, width, width * 0.75, framew, frameh, true);
}

// A frame as the deep drawing counts it: the reference of a picture new to the view (at long
// limits a nucleus's cycle where one is found), its steps where it takes them, and every
// pixel's count on the pool.
bool heldFrame(const PreciseView& view, int n, WorkerPool& pool, std::vector<int>& counts,
               BlaPhases& phases)
{
    Clock::time_point t0 = Clock::now();
    ReferenceCache cache;
    if (cache.prepare(view, n, threshold, nullptr) != ReferenceOrbit::Result::Complete)
        return false;
    phases.orbitms = msSince(t0);
    phases.orbitlength = cache.orbit().length();
    t0 = Clock::now();
    BlaTable::Result made;
    const BlaTable* steps = cache.steps(view, nullptr, made);
    if (made != BlaTable::Result::Complete)
        return false;
    phases.tablems = msSince(t0);
    const int w = view.width(), h = view.height();
    PerturbationCounter counter(cache.orbit(), cache.offsets(view), 0, 0, w, h,
                                KernelPath::Automatic, steps);
    counts.resize((size_t)w * h);
    pool.run(
        w, [&](int x) { counter.counts(x, 0, h, counts.data() + (size_t)x * h); },
        [] { return false; });
    return true;
}

// How a frame of a place is counted: blaFrame or heldFrame.
using FrameCounts = bool (*)(const PreciseView&, int, WorkerPool&, std::vector<int>&, BlaPhases&);

// One frame of the view at limit n counted by frame on the pool, with its phases.
void viewCounts(benchmark::State& state, const PreciseView& view, int n, FrameCounts frame,
                WorkerPool* pool)
{
    std::vector<int> counts;
    BlaPhases phases;
    for (auto _ : state) {
        if (!frame(view, n, *pool, counts, phases)) {
            state.SkipWithError("no orbit");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = pool->threads();
    state.counters["bits"] = view.precision();
    phases.report(state);
    reportCounts(state, counts, n);
}

// The place's frame at 5000 iterations.
void placeCounts(benchmark::State& state, DeepPlace place, FrameCounts frame, WorkerPool* pool)
{
    PreciseView view;
    if (!preciseView(view, place)) {
        state.SkipWithError("no view");
        return;
    }
    viewCounts(state, view, limit, frame, pool);
}

// The minibrot view at the limit given as the argument, orbit and tables included.
void minibrotCounts(benchmark::State& state, WorkerPool* pool)
{
    PreciseView view;
    if (!minibrotView(view)) {
        state.SkipWithError("no view");
        return;
    }
    viewCounts(state, view, (int)state.range(0), heldFrame, pool);
}

// Frames about the Misiurewicz point i, 0.23 and 0.17 widths off it, from 1e-50 to 1e-1000
// wide, held by hand: each pixel's offset is an ExtendedDouble below a double's range and a
// double above it; the counts grow with the depth, the steps per pixel do not. One thread.
void farCounts(benchmark::State& state)
{
    const int depth = (int)state.range(0);
    const long bits = (long)(depth * 3.33) + 96;
    Number cx(bits), cy(bits), width(bits);
    mpfr_set_zero(cx, 1);
    mpfr_set_ui(cy, 1, nearest);
    mpfr_ui_pow_ui(width, 10, depth, nearest);
    mpfr_ui_div(width, 1, width, nearest);
    Number offset(bits);
    mpfr_mul_d(offset, width, 0.23, nearest);
    mpfr_add(cx, cx, offset, nearest);
    mpfr_mul_d(offset, width, 0.17, nearest);
    mpfr_add(cy, cy, offset, nearest);
    mpfr_div_ui(width, width, framew, nearest);
    long e;
    const double m = mpfr_get_d_2exp(&e, width, nearest);
    const ExtendedDouble pixel = ExtendedDouble::scaled(m, e);
    const bool extended = e < -1000;
    std::vector<int> counts((size_t)framew * frameh);
    BlaPhases phases;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        ReferenceOrbit orbit;
        if (orbit.compute(cx, cy, bits + ReferenceOrbit::extraBits(limit), limit, threshold, nullptr) !=
            ReferenceOrbit::Result::Complete) {
            state.SkipWithError("no orbit");
            return;
        }
        phases.orbitms = msSince(t0);
        phases.orbitlength = orbit.length();
        t0 = Clock::now();
        BlaTable table;
        table.build(orbit, (ExtendedDouble(framew) * pixel).toDouble(), nullptr);
        if (extended)
            table.share(orbit, ExtendedDouble((framew + frameh) / 2.0) * pixel);
        phases.tablems = msSince(t0);
        for (int x = 0; x < framew; ++x) {
            const ExtendedDouble ox = ExtendedDouble(x - (framew - 1) / 2.0) * pixel;
            for (int y = 0; y < frameh; ++y) {
                const ExtendedDouble oy = ExtendedDouble((frameh - 1) / 2.0 - y) * pixel;
                counts[(size_t)x * frameh + y] = extended ? table.count(orbit, ox, oy)
                                                          : table.count(orbit, ox.toDouble(), oy.toDouble());
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["bits"] = bits;
    phases.report(state);
    reportCounts(state, counts);
}

// The reference orbit alone at the deepest view: the longest a drawing runs between two looks
// at the stop predicate is one stopinterval of it.
void deepOrbit(benchmark::State& state)
{
    PreciseView view;
    if (!preciseView(view, places[3])) {
        state.SkipWithError("no view");
        return;
    }
    long length = 0;
    for (auto _ : state) {
        ReferenceOrbit orbit;
        orbit.compute(view, limit, threshold, nullptr);
        length = orbit.length();
        benchmark::ClobberMemory();
    }
    state.counters["bits"] = view.precision();
    state.counters["time/check"] = benchmark::Counter((double)length / ReferenceOrbit::stopinterval,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// The shallow yardstick: 1e-5 wide in the seahorse valley, 10 % of the pixels interior at 5000.
const double shallowx = -0.7436438870371587, shallowy = 0.1318259042053120, shallowwidth = 1e-5;

void shallowView(CanvasView& view, SDL_Surface* s)
{
    view.surface = s;
    view.keepaspect = true;
    view.setView(shallowx - shallowwidth / 2, shallowy - shallowwidth * 0.375, shallowx + shallowwidth / 2,
                 shallowy + shallowwidth * 0.375);
}

// Today's kernel over the shallow view, the points as the drawing makes them, counts only.
void plainCounts(benchmark::State& state)
{
    SDL_Surface* s = BenchSupport::makeSurface(framew, frameh);
    CanvasView view;
    shallowView(view, s);
    std::vector<int> counts((size_t)framew * frameh);
    std::vector<double> cy(frameh);
    for (auto _ : state) {
        for (int x = 0; x < framew; ++x) {
            const double cx = x / view.xscale + view.view.x1;
            for (int y = 0; y < frameh; ++y)
                cy[y] = view.view.y2 - y / view.yscale;
            MandelbrotKernel::columnCounts(KernelPath::Automatic, MandelbrotKernel::Loop::Plain, cx, cy.data(),
                                           frameh, limit, threshold, counts.data() + x * frameh);
        }
        benchmark::ClobberMemory();
    }
    reportCounts(state, counts);
    SDL_FreeSurface(s);
}

// The whole drawing of the shallow view with the real event pump.
void drawShallow(benchmark::State& state)
{
    if (!BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    Mandelbrot m;
    m.gradientlength = limit;
    SDL_Surface* s = BenchSupport::makeSurface(framew, frameh);
    CanvasView view;
    shallowView(view, s);
    for (auto _ : state) {
        m.draw(view);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(s);
}

// A drawing target over the surface for the deep view, as the canvas hands it over.
CanvasView preciseTarget(SDL_Surface* s, const PreciseView& precise, WorkerPool* pool)
{
    CanvasView view;
    view.surface = s;
    view.interrupter = &BenchSupport::eventpump;
    view.pool = pool;
    view.set(precise);
    return view;
}

// The whole first drawing of a deep view: the reference orbit on this thread, the pixels on the
// pool, with the real event pump. Each frame's picture is new, so that no orbit is kept.
void drawView(benchmark::State& state, const PreciseView& precise, WorkerPool* pool,
              Mandelbrot::Coloring coloring = Mandelbrot::Coloring::bands)
{
    if (!BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    SDL_Surface* s = BenchSupport::makeSurface(framew, frameh);
    CanvasView view = preciseTarget(s, precise, pool);
    for (auto _ : state) {
        Mandelbrot m;
        m.gradientlength = limit;
        m.coloring = coloring;
        m.draw(view);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = pool->threads();
    state.counters["bits"] = precise.precision();
    SDL_FreeSurface(s);
}

void drawDeep(benchmark::State& state, DeepPlace place, WorkerPool* pool,
              Mandelbrot::Coloring coloring)
{
    PreciseView precise;
    if (!preciseView(precise, place)) {
        state.SkipWithError("no view");
        return;
    }
    drawView(state, precise, pool, coloring);
}

// The frame 10^-depth wide about i, 0.23 and 0.17 widths off it, as farCounts counts it by
// hand: below a double's range at 1e-1000.
bool farView(PreciseView& precise, int depth)
{
    const long bits = (long)(depth * 3.33) + 96;
    Number cx(bits), cy(bits), width(bits), offset(bits);
    mpfr_ui_pow_ui(width, 10, depth, nearest);
    mpfr_ui_div(width, 1, width, nearest);
    mpfr_mul_d(cx, width, 0.23, nearest);
    mpfr_mul_d(offset, width, 0.17, nearest);
    mpfr_add_ui(cy, offset, 1, nearest);
    const ExtendedDouble w = toExtended(width);
    return precise.setCentred(cx, cy, w, w * ExtendedDouble(0.75), framew, frameh, true);
}

// The far frame drawn as the window draws it.
void drawFar(benchmark::State& state, WorkerPool* pool)
{
    PreciseView precise;
    if (!farView(precise, (int)state.range(0))) {
        state.SkipWithError("no view");
        return;
    }
    drawView(state, precise, pool);
}

// A first frame and the zoom-ins after it.
struct ZoomPlace {
    std::function<bool(PreciseView&)> view;
    int limit;
};

// The frame after a zoom-in next to the last one: a rubber band half as wide, off the centre but
// holding it, drawn against the orbit the first frame computed (keep), or against a new orbit
// at its own centre for each frame.
void drawZoomedIn(benchmark::State& state, ZoomPlace place, WorkerPool* pool, bool keep)
{
    if (!BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    PreciseView first;
    if (!place.view(first)) {
        state.SkipWithError("no view");
        return;
    }
    PreciseView next = first;
    if (!next.zoomIn(framew / 4 - 60, frameh / 4 + 30, 3 * framew / 4 - 60, 3 * frameh / 4 + 30)) {
        state.SkipWithError("no zoom");
        return;
    }
    SDL_Surface* s = BenchSupport::makeSurface(framew, frameh);
    Mandelbrot m;
    m.gradientlength = place.limit;
    CanvasView view = preciseTarget(s, first, pool);
    m.draw(view);
    view = preciseTarget(s, next, pool);
    long length = m.reference().orbit().length();
    for (auto _ : state) {
        if (keep) {
            m.draw(view);
        } else {
            Mandelbrot fresh;
            fresh.gradientlength = place.limit;
            fresh.draw(view);
            length = fresh.reference().orbit().length();
        }
        benchmark::ClobberMemory();
    }
    // Iterates of the reference orbit: pixels that outlast it rebase at its end.
    state.counters["orbit"] = length;
    if (m.reference().computed() != 1)
        state.SkipWithError("the zoom-in computed an orbit of its own");
    state.counters["threads"] = pool->threads();
    state.counters["bits"] = next.precision();
    SDL_FreeSurface(s);
}

}  // namespace

void registerDeepBenchmarks(WorkerPool& pool)
{
    for (const DeepPlace& place : places) {
        char name[48];
        snprintf(name, sizeof name, "Deep/mandelbrot/draw/%g", place.width);
        benchmark::RegisterBenchmark(name, drawDeep, place, &pool, Mandelbrot::Coloring::bands)
            ->Unit(benchmark::kMillisecond);
        snprintf(name, sizeof name, "Deep/mandelbrot/draw/smooth/%g", place.width);
        benchmark::RegisterBenchmark(name, drawDeep, place, &pool, Mandelbrot::Coloring::smooth)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Deep/mandelbrot/draw/far/i", drawFar, &pool)
        ->Unit(benchmark::kMillisecond)
        ->Arg(50)
        ->Arg(1000);
    const struct {
        const char* name;
        ZoomPlace place;
    } zooms[] = {
        {"1e-50", {[](PreciseView& v) { return preciseView(v, places[1]); }, limit}},
        {"far/i/1000/50000", {[](PreciseView& v) { return farView(v, 1000); }, 50000}},
    };
    for (const auto& z : zooms)
        for (bool keep : {true, false}) {
            const std::string name =
                std::string("Deep/mandelbrot/zoomedin/") + (keep ? "" : "fresh/") + z.name;
            benchmark::RegisterBenchmark(name.c_str(), drawZoomedIn, z.place, &pool, keep)
                ->Unit(benchmark::kMillisecond);
        }
    for (const DeepPlace& place : places) {
        char name[32];
        snprintf(name, sizeof name, "Deep/mandelbrot/%g", place.width);
        benchmark::RegisterBenchmark(name, placeCounts, place, heldFrame, &DrawContext::callingThread())
            ->Unit(benchmark::kMillisecond);
    }
    for (const DeepPlace& place : places) {
        char name[32];
        snprintf(name, sizeof name, "Deep/bla/%g", place.width);
        benchmark::RegisterBenchmark(name, placeCounts, place, blaFrame, &pool)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Deep/minibrot8007", minibrotCounts, &pool)
        ->Unit(benchmark::kMillisecond)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Arg(10000000);
    benchmark::RegisterBenchmark("Deep/far/i", farCounts)->Unit(benchmark::kMillisecond)->Arg(50)->Arg(300)->Arg(1000)->Arg(10000);
    benchmark::RegisterBenchmark("Deep/orbit/1e-300", deepOrbit)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Plain/mandelbrot/boundary5000", plainCounts)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Draw/mandelbrot/boundary5000", drawShallow)->Unit(benchmark::kMillisecond);
}
