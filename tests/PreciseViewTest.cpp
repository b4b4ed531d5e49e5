// The view arithmetic in MPFR: today's double results bit for bit while a double suffices, exact
// conversions, and the precision and placement of pixels at depth.
#include "BigNumber.h"
#include "viewer/FractalCanvas.h"
#include "canvas/PreciseView.h"
#include "SameBits.h"
#include "TestSurfaces.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string.h>

namespace {

// An MPFR number for the length of a test.

// The precise view holds exactly the doubles the canvas arithmetic gave.
void expectDoubleView(const PreciseView& p, const CanvasView& c)
{
    EXPECT_TRUE(p.doubleSuffices());
    EXPECT_EQ(p.precision(), PreciseView::doublebits);
    ViewRect r = p.rounded();
    EXPECT_TRUE(sameBits(r.x1, c.view.x1)) << r.x1 << " " << c.view.x1;
    EXPECT_TRUE(sameBits(r.y1, c.view.y1)) << r.y1 << " " << c.view.y1;
    EXPECT_TRUE(sameBits(r.x2, c.view.x2)) << r.x2 << " " << c.view.x2;
    EXPECT_TRUE(sameBits(r.y2, c.view.y2)) << r.y2 << " " << c.view.y2;
    EXPECT_TRUE(sameBits(p.xscale(), c.xscale)) << p.xscale() << " " << c.xscale;
    EXPECT_TRUE(sameBits(p.yscale(), c.yscale)) << p.yscale() << " " << c.yscale;
}

void expectCorners(const PreciseView& p, double x1, double y1, double x2, double y2)
{
    ViewRect r = p.rounded();
    EXPECT_NEAR(r.x1, x1, 1e-12);
    EXPECT_NEAR(r.y1, y1, 1e-12);
    EXPECT_NEAR(r.x2, x2, 1e-12);
    EXPECT_NEAR(r.y2, y2, 1e-12);
}

// |a - b| in units of the given size, at 2000 bits.
double apart(mpfr_srcptr a, mpfr_srcptr b, double size)
{
    Big d(2000);
    mpfr_sub(d, a, b, MPFR_RNDN);
    return std::fabs(mpfr_get_d(d, MPFR_RNDN)) / size;
}

}  // namespace

// The number the view arithmetic is written in gives, at 53 bits, the double operation of the
// same operands bit for bit, and at more bits keeps what a double would round away.
TEST(MpfrNumberArithmetic, At53BitsEveryOperatorIsTheDoubleOne)
{
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-300, 300);
    auto draw = [&] { return std::ldexp(mantissa(random), exponent(random)); };
    const long bits = PreciseView::doublebits;
    for (int i = 0; i < 20000; ++i) {
        const double a = draw(), b = i % 7 == 0 ? a : draw();
        const MpfrNumber x(a, bits), y(b, bits);
        SCOPED_TRACE(testing::Message() << a << " " << b);
        EXPECT_TRUE(sameBits(toDouble(x + y), a + b));
        EXPECT_TRUE(sameBits(toDouble(x - y), a - b));
        EXPECT_TRUE(sameBits(toDouble(x * b), a * b));
        EXPECT_TRUE(sameBits(toDouble(a * y), a * b));
        EXPECT_TRUE(sameBits(toDouble(x / y), a / b));
        EXPECT_TRUE(sameBits(toDouble(x / b), a / b));
        EXPECT_TRUE(sameBits(toDouble(a / y), a / b));
        EXPECT_EQ(x < y, a < b);
        EXPECT_EQ(x > y, a > b);
        EXPECT_EQ(x > b, a > b);
        EXPECT_EQ((x + y).precision(), bits);
    }
    // Division by zero and the NaN of a collapsed view compare as doubles do.
    const MpfrNumber one(1.0, bits), zero(0.0, bits), nan = zero / zero;
    EXPECT_EQ(toDouble(one / zero), INFINITY);
    EXPECT_FALSE(nan > 1.0);
    EXPECT_FALSE(nan < one);
    EXPECT_FALSE(one < nan);
    EXPECT_FALSE(nan > nan);

    // 1 + 2^-60 is 1 in doubles; at 100 bits the sum keeps it, and the wider operand decides.
    const MpfrNumber wide(1.0, 100), tiny(std::ldexp(1.0, -60), bits);
    const MpfrNumber sum = wide + tiny;
    EXPECT_EQ(sum.precision(), 100);
    EXPECT_EQ(mpfr_cmp_d(sum - wide, std::ldexp(1.0, -60)), 0);
    EXPECT_EQ(toDouble(MpfrNumber(1.0, bits) + tiny), 1.0);
}

