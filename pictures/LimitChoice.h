// The Mandelbrot set's iteration limit chosen for an image: the pixels it probes, the test of a
// limit against their counts at 16 times it, and the last choice, kept for the same image.
#ifndef LIMITCHOICE_H
#define LIMITCHOICE_H

#include "canvas/PreciseView.h"
#include "canvas/ViewRect.h"
#include "pictures/MandelbrotKernel.h"

#include <vector>

struct CanvasView;

class LimitChoice {
public:
    // The limits tried, doubling from the first: a limit is taken when at most turnedshare of
    // the probe's pixels turn from inside to outside at 16 times it. The last is the longest
    // reference orbit's limit over 16 (ReferenceOrbit::maxiterations).
    static constexpr int firstlimit = 64;
    static constexpr int lastlimit = 1 << 20;
    static constexpr int reach = 16;
    static constexpr double turnedshare = 0.002;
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
    // Whether a limit suits counts at reach times it: few of them are limit or more and below
    // reach times it.
    static bool suits(const std::vector<int>& counts, int limit);
    // Whether any of counts at reach times the limit is below that. Where none is, the
    // structure may lie further: the limit goes up reach times at once, up to insidelimit; a
    // view that shows no escape there is taken as inside the set, at the first limit, which
    // draws it alike at any limit and fastest.
    static bool escapes(const std::vector<int>& counts, int limit);
    static constexpr int insidelimit = 1 << 14;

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
