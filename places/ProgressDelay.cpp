// The delay and the interval of a progress display, on the clock it is given.
#include "places/ProgressDelay.h"

#include <ctime>

double ProgressDelay::monotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

ProgressDelay::ProgressDelay(double delay, double (*now)())
    : delay(delay), now(now), start(now()), last(start), shownat(start)
{
}

bool ProgressDelay::due()
{
    last = now();
    if (!shown && last - start > delay)
        shown = true;
    return shown;
}

bool ProgressDelay::tick(double interval)
{
    if (!due() || last - shownat < interval)
        return false;
    shownat = last;
    return true;
}