// Rectangles worked out by hand, through setView as the canvas's CanvasView takes them.
TEST(PreciseViewFit, HandWorkedRectanglesEqualTheDoubleArithmetic)
{
    const struct Case {
        const char* name;
        int w, h;
        bool keepaspect;
        double x1, y1, x2, y2;      // given
        double ex1, ey1, ex2, ey2;  // stored
        double xs, ys;
    } cases[] = {
        // Centre -0.5; 3.5 high at 3:4 is 14/3 wide.
        {"the Mandelbrot default view", 800, 600, true, -2.25, -1.75, 1.25, 1.75,
         -2.8333333333333333, -1.75, 1.8333333333333333, 1.75, 171.42857142857142, 171.42857142857142},
        {"corners in reverse order", 800, 600, true, 4, 3, 0, 0, 0, 0, 4, 3, 200, 200},
        {"too narrow: width grows about the centre", 800, 600, true, 0, 0, 1, 3, -1.5, 0, 2.5, 3, 200, 200},
        {"too flat: height grows about the centre", 800, 600, true, 0, 0, 8, 1, 0, -2.5, 8, 3.5, 100, 100},
        {"zero height becomes W * h / w high", 800, 600, true, 0, 1, 4, 1, 0, -0.5, 4, 2.5, 200, 200},
        {"no fit without keepaspect", 800, 600, false, 0, 0, 1, 3, 0, 0, 1, 3, 800, 200},
        {"odd size", 37, 29, true, -1, -1, 1, 1, -1.2758620689655173, -1, 1.2758620689655173, 1,
         14.5, 14.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s = makeSurface(c.w, c.h, 24);
        CanvasView canvas;
        canvas.surface = s;
        canvas.keepaspect = c.keepaspect;
        canvas.setView(c.x1, c.y1, c.x2, c.y2);
        PreciseView p;
        ASSERT_TRUE(p.setView(ViewRect{c.x1, c.y1, c.x2, c.y2}, c.w, c.h, c.keepaspect));
        expectCorners(p, c.ex1, c.ey1, c.ex2, c.ey2);
        EXPECT_NEAR(p.xscale(), c.xs, 1e-9);
        EXPECT_NEAR(p.yscale(), c.ys, 1e-9);
        expectDoubleView(p, canvas);
        SDL_FreeSurface(s);
    }
}

TEST(PreciseViewFit, NoPixelsKeepTheViewWithScalesZero)
{
    for (int w : {0, 5}) {
        PreciseView p;
        ASSERT_TRUE(p.setView(ViewRect{1, 1, -1, -1}, w, w == 0 ? 5 : 0, true));
        expectCorners(p, -1, -1, 1, 1);
        EXPECT_EQ(p.xscale(), 0);
        EXPECT_EQ(p.yscale(), 0);
        EXPECT_FALSE(p.zoomIn(0, 0, 2, 2));
        EXPECT_FALSE(p.zoomOut());
        expectCorners(p, -1, -1, 1, 1);
    }
}

TEST(PreciseViewFit, CornersThatAreNotFiniteAreRefused)
{
    PreciseView p;
    ASSERT_TRUE(p.setView(ViewRect{-2, -1, 2, 1}, 40, 20, true));
    for (ViewRect bad : {ViewRect{NAN, 0, 1, 1}, ViewRect{0, 0, INFINITY, 1}, ViewRect{0, -INFINITY, 1, 1}}) {
        EXPECT_FALSE(p.setView(bad, 40, 20, true));
        EXPECT_FALSE(p.assign(bad, 40, 20, true));
        expectCorners(p, -2, -1, 2, 1);
        EXPECT_EQ(p.xscale(), 10);
    }
}

// The Mandelbrot set on a double view, as the five other pictures are held.
struct DoubleViewMandelbrot : Mandelbrot {
    bool deepZoom() const override { return false; }
};

// The canvas's own double zoom arithmetic, worked out by hand from the 800 x 600 default view
// (171.428... pixels a unit, x1 = -17/6, y2 = 1.75).
class PreciseViewZoom : public ::testing::Test {
protected:
    TestSeams seams;
    void SetUp() override
    {
        canvas.setPicture(doubleview);
        ViewRect d = canvas.pictures.mandelbrot.defaultView();
        ASSERT_TRUE(view.setView(d, 800, 600, true));
        expectDoubleView(view, canvas.screen);
    }
    PumpSwap pumpswap{seams, [] { return true; }};
    DoubleViewMandelbrot doubleview;
    FractalCanvas canvas{&seams.interrupter};
    PreciseView view;
};

TEST_F(PreciseViewZoom, ZoomInByPixelCorners)
{
    // Pixels 100 and 300 lie at -2.25 and -13/12 across, 7/6 and 0 down: 7/6 square, widened
    // to 14/9 about x = -5/3.
    ASSERT_TRUE(view.zoomIn(300, 300, 100, 100));
    canvas.zoomIn(300, 300, 100, 100);
    expectCorners(view, -2.4444444444444444, 0, -0.88888888888888889, 1.1666666666666667);
    EXPECT_NEAR(view.xscale(), 514.28571428571429, 1e-8);
    expectDoubleView(view, canvas.screen);
}

TEST_F(PreciseViewZoom, ZoomOutByTwoAndAHalf)
{
    ASSERT_TRUE(view.zoomOut());
    canvas.zoomOut();
    expectCorners(view, -6.3333333333333333, -4.375, 5.3333333333333333, 4.375);
    EXPECT_NEAR(view.xscale(), 68.571428571428571, 1e-8);
    expectDoubleView(view, canvas.screen);
}

TEST_F(PreciseViewZoom, ResizeRefits)
{
    view.resize(400, 600);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    canvas.resize(400, 600);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    expectCorners(view, -2.8333333333333333, -3.5, 1.8333333333333333, 3.5);
    expectDoubleView(view, canvas.screen);
}

// A long random walk of drags, zoom-outs and resizes over the canvas itself: while the precise
// view holds doubles, it holds exactly the canvas's view and scales. A resize refits the
// rectangle last chosen, as the canvas does.
TEST_F(PreciseViewZoom, RandomWalkFollowsTheCanvasBitForBit)
{
    std::mt19937 random(20240611);
    int w = 800, h = 600, steps = 0, deep = 0;
    PreciseView chosen = view;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 400; ++i) {
        int kind = random() % 10;
        if (kind < 6) {
            int sx = random() % w, sy = random() % h;
            int ex = sx + (int)(random() % 120) - 60, ey = sy + (int)(random() % 90) - 45;
            canvas.zoomIn(sx, sy, ex, ey);
            if (view.zoomIn(sx, sy, ex, ey))
                chosen = view;
        } else if (kind < 9) {
            canvas.zoomOut();
            if (view.zoomOut())
                chosen = view;
        } else {
            int neww = 200 + random() % 800, newh = 150 + random() % 600;
            if (neww != w || newh != h) {
                w = neww;
                h = newh;
                canvas.resize(w, h);
                view = chosen;
                if (view.width() != w || view.height() != h)
                    view.resize(w, h);
            }
        }
        if (!view.doubleSuffices()) {
            // Deeper than the canvas's doubles go: start again from the default view.
            ++deep;
            canvas.setPicture(doubleview);
            ViewRect d = canvas.pictures.mandelbrot.defaultView();
            view.setView(d, w, h, true);
            chosen = view;
        }
        ++steps;
        expectDoubleView(view, canvas.screen);
        if (HasFailure())
            break;
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(steps, 400);
    EXPECT_GT(deep, 0) << "the walk never went below the switch";
}

TEST(PreciseViewConversion, DoubleRectanglesRoundTripExactly)
{
    const ViewRect rects[] = {
        {-2.25, -1.75, 1.25, 1.75},
        {0.1, 0.2, 0.30000000000000004, 0.4},
        // 1e-14 wide: far below the switch, held at more bits, each corner still exact.
        {-0.7436438870371587, 0.131825904205312, -0.7436438870371487, 0.131825904205319},
        {1e-300, -3e-300, 5e-300, 2e-300},
        {-1e300, -1e300, 1e300, 1e300},
        {5, 5, -5, -5},
        {-0.0, 0.0, 1, 1},
    };
    for (const ViewRect& r : rects) {
        PreciseView p;
        ASSERT_TRUE(p.assign(r, 640, 480, true));
        ViewRect back = p.rounded();
        EXPECT_TRUE(sameBits(back.x1, r.x1) && sameBits(back.y1, r.y1) && sameBits(back.x2, r.x2) &&
                    sameBits(back.y2, r.y2))
            << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2;
        EXPECT_EQ(mpfr_cmp_d(p.x1(), r.x1), 0);
        EXPECT_EQ(mpfr_cmp_d(p.y2(), r.y2), 0);
        // The scales are what the canvas holds for the same rectangle.
        EXPECT_TRUE(sameBits(p.xscale(), 640 / (r.x2 - r.x1)));
        EXPECT_TRUE(sameBits(p.yscale(), 480 / (r.y2 - r.y1)));
    }
}

// The switch bound, 2^-40 of the centre's largest coordinate, with a percent on either side.
TEST(PreciseViewPrecision, SwitchBetweenDoublesAndMoreBits)
{
    const struct {
        const char* centre;
        double pixel;
        bool suffices;
    } cases[] = {
        {"-0.75", 0.75 * 0x1p-40 * 1.01, true},
        {"-0.75", 0.75 * 0x1p-40 * 0.99, false},
        {"1.5", 1.5 * 0x1p-40 * 1.01, true},
        {"1.5", 1.5 * 0x1p-40 * 0.99, false},
        {"1e-30", 1e-30 * 0x1p-40 * 1.01, true},
        {"1e-30", 1e-30 * 0x1p-40 * 0.99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre << " " << c.pixel);
        Big cx(300, c.centre), cy(300, "0");
        PreciseView p;
        ASSERT_TRUE(p.setCentred(cx, cy, c.pixel * 800, c.pixel * 600, 800, 600, true));
        EXPECT_EQ(p.doubleSuffices(), c.suffices);
        if (c.suffices)
            EXPECT_EQ(p.precision(), PreciseView::doublebits);
        else
            EXPECT_GE(p.precision(), PreciseView::deepbits);
        EXPECT_NEAR(p.pixelSize(), c.pixel, c.pixel * 1e-9);
    }
}

// From 1e-5 to 1e-300 wide about a point of the boundary: more bits at every step, enough to
// place every corner to 2^-30 of a pixel, and back to doubles on the way out.
TEST(PreciseViewPrecision, BitsGrowWithDepthAndShrinkOnTheWayOut)
{
    Big cx(1200, "-0.743643887037158704752191506114774"), cy(1200, "0.131825904205311970493132056385139");
    long previous = 0;
    for (double width : {1e-5, 1e-13, 1e-20, 1e-50, 1e-100, 1e-200, 1e-300}) {
        SCOPED_TRACE(width);
        PreciseView p;
        ASSERT_TRUE(p.setCentred(cx, cy, width, width * 0.75, 800, 600, true));
        double pixel = width / 800;
        EXPECT_GT(p.precision(), previous);
        previous = p.precision();
        EXPECT_EQ(p.doubleSuffices(), width == 1e-5);
        if (!p.doubleSuffices()) {
            EXPECT_GE(p.precision(), std::log2(0.75 / pixel) + PreciseView::marginbits);
        }
        // The corners stand where they were asked, to a small part of a pixel: doubles place
        // them to 2^-12 of one above the switch.
        const double tolerance = p.doubleSuffices() ? 0x1p-12 : 0x1p-30;
        Big x1(1200), y2(1200);
        mpfr_sub_d(x1, cx, width / 2, MPFR_RNDN);
        mpfr_add_d(y2, cy, width * 0.375, MPFR_RNDN);
        EXPECT_LT(apart(p.x1(), x1, pixel), tolerance);
        EXPECT_LT(apart(p.y2(), y2, pixel), tolerance);
        EXPECT_NEAR(p.xscale(), 1 / pixel, 1e-9 / pixel);
    }
    PreciseView p;
    ASSERT_TRUE(p.setCentred(cx, cy, 1e-20, 0.75e-20, 800, 600, true));
    long bits = p.precision();
    int outs = 0;
    while (!p.doubleSuffices() && outs < 100) {
        ASSERT_TRUE(p.zoomOut());
        EXPECT_LE(p.precision(), bits);
        bits = p.precision();
        ++outs;
    }
    EXPECT_TRUE(p.doubleSuffices());
    EXPECT_EQ(p.precision(), PreciseView::doublebits);
    // 27 zoom-outs of 2.5 take 1e-20 past the switch at 5.4e-10 wide (800 * 0.74 * 2^-40).
    EXPECT_EQ(outs, 27);
}

// Rubber bands at depth: each new corner is the plane point of its pixel in the view on show,
// and the new view's centre keeps its offsets from the pixels to a small part of a pixel.
TEST(PreciseViewZoomDeep, PixelCornersAreWhereThePixelsStood)
{
    Big cx(1200, "-0.743643887037158704752191506114774"), cy(1200, "0.131825904205311970493132056385139");
    PreciseView p;
    ASSERT_TRUE(p.setCentred(cx, cy, 1e-12, 0.75e-12, 800, 600, true));
    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        int sx = 200 + random() % 300, sy = 150 + random() % 200;
        int size = 20 + random() % 60;
        PreciseView old = p;
        ASSERT_TRUE(p.zoomIn(sx, sy, sx + size, sy + size)) << p.pixelSize();
        double pixel = p.pixelSize();
        // The band is square, so the fit widens it about its centre to 4:3.
        EXPECT_NEAR(pixel, size / old.xscale() / 600, pixel * 1e-9);
        Big top(3000), expected(3000);
        mpfr_set_si(top, sy, MPFR_RNDN);
        mpfr_div_d(top, top, old.yscale(), MPFR_RNDN);
        mpfr_sub(expected, old.y2(), top, MPFR_RNDN);
        EXPECT_LT(apart(p.y2(), expected, pixel), 0x1p-30);
        Big left(3000);
        mpfr_set_si(left, sx, MPFR_RNDN);
        mpfr_div_d(left, left, old.xscale(), MPFR_RNDN);
        mpfr_add(left, old.x1(), left, MPFR_RNDN);
        // x1 moved left by the widening, half of (4/3 - 1) of the band.
        mpfr_sub_d(expected, left, size / old.xscale() / 6, MPFR_RNDN);
        EXPECT_LT(apart(p.x1(), expected, pixel), 1e-6);
        // Each pixel's offset from the centre, in doubles, is its plane point less the centre.
        Big centrex(3000), centrey(3000), point(3000);
        p.centre(centrex, centrey);
        for (int px : {0, 399, 400, 799}) {
            mpfr_set_si(point, px, MPFR_RNDN);
            mpfr_div_d(point, point, p.xscale(), MPFR_RNDN);
            mpfr_add(point, p.x1(), point, MPFR_RNDN);
            mpfr_sub(point, point, centrex, MPFR_RNDN);
            EXPECT_NEAR(p.deltaX(px), mpfr_get_d(point, MPFR_RNDN), pixel * 1e-12);
        }
    }
    EXPECT_LT(p.pixelSize() * 800, 1e-60);
}

