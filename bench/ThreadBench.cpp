// The Mandelbrot set on the worker pool: the kernels alone on every thread (what the machine can
// do), with the cycle stop, the tiled drawing with its stores and clear, and the picture's own
// drawing of the larger and harder frames.
#include "BenchSupport.h"

#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/MandelbrotKernel.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

struct Scene {
    int w, h, bits;
    bool boundary;  // else the picture's default view
    int n;          // Color Gradient Length
};

const Scene shallow = {800, 600, 24, false, 256};
const Scene boundaryscene = {800, 600, 24, true, BenchSupport::boundarylength};
const Scene shallow1600 = {1600, 1200, 24, false, 256};
// The widest export (a 32-bit row must fit SDL's 16-bit pitch), drawing only.
const Scene export16k = {16383, 12287, 32, false, 256};

SDL_Surface* makeTarget(const Scene& scene)
{
    if (scene.bits == 32)
        return SDL_CreateRGBSurface(SDL_SWSURFACE, scene.w, scene.h, 32, 0x000000FF, 0x0000FF00,
                                    0x00FF0000, 0xFF000000);
    return BenchSupport::makeSurface(scene.w, scene.h);
}

void fitScene(CanvasView& view, SDL_Surface* s, const Scene& scene, Mandelbrot& m)
{
    if (scene.boundary)
        BenchSupport::fitBoundaryView(view, s);
    else
        BenchSupport::fitDefaultView(view, s, m);
}

bool noStop() { return false; }

// Columns per task of the bare kernels: narrow enough to even out the threads' shares, wide
// enough that handing them out costs nothing.
const int kernelcolumns = 2;

// The kernel over the whole frame, columns shared out on the pool; the counts are summed so that
// the work cannot be dropped.
void kernelOnThreads(benchmark::State& state, WorkerPool* pool, Scene scene,
                     MandelbrotKernel::Loop loop)
{
    Mandelbrot m;
    SDL_Surface* s = makeTarget(scene);
    CanvasView view;
    fitScene(view, s, scene, m);
    const int w = s->w, h = s->h, n = scene.n;
    const double maxsquarenorm = m.maxsquarenorm;
    std::vector<double> cy(h);
    for (int y = 0; y < h; ++y)
        cy[y] = view.view.y2 - y / view.yscale;
    const int tasks = (w - 1) / kernelcolumns + 1;
    std::vector<long> totals(tasks);
    for (auto _ : state) {
        pool->run(
            tasks,
            [&](int t) {
                std::vector<int> counts(h);
                long total = 0;
                for (int x = t * kernelcolumns; x < w && x < (t + 1) * kernelcolumns; ++x) {
                    const double cx = x / view.xscale + view.view.x1;
                    MandelbrotKernel::columnCounts(KernelPath::Automatic, loop, cx, cy.data(),
                                                   h, n, maxsquarenorm, counts.data());
                    for (int c : counts)
                        total += c;
                }
                totals[t] = total;
            },
            noStop);
        benchmark::DoNotOptimize(totals.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = pool->threads();
    SDL_FreeSurface(s);
}

// The tiled drawing, clear included, with the White Gradient palette built once outside the loop.
void blocksOnThreads(benchmark::State& state, WorkerPool* pool, Scene scene,
                     MandelbrotKernel::Loop loop)
{
    Mandelbrot m;
    SDL_Surface* s = makeTarget(scene);
    if (s == nullptr) {
        state.SkipWithError("no memory for the surface");
        return;
    }
    CanvasView view;
    fitScene(view, s, scene, m);
    m.gradientlength = scene.n;
    std::vector<Uint32> palette(scene.n);
    for (int i = 0; i < scene.n; ++i)
        palette[i] = (m.*m.colormaker->make)(i);
    palette[0] = 255;
    const MandelbrotFrame frame = {s, scene.n, scene.n, palette.data(),
                                   SDL_MapRGBA(s->format, 0, 0, 0, 0)};
    const PlaneCounter counter(view, scene.n, m.maxsquarenorm, KernelPath::Automatic, loop);
    for (auto _ : state) {
        MandelbrotBlocks::draw(*pool, frame, counter, noStop);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = pool->threads();
    SDL_FreeSurface(s);
}

// The picture's own drawing, palette included, on the pool with the real event pump, in bands
// or smooth.
void drawOnThreads(benchmark::State& state, WorkerPool* pool, Scene scene,
                   Mandelbrot::Coloring coloring)
{
    if (!BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    Mandelbrot m;
    m.gradientlength = scene.n;
    m.coloring = coloring;
    SDL_Surface* s = makeTarget(scene);
    if (s == nullptr) {
        state.SkipWithError("no memory for the surface");
        return;
    }
    CanvasView view;
    fitScene(view, s, scene, m);
    view.pool = pool;
    for (auto _ : state) {
        m.draw(view);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = pool->threads();
    SDL_FreeSurface(s);
}

void registerKernel(const char* family, const char* name, WorkerPool& pool, const Scene& scene,
                    MandelbrotKernel::Loop loop)
{
    benchmark::RegisterBenchmark((std::string(family) + "/" + name).c_str(), kernelOnThreads,
                                 &pool, scene, loop)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void registerBlocks(const char* family, const char* name, WorkerPool& pool, const Scene& scene,
                    MandelbrotKernel::Loop loop)
{
    benchmark::RegisterBenchmark((std::string(family) + "/" + name).c_str(), blocksOnThreads,
                                 &pool, scene, loop)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void registerDraw(const char* name, WorkerPool& pool, const Scene& scene,
                  Mandelbrot::Coloring coloring = Mandelbrot::Coloring::bands)
{
    const char* family = coloring == Mandelbrot::Coloring::bands ? "Draw/" : "Smooth/";
    benchmark::RegisterBenchmark((family + std::string(name)).c_str(), drawOnThreads, &pool,
                                 scene, coloring)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

void registerThreadBenchmarks(WorkerPool& pool)
{
    const MandelbrotKernel::Loop plain = MandelbrotKernel::Loop::Plain;
    const MandelbrotKernel::Loop cycles = MandelbrotKernel::Loop::CycleStop;
    registerKernel("Limit", "mandelbrot", pool, shallow, plain);
    registerKernel("Limit", "mandelbrotBoundary", pool, boundaryscene, plain);
    registerKernel("CycleStop", "mandelbrot", pool, shallow, cycles);
    registerKernel("CycleStop", "mandelbrotBoundary", pool, boundaryscene, cycles);
    registerBlocks("Blocks", "mandelbrot", pool, shallow, plain);
    registerBlocks("Blocks", "mandelbrotBoundary", pool, boundaryscene, plain);
    registerBlocks("Blocks", "mandelbrot1600", pool, shallow1600, plain);
    registerBlocks("BlocksCycleStop", "mandelbrot", pool, shallow, cycles);
    registerBlocks("BlocksCycleStop", "mandelbrotBoundary", pool, boundaryscene, cycles);
    registerBlocks("BlocksCycleStop", "mandelbrot1600", pool, shallow1600, cycles);
    registerBlocks("BlocksCycleStop", "mandelbrotExport16k", pool, export16k, cycles);
    registerDraw("mandelbrotBoundary", pool, boundaryscene);
    registerDraw("mandelbrot1600", pool, shallow1600);
    registerDraw("mandelbrotExport16k", pool, export16k);
    const Mandelbrot::Coloring smooth = Mandelbrot::Coloring::smooth;
    registerDraw("mandelbrot", pool, shallow, smooth);
    registerDraw("mandelbrotBoundary", pool, boundaryscene, smooth);
}
