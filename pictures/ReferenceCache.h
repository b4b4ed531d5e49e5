// The reference orbit kept from one deep drawing to the next, with its point and its steps.
#ifndef REFERENCECACHE_H
#define REFERENCECACHE_H

#include "pictures/BlaTable.h"
#include "pictures/PixelOffsets.h"
#include "pictures/ReferenceOrbit.h"

#include <functional>
#include <mpfr.h>

class PreciseView;

// The orbit of the last deep drawing with its point, for the drawings after it: a zoom-in that
// still holds the point, the parts of a banded image and a redraw pay only for their pixels.
// The held orbit serves a view when it was computed for the same iteration limit and escape
// threshold, at no fewer bits than the view's orbit needs (its precision plus one plus
// ReferenceOrbit::extraBits of the limit), and its point
// lies inside the view. Otherwise a new one is computed at the view's centre.
class ReferenceCache {
public:
    // Bits a new orbit carries beyond the view's need, so that zooms in by up to 2^headroombits
    // about its point keep it. The point itself is the exact centre, at the bits the view needs.
    static constexpr long headroombits = 32;

    ReferenceCache();
    ~ReferenceCache();
    ReferenceCache(const ReferenceCache&) = delete;
    ReferenceCache& operator=(const ReferenceCache&) = delete;

    bool suits(const PreciseView& view, int n, double maxsquarenorm) const;
    // The most bytes the orbit and its steps may each take (ReferenceOrbit::limitStorage);
    // tests set less to see a drawing without the memory.
    void limitStorage(std::size_t bytes)
    {
        maxbytes = bytes;
        held.limitStorage(bytes);
    }
    // Holds nothing for the next view, which then computes its own orbit and steps at its
    // centre; the storage stays for them.
    void forget()
    {
        valid = false;
        tablereach = -1;
    }
    // Makes the orbit for the view ready, keeping the held one when it suits the view. stop is
    // asked as ReferenceOrbit::compute asks it. Complete when the orbit is ready; any other
    // result leaves nothing held.
    ReferenceOrbit::Result prepare(const PreciseView& view, int n, double maxsquarenorm,
                                   const std::function<bool()>& stop);
    // Views with a smaller pixel count with the bilinear steps: there they skip more than the
    // vector lanes of perturbation save (one thread, 800 x 600 at 5000 iterations near
    // minibrots: 1e-20 wide 357 ms by perturbation against 735 ms with the steps, 1e-50 391
    // against 543, 1e-100 946 against 768, 1e-300 1572 against 631; with the second-order
    // steps, the frame 1e-50 wide off i on 15 threads: 5.0-6.4 ms by perturbation, 8.1-8.8).
    static constexpr double steppixel = 1e-80;
    // So do views at this limit or more: near minibrots their pixels run to the limit, and the
    // steps cross each period in a few dozen (the minibrot of period 8007 at 10^4, all 800 x 600
    // pixels inside: 15.5 ms on 15 threads, where perturbation takes about 0.5 ns an iteration,
    // 160 ms).
    static constexpr int steplimit = 10000;
    // So does a nucleus's cycle of this period or more: a pixel crosses each round in a few
    // steps where perturbation takes the period (one thread, 800 x 600 at 5000 iterations, the
    // minibrot in the view, period 29, 1e-20 wide: 291-303 ms by perturbation against 244-250
    // ms with the second-order steps, where the first-order ones took 522 ms).
    static constexpr long stepperiod = 24;
    // The steps over the held orbit for the view (one with a pixel below steppixel, a limit
    // of steplimit or more, or a cycle of stepperiod or more), built on the first view that
    // needs them and again for a view whose pixels lie farther from the point than the table
    // allows, with the prefix its pixels share for a view below a double's range (found
    // again for each view); nullptr for views that do without. prepare() must have made the
    // orbit ready for this view. stop is asked as BlaTable::build asks it; a stopped build
    // leaves no table, and so does one without the memory: the steps change some pixels, so
    // the view cannot do without them.
    const BlaTable* steps(const PreciseView& view, const std::function<bool()>& stop,
                          BlaTable::Result& made);

    // Every view looks for the lowest period of a nucleus near its centre, up to the limit
    // over this: Newton's method for it takes about a dozen passes over its period with the
    // derivative, where the centre's orbit takes the limit. A nucleus found inside the view is
    // the point, and its orbit of one period is held (the minibrot of period 8007 at 10^6: 8008
    // iterates in place of a million).
    static constexpr int cycleshare = 8;

    const ReferenceOrbit& orbit() const { return held; }
    // Whether the held orbit is a nucleus's, of one period.
    bool cycle() const { return periodic; }
    mpfr_srcptr x() const { return point[0]; }
    mpfr_srcptr y() const { return point[1]; }
    // The bits the orbit was iterated with.
    long precision() const { return bits; }
    // Orbits computed so far, whether or not they completed.
    long computed() const { return computations; }
    // The view's pixels against the held point.
    PixelOffsets offsets(const PreciseView& view) const
    {
        return PixelOffsets::from(view, point[0], point[1]);
    }

private:
    // The orbit of a nucleus of the lowest period about the point, when the search finds one
    // and Newton's method takes it inside the view; PeriodFound when it does not, the point
    // left where it was.
    ReferenceOrbit::Result cycleAt(const PreciseView& view, int n, double maxsquarenorm,
                                   const std::function<bool()>& stop);

    ReferenceOrbit held;
    BlaTable table;
    double tablereach = -1;  // the largest |dc| the table holds for; below 0 none is built
    mpfr_t point[2];
    long bits = 0;
    bool valid = false;
    bool periodic = false;
    long computations = 0;
    std::size_t maxbytes = SIZE_MAX;
};

#endif

