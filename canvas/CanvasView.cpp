// The keep-aspect fit and the scales of a drawing target.
#include "canvas/CanvasView.h"

CanvasView::CanvasView()
    : flipy(false), flipx(false), xscale(0), yscale(0), keepaspect(false), interrupter(nullptr), probe(nullptr),
      pool(nullptr), precise(nullptr),
      originx(0), originy(0), imagewidth(0), imageheight(0)
{
    view.x1 = view.y1 = view.x2 = view.y2 = 0;
}

void CanvasView::setView(double x1, double y1, double x2, double y2)
{
    view.x1 = x1 < x2 ? x1 : x2;
    view.y1 = y1 < y2 ? y1 : y2;
    view.x2 = x1 < x2 ? x2 : x1;
    view.y2 = y1 < y2 ? y2 : y1;
    updateScale();
}

void CanvasView::updateScale()
{
    // A surface without pixels has no ratio to fit and no scale: dividing by its size would
    // turn the view into NaNs that no later resize could repair.
    if (surface == nullptr || surface->w < 1 || surface->h < 1) {
        xscale = 0;
        yscale = 0;
        return;
    }
    double w = imageWidth(), h = imageHeight();
    if (keepaspect) {
        double W = view.x2 - view.x1, H = view.y2 - view.y1;
        double cx = (view.x1 + view.x2) * 0.5, cy = (view.y1 + view.y2) * 0.5;
        if (W / H > w / h) {
            double halfheight = (h / w) * W * 0.5;
            view.x1 = cx - W * 0.5;
            view.y1 = cy - halfheight;
            view.x2 = cx + W * 0.5;
            view.y2 = cy + halfheight;
        } else {
            double halfwidth = (H / (h / w)) * 0.5;
            view.x1 = cx - halfwidth;
            view.y1 = cy - H * 0.5;
            view.x2 = cx + halfwidth;
            view.y2 = cy + H * 0.5;
        }
    }
    xscale = w / (view.x2 - view.x1);
    yscale = h / (view.y2 - view.y1);
    if (flipx)
        xscale = -xscale;
    if (flipy)
        yscale = -yscale;
}
