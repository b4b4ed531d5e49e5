// Small off-screen surfaces and pixel readers shared by the unit tests.
#ifndef TESTSURFACES_H
#define TESTSURFACES_H

#include "canvas/CanvasView.h"
#include "canvas/Interrupter.h"
#include "canvas/Plot.h"
#include "pictures/MandelbrotBlocks.h"
#include "pictures/Picture.h"

#include <SDL/SDL.h>
#include <functional>
#include <vector>

struct TestSeams;

// A software surface of the given depth: 24 bits like the screen, 32 bits RGBA like the
// export (red in the lowest byte), 8 and 16 bits for the XOR outline.
SDL_Surface* makeSurface(int w, int h, int bits);

// The pixel value at (x, y), read in the surface's bytes-per-pixel width.
Uint32 pixelAt(SDL_Surface* s, int x, int y);
// The pixel at (x, y) as 0xRRGGBBAA, through the surface's format.
Uint32 rgbaAt(SDL_Surface* s, int x, int y);
// Pixels whose value differs from the clear colour (black, alpha 0).
long litPixels(SDL_Surface* s);
// The columns and rows that hold those pixels; maxx and maxy stay -1 on a clear surface.
struct Extent {
    int minx = 1 << 30, maxx = -1, miny = 1 << 30, maxy = -1;
};
Extent litExtent(SDL_Surface* s);

// Something no drawing leaves: the pixels must all be written.
void fillJunk(SDL_Surface* s);

// Where an interrupted Mandelbrot drawing's pixels stand against the complete picture.
struct Sweep {
    long wrong = 0;          // pixels neither the complete picture's nor clear
    int firstincomplete;     // the first column with a pixel that is not complete
    int lastdrawn = -1;      // the last column with a pixel that is not clear
    long mixedtiles = 0;     // tiles neither all complete nor all clear
    // Per tile of the layout, in sweep order. On a surface without alpha a tile of points inside
    // the set is both: its black is the clear colour.
    std::vector<bool> tilecomplete, tileclear;
};
Sweep sweepOf(SDL_Surface* s, SDL_Surface* complete, const MandelbrotBlocks::Layout& l);
// The sweep of an interrupted drawing: no pixel but the complete or the clear one, complete
// columns on the left, nothing drawn beyond a block of columns after them, whole tiles only; on
// the calling thread the complete tiles lead the sweep order.
void expectSweepShape(const Sweep& sweep, bool onethread);

// A view over exactly the given rectangle, without the aspect fit, with the seams'
// interrupter and probe.
CanvasView exactView(TestSeams& seams, SDL_Surface* s, double x1, double y1, double x2, double y2);

// A target over the surface for a deep view, as the canvas hands it over: the precise view with
// its rounding as the double mapping, the aspect kept, the context's defaults.
CanvasView preciseTarget(SDL_Surface* s, const PreciseView& v);

// Every pixel value, row by row, in the surface's bytes-per-pixel width.
std::vector<Uint32> pixelValues(SDL_Surface* s);

// Takes every pending event off SDL's queue; returns their types in order.
std::vector<int> drainEvents();

// One poll of the real event pump of the windows on show.
bool realPump();

// An interrupter that polls `pump`, by default the real event pump at its usual interval.
class TestInterrupter : public Interrupter {
public:
    std::function<bool()> pump = realPump;
    bool poll() override { return pump(); }
};

// The seams of one test, which it hands to the helpers here and to the canvases it builds: the
// interrupter and the plot probe of every view the helpers make.
struct TestSeams {
    TestInterrupter interrupter;
    PlotProbe probe;
    long pumpcalls = 0;  // the calls of countingPump()'s pump

    TestSeams() = default;
    TestSeams(const TestSeams&) = delete;
    TestSeams& operator=(const TestSeams&) = delete;

    // A pump that counts its calls in pumpcalls and never interrupts.
    std::function<bool()> countingPump()
    {
        return [this] {
            ++pumpcalls;
            return false;
        };
    }
};

// A palette source that refuses every palette, keeping the number of entries last asked for.
struct RefusingPalettes : PaletteSource {
    int asked = -1;
    Uint32* make(int entries) override
    {
        asked = entries;
        return nullptr;
    }
};

// Puts a pump in place for its own lifetime, by default the counting pump with every check
// pumping (no time between pumps), and pumpcalls at 0; the pump and the interval before it come
// back at its end.
class PumpSwap {
public:
    explicit PumpSwap(TestSeams& seams, std::function<bool()> pump = nullptr, long interval = 0)
        : seams(seams), savedpump(seams.interrupter.pump), savedinterval(seams.interrupter.interval)
    {
        seams.interrupter.pump = pump ? std::move(pump) : seams.countingPump();
        seams.interrupter.interval = interval;
        seams.pumpcalls = 0;
    }
    ~PumpSwap()
    {
        seams.interrupter.pump = savedpump;
        seams.interrupter.interval = savedinterval;
    }
    PumpSwap(const PumpSwap&) = delete;
    PumpSwap& operator=(const PumpSwap&) = delete;

private:
    TestSeams& seams;
    std::function<bool()> savedpump;
    long savedinterval;
};

// A view over a surface, fitted like the canvas fits a picture's default view, with the seams'
// interrupter and probe.
struct TestView {
    CanvasView view;
    TestView(TestSeams& seams, SDL_Surface* s, Picture& p);
    TestView(TestSeams& seams, SDL_Surface* s, double x1, double y1, double x2, double y2);
};

// The image of a view cut into parts at the given columns and rows (each list runs from 0 to the
// image's side): each part a surface of the given depth with a view that holds it as a part of
// the image, with the whole view's rectangle, scales, interrupter and probe.
struct PartedView {
    int w, h;
    std::vector<CanvasView> parts;

    PartedView(const CanvasView& whole, const std::vector<int>& columns,
               const std::vector<int>& rows, int bits);
    ~PartedView();
    PartedView(const PartedView&) = delete;
    PartedView& operator=(const PartedView&) = delete;
    // The parts' rows that differ from the whole surface's pixels at their place.
    int differingRows(SDL_Surface* whole) const;
};

// Draws the picture over each view (on surfaces of the given depth, 400 x 300) once skipping
// the work that lies off the surface and once not. Expects the same pixels and fewer primitive
// calls when skipping; `before` runs before each skipping drawing, `after` after it with the
// calls of the full one.
void expectSkippingChangesNoPixel(TestSeams& seams, Picture& picture, int bits, const std::vector<ViewRect>& views,
                                  const std::function<void(long allcalls)>& after,
                                  const std::function<void()>& before = [] {});

// A point of the boundary's spirals: in a view 1e-13 wide about it neighbouring pixels are a few
// ulps apart, so any change of rounding in one lane changes its count.
const double deepx = -0.743643887037151, deepy = 0.131825904205330;

#endif
