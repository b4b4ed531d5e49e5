// The stop flag that the four signals set, and their handlers for the time of a run.
#include "cli/StopSignals.h"

#include <atomic>
#include <cstring>

namespace {

const int stopsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal may arrive on any of the run's threads: a lock-free atomic, not a sig_atomic_t.
std::atomic<bool> stoprequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores the stop");
void requestStop(int) { stoprequested = true; }

}  // namespace

StopSignals::StopSignals()
{
    static_assert(sizeof stopsignals / sizeof stopsignals[0] == count, "one slot a signal");
    stoprequested = false;
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_handler = requestStop;
    sigemptyset(&a.sa_mask);
    // Reading and writing go on after the signal: the run ends at its own next check.
    a.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < count; ++i)
        sigaction(stopsignals[i], &a, &old[i]);
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < count; ++i)
        sigaction(stopsignals[i], &old[i], nullptr);
}

bool StopSignals::requested() const { return stoprequested; }
