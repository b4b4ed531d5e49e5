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

    // The passes of one colour, plotted together and followed by a check for interruption.
    static constexpr int colorpasses = 100;

    // One state of the orbit: the point of a pass and F of its x.
    struct State {
        double x, y, f;
    };

    Mira();

    unsigned int flags() override;
    ViewRect defaultView() override;
    void resetParameters() override;
    // Checks for interruption before every colorpasses passes.
    void draw(CanvasView& view) override;
    // One orbit for all the parts: the points are sequential, so each is computed once.
    void drawParts(CanvasView* parts, int count) override;

    // The state of pass 0.
    State start() const { return {0.0, -20.1, mapF(a, 0.0)}; }
    // The state of the next pass.
    void step(State& s) const
    {
        // F sees the new x, and b weighs the old x, both rounded to single precision; the
        // stored x keeps its double value.
        double xo = (float)s.x;
        s.x = s.y + s.f;
        double xn = (float)s.x;
        s.f = mapF(a, xn);
        s.y = s.f - b * xo;
    }

private:
    // The map function F of the attractor, in this order of operations: the picture depends on
    // the roundings of every term.
    static double mapF(double a, double t) { return a * t + (1 - a) * 2 * t * t / (t * t + 1); }
};

#endif
