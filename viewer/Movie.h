// Zoom movies: the frames of an exponential zoom from a picture's start-up view down to a place,
// each a PNG file of its own in one folder, any range of them at a time, keeping the frames that
// are already there.
#ifndef MOVIE_H
#define MOVIE_H

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "viewer/CommandLine.h"
#include "viewer/Location.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class Picture;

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

// The file of frame k in the folder: folder/frame-000042.png.
std::string frameFile(const std::string& folder, int k);

struct MovieJob {
    std::string folder;
    MoviePath path;
    FrameRange range;
    // Frames are drawn side by side in lanes, each on a thread and a pool of its own, so that
    // one frame's compression, file and serial steps overlap the others' drawing. A lane asks
    // for a picture for each frame: one with the movie's parameters that keeps nothing from an
    // earlier drawing (a reference orbit drawn against another frame's point would change
    // pixels), alive until the lane asks again. lanes is at least 1; the lanes share threads.
    int lanes = 1;
    std::function<Picture&(int lane)> picture;
    int threads = 1;
    // The record of the frames' picture and parameters; each frame's file carries it with the
    // frame's view and size, which also tells a frame already drawn from a file of another
    // movie. deep: the frames' views are held at their own precision (the picture zooms deep).
    Location place;
    bool deep = false;
    // The terminal kind of progress display, else a line every five seconds.
    bool terminal = false;
    double (*now)() = nullptr;  // seconds on a monotonic clock; null: the system's
};

// How a run ended: every frame of the range complete, stopped by a signal, or a frame failed.
enum class MovieResult { complete, stopped, failed };

// Lanes of a movie: one for each lanethreads threads, at most mostlanes, and one for frames of
// more than lanepixels, which hold the threads busy alone and each take a band's memory.
constexpr int lanethreads = 4;
constexpr int mostlanes = 8;
constexpr long lanepixels = 1L << 22;
int movieLanes(int threads, int width, int height);

// Draws the frames of the range that are not complete in the folder yet, the deepest first,
// with the progress on err, holding the range against other runs in the folder. A failure, or
// one of the StopSignals, ends the run after one line on err that names the frame; the frame
// being written is then not left behind, and the complete ones stay.
MovieResult runMovie(const MovieJob& job, FILE* err);

// The record a frame's file carries: the place's picture and parameters with the frame's view
// and size, at the frame's precision when deep, else as doubles.
std::string frameRecord(const Location& place, const PreciseView& frame, bool deep);
// True when the file is a whole PNG file (every chunk's checksum right, up to IEND) whose
// location record is exactly record.
bool frameComplete(const std::string& file, const std::string& record);

// Draws the movie of a command line whose action is movie; the exit status: 0 complete, 1
// stopped, a frame not written, 2 a place the frames cannot reach (a usage line and the help on
// err).
int runMovieCommand(const CommandLine& command, FILE* err);

#endif
