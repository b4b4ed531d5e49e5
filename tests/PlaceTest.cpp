// A place's fields to an image size and a view: the start-up window's ratio without a view, the
// view's ratio with one, a deep centre at the precision it needs, and a record's view taken back
// to the bit.
#include "canvas/ViewText.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Sierpinski.h"
#include "places/Place.h"
#include "SameBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {


Location fields(int width, int height, const char* cx, const char* cy, const char* w,
                const char* h)
{
    Location f;
    f.width = width;
    f.height = height;
    if (cx) {
        f.centre[0] = cx;
        f.centre[1] = cy;
    }
    if (w) {
        f.span[0] = w;
        f.span[1] = h ? h : "";
    }
    return f;
}

}  // namespace

TEST(Place, WithoutAViewTheStartUpWindowsRatioOverTheDefaultView)
{
    Mandelbrot m;
    Place::Drawing d;
    std::string error;
    ASSERT_TRUE(Place::work(Location(), false, m, d, error)) << error;
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.height, 600);
    // -2.25 -1.75 1.25 1.75 widened about -0.5 to 4:3, as the window opens.
    EXPECT_TRUE(sameBits(d.view.x1, -2.8333333333333335)) << d.view.x1;
    EXPECT_TRUE(sameBits(d.view.x2, 1.8333333333333335)) << d.view.x2;
    EXPECT_EQ(d.view.y1, -1.75);
    EXPECT_EQ(d.view.y2, 1.75);
    EXPECT_TRUE(sameBits(d.xscale, 171.42857142857142)) << d.xscale;
    EXPECT_TRUE(d.precise.doubleSuffices());

    ASSERT_TRUE(Place::work(fields(1001, 0, nullptr, nullptr, nullptr, nullptr), false, m, d,
                            error));
    EXPECT_EQ(d.height, 750);  // 600 x 1001 / 800 = 750.75
}

TEST(Place, HeightFollowsTheViewGiven)
{
    Sierpinski s;
    struct Case {
        Location f;
        int height;
    } cases[] = {
        {fields(800, 0, "0", "0", "2", "1"), 400},
        {fields(300, 0, "5", "-5", "3", "7"), 700},
        {fields(800, 0, "0", "0", "2", nullptr), 600},   // the start-up ratio
        {fields(640, 123, "0", "0", "2", "2"), 123},      // given
    };
    for (Case& c : cases) {
        Place::Drawing d;
        std::string error;
        ASSERT_TRUE(Place::work(c.f, false, s, d, error)) << error;
        EXPECT_EQ(d.height, c.height) << c.f.span[0] << " " << c.f.span[1];
    }
    Location corners;
    const char* view[4] = {"-2.25", "-1.75", "1.25", "1.75"};
    for (int i = 0; i < 4; ++i)
        corners.corners[i] = view[i];
    Mandelbrot m;
    Place::Drawing d;
    std::string error;
    ASSERT_TRUE(Place::work(corners, false, m, d, error)) << error;
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.height, 800);
    EXPECT_EQ(d.view.x1, -2.25);
    EXPECT_EQ(d.view.y2, 1.75);
}

TEST(Place, DeepCentreGetsThePrecisionItsPixelNeeds)
{
    Mandelbrot m;
    Place::Drawing d;
    std::string error;
    ASSERT_TRUE(Place::work(fields(800, 600, "-0.1011", "0.9563", "1e-300", "7.5e-301"), false, m,
                            d, error))
        << error;
    // A pixel of 1.25e-303 (about 2^-1006) about a centre below 1: some 1006 + 32 bits.
    EXPECT_GE(d.precise.precision(), 1030);
    EXPECT_LE(d.precise.precision(), 1045);
    mpfr_t width;
    mpfr_init2(width, 2000);
    mpfr_sub(width, d.precise.x2(), d.precise.x1(), MPFR_RNDN);
    EXPECT_NEAR(mpfr_get_d(width, MPFR_RNDN) / 1e-300, 1, 1e-12);
    mpfr_clear(width);
}

