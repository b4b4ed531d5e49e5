// The rubber-band outline: XOR twice restores, the outline's pixel count, clipping.
#include "canvas/Surface.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// A surface over caller memory with guard bytes around it, so a stray store shows.
struct GuardedSurface {
    static const int guard = 256;
    std::vector<Uint8> memory;
    SDL_Surface* s;
    int pitch;

    GuardedSurface(int w, int h, int bits)
    {
        SDL_Surface* model = makeSurface(1, 1, bits);
        int bpp = model->format->BytesPerPixel;
        pitch = w * bpp + 3;  // rows with spare bytes, as a padded surface has them
        memory.assign(guard * 2 + (size_t)pitch * h, 0xA5);
        srand(7);
        for (size_t i = guard; i < memory.size() - guard; ++i)
            memory[i] = (Uint8)rand();
        SDL_PixelFormat* f = model->format;
        s = SDL_CreateRGBSurfaceFrom(&memory[guard], w, h, bits, pitch, f->Rmask, f->Gmask,
                                     f->Bmask, f->Amask);
        SDL_FreeSurface(model);
    }
    ~GuardedSurface() { SDL_FreeSurface(s); }

    bool guardsIntact() const
    {
        for (int i = 0; i < guard; ++i)
            if (memory[i] != 0xA5 || memory[memory.size() - 1 - i] != 0xA5)
                return false;
        return true;
    }
    std::vector<Uint8> bytes() const { return memory; }
};

long changedPixels(SDL_Surface* s, const std::vector<Uint32>& before)
{
    long n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (pixelAt(s, x, y) != before[(size_t)y * s->w + x])
                ++n;
    return n;
}

}

class XorRectangle : public ::testing::TestWithParam<int> {};

TEST_P(XorRectangle, OutlinesCountAndRestore)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        long changed;
    } cases[] = {
        {"w x h outline: 2w + 2h - 4", 2, 3, 11, 8, 2 * 10 + 2 * 6 - 4},
        {"corners in reverse order", 11, 8, 2, 3, 2 * 10 + 2 * 6 - 4},
        {"other diagonal", 2, 8, 11, 3, 2 * 10 + 2 * 6 - 4},
        {"single pixel", 5, 5, 5, 5, 1},
        {"one row high: a line", 0, 4, 19, 4, 20},
        {"one column wide: a line", 7, 0, 7, 14, 15},
        {"two by two", 3, 3, 4, 4, 4},
        {"whole surface border", 0, 0, 19, 14, 2 * 20 + 2 * 15 - 4},
        {"partly outside: only the visible part", -10, -10, 5, 5, 6 + 5},
        {"beyond the far edges", 15, 10, 40, 40, 5 + 4},
        {"wholly outside", 100, 100, 200, 200, 0},
        {"corners at the ends of int", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedSurface g(20, 15, GetParam());
        Surface surface;
        surface.surface = g.s;
        std::vector<Uint8> original = g.bytes();
        std::vector<Uint32> before = pixelValues(g.s);
        surface.xorRectangle(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF);
        EXPECT_EQ(changedPixels(g.s, before), c.changed);
        EXPECT_TRUE(g.guardsIntact());
        surface.xorRectangle(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF);
        EXPECT_TRUE(g.bytes() == original) << "a second XOR must restore every byte";
    }
}

TEST_P(XorRectangle, CornerOrderGivesTheSameOutline)
{
    GuardedSurface a(20, 15, GetParam()), b(20, 15, GetParam());
    Surface sa, sb;
    sa.surface = a.s;
    sb.surface = b.s;
    sa.xorRectangle(3, 12, 16, 2, 0x00FFFFFF);
    sb.xorRectangle(16, 2, 3, 12, 0x00FFFFFF);
    EXPECT_TRUE(a.bytes() == b.bytes());
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, XorRectangle, ::testing::Values(8, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::to_string(i.param / 8) + "bytes";
                         });

// White mapped on the screen's 24-bit format inverts every colour bit of the outline.
TEST(XorRectangleColour, WhiteInvertsEveryBitOn24Bits)
{
    SDL_Surface* s = makeSurface(10, 10, 24);
    SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 0x12, 0x34, 0x56));
    Surface surface;
    surface.surface = s;
    surface.xorRectangle(1, 1, 8, 8, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    EXPECT_EQ(rgbaAt(s, 1, 1), 0xEDCBA9FFu);
    EXPECT_EQ(rgbaAt(s, 8, 5), 0xEDCBA9FFu);
    EXPECT_EQ(rgbaAt(s, 4, 4), 0x123456FFu);
    SDL_FreeSurface(s);
}
