// The banded render: the parts of each band drawn off-screen, their rows handed to the encoder,
// and a temporary file that takes the target's name only once it is complete.
#include "places/BandedRender.h"

#include "canvas/CanvasView.h"
#include "canvas/PreciseView.h"
#include "pictures/Picture.h"
#include "places/Place.h"
#include "places/SaveTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

using Result = SaveResult;
using Outcome = BandedRender::Outcome;

// The same pixels as s, fewer rows: the last band of an image.
SDL_Surface* topRowsOf(SDL_Surface* s, int h)
{
    return SDL_CreateRGBSurfaceFrom(s->pixels, s->w, h, 32, s->pitch, 0x000000FF, 0x0000FF00,
                                    0x00FF0000, 0xFF000000);
}

// The drawings' interrupter, and the watcher's cancel, asked at the interrupter's own rate; the
// watcher hears the progress within the band at the same rate, so that a long first band (a
// deep orbit) shows its progress too.
class RenderInterrupter : public Interrupter {
public:
    RenderInterrupter(Interrupter* inner, BandedRender::Watcher* watcher)
        : Interrupter(inner ? inner->interval : defaultinterval), inner(inner), watcher(watcher)
    {
    }
    bool poll() override
    {
        if (watcher) {
            // The parts of a band start their drawings again from 0; the share told only grows.
            const double done = bandfrom + bandshare * drawing.done();
            if (done > told) {
                told = done;
                watcher->drawingProgress(done);
            }
        }
        return (inner && inner->poll()) || (watcher && watcher->cancelled());
    }
    // The band about to be drawn: from of the image lies above it, and it is share of it.
    void band(double from, double share)
    {
        bandfrom = from;
        bandshare = share;
    }

    DrawProgress drawing;  // the band's

private:
    Interrupter* inner;
    BandedRender::Watcher* watcher;
    double bandfrom = 0, bandshare = 0, told = 0;
};

// The watcher's cancel alone, for the encoder's waits: an interrupted drawing still has its
// partial picture written, a cancelled one no file.
class CancelInterrupter : public Interrupter {
public:
    explicit CancelInterrupter(BandedRender::Watcher* watcher) : watcher(watcher) {}
    bool poll() override { return watcher && watcher->cancelled(); }

private:
    BandedRender::Watcher* watcher;
};

// The surfaces of the parts of a band, freed with it.
struct Surfaces {
    std::vector<SDL_Surface*> all;
    ~Surfaces()
    {
        for (SDL_Surface* s : all)
            SDL_FreeSurface(s);
    }
};

bool sampled(const BandedRender::Job& job) { return job.samples > 1; }

// The sides of the image the picture is drawn over: the file's, or its sub-pixels'.
int drawnWidth(const BandedRender::Job& job)
{
    return sampled(job) ? job.subpixels->width : job.width;
}
int drawnHeight(const BandedRender::Job& job)
{
    return sampled(job) ? job.subpixels->height : job.height;
}

// How the drawing is cut: parts of equal width side by side (the last one narrower), in bands
// of equal height (the last one lower).
struct Cut {
    int count;        // parts across
    int width;        // columns of a part
    int rows;         // rows of a band
    size_t rowbytes;  // of a whole drawn row

    explicit Cut(const BandedRender::Job& job)
    {
        const int w = drawnWidth(job), h = drawnHeight(job);
        const int partwidth = std::max(1, std::min(job.partwidth, BandedRender::widestpart));
        count = (w + partwidth - 1) / partwidth;
        width = (w + count - 1) / count;
        rowbytes = (size_t)w * 4;
        rows = job.bandrows > 0 ? std::min(job.bandrows, h)
                                : (int)std::min<size_t>(
                                      std::max<size_t>(1, BandedRender::bandbytes / rowbytes),
                                      (size_t)std::min(h, BandedRender::tallestband));
        // Whole blocks of sub-pixel rows: bandbytes holds maxsamples rows of the widest drawing,
        // and h is a multiple of the samples.
        rows = std::max(job.samples, rows / job.samples * job.samples);
    }
};

