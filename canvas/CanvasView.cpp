// The double view's fit, scales and zooms, and the defaults of a drawing's context.
#include "canvas/CanvasView.h"

#include "canvas/PreciseView.h"
#include "canvas/ViewArithmetic.h"
#include "canvas/WorkerPool.h"

#include <new>

ViewMapping ViewMapping::fitted(const ViewRect& r, int w, int h, bool keepaspect)
{
    ViewMapping m;
    m.keepaspect = keepaspect;
    m.setView(r.x1, r.y1, r.x2, r.y2, w, h);
    return m;
}

void ViewMapping::set(const PreciseView& p)
{
    precise = &p;
    view = p.rounded();
    xscale = p.xscale();
    yscale = p.yscale();
}

void ViewMapping::setView(double x1, double y1, double x2, double y2, int w, int h)
{
    ViewArithmetic::setOrdered(view, x1, y1, x2, y2);
    updateScale(w, h);
}

void ViewMapping::updateScale(int w, int h)
{
    // No pixels, no ratio to fit and no scale: dividing by the size would turn the view into
    // NaNs that no later resize could repair.
    if (w < 1 || h < 1) {
        xscale = 0;
        yscale = 0;
        return;
    }
    if (keepaspect)
        ViewArithmetic::fit(view, w, h);
    ViewArithmetic::scales(view, w, h, xscale, yscale);
    if (flipx)
        xscale = -xscale;
    if (flipy)
        yscale = -yscale;
}

bool ViewMapping::zoomIn(int startx, int starty, int endx, int endy, int w, int h)
{
    ViewMapping m = *this;
    ViewArithmetic::zoomIn(m.view, xscale, yscale, startx, starty, endx, endy);
    m.updateScale(w, h);
    if (!ViewArithmetic::open(m.view, m.xscale, m.yscale))
        return false;
    *this = m;
    return true;
}

bool ViewMapping::zoomOut(int w, int h)
{
    ViewMapping m = *this;
    ViewArithmetic::zoomOut(m.view, w, h);
    if (!ViewArithmetic::finiteCorners(m.view))
        return false;
    m.updateScale(w, h);
    *this = m;
    return true;
}

int CanvasView::fitWidth() const
{
    return surface && surface->w > 0 && surface->h > 0 ? imageWidth() : 0;
}

int CanvasView::fitHeight() const
{
    return surface && surface->w > 0 && surface->h > 0 ? imageHeight() : 0;
}

void CanvasView::setView(double x1, double y1, double x2, double y2)
{
    ViewMapping::setView(x1, y1, x2, y2, fitWidth(), fitHeight());
}

void CanvasView::updateScale()
{
    ViewMapping::updateScale(fitWidth(), fitHeight());
}

bool CanvasView::zoomIn(int startx, int starty, int endx, int endy)
{
    return ViewMapping::zoomIn(startx, starty, endx, endy, fitWidth(), fitHeight());
}

bool CanvasView::zoomOut()
{
    return ViewMapping::zoomOut(fitWidth(), fitHeight());
}

namespace {
// Polls on every check, as there is nothing to look at and no clock worth reading.
class NeverStops : public Interrupter {
public:
    NeverStops() : Interrupter(0) {}
    bool poll() override { return false; }
};
}  // namespace

Interrupter& DrawContext::neverStops()
{
    // One a thread: start() and check() write the interrupter's state.
    thread_local NeverStops never;
    return never;
}

WorkerPool& DrawContext::callingThread()
{
    thread_local WorkerPool alone(1);
    return alone;
}

Uint32* PaletteSource::make(int entries) { return new (std::nothrow) Uint32[entries]; }

PaletteSource& PaletteSource::heap()
{
    static PaletteSource source;
    return source;
}

DrawContext::DrawContext()
    : interrupter(&neverStops()), pool(&callingThread()), palettes(&PaletteSource::heap())
{
}
