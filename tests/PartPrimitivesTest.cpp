// The line and the filled triangle drawn part by part: every part holds what the SDL_gfx
// primitive draws on a surface of the whole image, for thousands of random shapes, cut ones
// included, and a wide image comes out the same however it is cut.
#include "canvas/PartPrimitives.h"

#include "canvas/Surface.h"
#include "TestSurfaces.h"

#include <SDL/SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<Uint8> bytesOf(const SDL_Surface* s)
{
    const Uint8* p = (const Uint8*)s->pixels;
    return std::vector<Uint8>(p, p + (size_t)s->h * s->pitch);
}

// An image cut into parts at the given columns and rows (each list starts at 0 and ends at the
// image's side), each part a surface of its own.
struct CutImage {
    int w, h;
    std::vector<ImagePart> parts;

    CutImage(const std::vector<int>& columns, const std::vector<int>& rows, int bits)
        : w(columns.back()), h(rows.back())
    {
        for (size_t r = 0; r + 1 < rows.size(); ++r)
            for (size_t c = 0; c + 1 < columns.size(); ++c) {
                SDL_Surface* s = makeSurface(columns[c + 1] - columns[c], rows[r + 1] - rows[r], bits);
                parts.push_back({s, columns[c], rows[r], w, h});
            }
    }
    ~CutImage()
    {
        for (ImagePart& p : parts)
            SDL_FreeSurface(p.surface);
    }
    // Every pixel a value of its whole-image position, so blending has something to blend with.
    void paint()
    {
        if (saved.empty())
            for (ImagePart& p : parts) {
                for (int y = 0; y < p.surface->h; ++y)
                    for (int x = 0; x < p.surface->w; ++x)
                        Surface::setPixel(p.surface, x, y, background(p.originx + x, p.originy + y));
                saved.push_back(bytesOf(p.surface));
            }
        for (size_t i = 0; i < parts.size(); ++i)
            memcpy(parts[i].surface->pixels, saved[i].data(), saved[i].size());
    }
    std::vector<std::vector<Uint8>> saved;
    static Uint32 background(int x, int y) { return (Uint32)(x * 2654435761u) ^ (Uint32)(y * 40503u); }
    // True when every part holds the whole surface's pixels.
    bool sameAs(SDL_Surface* whole) const
    {
        const int bytes = whole->format->BytesPerPixel;
        for (const ImagePart& p : parts)
            for (int y = 0; y < p.surface->h; ++y)
                if (memcmp((Uint8*)p.surface->pixels + y * p.surface->pitch,
                           (Uint8*)whole->pixels + (p.originy + y) * whole->pitch + p.originx * bytes,
                           (size_t)p.surface->w * bytes) != 0)
                    return false;
        return true;
    }
    bool sameAs(const CutImage& other) const
    {
        for (const ImagePart& p : parts)
            for (int y = 0; y < p.surface->h; ++y)
                for (int x = 0; x < p.surface->w; ++x)
                    if (Surface::pixel(p.surface, x, y) != other.pixel(p.originx + x, p.originy + y))
                        return false;
        return true;
    }
    Uint32 pixel(int x, int y) const
    {
        for (const ImagePart& p : parts)
            if (x >= p.originx && x < p.originx + p.surface->w && y >= p.originy &&
                y < p.originy + p.surface->h)
                return Surface::pixel(p.surface, x - p.originx, y - p.originy);
        return 0;
    }
};

// A surface painted like a cut image's parts.
struct Painted {
    SDL_Surface* s;
    std::vector<Uint8> saved;
    Painted(int w, int h, int bits) : s(makeSurface(w, h, bits))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Surface::setPixel(s, x, y, CutImage::background(x, y));
        saved = bytesOf(s);
    }
    ~Painted() { SDL_FreeSurface(s); }
    void paint() { memcpy(s->pixels, saved.data(), saved.size()); }
};

// Random shapes over a W x H image: mostly near it, some far beyond it (as far as the 16-bit
// coordinates of a surface reach), some straight or a single point.
struct Shapes {
    std::mt19937 random;
    int w, h;
    int far;
    Shapes(unsigned seed, int w, int h, int far) : random(seed), w(w), h(h), far(far) {}
    int coordinate(int side)
    {
        int kind = std::uniform_int_distribution<int>(0, 9)(random);
        if (kind < 7)
            return std::uniform_int_distribution<int>(-side / 4, side + side / 4)(random);
        if (kind < 9)
            return std::uniform_int_distribution<int>(-far, far)(random);
        return kind == 9 ? -1 : side;
    }
    void point(int& x, int& y)
    {
        x = coordinate(w);
        y = coordinate(h);
    }
    Uint32 color()
    {
        Uint32 rgb = random() & 0xFFFFFF00u;
        bool opaque = std::uniform_int_distribution<int>(0, 4)(random) != 0;
        return rgb | (opaque ? 255u : (Uint32)std::uniform_int_distribution<int>(1, 254)(random));
    }
};

class PartPrimitivesTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(PartPrimitivesTest, LinesAreTheWholeSurfacesLines)
{
    const int W = 240, H = 160;
    Painted whole(W, H, GetParam());
    CutImage cut({0, 37, 38, 120, 240}, {0, 1, 59, 160}, GetParam());
    Shapes shapes(20240613, W, H, 16000);
    for (int i = 0; i < 4000; ++i) {
        int x1, y1, x2, y2;
        shapes.point(x1, y1);
        shapes.point(x2, y2);
        int straight = std::uniform_int_distribution<int>(0, 9)(shapes.random);
        if (straight == 0)
            x2 = x1;
        else if (straight == 1)
            y2 = y1;
        else if (straight == 2)
            x2 = x1, y2 = y1;
        Uint32 color = shapes.color();
        whole.paint();
        cut.paint();
        lineColor(whole.s, (Sint16)x1, (Sint16)y1, (Sint16)x2, (Sint16)y2, color);
        for (const ImagePart& p : cut.parts)
            PartPrimitives::line(p, x1, y1, x2, y2, color);
        ASSERT_TRUE(cut.sameAs(whole.s)) << "line " << i << ": (" << x1 << ", " << y1 << ") to ("
                                       << x2 << ", " << y2 << ") in " << std::hex << color;
    }
}

// The triangles of the parts, and of one part that is the whole image, against the library's
// own fill.
TEST_P(PartPrimitivesTest, TrianglesAreTheWholeSurfacesTriangles)
{
    const int W = 240, H = 160;
    Painted whole(W, H, GetParam());
    CutImage cut({0, 1, 80, 81, 200, 240}, {0, 33, 34, 160}, GetParam());
    CutImage uncut({0, W}, {0, H}, GetParam());
    // The library fills every row from the top corner to the bottom one, sorting the crossings
    // of each: corners 2000 pixels out keep that quick under the sanitizers too.
    Shapes shapes(77, W, H, 2000);
    for (int i = 0; i < 2000; ++i) {
        int x[3], y[3];
        for (int k = 0; k < 3; ++k)
            shapes.point(x[k], y[k]);
        if (i % 7 == 0)
            y[1] = y[0];  // a flat side
        Uint32 color = shapes.color();
        whole.paint();
        uncut.paint();
        cut.paint();
        filledTrigonColor(whole.s, (Sint16)x[0], (Sint16)y[0], (Sint16)x[1], (Sint16)y[1],
                          (Sint16)x[2], (Sint16)y[2], color);
        PartPrimitives::trigon(uncut.parts[0], x[0], y[0], x[1], y[1], x[2], y[2], color);
        for (const ImagePart& p : cut.parts)
            PartPrimitives::trigon(p, x[0], y[0], x[1], y[1], x[2], y[2], color);
        std::string shape = "triangle " + std::to_string(i) + ": (" + std::to_string(x[0]) + ", " +
                            std::to_string(y[0]) + "), (" + std::to_string(x[1]) + ", " +
                            std::to_string(y[1]) + "), (" + std::to_string(x[2]) + ", " +
                            std::to_string(y[2]) + ")";
        ASSERT_TRUE(uncut.sameAs(whole.s)) << shape << " on the whole image";
        ASSERT_TRUE(cut.sameAs(whole.s)) << shape << " in parts";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PartPrimitivesTest, ::testing::Values(24, 32));

// An image wider than any surface: the same shapes cut two ways give the same pixels, and a
// line across the whole image sets one pixel in every column.
TEST(PartPrimitivesWide, SamePixelsHoweverTheImageIsCut)
{
    const int W = 40000, H = 24;
    CutImage byside({0, 16383, 32766, W}, {0, H}, 32);
    CutImage byblock({0, 9000, 9001, 25000, W}, {0, 10, H}, 32);
    Shapes shapes(5, W, H, 0);
    for (int i = 0; i < 300; ++i) {
        int x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = std::uniform_int_distribution<int>(-20000, W + 20000)(shapes.random);
            y[k] = std::uniform_int_distribution<int>(-30, H + 30)(shapes.random);
        }
        Uint32 color = shapes.color() | 255u;
        for (CutImage* c : {&byside, &byblock})
            for (const ImagePart& p : c->parts) {
                if (i % 2)
                    PartPrimitives::trigon(p, x[0], y[0], x[1], y[1], x[2], y[2], color);
                else
                    PartPrimitives::line(p, x[0], y[0], x[1], y[1], color);
            }
    }
    EXPECT_TRUE(byside.sameAs(byblock));

    CutImage clear({0, 16383, 32766, W}, {0, H}, 32);
    for (const ImagePart& p : clear.parts) {
        SDL_FillRect(p.surface, nullptr, 0);
        PartPrimitives::line(p, -5000, 3, W + 5000, 20, 0xFFFFFFFFu);
    }
    for (int x = 0; x < W; ++x) {
        int lit = 0;
        for (int y = 0; y < H; ++y)
            lit += clear.pixel(x, y) != 0;
        ASSERT_EQ(lit, 1) << "column " << x;
    }
}
