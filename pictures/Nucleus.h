// Minibrots near a deep view: the lowest period of a nucleus near its centre, found along the
// centre's orbit, and the nucleus itself by Newton's method, a reference orbit that repeats.
#ifndef NUCLEUS_H
#define NUCLEUS_H

#include "canvas/DrawProgress.h"
#include "canvas/ExtendedDouble.h"

#include <functional>
#include <mpfr.h>

// Carries the disk of the points within radius of an orbit's point along the orbit by the
// linear part of the iteration: Z_m + dZ_m/dc dc. The first m whose disk holds 0 is, about,
// the lowest period of a nucleus (a point whose orbit returns to 0) within radius of the point:
// the period of the minibrot such a view is about.
class PeriodSearch {
public:
    // Looks at the iterates up to longest.
    PeriodSearch(const ExtendedDouble& radius, long longest);

    // Takes Z_1, Z_2, ... in turn; true when the disk of the iterate just taken holds 0.
    bool holdsZero(double zr, double zi);
    // The index of the last iterate taken.
    long period() const { return m; }

private:
    ExtendedDouble radius;
    long longest;
    long m = 0;
    ExtendedDouble dr, di;  // dZ_m/dc
    double pr = 0, pi = 0;  // Z_m
};

enum class NucleusResult { Found, NotFound, Stopped };

// Newton's method on Z_p(c) = 0 from (cx, cy), at their precision: on Found they hold a root
// to within tolerance (the last step was smaller in both parts). NotFound when it does not
// settle within a few dozen steps or the derivative vanishes; then (cx, cy) hold where it
// ended. stop (may be empty) is asked as often as ReferenceOrbit::compute asks it, and meter
// hears the share done of the dozen steps that settle a start inside the minibrot's domain.
NucleusResult findNucleus(mpfr_ptr cx, mpfr_ptr cy, long period, const ExtendedDouble& tolerance,
                          const std::function<bool()>& stop,
                          const PhaseMeter& meter = PhaseMeter());

#endif
