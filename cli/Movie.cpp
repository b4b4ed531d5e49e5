// The run that draws a range of a movie's frames in lanes through the banded render, and the
// movie of a command line.
#include "cli/Movie.h"

#include "canvas/PrintableName.h"
#include "canvas/WorkerPool.h"
#include "places/BandedRender.h"
#include "cli/MovieProgress.h"
#include "places/Place.h"
#include "cli/StopSignals.h"
#include "pictures/Picture.h"
#include "pictures/PictureSet.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What the lanes share: the frames to draw in order, the next one to take, and how the run ends.
struct Lanes {
    Lanes(const MovieJob& job, const std::vector<int>& todo, MovieProgress& progress,
          const StopSignals& signals)
        : job(job), todo(todo), progress(progress), signals(signals)
    {
    }
    const MovieJob& job;
    const std::vector<int>& todo;
    MovieProgress& progress;
    const StopSignals& signals;
    std::atomic<size_t> next{0};
    // Set by the first failure: every lane drops its frame and takes no further one.
    std::atomic<bool> halt{false};
    std::mutex lock;
    MovieResult result = MovieResult::complete;
    size_t dropped = (size_t)-1;  // the first frame, in the order of todo, not drawn
    int failed = 0;               // the frame that could not be written
    std::string why;              // and why

    // A frame's progress for the display, and the stop for the drawing.
    class Watcher : public BandedRender::Watcher {
    public:
        Watcher(Lanes& lanes, int lane) : lanes(lanes), lane(lane) {}
        void progress(double share) override { lanes.progress.progress(lane, share); }
        bool cancelled() override { return lanes.signals.requested() || lanes.halt; }

    private:
        Lanes& lanes;
        int lane;
    };

    void drawLane(int lane, WorkerPool* pool)
    {
        const int w = job.path.frame(1).width(), h = job.path.frame(1).height();
        Watcher watcher(*this, lane);
        for (size_t at; !halt && (at = next++) < todo.size();) {
            const int k = todo[at];
            Place::Drawing drawing;
            drawing.precise = job.path.frame(k);
            drawing.width = w;
            drawing.height = h;
            drawing.usePrecise();
            Picture& picture = job.picture(lane);
            BandedRender::Job render = BandedRender::jobOf(picture, drawing, &job.record);
            render.pool = pool;
            render.watcher = &watcher;
            // The sub-pixels of each frame as a render of its record draws them.
            Place::Drawing subpixels;
            std::string reason;
            BandedRender::Outcome out;
            if (job.record.samples > 1 &&
                !Place::sampledDrawing(drawing, job.record.samples, picture, subpixels, reason)) {
                out.result = SaveResult::notdrawn;
            } else {
                render.samples = job.record.samples;
                render.subpixels = &subpixels;
                const std::string file = frameFile(job.folder, k);
                out = BandedRender::render(render, file.c_str());
            }
            if (out.result == SaveResult::written) {
                progress.frameDone(lane);
                continue;
            }
            if (reason.empty())
                reason = describe(out);
            std::lock_guard<std::mutex> hold(lock);
            halt = true;
            dropped = std::min(dropped, at);
            // The first failure is the one told; the frames the other lanes dropped for it
            // were cancelled, not failed.
            if (out.result == SaveResult::cancelled) {
                if (result == MovieResult::complete)
                    result = MovieResult::stopped;
            } else if (result != MovieResult::failed) {
                result = MovieResult::failed;
                failed = k;
                why = reason;
            }
            return;
        }
    }
};

}  // namespace

int movieLanes(int threads, int width, int height)
{
    if ((long)width * height > lanepixels)
        return 1;
    return std::max(1, std::min(threads / lanethreads, mostlanes));
}


