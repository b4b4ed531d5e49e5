// The event pump of the drawings on show.
#include "viewer/EventPump.h"

#include <FL/Fl.H>

bool EventPump::interrupts(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_QUIT:
    case SDL_VIDEORESIZE:
        return true;
    default:
        return false;
    }
}

bool EventPump::poll()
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
