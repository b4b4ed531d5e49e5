// The rate limit of the interruption checks.
#include "canvas/Interrupter.h"

#include <ctime>

namespace {
// The coarse clock costs a fraction of the fine one and ticks often enough (every few ms)
// for the interval; where it ticks more slowly the fine clock is used.
clockid_t pollClock()
{
    timespec res;
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0 && res.tv_sec == 0 && res.tv_nsec <= 4000000)
        return CLOCK_MONOTONIC_COARSE;
    return CLOCK_MONOTONIC;
}
const clockid_t pollclock = pollClock();

long nowMicroseconds()
{
    timespec ts;
    clock_gettime(pollclock, &ts);
    return long(ts.tv_sec) * 1000000L + ts.tv_nsec / 1000;
}
}

void Interrupter::start()
{
    due = true;
    stopped = false;
}

bool Interrupter::check()
{
    if (interval > 0) {
        long now = nowMicroseconds();
        if (!due && now - last < interval)
            return false;
        last = now;
    }
    due = false;
    if (!poll())
        return false;
    stopped = true;
    return true;
}
