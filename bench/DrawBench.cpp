// Drawing times of the six pictures at 800 x 600 in their default views: with the real event
// pump, without it, and the plain escape loop of the Mandelbrot set as the yardstick.
#include "BenchSupport.h"

#include "pictures/Feigenbaum.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"
#include "pictures/PythagorasTree.h"
#include "pictures/Sierpinski.h"

#include <benchmark/benchmark.h>

namespace {

template <class P>
void drawPicture(benchmark::State& state, int w, int h, bool realpump)
{
    if (realpump && !BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    P picture;
    SDL_Surface* s = BenchSupport::makeSurface(w, h);
    CanvasView view;
    BenchSupport::fitDefaultView(view, s, picture);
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

template <class P>
void registerPicture(const char* name)
{
    std::string n = name;
    benchmark::RegisterBenchmark(("Draw/" + n).c_str(), drawPicture<P>, 800, 600, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Bare/" + n).c_str(), drawPicture<P>, 800, 600, false)
        ->Unit(benchmark::kMillisecond);
}

}

void registerDrawBenchmarks()
{
    registerPicture<Mandelbrot>("mandelbrot");
    registerPicture<Feigenbaum>("feigenbaum");
    registerPicture<Mira>("mira");
    registerPicture<HFractal>("hfractal");
    registerPicture<PythagorasTree>("pythagorastree");
    registerPicture<Sierpinski>("sierpinski");
    benchmark::RegisterBenchmark("ScalarKernel/mandelbrot", scalarKernel)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Draw/mandelbrot1600", drawPicture<Mandelbrot>, 1600, 1200, true)
        ->Unit(benchmark::kMillisecond);
}