TEST(Place, ARecordsViewComesBackToTheBit)
{
    Mandelbrot m;
    Place::Drawing first;
    std::string error;
    ASSERT_TRUE(Place::work(fields(640, 480, "0", "1", "3e-100", nullptr), false, m, first, error))
        << error;
    const PreciseView& v = first.precise;
    ViewText::Texts t = ViewText::describe(v.x1(), v.y1(), v.x2(), v.y2());
    Location record;
    record.width = 640;
    record.height = 480;
    record.precision = v.precision();
    for (int i = 0; i < 2; ++i) {
        record.centre[i] = t.centre[i];
        record.span[i] = t.span[i];
    }
    Place::Drawing again;
    ASSERT_TRUE(Place::work(record, true, m, again, error)) << error;
    EXPECT_EQ(again.precise.precision(), v.precision());
    EXPECT_TRUE(mpfr_equal_p(again.precise.x1(), v.x1()));
    EXPECT_TRUE(mpfr_equal_p(again.precise.y1(), v.y1()));
    EXPECT_TRUE(mpfr_equal_p(again.precise.x2(), v.x2()));
    EXPECT_TRUE(mpfr_equal_p(again.precise.y2(), v.y2()));
    EXPECT_TRUE(sameBits(again.xscale, first.xscale));
    EXPECT_TRUE(sameBits(again.yscale, first.yscale));
}

