// Decimal text to MPFR and back: the strict reader, its refusals, and the shortest decimal that
// reads back, against hand values, MPFR's own conversion and the shortest form of a double.
#include "canvas/Decimal.h"

#include "BigNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// The significant digits of a decimal: from its first nonzero digit to its last one.
size_t significantDigits(const std::string& text)
{
    std::string d;
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9')
            d += c;
    size_t first = d.find_first_not_of('0'), last = d.find_last_not_of('0');
    return first == std::string::npos ? 0 : last - first + 1;
}

TEST(Decimal, ReadsTheWholeTextAsANumber)
{
    struct Case {
        const char* text;
        double value;  // exact in binary
    } cases[] = {
        {"0", 0},        {"-0.5", -0.5},      {"+1.25e3", 1250},  {".5", 0.5},
        {"5.", 5},       {"1E2", 100},        {"0.0078125", 0.0078125},
        {"-3e-0", -3},   {"000012.50", 12.5}, {"6.25E-2", 0.0625},
    };
    for (const Case& c : cases) {
        Big v(53);
        ASSERT_EQ(Decimal::read(c.text, v), Decimal::Read::ok) << c.text;
        EXPECT_EQ(mpfr_get_d(v, MPFR_RNDN), c.value) << c.text;
    }
}

TEST(Decimal, RefusesWhatIsNoNumberAndLeavesTheTargetAlone)
{
    using R = Decimal::Read;
    struct Case {
        std::string text;
        R result;
    } cases[] = {
        {"", R::empty},         {" 1", R::notanumber},     {"1 ", R::notanumber},
        {"0x1p3", R::notanumber}, {"inf", R::notanumber},  {"nan", R::notanumber},
        {"1e", R::notanumber},  {"e5", R::notanumber},     {".", R::notanumber},
        {"-", R::notanumber},   {"1.2.3", R::notanumber},  {"1e+", R::notanumber},
        {"--1", R::notanumber}, {"1,5", R::notanumber},    {"1e5.0", R::notanumber},
        {std::string("1\0", 2), R::notanumber},
        {"1e309", R::outofrange}, {"-2e308", R::outofrange},
        {"1e99999999999999999999999", R::outofrange},
        {std::string(Decimal::longest + 1, '7'), R::toolong},
        {std::string(10 << 20, '1'), R::toolong},
    };
    for (const Case& c : cases) {
        Big v(200);
        mpfr_set_d(v, 42, MPFR_RNDN);
        EXPECT_EQ(Decimal::read(c.text, v), c.result) << c.text.substr(0, 40);
        EXPECT_EQ(mpfr_get_d(v, MPFR_RNDN), 42) << c.text.substr(0, 40);
    }
}

TEST(Decimal, ReadsEveryDigitAtThePrecisionAsked)
{
    // 600 digits after the point, the depth of a view 1e-300 wide about a centre near 1.
    std::mt19937 random(7);
    std::string text = "-1.";
    for (int i = 0; i < 600; ++i)
        text += (char)('0' + random() % 10);
    text += "e-3";
    Big v(2100), reference(2100);
    ASSERT_EQ(Decimal::read(text, v), Decimal::Read::ok);
    mpfr_set_str(reference, text.c_str(), 10, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(v, reference));
    // The longest accepted number is read too.
    std::string longest(Decimal::longest, '3');
    longest[1] = '.';
    EXPECT_EQ(Decimal::read(longest, v), Decimal::Read::ok);
    EXPECT_EQ(Decimal::bitsOfDigits("0.000123"), 11);  // 3 digits: ceil(9.97) + 1
    EXPECT_GE(Decimal::bitsOfDigits(text), 601 * 3.32);
}

TEST(Decimal, ShortestOfADoubleIsTheShortestThatReadsBack)
{
    std::mt19937_64 random(11);
    std::vector<double> values = {0.1, -2.25, 1.0 / 3, 1e-300, 123456789012345678.0, 5e-324 * 1e16,
                                  1.7976931348623157e308, -0.7436438870371587};
    for (int i = 0; i < 200; ++i) {
        uint64_t bits = random();
        double d;
        memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d) && std::fpclassify(d) == FP_NORMAL)
            values.push_back(d);
    }
    for (double d : values) {
        Big v(53);
        mpfr_set_d(v, d, MPFR_RNDN);
        std::string text = Decimal::shortest(v);
        EXPECT_EQ(strtod(text.c_str(), nullptr), d) << text;
        // The C++ library's shortest form holds as many significant digits.
        char reference[64];
        char* end = std::to_chars(reference, reference + sizeof reference, d,
                                  std::chars_format::scientific).ptr;
        std::string library(reference, end);
        EXPECT_EQ(significantDigits(text), significantDigits(library)) << text << " against "
                                                                       << library;
    }
}

