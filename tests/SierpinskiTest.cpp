// Tests of the Sierpinski gasket: the first triangle and its hole, the next level drawn over the
// hole's edge, the triangle counts, and views that skip invisible subtrees.
#include "pictures/Sierpinski.h"

#include "canvas/Plot.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {
const Uint32 white = 0xFFFFFFFF;
const Uint32 black = 0x000000FF;

class SierpinskiTest : public ::testing::TestWithParam<int> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        seams.probe.calls = {0, 0, 0};
        seams.probe.culling = true;
        s = makeSurface(800, 600, GetParam());
        clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        seams.probe.culling = true;
        SDL_FreeSurface(s);
    }
    // Opaque black: on the 32-bit surface it differs from the clear in its alpha.
    void expectHole(int x, int y)
    {
        EXPECT_EQ(rgbaAt(s, x, y), black) << x << "," << y;
        if (s->format->Amask != 0) {
            EXPECT_NE(pixelAt(s, x, y), clear) << x << "," << y;
        }
    }
    SDL_Surface* s;
    Uint32 clear;
    Sierpinski gasket;
};

// Fitted default view at 800 x 600: (-0.6667, -0.5) to (0.6667, 0.5), 600 pixels per unit.
// The triangle (-0.5, -0.433), (0.5, -0.433), (0, 0.433) covers columns 99.99999999999997
// (truncated to 99) to 699.9999999999999 and rows 40.2 to 559.8; the hole (-0.25, 0),
// (0.25, 0), (0, -0.433) has its corners at (250, 300), (550, 300), (400, 559).
TEST_P(SierpinskiTest, OrderZeroIsOneWhiteTriangleWithItsHole)
{
    gasket.order = 0;
    TestView t(seams, s, gasket);
    gasket.draw(t.view);
    EXPECT_EQ(rgbaAt(s, 400, 200), white);
    EXPECT_EQ(rgbaAt(s, 200, 500), white);
    EXPECT_EQ(rgbaAt(s, 600, 500), white);
    EXPECT_EQ(rgbaAt(s, 400, 42), white);
    expectHole(400, 400);
    expectHole(300, 300);  // the hole's top row
    expectHole(500, 300);
    for (int x : {50, 90, 400, 710})
        for (int y : {20, 580})
            EXPECT_EQ(pixelAt(s, x, y), clear) << x << "," << y;
    EXPECT_EQ(pixelAt(s, 50, 300), clear);
    EXPECT_EQ(pixelAt(s, 750, 500), clear);

    Extent e = litExtent(s);
    EXPECT_NEAR(e.minx, 99, 1);
    EXPECT_NEAR(e.maxx, 699, 1);
    EXPECT_NEAR(e.miny, 40, 1);
    EXPECT_NEAR(e.maxy, 559, 1);
    EXPECT_EQ(seams.probe.calls.trigons, 2);
    EXPECT_EQ(gasket.level, 0);
}

// The three sub-triangles: top centred (0, 0.2165), bottom left (-0.25, -0.2165), bottom right
// (0.25, -0.2165), each of half-width 0.25, each with a hole of its own.
TEST_P(SierpinskiTest, OrderOneDrawsTheSubTrianglesOverTheHoleEdge)
{
    gasket.order = 1;
    TestView t(seams, s, gasket);
    gasket.draw(t.view);
    // The top sub-triangle's base is the hole's top side; drawn later, its white wins, except
    // at (400, 300), where the top sub-hole has its lowest corner.
    EXPECT_EQ(rgbaAt(s, 300, 300), white);
    EXPECT_EQ(rgbaAt(s, 500, 300), white);
    expectHole(400, 300);
    EXPECT_EQ(rgbaAt(s, 400, 100), white);  // y = 0.333, above the top sub-hole
    expectHole(400, 213);                   // top sub-hole, centroid (0, 0.144)
    expectHole(250, 473);                   // bottom-left sub-hole, centroid (-0.25, -0.289)
    expectHole(550, 473);
    expectHole(400, 400);                   // the first hole stays
    EXPECT_EQ(rgbaAt(s, 150, 540), white);
    EXPECT_EQ(seams.probe.calls.trigons, 8);
}

TEST_P(SierpinskiTest, CountsOfTrianglesAndHoles)
{
    struct Case {
        int order;
        long trigons;  // (3^(order + 1) - 1) / 2 triangles and as many holes
    };
    const Case cases[] = {{0, 2}, {1, 8}, {2, 26}, {5, 728}};
    for (const Case& c : cases) {
        seams.probe.calls = {0, 0, 0};
        gasket.order = c.order;
        gasket.level = 42;
        TestView t(seams, s, gasket);
        gasket.draw(t.view);
        EXPECT_EQ(seams.probe.calls.trigons, c.trigons) << c.order;
        EXPECT_EQ(seams.probe.calls.lines + seams.probe.calls.pixels, 0);
        EXPECT_EQ(gasket.level, 0) << c.order;
    }
}

TEST_P(SierpinskiTest, SkippingInvisibleSubtreesChangesNoPixel)
{
    gasket.order = 6;
    expectSkippingChangesNoPixel(seams, gasket, GetParam(),
        {{-0.3, -0.45, -0.1, -0.3}, {0.1, 0.0, 0.3, 0.2}, {-0.01, 0.42, 0.01, 0.44},
         {-0.26, -0.01, -0.24, 0.01}, {-0.5, -0.5, 0.0, 0.0}, {2.0, 2.0, 3.0, 3.0}},
        [&](long) { EXPECT_EQ(gasket.level, 0); });
}

INSTANTIATE_TEST_SUITE_P(Depths, SierpinskiTest, ::testing::Values(24, 32));
}
