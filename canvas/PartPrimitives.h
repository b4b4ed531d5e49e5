// SDL_gfx's line and filled triangle drawn into one part of a larger image: the part gets exactly
// the pixels that the primitive sets on a surface of the whole image.
#ifndef PARTPRIMITIVES_H
#define PARTPRIMITIVES_H

#include <SDL/SDL.h>

// Where a surface lies in the image it is a part of. The image's clip rectangle is the whole
// image, and the part's surface is clipped to itself.
struct ImagePart {
    SDL_Surface* surface;
    int originx, originy;  // the image's column and row of the surface's top left pixel
    int imagewidth, imageheight;
};

namespace PartPrimitives {

// lineColor on the whole image between two whole-image pixels: cut to the image the way the
// primitive cuts (Cohen-Sutherland with float slopes, which moves the ends and so the steps),
// then its Bresenham steps, of which only those on the part are drawn. Coordinates may lie
// anywhere an int and the image's double-precision mapping reach.
void line(const ImagePart& part, int x1, int y1, int x2, int y2, Uint32 color);

// filledTrigonColor on the whole image: the library's polygon fill, scanline by scanline, of
// which only the part's rows and columns are drawn. Coordinates may lie anywhere an int reaches.
void trigon(const ImagePart& part, int x1, int y1, int x2, int y2, int x3, int y3,
            Uint32 color);

}  // namespace PartPrimitives

#endif
