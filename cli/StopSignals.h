// The signals that stop a render or a movie of the command line, so that its temporary file is
// removed and its target left as it was, instead of the process ending on the spot.
#ifndef STOPSIGNALS_H
#define STOPSIGNALS_H

#include <signal.h>

// While one exists, SIGINT, SIGTERM, SIGHUP and SIGQUIT only mark the stop, which the drawing
// asks for through its watcher. A second signal of the same kind ends the process the default
// way: a way out should a stop not be heard. One at a time, on the main thread.
class StopSignals {
public:
    StopSignals();
    // The handlers from before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether one of the signals came since the object was made; any thread may ask.
    bool requested() const;

private:
    static constexpr int count = 4;
    struct sigaction old[count];
};

#endif
