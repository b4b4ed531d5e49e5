// The Sierpinski gasket by recursive subdivision of filled triangles.
#ifndef SIERPINSKI_H
#define SIERPINSKI_H

#include "pictures/Picture.h"

class Sierpinski : public Picture {
public:
    int order;  // levels 1 to order + 1 are drawn
    int level;  // recursion level during a drawing

    Sierpinski();

    unsigned int flags() override;
    ViewRect defaultView() override;
    void resetParameters() override;
    void draw(CanvasView& view) override;

    // The triangle of the next level centred on (x, y) with its hole, then its three sub-triangles.
    void drawTriangle(CanvasView& target, double x, double y);
};

#endif
