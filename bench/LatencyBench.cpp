// How soon an interrupting event stops a drawing: a key press pushed from a second thread at a
// random moment of a Mandelbrot, Mira or H-fractal drawing, and of each phase of a deep one, 50
// tries each (LATENCY_TRIES); the worst must stay within 10 ms.
#include "BenchSupport.h"

#include "canvas/PreciseView.h"
#include "canvas/WorkerPool.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

// Tries of each benchmark: 50, or LATENCY_TRIES (1 to 1000), which the test run's single pass
// over every benchmark sets low, since a deep try computes a reference orbit of its own.
int latencyTries()
{
    const char* s = getenv("LATENCY_TRIES");
    const long n = s ? strtol(s, nullptr, 10) : 0;
    return n >= 1 && n <= 1000 ? (int)n : 50;
}
const int tries = latencyTries();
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

// Keys pushed at random moments from fromms to toms after the start of draw(), which must stop
// at each; the worst time from a key to the drawing's end, and the counters. before (may be
// empty) runs ahead of each try, outside its time.
void measureStops(benchmark::State& state, const std::function<void()>& draw, double fromms,
                  double toms, double fullms, const std::function<void()>& before = nullptr)
{
    std::mt19937 random(latencySeed());
    std::uniform_real_distribution<double> moment(fromms, toms);
    double worst = 0, total = 0;
    int done = 0, missed = 0, lost = 0;
    for (auto _ : state) {
        while (done < tries && missed < 10 * tries) {
            if (before)
                before();
            Clock::time_point start = Clock::now();
            Clock::time_point pushat =
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double, std::milli>(moment(random)));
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
            draw();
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

    // A key swallowed is a fault of the program; a slow stop or a drawing too short for every
    // key is a measurement, which a loaded machine can spoil, so it is a label and not an error:
    // the test run that runs every benchmark once must not fail on the machine's load.
    char message[160];
    if (lost > 0) {
        snprintf(message, sizeof message, "%d key presses were swallowed by the drawing", lost);
        state.SkipWithError(message);
    } else if (done < tries) {
        snprintf(message, sizeof message, "only %d of %d keys came before the drawing ended (%.3f ms)",
                 done, tries, fullms);
        state.SetLabel(message);
    } else if (worst > limitms) {
        snprintf(message, sizeof message, "over target: worst stop %.3f ms, more than %.0f ms", worst,
                 limitms);
        state.SetLabel(message);
    }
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
    measureStops(state, [&] { picture.draw(view); }, 0.05 * fullms, 0.95 * fullms, fullms);
    SDL_FreeSurface(s);
}

// The phases of a deep drawing a key may fall into.
enum class DeepPhase { Orbit, Steps, Pixels };

// A deep drawing 1e-100 wide inside the cardioid at 2^20 iterations, each try with a new picture:
// the reference orbit (half a second at 430 bits), the bilinear steps over it; then the pixels
// 0.23 and 0.17 widths off i at 5000, where the orbit is short and the pixels take most of the
// drawing (inside the cardioid one step crosses a pixel's whole orbit). Keys fall into the phase
// asked for, as timed in a first drawing.
void deepLatency(benchmark::State& state, WorkerPool* pool, DeepPhase phase)
{
    if (!BenchSupport::windowsopen) {
        state.SkipWithError("the real event pump needs an X display");
        return;
    }
    const bool pixels = phase == DeepPhase::Pixels;
    const int n = pixels ? 5000 : 1 << 20;
    mpfr_t cx, cy;
    mpfr_init2(cx, 400);
    mpfr_init2(cy, 400);
    mpfr_set_d(cx, pixels ? 0.23e-100 : -0.1, MPFR_RNDN);
    mpfr_set_d(cy, pixels ? 0.17e-100 : 0.05, MPFR_RNDN);
    if (pixels)
        mpfr_add_ui(cy, cy, 1, MPFR_RNDN);
    PreciseView precise;
    const bool made = precise.setCentred(cx, cy, 1e-100, 0.75e-100, 800, 600, true);
    mpfr_clear(cx);
    mpfr_clear(cy);
    if (!made) {
        state.SkipWithError("no view");
        return;
    }
    SDL_Surface* s = BenchSupport::makeSurface(800, 600);
    CanvasView view;
    view.surface = s;
    view.interrupter = &BenchSupport::eventpump;
    view.pool = pool;
    view.set(precise);
    BenchSupport::drainQueue();

    // The phases' ends, from the orbit and the steps alone and a whole drawing, the second
    // time round: the first pays for the memory's first touch.
    double orbitms = 0, stepsms = 0;
    for (int round = 0; round < 2; ++round) {
        Clock::time_point t0 = Clock::now();
        ReferenceCache cache;
        cache.prepare(precise, n, 1000.0, nullptr);
        orbitms = msSince(t0, Clock::now());
        BlaTable::Result built;
        cache.steps(precise, nullptr, built);
        stepsms = msSince(t0, Clock::now());
    }
    Clock::time_point t0 = Clock::now();
    {
        Mandelbrot m;
        m.gradientlength = n;
        m.draw(view);
    }
    const double fullms = msSince(t0, Clock::now());
    // Each try's picture lives until the next try starts, so that freeing its orbit is not
    // counted in the stop.
    std::unique_ptr<Mandelbrot> last;
    auto fresh = [&] {
        last.reset(new Mandelbrot);
        last->gradientlength = n;
    };
    auto draw = [&] { last->draw(view); };
    const double margin = 0.05 * (stepsms - orbitms);
    switch (phase) {
    case DeepPhase::Orbit:
        measureStops(state, draw, 0.05 * orbitms, 0.95 * orbitms, fullms, fresh);
        break;
    case DeepPhase::Steps:
        measureStops(state, draw, orbitms + margin, stepsms - margin, fullms, fresh);
        break;
    case DeepPhase::Pixels:
        // Later drawings run a little faster than the first, which the moments come from.
        measureStops(state, draw, stepsms + 0.1 * (fullms - stepsms), stepsms + 0.7 * (fullms - stepsms),
                     fullms, fresh);
        break;
    }
    state.counters["orbit_ms"] = orbitms;
    state.counters["steps_ms"] = stepsms - orbitms;
    SDL_FreeSurface(s);
}

}  // namespace

void registerLatencyBenchmarks(WorkerPool& pool)
{
    benchmark::RegisterBenchmark("Latency/mandelbrot", interruptLatency<Mandelbrot>, &pool)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/mira", interruptLatency<Mira>, &pool)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/hfractal", interruptLatency<HFractal>, &pool)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/deep/orbit", deepLatency, &pool, DeepPhase::Orbit)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/deep/steps", deepLatency, &pool, DeepPhase::Steps)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Latency/deep/pixels", deepLatency, &pool, DeepPhase::Pixels)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
}
