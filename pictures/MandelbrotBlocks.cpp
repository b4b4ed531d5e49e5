// The tiles of a Mandelbrot drawing: counts, palette, stores and the clear of their pixels.
#include "pictures/MandelbrotBlocks.h"

#include "canvas/CanvasView.h"
#include "canvas/WorkerPool.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits.h>
#include <memory>
#include <new>
#include <stdio.h>
#include <string.h>
#include <vector>

namespace {

// Palettes up to this many entries are mapped to the surface's format once, before the tiles,
// when the frame has at least as many pixels: a mapping costs about as much as a dozen
// iterates, and a tile that kept only its last mapping would map again at every column. Longer
// palettes keep the last mapping per tile, as the column loop did.
const int maxmappedentries = 65536;
// Entries per task of the mapping; a palette of one chunk is mapped on the calling thread,
// sooner than the workers would wake.
const int mappingchunk = 1024;

// Tiles a thread should get at least: a tile inside the set costs a hundred times one outside,
// and the last tiles handed out must be short against a whole drawing.
const int tilesperthread = 32;

bool neverStop() { return false; }

Uint32 mapColor(const SDL_PixelFormat* format, Uint32 p)
{
    return SDL_MapRGBA(const_cast<SDL_PixelFormat*>(format), p >> 24, (p >> 16) & 255,
                       (p >> 8) & 255, p & 255);
}

// Stores count values, stride apart in v, side by side from p in the surface's width (three
// bytes low byte first), as Surface::setPixel does one at a time.
void storeRow(Uint8* p, int bpp, const Uint32* v, int stride, int count)
{
    switch (bpp) {
    case 1:
        for (int c = 0; c < count; ++c, v += stride)
            p[c] = (Uint8)*v;
        break;
    case 2:
        for (int c = 0; c < count; ++c, v += stride) {
            Uint16 value = (Uint16)*v;
            memcpy(p + 2 * c, &value, sizeof value);
        }
        break;
    case 3:
        // Four bytes at a time, the fourth overwritten by the next pixel; the last pixel takes
        // only its own three, as the next bytes may be another tile's.
        for (int c = 0; c < count - 1; ++c, v += stride, p += 3)
            memcpy(p, v, 4);
        if (count > 0) {
            p[0] = (Uint8)*v;
            p[1] = (Uint8)(*v >> 8);
            p[2] = (Uint8)(*v >> 16);
        }
        break;
    default:
        for (int c = 0; c < count; ++c, v += stride)
            memcpy(p + 4 * c, v, sizeof *v);
        break;
    }
}

struct Job {
    const MandelbrotFrame& frame;
    const ColumnCounter& counter;
    MandelbrotBlocks::Layout layout;
    const Uint32* mapped;  // the palette in the surface's format, or null
    Uint32 firstmapped;    // entry 0 mapped
    const MandelbrotBlocks::Fractions* fractions;  // with smooth colour
    WorkerPool& pool;
    std::vector<char>& done;  // per tile, set once its pixels are stored
};

// The pixels of a tile that SDL_FillRect(surface, NULL, ...) fills: the part within the clip
// rectangle, as plain numbers.
struct TileArea {
    int x0, y0;              // the tile's first column and row
    int cols, rows;          // its size
    int first, last;         // its columns inside the clip rectangle, last < first for none
    int firstrow, lastrow;   // its rows inside it
};

TileArea tileArea(const SDL_Surface* s, const MandelbrotBlocks::Layout& l, int t)
{
    TileArea a;
    const int block = t / l.bands, band = t % l.bands;
    a.x0 = block * MandelbrotBlocks::blockwidth;
    a.y0 = band * l.bandrows;
    const int bw = MandelbrotBlocks::blockwidth;
    a.cols = s->w - a.x0 < bw ? s->w - a.x0 : bw;
    a.rows = s->h - a.y0 < l.bandrows ? s->h - a.y0 : l.bandrows;
    const SDL_Rect& clip = s->clip_rect;
    const int cx0 = clip.x, cx1 = clip.x + clip.w, cy0 = clip.y, cy1 = clip.y + clip.h;
    a.first = (cx0 > a.x0 ? cx0 : a.x0) - a.x0;
    a.last = (cx1 < a.x0 + a.cols ? cx1 : a.x0 + a.cols) - a.x0 - 1;
    a.firstrow = (cy0 > a.y0 ? cy0 : a.y0) - a.y0;
    a.lastrow = (cy1 < a.y0 + a.rows ? cy1 : a.y0 + a.rows) - a.y0 - 1;
    return a;
}

Uint8* rowStart(SDL_Surface* s, const TileArea& a, int r)
{
    const int bpp = s->format->BytesPerPixel;
    return (Uint8*)s->pixels + (long)(a.y0 + r) * s->pitch + (a.x0 + a.first) * bpp;
}

void clearTile(SDL_Surface* s, const TileArea& a, Uint32 color)
{
    if (a.first > a.last)
        return;
    for (int r = a.firstrow; r <= a.lastrow; ++r)
        storeRow(rowStart(s, a, r), s->format->BytesPerPixel, &color, 0, a.last - a.first + 1);
}

// Computes tile t column by column into a buffer and maps it in that order, then stores it row
// by row. A stop before the stores leaves the tile as it was.
void drawTile(const Job& job, int t)
{
    const MandelbrotFrame& f = job.frame;
    SDL_Surface* s = f.surface;
    const TileArea a = tileArea(s, job.layout, t);
    if (a.first > a.last || a.firstrow > a.lastrow) {
        job.done[t] = 1;
        return;
    }

    // The mapped values, column after column; the columns outside the clip are not computed.
    Uint32 values[MandelbrotBlocks::blockwidth * MandelbrotBlocks::maxbandrows];
    int counts[MandelbrotKernel::maxgroup];
    double norms[MandelbrotKernel::maxgroup];
    const int n = f.n > 0 ? f.n : 1, limit = f.limit;
    // The column loop stores at the row as a 16-bit signed number: rows from 32768 on fall
    // outside the clip rectangle there, and keep the clear colour.
    const int lastdrawn = a.y0 + a.lastrow > 32767 ? 32767 - a.y0 : a.lastrow;
    Uint32 lastpacked = f.palette[0], value = job.firstmapped;
    for (int c = a.first; c <= a.last; ++c) {
        Uint32* column = values + c * a.rows;
        for (int g = a.firstrow; g <= lastdrawn; g += MandelbrotKernel::maxgroup) {
            if (job.pool.stopping())
                return;
            const int m = lastdrawn + 1 - g < MandelbrotKernel::maxgroup ? lastdrawn + 1 - g
                                                                          : MandelbrotKernel::maxgroup;
            job.counter.counts(a.x0 + c, a.y0 + g, m, counts, f.smooth ? norms : nullptr);
            for (int j = 0; j < m; ++j) {
                const int k = counts[j];
                const int entry = k >= limit ? 0 : k < n ? k : k % n;
                if (f.smooth && k < limit) {
                    // Toward the colour the next count takes, or this one's where that is inside.
                    const int next = k + 1 >= limit ? entry : (k + 1) % n;
                    const double part = job.fractions->at(norms[j]);
                    const Uint32 p =
                        MandelbrotBlocks::blendColors(f.palette[entry], f.palette[next], part);
                    if (p != lastpacked) {
                        lastpacked = p;
                        value = mapColor(s->format, p);
                    }
                    column[g + j] = value;
                    continue;
                }
                if (job.mapped) {
                    column[g + j] = job.mapped[entry];
                    continue;
                }
                Uint32 p = f.palette[entry];
                if (p != lastpacked) {
                    lastpacked = p;
                    value = mapColor(s->format, p);
                }
                column[g + j] = value;
            }
        }
    }

    const int bpp = s->format->BytesPerPixel;
    for (int r = a.firstrow; r <= a.lastrow; ++r) {
        Uint8* p = rowStart(s, a, r);
        if (r > lastdrawn)
            storeRow(p, bpp, &f.clearcolor, 0, a.last - a.first + 1);
        else
            storeRow(p, bpp, values + a.first * a.rows + r, a.rows, a.last - a.first + 1);
    }
    job.done[t] = 1;
}

}  // namespace

