// A non-owning wrapper of one SDL surface: the lock rule, the rubber-band outline and the PNG writer.
#ifndef SURFACE_H
#define SURFACE_H

#include <SDL/SDL.h>

class Surface {
public:
    SDL_Surface* surface;

    Surface() : surface(0) {}

    // SDL asks for a lock around direct pixel access.
    bool mustLock() const;
    // Takes the lock where SDL needs one. False, with "Can't lock screen" on standard error,
    // when the lock failed: the pixels must not be touched then.
    bool lock();
    void unlock();

    // XORs the outline of the rectangle with the two corners (any order) with a colour already
    // mapped to the surface's format. Every outline pixel is XORed once, so a second call with
    // the same arguments restores the surface. Parts outside the surface are left out.
    void xorRectangle(int x1, int y1, int x2, int y2, Uint32 color);

    // Writes the surface, which must hold 32-bit RGBA rows without padding, as a PNG file.
    // 0 written, 1 out of memory, 3 the encoder failed, 4 the file could not be opened.
    int writePng(const char* filename);
};

#endif