TEST(PreciseViewZoomDeep, RefusedZoomsLeaveTheViewAlone)
{
    Big cx(600, "0"), cy(600, "1");
    PreciseView p;
    // 800 pixels of 2^5 times the least.
    const ExtendedDouble deep = ExtendedDouble::scaled(1, PreciseView::minpixelexponent + 5);
    ASSERT_TRUE(p.setCentred(cx, cy, deep * ExtendedDouble(800), deep * ExtendedDouble(600), 800, 600, true));
    PreciseView before = p;
    // A band of one pixel there would make pixels narrower than the least; a dot collapses.
    EXPECT_FALSE(p.zoomIn(400, 300, 401, 301));
    EXPECT_FALSE(p.zoomIn(400, 300, 400, 300));
    EXPECT_EQ(mpfr_cmp(p.x1(), before.x1()), 0);
    EXPECT_EQ(mpfr_cmp(p.y2(), before.y2()), 0);
    EXPECT_EQ(p.precision(), before.precision());
    EXPECT_EQ(p.xscale(), before.xscale());
    // At the far end of the doubles no zoom-out is left.
    PreciseView far;
    ASSERT_TRUE(far.setView(ViewRect{-8e307, -6e307, 8e307, 6e307}, 800, 600, true));
    EXPECT_FALSE(far.zoomOut());
    expectCorners(far, -8e307, -6e307, 8e307, 6e307);
    // Nor a centred view below the least pixel or without size.
    const ExtendedDouble narrow = ExtendedDouble::scaled(1, PreciseView::minpixelexponent - 1) *
                                  ExtendedDouble(600.0);
    EXPECT_FALSE(p.setCentred(cx, cy, narrow, narrow, 800, 600, true));
    EXPECT_FALSE(p.setCentred(cx, cy, 0, 1, 800, 600, true));
    EXPECT_EQ(mpfr_cmp(p.x1(), before.x1()), 0);
}

// A plain value: copies are independent, and a moved-from view is still a view.
TEST(PreciseViewValue, CopiesAreIndependent)
{
    Big cx(400, "-1.5"), cy(400, "0.25");
    PreciseView a;
    ASSERT_TRUE(a.setCentred(cx, cy, 1e-40, 0.75e-40, 800, 600, true));
    PreciseView b = a;
    ASSERT_TRUE(b.zoomIn(0, 0, 100, 100));
    EXPECT_NE(mpfr_cmp(a.x1(), b.x1()), 0);
    EXPECT_GT(a.pixelSize(), b.pixelSize());
    PreciseView c;
    c = a;
    EXPECT_EQ(mpfr_cmp(c.x1(), a.x1()), 0);
    EXPECT_EQ(c.precision(), a.precision());
    PreciseView d = std::move(c);
    EXPECT_EQ(mpfr_cmp(d.y2(), a.y2()), 0);
    c = b;
    EXPECT_EQ(mpfr_cmp(c.x1(), b.x1()), 0);
    c = c;
    EXPECT_EQ(mpfr_cmp(c.x1(), b.x1()), 0);
}