PlaneCounter::PlaneCounter(const CanvasView& target, int n, double maxsquarenorm, KernelPath path,
                           MandelbrotKernel::Loop loop)
    : PlaneCounter(target, target.surface ? target.surface->w : 0,
                   target.surface ? target.surface->h : 0, n, maxsquarenorm, path, loop)
{
}

PlaneCounter::PlaneCounter(const CanvasView& target, int w, int h, int n, double maxsquarenorm,
                           KernelPath path, MandelbrotKernel::Loop loop)
    : grid(target.view.x1, target.xscale, target.view.y2, target.yscale, target.originx,
           target.originy, w, h),
      n(n), maxsquarenorm(maxsquarenorm), path(path), loop(loop)
{
}

void PlaneCounter::counts(int x, int y, int count, int* counts, double* norms) const
{
    MandelbrotKernel::columnCounts(path, loop, grid.columns[x], grid.rows.data() + y, count, n,
                                   maxsquarenorm, counts, norms);
}

double MandelbrotBlocks::escapeFraction(double norm, double logmaxsquarenorm)
{
    if (!(logmaxsquarenorm > 0))
        return 0;
    const double f = 1 - std::log2(std::log(norm) / logmaxsquarenorm);
    // An orbit escapes from within R, so |z| stays below R^2 + |c| and f near 0 or above; an
    // infinite or NaN norm gives -inf or NaN, which the compares take as 0.
    return f > 0 ? (f < 1 ? f : 1) : 0;
}

