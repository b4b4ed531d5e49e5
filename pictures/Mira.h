// The Gumowski-Mira attractor, plotted point by point.
#ifndef MIRA_H
#define MIRA_H

#include "pictures/Picture.h"

class Mira : public Picture {
public:
    double a;
    double b;
    int iterations;   // passes of the drawing loop
    int drawoffset;   // states with an index up to this are not plotted

    Mira();

    unsigned int flags() override;
    ViewRect defaultView() override;
    void resetParameters() override;
    void draw(CanvasView& view) override;
    // One orbit for all the parts: the points are sequential, so each is computed once.
    void drawParts(CanvasView* parts, int count) override;
};

#endif
