// The bifurcation diagram of the logistic map.
#ifndef FEIGENBAUM_H
#define FEIGENBAUM_H

#include "pictures/Picture.h"

class Feigenbaum : public Picture {
public:
    unsigned int flags() override;
    ViewRect defaultView() override;
    void resetParameters() override;
    void draw(CanvasView& view) override;
};

#endif
