// Deep zooms onto an edge of each line picture: coordinates far beyond 16 bits must still give
// straight edges in the right place, quickly, whether or not invisible subtrees are skipped.
#include "pictures/HFractal.h"
#include "pictures/PythagorasTree.h"
#include "pictures/Sierpinski.h"

#include "canvas/Plot.h"
#include "TestSurfaces.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <cstring>

namespace {
struct PlanePt {
    double x, y;
};


PlanePt toPixel(const CanvasView& v, PlanePt p)
{
    return {(p.x - v.view.x1) * v.xscale, (v.view.y2 - p.y) * v.yscale};
}

// The unconverted pixel coordinates that truncate to index i: toward zero, index 0 takes (-1, 1).
double cellLowEdge(int i) { return i == 0 ? -1.0 : i; }

// Least and largest signed distance of the cell of pixel (c, r) from the line through a and b,
// positive on the side of o.
void cellSpan(int c, int r, PlanePt a, PlanePt b, PlanePt o, double& lo, double& hi)
{
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    double side = ((o.x - a.x) * dy - (o.y - a.y) * dx) >= 0 ? 1.0 : -1.0;
    const double xs[2] = {cellLowEdge(c), c + 1.0};
    const double ys[2] = {cellLowEdge(r), r + 1.0};
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (double x : xs)
        for (double y : ys) {
            double d = side * ((x - a.x) * dy - (y - a.y) * dx) / len;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
}

double secondsToDraw(Picture& p, CanvasView& v)
{
    auto start = std::chrono::steady_clock::now();
    p.draw(v);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A view zoom times smaller than the fitted default one (w by h plane units), about (cx, cy).
TestView zoomedView(TestSeams& seams, SDL_Surface* s, double w, double h, double cx, double cy, double zoom)
{
    return TestView(seams, s, cx - w / 2 / zoom, cy - h / 2 / zoom, cx + w / 2 / zoom, cy + h / 2 / zoom);
}

struct Param {
    int bits;
    double zoom;
};

void PrintTo(const Param& p, std::ostream* os)
{
    *os << p.bits << " bits, zoom " << p.zoom;
}

class DeepZoomTest : public ::testing::TestWithParam<Param> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        seams.probe.culling = true;
        s = makeSurface(800, 600, GetParam().bits);
        other = makeSurface(800, 600, GetParam().bits);
        clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        seams.probe.culling = true;
        SDL_FreeSurface(s);
        SDL_FreeSurface(other);
    }

    // Draws with and without skipping; both fast, both the same.
    void drawBothWays(Picture& p, TestView& t)
    {
        seams.probe.culling = false;
        TestView u = t;
        u.view.surface = other;
        EXPECT_LT(secondsToDraw(p, u.view), 1.0);
        seams.probe.culling = true;
        EXPECT_LT(secondsToDraw(p, t.view), 1.0);
        for (int y = 0; y < s->h; ++y)
            ASSERT_EQ(memcmp((Uint8*)s->pixels + y * s->pitch,
                          (Uint8*)other->pixels + y * other->pitch, s->pitch), 0) << "row " << y;
    }

    // Every lit pixel lies within a pixel of the segment a-b and has its colour; along the
    // major axis every column (or row) has one, so the edge is not cut short.
    void expectSegment(PlanePt a, PlanePt b, Uint32 color)
    {
        bool shallow = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
        PlanePt o = {a.x - (b.y - a.y), a.y + (b.x - a.x)};
        long lit = 0;
        for (int r = 0; r < s->h; ++r)
            for (int c = 0; c < s->w; ++c)
                if (pixelAt(s, c, r) != clear) {
                    ++lit;
                    double lo, hi;
                    cellSpan(c, r, a, b, o, lo, hi);
                    EXPECT_TRUE(lo <= 1.0 && hi >= -1.0) << "stray pixel " << c << "," << r;
                    EXPECT_EQ(rgbaAt(s, c, r), color) << c << "," << r;
                }
        EXPECT_GT(lit, 0);
        for (int i = 0; i < (shallow ? s->w : s->h); ++i) {
            bool found = false;
            for (int j = 0; j < (shallow ? s->h : s->w) && !found; ++j)
                found = pixelAt(s, shallow ? i : j, shallow ? j : i) != clear;
            EXPECT_TRUE(found) << "gap at " << i;
        }
    }

    PumpSwap pumpswap{seams};
    SDL_Surface* s;
    SDL_Surface* other;
    Uint32 clear;
};

// On the first segment, y = 0, at x = 0.3.
TEST_P(DeepZoomTest, HFractalFirstSegment)
{
    HFractal h;
    TestView t = zoomedView(seams, s, 4.0, 3.0, 0.3, 0.0, GetParam().zoom);
    drawBothWays(h, t);
    EXPECT_EQ(h.level, 0);
    expectSegment(toPixel(t.view, {-0.7071067811865476, 0.0}),
        toPixel(t.view, {0.7071067811865476, 0.0}), 0x0A6242FF);
}

// On the trunk's left side, x = -1, at y = 1.
TEST_P(DeepZoomTest, PythagorasTrunkSide)
{
    PythagorasTree tree;
    TestView t = zoomedView(seams, s, 12.0, 9.0, -1.0, 1.0, GetParam().zoom);
    drawBothWays(tree, t);
    EXPECT_EQ(tree.level, 0);
    expectSegment(toPixel(t.view, {-1.0, 0.0}), toPixel(t.view, {-1.0, 2.0}), 0x9E7E56FF);
}

// A third of the way up the first triangle's left side, where no corner of any level lies
// within the view: white on the inner side, the clear on the outer, the edge between.
TEST_P(DeepZoomTest, SierpinskiLeftSide)
{
    Sierpinski gasket;
    const double h = 0.5 * 1.7320508075688772;
    PlanePt lower = {-0.5, -h / 2}, upper = {0.0, h / 2}, right = {0.5, -h / 2};
    PlanePt centre = {lower.x + (upper.x - lower.x) / 3, lower.y + (upper.y - lower.y) / 3};
    TestView t = zoomedView(seams, s, 4.0 / 3.0, 1.0, centre.x, centre.y, GetParam().zoom);
    drawBothWays(gasket, t);
    EXPECT_EQ(gasket.level, 0);

    PlanePt a = toPixel(t.view, lower), b = toPixel(t.view, upper), o = toPixel(t.view, right);
    long whites = 0, clears = 0;
    for (int r = 0; r < s->h; ++r)
        for (int c = 0; c < s->w; ++c) {
            double lo, hi;
            cellSpan(c, r, a, b, o, lo, hi);
            bool isclear = pixelAt(s, c, r) == clear;
            bool iswhite = rgbaAt(s, c, r) == 0xFFFFFFFF;
            whites += iswhite;
            clears += isclear;
            ASSERT_TRUE(isclear || iswhite) << c << "," << r;
            if (lo > 1.0) {
                ASSERT_TRUE(iswhite) << "inside " << c << "," << r;
            }
            if (hi < -1.0) {
                ASSERT_TRUE(isclear) << "outside " << c << "," << r;
            }
        }
    // The edge rises at 60 degrees through the centre, so each side holds about half.
    EXPECT_GT(whites, 800 * 600 / 3);
    EXPECT_GT(clears, 800 * 600 / 3);
}

INSTANTIATE_TEST_SUITE_P(Zooms, DeepZoomTest,
    ::testing::Values(Param{24, 1e6}, Param{32, 1e6}, Param{24, 1e9}),
    [](const ::testing::TestParamInfo<Param>& i) {
        return std::to_string(i.param.bits) + "bit_zoom1e" + std::to_string((int)std::log10(i.param.zoom));
    });
}
