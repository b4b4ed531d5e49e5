// The colour-scheme table of the Mandelbrot picture: names, palette entries and channel checks.
#include "pictures/Mandelbrot.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

struct EntryCase {
    int row;          // row of colormakers
    int n;            // gradientlength
    int index;        // palette index
    Uint32 expected;  // 0xRRGGBBAA
};

// Channel bytes worked out by hand: trunc(v * 256) for the fractional schemes, the
// remainders modulo 256 for the integer ones.
const EntryCase entryCases[] = {
    {0, 256, 128, 0x808080FF},   // White: t = 0.5
    {0, 256, 255, 0xFFFFFFFF},   // White: 255/256 is the last step below 1
    {0, 256, 0, 0x000000FF},     // White: the function's own entry 0, before the palette overwrites it
    {0, 1000, 999, 0xFFFFFFFF},  // White: 0.999 * 256 = 255.744
    {0, 1000, 500, 0x808080FF},  // White: t = 0.5 at another length
    {1, 256, 255, 0xFF0000FF},   // Red
    {2, 256, 64, 0x004000FF},    // Green: t = 0.25
    {3, 256, 200, 0x0000C8FF},   // Blue
    {4, 256, 1, 0x000101FF},     // Cyan: one step in green and blue
    {5, 256, 100, 0xC82CF4FF},   // Modulo1: 200, 300 - 256, 500 - 256
    {5, 256, 255, 0xFEFDFBFF},   // Modulo1: 510 - 256, 765 - 512, 1275 - 1024
    {5, 1000, 100, 0xC82CF4FF},  // Modulo1 ignores the length
    {6, 256, 100, 0x2CBCC8FF},   // Modulo2: 300 - 256, 700 - 512, 200
    {6, 256, 86, 0x025AACFF},    // Modulo2: 258 - 256, 602 - 512, 172
    {7, 256, 0, 0x0055AAFF},     // Test: 0, 0.333 * 256 = 85.2, 0.666 * 256 = 170.5
    {7, 256, 128, 0x80D52AFF},   // Test: 0.5, 0.833 -> 213.2, 1.166 wraps to 0.166 -> 42.5
    {7, 256, 255, 0xFF54A9FF},   // Test: 255, 1.329 wraps -> 84.2, 1.662 wraps -> 169.5
};

}  // namespace

// Each entry goes through the row's own function pointer, so a row wired to the wrong
// function fails as well as a wrong formula.
TEST(ColorScheme, PaletteEntriesOfEveryRow)
{
    for (const EntryCase& c : entryCases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << ", n " << c.n << ", index " << c.index);
        Mandelbrot m;
        m.gradientlength = c.n;
        ColorMaker& row = m.colormakers[c.row];
        ASSERT_NE(row.make, nullptr);
        EXPECT_EQ((m.*row.make)(c.index), c.expected)
            << std::hex << "got 0x" << (m.*row.make)(c.index) << " want 0x" << c.expected;
    }
}

TEST(ColorScheme, TableNamesInOrderThenEmptyRows)
{
    const char* names[] = {"White Gradient", "Red Gradient", "Green Gradient", "Blue Gradient",
                           "Cyan Gradient", "Modulo1 Gradient", "Modulo2 Gradient", "Test Gradient"};
    Mandelbrot m;
    EXPECT_EQ(m.numcolormakers, 8);
    EXPECT_EQ(m.colormaker, &m.colormakers[0]);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        ASSERT_NE(m.colormakers[row].name, nullptr);
        EXPECT_STREQ(m.colormakers[row].name, names[row]);
        EXPECT_NE(m.colormakers[row].make, nullptr);
    }
    for (int row = 8; row < 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(m.colormakers[row].name, nullptr);
        EXPECT_EQ(m.colormakers[row].make, nullptr);
    }
}

// Both ends of each range are accepted.
TEST(ColorScheme, MakeColorRangeEnds)
{
    EXPECT_EQ(Mandelbrot::makeColor(0.0, 0.5, 255.0 / 256), 0x0080FFFFu);
    EXPECT_EQ(Mandelbrot::makeColor(0, 128, 255), 0x0080FFFFu);
    // A channel of exactly 1.0 is allowed; it takes the top byte.
    EXPECT_EQ(Mandelbrot::makeColor(1.0, 1.0, 1.0), 0xFFFFFFFFu);
}

namespace {

struct DeathCase {
    const char* name;
    void (*call)();
    const char* message;  // regular expression for the assertion's report
};

// glibc reports "file:line: function: Assertion `expression' failed."; the header and the
// expression name the check, whatever line it stands on.
const DeathCase deathCases[] = {
    {"fractional red below 0", [] { Mandelbrot::makeColor(-0.1, 0.0, 0.0); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0\\.0 <= r && r <= 1\\.0' failed"},
    {"fractional green above 1", [] { Mandelbrot::makeColor(0.0, 1.5, 0.0); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0\\.0 <= g && g <= 1\\.0' failed"},
    {"fractional blue NaN", [] { Mandelbrot::makeColor(0.0, 0.0, NAN); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0\\.0 <= b && b <= 1\\.0' failed"},
    {"fractional: red is checked first", [] { Mandelbrot::makeColor(2.0, 2.0, 2.0); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0\\.0 <= r && r <= 1\\.0' failed"},
    {"integer red below 0", [] { Mandelbrot::makeColor(-1, 0, 0); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0 <= r && r <= 255' failed"},
    {"integer green 256", [] { Mandelbrot::makeColor(0, 256, 0); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0 <= g && g <= 255' failed"},
    {"integer blue above", [] { Mandelbrot::makeColor(0, 0, 1000); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0 <= b && b <= 255' failed"},
    {"integer: green before blue", [] { Mandelbrot::makeColor(0, -1, -1); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0 <= g && g <= 255' failed"},
    // A negative index puts the first channel out of range in each kind of scheme.
    {"white gradient at index -1", [] { Mandelbrot().whiteGradient(-1); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0\\.0 <= r && r <= 1\\.0' failed"},
    {"modulo1 gradient at index -1", [] { Mandelbrot().modulo1Gradient(-1); },
     "Mandelbrot\\.h:[0-9]+: .*Assertion `0 <= r && r <= 255' failed"},
};

}  // namespace

TEST(ColorSchemeDeathTest, OutOfRangeChannelNamesTheCheck)
{
    for (const DeathCase& c : deathCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.call(), c.message);
    }
}
