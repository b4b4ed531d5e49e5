// Zoom movies: the frames of an exponential zoom from a picture's start-up view down to a place,
// each a PNG file of its own in one folder, any range of them at a time, keeping the frames that
// are already there.
#ifndef MOVIE_H
#define MOVIE_H

#include "cli/CommandLine.h"
#include "places/Location.h"
#include "cli/MovieFolder.h"
#include "cli/MoviePath.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class Picture;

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
    // The record of the frames' picture, parameters and samples (each frame drawn over its
    // sub-pixels as Place::sampledDrawing makes them); each frame's file carries it with the
    // frame's view and size, which also tells a frame already drawn from a file of another
    // movie. deep: the frames' views are held at their own precision (the picture zooms deep).
    Location record;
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

// Draws the movie of a command line whose action is movie; the exit status: 0 complete, 1
// stopped, a frame not written, 2 a place the frames cannot reach (a usage line and the help on
// err).
int runMovieCommand(const CommandLine& command, FILE* err);

#endif
