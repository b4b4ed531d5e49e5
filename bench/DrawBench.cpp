// Drawing times of the six pictures at 800 x 600 in their default views on the worker pool: with
// the real event pump, without it; the plain escape loop of the Mandelbrot set on one thread,
// and the Mira orbit's arithmetic alone, as yardsticks.
#include "BenchSupport.h"

#include "canvas/WorkerPool.h"
#include "pictures/Feigenbaum.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"
#include "pictures/PythagorasTree.h"
#include "pictures/Sierpinski.h"

#include <benchmark/benchmark.h>

namespace {

template <class P>
void drawPicture(benchmark::State& state, WorkerPool* pool, bool realpump)
{
    if (realpump && !BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    P picture;
    SDL_Surface* s = BenchSupport::makeSurface(800, 600);
    CanvasView view;
    BenchSupport::fitDefaultView(view, s, picture);
    view.pool = pool;
    BenchSupport::NoPump nopump;
    if (!realpump)
        view.interrupter = &nopump;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            picture.draw(view);
            benchmark::ClobberMemory();
        }
    }
    state.counters["threads"] = pool->threads();
    SDL_FreeSurface(s);
}

// The escape loop alone, as a compiler makes it of plain doubles: what a drawing would cost
// with no palette, no pixel store and no event pump.
void scalarKernel(benchmark::State& state)
{
    Mandelbrot m;
    SDL_Surface* s = BenchSupport::makeSurface(800, 600);
    CanvasView view;
    BenchSupport::fitDefaultView(view, s, m);
    const int w = s->w, h = s->h, n = 256;
    const double maxsquarenorm = 1000.0;
    for (auto _ : state) {
        long total = 0;  // iterates of the whole frame, kept so the loop cannot be dropped
        for (int x = 0; x < w; ++x) {
            double cx = x / view.xscale + view.view.x1;
            for (int y = 0; y < h; ++y) {
                double cy = view.view.y2 - y / view.yscale;
                double zr = cx, zi = cy;
                int k = 0;
                while (k < n) {
                    double nr = zr * zr - zi * zi + cx;
                    double ni = 2 * zr * zi + cy;
                    zr = nr;
                    zi = ni;
                    if (zr * zr + zi * zi > maxsquarenorm)
                        break;
                    ++k;
                }
                total += k;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    SDL_FreeSurface(s);
}

// The orbit of the default Mira drawing, a million states, without any plotting.
void miraOrbit(benchmark::State& state)
{
    Mira m;
    for (auto _ : state) {
        Mira::State s = m.start();
        for (int i = 0; i < m.iterations; ++i)
            m.step(s);
        benchmark::DoNotOptimize(s);
    }
}

// Wall time: the calling thread waits while the workers draw.
template <class P>
void registerPicture(const char* name, WorkerPool& pool)
{
    std::string n = name;
    benchmark::RegisterBenchmark(("Draw/" + n).c_str(), drawPicture<P>, &pool, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Bare/" + n).c_str(), drawPicture<P>, &pool, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}

void registerDrawBenchmarks(WorkerPool& pool)
{
    registerPicture<Mandelbrot>("mandelbrot", pool);
    registerPicture<Feigenbaum>("feigenbaum", pool);
    registerPicture<Mira>("mira", pool);
    registerPicture<HFractal>("hfractal", pool);
    registerPicture<PythagorasTree>("pythagorastree", pool);
    registerPicture<Sierpinski>("sierpinski", pool);
    benchmark::RegisterBenchmark("ScalarKernel/mandelbrot", scalarKernel)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Orbit/mira", miraOrbit)->Unit(benchmark::kMillisecond);
}
