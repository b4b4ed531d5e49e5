// Draws the program's icon at build time from a render command line, on one off-screen surface,
// until fractal-viewer --render can draw it itself.
#include "canvas/CanvasView.h"
#include "canvas/PngStream.h"
#include "pictures/Feigenbaum.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"
#include "pictures/PythagorasTree.h"
#include "pictures/Sierpinski.h"
#include "viewer/CommandLine.h"

#include <SDL/SDL.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace {

// SDL_gfx takes 16-bit coordinates, so one surface holds at most this many pixels a side.
const int largestsurface = 16383;

}  // namespace

int main(int argc, char** argv)
{
    CommandLine command = parseCommandLine(argc, argv);
    if (command.action == CommandLine::Action::window) {
        fprintf(stderr, "fractal-icon: the command line needs --render\n");
        return badcommandline;
    }
    if (command.action != CommandLine::Action::render)
        return printReply(command, stdout, stderr);
    const RenderRequest& r = command.request;
    if (r.width > largestsurface || r.height > largestsurface) {
        fprintf(stderr, "fractal-icon: at most %d pixels a side\n", largestsurface);
        return badcommandline;
    }

    Mandelbrot mandelbrot;
    Feigenbaum feigenbaum;
    Mira mira;
    HFractal hfractal;
    PythagorasTree pythagorastree;
    Sierpinski sierpinski;
    Picture& picture =
        applyRequest(r, mandelbrot, feigenbaum, mira, hfractal, pythagorastree, sierpinski);

    // Red in the lowest byte: the rows lie in memory as PNG's RGBA.
    SDL_Surface* s = SDL_CreateRGBSurface(0, r.width, r.height, 32, 0x000000FF, 0x0000FF00,
                                          0x00FF0000, 0xFF000000);
    if (!s) {
        fprintf(stderr, "fractal-icon: no surface of %d x %d pixels: %s\n", r.width, r.height,
                SDL_GetError());
        return rendernotwritten;
    }
    CanvasView view;
    view.surface = s;
    view.keepaspect = picture.keepsAspect();
    view.setView(r.view.x1, r.view.y1, r.view.x2, r.view.y2);

    PngStream::Result result = PngStream::Result::encoderfailed;
    PngStream png;
    if (view.lock()) {
        picture.draw(view);
        result = png.open(r.output.c_str(), s->w, s->h, PngStream::coreCount());
        for (int y = 0; y < s->h && result == PngStream::Result::written; ++y)
            result = png.write((const unsigned char*)s->pixels + (size_t)y * s->pitch, 1);
        PngStream::Result finished = png.finish();
        if (result == PngStream::Result::written)
            result = finished;
        view.unlock();
    }
    SDL_FreeSurface(s);
    if (result != PngStream::Result::written) {
        fprintf(stderr, "fractal-icon: \"%s\" could not be written%s%s\n", r.output.c_str(),
                png.error() ? ": " : "", png.error() ? strerror(png.error()) : "");
        return rendernotwritten;
    }
    return renderwritten;
}