MovieResult runMovie(const MovieJob& job, FILE* err)
{
    if (!folderWritable(job.folder, err))
        return MovieResult::failed;
    StopSignals signals;
    FrameLock lock;
    if (!lockRange(lock, job.folder, job.range, err))
        return MovieResult::failed;
    std::vector<int> todo;
    switch (checkFrames(job, signals, todo, err)) {
    case ScanResult::done:
        break;
    case ScanResult::stopped:
        return MovieResult::stopped;
    default:
        return MovieResult::failed;
    }
    const int total = job.range.last - job.range.first + 1;
    // No more lanes than frames; each lane a share of the threads.
    const int lanes = (int)std::max<size_t>(1, std::min((size_t)job.lanes, todo.size()));
    MovieProgress progress(err, job.terminal, job.folder, total, total - (int)todo.size(), lanes,
                           job.now ? job.now : ProgressDelay::monotonicSeconds);
    std::vector<std::unique_ptr<WorkerPool>> pools;
    for (int i = 0; i < lanes; ++i)
        pools.emplace_back(new WorkerPool(std::max(1, (job.threads + i) / lanes)));

    // SDL counts the surfaces that share a pixel format and frees the format with the last one,
    // under a spinlock of its own that the thread sanitizer cannot see: one surface held for
    // the run keeps the lanes from allocating and freeing it on their threads.
    SDL_Surface* format = lanes > 1 ? BandedRender::makeSurface(1, 1) : nullptr;

    // The deepest frames first: the first file is the place itself, to look at while the rest
    // are drawn.
    Lanes shared(job, todo, progress, signals);
    std::vector<std::thread> threads;
    for (int i = 1; i < lanes; ++i) {
        try {
            threads.emplace_back(&Lanes::drawLane, &shared, i, pools[i].get());
        } catch (const std::system_error&) {
            break;  // fewer lanes only take longer
        }
    }
    shared.drawLane(0, pools[0].get());
    for (std::thread& t : threads)
        t.join();
    SDL_FreeSurface(format);
    progress.finish();

    switch (shared.result) {
    case MovieResult::stopped:
        fprintf(err, "fractal-viewer: %s: stopped at frame %d; the same command goes on\n",
                printableName(job.folder).c_str(), todo[shared.dropped]);
        break;
    case MovieResult::failed:
        fprintf(err, "fractal-viewer: frame %d could not be written to %s: %s\n", shared.failed,
                printableName(frameFile(job.folder, shared.failed)).c_str(),
                shared.why.c_str());
        break;
    default:
        break;
    }
    return shared.result;
}

namespace {

int usage(const std::string& error, FILE* err)
{
    CommandLine c;
    c.action = CommandLine::Action::usage;
    c.error = error;
    return printReply(c, nullptr, err);
}

}  // namespace

int runMovieCommand(const CommandLine& c, FILE* err)
{
    const RenderRequest& r = c.request;
    const Place::Drawing& d = r.place.drawing;
    const int threads = WorkerPool::configuredThreads();
    // The lanes share the threads and the memory of the frames' drawings, of sub-pixels if any.
    const Place::Drawing& drawn = r.place.samples > 1 ? r.place.subpixels : d;
    const int lanes = movieLanes(threads, drawn.width, drawn.height);
    // Each lane's pictures, made anew for every frame.
    std::vector<std::unique_ptr<PictureSet>> sets(lanes);
    auto fresh = [&](int lane) -> Picture& {
        sets[lane].reset(new PictureSet);
        return r.place.applyTo(*sets[lane]);
    };
    Picture& picture = fresh(0);
    const bool fit = picture.keepsAspect();
    // The start as the viewer opens with it, the place as the render would draw it.
    PreciseView start, place;
    start.setView(picture.defaultView(), d.width, d.height, fit);
    if (picture.deepZoom())
        place = d.precise;
    else
        place.assign(d.view, d.width, d.height, fit);

    MovieJob job;
    switch (job.path.make(start, place, c.frames)) {
    case MoviePath::Result::made:
        break;
    case MoviePath::Result::notdeeper:
        return usage("--movie: the place is not deeper than the start-up view", err);
    case MoviePath::Result::unreachable:
        return usage("--movie: the frames toward the place cannot be drawn", err);
    default:
        return usage("--frames: outside 2 to " + std::to_string(MoviePath::mostframes), err);
    }
    job.folder = r.output;
    job.range = c.range;
    job.lanes = lanes;
    job.picture = fresh;
    job.threads = threads;
    job.record = r.place.record(*sets[0]);
    job.deep = picture.deepZoom();
    job.terminal = isatty(fileno(err)) == 1;
    return runMovie(job, err) == MovieResult::complete ? renderwritten : rendernotwritten;
}
