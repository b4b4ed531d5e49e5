// A rectangle of the plane, the region a drawing shows.
#ifndef VIEWRECT_H
#define VIEWRECT_H

// Two opposite corners; after CanvasView::setView x1 <= x2 and y1 <= y2.
struct ViewRect {
    double x1, y1, x2, y2;
};

#endif
