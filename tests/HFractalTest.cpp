// Tests of the H-tree: geometry and colours of the first levels, the segment and check counts,
// interruption through the canvas queue, and views that skip invisible subtrees.
#include "pictures/HFractal.h"

#include "canvas/Plot.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {
const Uint32 level1 = 0x0A6242FF;  // k = 14: 266 mod 256, 98, 322 mod 256
const Uint32 level2 = 0x1D6959FF;
const Uint32 level3 = 0x307070FF;  // k = 16: 304 mod 256, 112, 368 mod 256
const Uint32 level11 = 0xC8A828FF;



class HFractalTest : public ::testing::TestWithParam<int> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        seams.probe.calls = {0, 0, 0};
        seams.probe.culling = true;
        s = makeSurface(800, 600, GetParam());
    }
    void TearDown() override
    {
        seams.probe.culling = true;
        SDL_FreeSurface(s);
    }
    PumpSwap pumpswap{seams};
    SDL_Surface* s;
    HFractal h;
};

// Default view at 800 x 600: (-2, -1.5) to (2, 1.5), 200 pixels per unit. x = -+0.7071 maps
// to columns 258.58 and 541.42, y = 0 to row 300.
TEST_P(HFractalTest, OrderZeroIsOneHorizontalSegment)
{
    h.order = 0;
    TestView t(seams, s, h);
    h.draw(t.view);
    for (int x = 258; x <= 541; ++x)
        EXPECT_EQ(rgbaAt(s, x, 300), level1) << x;
    EXPECT_EQ(pixelAt(s, 257, 300), SDL_MapRGBA(s->format, 0, 0, 0, 0));
    EXPECT_EQ(pixelAt(s, 542, 300), SDL_MapRGBA(s->format, 0, 0, 0, 0));
    EXPECT_EQ(litPixels(s), 541 - 258 + 1);
    EXPECT_EQ(seams.probe.calls.lines, 2);
    EXPECT_EQ(seams.pumpcalls, 2);
    EXPECT_EQ(h.level, 0);
}

// ratio^2 rounds to 0.5000000000000001, so the upper ends lie at row
// (1.5 - 0.5000000000000001) * 200 = 199.99999999999997, truncated to 199; the lower ends at
// (1.5 + 0.5000000000000001) * 200, which rounds to 400.
TEST_P(HFractalTest, OrderOneAddsTheVerticalSegmentsAtBothEnds)
{
    h.order = 1;
    TestView t(seams, s, h);
    h.draw(t.view);
    for (int x : {258, 541}) {
        for (int y = 199; y <= 400; ++y)
            EXPECT_EQ(rgbaAt(s, x, y), level2) << x << "," << y;
        EXPECT_EQ(pixelAt(s, x, 198), SDL_MapRGBA(s->format, 0, 0, 0, 0));
        EXPECT_EQ(pixelAt(s, x, 401), SDL_MapRGBA(s->format, 0, 0, 0, 0));
    }
    EXPECT_EQ(rgbaAt(s, 259, 300), level1);
    EXPECT_EQ(rgbaAt(s, 540, 300), level1);
    // 284 pixels across, 202 down each end, two of them shared.
    EXPECT_EQ(litPixels(s), 284 + 2 * 202 - 2);
    EXPECT_EQ(seams.probe.calls.lines, 6);
    EXPECT_EQ(seams.pumpcalls, 2);
}

TEST_P(HFractalTest, OrderTwoAddsHorizontalsAtTheVerticalEnds)
{
    h.order = 2;
    TestView t(seams, s, h);
    h.draw(t.view);
    // The level-3 segments at y = +-0.5 run from x = 0.7071 - 0.3536 to 0.7071 + 0.3536:
    // x = 1 is column 600, the upper one row 199 as above, the lower one row 400.
    EXPECT_EQ(rgbaAt(s, 600, 199), level3);
    EXPECT_EQ(rgbaAt(s, 600, 400), level3);
    EXPECT_EQ(rgbaAt(s, 200, 199), level3);
    EXPECT_EQ(rgbaAt(s, 200, 400), level3);
    EXPECT_EQ(pixelAt(s, 600, 300), SDL_MapRGBA(s->format, 0, 0, 0, 0));
}

