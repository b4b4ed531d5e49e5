// Decimal text to MPFR and back: a strict reader and the shortest decimal that reads back.
#include "canvas/Decimal.h"

#include "canvas/MpfrNumber.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace Decimal {

namespace {

// log2(10), rounded up, for digits to bits.
const double bitsperdigit = 3.3219280948873626;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when text is [+-]digits[.digits][(e|E)[+-]digits] with a digit before or after the
// point; counts the significant digits (from the first nonzero one) when it is.
bool wellFormed(const std::string& text, size_t& significant)
{
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissa = 0;
    bool leading = true;
    significant = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (text[i] == '.' && !point) {
            point = true;
        } else if (isDigit(text[i])) {
            ++mantissa;
            if (text[i] != '0')
                leading = false;
            if (!leading)
                ++significant;
        } else {
            break;
        }
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    return i == n;
}

// The checks of the text that every reader of a real number makes before converting it.
Read form(const std::string& text, size_t& significant)
{
    if (text.empty())
        return Read::empty;
    if (text.size() > longest)
        return Read::toolong;
    return wellFormed(text, significant) ? Read::ok : Read::notanumber;
}

// A few dozen characters of the text, enough to recognise it in one line.
std::string clipped(const std::string& text)
{
    const size_t shown = 40;
    std::string c;
    for (size_t i = 0; i < text.size() && i < shown; ++i)
        c += text[i] >= ' ' && text[i] < 127 ? text[i] : '?';
    return text.size() > shown ? c + "..." : c;
}

// MPFR's digits of v (a number, not zero) with the exponent of its leading digit, as
// 0.d1d2... x 10^exponent.
std::string rawDigits(mpfr_srcptr v, size_t n, mpfr_exp_t& exponent)
{
    char* s = mpfr_get_str(nullptr, &exponent, 10, n, v, MPFR_RNDN);
    std::string digits = s;
    mpfr_free_str(s);
    return digits;
}

// "-12345" with the exponent of 0.12345... to plain or scientific notation, trailing zeros
// of the fraction dropped.
std::string notation(std::string raw, mpfr_exp_t exponent)
{
    std::string sign;
    if (!raw.empty() && raw[0] == '-') {
        sign = "-";
        raw.erase(0, 1);
    }
    while (raw.size() > 1 && raw.back() == '0')
        raw.pop_back();
    const long n = (long)raw.size();
    const long e = (long)exponent;  // the value is 0.raw x 10^e
    // Plain while it takes at most a few zeros more than the digits themselves.
    if (e > 0 && e <= 21) {
        if (n <= e)
            return sign + raw + std::string((size_t)(e - n), '0');
        return sign + raw.substr(0, (size_t)e) + "." + raw.substr((size_t)e);
    }
    if (e <= 0 && e > -6)
        return sign + "0." + std::string((size_t)-e, '0') + raw;
    std::string text = sign + raw.substr(0, 1);
    if (n > 1)
        text += "." + raw.substr(1);
    return text + "e" + std::to_string(e - 1);
}

// True when the n-digit decimal of v reads back to v at v's precision.
bool readsBack(mpfr_srcptr v, size_t n)
{
    mpfr_exp_t e;
    std::string raw = rawDigits(v, n, e);
    std::string text = notation(raw, e);
    MpfrNumber back(mpfr_get_prec(v));
    return read(text, back) == Read::ok && mpfr_equal_p(back, v);
}

}  // namespace

Read read(const std::string& text, mpfr_ptr out)
{
    size_t significant = 0;
    const Read r = form(text, significant);
    if (r != Read::ok)
        return r;
    // Into a number of out's precision first, so that a refused value leaves out alone. MPFR's
    // exponent range reaches far beyond a double's; only beyond it does a number overflow or
    // underflow on the way.
    MpfrNumber v(mpfr_get_prec(out));
    mpfr_strtofr(v, text.c_str(), nullptr, 10, MPFR_RNDN);
    MpfrNumber largest(53);
    mpfr_set_d(largest, DBL_MAX, MPFR_RNDN);
    if (!mpfr_number_p(v) || mpfr_cmpabs(v, largest) > 0)
        return Read::outofrange;
    if (mpfr_zero_p(v) && significant > 0)
        return Read::toosmall;
    mpfr_set(out, v, MPFR_RNDN);
    return Read::ok;
}

