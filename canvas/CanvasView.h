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
    // The surface may hold one part of a larger image: the image's column and row of the
    // surface's top left pixel, and the image's size in pixels. The view and the scales are the
    // whole image's, so every picture computes whole-image pixels and draws those of its part.
    // A size of 0 stands for the surface's own: the surface is the whole image.
    int originx, originy;
    int imagewidth, imageheight;

    CanvasView();

    // Stores the rectangle with ordered corners, then updateScale().
    void setView(double x1, double y1, double x2, double y2);
    // Widens the view to the image's ratio when keepaspect is set, then recomputes the scales
    // for the image's size. Without a surface, or on one of zero width or height, the view is
    // kept and the scales are 0.
    void updateScale();

    int imageWidth() const { return imagewidth > 0 ? imagewidth : surface->w; }
    int imageHeight() const { return imageheight > 0 ? imageheight : surface->h; }
    // True when the surface holds less than the whole image.
    bool isPart() const
    {
        return originx != 0 || originy != 0 || imageWidth() != surface->w ||
               imageHeight() != surface->h;
    }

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
