// The point a deep view's orbit is computed at: the view's centre, or the nucleus of a minibrot
// inside the view, whose orbit of one period serves every limit.
#ifndef REFERENCEPOINT_H
#define REFERENCEPOINT_H

#include "canvas/MpfrNumber.h"
#include "pictures/ReferenceOrbit.h"

#include <functional>

class PreciseView;

class ReferencePoint {
public:
    // Every view looks for the lowest period of a nucleus near its centre, up to the limit
    // over this: Newton's method for it takes about a dozen passes over its period with the
    // derivative, where the centre's orbit takes the limit. A nucleus found inside the view is
    // the point, and its orbit of one period is held (the minibrot of period 8007 at 10^6: 8008
    // iterates in place of a million).
    static constexpr int cycleshare = 8;

    ReferencePoint();

    // Computes into orbit the orbit of the nucleus of the lowest period about the view's
    // centre, when the search finds one and Newton's method takes it inside the view, else the
    // centre's orbit; at bits, for the limit n and the threshold. Newton's method settles to
    // within the view's pixel over 2^tolerancebits. stop is asked as ReferenceOrbit::compute
    // asks it. Complete when the orbit is ready. meter hears the search along the centre's
    // orbit over most of its span, then Newton's method, then the orbit that follows it (the
    // nucleus's, or the centre's again when no nucleus lies inside the view).
    ReferenceOrbit::Result choose(const PreciseView& view, long bits, long tolerancebits, int n,
                                  double maxsquarenorm, const std::function<bool()>& stop,
                                  ReferenceOrbit& orbit, const PhaseMeter& meter = PhaseMeter());

    mpfr_srcptr x() const { return px; }
    mpfr_srcptr y() const { return py; }
    // Whether the orbit chosen is a nucleus's, of one period.
    bool cycle() const { return periodic; }
    // Whether the point lies inside the view, its edges included.
    bool within(const PreciseView& view) const;

private:
    // The orbit of the nucleus; PeriodFound when there is none inside the view, the point left
    // at the view's centre.
    ReferenceOrbit::Result nucleusOrbit(const PreciseView& view, long bits, long tolerancebits,
                                        int n, double maxsquarenorm,
                                        const std::function<bool()>& stop, ReferenceOrbit& orbit,
                                        const PhaseMeter& meter);

    MpfrNumber px, py;
    bool periodic = false;
};

#endif
