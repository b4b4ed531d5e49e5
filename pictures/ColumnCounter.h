// The seam between the Mandelbrot tiles and a way of counting: the escape counts of a few
// pixels of one surface column, and the pixel coordinates a counter computes them from.
#ifndef COLUMNCOUNTER_H
#define COLUMNCOUNTER_H

#include <vector>

class ColumnCounter {
public:
    virtual ~ColumnCounter() = default;
    // The counts of the surface's pixels (x, y + j) for j < count into counts[j], count at most
    // MandelbrotKernel::maxgroup, and where norms is given the |z|^2 that escaped into norms[j]
    // for each count below the limit. Called on any number of threads at once; changes nothing.
    virtual void counts(int x, int y, int count, int* counts, double* norms = nullptr) const = 0;
};

// The coordinate of each column and row of a w x h surface that holds the part of an image from
// image pixel (originx, originy): column x is x0 + (originx + x) / xscale, row y is
// y0 - (originy + y) / yscale, computed once per drawing rather than once per group of pixels;
// in doubles, or in ExtendedDouble for views below a double's range. A deep view's grid comes
// from its offsets (PixelOffsets::grid).
template <class Real>
struct PixelGridOf {
    std::vector<Real> columns, rows;

    PixelGridOf() = default;
    PixelGridOf(const Real& x0, const Real& xscale, const Real& y0, const Real& yscale, int originx,
                int originy, int w, int h)
        : columns(w > 0 ? w : 0), rows(h > 0 ? h : 0)
    {
        for (int x = 0; x < w; ++x)
            columns[x] = x0 + Real(originx + x) / xscale;
        for (int y = 0; y < h; ++y)
            rows[y] = y0 - Real(originy + y) / yscale;
    }
};
using PixelGrid = PixelGridOf<double>;

#endif
