// The Mandelbrot set below the precision of a double: a reference orbit in MPFR, the one kept
// from the last drawing or a new one at the view's centre, with its bilinear steps for the
// deepest views, then the tiles of the frame counted by perturbation against it.
#include "pictures/Mandelbrot.h"

#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/PerturbationCounter.h"


DrawFailure Mandelbrot::drawDeep(CanvasView& view, WorkerPool& pool, const MandelbrotFrame& frame,
                                 const std::function<bool()>& poll)
{
    SDL_Surface* s = view.surface;
    const PreciseView& precise = *view.precise;
    const int n = frame.limit;
    // The shares of the whole a drawing's progress gives the new orbit with its nucleus and the
    // steps; a drawing that keeps the held orbit gives the steps alone theirs.
    const bool neworbit = !orbitcache.suits(precise, n, maxsquarenorm);
    const double orbitshare = neworbit ? 0.6 : 0, stepshare = 0.1;
    const double pixelsfrom = orbitshare + stepshare;

    orbitcache.limitStorage(view.deepbytes);
    // On the calling thread, which alone may ask the interrupter.
    const ReferenceOrbit::Result made =
        orbitcache.prepare(precise, n, maxsquarenorm, poll,
                           view.meter(DrawProgress::Phase::orbit, 0, orbitshare));
    if (made == ReferenceOrbit::Result::Stopped) {
        SDL_FillRect(s, nullptr, frame.clearcolor);
        return {};
    }
    if (made == ReferenceOrbit::Result::TooLong)
        return {DrawFailure::Cause::longorbit, n};
    if (made != ReferenceOrbit::Result::Complete)
        return {DrawFailure::Cause::orbit, n};
    BlaTable::Result built;
    const BlaTable* steps = orbitcache.steps(
        precise, poll, built, view.meter(DrawProgress::Phase::steps, orbitshare, pixelsfrom));
    if (built == BlaTable::Result::Stopped) {
        SDL_FillRect(s, nullptr, frame.clearcolor);
        return {};
    }
    // Perturbation alone would count some pixels otherwise than the steps.
    if (built == BlaTable::Result::OutOfMemory)
        return {DrawFailure::Cause::steps, n};
    const PerturbationCounter counter(orbitcache.orbit(), orbitcache.offsets(precise), view.originx,
                                      view.originy, s->w, s->h, path, steps);
    MandelbrotBlocks::draw(pool, frame, counter, poll,
                           view.meter(DrawProgress::Phase::pixels, pixelsfrom, 1));
    return {};
}
