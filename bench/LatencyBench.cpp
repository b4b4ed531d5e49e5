// How soon an interrupting event stops a drawing: a key press pushed from a second thread at a
// random moment of a Mandelbrot, Mira or H-fractal drawing, 50 tries each; the worst must stay
// within 10 ms.
#include "BenchSupport.h"

#include "canvas/WorkerPool.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

const int tries = 50;
const double limitms = 10.0;

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

unsigned latencySeed()
{
    const char* s = getenv("LATENCY_SEED");
    return s ? (unsigned)strtoul(s, 0, 10) : 20240611u;
}

template <class P>
void interruptLatency(benchmark::State& state, WorkerPool* pool)
{
    if (!BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    P picture;
    SDL_Surface* s = BenchSupport::makeSurface(800, 600);
    CanvasView view;
    BenchSupport::fitDefaultView(view, s, picture);
    view.pool = pool;
    QuietStdout quiet;
    BenchSupport::drainQueue();

    Clock::time_point t0 = Clock::now();
    picture.draw(view);
    double fullms = msSince(t0, Clock::now());

    std::mt19937 random(latencySeed());
    std::uniform_real_distribution<double> moment(0.05, 0.95);  // share of a full drawing
    double worst = 0, total = 0;
    int done = 0, missed = 0, lost = 0;
    for (auto _ : state) {
        while (done < tries && missed < 10 * tries) {
            Clock::time_point start = Clock::now();
            Clock::time_point pushat =
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double, std::milli>(fullms * moment(random)));
            std::atomic<Clock::rep> pushed(0);
            std::thread pusher([&pushed, pushat]() {
                std::this_thread::sleep_until(pushat);
                SDL_Event event;
                memset(&event, 0, sizeof event);
                event.type = SDL_KEYDOWN;
                event.key.state = SDL_PRESSED;
                event.key.keysym.sym = SDLK_SPACE;
                pushed = Clock::now().time_since_epoch().count();
                SDL_PushEvent(&event);
            });
            picture.draw(view);
            Clock::time_point end = Clock::now();
            pusher.join();
            bool putback = BenchSupport::drainQueue();
            Clock::time_point pushtime{Clock::duration(pushed.load())};
            if (pushtime >= end) {
                ++missed;  // the drawing was over before the key came
                continue;
            }
            if (!putback)
                ++lost;
            double ms = msSince(pushtime, end);
            worst = ms > worst ? ms : worst;
            total += ms;
            ++done;
        }
    }
    state.counters["full_ms"] = fullms;
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = done ? total / done : 0;
    state.counters["tries"] = done;
    SDL_FreeSurface(s);

    char message[160];
    if (done < tries) {
        snprintf(message, sizeof message, "only %d of %d keys came before the drawing ended (%.3f ms)",
                 done, tries, fullms);
        state.SkipWithError(message);
    } else if (lost > 0) {
        snprintf(message, sizeof message, "%d key presses were swallowed by the drawing", lost);
        state.SkipWithError(message);
    } else if (worst > limitms) {
        snprintf(message, sizeof message, "worst stop took %.3f ms, more than %.0f ms", worst, limitms);
        state.SkipWithError(message);
    }
}

}

void registerLatencyBenchmarks(WorkerPool& pool)
{
    benchmark::RegisterBenchmark("Latency/mandelbrot", interruptLatency<Mandelbrot>, &pool)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/mira", interruptLatency<Mira>, &pool)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/hfractal", interruptLatency<HFractal>, &pool)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
}
