// The abstract renderer that the canvas and the PNG export draw through, and the event-pump step
// that lets long drawings stay responsive and be interrupted.
#ifndef PICTURE_H
#define PICTURE_H

#include "canvas/ViewRect.h"

class CanvasView;

class Picture {
public:
    virtual ~Picture() = default;

    // Bit 0 is set by every picture and read by nobody; bit 1 (keepaspectflag) asks the canvas
    // to keep the aspect ratio.
    virtual unsigned int flags() = 0;
    static constexpr unsigned int keepaspectflag = 1u << 1;
    bool keepsAspect() { return (flags() & keepaspectflag) != 0; }

    virtual ViewRect defaultView() = 0;
    virtual void resetParameters() = 0;
    // Clears the whole surface, then draws; never locks, unlocks or flips.
    virtual void draw(CanvasView& view) = 0;

    // The event-pump step of the interruptible renderers: services the control window and looks
    // at the canvas queue. True when the drawing must stop; the interrupting event (key down,
    // button down, quit, resize) then waits at the head of the queue for the loop, and the events
    // ahead of it have been dropped.
    static bool checkInterrupt();
    // Called at the start of every interruptible drawing, so that its first check pumps at once.
    static void startDrawing();

    // The pump itself: one toolkit pass and a look at the canvas queue. Swapped out by tests that
    // count checks and by benchmarks that measure a drawing without it.
    static bool (*pump)();
    static bool realPump();
    // Least time between two pumps, in microseconds; 0 pumps on every check.
    static long pumpinterval;
};

#endif
