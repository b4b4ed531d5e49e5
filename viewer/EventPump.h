// The interrupter of the drawings on show: the one place where a drawing meets the drawing
// window's event queue and the pass of the toolkit that serves the other windows.
#ifndef EVENTPUMP_H
#define EVENTPUMP_H

#include "canvas/Interrupter.h"

#include <SDL/SDL.h>
#include <functional>
#include <utility>
#include <vector>

class EventPump : public Interrupter {
public:
    // toolkitpass, which may be empty, is run at the start of every poll: one non-blocking pass
    // of the toolkit's event dispatch, so that the control window stays painted. stopasked, which
    // may be empty, is asked after it: true stops the drawing as an interrupting event does,
    // with the drawing window's queue left as it is (a Stop button of another window).
    explicit EventPump(std::function<void()> toolkitpass = {}, std::function<bool()> stopasked = {})
        : toolkitpass(std::move(toolkitpass)), stopasked(std::move(stopasked))
    {
    }

    // Events of the drawing window that stop a drawing.
    static bool interrupts(const SDL_Event& event);

    // Takes every resize waiting in the queue off it; the newest lands in `newest`, which keeps
    // what it held when none waits. Only the newest size counts: the window manager has moved on
    // from the older ones, and a video mode set to one of them would move the window back. While
    // the newest asks for another size than the video surface has, newer ones are awaited until
    // none has come for resizequiet (at most for longestresizewait): a mode set asks the window
    // manager for its size, and asked while a person is still resizing, it would undo the step
    // the manager has not reported yet.
    static void takeNewerResizes(SDL_Event& newest);
    static const Uint32 resizequiet = 100;         // milliseconds
    static const Uint32 longestresizewait = 1000;  // milliseconds
    // Whether the newest resize waiting in the queue asks for another size than the video
    // surface has; false when none waits.
    static bool resizeWaits();

    // The toolkit pass, and a look at the drawing window's queue. True when an interrupting
    // event (key down, button down, quit, resize) is there; it then waits at the head of the
    // queue for the loop, and the events ahead of it are dropped.
    // Resizes to the size the surface already has stop nothing and are dropped. An exposure
    // among the dropped events shows the picture last flipped again (repaintShown).
    bool poll() override;

    // Shows the picture last flipped on the drawing window again, where another window
    // uncovered it, without a look at the video surface: during a drawing the surface holds a
    // picture half drawn, which is not to be seen before the drawing returns.
    static void repaintShown();

    // Asks the program to end, as a close of the drawing window does: the quit goes to the
    // drawing window's queue, where it stops a drawing or an export on the way and then ends
    // the event loop. On a full queue the oldest event makes room: nothing waiting matters
    // once the program ends.
    static void requestQuit();
    // Whether a quit waits in the drawing window's queue: the program is about to end.
    static bool quitWaits();

private:
    std::function<void()> toolkitpass;
    std::function<bool()> stopasked;
};

// Sets the events waiting in the drawing window's queue aside for its lifetime, so that only
// input arriving after its start can stop a drawing; at its end they are back at the head of
// the queue, in their order, ahead of whatever came meanwhile.
class QueueSetAside {
public:
    QueueSetAside();
    ~QueueSetAside();
    QueueSetAside(const QueueSetAside&) = delete;
    QueueSetAside& operator=(const QueueSetAside&) = delete;

private:
    std::vector<SDL_Event> waiting;
};

#endif
