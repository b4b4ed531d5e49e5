// The path of a zoom movie: the view of each frame from a picture's start-up view down to a
// place, computed in MPFR so that every machine and every run gives the same corners.
#ifndef MOVIEPATH_H
#define MOVIEPATH_H

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"

// The path of the zoom. Frame 1 is the start-up view and frame N the place, both exactly; each
// frame between is as wide and as tall as the one before times constant factors (the width's
// and the height's: one factor when both views have the frames' ratio), and its centre moves
// with the size, so that one point keeps its spot in every frame:
//   s_k = (W_place / W_start) ^ ((k - 1) / (N - 1))
//   width_k = W_start * s_k
//   centre_k = centre_start + (centre_place - centre_start) * (1 - s_k) / (1 - s_N)
// (with the height's factor for y). That fixed point, (centre_place - s_N centre_start) /
// (1 - s_N), lies W_place / (W_start - W_place) times the start's distance from the place's
// centre: in a deep zoom the place's centre all but keeps its spot too. Every value is
// computed in MPFR, correctly rounded, at the place's precision, so a frame's corners are the
// same on every machine and in every run whatever range is drawn.
class MoviePath {
public:
    // Frame numbers are six digits in the file names.
    static constexpr int mostframes = 999999;
    // unreachable: a frame between the two views would leave the range of a double or pass the
    // zoom floor.
    enum class Result { made, toofewframes, toomanyframes, notdeeper, unreachable };

    // start and place over the frames' size in pixels, place the deeper. On a result other than
    // made the path is unchanged.
    Result make(const PreciseView& start, const PreciseView& place, int frames);

    int frames() const { return n; }
    // Frame k, 1 to frames(), at the precision its own pixel needs. make() has tried the frames
    // nearest to the two ends, and those between lie within them; a frame that could not be
    // made all the same is a view without pixels, never a view of another place.
    PreciseView frame(int k) const;
    // The same, false when frame k cannot be made.
    bool frame(int k, PreciseView& view) const;

private:
    // One axis of the path at its precision: the start's centre and size, the move to the
    // place's centre, log s_N and 1 - s_N.
    struct Axis {
        Axis() = default;
        Axis(mpfr_srcptr startlow, mpfr_srcptr starthigh, mpfr_srcptr placelow,
             mpfr_srcptr placehigh, long bits);
        // Frame k of n: its centre into centre (of the axis's precision), its size returned.
        ExtendedDouble frame(long k, long n, mpfr_ptr centre) const;
        MpfrNumber cs{PreciseView::deepbits}, ss{PreciseView::deepbits},
            move{PreciseView::deepbits}, logratio{PreciseView::deepbits},
            rest{PreciseView::deepbits};
    };
    PreciseView start, place;
    Axis x, y;
    int n = 0;
};

#endif
