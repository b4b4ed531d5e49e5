// The interrupter of the drawings on show: the one place where a drawing meets the toolkit and
// the drawing window's event queue.
#ifndef EVENTPUMP_H
#define EVENTPUMP_H

#include "canvas/Interrupter.h"

#include <SDL/SDL.h>

class EventPump : public Interrupter {
public:
    // Events of the drawing window that stop a drawing.
    static bool interrupts(const SDL_Event& event);

    // One toolkit pass, so the control window stays painted, and a look at the drawing window's
    // queue. True when an interrupting event (key down, button down, quit, resize) is there; it
    // then waits at the head of the queue for the loop, and the events ahead of it are dropped.
    bool poll() override;
};

#endif
