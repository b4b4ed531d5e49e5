// The zoom path's axes and frames, each value correctly rounded at the place's precision.
#include "cli/MoviePath.h"

#include <algorithm>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;

// The centre and the size of a view along one axis, at the path's precision.
void axisOf(mpfr_srcptr low, mpfr_srcptr high, mpfr_ptr centre, mpfr_ptr size)
{
    mpfr_add(centre, low, high, nearest);
    mpfr_div_2ui(centre, centre, 1, nearest);
    mpfr_sub(size, high, low, nearest);
}

}  // namespace

MoviePath::Axis::Axis(mpfr_srcptr startlow, mpfr_srcptr starthigh, mpfr_srcptr placelow,
                      mpfr_srcptr placehigh, long bits)
    : cs(bits), ss(bits), move(bits), logratio(bits), rest(bits)
{
    MpfrNumber cp(bits), sp(bits);
    axisOf(startlow, starthigh, cs, ss);
    axisOf(placelow, placehigh, cp, sp);
    mpfr_div(rest, sp, ss, nearest);  // s_N
    mpfr_log(logratio, rest, nearest);
    mpfr_ui_sub(rest, 1, rest, nearest);
    mpfr_sub(move, cp, cs, nearest);
}

// The share t = (k - 1) / (N - 1) of the way in the logarithm of the size. The size goes on as
// a double's mantissa with an exponent of its own: within a double's range exactly the nearest
// double, and far below it still the same 53 bits.
ExtendedDouble MoviePath::Axis::frame(long k, long n, mpfr_ptr centre) const
{
    const long bits = cs.precision();
    MpfrNumber s(bits), share(bits);
    mpfr_mul_si(s, logratio, k - 1, nearest);
    mpfr_div_si(s, s, n - 1, nearest);
    mpfr_exp(s, s, nearest);  // s_k
    mpfr_ui_sub(share, 1, s, nearest);
    mpfr_div(share, share, rest, nearest);
    mpfr_mul(centre, move, share, nearest);
    mpfr_add(centre, centre, cs, nearest);
    mpfr_mul(s, ss, s, nearest);
    return toExtended(s);
}

MoviePath::Result MoviePath::make(const PreciseView& s, const PreciseView& p, int frames)
{
    if (frames < 2)
        return Result::toofewframes;
    if (frames > mostframes)
        return Result::toomanyframes;
    const long bits = std::max(s.precision(), p.precision()) + 1;
    MpfrNumber ws(bits), wp(bits), hs(bits), hp(bits);
    mpfr_sub(ws, s.x2(), s.x1(), nearest);
    mpfr_sub(wp, p.x2(), p.x1(), nearest);
    mpfr_sub(hs, s.y2(), s.y1(), nearest);
    mpfr_sub(hp, p.y2(), p.y1(), nearest);
    if (!(mpfr_less_p(wp, ws) && mpfr_less_p(hp, hs)))
        return Result::notdeeper;
    MoviePath t;
    t.start = s;
    t.place = p;
    t.n = frames;
    const long pathbits = std::max(p.precision(), PreciseView::deepbits);
    t.x = Axis(s.x1(), s.x2(), p.x1(), p.x2(), pathbits);
    t.y = Axis(s.y1(), s.y2(), p.y1(), p.y2(), pathbits);
    // The frames between go from the start's corners to the place's and from the start's pixel
    // to the place's: the first and the last of them are the two that could leave the range of
    // a double or pass the zoom floor.
    PreciseView v;
    for (int k : {2, frames - 1})
        if (k < frames && !t.frame(k, v))
            return Result::unreachable;
    *this = std::move(t);
    return Result::made;
}

bool MoviePath::frame(int k, PreciseView& v) const
{
    if (k <= 1) {
        v = start;
        return true;
    }
    if (k >= n) {
        v = place;
        return true;
    }
    const long bits = x.cs.precision();
    MpfrNumber cx(bits), cy(bits);
    const ExtendedDouble w = x.frame(k, n, cx), h = y.frame(k, n, cy);
    return v.setCentred(cx, cy, w, h, place.width(), place.height(), place.keepAspect());
}

PreciseView MoviePath::frame(int k) const
{
    PreciseView v;
    if (!frame(k, v))
        return PreciseView();
    return v;
}
