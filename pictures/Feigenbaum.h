// The bifurcation diagram of the logistic map.
#ifndef FEIGENBAUM_H
#define FEIGENBAUM_H

#include "pictures/Picture.h"

class Feigenbaum : public Picture {
public:
    unsigned int flags();
    ViewRect defaultView();
    void resetParameters();
    void draw(CanvasView& view);
};

#endif
