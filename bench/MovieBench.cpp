// A zoom movie from the start-up view down to 1e-100 toward i at 1280 x 720, drawn and written
// as a movie run draws it, and the same frames each drawn alone with a fresh picture and pool,
// as one render of the command line would.
#include "BenchSupport.h"

#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "cli/Movie.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const int framew = 1280, frameh = 720, limit = 1000;

// MOVIE_BENCH_FRAMES=1000 draws the whole movie of the README's figure; by default 20 frames of
// the same depths, a 50th of the time.
int frameCount()
{
    const char* text = getenv("MOVIE_BENCH_FRAMES");
    int n = text ? atoi(text) : 0;
    return n >= 2 && n <= MoviePath::mostframes ? n : 20;
}

MoviePath moviePath(int frames)
{
    Mandelbrot m;
    PreciseView start, place;
    start.setView(m.defaultView(), framew, frameh, true);
    mpfr_t cx, cy;
    mpfr_init2(cx, 400);
    mpfr_init2(cy, 400);
    mpfr_set_zero(cx, 1);
    mpfr_set_ui(cy, 1, MPFR_RNDN);
    place.setCentred(cx, cy, 1e-100, 1e-100 * frameh / framew, framew, frameh, true);
    mpfr_clear(cx);
    mpfr_clear(cy);
    MoviePath path;
    path.make(start, place, frames);
    return path;
}

// Lanes as the command line's movie takes them, or one; alone: each frame a run of its own.
void movie(benchmark::State& state, WorkerPool* pool, bool alone, bool onelane)
{
    std::string folder = (std::filesystem::temp_directory_path() / "movie-bench-XXXXXX").string();
    if (!mkdtemp(&folder[0])) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int frames = frameCount(), threads = pool->threads();
    MovieJob job;
    job.folder = folder;
    job.path = moviePath(frames);
    job.record.picture = "mandelbrot";
    job.deep = true;
    job.threads = threads;
    job.lanes = onelane ? 1 : movieLanes(threads, framew, frameh);
    std::vector<std::unique_ptr<Mandelbrot>> pictures(job.lanes);
    job.picture = [&](int lane) -> Mandelbrot& {
        pictures[lane].reset(new Mandelbrot);
        pictures[lane]->gradientlength = limit;
        return *pictures[lane];
    };
    for (auto _ : state) {
        if (alone) {
            // The deepest first, each frame a run with pools of its own.
            for (int k = frames; k >= 1; --k) {
                job.range = {k, k};
                if (runMovie(job, stderr) != MovieResult::complete)
                    state.SkipWithError("a frame was not written");
            }
        } else {
            job.range = {1, frames};
            if (runMovie(job, stderr) != MovieResult::complete)
                state.SkipWithError("a frame was not written");
        }
        state.PauseTiming();
        for (int k = 1; k <= frames; ++k)
            std::remove(frameFile(folder, k).c_str());
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.counters["threads"] = threads;
    state.counters["lanes"] = job.lanes;
    state.counters["frames"] = frames;
    state.counters["frames_per_second"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

void registerMovieBenchmarks(WorkerPool& pool)
{
    benchmark::RegisterBenchmark("Movie/1e-100/1280x720", movie, &pool, false, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Movie/onelane/1e-100/1280x720", movie, &pool, false, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Movie/alone/1e-100/1280x720", movie, &pool, true, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