MandelbrotBlocks::Fractions::Fractions(double maxsquarenorm)
    : logmaxsquarenorm(maxsquarenorm > 1 ? std::log(maxsquarenorm) : 0)
{
    if (!(maxsquarenorm > 1 && maxsquarenorm <= 0x1p100))
        return;
    const double last = 4 * maxsquarenorm * maxsquarenorm;
    uint64_t from, to;
    memcpy(&from, &maxsquarenorm, sizeof from);
    memcpy(&to, &last, sizeof to);
    first = from >> (52 - pointbits);
    // The point after the last one's interval too, for the interpolation: at most 64 points for
    // each of some 200 octaves.
    const uint64_t count = (to >> (52 - pointbits)) - first + 2;
    points.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t bits = (first + i) << (52 - pointbits);
        double norm;
        memcpy(&norm, &bits, sizeof norm);
        points[i] = escapeFraction(norm, logmaxsquarenorm);
    }
}

MandelbrotBlocks::Layout MandelbrotBlocks::layout(int w, int h, int threads)
{
    Layout l = {0, 0, 0};
    if (w <= 0 || h <= 0)
        return l;
    l.blocks = (w - 1) / blockwidth + 1;
    int rows = maxbandrows;
    if (threads > 1) {
        const long long bands = ((long long)tilesperthread * threads - 1) / l.blocks + 1;
        const long long share = (h - 1) / bands + 1;
        const long long group = MandelbrotKernel::maxgroup;
        const long long rounded = (share + group - 1) / group * group;
        rows = rounded > maxbandrows ? maxbandrows : int(rounded);
    }
    l.bandrows = rows;
    l.bands = (h - 1) / rows + 1;
    return l;
}

bool MandelbrotBlocks::draw(WorkerPool& pool, const MandelbrotFrame& frame,
                            const ColumnCounter& counter, const std::function<bool()>& poll,
                            const PhaseMeter& meter)
{
    SDL_Surface* s = frame.surface;
    if (s == nullptr || s->w <= 0 || s->h <= 0)
        return true;
    const Layout l = layout(s->w, s->h, pool.threads());
    // SDL makes no surface this large, and beyond it columns or rows would wrap onto others.
    if (l.tiles() > INT_MAX || s->w > 32767 || s->h > 65535) {
        fprintf(stderr, "A %d x %d frame is too large to draw\n", s->w, s->h);
        SDL_FillRect(s, nullptr, frame.clearcolor);
        return false;
    }
    const int tiles = int(l.tiles());
    std::vector<char> done(tiles, 0);

    const int entries = frame.n > 0 ? frame.n : 1;
    std::unique_ptr<Uint32[]> mapped;
    if (entries <= maxmappedentries && entries <= (long long)s->w * s->h)
        mapped.reset(new (std::nothrow) Uint32[entries]);
    bool mappedall = true;
    if (mapped && entries <= mappingchunk) {
        for (int e = 0; e < entries; ++e)
            mapped[e] = mapColor(s->format, frame.palette[e]);
    } else if (mapped) {
        Uint32* table = mapped.get();
        mappedall = pool.run(
            (entries - 1) / mappingchunk + 1,
            [&](int i) {
                const int end = entries - i * mappingchunk < mappingchunk ? entries
                                                                          : (i + 1) * mappingchunk;
                for (int e = i * mappingchunk; e < end; ++e)
                    table[e] = mapColor(s->format, frame.palette[e]);
            },
            poll);
    }

    if (mappedall) {
        const Fractions fractions(frame.smooth ? frame.maxsquarenorm : 0);
        const Job job = {frame, counter, l, mapped.get(), mapColor(s->format, frame.palette[0]),
                         &fractions, pool, done};
        // Read by the poll on this thread while the workers count them.
        std::atomic<int> finished{0};
        const std::function<bool()> told = [&] {
            meter.at((double)finished.load(std::memory_order_relaxed) / tiles);
            return poll();
        };
        meter.at(0);
        pool.run(
            tiles,
            [&](int t) {
                drawTile(job, t);
                finished.fetch_add(1, std::memory_order_relaxed);
            },
            meter.progress ? told : poll);
    }
    int firstopen = 0;
    while (firstopen < tiles && done[firstopen])
        ++firstopen;
    if (firstopen == tiles) {
        meter.at(1);
        return true;
    }
    // Stopped: the block of the first unfinished tile keeps what it finished, every other tile
    // that is not finished or lies further right gets the clear colour.
    const int frontier = firstopen / l.bands;
    pool.run(
        tiles,
        [&](int t) {
            if (t >= firstopen && (!done[t] || t / l.bands > frontier))
                clearTile(s, tileArea(s, l, t), frame.clearcolor);
        },
        neverStop);
    return false;
}
