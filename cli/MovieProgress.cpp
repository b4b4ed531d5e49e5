// The lines of a movie's progress, on a terminal rewritten in place.
#include "cli/MovieProgress.h"

#include "canvas/PrintableName.h"

#include <algorithm>
#include <cmath>

namespace {

// "3 h 05 min", "12 min 40 s", "7 s".
std::string duration(double seconds)
{
    long s = (long)std::ceil(std::max(seconds, 0.0));
    char text[48];
    if (s >= 3600)
        snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        snprintf(text, sizeof text, "%ld s", s);
    return text;
}

}  // namespace

MovieProgress::MovieProgress(FILE* out, bool terminal, const std::string& folder, int total,
                             int done, int lanes, double (*now)())
    : out(out), terminal(terminal), folder(printableName(folder)), total(total), done(done),
      shown(terminal ? delay : 0, now), current(lanes, 0.0)
{
}

void MovieProgress::progress(int lane, double share)
{
    std::lock_guard<std::mutex> hold(lock);
    current[lane] = std::min(std::max(share, 0.0), 1.0);
    show();
}

void MovieProgress::frameDone(int lane)
{
    std::lock_guard<std::mutex> hold(lock);
    ++done;
    ++drawn;
    current[lane] = 0;
    show();
}

void MovieProgress::finish()
{
    std::lock_guard<std::mutex> hold(lock);
    if (printed)
        fprintf(out, "%sfractal-viewer: %s: %d of %d frames%s\n", terminal ? "\r" : "",
                folder.c_str(), done, total, terminal ? "                    " : "");
    fflush(out);
}

void MovieProgress::show()
{
    if (!shown.tick(terminal ? terminalinterval : interval))
        return;
    printed = true;
    double under = 0;
    for (double c : current)
        under += c;
    std::string left;
    const double work = drawn + under;
    if (work > 0)
        left = ", " + duration(shown.elapsed() / work * (total - done - under)) + " left";
    fprintf(out, "%sfractal-viewer: %s: %d of %d frames%s%s", terminal ? "\r" : "",
            folder.c_str(), done, total, left.c_str(), terminal ? "   " : "\n");
}
