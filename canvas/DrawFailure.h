// Why a drawing could not be made, which the picture leaves on its target for the one who shows
// or saves it.
#ifndef DRAWFAILURE_H
#define DRAWFAILURE_H

#include <string>

struct DrawFailure {
    enum class Cause {
        none,         // the drawing was made, or stopped by its interrupter
        longpalette,  // a palette longer than a drawing builds
        palette,      // no memory for the palette
        orbit,        // no memory for the reference orbit
        longorbit,    // a reference orbit longer than a drawing computes
        steps,        // no memory for the bilinear steps over the reference orbit
        working       // no memory for the drawing's other working storage
    };
    Cause cause = Cause::none;
    long long size = 0;  // the palette's entries, or the orbit's iterations

    bool failed() const { return cause != Cause::none; }
};

// The failure in words for a person: "no memory for the reference orbit of 16777216 iterations".
std::string describe(const DrawFailure& f);

#endif
