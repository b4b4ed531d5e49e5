// Handling of one drawing-window event: the rubber-band selection, zooming, resizing and quit.
#ifndef EVENTHANDLER_H
#define EVENTHANDLER_H

#include "viewer/FractalCanvas.h"

#include <SDL/SDL.h>

struct Selection {
    enum State { Idle, Pressed, Dragging };
    State state;
    int startx, starty;  // where the left button went down
    int endx, endy;      // the last motion position while dragging
};

class EventHandler {
public:
    Selection selection;

    EventHandler();

    // Handles one event of the drawing window. True on a quit request.
    bool handle(FractalCanvas& canvas, const SDL_Event& event);

private:
    void xorBand(FractalCanvas& canvas);
    void motion(FractalCanvas& canvas, int x, int y);
    void release(FractalCanvas& canvas, int x, int y);
};

#endif
