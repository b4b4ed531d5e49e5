// The Mandelbrot renderer and its colour schemes.
#include "pictures/Mandelbrot.h"

#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "canvas/WorkerPool.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/MandelbrotKernel.h"

#include <cmath>
#include <cstring>
#include <memory>

Mandelbrot::Mandelbrot() : path(KernelPath::Automatic)
{
    memset(colormakers, 0, sizeof colormakers);
    colormakers[0].name = "White Gradient";
    colormakers[0].make = &Mandelbrot::whiteGradient;
    colormakers[1].name = "Red Gradient";
    colormakers[1].make = &Mandelbrot::redGradient;
    colormakers[2].name = "Green Gradient";
    colormakers[2].make = &Mandelbrot::greenGradient;
    colormakers[3].name = "Blue Gradient";
    colormakers[3].make = &Mandelbrot::blueGradient;
    colormakers[4].name = "Cyan Gradient";
    colormakers[4].make = &Mandelbrot::cyanGradient;
    colormakers[5].name = "Modulo1 Gradient";
    colormakers[5].make = &Mandelbrot::modulo1Gradient;
    colormakers[6].name = "Modulo2 Gradient";
    colormakers[6].make = &Mandelbrot::modulo2Gradient;
    colormakers[7].name = "Test Gradient";
    colormakers[7].make = &Mandelbrot::testGradient;
    numcolormakers = 8;
    resetParameters();
}

unsigned int Mandelbrot::flags() { return 3; }

ViewRect Mandelbrot::defaultView()
{
    ViewRect v = {-2.25, -1.75, 1.25, 1.75};
    return v;
}

void Mandelbrot::resetParameters()
{
    gradientlength = 256;
    iterationlimit = followsgradient;
    colormaker = &colormakers[0];
    maxsquarenorm = 1000.0;
    coloring = Coloring::bands;
}

Uint32 Mandelbrot::whiteGradient(int i) { double t = (double)i / gradientlength; return makeColor(t, t, t); }
Uint32 Mandelbrot::redGradient(int i) { double t = (double)i / gradientlength; return makeColor(t, 0.0, 0.0); }
Uint32 Mandelbrot::greenGradient(int i) { double t = (double)i / gradientlength; return makeColor(0.0, t, 0.0); }
Uint32 Mandelbrot::blueGradient(int i) { double t = (double)i / gradientlength; return makeColor(0.0, 0.0, t); }
Uint32 Mandelbrot::cyanGradient(int i) { double t = (double)i / gradientlength; return makeColor(0.0, t, t); }
Uint32 Mandelbrot::modulo1Gradient(int i) { return makeColor((2 * i) % 256, (3 * i) % 256, (5 * i) % 256); }
Uint32 Mandelbrot::modulo2Gradient(int i) { return makeColor((3 * i) % 256, (7 * i) % 256, (2 * i) % 256); }
Uint32 Mandelbrot::testGradient(int i)
{
    double t = (double)i / gradientlength;
    double r = t + 0.0, g = t + 0.333, b = t + 0.666;
    return makeColor(r - trunc(r), g - trunc(g), b - trunc(b));
}

void Mandelbrot::draw(CanvasView& view)
{
    SDL_Surface* s = view.surface;
    if (s == nullptr)
        return;
    view.startDrawing();
    const Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    // The drawing could not be made: the surface holds the clear colour, the target the reason.
    auto fail = [&](DrawFailure::Cause cause, long long size) {
        SDL_FillRect(s, nullptr, clear);
        view.failure = {cause, size};
    };

    const int n = gradientlength;
    if (n > maxgradientlength) {
        fail(DrawFailure::Cause::longpalette, n);
        return;
    }
    // Entry 0 exists even when no colour is asked for.
    const int entries = n > 0 ? n : 1;
    std::unique_ptr<Uint32[]> palette(view.palettes->make(entries));
    if (!palette) {
        fail(DrawFailure::Cause::palette, entries);
        return;
    }
    // The pool calls it on this thread only, where the interrupter may be asked.
    const std::function<bool()> poll = [&view] { return view.stopRequested(); };
    for (int i = 0; i < n; ++i) {
        if (i % paletteinterval == paletteinterval - 1 && poll()) {
            SDL_FillRect(s, nullptr, clear);
            return;
        }
        palette[i] = (this->*colormaker->make)(i);
    }
    palette[0] = 255;  // opaque black: the points that never escaped

    int limit = this->limit();
    if (iterationlimit == autolimit) {
        DrawFailure failed;
        limit = chooseLimit(view, poll, failed);
        if (failed.failed()) {
            fail(failed.cause, failed.size);
            return;
        }
        if (limit == 0) {
            SDL_FillRect(s, nullptr, clear);
            return;
        }
    }
    const MandelbrotFrame frame = {s, limit, n, palette.get(), clear, coloring == Coloring::smooth,
                                   maxsquarenorm};
    // The shares of the whole a drawing's progress gives a new orbit with its nucleus and the
    // steps; a deep drawing that keeps the held orbit gives the steps alone theirs.
    const bool deep = view.precise && !view.precise->doubleSuffices();
    const bool neworbit = deep && !orbitcache.suits(*view.precise, limit, maxsquarenorm);
    const double orbitshare = neworbit ? 0.6 : 0, pixelsfrom = deep ? orbitshare + 0.1 : 0;
    try {
        DrawFailure failed;
        const std::unique_ptr<const ColumnCounter> counter =
            counterFor(view, s->w, s->h, limit, poll, failed,
                       view.meter(DrawProgress::Phase::orbit, 0, orbitshare),
                       view.meter(DrawProgress::Phase::steps, orbitshare, pixelsfrom));
        if (counter)
            MandelbrotBlocks::draw(*view.pool, frame, *counter, poll,
                                   view.meter(DrawProgress::Phase::pixels, pixelsfrom, 1));
        else if (failed.failed())
            fail(failed.cause, failed.size);
        else
            SDL_FillRect(s, nullptr, clear);
    } catch (const std::bad_alloc&) {
        // The counters' grids and the tiles' bookkeeping; the pool holds no task by then.
        fail(DrawFailure::Cause::working, 0);
    }
}

std::unique_ptr<const ColumnCounter> Mandelbrot::counterFor(const CanvasView& view, int w, int h,
                                                            int n,
                                                            const std::function<bool()>& poll,
                                                            DrawFailure& failed,
                                                            const PhaseMeter& orbitmeter,
                                                            const PhaseMeter& stepmeter)
{
    if (view.precise && !view.precise->doubleSuffices())
        return deepCounter(view, w, h, n, poll, failed, orbitmeter, stepmeter);
    // An orbit that comes back never escapes: its count is the limit, found sooner.
    return std::make_unique<PlaneCounter>(view, w, h, n, maxsquarenorm, path,
                                          MandelbrotKernel::Loop::CycleStop);
}
