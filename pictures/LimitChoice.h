// The Mandelbrot set's iteration limit chosen for an image: the pixels it probes, the test of a
// limit against their counts at it, and the last choice, kept for the same image.
#ifndef LIMITCHOICE_H
#define LIMITCHOICE_H

#include "canvas/PreciseView.h"
#include "canvas/ViewRect.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/ReferenceOrbit.h"

#include <mpfr.h>
#include <vector>

struct CanvasView;

class LimitChoice {
public:
    // The limits tried, four times the last from the first: a limit is taken when the probe's
    // counts at it, their escapes between a quarter of it, half of it and it carried on at the
    // same rate, would turn at most turnedshare of the pixels from inside to outside at reach
    // times it. Counting at the limit itself makes the last reference orbit tried the drawing's
    // own, where counting at reach times it cost the drawing's orbit reach times over. The
    // last, the longest reference orbit (ReferenceOrbit::maxiterations), is taken as it is.
    static constexpr int firstlimit = 64;
    static constexpr int lastlimit = ReferenceOrbit::maxiterations;
    static constexpr int step = 4;
    static constexpr int reach = 16;
    static constexpr double turnedshare = 0.002;
    // The carried-on escapes are taken this many times over: the rate is that of two bands of
    // the counts, and an outer band of a minibrot's halo may come later.
    static constexpr double margin = 2;
    // The probe: columns spread evenly over the image, each with groups of rows spread evenly
    // down it, a kernel group of consecutive rows each; some 2500 pixels, about a twentieth of
    // an 800 x 600 image's work at the limit taken.
    static constexpr int probecolumns = 40;
    static constexpr int probegroups = 8;
    static constexpr int grouprows = 8;
    static_assert(grouprows <= MandelbrotKernel::maxgroup, "a group is counted at once");

    // One group of the probe: rows first to first + rows - 1 of column x.
    struct Group {
        int x, first, rows;
    };
    // The probe of a w x h image.
    static std::vector<Group> probe(int w, int h);

    // What counts at a limit say of it: Suits, Higher (the escapes go on past it), or NoEscape
    // (no count is below it: the view is inside the set, or its structure lies further).
    enum class Verdict { Suits, Higher, NoEscape };
    static Verdict judge(const std::vector<int>& counts, int limit);
    // A view where no pixel escapes up to insidelimit is taken as inside the set, at the first
    // limit, which draws it alike at any limit and fastest.
    static constexpr int insidelimit = 1 << 18;
    // Whether a deep view lies wholly inside the minibrot about it, so that no pixel escapes at
    // any limit, where counting to insidelimit would cost its reference orbit that many
    // iterations in MPFR: the period P of the attracting cycle the orbit of the point (x, y)
    // draws near (its last 2P iterates alike within settledness), the nucleus c0 of that
    // period by Newton's method against the orbit, and the view in the coordinate
    // u = (c - c0) L'(c0) / 2 (L the multiplier, L'(c0) = 2 dZ_P/dc times the product of 2 Z_j
    // for j from 1 to P - 1), in which a minibrot's main cardioid is about the whole set's:
    // the view lies within half of Koebe's disk about its centre for the cardioid's
    // multiplier 1 - sqrt(1 - 4u). A period given as tried is not tried again (0 for none);
    // it is set to the one found.
    static bool interior(const PreciseView& view, const ReferenceOrbit& orbit, mpfr_srcptr x,
                         mpfr_srcptr y, long& tried);
    static constexpr double settledness = 1e-9;

    // Whether the held choice is that of the target's whole image at the threshold.
    bool holds(const CanvasView& image, double maxsquarenorm) const;
    void hold(const CanvasView& image, double maxsquarenorm, int limit);
    int limit() const { return chosen; }

private:
    bool deep = false;
    PreciseView precise;
    ViewRect view = {0, 0, 0, 0};
    double xscaleheld = 0, yscaleheld = 0;
    int w = 0, h = 0;
    double norm = 0;
    int chosen = 0;  // 0: none held
};

#endif