// One render's drawing and writing, band by band, into a file opened for it.
class BandWriter {
public:
    BandWriter(const BandedRender::Job& job, Outcome& out)
        : job(job), cut(job), out(out), stop(job.interrupter, job.watcher), cancel(job.watcher)
    {
    }

    void run(FILE* file)
    {
        if (!makeParts() || !openStream(file))
            return;
        const int h = drawnHeight(job);
        for (int top = 0; top < h; top += cut.rows) {
            const int n = std::min(cut.rows, h - top);
            Surfaces shorter;
            if (!placeParts(top, n, shorter))
                return;
            stop.band((double)top / h, (double)n / h);
            // After an interruption the rest of the image stays as the clear left it.
            if (!out.interrupted && !drawBand())
                return;
            if (!writeBand(n))
                return;
            if (out.interrupted && top + n < h)
                for (SDL_Surface* s : full.all)
                    SDL_FillRect(s, nullptr, 0);
            if (job.watcher) {
                job.watcher->progress((double)(top + n) / h);
                if (job.watcher->cancelled()) {
                    out.result = Result::cancelled;
                    return;
                }
            }
        }
        out.result = png.finish();
        out.error = png.error();
    }

private:
    bool noSurface(int w, int h)
    {
        out.result = Result::nosurface;
        out.surfacewidth = w;
        out.surfaceheight = h;
        out.sdlerror = SDL_GetError();
        return false;
    }

    // The surfaces of a full band, and the parts' views: every part takes the view fitted to
    // the whole image, and its scales.
    bool makeParts()
    {
        const int w = drawnWidth(job);
        for (int k = 0; k < cut.count; ++k) {
            const int pw = std::min(cut.width, w - k * cut.width);
            SDL_Surface* s = BandedRender::makeSurface(pw, cut.rows);
            if (job.watcher)
                job.watcher->surfaceMade(s, pw, cut.rows);
            if (!s)
                return noSurface(pw, cut.rows);
            full.all.push_back(s);
        }
        image.surface = full.all[0];
        image.imagewidth = w;
        image.imageheight = drawnHeight(job);
        image.keepaspect = job.picture->keepsAspect();
        if (job.pool)
            image.pool = job.pool;
        if (job.precise) {
            image.set(sampled(job) ? job.subpixels->precise : *job.precise);
        } else if (sampled(job)) {
            image.view = job.subpixels->view;
            image.keepaspect = false;
            image.updateScale();
            image.keepaspect = job.picture->keepsAspect();
        } else if (job.fitted) {
            image.view = job.view;
            image.keepaspect = false;
            image.updateScale();
            image.keepaspect = job.picture->keepsAspect();
        } else {
            image.setView(job.view.x1, job.view.y1, job.view.x2, job.view.y2);
        }
        if (job.interrupter || job.watcher)
            image.interrupter = &stop;
        if (job.watcher)
            image.progress = &stop.drawing;
        if (job.palettes)
            image.palettes = job.palettes;
        image.deepbytes = job.deepbytes;
        parts.assign(cut.count, image);
        return true;
    }

    bool openStream(FILE* file)
    {
        const int threads = (int)std::max<size_t>(
            1, std::min<size_t>((size_t)PngStream::coreCount(),
                                BandedRender::encoderbytes / PngStream::bytesPerThread(job.width)));
        if (job.record) {
            Location place = *job.record;
            place.samples = job.samples;
            // The record gives what every band takes, so that it draws the file again.
            for (const auto& chosen : job.picture->chosenParameters(image))
                for (auto& p : place.parameters)
                    if (p.first == chosen.first)
                        p.second = chosen.second;
            Place::describe(job.precise, sampled(job) ? job.view : image.view, job.width,
                            job.height, place);
            png.setTextChunks({{LocationRecord::keyword, LocationRecord::write(place)}});
        }
        if (job.watcher)
            png.setInterrupter(&cancel);
        out.result = png.open(file, job.width, job.height, threads);
        out.error = png.error();
        row.resize(cut.count > 1 ? cut.rowbytes : 0);
        if (sampled(job)) {
            sums.assign((size_t)job.width * 4, 0);
            mean.resize((size_t)job.width * 4);
        }
        return out.result == Result::written;
    }