TEST(Decimal, ShortestAtAnyPrecisionReadsBackAndOneDigitLessDoesNot)
{
    std::mt19937 random(5);
    for (long bits : {72L, 200L, 1100L, 2100L}) {
        for (int i = 0; i < 20; ++i) {
            Big v(bits);
            std::string text = random() % 2 ? "-" : "";
            text += std::to_string(random() % 10) + ".";
            for (long k = 0; k < bits / 3 + 5; ++k)
                text += (char)('0' + random() % 10);
            text += "e" + std::to_string((int)(random() % 40) - 20);
            mpfr_set_str(v, text.c_str(), 10, MPFR_RNDN);
            std::string s = Decimal::shortest(v);
            Big back(bits);
            ASSERT_EQ(Decimal::read(s, back), Decimal::Read::ok) << s;
            EXPECT_TRUE(mpfr_equal_p(back, v)) << bits << " bits: " << s;
            size_t n = significantDigits(s);
            std::string fewer = Decimal::digits(v, n - 1);
            ASSERT_EQ(Decimal::read(fewer, back), Decimal::Read::ok) << fewer;
            EXPECT_FALSE(mpfr_equal_p(back, v)) << bits << " bits: " << fewer;
        }
    }
    // A short decimal stays short at any precision: its rounding reads back from itself.
    Big tenth(2100);
    mpfr_set_str(tenth, "0.1", 10, MPFR_RNDN);
    EXPECT_EQ(Decimal::shortest(tenth), "0.1");
}

TEST(Decimal, NotationIsPlainNearTheDigitsAndScientificFarFromThem)
{
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {
        {"0", "0"},           {"-0.5", "-0.5"},         {"1250", "1250"},
        {"0.0001", "0.0001"}, {"0.00000125", "0.00000125"}, {"1.25e-7", "1.25e-7"},
        {"1e20", "100000000000000000000"}, {"1e21", "1e21"}, {"-2.5e-300", "-2.5e-300"},
        {"3.75", "3.75"},
    };
    for (const Case& c : cases) {
        Big v(53);
        mpfr_set_str(v, c.value, 10, MPFR_RNDN);
        EXPECT_EQ(Decimal::shortest(v), c.text) << c.value;
    }
}

