// The extended-exponent number: the double's arithmetic bit for bit within its range, MPFR's
// rounding far beyond it, and the normal form at the edges.
#include "canvas/ExtendedDouble.h"
#include "canvas/MpfrNumber.h"
#include "SameBits.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <mpfr.h>
#include <random>

namespace {


// A random double with a random sign and a binary exponent in [-range, range].
double randomDouble(std::mt19937_64& random, int range)
{
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-range, range);
    double d = std::ldexp(mantissa(random), exponent(random));
    return random() & 1 ? -d : d;
}

// x as the MPFR number it stands for, at 53 bits.
void toMpfr(mpfr_t out, const ExtendedDouble& x)
{
    mpfr_set_d(out, x.mantissa(), MPFR_RNDN);
    mpfr_mul_2si(out, out, x.exponent(), MPFR_RNDN);
}

// Whether x is the MPFR number m (53 bits, finite, non-zero) in normal form.
::testing::AssertionResult equalsMpfr(const ExtendedDouble& x, mpfr_t m)
{
    long e;
    double d = mpfr_get_d_2exp(&e, m, MPFR_RNDN);  // in [0.5, 1)
    if (x.mantissa() == d * 2 && x.exponent() == e - 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << x.mantissa() << " * 2^" << x.exponent() << " instead of "
                                         << d * 2 << " * 2^" << e - 1;
}

}  // namespace

// Operands and results among the normal doubles: every operation is the double's, bit for bit,
// and so are the comparisons and the way back.
TEST(ExtendedDouble, WithinTheRangeOfADoubleItIsDoubleArithmetic)
{
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        // Exponents apart by up to 80, so that sums from exact cancellation to a lost
        // operand all come up.
        const double a = randomDouble(random, 400);
        const double b = i % 3 == 0 ? -a * (1 + std::ldexp(1.0, -(int)(random() % 60))) :
                                      std::ldexp(randomDouble(random, 40), std::ilogb(a));
        const ExtendedDouble x(a), y(b);
        SCOPED_TRACE(testing::Message() << std::hexfloat << a << " and " << b);
        ASSERT_TRUE(sameBits(x.toDouble(), a));
        ASSERT_TRUE(sameBits((x + y).toDouble(), a + b));
        ASSERT_TRUE(sameBits((x - y).toDouble(), a - b));
        ASSERT_TRUE(sameBits((x * y).toDouble(), a * b));
        ASSERT_TRUE(sameBits((x / y).toDouble(), a / b));
        ASSERT_TRUE(sameBits(abs(x).toDouble(), std::fabs(a)));
        ASSERT_EQ(x < y, a < b);
        ASSERT_EQ(x > y, a > b);
    }
}

// Far below and above a double's range, products and sums round to nearest as MPFR's at 53
// bits do, in normal form.
TEST(ExtendedDouble, BeyondTheRangeOfADoubleItRoundsAsMpfr)
{
    std::mt19937_64 random(7);
    mpfr_t a, b, r;
    mpfr_inits2(53, a, b, r, (mpfr_ptr)nullptr);
    for (int i = 0; i < 100000; ++i) {
        const ExtendedDouble x = ExtendedDouble::scaled(randomDouble(random, 0), (long)(random() % 80000) - 40000);
        const ExtendedDouble y = i % 2 ? ExtendedDouble::scaled(randomDouble(random, 0), x.exponent() - (int)(random() % 70))
                                       : ExtendedDouble::scaled(randomDouble(random, 0), (long)(random() % 80000) - 40000);
        toMpfr(a, x);
        toMpfr(b, y);
        SCOPED_TRACE(testing::Message() << x.mantissa() << " * 2^" << x.exponent() << " and "
                                        << y.mantissa() << " * 2^" << y.exponent());
        mpfr_mul(r, a, b, MPFR_RNDN);
        ASSERT_TRUE(equalsMpfr(x * y, r));
        mpfr_div(r, a, b, MPFR_RNDN);
        ASSERT_TRUE(equalsMpfr(x / y, r));
        mpfr_add(r, a, b, MPFR_RNDN);
        if (mpfr_zero_p(r)) {
            ASSERT_TRUE((x + y).isZero());
        } else {
            ASSERT_TRUE(equalsMpfr(x + y, r));
        }
        mpfr_sub(r, a, b, MPFR_RNDN);
        if (!mpfr_zero_p(r)) {
            ASSERT_TRUE(equalsMpfr(x - y, r));
        }
        ASSERT_EQ(x < y, mpfr_less_p(a, b) != 0);
        ASSERT_EQ(x > y, mpfr_greater_p(a, b) != 0);
    }
    mpfr_clears(a, b, r, (mpfr_ptr)nullptr);
}

