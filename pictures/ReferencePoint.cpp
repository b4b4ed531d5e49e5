// The choice of a deep view's reference point: a period search along the centre's orbit, then
// Newton's method for the nucleus, else the centre.
#include "pictures/ReferencePoint.h"

#include "canvas/PreciseView.h"
#include "pictures/Nucleus.h"

#include <cmath>

namespace {

// The shares of a new orbit's progress: the search along the centre's orbit, which takes the
// whole limit where it finds no period, then Newton's method; the orbit after it has the rest.
const double searchshare = 0.8, newtonshare = 0.1;

bool inside(const PreciseView& view, mpfr_srcptr x, mpfr_srcptr y)
{
    return mpfr_cmp(view.x1(), x) <= 0 && mpfr_cmp(x, view.x2()) <= 0 &&
           mpfr_cmp(view.y1(), y) <= 0 && mpfr_cmp(y, view.y2()) <= 0;
}

}  // namespace

ReferencePoint::ReferencePoint() : px(PreciseView::doublebits), py(PreciseView::doublebits) {}

bool ReferencePoint::within(const PreciseView& view) const { return inside(view, px, py); }

ReferenceOrbit::Result ReferencePoint::choose(const PreciseView& view, long bits,
                                              long tolerancebits, int n, double maxsquarenorm,
                                              const std::function<bool()>& stop,
                                              ReferenceOrbit& orbit, const PhaseMeter& meter)
{
    // centre() sets the precision it computes at: the view's need.
    view.centre(px, py);
    periodic = false;
    ReferenceOrbit::Result made =
        nucleusOrbit(view, bits, tolerancebits, n, maxsquarenorm, stop, orbit, meter);
    if (made == ReferenceOrbit::Result::PeriodFound) {
        view.centre(px, py);
        made = orbit.compute(px, py, bits, n, maxsquarenorm, stop, nullptr,
                             meter.part(DrawProgress::Phase::orbit, searchshare + newtonshare, 1));
    }
    return made;
}

ReferenceOrbit::Result ReferencePoint::nucleusOrbit(const PreciseView& view, long bits,
                                                    long tolerancebits, int n,
                                                    double maxsquarenorm,
                                                    const std::function<bool()>& stop,
                                                    ReferenceOrbit& orbit, const PhaseMeter& meter)
{
    MpfrNumber cx(bits), cy(bits);
    mpfr_set(cx, px, MpfrNumber::nearest);
    mpfr_set(cy, py, MpfrNumber::nearest);
    const ExtendedDouble pixel = view.extendedPixelSize();
    const ExtendedDouble radius =
        pixel * ExtendedDouble(std::hypot((double)view.width(), (double)view.height()) / 2);
    PeriodSearch search(radius, n / cycleshare);
    ReferenceOrbit::Result made =
        orbit.compute(cx, cy, bits, n, maxsquarenorm, stop, &search,
                      meter.part(DrawProgress::Phase::orbit, 0, searchshare));
    if (made != ReferenceOrbit::Result::PeriodFound)
        return made;
    const long period = search.period();
    const NucleusResult found =
        findNucleus(cx, cy, period, pixel * ExtendedDouble::scaled(1.0, -tolerancebits), stop,
                    meter.part(DrawProgress::Phase::nucleus, searchshare, searchshare + newtonshare));
    if (found == NucleusResult::Stopped)
        return ReferenceOrbit::Result::Stopped;
    if (found != NucleusResult::Found || !inside(view, cx, cy))
        return ReferenceOrbit::Result::PeriodFound;
    px = cx;
    py = cy;
    made = orbit.computeCycle(px, py, bits, n, period, maxsquarenorm, stop,
                              meter.part(DrawProgress::Phase::nucleus, searchshare + newtonshare, 1));
    periodic = made == ReferenceOrbit::Result::Complete;
    return made;
}