TEST(Place, RefusesFieldsThatMakeNoImage)
{
    Mandelbrot m;
    Sierpinski s;
    struct Case {
        Location f;
        Picture* picture;
        const char* error;
    } cases[] = {
        {fields(800, 600, "0", "0", "1e-10100", "1e-10100"), &m,
         "span: the view is narrower than the narrowest pixel the viewer zooms to (2^-33300)"},
        {fields(800, 0, "0", "0", "1", "1e9"), &m,
         "height: the view's ratio gives 8e+11 pixels at this width, outside 1 to 65535; give the "
         "height"},
        {fields(800, 600, "x", "0", "1", "1"), &m, "center: 'x' is not a number"},
        {fields(800, 600, "0", "0", "-1", "1"), &m, "span: the width and the height must be above 0"},
        {fields(800, 600, "0.5", "0.5", "1e-20", "1e-20"), &s,
         "span: '1e-20' is too narrow for 53 bits at this center"},
    };
    for (Case& c : cases) {
        Place::Drawing d;
        std::string error;
        EXPECT_FALSE(Place::work(c.f, false, *c.picture, d, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(Place, EachOptionOverridesItsFieldOfARecord)
{
    Location record;
    record.picture = "mandelbrot";
    record.parameters = {{"scheme", "Test Gradient"}, {"gradient", "5000"}};
    record.width = 800;
    record.height = 600;
    record.precision = 1035;
    record.centre[0] = "-0.1011";
    record.centre[1] = "0.9563";
    record.span[0] = "1e-300";
    record.span[1] = "7.5e-301";
    const char* corners[4] = {"-0.1011", "0.9563", "-0.1011", "0.9563"};
    for (int i = 0; i < 4; ++i)
        record.corners[i] = corners[i];

    // What each override leaves: the fields that differ from the record's, written out.
    auto describe = [](const Location& f) {
        std::string text = f.picture + " " + std::to_string(f.width) + "x" +
                           std::to_string(f.height) + " p" + std::to_string(f.precision) + " c(" +
                           f.centre[0] + " " + f.centre[1] + ") s(" + f.span[0] + " " + f.span[1] +
                           ") v(" + f.corners[0] + ")";
        for (const auto& p : f.parameters)
            text += " " + p.first + "=" + p.second;
        return text;
    };
    const std::string unchanged = describe(record);
    struct Case {
        std::function<void(Place::Options&)> give;
        bool exact;
        std::string fields;
    } cases[] = {
        {[](Place::Options&) {}, true, unchanged},
        {[](Place::Options& o) { o.width = "4000"; }, false,
         "mandelbrot 4000x3000 p1035 c(-0.1011 0.9563) s(1e-300 7.5e-301) v(-0.1011) "
         "scheme=Test Gradient gradient=5000"},
        {[](Place::Options& o) { o.width = "4000", o.height = "100"; }, false,
         "mandelbrot 4000x100 p1035 c(-0.1011 0.9563) s(1e-300 7.5e-301) v(-0.1011) "
         "scheme=Test Gradient gradient=5000"},
        {[](Place::Options& o) { o.height = "700"; }, false,
         "mandelbrot 800x700 p1035 c(-0.1011 0.9563) s(1e-300 7.5e-301) v(-0.1011) "
         "scheme=Test Gradient gradient=5000"},
        {[](Place::Options& o) { o.centre = {"0", "1"}; }, false,
         "mandelbrot 800x600 p0 c(0 1) s(1e-300 7.5e-301) v() scheme=Test Gradient gradient=5000"},
        {[](Place::Options& o) { o.span = {"2e-300"}; }, false,
         "mandelbrot 800x600 p0 c(-0.1011 0.9563) s(2e-300 ) v() scheme=Test Gradient "
         "gradient=5000"},
        {[](Place::Options& o) { o.span = {"2e-300", "1e-300"}; }, false,
         "mandelbrot 800x0 p0 c(-0.1011 0.9563) s(2e-300 1e-300) v() scheme=Test Gradient "
         "gradient=5000"},
        {[](Place::Options& o) { o.corners = {"-2", "-1", "1", "1"}; }, false,
         "mandelbrot 800x0 p0 c( ) s( ) v(-2) scheme=Test Gradient gradient=5000"},
        {[](Place::Options& o) { o.parameters = {{"gradient", "64"}}; }, true,
         "mandelbrot 800x600 p1035 c(-0.1011 0.9563) s(1e-300 7.5e-301) v(-0.1011) "
         "scheme=Test Gradient gradient=64"},
        {[](Place::Options& o) { o.parameters = {{"norm", "4"}}; }, true,
         "mandelbrot 800x600 p1035 c(-0.1011 0.9563) s(1e-300 7.5e-301) v(-0.1011) "
         "scheme=Test Gradient gradient=5000 norm=4"},
        {[](Place::Options& o) { o.picture = "sierpinski", o.parameters = {{"order", "3"}}; },
         false,
         "sierpinski 800x600 p1035 c(-0.1011 0.9563) s(1e-300 7.5e-301) v(-0.1011) order=3"},
    };
    for (const Case& c : cases) {
        bool exact = !c.exact;
        Location f;
        std::string error;
        Place::Options options;
        c.give(options);
        ASSERT_TRUE(Place::merge(&record, options, f, exact, error)) << error;
        EXPECT_EQ(exact, c.exact) << c.fields;
        EXPECT_EQ(describe(f), c.fields);
    }
    // Without a record nothing is exact, and only the options are given.
    bool exact = true;
    Location f;
    std::string error;
    Place::Options width;
    width.width = "300";
    ASSERT_TRUE(Place::merge(nullptr, width, f, exact, error)) << error;
    EXPECT_FALSE(exact);
    EXPECT_EQ(describe(f), " 300x0 p0 c( ) s( ) v()");
}

// A poster's height from the record's ratio is worked out in whole pixels: 65535 x 65535 pixels
// would overflow an int, and the largest side is the limit either way.
TEST(Place, APostersHeightStaysWithinTheLargestSide)
{
    struct Case {
        int width, height;  // the record's
        const char* poster;
        bool ok;
        std::string result;  // the size, or the error
    } cases[] = {
        {1, 65535, "65535", false,
         "height: the record's image ratio gives 4.29484e+09 pixels at this width, outside 1 to "
         "65535; give the height"},
        {2, 65535, "3", false,
         "height: the record's image ratio gives 98302 pixels at this width, outside 1 to 65535; "
         "give the height"},
        {3, 65535, "2", true, "2x43690"},
        {65535, 65535, "65535", true, "65535x65535"},
        {65535, 1, "100", true, "100x1"},
        {640, 480, "70000", false, "width: 70000 is outside 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Location record;
        record.width = c.width;
        record.height = c.height;
        Location f;
        bool exact = true;
        std::string error;
        Place::Options poster;
        poster.width = c.poster;
        EXPECT_EQ(Place::merge(&record, poster, f, exact, error), c.ok);
        EXPECT_EQ(c.ok ? std::to_string(f.width) + "x" + std::to_string(f.height) : error,
                  c.result);
    }
}

TEST(Place, ARecordsPrecisionStaysWithinWhatItsViewNeeds)
{
    Mandelbrot m;
    // About c = i, 1e-100 wide over 640 pixels: a pixel of about 2^-341, some 375 bits. Too
    // few bits would collapse the view, too many would cost for nothing: the view settles to
    // what it needs either way.
    const long needed = PreciseView::precisionFor(1e-100 / 640, 1);
    for (long recorded : {53L, needed + 10, ViewText::highestprecision}) {
        Location f = fields(640, 480, "0", "1", "1e-100", "7.5e-101");
        f.precision = recorded;
        Place::Drawing d;
        std::string error;
        ASSERT_TRUE(Place::work(f, true, m, d, error)) << error;
        EXPECT_EQ(d.precise.precision(), needed) << recorded;
    }
}