// Doubles take the same form as the coordinates, each to the nearest double (worked out apart,
// as hexadecimal literals), subnormals too; zero written as zero stays zero, a sign and all.
TEST(Decimal, ReadsADoubleToTheNearestOne)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0.1", 0x1.999999999999ap-4},
        {"-2.5e-3", -0x1.47ae147ae147bp-9},
        {"1.4142135623730951", 0x1.6a09e667f3bcdp+0},
        {".5e-1", 0x1.999999999999ap-5},
        {"+7.", 7},
        {"1E22", 0x1.0f0cf064dd592p+73},
        {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
        {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
        {"2.2250738585072014e-308", 0x1p-1022},
        {"1e-310", 0x0.012688b70e62bp-1022},
        {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
        {"3e-324", 0x0.0000000000001p-1022},
        {"0", 0},
        {"0.000e-99999", 0},
    };
    for (const Case& c : cases) {
        double v = 42;
        ASSERT_EQ(Decimal::read(std::string(c.text), v), Decimal::Read::ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double negative = 42;
    ASSERT_EQ(Decimal::read(std::string("-0"), negative), Decimal::Read::ok);
    EXPECT_TRUE(negative == 0 && std::signbit(negative));
}

// The refusals, the same for a double as for a coordinate but where the target's range differs:
// MPFR holds 1e-400, a double does not.
TEST(Decimal, RefusesForADoubleWhatIsNoNumberOrBeyondIt)
{
    using R = Decimal::Read;
    struct Case {
        std::string text;
        R asdouble, ascoordinate;
    } cases[] = {
        {"", R::empty, R::empty},
        {"0x1p3", R::notanumber, R::notanumber},
        {"0x10", R::notanumber, R::notanumber},
        {"nan", R::notanumber, R::notanumber},
        {"-inf", R::notanumber, R::notanumber},
        {"Infinity", R::notanumber, R::notanumber},
        {"4x", R::notanumber, R::notanumber},
        {"4 ", R::notanumber, R::notanumber},
        {" 4", R::notanumber, R::notanumber},
        {"1e", R::notanumber, R::notanumber},
        {"1e400", R::outofrange, R::outofrange},
        {"-1.7976931348623159e308", R::outofrange, R::outofrange},
        {"1e-400", R::toosmall, R::ok},
        {"-2e-324", R::toosmall, R::ok},
        {"1e-999999999999", R::toosmall, R::toosmall},
        {std::string(Decimal::longest + 1, '1'), R::toolong, R::toolong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        double d = 42;
        EXPECT_EQ(Decimal::read(c.text, d), c.asdouble);
        if (c.asdouble != R::ok) {
            EXPECT_EQ(d, 42);
        }
        Big v(64);
        EXPECT_EQ(Decimal::read(c.text, v), c.ascoordinate);
    }
}

// Whole numbers: digits with an optional sign, within the bounds, however many digits.
TEST(Decimal, ReadsAWholeNumberWithinItsBounds)
{
    using R = Decimal::Read;
    struct Case {
        std::string text;
        long lowest, highest;
        R result;
        long value;
    } cases[] = {
        {"65535", 1, 65535, R::ok, 65535},
        {"+1", 1, 65535, R::ok, 1},
        {"-1000", -1000, 22, R::ok, -1000},
        {"000800", 1, 65535, R::ok, 800},
        {"9223372036854775807", 0, LONG_MAX, R::ok, LONG_MAX},
        {"0", 1, 65535, R::outofrange, 0},
        {"65536", 1, 65535, R::outofrange, 0},
        {"-1001", -1000, 22, R::outofrange, 0},
        {"9223372036854775808", 0, LONG_MAX, R::outofrange, 0},
        {"99999999999999999999999999", 1, 65535, R::outofrange, 0},
        {"-99999999999999999999999999", 1, 65535, R::outofrange, 0},
        {"", 1, 65535, R::empty, 0},
        {"-", 1, 65535, R::notanumber, 0},
        {"8.5", 1, 65535, R::notanumber, 0},
        {"6e2", 1, 65535, R::notanumber, 0},
        {"0x10", 1, 65535, R::notanumber, 0},
        {" 8", 1, 65535, R::notanumber, 0},
        {"8 ", 1, 65535, R::notanumber, 0},
        {"--8", 1, 65535, R::notanumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long v = 42;
        EXPECT_EQ(Decimal::readWhole(c.text, c.lowest, c.highest, v), c.result);
        EXPECT_EQ(v, c.result == R::ok ? c.value : 42);
    }
    EXPECT_EQ(Decimal::describeWhole(R::outofrange, "0", 1, 65535), "0 is outside 1 to 65535");
    EXPECT_EQ(Decimal::describeWhole(R::notanumber, "8\n", 1, 9), "'8?' is not a whole number");
    EXPECT_EQ(Decimal::describeWhole(R::empty, "", 1, 9), "'' is not a whole number");
}

TEST(Decimal, DescribesARefusalInOneShortLine)
{
    std::string huge(10 << 20, '9');
    std::string line = Decimal::describe(Decimal::Read::toolong, huge);
    EXPECT_LT(line.size(), 120u);
    EXPECT_NE(line.find("longer than 12000 characters"), std::string::npos) << line;
    EXPECT_EQ(Decimal::describe(Decimal::Read::notanumber, "1\n2"), "'1?2' is not a number");
    EXPECT_EQ(Decimal::describe(Decimal::Read::outofrange, "1e999"),
              "'1e999' is beyond the range of a double");
    EXPECT_EQ(Decimal::describe(Decimal::Read::toosmall, "1e-400"),
              "'1e-400' is too small for a double");
}

}  // namespace