    // The parts' surfaces and places for the band of n rows from top; the last band's are the
    // top rows of the full ones, held in shorter.
    bool placeParts(int top, int n, Surfaces& shorter)
    {
        for (int k = 0; k < cut.count; ++k) {
            SDL_Surface* s = full.all[k];
            if (n < cut.rows) {
                s = topRowsOf(s, n);
                if (!s)
                    return noSurface(full.all[k]->w, n);
                shorter.all.push_back(s);
            }
            parts[k].surface = s;
            parts[k].originx = k * cut.width;
            parts[k].originy = top;
        }
        return true;
    }

    // Draws the band into its parts; a stop of the interrupter is a cancel when the watcher
    // says so, otherwise the picture is partial from here.
    bool drawBand()
    {
        int locked = 0;
        while (locked < cut.count && parts[locked].lock())
            ++locked;
        if (locked == cut.count) {
            for (CanvasView& part : parts)
                part.failure = DrawFailure();
            image.startDrawing();
            job.picture->drawParts(parts.data(), cut.count);
        }
        for (int k = 0; k < locked; ++k)
            parts[k].unlock();
        if (locked < cut.count) {
            out.result = Result::nolock;
            return false;
        }
        for (const CanvasView& part : parts)
            if (part.failure.failed()) {
                out.result = Result::notdrawn;
                out.failure = part.failure;
                return false;
            }
        if (image.interrupter->interrupted()) {
            if (job.watcher && job.watcher->cancelled()) {
                out.result = Result::cancelled;
                return false;
            }
            out.interrupted = true;
        }
        return true;
    }

    // Row y of the band, the parts' pieces joined.
    const unsigned char* drawnRow(int y)
    {
        if (cut.count == 1) {
            const SDL_Surface* s = parts[0].surface;
            return (const unsigned char*)s->pixels + (size_t)y * s->pitch;
        }
        for (const CanvasView& part : parts) {
            const SDL_Surface* s = part.surface;
            memcpy(&row[(size_t)part.originx * 4], (const Uint8*)s->pixels + (size_t)y * s->pitch,
                   (size_t)s->w * 4);
        }
        return row.data();
    }

    // Adds a row of sub-pixels into the sums of its image row; after the last row of the block,
    // hands the row of their means to the encoder.
    Result addSamples(const unsigned char* drawn)
    {
        const size_t n = (size_t)job.samples;
        for (size_t x = 0; x < sums.size(); x += 4)
            for (size_t k = 0; k < n; ++k)
                for (size_t c = 0; c < 4; ++c)
                    sums[x + c] += drawn[x * n + k * 4 + c];
        if (++summed < job.samples)
            return Result::written;
        summed = 0;
        const uint32_t count = (uint32_t)(n * n);
        for (size_t i = 0; i < sums.size(); ++i) {
            mean[i] = (unsigned char)((sums[i] + count / 2) / count);
            sums[i] = 0;
        }
        return png.write(mean.data(), 1);
    }

    // Hands the band's n rows to the encoder, joining the parts' pieces of each row, or their
    // means over blocks of sub-pixels.
    bool writeBand(int n)
    {
        Result written = Result::written;
        if (!sampled(job) && cut.count == 1 &&
            (size_t)parts[0].surface->pitch == cut.rowbytes) {
            written = png.write((const unsigned char*)parts[0].surface->pixels, n);
        } else {
            for (int y = 0; y < n && written == Result::written; ++y)
                written = sampled(job) ? addSamples(drawnRow(y)) : png.write(drawnRow(y), 1);
        }
        if (written == Result::written)
            return true;
        out.result = written;
        out.error = png.error();
        return false;
    }

