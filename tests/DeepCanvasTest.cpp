// The canvas model zooming the Mandelbrot set far below a double's precision: rubber bands from
// pixel corners, the way back out, the refit on resize and Reset, against today's double view.
#include "viewer/FractalCanvas.h"
#include "ui/PngExport.h"

#include "BigNumber.h"
#include "TestFolder.h"
#include "TestSurfaces.h"

#include <cmath>
#include <png.h>
#include <gtest/gtest.h>
#include <set>

namespace {

// t * scale, rounded to a double.
double times(mpfr_ptr t, const ExtendedDouble& scale)
{
    mpfr_mul_d(t, t, scale.mantissa(), MPFR_RNDN);
    mpfr_mul_2si(t, t, scale.exponent(), MPFR_RNDN);
    return mpfr_get_d(t, MPFR_RNDN);
}

// The pixel of the view where the plane point (px, py) lies, rounded.
void pixelOf(const PreciseView& v, double px, double py, int& x, int& y)
{
    mpfr_t t;
    mpfr_init2(t, v.precision() + 64);
    mpfr_d_sub(t, px, v.x1(), MPFR_RNDN);
    x = (int)std::lround(times(t, v.extendedXscale()));
    mpfr_sub_d(t, v.y2(), py, MPFR_RNDN);
    y = (int)std::lround(times(t, v.extendedYscale()));
    mpfr_clear(t);
}

// Every pixel as 0xRRGGBBAA, row by row.
std::vector<Uint32> colours(SDL_Surface* s)
{
    std::vector<Uint32> c;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            c.push_back(rgbaAt(s, x, y));
    return c;
}

// The picture has structure: no column equal to the next, no row equal to the next, and no
// 8 x 8 square of one colour.
void expectStructure(SDL_Surface* s)
{
    std::vector<Uint32> p = colours(s);
    const int w = s->w, h = s->h;
    int samecolumns = 0, samerows = 0, flat = 0;
    for (int x = 0; x + 1 < w; ++x) {
        bool same = true;
        for (int y = 0; y < h && same; ++y)
            same = p[y * w + x] == p[y * w + x + 1];
        samecolumns += same;
    }
    for (int y = 0; y + 1 < h; ++y) {
        bool same = true;
        for (int x = 0; x < w && same; ++x)
            same = p[y * w + x] == p[(y + 1) * w + x];
        samerows += same;
    }
    for (int by = 0; by + 8 <= h; by += 8)
        for (int bx = 0; bx + 8 <= w; bx += 8) {
            bool same = true;
            for (int y = by; y < by + 8 && same; ++y)
                for (int x = bx; x < bx + 8 && same; ++x)
                    same = p[y * w + x] == p[by * w + bx];
            flat += same;
        }
    EXPECT_EQ(samecolumns, 0);
    EXPECT_EQ(samerows, 0);
    EXPECT_EQ(flat, 0);
}

// The centre of the 20 x 15 band with the most colours in it, the nearest to the frame's centre
// among equals: a rubber band a person would draw toward detail.
void richestBand(SDL_Surface* s, int& bx, int& by)
{
    std::vector<Uint32> c = colours(s);
    size_t best = 0;
    long bestd = 0;
    bx = s->w / 2;
    by = s->h / 2;
    for (int y = 8; y + 8 <= s->h; y += 4)
        for (int x = 10; x + 10 <= s->w; x += 4) {
            std::set<Uint32> seen;
            for (int v = y - 7; v < y + 8; v += 2)
                for (int u = x - 10; u < x + 10; u += 2)
                    seen.insert(c[(size_t)v * s->w + u]);
            long d = (long)(x - s->w / 2) * (x - s->w / 2) + (long)(y - s->h / 2) * (y - s->h / 2);
            if (seen.size() > best || (seen.size() == best && d < bestd)) {
                best = seen.size();
                bestd = d;
                bx = x;
                by = y;
            }
        }
}

// Every step-th pixel of the canvas against the direct count of its plane point, the view's
// x1 + px / xscale, y2 - py / yscale: pixels that differ where rounding decides the count are
// left out; 99 % of the others and at least four fifths of the samples.
void expectDirectCounts(FractalCanvas& canvas, int step)
{
    const PreciseView& v = canvas.preciseview;
    Mandelbrot& m = canvas.pictures.mandelbrot;
    const long bits = v.precision() + 32;
    Big cx(bits), cy(bits), pixel(PreciseView::doublebits);
    const ExtendedDouble side = v.extendedPixelSize();
    mpfr_set_d(pixel, side.mantissa(), MPFR_RNDN);
    mpfr_mul_2si(pixel, pixel, side.exponent(), MPFR_RNDN);
    int same = 0, sampled = 0, rounding = 0;
    for (int py = 0; py < canvas.screen.surface->h; py += step)
        for (int px = 0; px < canvas.screen.surface->w; px += step) {
            mpfr_set_si(cx, px, MPFR_RNDN);
            mpfr_div_d(cx, cx, v.extendedXscale().mantissa(), MPFR_RNDN);
            mpfr_div_2si(cx, cx, v.extendedXscale().exponent(), MPFR_RNDN);
            mpfr_add(cx, cx, v.x1(), MPFR_RNDN);
            mpfr_set_si(cy, py, MPFR_RNDN);
            mpfr_div_d(cy, cy, v.extendedYscale().mantissa(), MPFR_RNDN);
            mpfr_div_2si(cy, cy, v.extendedYscale().exponent(), MPFR_RNDN);
            mpfr_sub(cy, v.y2(), cy, MPFR_RNDN);
            const int k = directCount(cx, cy, bits, m.gradientlength, m.maxsquarenorm);
            const Uint32 want = k >= m.gradientlength || k == 0 ? 255u : (m.*(m.colormaker->make))(k);
            const bool alike = rgbaAt(canvas.screen.surface, px, py) == want;
            if (!alike && decidedByRounding(cx, cy, pixel, bits, m.gradientlength, m.maxsquarenorm, k)) {
                ++rounding;
                continue;
            }
            same += alike;
            ++sampled;
        }
    EXPECT_GE(same, sampled * 99 / 100) << sampled << " sampled";
    EXPECT_GE(sampled, 4 * rounding) << rounding << " samples decided by rounding";
}

class DeepCanvas : public testing::Test {
protected:
    TestSeams seams;
    DeepCanvas()
    {
        // A colour for each count up to 128 apart, so that deep counts still differ on screen.
        canvas.pictures.mandelbrot.gradientlength = 3000;
        canvas.pictures.mandelbrot.colormaker = &canvas.pictures.mandelbrot.colormakers[5];
        canvas.resize(160, 120);
    }

