// The words for each way a drawing can fail.
#include "canvas/DrawFailure.h"

std::string describe(const DrawFailure& f)
{
    const std::string size = std::to_string(f.size);
    switch (f.cause) {
    case DrawFailure::Cause::none:
        break;
    case DrawFailure::Cause::longpalette:
        return "a palette of " + size + " colors is longer than a drawing builds";
    case DrawFailure::Cause::palette:
        return "no memory for a palette of " + size + " colors";
    case DrawFailure::Cause::orbit:
        return "no memory for the reference orbit of " + size + " iterations";
    case DrawFailure::Cause::longorbit:
        return "the reference orbit of " + size +
               " iterations is longer than a drawing computes; a lower limit draws";
    case DrawFailure::Cause::steps:
        return "no memory for the bilinear steps over the reference orbit of " + size +
               " iterations";
    case DrawFailure::Cause::working:
        return "no memory for the drawing";
    }
    return "the picture was drawn";
}