TEST_P(HFractalTest, CountsOfSegmentsAndChecks)
{
    struct Case {
        int order;
        long lines;   // two per segment, 2^(order + 1) - 1 segments
        long checks;  // two per horizontal segment, the levels 1, 3, 5, ...
    };
    const Case cases[] = {
        {0, 2, 2},
        {1, 6, 2},
        {2, 14, 10},
        {3, 30, 10},
        {10, 4094, 2730},
    };
    for (const Case& c : cases) {
        seams.probe.calls = {0, 0, 0};
        seams.pumpcalls = 0;
        h.order = c.order;
        h.level = 99;
        TestView t(seams, s, h);
        h.draw(t.view);
        EXPECT_EQ(seams.probe.calls.lines, c.lines) << c.order;
        EXPECT_EQ(seams.probe.calls.trigons + seams.probe.calls.pixels, 0);
        EXPECT_EQ(seams.pumpcalls, c.checks) << c.order;
        EXPECT_EQ(h.level, 0) << c.order;
        EXPECT_DOUBLE_EQ(h.ratio, 0.7071067811865476);
    }
}

TEST_P(HFractalTest, DefaultOrderStaysInsideItsBoundsAndShowsTheLastLevel)
{
    TestView t(seams, s, h);
    h.draw(t.view);
    // With order 10 the tree spans +-1.392 across and +-0.969 up: columns 121 to 678,
    // rows 106 to 493.
    Extent e = litExtent(s);
    EXPECT_NEAR(e.minx, 121, 1);
    EXPECT_NEAR(e.maxx, 678, 1);
    EXPECT_NEAR(e.miny, 106, 1);
    EXPECT_NEAR(e.maxy, 493, 1);
    long last = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            last += rgbaAt(s, x, y) == level11;
    EXPECT_GT(last, 0);
}

// Views partly or wholly off the tree: the subtrees that cannot show are skipped, the pixels
// are those of the drawing that skips nothing, and the drawing still ends at level 0.
TEST_P(HFractalTest, SkippingInvisibleSubtreesChangesNoPixel)
{
    h.order = 12;
    expectSkippingChangesNoPixel(seams, h, GetParam(),
        {{0.5, 0.2, 1.2, 0.7}, {-1.5, -1.0, -0.5, -0.3}, {1.3, 0.9, 1.4, 0.97},
         {0.70, 0.49, 0.72, 0.51}, {5.0, 5.0, 6.0, 6.0}},
        [&](long alllines) {
            EXPECT_EQ(h.level, 0);
            EXPECT_LE(seams.pumpcalls, alllines / 2);
        },
        [&] { seams.pumpcalls = 0; });
}

INSTANTIATE_TEST_SUITE_P(Depths, HFractalTest, ::testing::Values(24, 32));

// The real pump over the canvas queue.
class HFractalInterruptTest : public ::testing::TestWithParam<int> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        seams.probe.calls = {0, 0, 0};
        drainEvents();
        s = makeSurface(800, 600, 24);
    }
    void TearDown() override
    {
        drainEvents();
        SDL_FreeSurface(s);
    }
    PumpSwap pumpswap{seams, realPump};
    SDL_Surface* s;
    HFractal h;
};

TEST_P(HFractalInterruptTest, InterruptingEventStopsAtTheFirstCheckAndStaysQueued)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = (Uint8)GetParam();
    if (e.type == SDL_VIDEORESIZE) {
        e.resize.w = 640;
        e.resize.h = 480;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 0);

    TestView t(seams, s, h);
    h.draw(t.view);
    EXPECT_EQ(seams.probe.calls.lines, 2);  // the first segment only
    EXPECT_EQ(litPixels(s), 284);
    EXPECT_EQ(h.level, 1);

    SDL_Event back;
    ASSERT_EQ(SDL_PollEvent(&back), 1);
    EXPECT_EQ(back.type, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Events, HFractalInterruptTest,
    ::testing::Values(SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_QUIT, SDL_VIDEORESIZE));

TEST(HFractalMotionTest, MotionIsDroppedAndTheDrawingGoesOn)
{
    TestSeams seams;
    PumpSwap pumpswap(seams, realPump);
    drainEvents();
    SDL_Surface* s = makeSurface(800, 600, 24);
    HFractal h;
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 20;
    ASSERT_EQ(SDL_PushEvent(&e), 0);

    seams.probe.calls = {0, 0, 0};
    TestView t(seams, s, h);
    h.draw(t.view);
    EXPECT_EQ(seams.probe.calls.lines, 4094);
    EXPECT_EQ(h.level, 0);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0);
    SDL_FreeSurface(s);
}
}
