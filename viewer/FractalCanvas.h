// The model behind the drawing window: the six pictures, the current one, the view, and the
// redraw that ends every change.
#ifndef FRACTALCANVAS_H
#define FRACTALCANVAS_H

#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "viewer/EventPump.h"
#include "places/Place.h"
#include "pictures/PictureSet.h"

#include <functional>
#include <string>

// What the model tells the window that edits it; the model knows no toolkit.
class CanvasListener {
public:
    virtual ~CanvasListener() = default;
    // Around every drawing: the editing window takes no input while a picture draws.
    virtual void drawingStarted() = 0;
    virtual void drawingEnded() = 0;
    // The drawing window has a new width (a resize).
    virtual void canvasWidthChanged(int w) = 0;
    // After drawingEnded, when the drawing could not be made: the line the canvas wrote on
    // standard error, without its newline.
    virtual void drawingFailed(const std::string& /*message*/) {}
    // At every poll of the window's own event pump while a drawing of the canvas runs, on the
    // main thread after the toolkit's pass: how far the drawing has come. True stops it as a
    // key on the canvas does, its partial picture kept.
    virtual bool drawingPolled(const DrawProgress& /*progress*/) { return false; }
};

class FractalCanvas {
public:
    // The drawing target over the window's video surface, which the pictures on show draw into.
    CanvasView screen;
    Picture* picture;
    CanvasListener* listener;  // null until the control window is complete
    PictureSet pictures;
    // The view of a picture that zooms deep, in extended precision; screen.precise points here
    // while such a picture is on show, and the screen's view and scales are its rounding.
    PreciseView preciseview;

    // Opens the 800 x 600 drawing window at the Mandelbrot set's default view, undrawn: a place
    // to open at is drawn instead of it, never after it. The drawings on show ask the given
    // interrupter whether to stop, or by default the window's own event pump, which runs
    // toolkitpass (if any) at every poll so that the other windows stay served; they and the
    // exports share their work with the given pool, or by default draw on the calling thread
    // alone. The pictures' parameters are those of the given kinds.
    explicit FractalCanvas(Interrupter* interrupter = nullptr, WorkerPool* pool = nullptr,
                           std::function<void()> toolkitpass = {},
                           const PictureKinds& kinds = pictureKinds());

    void setPicture(Picture& p);
    // Shows the picture over a drawing worked out for the window's size (Place::work), as the
    // rectangle chosen; then redraws.
    void showPlace(Picture& p, const Place::Drawing& drawing);
    // Draws the current picture on the window. Asked while a drawing runs (by a callback the
    // toolkit runs inside the drawing's poll), it is only noted, and the drawing is done once
    // more after the one that runs. A drawing that cannot be made leaves the clear colour and
    // says why on standard error and to the listener.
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

    // The precise view on show refitted to w x h pixels, as a window of that size would show it,
    // with or without the aspect kept: the export's view. Meaningful while screen.precise is set.
    PreciseView preciseViewAt(int w, int h, bool keep) const;
    // The place on show (the current picture, its parameters, the view) over w x h pixels, as a
    // window of that size would show it: the export's place. The canvas must have a picture.
    Place placeAt(int w, int h) const;

private:
    // The rectangle the user last chose (a picture's default view, a rubber band, a zoom-out),
    // as it was fitted to the window then, with its scales and that window's size. A resize
    // refits this one, not the view of the resize before, which every fit would widen again.
    struct Chosen {
        ViewRect view;
        double xscale, yscale;
        int w, h;
        PreciseView precise;  // the same in extended precision, for a picture that zooms deep
    };
    // The picture on show at its default view, chosen, not drawn.
    void choosePicture(Picture& p);
    // Keeps the view on show as the one chosen.
    void choose();
    // The chosen rectangle fitted to the surface.
    void refit();
    // The surface's width and height, 0 without one.
    int surfaceWidth() const { return screen.surface ? screen.surface->w : 0; }
    int surfaceHeight() const { return screen.surface ? screen.surface->h : 0; }
    // The precise view on show. While a double suffices the double view is the one on show (a
    // caller may have refitted it alone), so it is taken over, exactly.
    PreciseView currentPreciseView(bool keep) const;
    // Copies the precise view's rounded corners and scales into the view the drawings read.
    void showPreciseView();

    // One drawing of the current picture, between the listener's two calls.
    void drawOnce();

    // Where the drawings on show tell their progress, for the listener.
    DrawProgress drawprogress;
    EventPump eventpump;
    Chosen chosen;
    bool drawing = false;      // a redraw runs
    bool redrawasked = false;  // another one was asked meanwhile
};

#endif
