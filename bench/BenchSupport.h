// What the benchmarks share: the windows a real drawing services, off-screen targets fitted like
// the canvas, and a way to keep the pictures' summary lines out of the report.
#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include "canvas/CanvasView.h"
#include "viewer/EventPump.h"
#include "pictures/Picture.h"

#include <SDL/SDL.h>

class BenchSupport {
public:
    // Opens a small SDL window and shows a toolkit window, so that the real event pump has both
    // to service; false without an X display (the drawing benchmarks then report an error).
    static bool openWindows();
    static bool windowsopen;

    // A 24-bit software surface like the screen's.
    static SDL_Surface* makeSurface(int w, int h);
    // A view over the surface showing the picture's default view, fitted to the surface's
    // ratio as the canvas fits it, interrupted by the real event pump.
    static void fitDefaultView(CanvasView& view, SDL_Surface* s, Picture& p);
    // The same with the boundary view: 1e-6 wide about a point of the spirals near the Seahorse
    // Valley, three quarters of it inside the set at a gradient length of 2000.
    static void fitBoundaryView(CanvasView& view, SDL_Surface* s);
    static constexpr double boundaryx = -0.743643887037151, boundaryy = 0.131825904205330;
    static constexpr double boundarywidth = 1e-6;
    static constexpr int boundarylength = 2000;
    static EventPump eventpump;

    // An interrupter that never looks at any queue, for the drawing alone.
    class NoPump : public Interrupter {
    public:
        bool poll() override { return false; }
    };

    // Empties SDL's queue; true when a key press was among the events.
    static bool drainQueue();
};

class WorkerPool;

// The groups of benchmarks, registered by the entry before the run, on its pool, sized like the
// program's (FRACTAL_THREADS).
void registerDrawBenchmarks(WorkerPool& pool);
void registerLatencyBenchmarks(WorkerPool& pool);
void registerThreadBenchmarks(WorkerPool& pool);

// Sends standard output to /dev/null while it lives, so that pictures that print a line per
// drawing do not break up the report.
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();

private:
    int saved;
};

#endif
