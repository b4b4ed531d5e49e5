// The drawing target: a surface with the plane rectangle it shows and the scales that map the
// plane onto its pixels.
#ifndef CANVASVIEW_H
#define CANVASVIEW_H

#include "canvas/Surface.h"
#include "canvas/Interrupter.h"
#include "canvas/ViewRect.h"

class PreciseView;
struct PlotProbe;
class WorkerPool;

class CanvasView : public Surface {
public:
    ViewRect view;
    bool flipy;
    bool flipx;
    double xscale;  // pixels per plane unit along x
    double yscale;  // pixels per plane unit along y
    bool keepaspect;
    // Asked by the long drawings whether to stop; none: they run to their end.
    Interrupter* interrupter;
    // Counts and steers the plotting for tests; none in the program.
    PlotProbe* probe;
    // Threads that drawings may share their work out to; none: they draw on the calling thread.
    WorkerPool* pool;
    // The same view in extended precision, for a picture that zooms deeper than a double
    // reaches; none for the others. view, xscale and yscale are then its rounding.
    const PreciseView* precise;

    CanvasView();

    // Stores the rectangle with ordered corners, then updateScale().
    void setView(double x1, double y1, double x2, double y2);
    // Widens the view to the surface's ratio when keepaspect is set, then recomputes the scales.
    // Without a surface, or on one of zero width or height, the view is kept and the scales are 0.
    void updateScale();

    // At the start of an interruptible drawing, and between its pieces of work.
    void startDrawing()
    {
        if (interrupter)
            interrupter->start();
    }
    bool stopRequested() { return interrupter && interrupter->check(); }

    // The canvas mapping, pixel to plane.
    double planeX(int px) const { return view.x1 + px / xscale; }
    double planeY(int py) const { return view.y2 - py / yscale; }
};

#endif