    const BandedRender::Job& job;
    const Cut cut;
    Outcome& out;
    RenderInterrupter stop;
    CancelInterrupter cancel;
    Surfaces full;  // of a full band
    CanvasView image;
    std::vector<CanvasView> parts;
    PngStream png;
    std::vector<unsigned char> row;  // a whole drawn row, joined from the parts
    // The channels' sums of an image row over the sub-pixel rows added so far, and their means.
    std::vector<uint32_t> sums;
    std::vector<unsigned char> mean;
    int summed = 0;
};

Outcome drawAndWrite(const BandedRender::Job& job, FILE* file)
{
    Outcome out;
    try {
        BandWriter(job, out).run(file);
    } catch (const std::bad_alloc&) {
        // The parts' views and the joined row.
        out.result = Result::notdrawn;
        out.failure = {DrawFailure::Cause::working, 0};
    }
    return out;
}

// The bytes reach the disk before the name does, so a crash leaves the old file or the new
// one; a file system without fsync (EINVAL) has nothing to flush.
bool syncFile(FILE* file)
{
    return fsync(fileno(file)) == 0 || errno == EINVAL;
}

}  // namespace

// Red in the lowest byte: the rows lie in memory as PNG's RGBA.
SDL_Surface* BandedRender::makeSurface(int w, int h)
{
    return SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}

BandedRender::Job BandedRender::jobOf(Picture& picture, const Place::Drawing& drawing,
                                     const Location* record)
{
    Job job;
    job.picture = &picture;
    job.view = drawing.view;
    job.width = drawing.width;
    job.height = drawing.height;
    job.fitted = true;
    if (picture.deepZoom())
        job.precise = &drawing.precise;
    job.record = record;
    return job;
}

BandedRender::Outcome BandedRender::render(const Job& job, const char* filename)
{
    Outcome out;
    if (job.picture == nullptr || job.width < 1 || job.width > maxside || job.height < 1 ||
        job.height > maxside || job.samples < 1 || job.samples > LocationRecord::maxsamples) {
        out.result = Result::badsize;
        return out;
    }
    // The sides and the samples are checked above: their products fit an int.
    if (sampled(job) && (!job.subpixels || !job.fitted ||
                         job.subpixels->width != job.width * job.samples ||
                         job.subpixels->height != job.height * job.samples ||
                         job.subpixels->width > maxside || job.subpixels->height > maxside)) {
        out.result = Result::badsize;
        return out;
    }
    // Refused before anything is drawn: a target that cannot take the image.
    SaveTarget target;
    const SaveError refused = target.check(filename);
    if (refused.result != Result::written) {
        static_cast<SaveError&>(out) = refused;
        return out;
    }
    // One handle from the file's creation to its close, so that what is synced and renamed is
    // the file the stream wrote.
    std::string temp;
    FILE* file = target.createTemporary(temp);
    if (!file) {
        out.result = Result::notempfile;
        out.error = errno;
        return out;
    }
    job.picture->startImage();
    out = drawAndWrite(job, file);
    if (out.result == Result::written && !syncFile(file)) {
        out.result = Result::notstored;
        out.error = errno;
    }
    if (fclose(file) != 0 && out.result == Result::written) {
        out.result = Result::writefailed;
        out.error = errno;
    }
    // A stop that came while the file was finished and synced still leaves the target as it
    // was: the rename is the one step that cannot be taken back.
    if (out.result == Result::written && job.watcher && job.watcher->cancelled())
        out.result = Result::cancelled;
    if (out.result == Result::written && rename(temp.c_str(), target.file().c_str()) != 0) {
        out.result = Result::notrenamed;
        out.error = errno;
    }
    if (out.result != Result::written)
        unlink(temp.c_str());
    return out;
}
