// Numbers as decimal text: plane coordinates as MPFR numbers both ways, so that a place of any
// depth can be typed, stored and read back to the bit, and the one reader of doubles and whole
// numbers that the command line, the records and the parameters share.
#ifndef DECIMAL_H
#define DECIMAL_H

#include <mpfr.h>

#include <string>

namespace Decimal {

// The longest number a reader takes, in characters. A view of the narrowest pixel a zoom reaches
// (2^-33300) needs up to 33800 bits, about 10200 significant digits; anything longer is refused
// before it is converted, so the cost of a read is bounded whatever the input (some
// milliseconds).
constexpr size_t longest = 12000;

enum class Read {
    ok,
    empty,
    toolong,     // more than longest characters
    notanumber,  // not [+-]digits[.digits][e[+-]digits], or a point with no digit beside it
    outofrange,  // beyond the range of a double (no view can be centred or sized there), or a
                 // whole number beyond its bounds
    toosmall     // not zero, yet nearer to zero than the target holds: it would read as 0
};

// Reads the whole of text as a decimal number into out, rounded to nearest at out's precision.
// Nothing but the number is taken: no space, no hexadecimal, no "inf" or "nan". out is left
// as it was unless the result is ok.
Read read(const std::string& text, mpfr_ptr out);

// Reads the whole of text, of the same form, as the nearest double (as strtod rounds it).
// out is left as it was unless the result is ok.
Read read(const std::string& text, double& out);

// Reads the whole of text as a whole number [+-]digits within [lowest, highest], both within
// -LONG_MAX to LONG_MAX: ok, empty, notanumber or outofrange. out is left as it was unless the
// result is ok.
Read readWhole(const std::string& text, long lowest, long highest, long& out);

// The bits that hold the significant digits of a number that read() takes: enough that
// reading it at this precision or more loses none of what its digits say, at least 1.
long bitsOfDigits(const std::string& text);

// The decimal with the fewest significant digits that read() takes back to exactly v at v's
// precision: "0.5", "-1.2345e-300". Plain notation while the point sits within a few places of
// the digits, scientific otherwise. v must be a number.
std::string shortest(mpfr_srcptr v);

// v to exactly n significant digits, rounded to nearest, in the notation of shortest().
std::string digits(mpfr_srcptr v, size_t n);

// The text in quotes for a message: its first few dozen characters, anything but printable
// ASCII shown as '?'.
std::string quoted(const std::string& text);

// One line for a person about a read that failed: "'1e999' is beyond the range of a double".
std::string describe(Read r, const std::string& text);
// The same for a whole number: "'8.5' is not a whole number", "0 is outside 1 to 65535".
std::string describeWhole(Read r, const std::string& text, long lowest, long highest);

}  // namespace Decimal

#endif
