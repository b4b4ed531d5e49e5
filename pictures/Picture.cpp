// The event-pump step: the one place where a drawing meets the toolkit and the canvas queue.
#include "pictures/Picture.h"

#include <FL/Fl.H>
#include <SDL/SDL.h>
#include <time.h>

bool (*Picture::pump)() = Picture::realPump;
// A pump costs some microseconds; a person cannot tell 2 ms from one pixel's time.
long Picture::pumpinterval = 2000;

namespace {
bool pumpdue = true;
long lastpump = 0;  // microseconds on the monotonic clock

// The coarse clock costs a fraction of the fine one and ticks often enough (every few ms)
// for the interval; where it ticks more slowly the fine clock is used.
clockid_t pumpClock()
{
    timespec res;
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0 && res.tv_sec == 0 && res.tv_nsec <= 4000000)
        return CLOCK_MONOTONIC_COARSE;
    return CLOCK_MONOTONIC;
}
const clockid_t pumpclock = pumpClock();

long nowMicroseconds()
{
    timespec ts;
    clock_gettime(pumpclock, &ts);
    return long(ts.tv_sec) * 1000000L + ts.tv_nsec / 1000;
}

// Type numbers of key down, button down, quit and resize select bits of this mask.
const unsigned interruptmask = 0x11024;

bool interrupts(const SDL_Event& event)
{
    return event.type <= 16 && ((interruptmask >> event.type) & 1u) != 0;
}
}

void Picture::startDrawing()
{
    pumpdue = true;
}

bool Picture::realPump()
{
    Fl::check();
    SDL_PumpEvents();
    // Every event ahead of an interruption is dropped, so a burst of motion cannot delay it. The
    // interrupting event itself stays at the head of the queue: appended at the tail, a press
    // would reach the loop after its own release and leave a selection with no button held.
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0) {
        if (interrupts(event))
            return true;
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
    }
    return false;
}

bool Picture::checkInterrupt()
{
    if (pumpinterval > 0) {
        long now = nowMicroseconds();
        if (!pumpdue && now - lastpump < pumpinterval)
            return false;
        lastpump = now;
    }
    pumpdue = false;
    return pump();
}
