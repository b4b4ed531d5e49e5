// The Mandelbrot set below the precision of a double: a reference orbit in MPFR, the one kept
// from the last drawing or a new one at the view's centre, with its bilinear steps for the
// deepest views, then the tiles of the frame counted by perturbation against it.
#include "pictures/Mandelbrot.h"

#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "pictures/PerturbationCounter.h"


std::unique_ptr<const ColumnCounter> Mandelbrot::deepCounter(const CanvasView& view, int w, int h,
                                                              int n,
                                                              const std::function<bool()>& poll,
                                                              DrawFailure& failed,
                                                              const PhaseMeter& orbitmeter,
                                                              const PhaseMeter& stepmeter)
{
    const PreciseView& precise = *view.precise;
    orbitcache.limitStorage(view.deepbytes);
    // On the calling thread, which alone may ask the interrupter.
    const ReferenceOrbit::Result made = orbitcache.prepare(precise, n, maxsquarenorm, poll, orbitmeter);
    if (made == ReferenceOrbit::Result::Stopped)
        return nullptr;
    if (made == ReferenceOrbit::Result::TooLong) {
        failed = {DrawFailure::Cause::longorbit, n};
        return nullptr;
    }
    if (made != ReferenceOrbit::Result::Complete) {
        failed = {DrawFailure::Cause::orbit, n};
        return nullptr;
    }
    BlaTable::Result built;
    const BlaTable* steps = orbitcache.steps(precise, poll, built, stepmeter);
    if (built == BlaTable::Result::Stopped)
        return nullptr;
    // Perturbation alone would count some pixels otherwise than the steps.
    if (built == BlaTable::Result::OutOfMemory) {
        failed = {DrawFailure::Cause::steps, n};
        return nullptr;
    }
    return std::make_unique<PerturbationCounter>(orbitcache.orbit(), orbitcache.offsets(precise),
                                                 view.originx, view.originy, w, h, path, steps);
}
