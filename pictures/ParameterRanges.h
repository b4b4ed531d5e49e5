// The values that the pictures' parameter inputs accept, for the control window and the command
// line alike.
#ifndef PARAMETERRANGES_H
#define PARAMETERRANGES_H

#include "pictures/Mandelbrot.h"

struct ParameterRanges {
    // Highest orders whose drawing of the default view at 1600 x 1200 stays under about two
    // seconds (measured: 1.0 s, 1.7 s and 0.9 s); the work doubles, for the triangle triples,
    // with every further step. Orders below 0 draw nothing; the lower bound only keeps them in
    // an int.
    static constexpr int lowestorder = -1000;
    static constexpr int highesthfractalorder = 22;
    static constexpr int highestpythagorasorder = 22;
    static constexpr int highestsierpinskiorder = 14;

    static constexpr int shortestgradient = 16;
    static constexpr int longestgradient = Mandelbrot::maxgradientlength;

    // Mira's iterations and draw offset: any count an int holds.
    static constexpr int largestcount = 2147483647;
};

#endif