    // One rubber band of 20 x 15 pixels toward detail: eight times narrower.
    void bandTowardTheTarget()
    {
        int x, y;
        richestBand(canvas.screen.surface, x, y);
        canvas.zoomIn(x - 10, y - 7, x + 10, y + 8);
    }
    // The same toward c = i, a Misiurewicz point with structure at every scale and low counts.
    void bandTowardI()
    {
        int x, y;
        pixelOf(canvas.preciseview, 0, 1, x, y);
        canvas.zoomIn(x - 10, y - 7, x + 10, y + 8);
    }
    // From the scale: the rounded corners of a deep view may be one double.
    double width() const { return canvas.screen.surface->w / canvas.screen.xscale; }

    PumpSwap never{seams, seams.countingPump(), Interrupter::defaultinterval};
    FractalCanvas canvas{&seams.interrupter};
};

// Today's drawing of the double view the canvas shows, on a surface of the canvas's size.
std::vector<Uint32> todaysPixels(FractalCanvas& canvas)
{
    SDL_Surface* s = makeSurface(canvas.screen.surface->w, canvas.screen.surface->h, 24);
    CanvasView t;
    t.surface = s;
    t.view = canvas.screen.view;
    t.xscale = canvas.screen.xscale;
    t.yscale = canvas.screen.yscale;
    canvas.pictures.mandelbrot.draw(t);
    std::vector<Uint32> p = colours(s);
    SDL_FreeSurface(s);
    return p;
}

}  // namespace