// The normal form at its edges: zeros, subnormal doubles, the way back below 2^-1022 and above
// 2^1023, overflow and underflow of the exponent, infinities and NaN.
TEST(ExtendedDouble, EdgesOfTheNormalForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const ExtendedDouble zero, one(1.0);
    EXPECT_TRUE(zero.isZero());
    EXPECT_EQ(zero.exponent(), ExtendedDouble::zeroexponent);
    EXPECT_TRUE(ExtendedDouble(-0.0).isZero());
    EXPECT_TRUE(std::signbit(ExtendedDouble(-0.0).toDouble()));
    EXPECT_EQ((zero + one).toDouble(), 1.0);
    EXPECT_TRUE((one - one).isZero());
    EXPECT_TRUE((zero * one).isZero());

    const struct {
        const char* name;
        ExtendedDouble x;
        double mantissa;
        int exponent;
        double back;
    } cases[] = {
        {"the least subnormal", ExtendedDouble(tiny), 1.0, -1074, tiny},
        {"a subnormal", ExtendedDouble(3 * tiny), 1.5, -1073, 3 * tiny},
        {"2^-1022", ExtendedDouble::scaled(1.0, -1022), 1.0, -1022, 0x1p-1022},
        {"2^-1080 rounds to 0 as a double", ExtendedDouble::scaled(-1.0, -1080), -1.0, -1080, -0.0},
        {"2^1023", ExtendedDouble::scaled(1.5, 1023), 1.5, 1023, 0x1.8p1023},
        {"2^1024 is infinite as a double", ExtendedDouble::scaled(1.0, 1024), 1.0, 1024, inf},
        {"the square of 2^-1000", ExtendedDouble::scaled(1.0, -1000) * ExtendedDouble::scaled(1.0, -1000), 1.0, -2000, 0.0},
        {"a mantissa out of range", ExtendedDouble::scaled(6.0, 10), 1.5, 12, 6144.0},
        {"the largest exponent", ExtendedDouble::scaled(1.0, ExtendedDouble::maxexponent), 1.0, ExtendedDouble::maxexponent, inf},
        {"beyond it", ExtendedDouble::scaled(-2.0, ExtendedDouble::maxexponent), -inf, ExtendedDouble::specialexponent, -inf},
        {"the least exponent", ExtendedDouble::scaled(1.0, ExtendedDouble::minexponent), 1.0, ExtendedDouble::minexponent, 0.0},
        {"below it", ExtendedDouble::scaled(1.0, ExtendedDouble::minexponent - 1), 0.0, ExtendedDouble::zeroexponent, 0.0},
        {"a product beyond it", ExtendedDouble::scaled(1.0, ExtendedDouble::minexponent) * ExtendedDouble::scaled(1.0, -5),
         0.0, ExtendedDouble::zeroexponent, 0.0},
        {"an infinity", ExtendedDouble(inf), inf, ExtendedDouble::specialexponent, inf},
        {"an infinity less a number", ExtendedDouble(inf) - ExtendedDouble::scaled(1.0, 5000), inf, ExtendedDouble::specialexponent, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x.mantissa(), c.mantissa);
        EXPECT_EQ(c.x.exponent(), c.exponent);
        EXPECT_TRUE(sameBits(c.x.toDouble(), c.back)) << c.x.toDouble();
    }

    const ExtendedDouble nan(std::nan("")), big = ExtendedDouble::scaled(1.0, 5000);
    EXPECT_TRUE(std::isnan((ExtendedDouble(inf) - ExtendedDouble(inf)).toDouble()));
    EXPECT_TRUE(std::isnan((ExtendedDouble(inf) * zero).toDouble()));
    EXPECT_TRUE(std::isnan((nan + big).toDouble()));
    EXPECT_TRUE(std::isnan((big * nan).toDouble()));
    EXPECT_FALSE(nan < big);
    EXPECT_FALSE(nan > big);
    EXPECT_FALSE(big < nan);
    EXPECT_TRUE(ExtendedDouble::scaled(1.0, -40000) > zero);
    EXPECT_TRUE(ExtendedDouble::scaled(-1.0, -40000) < zero);
    EXPECT_TRUE(big < ExtendedDouble(inf));
}

// MPFR numbers of many bits to ExtendedDouble and back through a quotient: each rounds once, to
// nearest, as MPFR does at 53 bits, at any exponent; a zero divisor gives an infinity.
TEST(ExtendedDouble, MpfrNumbersRoundOnceEitherWay)
{
    std::mt19937_64 random(13);
    mpfr_t r;
    mpfr_init2(r, 400);
    for (int i = 0; i < 20000; ++i) {
        MpfrNumber v(400), q(400);
        mpfr_set_d(v, randomDouble(random, 0), MPFR_RNDN);
        mpfr_div_ui(v, v, 3 + random() % 1000, MPFR_RNDN);
        mpfr_mul_2si(v, v, (long)(random() % 80000) - 40000, MPFR_RNDN);
        const ExtendedDouble x = ExtendedDouble::scaled(randomDouble(random, 0), (long)(random() % 80000) - 40000);
        SCOPED_TRACE(testing::Message() << x.mantissa() << " * 2^" << x.exponent());
        mpfr_set_prec(r, 53);
        mpfr_set(r, v, MPFR_RNDN);
        ASSERT_TRUE(equalsMpfr(toExtended(v), r));
        mpfr_set_prec(r, 400);
        toMpfr(r, x);
        mpfr_div(q, v, r, MPFR_RNDN);
        ASSERT_TRUE(mpfr_equal_p(v / x, q));
    }
    mpfr_clear(r);
    MpfrNumber one(1.0, 60);
    EXPECT_TRUE(mpfr_inf_p(one / ExtendedDouble(0.0)));
    EXPECT_TRUE(toExtended(MpfrNumber(0.0, 60)).isZero());
}
