// The canvas model: picture switching, zooming, resizing and the redraw cycle.
#include "viewer/FractalCanvas.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {
const Uint32 videoflags = SDL_HWSURFACE | SDL_RESIZABLE | SDL_HWPALETTE | SDL_DOUBLEBUF;
}

FractalCanvas::FractalCanvas(Interrupter* interrupter, WorkerPool* pool,
                             std::function<void()> toolkitpass, const PictureKinds& kinds)
    : picture(nullptr), listener(nullptr), pictures(kinds),
      eventpump(std::move(toolkitpass),
                [this] { return drawing && listener && listener->drawingPolled(drawprogress); }),
      chosen()
{
    screen.interrupter = interrupter ? interrupter : &eventpump;
    screen.progress = &drawprogress;
    if (pool)
        screen.pool = pool;
    setVideoMode(800, 600);
    SDL_WM_SetCaption("Fractal Canvas", nullptr);
    choosePicture(pictures.mandelbrot);
}

void FractalCanvas::setVideoMode(int w, int h)
{
    SDL_Surface*& surface = screen.surface;
    surface = SDL_SetVideoMode(w, h, 24, videoflags);
    if (surface)
        fprintf(stderr, "Got SDL surface: %dx%dx%d\n", surface->w, surface->h,
                surface->format->BitsPerPixel);
    else
        fprintf(stderr, "Couldn't set %dx%dx24 video mode: %s\n", w, h, SDL_GetError());
}

void FractalCanvas::setPicture(Picture& p)
{
    choosePicture(p);
    redraw();
}

void FractalCanvas::choosePicture(Picture& p)
{
    picture = &p;
    screen.keepaspect = p.keepsAspect();
    ViewRect v = p.defaultView();
    if (p.deepZoom()) {
        preciseview.setView(v, surfaceWidth(), surfaceHeight(), screen.keepaspect);
        showPreciseView();
    } else {
        screen.precise = nullptr;
        screen.setView(v.x1, v.y1, v.x2, v.y2);
    }
    choose();
}

void FractalCanvas::showPlace(Picture& p, const Place::Drawing& d)
{
    picture = &p;
    screen.keepaspect = p.keepsAspect();
    if (p.deepZoom()) {
        preciseview = d.precise;
        showPreciseView();
    } else {
        screen.precise = nullptr;
        screen.view = d.view;
        screen.xscale = d.xscale;
        screen.yscale = d.yscale;
    }
    choose();
    redraw();
}

void FractalCanvas::redraw()
{
    // A drawing inside another would change the surface and the worker pool under it.
    if (drawing) {
        redrawasked = true;
        return;
    }
    drawing = true;
    do {
        redrawasked = false;
        drawOnce();
    } while (redrawasked);
    drawing = false;
}

void FractalCanvas::drawOnce()
{
    deactivateUi();
    SDL_Surface* surface = screen.surface;
    screen.failure = DrawFailure();
    if (surface) {
        if (picture) {
            if (screen.lock()) {
                picture->draw(screen);
                screen.unlock();
            }
        } else {
            SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
        }
        SDL_Flip(surface);
    }
    activateUi();
    if (screen.failure.failed()) {
        const std::string message = "Couldn't draw the picture: " + describe(screen.failure);
        fprintf(stderr, "%s\n", message.c_str());
        if (listener)
            listener->drawingFailed(message);
    }
}

void FractalCanvas::activateUi()
{
    if (listener)
        listener->drawingEnded();
}

void FractalCanvas::deactivateUi()
{
    if (listener)
        listener->drawingStarted();
}

void FractalCanvas::showPreciseView()
{
    screen.set(preciseview);
}

PreciseView FractalCanvas::currentPreciseView(bool keep) const
{
    PreciseView v = preciseview;
    if (v.doubleSuffices())
        v.assign(screen.view, surfaceWidth(), surfaceHeight(), keep);
    return v;
}

PreciseView FractalCanvas::preciseViewAt(int w, int h, bool keep) const
{
    PreciseView v = currentPreciseView(keep);
    v.resize(w, h);
    return v;
}

Place FractalCanvas::placeAt(int w, int h) const
{
    Place::Drawing d;
    d.width = w;
    d.height = h;
    const bool keep = picture->keepsAspect();
    if (screen.precise) {
        d.precise = preciseViewAt(w, h, keep);
        d.usePrecise();
    } else {
        const ViewMapping m = ViewMapping::fitted(screen.view, w, h, keep);
        d.view = m.view;
        d.xscale = m.xscale;
        d.yscale = m.yscale;
    }
    return Place::of(pictures, pictures.indexOf(picture), d);
}

void FractalCanvas::zoomIn(int startx, int starty, int endx, int endy)
{
    if (screen.precise) {
        // Refused, as the double view refuses a collapsed rectangle, only below the narrowest
        // pixel a zoom reaches.
        PreciseView v = currentPreciseView(screen.keepaspect);
        if (!v.zoomIn(startx, starty, endx, endy))
            return;
        preciseview.swap(v);
        showPreciseView();
    } else if (!screen.zoomIn(startx, starty, endx, endy)) {
        // Below the precision of a double the rectangle collapses; keeping the old view leaves
        // the user a picture to zoom out of instead of a view no zoom-out can widen again.
        return;
    }
    choose();
    redraw();
}

void FractalCanvas::zoomOut()
{
    if (surfaceWidth() < 1 || surfaceHeight() < 1)
        return;
    if (screen.precise) {
        PreciseView v = currentPreciseView(screen.keepaspect);
        if (!v.zoomOut())
            return;
        preciseview.swap(v);
        showPreciseView();
    } else if (!screen.zoomOut()) {
        // Past the range of a double the view would turn infinite and stay so.
        return;
    }
    choose();
    redraw();
}

bool FractalCanvas::resize(int w, int h)
{
    // The window manager repeats the size a window has, after every video mode set among
    // others; a new surface would only show the same picture again.
    if (screen.surface && screen.surface->w == w && screen.surface->h == h)
        return false;
    printf("SDL screen resized to %dx%d\n", w, h);
    if (listener)
        listener->canvasWidthChanged(w);
    setVideoMode(w, h);
    refit();
    redraw();
    return true;
}

void FractalCanvas::choose()
{
    chosen.view = screen.view;
    chosen.xscale = screen.xscale;
    chosen.yscale = screen.yscale;
    chosen.w = surfaceWidth();
    chosen.h = surfaceHeight();
    if (screen.precise)
        chosen.precise = currentPreciseView(screen.keepaspect);
}

void FractalCanvas::refit()
{
    if (screen.precise) {
        PreciseView v = chosen.precise;
        if (v.width() != surfaceWidth() || v.height() != surfaceHeight())
            v.resize(surfaceWidth(), surfaceHeight());
        preciseview.swap(v);
        showPreciseView();
        return;
    }
    screen.view = chosen.view;
    // Back at the size of the choice, the view and scales are those it had: a fit of a view
    // that has the window's ratio already could still move a corner by a rounding.
    if (screen.surface && surfaceWidth() == chosen.w && surfaceHeight() == chosen.h) {
        screen.xscale = chosen.xscale;
        screen.yscale = chosen.yscale;
    } else {
        screen.updateScale();
    }
}
