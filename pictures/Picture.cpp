// The event-pump step: the one place where a drawing meets the toolkit and the canvas queue.
#include "pictures/Picture.h"

#include <FL/Fl.H>
#include <SDL/SDL.h>
#include <time.h>

bool (*Picture::pump)() = Picture::realPump;
long Picture::pumpinterval = 0;

namespace {
bool pumpdue = true;
long lastpump = 0;  // microseconds on the monotonic clock

long nowMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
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
    // Every pending event is looked at, so a burst of motion cannot delay an interruption.
    SDL_Event event;
    while (SDL_PollEvent(&event) > 0) {
        if (interrupts(event)) {
            SDL_PushEvent(&event);
            return true;
        }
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
