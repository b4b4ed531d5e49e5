// The event pump of the drawings on show.
#include "viewer/EventPump.h"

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

namespace {
// Whether the video surface has the size of the resize.
bool onScreen(const SDL_ResizeEvent& resize)
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && screen->w == resize.w && screen->h == resize.h;
}
}

void EventPump::takeNewerResizes(SDL_Event& newest)
{
    Uint32 start = SDL_GetTicks(), last = start;
    for (;;) {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_VIDEORESIZEMASK) > 0) {
            newest = event;
            last = SDL_GetTicks();
        }
        Uint32 now = SDL_GetTicks();
        if (newest.type != SDL_VIDEORESIZE || onScreen(newest.resize) ||
            now - last >= resizequiet || now - start >= longestresizewait)
            return;
        SDL_Delay(10);
    }
}

bool EventPump::resizeWaits()
{
    // The queue holds at most 128 events.
    SDL_Event events[128];
    int n = SDL_PeepEvents(events, 128, SDL_PEEKEVENT, SDL_VIDEORESIZEMASK);
    return n > 0 && !onScreen(events[n - 1].resize);
}

bool EventPump::poll()
{
    if (toolkitpass)
        toolkitpass();
    if (stopasked && stopasked())
        return true;
    SDL_PumpEvents();
    // Every event ahead of an interruption is dropped, so a burst of motion cannot delay it. The
    // interrupting event itself stays at the head of the queue: appended at the tail, a press
    // would reach the loop after its own release and leave a selection with no button held.
    SDL_Event event;
    bool exposed = false;
    bool interrupted = false;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0) {
        if (event.type == SDL_VIDEORESIZE && !resizeWaits()) {
            while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_VIDEORESIZEMASK) > 0) {
            }
            continue;
        }
        if (interrupts(event)) {
            interrupted = true;
            break;
        }
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
        exposed = exposed || event.type == SDL_VIDEOEXPOSE;
    }
    if (exposed)
        repaintShown();
    return interrupted;
}

void EventPump::repaintShown()
{
    // The compatibility layer keeps the picture last flipped apart from the video surface, which
    // a drawing may be overwriting: an update of no rectangle copies nothing from the surface
    // and shows that picture again at the next pump of events, at most a frame (about 15 ms)
    // after the last one shown.
    if (SDL_Surface* screen = SDL_GetVideoSurface())
        SDL_UpdateRects(screen, 0, nullptr);
}

void EventPump::requestQuit()
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_Event oldest;
    while (SDL_PushEvent(&quit) != 0)
        if (SDL_PeepEvents(&oldest, 1, SDL_GETEVENT, SDL_ALLEVENTS) <= 0)
            return;  // no queue to take it (SDL is not running)
}

bool EventPump::quitWaits()
{
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

namespace {
std::vector<SDL_Event> takeAll()
{
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
        events.push_back(event);
    return events;
}
}

QueueSetAside::QueueSetAside()
{
    SDL_PumpEvents();
    waiting = takeAll();
}

QueueSetAside::~QueueSetAside()
{
    std::vector<SDL_Event> later = takeAll();
    // Past the queue's 128 events the latest are lost, as SDL loses them on a full queue.
    for (SDL_Event& e : waiting)
        SDL_PushEvent(&e);
    for (SDL_Event& e : later)
        SDL_PushEvent(&e);
}
