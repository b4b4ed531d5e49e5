// The pixels' offsets a deep drawing counts from: each one the view's own plane point less the
// reference, against MPFR worked out here.
#include "BigNumber.h"
#include "canvas/ExtendedDouble.h"
#include "canvas/PreciseView.h"
#include "pictures/PixelOffsets.h"
#include "pictures/ReferenceCache.h"
#include "pictures/ReferenceOrbit.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct OffsetCase {
    const char* name;
    const char* re;
    const char* im;
    const char* width;
    int w, h;
    double refx, refy;  // the reference less the view's centre, in widths
    long extrabits;     // the reference's bits beyond the view's
    int originx, originy, partw, parth;  // the part of the image the grid is made for
};

// The scale as an MPFR number, exactly.
void exactScale(mpfr_ptr to, const ExtendedDouble& scale)
{
    mpfr_set_d(to, scale.mantissa(), nearest);
    mpfr_mul_2si(to, to, scale.exponent(), nearest);
}

// Whether the engine's offset is the 53-bit difference, exactly.
bool sameValue(const ExtendedDouble& got, mpfr_srcptr expected)
{
    Big g(PreciseView::doublebits);
    exactScale(g, got);
    return mpfr_equal_p(g, expected) || (mpfr_zero_p(g) && mpfr_zero_p(expected));
}

}  // namespace

// Each column's and row's offset is the plane point x1 + px / xscale (y2 - py / yscale), each
// step rounded at the view's precision, less the reference, rounded once to 53 bits: bit for
// bit, for the parts of an image too, from just below the switch to 1e-10000 wide, against the
// view's centre and a reference off it at the bits a held orbit has. The doubles are the
// nearest of those; in the 1e-300 band the reference lies within 1e-12 of a pixel of column 408,
// whose offset is below the least normal double. Leaving out the rounding of the plane point
// moves it by up to 2^-33 of a pixel, which the comparison sees.
TEST(PixelOffsets, EachOffsetIsThePlanePointLessTheReference)
{
    const OffsetCase cases[] = {
        {"below the switch", "-0.7436438870371587", "0.1318259042053", "1e-12", 800, 600, 0, 0, 1,
         0, 0, 800, 600},
        {"1e-20 off", "0.0000000000000000000021", "1.0000000000000000000003", "1e-20", 120, 90,
         0.17, -0.16, 64, 40, 30, 80, 60},
        {"1e-300", "0", "1", "1e-300", 64, 47, 0.17, -0.16, 100, 0, 0, 64, 47},
        {"1e-300 band", "0", "1", "1e-300", 800, 600, 0.01, 0.3, 100, 0, 512, 800, 88},
        {"1e-5000", "-0.10109636384562216103", "0.95628651080914150077", "1e-5000", 64, 47,
         -0.2, 0.1, 100, 0, 0, 64, 47},
        {"1e-10000 centred", "0", "1", "1e-10000", 64, 48, 0, 0, 1, 0, 0, 64, 48},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Big width(64, c.width);
        const long placebits = 34000;
        Big cx(placebits, c.re), cy(placebits, c.im);
        PreciseView view;
        ASSERT_TRUE(view.setCentred(cx, cy, toExtended(width), toExtended(width) * ExtendedDouble(0.75),
                                    c.w, c.h, true));
        ASSERT_FALSE(view.doubleSuffices());
        const long bits = view.precision() + c.extrabits;
        Big rx(bits), ry(bits), step(bits);
        view.centre(rx, ry);
        mpfr_prec_round(rx, bits, nearest);
        mpfr_prec_round(ry, bits, nearest);
        mpfr_mul_d(step, width, c.refx, nearest);
        mpfr_add(rx, rx, step, nearest);
        mpfr_mul_d(step, width, c.refy, nearest);
        mpfr_add(ry, ry, step, nearest);

        const PixelOffsets offsets = PixelOffsets::from(view, rx, ry);
        const PixelGridOf<ExtendedDouble> grid =
            offsets.extendedGrid(c.originx, c.originy, c.partw, c.parth);
        const PixelGrid doubles = offsets.grid(c.originx, c.originy, c.partw, c.parth);
        ASSERT_EQ(grid.columns.size(), (size_t)c.partw);
        ASSERT_EQ(grid.rows.size(), (size_t)c.parth);
        ASSERT_EQ(doubles.columns.size(), (size_t)c.partw);
        ASSERT_EQ(doubles.rows.size(), (size_t)c.parth);

        Big xs(PreciseView::doublebits), ys(PreciseView::doublebits);
        exactScale(xs, view.extendedXscale());
        exactScale(ys, view.extendedYscale());
        Big q(view.precision()), plane(view.precision()), d(PreciseView::doublebits);
        long wrong = 0;
        for (int x = 0; x < c.partw; ++x) {
            mpfr_set_si(q, c.originx + x, nearest);
            mpfr_div(q, q, xs, nearest);
            mpfr_add(plane, view.x1(), q, nearest);
            mpfr_sub(d, plane, rx, nearest);
            const bool right = sameValue(grid.columns[x], d) &&
                               (!offsets.indoubles || doubles.columns[x] == mpfr_get_d(d, nearest));
            if (!right && wrong++ < 3)
                ADD_FAILURE() << "column " << c.originx + x;
        }
        for (int y = 0; y < c.parth; ++y) {
            mpfr_set_si(q, c.originy + y, nearest);
            mpfr_div(q, q, ys, nearest);
            mpfr_sub(plane, view.y2(), q, nearest);
            mpfr_sub(d, plane, ry, nearest);
            const bool right = sameValue(grid.rows[y], d) &&
                               (!offsets.indoubles || doubles.rows[y] == mpfr_get_d(d, nearest));
            if (!right && wrong++ < 3)
                ADD_FAILURE() << "row " << c.originy + y;
        }
        EXPECT_EQ(wrong, 0);
        // Where the scales are doubles the offsets are too, and below that they are not.
        EXPECT_EQ(offsets.indoubles, std::string(c.width) != "1e-5000" && std::string(c.width) != "1e-10000");
    }
}

// An empty part has no offsets.
TEST(PixelOffsets, AnEmptyPartHasNoOffsets)
{
    Big cx(200, "0"), cy(200, "1");
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 1e-30, 0.75e-30, 64, 48, true));
    const PixelOffsets offsets = PixelOffsets::from(view, cx, cy);
    for (const auto& [w, h] : {std::pair<int, int>{0, 0}, {-3, 5}, {4, -1}}) {
        const PixelGrid g = offsets.grid(0, 0, w, h);
        EXPECT_EQ(g.columns.size(), (size_t)std::max(w, 0));
        EXPECT_EQ(g.rows.size(), (size_t)std::max(h, 0));
    }
}