// While a double suffices each rubber band gives exactly the view today's double arithmetic
// gives and today's pixels; past the switch the bands go on below 1e-30 and 1e-100 with
// structure in every frame.
TEST_F(DeepCanvas, RubberBandsGoFarBelowADouble)
{
    CanvasView today;
    SDL_Surface* s = makeSurface(160, 120, 24);
    today.surface = s;
    today.keepaspect = true;
    today.setView(canvas.screen.view.x1, canvas.screen.view.y1, canvas.screen.view.x2, canvas.screen.view.y2);
    int shallow = 0;
    while (canvas.preciseview.doubleSuffices()) {
        SCOPED_TRACE(testing::Message() << "band " << shallow);
        int x, y;
        richestBand(canvas.screen.surface, x, y);
        today.setView(today.planeX(x - 10), today.planeY(y - 7), today.planeX(x + 10), today.planeY(y + 8));
        bandTowardTheTarget();
        if (!canvas.preciseview.doubleSuffices())
            break;
        ASSERT_EQ(canvas.screen.view.x1, today.view.x1);
        ASSERT_EQ(canvas.screen.view.y1, today.view.y1);
        ASSERT_EQ(canvas.screen.view.x2, today.view.x2);
        ASSERT_EQ(canvas.screen.view.y2, today.view.y2);
        ASSERT_EQ(canvas.screen.xscale, today.xscale);
        ASSERT_EQ(canvas.screen.yscale, today.yscale);
        ASSERT_EQ(colours(canvas.screen.surface), todaysPixels(canvas));
        ++shallow;
    }
    SDL_FreeSurface(s);
    EXPECT_GE(shallow, 9);

    while (width() >= 1e-30)
        bandTowardTheTarget();
    EXPECT_GT(canvas.preciseview.precision(), PreciseView::doublebits);
    expectStructure(canvas.screen.surface);

    // Bands toward detail end, long before 1e-100, on a level curve of the escape, a frame of
    // two counts that rounding decides. Toward c = i, a Misiurewicz point with structure at
    // every scale, the pixels are checked against a direct MPFR iteration.
    canvas.setPicture(canvas.pictures.mandelbrot);
    int bands = 0;
    while (width() >= 1e-100 && bands < 200) {
        bandTowardI();
        ++bands;
    }
    ASSERT_LT(width(), 1e-100);
    expectDirectCounts(canvas, 8);
    std::vector<Uint32> c = colours(canvas.screen.surface);
    EXPECT_GE(std::set<Uint32>(c.begin(), c.end()).size(), 5u);
}

// From 1e-40 wide the zoom-outs come back to the double view and today's pixels; a resize on
// the way and Reset through the picture keep the precise view.
TEST_F(DeepCanvas, ZoomOutResizeAndResetAtDepth)
{
    while (width() >= 1e-40)
        bandTowardI();
    // A resize there and back shows the same picture.
    std::vector<Uint32> before = colours(canvas.screen.surface);
    canvas.resize(200, 150);
    EXPECT_FALSE(canvas.preciseview.doubleSuffices());
    canvas.resize(160, 120);
    EXPECT_EQ(colours(canvas.screen.surface), before);

    int outs = 0;
    while (!canvas.preciseview.doubleSuffices() && outs < 200) {
        canvas.zoomOut();
        ++outs;
    }
    ASSERT_TRUE(canvas.preciseview.doubleSuffices());
    EXPECT_EQ(colours(canvas.screen.surface), todaysPixels(canvas));

    while (width() >= 1e-30)
        bandTowardI();
    canvas.setPicture(canvas.pictures.mandelbrot);
    EXPECT_TRUE(canvas.preciseview.doubleSuffices());
    EXPECT_EQ(canvas.screen.view.x1, -2.8333333333333335);
    EXPECT_EQ(canvas.screen.view.y2, 1.75);
    EXPECT_EQ(colours(canvas.screen.surface), todaysPixels(canvas));

    // The other pictures keep their double view and no precise one.
    canvas.setPicture(canvas.pictures.hfractal);
    EXPECT_EQ(canvas.screen.precise, nullptr);
}

// An export at depth holds the pixels the window shows at the export's size.
TEST_F(DeepCanvas, ExportAtDepthIsTheScreenAtItsSize)
{
    while (width() >= 1e-40)
        bandTowardI();
    Folder folder;
    std::string path = folder.file("deep.png");
    ASSERT_EQ(PngExport::render(canvas, 320, path.c_str(), nullptr), SaveResult::written);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 240u);
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));

    canvas.resize(320, 240);
    EXPECT_FALSE(canvas.preciseview.doubleSuffices());
    std::vector<Uint32> screen = colours(canvas.screen.surface), file;
    for (size_t i = 0; i < rgba.size(); i += 4)
        file.push_back((Uint32)rgba[i] << 24 | (Uint32)rgba[i + 1] << 16 | (Uint32)rgba[i + 2] << 8 | rgba[i + 3]);
    EXPECT_EQ(file, screen);
}

namespace {

// The canvas shown at a place about i, offset by (0.23, 0.17) widths, 2^-widthexponent wide
// (about 10^-(0.3 widthexponent)), over its surface's pixels.
void showNearI(FractalCanvas& canvas, long widthexponent)
{
    const int w = canvas.screen.surface->w, h = canvas.screen.surface->h;
    const long bits = widthexponent + 96;
    MpfrNumber cx(bits), cy(bits);
    mpfr_set_ui_2exp(cx, 23, -widthexponent, MPFR_RNDN);
    mpfr_div_ui(cx, cx, 100, MPFR_RNDN);
    mpfr_set_ui_2exp(cy, 17, -widthexponent, MPFR_RNDN);
    mpfr_div_ui(cy, cy, 100, MPFR_RNDN);
    mpfr_add_ui(cy, cy, 1, MPFR_RNDN);
    const ExtendedDouble width = ExtendedDouble::scaled(1, -widthexponent);
    Place::Drawing d;
    ASSERT_TRUE(d.precise.setCentred(cx, cy, width, width * ExtendedDouble((double)h / w), w, h, true));
    d.usePrecise();
    canvas.showPlace(canvas.pictures.mandelbrot, d);
}

bool belowADouble(const PreciseView& v)
{
    return v.extendedPixelSize() < ExtendedDouble(PreciseView::doublepixel);
}

}  // namespace

