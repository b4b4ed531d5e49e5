// What a deep drawing counts against: the reference orbit kept from one drawing to the next, the
// offsets of the pixels from its point, and the counter that iterates them by perturbation.
#ifndef DEEPREFERENCE_H
#define DEEPREFERENCE_H

#include "pictures/Bla.h"
#include "pictures/ColumnCounter.h"
#include "pictures/Perturbation.h"

#include <functional>
#include <mpfr.h>

class PreciseView;

// Image pixel (px, py) lies dx0 + px / xscale, dy0 - py / yscale from the reference point: the
// plane point x1 + px / xscale, y2 - py / yscale less the point, with x1 - refx and y2 - refy
// worked out in MPFR and rounded to a double's mantissa, so that only the pixel's own step is a
// double's. The doubles are the nearest of the extended values; they hold them while indoubles,
// for views whose pixel is no narrower than PreciseView::doublepixel.
struct PixelOffsets {
    double dx0, dy0;
    double xscale, yscale;
    ExtendedDouble extendeddx0, extendeddy0;
    ExtendedDouble extendedxscale, extendedyscale;
    bool indoubles;

    // The offsets of the view's pixels from (refx, refy). Each difference is taken at the
    // larger of the view's precision plus one and the point's precision, then rounded: for the
    // view's centre, which PreciseView::centre gives at precision() plus one bits, these are
    // exactly PreciseView::deltaX and deltaY.
    static PixelOffsets from(const PreciseView& view, mpfr_srcptr refx, mpfr_srcptr refy);
};

// The counts of perturbation: surface pixel (x, y) of a w x h surface holding the part of an
// image from image pixel (originx, originy) is counted at its offsets from the orbit's point,
// each pixel with the bilinear steps when a table is given, else on the kernel path. Offsets
// below a double's range are counted one pixel at a time in ExtendedDouble.
class PerturbationCounter : public ColumnCounter {
public:
    PerturbationCounter(const ReferenceOrbit& orbit, const PixelOffsets& offsets, int originx,
                        int originy, int w, int h, KernelPath path, const BlaTable* steps = nullptr);
    void counts(int x, int y, int count, int* counts) const override;

private:
    const ReferenceOrbit& orbit;
    PixelGrid grid;
    PixelGridOf<ExtendedDouble> extended;  // empty while the offsets are doubles
    KernelPath path;
    const BlaTable* steps;
    BlaTable none;  // counts without steps
};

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
