// The Mandelbrot set, coloured by escape count through one of eight colour schemes.
#ifndef MANDELBROT_H
#define MANDELBROT_H

#include "pictures/ColumnCounter.h"
#include "pictures/LimitChoice.h"
#include "pictures/MandelbrotKernel.h"
#include "pictures/ReferenceCache.h"
#include "pictures/Picture.h"

#include "canvas/DrawFailure.h"
#include "canvas/DrawProgress.h"

#include <SDL/SDL.h>
#include <cassert>
#include <functional>
#include <memory>

class Mandelbrot;
struct MandelbrotFrame;
class WorkerPool;

// One row of the colour-scheme table: a display name and the function that computes a
// palette entry (0xRRGGBBAA) from its index.
struct ColorMaker {
    const char* name;
    Uint32 (Mandelbrot::*make)(int i);
};

class Mandelbrot : public Picture {
public:
    // How an escape count becomes a colour: its palette entry, or the entry blended toward the
    // next by the fraction of the continuous count (MandelbrotBlocks::escapeFraction).
    enum class Coloring { bands, smooth };

    int gradientlength;       // palette entries
    int iterationlimit;       // followsgradient, autolimit or fewestiterations to mostiterations
    ColorMaker* colormaker;   // the selected row of colormakers
    ColorMaker colormakers[10];
    int numcolormakers;
    double maxsquarenorm;     // escape threshold on |z|^2
    Coloring coloring;
    // How the escape counts are computed; every path gives the same pixels, and tests switch it.
    KernelPath path;

    Mandelbrot();

    // Channels in [0, 1], each cut into 256 equal steps.
    static Uint32 makeColor(double r, double g, double b)
    {
        assert(0.0 <= r && r <= 1.0);
        assert(0.0 <= g && g <= 1.0);
        assert(0.0 <= b && b <= 1.0);
        return (channelByte(r) << 24) | (channelByte(g) << 16) | (channelByte(b) << 8) | 255u;
    }

    // Longest palette a draw builds (64 MiB of entries); the control window limits its input
    // to it. A longer gradient leaves the drawing clear, with the failure on its target.
    static constexpr int maxgradientlength = 16777216;
    // Entries made between two asks of the stop: some 0.3 ms (the longest palette takes 60 to
    // 120 ms).
    static constexpr int paletteinterval = 1 << 16;
    // The iteration limit left unset: it is the gradient's length, as it was before the two
    // stood apart.
    static constexpr int followsgradient = 0;
    // The limits a drawing takes: an orbit's count is an int. A deep view whose reference orbit
    // is not one period of a nucleus holds at most ReferenceOrbit::maxiterations of them.
    static constexpr int fewestiterations = 16;
    static constexpr int mostiterations = 2147483647;
    // The limit chosen for each image, so that its structure shows: raising it to 16 times the
    // limit would turn almost no pixel from inside to outside (LimitChoice).
    static constexpr int autolimit = -1;
    // The limit a drawing counts to, but for autolimit.
    int limit() const { return iterationlimit == followsgradient ? gradientlength : iterationlimit; }

    // A drawing gets its palette from its target's PaletteSource, and the most bytes its
    // reference orbit and steps may take from the target's deepbytes. A drawing without its
    // palette, reference orbit or steps leaves its surface clear and the failure on its target
    // (CanvasView::failure).

    // Channels in [0, 255].
    static Uint32 makeColor(int r, int g, int b)
    {
        assert(0 <= r && r <= 255);
        assert(0 <= g && g <= 255);
        assert(0 <= b && b <= 255);
        return ((Uint32)r << 24) | ((Uint32)g << 16) | ((Uint32)b << 8) | 255u;
    }

    // The iteration limit a drawing counts to: with autolimit, the one chosen for the last image.
    int iterationLimit() const { return iterationlimit == autolimit ? lastchoice.limit() : limit(); }

    unsigned int flags() override;
    bool deepZoom() const override { return true; }
    ViewRect defaultView() override;
    void resetParameters() override;
    // On the target's pool, in tiles swept left to right, at any depth; an
    // interrupted drawing keeps the complete picture's pixels in the leading columns and the
    // clear colour further right, with at most MandelbrotBlocks::blockwidth columns of both
    // between them.
    void draw(CanvasView& view) override;

    Uint32 whiteGradient(int i);
    Uint32 redGradient(int i);
    Uint32 greenGradient(int i);
    Uint32 blueGradient(int i);
    Uint32 cyanGradient(int i);
    Uint32 modulo1Gradient(int i);
    Uint32 modulo2Gradient(int i);
    Uint32 testGradient(int i);

    // The reference orbit the last deep drawing counted against, kept for the next ones.
    const ReferenceCache& reference() const { return orbitcache; }
    void startImage() override { orbitcache.forget(); }
    std::vector<std::pair<std::string, std::string>> chosenParameters(CanvasView& image) override;
    // The key of the limit in a record, and its option's name.
    static constexpr const char* limitkey = "limit";

private:
    ReferenceCache orbitcache;

    // The counts of w x h pixels from the target's origin at the limit n: the plane's in
    // doubles, or below a double's precision (view.precise set) by perturbation against the
    // reference orbit, made ready on this thread with its steps (deepCounter). Null when poll
    // stopped it, or with the failure set when it could not be made.
    // The meters hear a new orbit's progress and the steps'.
    std::unique_ptr<const ColumnCounter> counterFor(const CanvasView& view, int w, int h, int n,
                                                    const std::function<bool()>& poll,
                                                    DrawFailure& failed,
                                                    const PhaseMeter& orbitmeter = PhaseMeter(),
                                                    const PhaseMeter& stepmeter = PhaseMeter());
    std::unique_ptr<const ColumnCounter> deepCounter(const CanvasView& view, int w, int h, int n,
                                                     const std::function<bool()>& poll,
                                                     DrawFailure& failed,
                                                     const PhaseMeter& orbitmeter,
                                                     const PhaseMeter& stepmeter);
    // The limit chosen for the target's whole image (its view, imageWidth() x imageHeight()),
    // kept for the next drawing of the same image; 0 when poll stopped it or with the failure
    // set.
    int chooseLimit(const CanvasView& view, const std::function<bool()>& poll, DrawFailure& failed);
    LimitChoice lastchoice;

    // 1.0 would give 256, which no byte holds; it is taken as 255.
    static Uint32 channelByte(double v)
    {
        Uint32 byte = (Uint32)(v * 256);
        return byte > 255 ? 255 : byte;
    }
};

#endif
