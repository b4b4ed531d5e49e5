// Draws a picture over a view into a PNG file of up to 65535 pixels a side, one band of rows at
// a time, so that memory stays bounded whatever the size. Save PNG and the command line's render
// both go through it.
#ifndef BANDEDRENDER_H
#define BANDEDRENDER_H

#include "canvas/Interrupter.h"
#include "canvas/PngStream.h"
#include "canvas/SaveResult.h"
#include "canvas/ViewRect.h"
#include "places/Location.h"
#include "places/Place.h"

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>

class PaletteSource;
class Picture;
class PreciseView;
class WorkerPool;

class BandedRender {
public:
    static constexpr int maxside = PngStream::maxside;  // pixels
    // SDL 1.2 keeps a row's length in bytes in 16 bits and SDL_gfx takes 16-bit coordinates, so
    // a band is cut into parts of at most this many columns, each a surface of its own.
    static constexpr int widestpart = 16383;
    // The memory the parts of a band take at most, and the rows of a band at most: enough
    // bands for a progress display, few enough for the pictures that go over all of their work
    // for every band.
    static constexpr size_t bandbytes = 64 << 20;
    static constexpr int tallestband = 1024;
    // The memory the encoder threads take at most; fewer threads than cores on a machine with
    // many cores.
    static constexpr size_t encoderbytes = 128 << 20;

    // What a render tells the one who waits for it, and how that one stops it.
    class Watcher {
    public:
        virtual ~Watcher() = default;
        // A part's surface of w x h pixels was made, or (null) could not be made.
        virtual void surfaceMade(const SDL_Surface* /*s*/, int /*w*/, int /*h*/) {}
        // After each band: the share of the image that is drawn and handed to the encoder.
        virtual void progress(double /*done*/) {}
        // Whenever the drawing checks its interrupter: the same share, with the part of the band
        // drawn so far (the phases of a deep drawing's first band among them).
        virtual void drawingProgress(double /*done*/) {}
        // Asked after each band and whenever the drawing checks its interrupter: true ends the
        // render, and no file is left.
        virtual bool cancelled() { return false; }
    };

    struct Job {
        Picture* picture = nullptr;
        ViewRect view = {0, 0, 0, 0};  // fitted to the image's ratio when the picture keeps it
        int width = 0, height = 0;     // pixels, 1 to maxside
        // Asked by the drawing whether to stop; none: the drawing runs to its end.
        Interrupter* interrupter = nullptr;
        Watcher* watcher = nullptr;
        // The threads the drawing shares its work with; none: the calling thread draws alone.
        WorkerPool* pool = nullptr;
        // Where the drawing gets its palettes; none: the heap.
        PaletteSource* palettes = nullptr;
        // The most bytes a deep drawing's reference orbit and its steps may each take.
        std::size_t deepbytes = SIZE_MAX;
        // The view in extended precision, already fitted to width x height, for a picture that
        // zooms deeper than a double reaches; it then stands in for `view`.
        const PreciseView* precise = nullptr;
        // The view is fitted to width x height already (a record's view, to be drawn as it was):
        // only its scales are worked out.
        bool fitted = false;
        // The place the file records, with its picture and parameters; the render fills in the
        // view, the size and the samples it draws. None: the file records no place.
        const Location* record = nullptr;
        // Each pixel the mean of samples x samples sub-pixels, 1 to LocationRecord::maxsamples,
        // in a fitted job: the picture is drawn over subpixels, the same view over samples times
        // the width and the height (Place::sampledDrawing), and each channel of a block's sum
        // divided by its count, rounded to nearest with halves up. The file records the view and
        // the size above.
        int samples = 1;
        const Place::Drawing* subpixels = nullptr;
        // The cut of the drawing: columns of a part at most, and rows of a band (0: as many as
        // bandbytes hold, at most tallestband), whole blocks of samples rows. Tests cut small.
        int partwidth = widestpart;
        int bandrows = 0;
    };

    // How a render ended (cancelled: the watcher cancelled it; badsize: no picture, a side
    // outside 1 to maxside, or samples without sub-pixels of their size; notdrawn: the picture
    // could not be drawn, and no file is left), and whether the drawing was stopped by the
    // interrupter: the file then holds what was drawn, the rest of the image transparent black.
    struct Outcome : SaveError {
        bool interrupted = false;
    };

    // The job of a place: the picture over the drawing as it stands, its view fitted to its size
    // already and held in full in drawing.precise for a picture that zooms deep; the file records
    // record (none: no place). The job points into drawing and record, which must outlive it.
    static Job jobOf(Picture& picture, const Place::Drawing& drawing, const Location* record);

    // Draws and writes into a new file beside filename, which takes that name once it is
    // complete: after a failure or a cancel an existing file of that name is as it was, and no
    // file is left behind. The target is checked first (SaveTarget::check): one refused is
    // refused before anything is drawn. A new file has the permissions of a file created the
    // ordinary way; a replaced one keeps its own, and a symbolic link stays, its file replaced.
    static Outcome render(const Job& job, const char* filename);

    // A surface of w x h pixels of the layout the parts are drawn in (null when SDL refuses).
    static SDL_Surface* makeSurface(int w, int h);
};

#endif
