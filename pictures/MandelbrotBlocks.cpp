// The tiles of a Mandelbrot drawing: counts, palette and stores, and the clear before them.
#include "pictures/MandelbrotBlocks.h"

#include "canvas/Surface.h"
#include "canvas/WorkerPool.h"

#include <limits.h>
#include <memory>
#include <new>
#include <stdio.h>

namespace {

// Palettes up to this many entries are mapped to the surface's format once, before the tiles,
// when the frame has at least as many pixels: a mapping costs about as much as a dozen
// iterates, and tiles are short, so a tile keeping only its last mapping would map again at
// every column. Longer palettes keep the last mapping per tile, as the column loop did.
const int maxmappedentries = 65536;
const int mappingchunk = 1024;  // entries per task of the mapping

// A row or column this far below the frame's end has a later one landing on the same 16-bit
// position, whose value stays.
const int wrap = 65536;

bool neverStop() { return false; }

Uint32 mapColor(const SDL_PixelFormat* format, Uint32 p)
{
    return SDL_MapRGBA(const_cast<SDL_PixelFormat*>(format), p >> 24, (p >> 16) & 255,
                       (p >> 8) & 255, p & 255);
}

struct Job {
    const MandelbrotFrame& frame;
    MandelbrotBlocks::Layout layout;
    const Uint32* mapped;  // the palette in the surface's format, or null
    Uint32 firstmapped;    // entry 0 mapped
    WorkerPool& pool;
};

// Computes tile t column by column into a buffer, maps it in that order, then stores it row by
// row. A stop before the stores leaves the surface as it was.
void drawTile(const Job& job, int t)
{
    const MandelbrotFrame& f = job.frame;
    SDL_Surface* s = f.surface;
    const int w = s->w, h = s->h;
    const int block = t / job.layout.bands, band = t % job.layout.bands;
    const int x0 = block * MandelbrotBlocks::blockwidth, y0 = band * job.layout.bandrows;
    const int cols = w - x0 < MandelbrotBlocks::blockwidth ? w - x0 : MandelbrotBlocks::blockwidth;
    const int rows = h - y0 < job.layout.bandrows ? h - y0 : job.layout.bandrows;

    double cy[MandelbrotBlocks::maxbandrows];
    for (int r = 0; r < rows; ++r)
        cy[r] = f.y2 - (y0 + r) / f.yscale;
    // Counts, then in their place the mapped values, column after column.
    Uint32 values[MandelbrotBlocks::blockwidth * MandelbrotBlocks::maxbandrows];
    int counts[MandelbrotKernel::maxgroup];
    const int n = f.n;
    Uint32 lastpacked = f.palette[0], value = job.firstmapped;
    for (int c = 0; c < cols; ++c) {
        const double cx = (x0 + c) / f.xscale + f.x1;
        Uint32* column = values + c * rows;
        for (int g = 0; g < rows; g += MandelbrotKernel::maxgroup) {
            if (job.pool.stopping())
                return;
            const int m = rows - g < MandelbrotKernel::maxgroup ? rows - g : MandelbrotKernel::maxgroup;
            MandelbrotKernel::columnCounts(f.path, f.loop, cx, cy + g, m, n, f.maxsquarenorm, counts);
            for (int j = 0; j < m; ++j) {
                const int entry = counts[j] < n ? counts[j] : 0;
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

    // The column loop's store: 16-bit signed positions inside the clip rectangle.
    const SDL_Rect& clip = s->clip_rect;
    bool storecolumn[MandelbrotBlocks::blockwidth];
    Sint16 tx[MandelbrotBlocks::blockwidth];
    for (int c = 0; c < cols; ++c) {
        const int x = x0 + c;
        tx[c] = (Sint16)x;
        storecolumn[c] = x >= w - wrap && tx[c] >= clip.x && tx[c] <= clip.x + clip.w - 1;
    }
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        const Sint16 ty = (Sint16)y;
        if (y < h - wrap || ty < clip.y || ty > clip.y + clip.h - 1)
            continue;
        for (int c = 0; c < cols; ++c)
            if (storecolumn[c])
                Surface::setPixel(s, tx[c], ty, values[c * rows + r]);
    }
}

}  // namespace

MandelbrotBlocks::Layout MandelbrotBlocks::layout(int w, int h, int threads)
{
    Layout l = {0, 0, 0};
    if (w <= 0 || h <= 0)
        return l;
    l.blocks = (w - 1) / blockwidth + 1;
    int rows = maxbandrows;
    if (threads > 1) {
        const long long share = (h + 2LL * threads - 1) / (2LL * threads);
        const long long group = MandelbrotKernel::maxgroup;
        const long long rounded = (share + group - 1) / group * group;
        rows = rounded > maxbandrows ? maxbandrows : int(rounded);
    }
    l.bandrows = rows;
    l.bands = (h - 1) / rows + 1;
    return l;
}

void MandelbrotBlocks::clear(WorkerPool& pool, SDL_Surface* s, Uint32 color)
{
    if (s == nullptr)
        return;
    const long long bytes = (long long)s->pitch * s->h;
    // A rectangle names rows up to 32767 and columns up to 65535.
    if (pool.threads() == 1 || bytes < clearbytes || s->h > 32767 || s->w > 65535) {
        SDL_FillRect(s, NULL, color);
        return;
    }
    // Four bands a thread, so that an uneven start evens out.
    const int bands = pool.threads() * 4 < s->h ? pool.threads() * 4 : s->h;
    const int rows = (s->h - 1) / bands + 1;
    pool.run(
        (s->h - 1) / rows + 1,
        [&](int i) {
            const int y = i * rows;
            SDL_Rect r;
            r.x = 0;
            r.y = (Sint16)y;
            r.w = (Uint16)s->w;
            r.h = (Uint16)(s->h - y < rows ? s->h - y : rows);
            SDL_FillRect(s, &r, color);
        },
        neverStop);
}

bool MandelbrotBlocks::draw(WorkerPool& pool, const MandelbrotFrame& frame,
                            const std::function<bool()>& poll)
{
    SDL_Surface* s = frame.surface;
    if (s == nullptr || s->w <= 0 || s->h <= 0)
        return true;
    const Layout l = layout(s->w, s->h, pool.threads());
    if (l.tiles() > INT_MAX) {
        fprintf(stderr, "A %d x %d frame has too many tiles to draw\n", s->w, s->h);
        return false;
    }

    const int entries = frame.n > 0 ? frame.n : 1;
    std::unique_ptr<Uint32[]> mapped;
    if (entries <= maxmappedentries && entries <= (long long)s->w * s->h)
        mapped.reset(new (std::nothrow) Uint32[entries]);
    if (mapped) {
        Uint32* table = mapped.get();
        const bool complete = pool.run(
            (entries - 1) / mappingchunk + 1,
            [&](int i) {
                const int end = entries - i * mappingchunk < mappingchunk ? entries
                                                                          : (i + 1) * mappingchunk;
                for (int e = i * mappingchunk; e < end; ++e)
                    table[e] = mapColor(s->format, frame.palette[e]);
            },
            poll);
        if (!complete)
            return false;
    }

    const Job job = {frame, l, mapped.get(), mapColor(s->format, frame.palette[0]), pool};
    return pool.run(int(l.tiles()), [&](int t) { drawTile(job, t); }, poll, l.window());
}
