// The PNG writer of a 32-bit RGBA surface.
#include "canvas/Surface.h"

int Surface::writePng(const char* filename)
{
    (void)filename;
    return 4;
}
