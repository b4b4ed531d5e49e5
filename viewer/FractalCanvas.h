// The model behind the drawing window: the six pictures, the current one, the view, and the
// redraw that ends every change.
#ifndef FRACTALCANVAS_H
#define FRACTALCANVAS_H

#include "canvas/CanvasView.h"
#include "viewer/EventPump.h"
#include "pictures/Feigenbaum.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"
#include "pictures/PythagorasTree.h"
#include "pictures/Sierpinski.h"

// What the model tells the window that edits it; the model knows no toolkit.
class CanvasListener {
public:
    virtual ~CanvasListener() = default;
    // Around every drawing: the editing window takes no input while a picture draws.
    virtual void drawingStarted() = 0;
    virtual void drawingEnded() = 0;
    // The drawing window has a new width (a resize).
    virtual void canvasWidthChanged(int w) = 0;
};

class FractalCanvas : public CanvasView {
public:
    Picture* picture;
    CanvasListener* listener;  // null until the control window is complete
    Mandelbrot mandelbrot;
    Feigenbaum feigenbaum;
    Mira mira;
    HFractal hfractal;
    PythagorasTree pythagorastree;
    Sierpinski sierpinski;

    // Opens the 800 x 600 drawing window and draws the Mandelbrot set once. The drawings on show
    // ask the given interrupter whether to stop, or by default the window's own event pump; they
    // and the exports share their work with the given pool, or by default draw on the calling
    // thread alone.
    explicit FractalCanvas(Interrupter* interrupter = nullptr, WorkerPool* pool = nullptr);

    void setPicture(Picture& p);
    void redraw();
    void activateUi();
    void deactivateUi();

    // Re-creates the video surface at the given size; the surface is null when that fails.
    void setVideoMode(int w, int h);

    // Zooms into the rectangle of two pixel corners; a rectangle too small for the plane's
    // precision leaves the view alone. Then redraws.
    void zoomIn(int startx, int starty, int endx, int endy);
    // Shows 2.5 times the width about the same centre, at the window's ratio; then redraws.
    void zoomOut();
    // A new window size: the surface is re-created, the rectangle last chosen refitted and
    // redrawn. The size the surface already has changes nothing; false then.
    bool resize(int w, int h);

private:
    // The rectangle the user last chose (a picture's default view, a rubber band, a zoom-out),
    // as it was fitted to the window then, with its scales and that window's size. A resize
    // refits this one, not the view of the resize before, which every fit would widen again.
    struct Chosen {
        ViewRect view;
        double xscale, yscale;
        int w, h;
    };
    // Keeps the view on show as the one chosen.
    void choose();
    // The chosen rectangle fitted to the surface.
    void refit();

    EventPump eventpump;
    Chosen chosen;
};

#endif
