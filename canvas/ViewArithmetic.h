// The view arithmetic of the canvas written once over the number type of the corners: doubles for
// the views of every picture, MPFR numbers for a view deeper than a double reaches.
#ifndef VIEWARITHMETIC_H
#define VIEWARITHMETIC_H

#include "canvas/MpfrNumber.h"
#include "canvas/ViewRect.h"

#include <cmath>
#include <type_traits>
#include <utility>

// Rect is any rectangle with corners x1, y1, x2, y2 of one number type: ViewRect, or the corners
// of a PreciseView. Each function is one sequence of operations, so that at 53 bits the MPFR
// corners come out as the double ones, bit for bit.
namespace ViewArithmetic {

template <class Rect>
using NumberOf = std::decay_t<decltype(std::declval<Rect&>().x1)>;

// The rectangle with the two corners (any order) ordered. The second of an unordered (NaN) pair
// goes first.
template <class Rect, class Num>
void setOrdered(Rect& r, const Num& ax, const Num& ay, const Num& bx, const Num& by)
{
    const bool xless = ax < bx, yless = ay < by;
    r.x1 = xless ? ax : bx;
    r.y1 = yless ? ay : by;
    r.x2 = xless ? bx : ax;
    r.y2 = yless ? by : ay;
}

// The keep-aspect fit to w x h pixels: the view is widened about its centre along the axis that
// is too short for the pixels' ratio. A ratio equal to the pixels' keeps the height. A NaN ratio
// (a collapsed view) compares as not greater.
template <class Rect>
void fit(Rect& r, double w, double h)
{
    using Num = NumberOf<Rect>;
    const Num W = r.x2 - r.x1, H = r.y2 - r.y1;
    const Num cx = (r.x1 + r.x2) * 0.5, cy = (r.y1 + r.y2) * 0.5;
    if (W / H > w / h) {
        const Num halfheight = (h / w) * W * 0.5;
        r.x1 = cx - W * 0.5;
        r.y1 = cy - halfheight;
        r.x2 = cx + W * 0.5;
        r.y2 = cy + halfheight;
    } else {
        const Num halfwidth = (H / (h / w)) * 0.5;
        r.x1 = cx - halfwidth;
        r.y1 = cy - H * 0.5;
        r.x2 = cx + halfwidth;
        r.y2 = cy + H * 0.5;
    }
}

// Pixels per plane unit over w x h pixels, each quotient rounded to a double's mantissa once it
// is computed at the corners' precision: a double for double corners, and for MPFR corners the
// same value with an exponent of its own, which views far below a double's range need.
template <class Rect>
using ScaleOf = decltype(scaleOf(std::declval<const NumberOf<Rect>&>()));

template <class Rect>
void scales(const Rect& r, double w, double h, ScaleOf<Rect>& xscale, ScaleOf<Rect>& yscale)
{
    xscale = scaleOf(w / (r.x2 - r.x1));
    yscale = scaleOf(h / (r.y2 - r.y1));
}

// The canvas mapping, pixel to plane: x1 + px / xscale, y2 - py / yscale.
template <class Rect, class Scale>
NumberOf<Rect> planeX(const Rect& r, int px, const Scale& xscale)
{
    return r.x1 + numberLike(px, r.x1) / xscale;
}
template <class Rect, class Scale>
NumberOf<Rect> planeY(const Rect& r, int py, const Scale& yscale)
{
    return r.y2 - numberLike(py, r.y2) / yscale;
}

// The zoom-in's rectangle: the plane points of two pixel corners, ordered.
template <class Rect, class Scale>
void zoomIn(Rect& r, const Scale& xscale, const Scale& yscale, int startx, int starty, int endx, int endy)
{
    const auto ax = planeX(r, startx, xscale), ay = planeY(r, starty, yscale);
    const auto bx = planeX(r, endx, xscale), by = planeY(r, endy, yscale);
    setOrdered(r, ax, ay, bx, by);
}

// The zoom-out's rectangle: 2.5 times the width about the same centre, at the ratio of w x h
// pixels.
template <class Rect>
void zoomOut(Rect& r, double w, double h)
{
    using Num = NumberOf<Rect>;
    const Num cx = (r.x1 + r.x2) * 0.5, cy = (r.y1 + r.y2) * 0.5;
    const Num W = (r.x2 - r.x1) * 2.5;
    const Num halfheight = (h * W / w) * 0.5;
    r.x1 = cx - W * 0.5;
    r.y1 = cy - halfheight;
    r.x2 = cx + W * 0.5;
    r.y2 = cy + halfheight;
}

// True when each corner, rounded to a double, is finite: past the range of a double a view could
// be neither shown nor widened again.
template <class Rect>
bool finiteCorners(const Rect& r)
{
    return std::isfinite(toDouble(r.x1)) && std::isfinite(toDouble(r.y1)) &&
           std::isfinite(toDouble(r.x2)) && std::isfinite(toDouble(r.y2));
}

// The pixel a w x h frame of W x H plane units would have: the fit widens the narrower side.
inline ExtendedDouble pixelOf(const ExtendedDouble& W, const ExtendedDouble& H, int w, int h,
                              bool keepaspect)
{
    const ExtendedDouble pw = abs(W) / ExtendedDouble(w), ph = abs(H) / ExtendedDouble(h);
    return keepaspect == (pw < ph) ? ph : pw;
}

// The larger of two magnitudes.
inline ExtendedDouble larger(const ExtendedDouble& a, const ExtendedDouble& b)
{
    return a < b ? b : a;
}

// True when the rectangle has room between its corners on both axes and finite scales: what a
// zoom-in must leave for the view to be drawn and zoomed out of again.
template <class Rect, class Scale>
bool open(const Rect& r, const Scale& xscale, const Scale& yscale)
{
    using std::isfinite;
    return r.x2 > r.x1 && r.y2 > r.y1 && isfinite(xscale) && isfinite(yscale);
}

// True when a view in doubles can be drawn: finite corners, room between them and finite scales
// above 0 (a width past a double's range has a scale of 0).
inline bool drawable(const ViewRect& r, double xscale, double yscale)
{
    return finiteCorners(r) && open(r, xscale, yscale) && xscale > 0 && yscale > 0;
}

}  // namespace ViewArithmetic

#endif