Read read(const std::string& text, double& out)
{
    size_t significant = 0;
    const Read r = form(text, significant);
    if (r != Read::ok)
        return r;
    // The form is a part of strtod's own, so it takes the whole text; a locale with another
    // decimal point would stop it short, which is refused rather than read as something else.
    char* end = nullptr;
    const double v = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return Read::notanumber;
    if (std::isinf(v))
        return Read::outofrange;
    if (v == 0 && significant > 0)
        return Read::toosmall;
    out = v;
    return Read::ok;
}

Read readWhole(const std::string& text, long lowest, long highest, long& out)
{
    if (text.empty())
        return Read::empty;
    const bool negative = text[0] == '-';
    size_t i = negative || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return Read::notanumber;
    // Digits past LONG_MAX leave the magnitude there: beyond every bound either way.
    unsigned long magnitude = 0;
    const unsigned long most = (unsigned long)LONG_MAX;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return Read::notanumber;
        const unsigned long digit = (unsigned long)(text[i] - '0');
        magnitude = magnitude > (most - digit) / 10 ? most + 1 : magnitude * 10 + digit;
    }
    if (magnitude > most)
        return Read::outofrange;
    const long v = negative ? -(long)magnitude : (long)magnitude;
    if (v < lowest || v > highest)
        return Read::outofrange;
    out = v;
    return Read::ok;
}

long bitsOfDigits(const std::string& text)
{
    size_t significant = 0;
    if (!wellFormed(text, significant))
        return 1;
    return std::max(1L, (long)std::ceil((double)significant * bitsperdigit) + 1);
}

std::string digits(mpfr_srcptr v, size_t n)
{
    if (mpfr_zero_p(v))
        return "0";
    mpfr_exp_t e;
    std::string raw = rawDigits(v, std::max<size_t>(n, 1), e);
    return notation(raw, e);
}

std::string shortest(mpfr_srcptr v)
{
    if (mpfr_zero_p(v))
        return "0";
    // MPFR's own count always reads back; the fewest lie at or below it. Whether n digits read
    // back is nearly always monotone in n, so a bisection finds the border, and the steps down
    // after it catch the rare exceptions next to it.
    size_t low = 0, high = mpfr_get_str_ndigits(10, mpfr_get_prec(v));
    while (high - low > 1) {
        size_t mid = low + (high - low) / 2;
        if (readsBack(v, mid))
            high = mid;
        else
            low = mid;
    }
    while (high > 1 && readsBack(v, high - 1))
        --high;
    return digits(v, high);
}

std::string quoted(const std::string& text) { return "'" + clipped(text) + "'"; }

std::string describe(Read r, const std::string& text)
{
    const std::string quoted = Decimal::quoted(text);
    switch (r) {
    case Read::ok: return quoted + " is a number";
    case Read::empty: return "the number is missing";
    case Read::toolong:
        return quoted + " is longer than " + std::to_string(longest) + " characters";
    case Read::notanumber: return quoted + " is not a number";
    case Read::toosmall: return quoted + " is too small for a double";
    default: return quoted + " is beyond the range of a double";
    }
}

std::string describeWhole(Read r, const std::string& text, long lowest, long highest)
{
    switch (r) {
    case Read::ok: return clipped(text) + " is a whole number";
    // The text is digits alone here, so it needs no quotes to stand apart from the words.
    case Read::outofrange:
        return clipped(text) + " is outside " + std::to_string(lowest) + " to " +
               std::to_string(highest);
    default: return quoted(text) + " is not a whole number";
    }
}

}  // namespace Decimal
