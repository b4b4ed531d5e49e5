// Tests of the plane-to-pixel helper: the 16-bit conversion, the cutting of far segments and
// triangles to the surface, and the test for boxes that cannot reach the surface.
#include "canvas/Plot.h"

#include "TestSurfaces.h"
#include "canvas/Surface.h"

#include <SDL/SDL_gfxPrimitives.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <cstring>
#include <random>
#include <vector>

namespace {
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const int W = 100, H = 80;
const Uint32 red = 0xFF0000FF;

struct Pt {
    double x, y;
};

// A view whose mapping is plain: pixel (px, py) is the plane point (px, -py), so the cases
// below can be written in pixel coordinates; the probe counts its primitive calls.
CanvasView pixelView(SDL_Surface* s, PlotProbe& probe)
{
    CanvasView v;
    v.surface = s;
    v.probe = &probe;
    v.view = {0.0, -H, W, 0.0};
    v.xscale = 1.0;
    v.yscale = 1.0;
    return v;
}

bool sameBytes(SDL_Surface* a, SDL_Surface* b)
{
    for (int y = 0; y < a->h; ++y)
        if (memcmp((Uint8*)a->pixels + y * a->pitch, (Uint8*)b->pixels + y * b->pitch,
                a->w * a->format->BytesPerPixel) != 0)
            return false;
    return true;
}

Uint32 clearOf(SDL_Surface* s)
{
    return SDL_MapRGBA(s->format, 0, 0, 0, 0);
}

// The unconverted pixel coordinates that truncate to index i: toward zero, index 0 takes (-1, 1).
double cellLow(int i) { return i == 0 ? -1.0 : i; }

// Least and largest signed distance of the cell of pixel (c, r) from the line through a and b.
void cellSpan(int c, int r, Pt a, Pt b, double& lo, double& hi)
{
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    const double xs[2] = {cellLow(c), c + 1.0};
    const double ys[2] = {cellLow(r), r + 1.0};
    lo = inf;
    hi = -inf;
    for (double x : xs)
        for (double y : ys) {
            double d = ((x - a.x) * dy - (y - a.y) * dx) / len;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
}

bool cellNearLine(int c, int r, Pt a, Pt b)
{
    double lo, hi;
    cellSpan(c, r, a, b, lo, hi);
    return lo <= 1.0 && hi >= -1.0;
}

class PlotTest : public ::testing::TestWithParam<int> {
protected:
    TestSeams seams;
    void SetUp() override
    {
        s = makeSurface(W, H, GetParam());
        ref = makeSurface(W, H, GetParam());
        seams.probe.calls = {0, 0, 0};
        seams.probe.culling = true;
    }
    void TearDown() override
    {
        SDL_FreeSurface(s);
        SDL_FreeSurface(ref);
    }
    void line(Pt a, Pt b, Uint32 color = red)
    {
        CanvasView v = pixelView(s, seams.probe);
        Plot(v).line(a.x, -a.y, b.x, -b.y, color);
    }
    void trigon(Pt a, Pt b, Pt c, Uint32 color = red)
    {
        CanvasView v = pixelView(s, seams.probe);
        Plot(v).trigon(a.x, -a.y, b.x, -b.y, c.x, -c.y, color);
    }
    SDL_Surface* s;
    SDL_Surface* ref;
};

TEST_P(PlotTest, ToPixelTruncatesTowardZeroAndRefusesWhatDoesNotFit)
{
    struct Case {
        double x, y;  // plane point
        bool ok;
        int px, py;
    };
    const Case cases[] = {
        {5.7, -3.2, true, 5, 3},
        {-2.7, 0.5, true, -2, 0},
        {0.0, 0.0, true, 0, 0},
        {16383.0, -16383.0, true, 16383, 16383},
        {-16383.0, 16383.0, true, -16383, -16383},
        {16383.9, -16383.9, true, 16383, 16383},
        {16384.0, 0.0, false, 0, 0},
        {-16384.0, 0.0, false, 0, 0},
        {0.0, 16384.0, false, 0, 0},
        {1e9, 0.0, false, 0, 0},
        {nan, 0.0, false, 0, 0},
        {0.0, nan, false, 0, 0},
        {inf, 0.0, false, 0, 0},
        {0.0, -inf, false, 0, 0},
    };
    CanvasView v = pixelView(s, seams.probe);
    Plot plot(v);
    for (const Case& c : cases) {
        Sint16 px = 77, py = 77;
        bool ok = plot.toPixel(c.x, c.y, px, py);
        EXPECT_EQ(ok, c.ok) << c.x << ", " << c.y;
        if (ok && c.ok) {
            EXPECT_EQ(px, c.px) << c.x;
            EXPECT_EQ(py, c.py) << c.y;
        }
    }

    // A view with an offset and scales: column (2.55 - 2) * 10 = 5.4999..., row (3 - 2) * 20.
    CanvasView scaled = pixelView(s, seams.probe);
    scaled.view = {2.0, 0.0, 12.0, 3.0};
    scaled.xscale = 10.0;
    scaled.yscale = 20.0;
    Sint16 px, py;
    ASSERT_TRUE(Plot(scaled).toPixel(2.55, 2.0, px, py));
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 20);
}

TEST_P(PlotTest, PointsThatDoNotMapAreDropped)
{
    CanvasView v = pixelView(s, seams.probe);
    Plot plot(v);
    const Pt dropped[] = {{nan, -3}, {3, nan}, {inf, -3}, {-inf, -3}, {3e4, -3}, {3, -7e5}};
    for (const Pt& p : dropped)
        plot.pixel(p.x, p.y, red);
    EXPECT_EQ(litPixels(s), 0);
    EXPECT_EQ(seams.probe.calls.pixels, 6);

    plot.pixel(3.9, -2.2, red);
    EXPECT_EQ(litPixels(s), 1);
    EXPECT_EQ(rgbaAt(s, 3, 2), red);
}

// The batch of points leaves the pixels that pixel() leaves point by point, in every depth,
// with and without a clip rectangle, for opaque and blending colours, points off the surface,
// beyond the 16-bit limit and not finite, and counts every point asked for.
TEST(PlotPixels, BatchStoresWhatThePrimitiveStores)
{
    TestSeams seams;
    const Uint32 colors[] = {0xFFFFFFFF, 0x000000FF, 0x12345678 | 0xFF, 0x80FF40FF, 0x336699FF,
                             0xFFFFFF80, 0x20406000};
    const SDL_Rect clips[] = {{0, 0, 0, 0}, {10, 5, 53, 41}};
    std::mt19937 random(7);
    // Mostly on the surface and a margin around it, some far out and some not numbers.
    std::uniform_real_distribution<double> near(-20, 120), far(-1e5, 1e5);
    std::vector<double> xs, ys;
    for (int k = 0; k < 3000; ++k) {
        const int kind = k % 10;
        xs.push_back(kind == 8 ? far(random) : kind == 9 && k % 20 == 9 ? nan : near(random));
        ys.push_back(kind == 8 ? far(random) : kind == 9 && k % 20 == 19 ? inf : -near(random));
    }
    for (int bits : {8, 16, 24, 32})
        for (const SDL_Rect& clip : clips)
            for (Uint32 color : colors) {
                SCOPED_TRACE(testing::Message() << bits << " bits, clip " << clip.w << ", colour "
                                                << std::hex << color);
                SDL_Surface* byprimitive = makeSurface(W, H, bits);
                SDL_Surface* batched = makeSurface(W, H, bits);
                for (SDL_Surface* t : {byprimitive, batched}) {
                    if (bits == 8) {
                        // Three bits of red and green and two of blue, so that colours differ.
                        SDL_Color palette[256];
                        for (int i = 0; i < 256; ++i)
                            palette[i] = {Uint8((i >> 5) * 36), Uint8(((i >> 2) & 7) * 36), Uint8((i & 3) * 85), 0};
                        SDL_SetColors(t, palette, 0, 256);
                    }
                    // Something to blend with, the same on both.
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                            Surface::setPixel(t, x, y, SDL_MapRGBA(t->format, x * 2, y * 3, 77, 200));
                    if (clip.w > 0) {
                        SDL_Rect c = clip;
                        SDL_SetClipRect(t, &c);
                    }
                }
                CanvasView a = pixelView(byprimitive, seams.probe), b = pixelView(batched, seams.probe);
                Plot one(a), many(b);
                seams.probe.calls.pixels = 0;
                for (size_t k = 0; k < xs.size(); ++k)
                    one.pixel(xs[k], ys[k], color);
                const long calls = seams.probe.calls.pixels;
                seams.probe.calls.pixels = 0;
                many.pixels(xs.data(), ys.data(), 1000, color);
                many.pixels(xs.data() + 1000, ys.data() + 1000, int(xs.size()) - 1000, color);
                many.pixels(xs.data(), ys.data(), 0, color);
                EXPECT_EQ(seams.probe.calls.pixels, calls);
                EXPECT_TRUE(sameBytes(byprimitive, batched));
                long stored = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        stored += pixelAt(batched, x, y) != SDL_MapRGBA(batched->format, x * 2, y * 3, 77, 200);
                if ((color & 255) == 255) {
                    EXPECT_GT(stored, 150) << "too few points landed to compare";
                }
                SDL_FreeSurface(byprimitive);
                SDL_FreeSurface(batched);
            }
}

TEST_P(PlotTest, ShapesWithinTheLimitGoToThePrimitiveUnchanged)
{
    struct Seg {
        Pt a, b;
    };
    const Seg segs[] = {
        {{10.5, 20.5}, {90.2, 70.9}},
        {{-500.0, 40.0}, {16000.0, 70.0}},
        {{-16383.0, 40.5}, {16383.0, 40.5}},
        {{50.0, -16383.0}, {-20.0, 16383.9}},
    };
    for (const Seg& g : segs) {
        SDL_FillRect(s, NULL, clearOf(s));
        SDL_FillRect(ref, NULL, clearOf(ref));
        line(g.a, g.b);
        lineColor(ref, (Sint16)g.a.x, (Sint16)g.a.y, (Sint16)g.b.x, (Sint16)g.b.y, red);
        EXPECT_TRUE(sameBytes(s, ref)) << g.a.x << "," << g.a.y << " " << g.b.x << "," << g.b.y;
        EXPECT_GT(litPixels(s), 0);
    }

    SDL_FillRect(s, NULL, clearOf(s));
    SDL_FillRect(ref, NULL, clearOf(ref));
    trigon({-300.0, -200.0}, {500.0, 40.0}, {20.0, 16000.0});
    filledTrigonColor(ref, -300, -200, 500, 40, 20, 16000, red);
    EXPECT_TRUE(sameBytes(s, ref));
    EXPECT_GT(litPixels(s), 0);
}

TEST_P(PlotTest, FarAxisSegmentsMatchTheHandCutOnes)
{
    struct Case {
        Pt a, b;                   // far beyond the limit
        int x1, y1, x2, y2;        // the same segment cut to the surface by hand
    };
    const Case cases[] = {
        {{-1e6, 40.5}, {1e6, 40.5}, 0, 40, W - 1, 40},
        {{1e6, 40.5}, {-1e6, 40.5}, 0, 40, W - 1, 40},
        {{50.5, -1e7}, {50.5, 1e7}, 50, 0, 50, H - 1},
        {{-16384.0, 7.2}, {16384.0, 7.2}, 0, 7, W - 1, 7},
        {{30.7, 12.2}, {3e9, 12.2}, 30, 12, W - 1, 12},
    };
    for (const Case& c : cases) {
        SDL_FillRect(s, NULL, clearOf(s));
        SDL_FillRect(ref, NULL, clearOf(ref));
        line(c.a, c.b);
        lineColor(ref, c.x1, c.y1, c.x2, c.y2, red);
        EXPECT_TRUE(sameBytes(s, ref)) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
}

TEST_P(PlotTest, FarSlantedSegmentsStayOnTheirLineAndCrossTheWholeSurface)
{
    struct Case {
        Pt a, b;
    };
    const Case cases[] = {
        {{-1e5, -1e5 + 10.3}, {1e5, 1e5 + 10.3}},   // 45 degrees, both ends far
        {{-3e6, 1e6 + 30.0}, {3e6, -1e6 + 30.0}},   // shallow, falling
        {{40.0 - 1e5, -3e5}, {40.0 + 1e5, 3e5}},    // steep
        {{30.2, 20.7}, {1e8, 3e7}},                 // one end inside
        {{-2e4, 79.9}, {2e4, 0.1}},                 // just beyond the limit, nearly flat
    };
    for (const Case& c : cases) {
        SDL_FillRect(s, NULL, clearOf(s));
        line(c.a, c.b);
        long lit = 0;
        for (int r = 0; r < H; ++r)
            for (int col = 0; col < W; ++col)
                if (pixelAt(s, col, r) != clearOf(s)) {
                    ++lit;
                    EXPECT_TRUE(cellNearLine(col, r, c.a, c.b)) << col << "," << r << " for "
                        << c.a.x << "," << c.a.y;
                    EXPECT_EQ(rgbaAt(s, col, r), red);
                }
        EXPECT_GT(lit, 0) << c.a.x << "," << c.a.y;

        // Not shortened: wherever the true line is well inside the surface, it is drawn.
        double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
        bool shallow = std::fabs(dx) >= std::fabs(dy);
        int n = shallow ? W : H;
        for (int i = 0; i < n; ++i) {
            double t = shallow ? (i + 0.5 - c.a.x) / dx : (i + 0.5 - c.a.y) / dy;
            if (t < 0.0 || t > 1.0)
                continue;
            double other = shallow ? c.a.y + t * dy : c.a.x + t * dx;
            if (other < 2.0 || other > (shallow ? H : W) - 2.0)
                continue;
            bool found = false;
            for (int j = 0; j < (shallow ? H : W); ++j)
                found = found || pixelAt(s, shallow ? i : j, shallow ? j : i) != clearOf(s);
            EXPECT_TRUE(found) << "gap at " << i << " for " << c.a.x << "," << c.a.y;
        }
    }
}

TEST_P(PlotTest, SegmentsThatMissTheSurfaceDrawNothing)
{
    struct Case {
        Pt a, b;
    };
    const Case cases[] = {
        {{-1e6, -10.0}, {1e6, -10.0}},           // above the top row
        {{-1e6, H + 5.0}, {1e6, H + 5.0}},       // below the bottom row
        {{-50.0, -1e7}, {-50.0, 1e7}},           // left of the first column
        {{-1e5, 1e5 - 3.0}, {1e5, -1e5 - 3.0}},  // past the top-left corner, x + y = -3
        {{W + 1e5, 1e5}, {W + 3e5, -1e5}},       // far right, both ends beyond
        {{nan, 10.0}, {50.0, 10.0}},
        {{-inf, 10.0}, {inf, 10.0}},
        {{50.0, 10.0}, {50.0, inf}},
    };
    for (const Case& c : cases) {
        line(c.a, c.b);
        EXPECT_EQ(litPixels(s), 0) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
    EXPECT_EQ(seams.probe.calls.lines, 8);
}

// Pixels of a filled triangle: every pixel whose cell lies more than a pixel inside all three
// edges is filled, every lit pixel's cell comes within a pixel of the inside of each edge.
void expectTriangle(SDL_Surface* s, const Pt* t, long& filled)
{
    filled = 0;
    for (int r = 0; r < s->h; ++r)
        for (int c = 0; c < s->w; ++c) {
            bool deep = true, near = true;
            for (int e = 0; e < 3; ++e) {
                Pt a = t[e], b = t[(e + 1) % 3], o = t[(e + 2) % 3];
                double lo, hi;
                cellSpan(c, r, a, b, lo, hi);
                double side = ((o.x - a.x) * (b.y - a.y) - (o.y - a.y) * (b.x - a.x)) > 0 ? 1 : -1;
                double inLo = side > 0 ? lo : -hi, inHi = side > 0 ? hi : -lo;
                deep = deep && inLo > 1.0;
                near = near && inHi >= -1.0;
            }
            bool lit = pixelAt(s, c, r) != SDL_MapRGBA(s->format, 0, 0, 0, 0);
            filled += lit;
            if (deep) {
                EXPECT_TRUE(lit) << "hole at " << c << "," << r;
            }
            if (lit) {
                EXPECT_TRUE(near) << "stray pixel at " << c << "," << r;
                EXPECT_EQ(rgbaAt(s, c, r), red);
            }
        }
}

TEST_P(PlotTest, FarTrianglesAreCutToTheSurfaceAndFilledToTheirEdges)
{
    struct Case {
        Pt t[3];
        long minfilled, maxfilled;
    };
    const Case cases[] = {
        // Covers the whole surface with room to spare.
        {{{-1e6, -1e6}, {3e6, -1e6}, {-1e6, 3e6}}, W * H, W * H},
        // Upper right half, cut along the diagonal through (0, 0) and (80, 80).
        {{{-1e5, -1e5}, {1e5, 1e5}, {1e5, -1e5}}, 4000, 5000},
        // A wedge with its tip inside: the cut polygon has five corners.
        // Its area is 0.25 * 49.5^2 = 613 pixels.
        {{{50.5, 40.5}, {1e6, -2e5}, {1e6, 3e5}}, 450, 800},
        // One edge, x + y = 30, cuts the top-left corner (about 450 pixels) off the surface.
        {{{-1e5, 1e5 + 30.0}, {1e5 + 30.0, -1e5}, {1e6, 1e6}}, W * H - 600, W * H - 350},
    };
    for (const Case& c : cases) {
        SDL_FillRect(s, NULL, clearOf(s));
        trigon(c.t[0], c.t[1], c.t[2]);
        long filled;
        expectTriangle(s, c.t, filled);
        EXPECT_GE(filled, c.minfilled) << c.t[0].x << "," << c.t[0].y;
        EXPECT_LE(filled, c.maxfilled) << c.t[0].x << "," << c.t[0].y;
    }
}

TEST_P(PlotTest, TrianglesThatMissTheSurfaceOrDoNotMapDrawNothing)
{
    trigon({-1e6, -10.0}, {1e6, -10.0}, {0.0, -1e6});
    trigon({W + 1e5, 0.0}, {W + 2e5, 50.0}, {W + 1e5, 1e5});
    trigon({-1e5, 1e5 - 3.0}, {1e5, -1e5 - 3.0}, {-1e6, -1e6});
    trigon({nan, 0.0}, {50.0, 50.0}, {0.0, 50.0});
    trigon({-inf, -inf}, {inf, -inf}, {0.0, inf});
    EXPECT_EQ(litPixels(s), 0);
    EXPECT_EQ(seams.probe.calls.trigons, 5);
}

TEST_P(PlotTest, OutsideOnlyForBoxesThatCannotReachAPixel)
{
    struct Case {
        double x1, y1, x2, y2;  // box corners in pixel coordinates
        bool outside;
    };
    const Case cases[] = {
        {10, 10, 20, 20, false},
        {-50, 10, 5, 20, false},      // across the left edge
        {-50, 10, -1, 20, true},      // truncates to column -1 at most
        {-50, 10, -0.5, 20, false},   // truncation toward zero takes -0.5 onto column 0
        {W, 10, W + 50, 20, true},
        {W - 0.1, 10, W + 50, 20, false},
        {10, -30, 20, -1, true},      // above the top row
        {10, -30, 20, -0.9, false},
        {10, H, 20, H + 5, true},
        {10, H - 0.01, 20, H + 5, false},
        {-1e9, -1e9, 1e9, 1e9, false},  // around the whole surface
        {20, 20, 10, 10, false},        // corners in the other order
        {-1, 10, -50, 20, true},
        {W + 5, H + 5, W + 1, H + 1, true},  // reversed, beyond both far edges
        {nan, 10, 20, 20, false},       // unknown: never skipped
        {-inf, 10, -5, 20, true},
        {-inf, -inf, inf, inf, false},
    };
    CanvasView v = pixelView(s, seams.probe);
    Plot plot(v);
    for (const Case& c : cases)
        EXPECT_EQ(plot.outside(c.x1, -c.y1, c.x2, -c.y2), c.outside)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;

    // The box around a centre: a half-width that stops short of the surface, or reaches onto
    // it. A box a million pixels high gets a rounding margin of about 1e-6, which turns a gap
    // of a ten-millionth before column -1 into an overlap.
    EXPECT_TRUE(plot.outsideAround(W + 10, -10, 9.5, 1));
    EXPECT_FALSE(plot.outsideAround(W + 10, -10, 10.5, 1));
    EXPECT_TRUE(plot.outsideAround(-10, -H / 2, 8.9, 1e6));
    EXPECT_FALSE(plot.outsideAround(-10, -H / 2, 9 - 1e-7, 1e6));

    seams.probe.culling = false;
    EXPECT_FALSE(plot.outside(W, -10, W + 50, -20));
    seams.probe.culling = true;
}

// Drawn part by part, the shapes of the cases above (near, far and cut ones, a few that do not
// map) leave every part with the pixels the whole surface gets; and a box that reaches the
// surface but not a part is skipped for that part only.
TEST_P(PlotTest, PartsGetTheWholeSurfacesPixels)
{
    struct Shape {
        int corners;  // 1 a pixel, 2 a segment, 3 a triangle
        Pt a, b = {0, 0}, c = {0, 0};
    };
    const Shape shapes[] = {
        {1, {3.9, 2.2}},
        {1, {99.5, 79.99}},
        {1, {-0.5, 40.0}},
        {1, {nan, 3.0}},
        {2, {10.5, 20.5}, {90.2, 70.9}},
        {2, {-500.0, 40.0}, {16000.0, 70.0}},
        {2, {50.0, -16383.0}, {-20.0, 16383.9}},
        {2, {-1e6, 40.5}, {1e6, 40.5}},
        {2, {50.5, -1e7}, {50.5, 1e7}},
        {2, {-3e6, 1e6 + 30.0}, {3e6, -1e6 + 30.0}},
        {2, {40.0 - 1e5, -3e5}, {40.0 + 1e5, 3e5}},
        {2, {30.2, 20.7}, {1e8, 3e7}},
        {2, {-2e4, 79.9}, {2e4, 0.1}},
        {2, {-inf, 3.0}, {20.0, 3.0}},
        {3, {-300.0, -200.0}, {500.0, 40.0}, {20.0, 16000.0}},
        {3, {-1e6, 10.0}, {1e6, 30.0}, {50.0, 1e6}},
        {3, {12.5, 3.1}, {97.0, 41.7}, {30.3, 77.7}},
        {3, {nan, 0.0}, {50.0, 50.0}, {0.0, 50.0}},
    };
    const Uint32 colors[] = {red, 0x00FF0080u, 0x3070F0FFu};
    CanvasView whole = pixelView(s, seams.probe);
    SDL_FillRect(s, NULL, clearOf(s));
    PartedView parted(whole, {0, 1, 33, 34, 99, W}, {0, 40, 41, 79, H}, GetParam());
    for (CanvasView& part : parted.parts)
        SDL_FillRect(part.surface, NULL, clearOf(part.surface));
    int k = 0;
    for (const Shape& g : shapes) {
        Uint32 color = colors[k++ % 3];
        auto draw = [&](CanvasView& target) {
            Plot plot(target);
            if (g.corners == 1)
                plot.pixel(g.a.x, -g.a.y, color);
            else if (g.corners == 2)
                plot.line(g.a.x, -g.a.y, g.b.x, -g.b.y, color);
            else
                plot.trigon(g.a.x, -g.a.y, g.b.x, -g.b.y, g.c.x, -g.c.y, color);
        };
        draw(whole);
        for (CanvasView& part : parted.parts)
            draw(part);
        EXPECT_EQ(parted.differingRows(s), 0) << "after the shape from " << g.a.x << "," << g.a.y;
    }
    // The points of the shapes as one batch in each colour, opaque and blending.
    std::vector<double> xs, ys;
    for (const Shape& g : shapes)
        for (Pt p : {g.a, g.b, g.c}) {
            xs.push_back(p.x);
            ys.push_back(-p.y);
        }
    for (int i = 0; i < 100; ++i) {
        xs.push_back(i * 1.01 - 0.5);
        ys.push_back(-(i * 0.79));
    }
    for (Uint32 color : colors) {
        Plot(whole).pixels(xs.data(), ys.data(), (int)xs.size(), color);
        for (CanvasView& part : parted.parts)
            Plot(part).pixels(xs.data(), ys.data(), (int)xs.size(), color);
        EXPECT_EQ(parted.differingRows(s), 0) << "after the batch in " << std::hex << color;
    }
    EXPECT_GT(litPixels(s), 1000);

    // Column 33 is a part of its own in rows 0 to 39; the box over columns 40 to 50 reaches the
    // image, and the parts two or more pixels away skip it.
    CanvasView& narrow = parted.parts[2];
    ASSERT_EQ(narrow.originx, 33);
    ASSERT_EQ(narrow.surface->w, 1);
    EXPECT_FALSE(Plot(whole).outside(40, -10, 50, -20));
    EXPECT_TRUE(Plot(narrow).outside(40, -10, 50, -20));
    EXPECT_TRUE(Plot(narrow).outside(36, -10, 50, -20));
    EXPECT_FALSE(Plot(narrow).outside(35.5, -10, 50, -20));
    EXPECT_TRUE(Plot(narrow).outside(10, -42.5, 50, -60));
    EXPECT_FALSE(Plot(parted.parts[3]).outside(40, -10, 50, -20));
}

INSTANTIATE_TEST_SUITE_P(Depths, PlotTest, ::testing::Values(24, 32));
}
