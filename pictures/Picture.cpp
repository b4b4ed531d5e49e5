// The drawing of a band of parts for the pictures whose work splits by region.
#include "pictures/Picture.h"

#include "canvas/CanvasView.h"

void Picture::drawParts(CanvasView* parts, int count)
{
    for (int i = 0; i < count; ++i) {
        draw(parts[i]);
        if (parts[i].interrupter->interrupted() || parts[i].failure.failed()) {
            for (int j = i + 1; j < count; ++j)
                SDL_FillRect(parts[j].surface, nullptr,
                             SDL_MapRGBA(parts[j].surface->format, 0, 0, 0, 0));
            return;
        }
    }
}
