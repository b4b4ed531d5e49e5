// The Mandelbrot set's pixels drawn on a worker pool in tiles of narrow column blocks, swept
// left to right: counts into a small buffer, the palette, then the stores row by row, with the
// clear done by the same tiles. The counts come from a ColumnCounter: the double kernel over
// the plane, or perturbation against a reference orbit.
#ifndef MANDELBROTBLOCKS_H
#define MANDELBROTBLOCKS_H

#include "canvas/DrawProgress.h"
#include "pictures/ColumnCounter.h"
#include "pictures/MandelbrotKernel.h"

#include <SDL/SDL.h>
#include <functional>

class CanvasView;
class WorkerPool;

// What a drawing reads, once, at its start.
struct MandelbrotFrame {
    SDL_Surface* surface;   // any depth; its clip rectangle bounds the stores and the clear
    int limit;              // the iteration limit: a count of limit or more takes entry 0
    int n;                  // the palette's length
    // max(n, 1) entries of 0xRRGGBBAA; a count below the limit takes entry count mod n, so
    // that a limit past the palette repeats it along the counts.
    const Uint32* palette;
    Uint32 clearcolor;      // in the surface's format
    // Smooth colour: a count k below the limit takes its entry blended toward the next count's
    // (its own where that is inside) by the fraction its escaping |z|^2 gives against
    // maxsquarenorm.
    bool smooth = false;
    double maxsquarenorm = 0;
};

// The counts of the double kernel: surface pixel (x, y) of the target stands for the plane
// point x1 + (originx + x) / xscale, y2 - (originy + y) / yscale of its view.
class PlaneCounter : public ColumnCounter {
public:
    PlaneCounter(const CanvasView& target, int n, double maxsquarenorm, KernelPath path,
                 MandelbrotKernel::Loop loop);
    // The same over w x h pixels from the target's origin, whatever its surface.
    PlaneCounter(const CanvasView& target, int w, int h, int n, double maxsquarenorm,
                 KernelPath path, MandelbrotKernel::Loop loop);
    void counts(int x, int y, int count, int* counts, double* norms = nullptr) const override;

private:
    PixelGrid grid;
    int n;
    double maxsquarenorm;
    KernelPath path;
    MandelbrotKernel::Loop loop;
};

class MandelbrotBlocks {
public:
    // Columns of a block: the widest frontier of an interrupted sweep.
    static constexpr int blockwidth = 64;
    // Rows of a band are a multiple of the widest kernel group, and at most this many, so that
    // a tile's buffer stays within 32 KiB.
    static constexpr int maxbandrows = 128;

    // How a w x h frame is cut into tiles for a number of threads. Tile t is band t % bands of
    // block t / bands: columns from blockwidth * block, rows from bandrows * band, both cut at
    // the frame's edge. Bands are short enough to give each thread 32 tiles or more.
    struct Layout {
        int blocks;    // of blockwidth columns, the last one narrower
        int bands;     // per block
        int bandrows;  // rows of a band, the last one shorter
        long long tiles() const { return (long long)blocks * bands; }
    };
    // Zero blocks and bands for an empty frame.
    static Layout layout(int w, int h, int threads);

    // The part of the next count that an escape with |z|^2 = norm beyond R^2 = maxsquarenorm
    // stands for, in the continuous count k + 1 - log2(ln |z| / ln R): 1 - log2(ln norm /
    // ln maxsquarenorm), within [0, 1]; 0 for a threshold of 1 or less, which has no such scale,
    // and for a norm that overflowed. logmaxsquarenorm is ln maxsquarenorm.
    static double escapeFraction(double norm, double logmaxsquarenorm);
    // Colour a (0xRRGGBBAA) blended toward b by the fraction f in [0, 1], each channel in 256
    // steps, rounded: a at 0, b at 1.
    static Uint32 blendColors(Uint32 a, Uint32 b, double f);

    // Does what SDL_FillRect(surface, NULL, clearcolor) followed by the one-thread column loop
    // does: every pixel of the clip rectangle gets the colour of its count by the counter (asked
    // for the pixels inside the clip rectangle only) through the palette,
    // mapped with SDL_MapRGBA, except where its column or row, taken as a 16-bit signed number,
    // falls outside the clip rectangle (rows from 32768 on), which gets the clear colour; pixels
    // outside the clip rectangle are left alone. Tiles run on the pool in the layout's order,
    // with poll as the pool's poll. True when the drawing is complete. False when poll stopped
    // it: then every pixel of some leading columns is complete, at most blockwidth columns
    // after them hold complete pixels and the clear colour, and the rest holds the clear colour
    // (tiles completed further right are cleared again). Nothing is left running, and no pixel
    // is left half-written. A frame wider than 32767 or higher than 65535 pixels, whose columns
    // or rows would wrap onto others, is refused with a line on standard error and cleared,
    // giving false. meter hears the share of the tiles done at every poll.
    static bool draw(WorkerPool& pool, const MandelbrotFrame& frame, const ColumnCounter& counter,
                     const std::function<bool()>& poll, const PhaseMeter& meter = PhaseMeter());
};

#endif