// Rubber bands from 2^-960 (1e-289) wide down past the exponent of a double: the frames next
// to the narrowest pixel a double holds, on both sides, count as the direct iteration does.
TEST_F(DeepCanvas, RubberBandsCrossTheExponentOfADouble)
{
    canvas.resize(48, 36);
    showNearI(canvas, 960);
    ASSERT_FALSE(belowADouble(canvas.preciseview));
    const ExtendedDouble from = ExtendedDouble(PreciseView::doublepixel) * ExtendedDouble(0x1p3),
                         to = ExtendedDouble(PreciseView::doublepixel) * ExtendedDouble(0x1p-3);
    int above = 0, below = 0, bands = 0;
    while (!(canvas.preciseview.extendedPixelSize() < to) && bands < 100) {
        bandTowardI();
        ++bands;
        if (canvas.preciseview.extendedPixelSize() < from && !(canvas.preciseview.extendedPixelSize() < to)) {
            SCOPED_TRACE(testing::Message() << "band " << bands);
            expectDirectCounts(canvas, 8);
            ++(belowADouble(canvas.preciseview) ? below : above);
        }
    }
    EXPECT_GE(above, 1);
    EXPECT_GE(below, 1);
}

// Rubber bands from 2^-3300 (1e-993) to below 1e-1000 with detail that counts as the direct
// iteration does; an export there is the screen at its size; zoom-outs come back to the double
// view and today's pixels of its rectangle.
TEST_F(DeepCanvas, ZoomTo1e1000ExportAndBack)
{
    canvas.pictures.mandelbrot.gradientlength = 20000;
    canvas.resize(48, 36);
    showNearI(canvas, 3300);
    int bands = 0;
    while (!(canvas.preciseview.extendedPixelSize() * ExtendedDouble(48) < ExtendedDouble::scaled(1, -3322)) &&
           bands < 20) {
        bandTowardI();
        ++bands;
    }
    ASSERT_LT(bands, 20);
    EXPECT_GT(canvas.preciseview.precision(), 3300);
    std::vector<Uint32> c = colours(canvas.screen.surface);
    EXPECT_GE(std::set<Uint32>(c.begin(), c.end()).size(), 10u);
    expectDirectCounts(canvas, 8);

    Folder folder;
    std::string path = folder.file("far.png");
    ASSERT_EQ(PngExport::render(canvas, 96, path.c_str(), nullptr), SaveResult::written);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 96u);
    ASSERT_EQ(image.height, 72u);
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    canvas.resize(96, 72);
    std::vector<Uint32> screen = colours(canvas.screen.surface), file;
    for (size_t i = 0; i < rgba.size(); i += 4)
        file.push_back((Uint32)rgba[i] << 24 | (Uint32)rgba[i + 1] << 16 | (Uint32)rgba[i + 2] << 8 | rgba[i + 3]);
    EXPECT_EQ(file, screen);

    // The way out, without a drawing at each of its 2500 steps, then on the canvas.
    PreciseView out = canvas.preciseview;
    int outs = 0;
    while (!out.doubleSuffices() && outs < 5000) {
        ASSERT_TRUE(out.zoomOut()) << outs;
        ++outs;
    }
    ASSERT_TRUE(out.doubleSuffices());
    Place::Drawing d;
    d.precise = out;
    d.usePrecise();
    canvas.showPlace(canvas.pictures.mandelbrot, d);
    canvas.zoomOut();
    ASSERT_TRUE(canvas.preciseview.doubleSuffices());
    // A fresh double view of the same rectangle has its corners and scales.
    CanvasView fresh;
    SDL_Surface* s = makeSurface(96, 72, 24);
    fresh.surface = s;
    fresh.keepaspect = true;
    fresh.setView(canvas.screen.view.x1, canvas.screen.view.y1, canvas.screen.view.x2, canvas.screen.view.y2);
    EXPECT_EQ(fresh.view.x1, canvas.screen.view.x1);
    EXPECT_EQ(fresh.view.y2, canvas.screen.view.y2);
    EXPECT_EQ(fresh.xscale, canvas.screen.xscale);
    EXPECT_EQ(fresh.yscale, canvas.screen.yscale);
    SDL_FreeSurface(s);
    EXPECT_EQ(colours(canvas.screen.surface), todaysPixels(canvas));
}
