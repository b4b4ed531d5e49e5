// The names of a drawing's phases.
#include "canvas/DrawProgress.h"

const char* DrawProgress::name(Phase phase)
{
    switch (phase) {
    case Phase::orbit:
        return "reference orbit";
    case Phase::nucleus:
        return "nucleus";
    case Phase::steps:
        return "steps";
    case Phase::pixels:
        return "pixels";
    case Phase::none:
        break;
    }
    return "drawing";
}
