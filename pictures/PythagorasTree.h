// The symmetric Pythagoras tree of square outlines.
#ifndef PYTHAGORASTREE_H
#define PYTHAGORASTREE_H

#include "pictures/Picture.h"

class PythagorasTree : public Picture {
public:
    int order;  // levels 1 to order + 1 are drawn
    int level;  // recursion level during a drawing

    PythagorasTree();

    unsigned int flags() override;
    ViewRect defaultView() override;
    void resetParameters() override;
    void draw(CanvasView& view) override;

    // The square on the directed base from (px, py) to (qx, qy), then its two subtrees.
    void drawSquare(CanvasView& target, double px, double py, double qx, double qy);
};

#endif
