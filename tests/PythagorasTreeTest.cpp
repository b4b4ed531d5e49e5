// Tests of the Pythagoras tree: the trunk and first children, the square counts, the reach of
// the default order, and views that skip invisible subtrees.
#include "pictures/PythagorasTree.h"

#include "canvas/Plot.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {
const Uint32 treeLevel1 = 0x9E7E56FF;  // k = 18: 414 mod 256, 126, 342 mod 256
const Uint32 treeLevel2 = 0xB58569FF;
const Uint32 treeLevel11 = 0x84C414FF;

// Fitted default view at 800 x 600: (-6, -0.5) to (6, 8.5), 66.67 pixels per unit.
double column(double x) { return (x + 6.0) * (800.0 / 12.0); }
double row(double y) { return (8.5 - y) * (800.0 / 12.0); }

// True when a pixel within one of (px, py) has the colour.
bool colourNear(SDL_Surface* s, double px, double py, Uint32 color)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (rgbaAt(s, (int)px + dx, (int)py + dy) == color)
                return true;
    return false;
}

class PythagorasTreeTest : public ::testing::TestWithParam<int> {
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
    SDL_Surface* s;
    PythagorasTree tree;
};

// The trunk's corners (-1, 0), (1, 0), (1, 2), (-1, 2) map to columns 333.3 and 466.7 and to
// rows 566.7 and 433.3.
TEST_P(PythagorasTreeTest, OrderZeroIsTheTrunkSquare)
{
    tree.order = 0;
    TestView t(seams, s, tree);
    tree.draw(t.view);
    for (int i = 333; i <= 466; ++i) {
        EXPECT_EQ(rgbaAt(s, i, 566), treeLevel1) << i;
        EXPECT_EQ(rgbaAt(s, i, 433), treeLevel1) << i;
    }
    for (int i = 433; i <= 566; ++i) {
        EXPECT_EQ(rgbaAt(s, 333, i), treeLevel1) << i;
        EXPECT_EQ(rgbaAt(s, 466, i), treeLevel1) << i;
    }
    EXPECT_EQ(litPixels(s), 4 * 134 - 4);
    EXPECT_EQ(seams.probe.calls.lines, 4);
    EXPECT_EQ(tree.level, 0);
}

// The children stand on (-1, 2)-(0, 3) and (0, 3)-(1, 2): corners (-2, 3), (-1, 4) on the left
// and (2, 3), (1, 4) on the right, both squares of side sqrt(2) tilted by 45 degrees.
TEST_P(PythagorasTreeTest, OrderOneAddsTwoTiltedSquaresMeetingAtTheApex)
{
    tree.order = 1;
    TestView t(seams, s, tree);
    tree.draw(t.view);
    struct Side {
        double x1, y1, x2, y2;
    };
    const Side sides[] = {
        {-1, 2, 0, 3}, {0, 3, -1, 4}, {-1, 4, -2, 3}, {-2, 3, -1, 2},
        {0, 3, 1, 2}, {1, 2, 2, 3}, {2, 3, 1, 4}, {1, 4, 0, 3},
    };
    for (const Side& d : sides)
        for (double f : {0.3, 0.7}) {
            double x = d.x1 + f * (d.x2 - d.x1), y = d.y1 + f * (d.y2 - d.y1);
            EXPECT_TRUE(colourNear(s, column(x), row(y), treeLevel2)) << x << "," << y;
        }
    EXPECT_TRUE(colourNear(s, column(0), row(3), treeLevel2));
    // The top of the trunk is the long side of the triangle and keeps the trunk's colour.
    EXPECT_EQ(rgbaAt(s, 400, 433), treeLevel1);
    EXPECT_EQ(pixelAt(s, 400, 400), SDL_MapRGBA(s->format, 0, 0, 0, 0));

    Extent e = litExtent(s);
    EXPECT_NEAR(e.minx, 266, 1);
    EXPECT_NEAR(e.maxx, 533, 1);
    EXPECT_NEAR(e.miny, 300, 1);
    EXPECT_EQ(e.maxy, 566);
    EXPECT_EQ(seams.probe.calls.lines, 12);
}

TEST_P(PythagorasTreeTest, CountsOfSquares)
{
    struct Case {
        int order;
        long lines;  // four per square, 2^(order + 1) - 1 squares
    };
    const Case cases[] = {{0, 4}, {1, 12}, {3, 60}, {10, 8188}};
    for (const Case& c : cases) {
        seams.probe.calls = {0, 0, 0};
        tree.order = c.order;
        tree.level = -5;
        TestView t(seams, s, tree);
        tree.draw(t.view);
        EXPECT_EQ(seams.probe.calls.lines, c.lines) << c.order;
        EXPECT_EQ(seams.probe.calls.trigons + seams.probe.calls.pixels, 0);
        EXPECT_EQ(tree.level, 0) << c.order;
    }
}

// With order 10 the tree spans -5.81 to 5.81 and 0 to 7.81: columns 12.7 to 787.3, rows 46
// to 566. It reaches past the 9 units of the default view only through the aspect fitting.
TEST_P(PythagorasTreeTest, DefaultOrderReachesTheSidesOfTheFittedView)
{
    TestView t(seams, s, tree);
    tree.draw(t.view);
    Extent e = litExtent(s);
    EXPECT_NEAR(e.minx, 12, 2);
    EXPECT_NEAR(e.maxx, 787, 2);
    EXPECT_NEAR(e.miny, 46, 2);
    EXPECT_EQ(e.maxy, 566);
    long last = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            last += rgbaAt(s, x, y) == treeLevel11;
    EXPECT_GT(last, 0);
}

TEST_P(PythagorasTreeTest, SkippingInvisibleSubtreesChangesNoPixel)
{
    tree.order = 12;
    expectSkippingChangesNoPixel(seams, tree, GetParam(),
        {{-6.0, 3.0, -2.0, 6.0}, {2.0, 5.0, 4.0, 8.0}, {-0.2, 2.8, 0.2, 3.2},
         {-5.5, 3.5, -5.0, 4.0}, {-1.1, -0.1, -0.9, 0.1}, {10.0, 10.0, 12.0, 12.0}},
        [&](long) { EXPECT_EQ(tree.level, 0); });
}

INSTANTIATE_TEST_SUITE_P(Depths, PythagorasTreeTest, ::testing::Values(24, 32));
}
