// The render of the command line, through the same banded drawing and writing as Save PNG.
#include "cli/RenderCommand.h"

#include "canvas/PrintableName.h"
#include "canvas/WorkerPool.h"
#include "cli/StopSignals.h"

#include "pictures/PictureSet.h"

#include <algorithm>
#include <unistd.h>

ProgressLine::ProgressLine(FILE* out, bool terminal, const std::string& filename, double (*now)(),
                           const char* doing)
    : out(out), terminal(terminal), filename(printableName(filename)), doing(doing),
      shown(delay, now)
{
}

void ProgressLine::progress(double done)
{
    if (!shown.due())
        return;
    int percent = done <= 0 ? 0 : done >= 1 ? 100 : (int)(done * 100);
    if (terminal) {
        if (percent != lastpercent)
            fprintf(out, "\rfractal-viewer: %s %s: %3d%%", doing, filename.c_str(), percent);
        lastpercent = percent;
        return;
    }
    int quarter = percent / 25;
    if (quarter > lastquarter)
        fprintf(out, "fractal-viewer: %s %s: %d%%\n", doing, filename.c_str(), percent);
    lastquarter = std::max(quarter, lastquarter);
}

void ProgressLine::drawingProgress(double done)
{
    if (terminal)
        progress(done);
}

void ProgressLine::finish()
{
    if (terminal && shown.reached())
        fputc('\n', out);
    fflush(out);
}

namespace {

// The progress of a render that the stop signals end.
class StoppableLine : public ProgressLine {
public:
    StoppableLine(FILE* out, bool terminal, const std::string& filename,
                  const StopSignals& signals)
        : ProgressLine(out, terminal, filename), signals(signals)
    {
    }
    bool cancelled() override { return signals.requested(); }

private:
    const StopSignals& signals;
};

}  // namespace

int runRender(const RenderRequest& r, FILE* err)
{
    StopSignals signals;
    PictureSet pictures;
    // The place as the command line worked it out for the image's size, fitted already.
    const Location record = r.place.record(pictures);
    BandedRender::Job job =
        BandedRender::jobOf(r.place.applyTo(pictures), r.place.drawing, &record);
    job.samples = r.place.samples;
    job.subpixels = &r.place.subpixels;
    // Every core draws, unless FRACTAL_THREADS says otherwise.
    WorkerPool pool(WorkerPool::configuredThreads());
    job.pool = &pool;
    StoppableLine line(err, isatty(fileno(err)) == 1, r.output, signals);
    job.watcher = &line;
    BandedRender::Outcome out = BandedRender::render(job, r.output.c_str());
    line.finish();
    if (out.result == SaveResult::written)
        return renderwritten;
    fprintf(err, "fractal-viewer: %s could not be written: %s\n", printableName(r.output).c_str(),
            describe(out).c_str());
    return rendernotwritten;
}
