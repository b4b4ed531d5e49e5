// What the deep-zoom tests share: places found by Newton's method, the frames' size and limits,
// whole frames of counts, and sampled pixels against the direct iteration of BigNumber.h.
#ifndef DEEPTESTS_H
#define DEEPTESTS_H

#include "canvas/PreciseView.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"

#include <functional>
#include <mpfr.h>
#include <string>
#include <utility>
#include <vector>

// An odd height puts no row on the real axis, where a point's count turns on whether rounding
// left its plane point a hair off the axis or on it; and it leaves a short group in each column.
const int framew = 64, frameh = 47, limit = 3000;
const double threshold = 1000.0;

// Newton's method on z_(k+p)(c) - z_k(c) from the seed in (cr, ci): a Misiurewicz point of
// preperiod k and period p, or with k = 0 the nucleus of a minibrot of period p (z_p = 0).
void newton(mpfr_ptr cr, mpfr_ptr ci, int k, int p, long bits);

// The orbit of a point given as doubles, at 200 bits.
ReferenceOrbit::Result orbitOf(ReferenceOrbit& orbit, double cx, double cy, int n, double maxsquarenorm,
                               const std::function<bool()>& stop = nullptr);

// The counts of a whole frame, column by column, on a path.
std::vector<int> frameCounts(const PreciseView& view, const ReferenceOrbit& orbit, KernelPath path);

struct HandPoint {
    const char* name;
    double cx, cy, maxsquarenorm;
    int n, count;
    bool away;  // counted from a reference half a unit away too: not on a repelling cycle
                // nor at a threshold that the exact iterate meets
};

// The plain kernel's hand-counted points.
extern const std::vector<HandPoint> handpoints;

struct Agreement {
    int differ = 0;      // sampled pixels whose count is not the direct one
    int byrounding = 0;  // of those, pixels whose count rounding decides (decidedByRounding)
};

// Pixels of a frame drawn at random by a fixed seed, with their direct counts, worked out once on
// threads of their own, against which every way of counting the frame is compared.
class DirectSamples {
public:
    // The plane point of pixel (x, y) into (px, py), at their precision.
    using PlanePoint = std::function<void(int x, int y, mpfr_ptr px, mpfr_ptr py)>;

    // samples pixels of a width by height frame, iterated at bits with the limit n; pixel is
    // the side of a pixel in plane units, which the rounding rule moves points by a share of.
    DirectSamples(int width, int height, int samples, long bits, mpfr_srcptr pixel, PlanePoint point,
                  int n, double maxsquarenorm);
    ~DirectSamples();
    DirectSamples(const DirectSamples&) = delete;
    DirectSamples& operator=(const DirectSamples&) = delete;

    // The samples whose counts, column by column as columnBlock writes them, are not the
    // direct ones; each one printed under the name what. Whether rounding decides a sample is
    // worked out the first time it differs.
    Agreement compare(const std::vector<int>& counts, const std::string& what);
    int size() const { return (int)pixels.size(); }

private:
    int height;
    long bits;
    mpfr_t pixel;
    PlanePoint point;
    int n;
    double maxsquarenorm;
    std::vector<std::pair<int, int>> pixels;
    std::vector<int> expected;
    enum class Rounding { Unknown, Decides, DoesNot };
    std::vector<Rounding> rounding;
};

// The samples of the view's frame, its pixels at x1 + x / xscale, y2 - y / yscale rounded at the
// view's precision (the points the view names), iterated with 64 bits more than the view holds.
DirectSamples viewSamples(const PreciseView& view, int n, int samples);

// The sampled pixels that differ, reported under the name on a line of their own and as the
// test's properties key_differ and key_byrounding.
Agreement reportAgreement(DirectSamples& direct, const std::vector<int>& counts, const std::string& name,
                          const std::string& key);

#endif
