// The H-tree: segments of alternating direction, each generation shorter by 1/sqrt(2).
#ifndef HFRACTAL_H
#define HFRACTAL_H

#include "canvas/Plot.h"
#include "pictures/Picture.h"

class HFractal : public Picture {
public:
    int order;     // levels 1 to order + 1 are drawn
    int level;     // recursion level during a drawing
    double ratio;  // a segment of level L has half-length ratio^L

    HFractal();

    unsigned int flags() override;
    ViewRect defaultView() override;
    void resetParameters() override;
    void draw(CanvasView& view) override;

    // False when the drawing was interrupted.
    bool drawHorizontal(CanvasView& target, double x, double y);
    bool drawVertical(CanvasView& target, double x, double y);

private:
    // Steps one level down to the pair of segments at (x, y) and gives their half-length d;
    // false, with the level as it was, beyond the order or when nothing of the subtree can show.
    bool descend(const Plot& plot, double x, double y, double& d);
};

#endif
