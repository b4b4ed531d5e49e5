// The abstract renderer that the canvas and the PNG export draw through.
#ifndef PICTURE_H
#define PICTURE_H

#include "canvas/ViewRect.h"

#include <string>
#include <utility>
#include <vector>

class CanvasView;

class Picture {
public:
    virtual ~Picture() = default;

    // Bit 0 is set by every picture and read by nobody; bit 1 (keepaspectflag) asks the canvas
    // to keep the aspect ratio.
    virtual unsigned int flags() = 0;
    static constexpr unsigned int keepaspectflag = 1u << 1;
    bool keepsAspect() { return (flags() & keepaspectflag) != 0; }

    // True for a picture that keeps its detail below the precision of a double: the canvas then
    // holds its view in extended precision and hands it over in CanvasView::precise. The others
    // keep a double view and refuse zooms below its precision.
    virtual bool deepZoom() const { return false; }

    virtual ViewRect defaultView() = 0;
    virtual void resetParameters() = 0;
    // Clears the whole surface, then draws; never locks, unlocks or flips. The long drawings
    // ask the target's interrupter between pieces of work and stop when it says so. A drawing
    // that cannot be made leaves the clear colour and sets the target's failure, which the
    // caller has cleared.
    virtual void draw(CanvasView& view) = 0;
    // Draws into the parts of one band of a larger image (count views over the same rows, side
    // by side from left to right) what draw() puts into each. A picture whose work does not
    // split by region does it once for all of them. When the interrupter stops a part, or a
    // part fails (its failure set), the parts after it are only cleared.
    virtual void drawParts(CanvasView* parts, int count);
    // Before the first band of an image for a file: a picture that keeps work from one drawing
    // for the next (the Mandelbrot set's reference orbit) drops it, so that a file holds the
    // same pixels whatever was drawn before it, and a place rendered again from its record
    // gives the file it came from.
    virtual void startImage() {}
    // The parameters the picture chooses for an image's view itself (the Mandelbrot set's limit
    // left to it), by key with the text its record gives them: found for the target's whole
    // image (its view, imageWidth() x imageHeight()) as every drawing of a part of it finds them.
    // None for most pictures, and none when the interrupter stopped the choice.
    virtual std::vector<std::pair<std::string, std::string>> chosenParameters(CanvasView&)
    {
        return {};
    }
};

#endif
