// The Mandelbrot set's auto limit: the probe's pixels counted at each limit tried, on the pool,
// the first limit their escapes suit taken.
#include "pictures/Mandelbrot.h"

#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "canvas/WorkerPool.h"

#include <algorithm>

std::vector<std::pair<std::string, std::string>> Mandelbrot::chosenParameters(CanvasView& image)
{
    if (iterationlimit != autolimit)
        return {};
    image.startDrawing();
    DrawFailure failed;
    const int limit = chooseLimit(image, [&image] { return image.stopRequested(); }, failed);
    if (limit == 0)
        return {};
    return {{limitkey, std::to_string(limit)}};
}

int Mandelbrot::chooseLimit(const CanvasView& view, const std::function<bool()>& poll,
                            DrawFailure& failed)
{
    if (lastchoice.holds(view, maxsquarenorm))
        return lastchoice.limit();
    CanvasView image = view;
    image.originx = image.originy = 0;
    const int w = view.imageWidth(), h = view.imageHeight();
    const std::vector<LimitChoice::Group> groups = LimitChoice::probe(w, h);
    // Every group has as many rows, at most a kernel group.
    const int rows = groups.empty() ? 0 : groups[0].rows;
    std::vector<int> counts(groups.size() * rows, 0);
    const bool deep = view.precise && !view.precise->doubleSuffices();
    long triedperiod = 0;
    int limit = LimitChoice::firstlimit;
    for (;;) {
        // The counts at the limit itself, against the orbit and steps a drawing at it takes:
        // the last limit tried leaves them held for the drawing.
        const std::unique_ptr<const ColumnCounter> counter =
            counterFor(image, w, h, limit, poll, failed);
        if (!counter)
            return 0;
        const bool done = view.pool->run(
            (int)groups.size(),
            [&](int g) {
                counter->counts(groups[g].x, groups[g].first, rows, counts.data() + (size_t)g * rows);
            },
            poll);
        if (!done)
            return 0;
        const LimitChoice::Verdict verdict = LimitChoice::judge(counts, limit);
        if (verdict == LimitChoice::Verdict::Suits)
            break;
        bool inside = verdict == LimitChoice::Verdict::NoEscape && limit >= LimitChoice::insidelimit;
        // A nucleus's cycle is held for limits of 8 periods or more, where it is found; the
        // search along the centre's orbit finds it earlier.
        if (verdict == LimitChoice::Verdict::NoEscape && !inside && deep && !orbitcache.cycle())
            inside = LimitChoice::interior(*view.precise, orbitcache.orbit(), orbitcache.x(),
                                           orbitcache.y(), triedperiod);
        if (inside) {
            limit = LimitChoice::firstlimit;
            break;
        }
        if (limit >= LimitChoice::lastlimit)
            break;
        limit = (int)std::min((long long)limit * LimitChoice::step,
                              (long long)LimitChoice::lastlimit);
    }
    lastchoice.hold(view, maxsquarenorm, limit);
    return limit;
}
