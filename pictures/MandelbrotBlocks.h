// The Mandelbrot set's pixels drawn on a worker pool in tiles of narrow column blocks, swept
// left to right: counts into a small buffer, the palette, then the stores row by row; and the
// clear before it, shared out the same way.
#ifndef MANDELBROTBLOCKS_H
#define MANDELBROTBLOCKS_H

#include "pictures/MandelbrotKernel.h"

#include <SDL/SDL.h>
#include <functional>

class WorkerPool;

// What a drawing reads, once, at its start.
struct MandelbrotFrame {
    SDL_Surface* surface;   // any depth; its clip rectangle bounds the stores
    double x1, y2;          // pixel (x, y) stands for x / xscale + x1, y2 - y / yscale
    double xscale, yscale;  // pixels per plane unit
    int n;                  // the iteration limit, and the palette's length
    double maxsquarenorm;
    const Uint32* palette;  // max(n, 1) entries of 0xRRGGBBAA; a count of n or more takes entry 0
    MandelbrotKernel::Path path;
    MandelbrotKernel::Loop loop;
};

class MandelbrotBlocks {
public:
    // Columns of a block. The tiles running at any moment lie within two neighbouring blocks,
    // so an interrupted sweep's frontier is at most two blocks wide.
    static constexpr int blockwidth = 32;
    static constexpr int frontierwidth = 2 * blockwidth;
    // Rows of a band are a multiple of the widest kernel group, and at most this many.
    static constexpr int maxbandrows = 256;

    // How a w x h frame is cut into tiles for a number of threads. Tile t is band t % bands of
    // block t / bands: columns from blockwidth * block, rows from bandrows * band, both cut at
    // the frame's edge. The pool runs the tiles in that order within a window of one block's
    // tiles; bands are about half as tall as the frame shared among the threads, so that the
    // window holds twice as many tiles as there are threads.
    struct Layout {
        int blocks;    // of blockwidth columns, the last one narrower
        int bands;     // per block
        int bandrows;  // rows of a band, the last one shorter
        long long tiles() const { return (long long)blocks * bands; }
        int window() const { return bands; }
    };
    // Zero blocks and bands for an empty frame.
    static Layout layout(int w, int h, int threads);

    // Fills exactly what SDL_FillRect(s, NULL, color) fills (the clip rectangle), in bands of
    // rows on the pool; a surface of fewer bytes than clearbytes, or one whose rows cannot all
    // be named by a rectangle, in one call on the calling thread. Does not poll.
    static constexpr long clearbytes = 4L << 20;
    static void clear(WorkerPool& pool, SDL_Surface* s, Uint32 color);

    // Stores the pixels of the frame, each the value the one-thread column loop stores: the
    // colour of its count through the palette, mapped with SDL_MapRGBA, at column and row taken
    // as 16-bit signed numbers, only within the clip rectangle; where rows 65536 apart land on
    // the same row the lower one's value is the one that stays. Tiles run on the pool in the
    // layout's order with poll as the pool's poll. True when every pixel was stored. False
    // when poll stopped the drawing: every pixel then holds either its value or what it held
    // before, and every column left of some column c is complete while none right of c +
    // frontierwidth - 1 was touched. A frame of more tiles than an int counts (larger than any
    // surface memory holds) is refused with a line on standard error, storing nothing.
    static bool draw(WorkerPool& pool, const MandelbrotFrame& frame,
                     const std::function<bool()>& poll);
};

#endif
