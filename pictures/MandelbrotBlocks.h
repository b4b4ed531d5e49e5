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
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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

    // escapeFraction for one threshold, tabulated for the many pixels of a drawing, where its
    // two logarithms would take longer than the bands' whole pixel: at 64 points an octave of
    // |z|^2 from the threshold to 4 times its square (|z|^2 stays below (R^2 + |c|)^2), linear
    // between them, within 1e-4 of it (the blend takes 256 steps). Beyond that range, and for a
    // threshold outside 1 to 2^100, where the table would be long, the fraction itself.
    class Fractions {
    public:
        explicit Fractions(double maxsquarenorm);
        double at(double norm) const;

    private:
        static constexpr int pointbits = 6;  // of the mantissa: 64 points an octave
        double logmaxsquarenorm;
        unsigned long long first = 0;  // the bits of the first point, shifted by 52 - pointbits
        std::vector<double> points;    // empty: none
    };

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

// Inline: both are taken for every pixel of a smooth drawing.

inline Uint32 MandelbrotBlocks::blendColors(Uint32 a, Uint32 b, double f)
{
    const Uint32 w = (Uint32)(f * 256 + 0.5);  // 0 to 256
    // Two channels at a time, 16 bits apart: each one's ca (256 - w) + cb w + 128 stays below
    // 2^16, so none carries into the next.
    const Uint32 even = 0x00FF00FF;
    auto pair = [&](Uint32 ca, Uint32 cb) {
        return ((ca * (256 - w) + cb * w + 0x00800080) >> 8) & even;
    };
    return pair(a & even, b & even) | (pair((a >> 8) & even, (b >> 8) & even) << 8);
}

inline double MandelbrotBlocks::Fractions::at(double norm) const
{
    std::uint64_t bits;
    std::memcpy(&bits, &norm, sizeof bits);
    // A negative, NaN or infinite norm lies beyond the points, as one below the threshold.
    const std::uint64_t i = (bits >> (52 - pointbits)) - first;
    if (i + 1 >= points.size())
        return escapeFraction(norm, logmaxsquarenorm);
    const std::uint64_t step = std::uint64_t(1) << (52 - pointbits);
    const double t = (double)(bits & (step - 1)) / (double)step;
    return points[i] + (points[i + 1] - points[i]) * t;
}

#endif
