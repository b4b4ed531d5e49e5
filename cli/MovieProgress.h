// The progress of a movie's run: the frames done of its range and the time left.
#ifndef MOVIEPROGRESS_H
#define MOVIEPROGRESS_H

#include "places/ProgressDelay.h"
#include "cli/RenderCommand.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// Frames done of the range and the time left, from the pace of the frames drawn in this run
// (the drawn shares of those under way counted). On a terminal one line rewritten in place,
// after a second; otherwise a line every interval seconds. The lanes report through one lock.
class MovieProgress {
public:
    static constexpr double delay = ProgressLine::delay;  // seconds
    static constexpr double interval = 5;                 // seconds
    static constexpr double terminalinterval = 0.25;      // seconds

    // total frames in the range, done of them complete already, lanes drawing; now is the clock.
    MovieProgress(FILE* out, bool terminal, const std::string& folder, int total, int done,
                  int lanes, double (*now)());
    // The share drawn of the lane's frame.
    void progress(int lane, double share);
    // The lane's frame is complete.
    void frameDone(int lane);
    // After the run: where it ended, once any line was shown.
    void finish();

private:
    FILE* out;
    bool terminal;
    std::string folder;
    int total, done;
    ProgressDelay shown;
    int drawn = 0;
    std::vector<double> current;  // of each lane's frame
    bool printed = false;
    std::mutex lock;

    void show();
};

#endif
