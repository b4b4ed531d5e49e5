// The drawing target that every picture draws through, in three parts: where the plane lies on the
// image's pixels (the mapping), what receives the pixels (the target) and how a drawing runs (the
// context).
#ifndef CANVASVIEW_H
#define CANVASVIEW_H

#include "canvas/DrawFailure.h"
#include "canvas/DrawProgress.h"
#include "canvas/Surface.h"
#include "canvas/Interrupter.h"
#include "canvas/ViewRect.h"

#include <cstddef>
#include <cstdint>

class PreciseView;
struct PlotProbe;
class WorkerPool;

// The plane rectangle shown over an image of some size in pixels, and the scales that map the
// one onto the other; it needs no surface.
struct ViewMapping {
    ViewRect view = {0, 0, 0, 0};
    bool flipy = false;
    bool flipx = false;
    double xscale = 0;  // pixels per plane unit along x
    double yscale = 0;  // pixels per plane unit along y
    bool keepaspect = false;
    // The same view in extended precision, for a picture that zooms deeper than a double
    // reaches; none for the others. view, xscale and yscale are then its rounding.
    const PreciseView* precise = nullptr;

    // The rectangle (any corner order) over w x h pixels: its corners ordered, then
    // updateScale(w, h).
    static ViewMapping fitted(const ViewRect& r, int w, int h, bool keepaspect);
    // The extended-precision view p, which must outlive the mapping, with view, xscale and yscale
    // its rounding.
    void set(const PreciseView& p);

    // Stores the rectangle with ordered corners, then updateScale(w, h).
    void setView(double x1, double y1, double x2, double y2, int w, int h);
    // Widens the view to the ratio of w x h pixels when keepaspect is set, then recomputes the
    // scales for that size. With w or h below 1 the view is kept and the scales are 0.
    void updateScale(int w, int h);
    // The rectangle of two pixel corners, ordered and fitted to w x h pixels. False, and the
    // mapping unchanged, when the rectangle collapses or a scale is not finite, which happens
    // below the precision of a double.
    bool zoomIn(int startx, int starty, int endx, int endy, int w, int h);
    // 2.5 times the width about the same centre at the ratio of w x h pixels, then fitted.
    // False, and the mapping unchanged, when a corner would lie beyond the range of a double.
    bool zoomOut(int w, int h);

    // The canvas mapping, pixel to plane.
    double planeX(int px) const { return view.x1 + px / xscale; }
    double planeY(int py) const { return view.y2 - py / yscale; }
};

// A surface that may hold one part of a larger image: the image's column and row of the
// surface's top left pixel, and the image's size in pixels. A size of 0 stands for the surface's
// own: the surface is the whole image.
struct DrawTarget : Surface {
    int originx = 0, originy = 0;
    int imagewidth = 0, imageheight = 0;

    int imageWidth() const { return imagewidth > 0 ? imagewidth : surface->w; }
    int imageHeight() const { return imageheight > 0 ? imageheight : surface->h; }
    // True when the surface holds less than the whole image.
    bool isPart() const
    {
        return originx != 0 || originy != 0 || imageWidth() != surface->w ||
               imageHeight() != surface->h;
    }
};

// Where a drawing gets its palettes, which memory may be too short for.
class PaletteSource {
public:
    virtual ~PaletteSource() = default;
    // An array of the given number of entries, freed with delete[]; null when memory is short.
    virtual Uint32* make(int entries);
    // new[] without exceptions.
    static PaletteSource& heap();
};

// What a drawing asks whether to stop, the threads it shares its work out to and where it gets
// its palettes. None is ever null: by default an interrupter that never stops, a pool that runs
// every task on the calling thread, one of each for every thread, and the heap.
struct DrawContext {
    Interrupter* interrupter;
    WorkerPool* pool;
    PaletteSource* palettes;
    // The most bytes a deep drawing's reference orbit and its steps may each take; tests set
    // less to see a drawing without the memory.
    std::size_t deepbytes = SIZE_MAX;
    // Counts and steers the plotting; only tests put one in.
    PlotProbe* probe = nullptr;
    // Where a picture that tells its progress tells it (the Mandelbrot set); none: nobody
    // listens.
    DrawProgress* progress = nullptr;
    // Set by a picture whose drawing could not be made (its surface then holds the clear
    // colour); the caller clears it before a drawing and reads it after.
    DrawFailure failure;

    DrawContext();

    static Interrupter& neverStops();
    static WorkerPool& callingThread();

    // At the start of an interruptible drawing, and between its pieces of work.
    void startDrawing()
    {
        interrupter->start();
        if (progress)
            progress->start();
    }
    // The meter of one phase of the drawing, over the share from to to of its whole.
    PhaseMeter meter(DrawProgress::Phase phase, double from, double to) const
    {
        return {progress, phase, from, to};
    }
    bool stopRequested() { return interrupter->check(); }
};

// What every picture's draw receives. The mapping is the whole image's, so every picture
// computes whole-image pixels and draws those of its part.
struct CanvasView : ViewMapping, DrawTarget, DrawContext {
    // ViewMapping's, over the image's size. Without a surface, or on one of zero width or
    // height, the view is kept and the scales are 0.
    void setView(double x1, double y1, double x2, double y2);
    void updateScale();
    bool zoomIn(int startx, int starty, int endx, int endy);
    bool zoomOut();

private:
    // The image's width and height, 0 without a surface or on an empty one.
    int fitWidth() const;
    int fitHeight() const;
};

#endif
