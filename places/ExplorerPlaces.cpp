// The three explorers' place files: lines checked within fixed bounds, each format's keys, and
// its zoom turned into a span (and back) in MPFR at the digits the file gives.
//
// The conventions, from each program's published documentation:
// - Kalles Fraktaler 2+ (.kfr): "Key: value" lines; Re, Im, Zoom, Iterations, FractalType (0 is
//   the Mandelbrot set), Power. The manual does not define Zoom; fraktaler-3, by KF's maintainer
//   and made to share its data, documents zoom 1 as the vertical axis from -2 to +2, and that is
//   the reading taken here: the plane height is 4 / Zoom. A .kfr holds no image size (that is in
//   the .kfs settings); the width then follows from KF's default image, 640 x 360.
// - fraktaler-3 (.f3.toml, README "Parameters"): location.real, location.imag and location.zoom
//   as strings, "Zoom 1 corresponds to vertical axis from -2 to +2": the plane height is
//   4 / zoom; bailout.iterations; image.width and image.height; one [[formula]] per line of
//   a hybrid, power 2 with abs_x, abs_y, neg_x and neg_y false being the Mandelbrot set. Keys at
//   their defaults are left out of a file, so a missing one takes its default (0, 0, 1, 1024
//   iterations, 1024 x 576).
// - XaoS (.xpf, "View" in its manual): commands in parentheses; (view re im w h) gives the
//   centre and the real and imaginary ranges, and XaoS fits the smallest view of the window's
//   ratio that holds them; (formula 'mandel) is the Mandelbrot set; (maxiter n) the iteration
//   limit. A position file with two views is an animation, not a place, and is refused.
//
// An iteration count outside 16 to 2147483647 (the Iteration Limit's range) is clamped to it
// with a warning: the place is still worth seeing at the nearest limit this program draws.
#include "places/ExplorerPlaces.h"

#include "canvas/Decimal.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "pictures/Mandelbrot.h"
#include "places/Record.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace ExplorerPlaces {

namespace {

// The longest line read: a number of Decimal's longest, its key and a little room.
constexpr size_t maxline = Decimal::longest + 256;
// The fewest significant digits of a span worked out from a zoom: a double's 17 at least.
constexpr size_t fewestdigits = 17;
// The digits a zoom is written with beyond its span's: enough that reading it back rounds to
// the span's own digits (the zoom's rounding error stays below a tenth of the span's last
// digit).
constexpr size_t zoomguard = 2;
// The largest decimal exponent of a zoom taken: a span of 4e-11000 is far below the narrowest
// pixel (2^-33300, about 1e-10024), one of 4e11000 far beyond a double; the span is checked
// against both after.
constexpr long maxexponent = 11000;
// The plane height at zoom 1 in KF and fraktaler-3.
constexpr unsigned long heightatzoom1 = 4;
constexpr int kfwidth = 640, kfheight = 360;
constexpr int f3width = 1024, f3height = 576;
constexpr long f3iterations = 1024;
constexpr long fewestiterations = Mandelbrot::fewestiterations;
constexpr long mostiterations = Mandelbrot::mostiterations;
constexpr int maxside = 65535;
// The arguments a XaoS command may have; its own have at most four.
constexpr size_t maxarguments = 16;
// The most significant digits of a number of a XaoS view: 17 give any double back, and the
// centre of a view whose corners are doubles, their midpoint, takes a bit more and 18 digits.
// A double read from those lies within half its last bit of the midpoint, far below a pixel
// of a view that holds leastdoublesteps doubles.
constexpr size_t xaosdigits = 18;
// The distinct doubles a XaoS view must hold across each axis, so that its pixels differ.
constexpr double leastdoublesteps = 1024;

const double bitsperdigit = 3.3219280948873626;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s)
{
    size_t from = 0, to = s.size();
    while (from < to && blank(s[from]))
        ++from;
    while (to > from && blank(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

// The bits that hold n decimal digits with a few dozen to spare for the arithmetic.
long bitsFor(size_t digits) { return (long)std::ceil((double)(digits + 12) * bitsperdigit) + 64; }

// The significant digits of a number's mantissa, from its first nonzero digit, trailing zeros
// included: "0.0120" has 3.
size_t significant(const std::string& text)
{
    size_t n = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9')
            continue;
        if (c != '0')
            leading = false;
        if (!leading)
            ++n;
    }
    return n;
}

// text (of Decimal's notation) with zeros after its last digit up to n significant digits, so
// that the count of digits carries the precision even where the value ends in zeros.
std::string padded(const std::string& text, size_t n)
{
    const size_t have = significant(text);
    if (have >= n)
        return text;
    size_t end = text.find_first_of("eE");
    if (end == std::string::npos)
        end = text.size();
    std::string zeros(n - have, '0');
    if (text.find('.') == std::string::npos)
        zeros = "." + zeros;
    return text.substr(0, end) + zeros + text.substr(end);
}

// Lines of at most maxline printable ASCII characters (or tabs), CR LF taken as LF. False with
// one line in error for a file longer than the record limit or a line of another kind.
bool splitLines(const std::string& text, std::vector<std::string>& lines, std::string& error)
{
    if (text.size() > Record::maxbytes) {
        error = "the file is longer than " + std::to_string(Record::maxbytes) + " bytes";
        return false;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        const std::string where = "line " + std::to_string(lines.size() + 1);
        if (stop - start > maxline) {
            error = where + " is longer than " + std::to_string(maxline) + " characters";
            return false;
        }
        for (size_t i = start; i < stop; ++i) {
            const unsigned char c = (unsigned char)text[i];
            if ((c < ' ' && c != '\t') || c >= 127) {
                error = where + " holds a control character or a byte beyond ASCII";
                return false;
            }
        }
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return true;
}

// A number of any length: valid for the plane, or false with why in error.
bool checkNumber(const std::string& text, const std::string& what, std::string& error)
{
    MpfrNumber v(Decimal::bitsOfDigits(text));
    const Decimal::Read r = Decimal::read(text, v);
    if (r != Decimal::Read::ok) {
        error = what + ": " + Decimal::describe(r, text);
        return false;
    }
    return true;
}

bool checkPositive(const std::string& text, const std::string& what, std::string& error)
{
    if (!checkNumber(text, what, error))
        return false;
    MpfrNumber v(Decimal::bitsOfDigits(text));
    Decimal::read(text, v);
    if (mpfr_cmp_ui(v, 0) <= 0) {
        error = what + " " + Decimal::quoted(text) + " is not positive";
        return false;
    }
    return true;
}

// The plane's height and width at a zoom (height 4 / zoom), the width at the image's ratio
// w : h, each to the zoom's digits less the guard, at least fewestdigits. The zoom may lie far
// beyond a double's range, so its decimal exponent is taken apart from its mantissa.
bool spanOfZoom(const std::string& zoom, int w, int h, std::string span[2], std::string& error)
{
    const size_t e = zoom.find_first_of("eE");
    const std::string mantissa = zoom.substr(0, e);
    long exponent = 0;
    if (e != std::string::npos) {
        const std::string digits = zoom.substr(e + 1);
        const Decimal::Read r = Decimal::readWhole(digits, -maxexponent, maxexponent, exponent);
        if (r == Decimal::Read::outofrange) {
            error = "the zoom " + Decimal::quoted(zoom) +
                    (digits[0] == '-' ? " shows more than a double's range"
                                      : " lies beyond the depths this program reaches");
            return false;
        }
        if (r != Decimal::Read::ok) {
            error = "the zoom " + Decimal::quoted(zoom) + " is not a number";
            return false;
        }
    }
    const size_t n = std::max(fewestdigits, significant(mantissa) > zoomguard
                                                ? significant(mantissa) - zoomguard
                                                : size_t(0));
    const long bits = bitsFor(std::max(n, significant(mantissa)));
    MpfrNumber m(bits);
    const Decimal::Read r = Decimal::read(mantissa, m);
    if (r != Decimal::Read::ok) {
        error = "the zoom: " + Decimal::describe(r, zoom);
        return false;
    }
    if (mpfr_cmp_ui(m, 0) <= 0) {
        error = "the zoom " + Decimal::quoted(zoom) + " is not positive";
        return false;
    }
    MpfrNumber scale(bits), height(bits);
    mpfr_ui_pow_ui(scale, 10, (unsigned long)std::labs(exponent), MpfrNumber::nearest);
    mpfr_ui_div(height, heightatzoom1, m, MpfrNumber::nearest);
    if (exponent >= 0)
        mpfr_div(height, height, scale, MpfrNumber::nearest);
    else
        mpfr_mul(height, height, scale, MpfrNumber::nearest);
    MpfrNumber largest(53);
    mpfr_set_d(largest, DBL_MAX, MpfrNumber::nearest);
    if (mpfr_greater_p(height, largest)) {
        error = "the zoom " + Decimal::quoted(zoom) + " shows more than a double's range";
        return false;
    }
    if (mpfr_get_exp(height) <= PreciseView::minpixelexponent) {
        error = "the zoom " + Decimal::quoted(zoom) + " lies beyond the depths this program "
                "reaches";
        return false;
    }
    MpfrNumber width(bits);
    mpfr_mul_ui(width, height, (unsigned long)w, MpfrNumber::nearest);
    mpfr_div_ui(width, width, (unsigned long)h, MpfrNumber::nearest);
    span[0] = Decimal::digits(width, n);
    span[1] = Decimal::digits(height, n);
    return true;
}

// The zoom that shows a plane height: 4 / height, to the height's digits and the guard.
bool zoomOfSpan(const std::string& height, std::string& zoom, std::string& error)
{
    if (!checkPositive(height, "the span's height", error))
        return false;
    const size_t n = std::max(fewestdigits, significant(height)) + zoomguard;
    MpfrNumber h(bitsFor(n));
    Decimal::read(height, h);
    MpfrNumber z(bitsFor(n));
    mpfr_ui_div(z, heightatzoom1, h, MpfrNumber::nearest);
    zoom = padded(Decimal::digits(z, n), n);
    return true;
}

// The iteration count of a file, clamped to the range this program draws with a warning.
bool readIterations(const std::string& text, Place& place, std::string& error)
{
    long v = 0;
    Decimal::Read r = Decimal::readWhole(text, 0, LONG_MAX, v);
    if (r == Decimal::Read::outofrange && !text.empty() && text[0] != '-') {
        v = LONG_MAX;
        r = Decimal::Read::ok;
    }
    if (r != Decimal::Read::ok) {
        error = "the iteration count " + Decimal::quoted(text) + " is not a whole number of "
                "0 or more";
        return false;
    }
    const long clamped = std::min(std::max(v, fewestiterations), mostiterations);
    if (clamped != v)
        place.warnings.push_back("the iteration count " + Decimal::quoted(text) +
                                 " is outside " + std::to_string(fewestiterations) + " to " +
                                 std::to_string(mostiterations) + ": " +
                                 std::to_string(clamped) + " is taken");
    place.iterations = clamped;
    return true;
}

bool readSide(const std::string& text, const std::string& what, int& out, std::string& error)
{
    long v = 0;
    const Decimal::Read r = Decimal::readWhole(text, 1, maxside, v);
    if (r != Decimal::Read::ok) {
        error = what + ": " + Decimal::describeWhole(r, text, 1, maxside);
        return false;
    }
    out = (int)v;
    return true;
}

void warnOnce(std::set<std::string>& warned, Place& place, const std::string& key)
{
    if (warned.insert(key).second)
        place.warnings.push_back(key.substr(0, Record::maxkey) + " is not used and left out");
}

// The first line that is not blank, nor a comment beginning with one of comments.
std::string firstLine(const std::string& text, const char* comments)
{
    for (size_t start = 0; start < text.size() && start < Record::maxbytes;) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = trimmed(text.substr(start, std::min(end - start, maxline)));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (!line.empty() && std::string(comments).find(line[0]) == std::string::npos)
            return line;
    }
    return "";
}

bool kfKey(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalnum((unsigned char)line[i]))
            return false;
    return true;
}

// Kalles Fraktaler: "Key: value" lines.
bool readKf(const std::vector<std::string>& lines, Place& place, std::string& error)
{
    std::map<std::string, std::string> known = {{"Re", ""}, {"Im", ""}, {"Zoom", ""},
                                                {"Iterations", ""}, {"FractalType", ""},
                                                {"Power", ""}};
    std::set<std::string> seen, warned;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trimmed(lines[i]);
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(i + 1);
        if (!kfKey(line)) {
            error = where + " is not of the form Key: value";
            return false;
        }
        const size_t colon = line.find(':');
        const std::string key = line.substr(0, colon);
        if (!seen.insert(key).second) {
            error = where + " gives " + key + " a second time";
            return false;
        }
        auto k = known.find(key);
        if (k == known.end())
            warnOnce(warned, place, key);
        else
            k->second = trimmed(line.substr(colon + 1));
    }
    for (const char* key : {"Re", "Im", "Zoom"})
        if (known[key].empty()) {
            error = std::string("the file has no ") + key + ": line";
            return false;
        }
    long type = 0;
    if (!known["FractalType"].empty() &&
        (Decimal::readWhole(known["FractalType"], 0, 0, type) != Decimal::Read::ok)) {
        error = "FractalType " + Decimal::quoted(known["FractalType"]) +
                " is not the Mandelbrot set (FractalType 0)";
        return false;
    }
    long power = 2;
    if (!known["Power"].empty() &&
        Decimal::readWhole(known["Power"], 2, 2, power) != Decimal::Read::ok) {
        error = "Power " + Decimal::quoted(known["Power"]) +
                " is not the Mandelbrot set's (Power 2)";
        return false;
    }
    place.centre[0] = known["Re"];
    place.centre[1] = known["Im"];
    if (!checkNumber(place.centre[0], "Re", error) || !checkNumber(place.centre[1], "Im", error))
        return false;
    if (!spanOfZoom(known["Zoom"], kfwidth, kfheight, place.span, error))
        return false;
    return known["Iterations"].empty() || readIterations(known["Iterations"], place, error);
}

// A TOML string or bare value of one line, the rest of the line empty or a comment; a string
// of three quotes may go on over the next lines, each ending in a backslash that joins them.
bool tomlValue(const std::vector<std::string>& lines, size_t& i, std::string value,
               std::string& out, std::string& error)
{
    auto rest = [&](const std::string& after) {
        const std::string r = trimmed(after);
        return r.empty() || r[0] == '#';
    };
    if (value.compare(0, 3, "\"\"\"") == 0) {
        std::string text = value.substr(3);
        out.clear();
        for (;;) {
            const size_t close = text.find("\"\"\"");
            if (close != std::string::npos) {
                out += text.substr(0, close);
                if (!rest(text.substr(close + 3)))
                    break;
                if (out.find_first_of("\\\"") != std::string::npos)
                    break;
                out = trimmed(out);
                return true;
            }
            std::string part = trimmed(text);
            if (part.empty() || part.back() != '\\' || i + 1 >= lines.size()) {
                error = "line " + std::to_string(i + 1) + ": a string of three quotes must "
                        "close, each of its lines ending in a backslash";
                return false;
            }
            part.pop_back();
            out += part;
            if (out.size() > maxline) {
                error = "line " + std::to_string(i + 1) + ": the string is longer than " +
                        std::to_string(maxline) + " characters";
                return false;
            }
            // TOML drops the whitespace that begins a line after a joining backslash.
            text = lines[++i];
            text.erase(0, std::min(text.size(), text.find_first_not_of(" \t")));
        }
        error = "line " + std::to_string(i + 1) + " is not a plain string";
        return false;
    }
    if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
        const size_t close = value.find(value[0], 1);
        if (close == std::string::npos || !rest(value.substr(close + 1)) ||
            value.substr(1, close - 1).find('\\') != std::string::npos) {
            error = "line " + std::to_string(i + 1) + " is not a plain string";
            return false;
        }
        out = value.substr(1, close - 1);
        return true;
    }
    out = trimmed(value.substr(0, value.find('#')));
    if (out.empty()) {
        error = "line " + std::to_string(i + 1) + " has no value";
        return false;
    }
    return true;
}

bool tomlKeyChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '.';
}

// fraktaler-3: TOML tables and keys, the keys of its place read, the others warned about.
bool readF3(const std::vector<std::string>& lines, Place& place, std::string& error)
{
    std::map<std::string, std::string> values;
    std::string table;
    int formulas = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trimmed(lines[i]);
        const std::string where = "line " + std::to_string(i + 1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const bool array = line.compare(0, 2, "[[") == 0;
            const size_t open = array ? 2 : 1;
            const size_t close = line.find(array ? "]]" : "]");
            const std::string name =
                close == std::string::npos ? "" : trimmed(line.substr(open, close - open));
            const std::string after =
                close == std::string::npos ? "" : trimmed(line.substr(close + open));
            if (name.empty() || !std::all_of(name.begin(), name.end(), tomlKeyChar) ||
                (!after.empty() && after[0] != '#')) {
                error = where + " is not a table's name in brackets";
                return false;
            }
            if (array && name == "formula" && ++formulas > 1) {
                error = "a hybrid of more than one formula is not the Mandelbrot set";
                return false;
            }
            table = name + ".";
            continue;
        }
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        if (key.empty() || key.size() > Record::maxkey ||
            !std::all_of(key.begin(), key.end(), tomlKeyChar)) {
            error = where + " is not of the form key = value";
            return false;
        }
        std::string value;
        if (!tomlValue(lines, i, trimmed(line.substr(equals + 1)), value, error))
            return false;
        const std::string full = table + key;
        if (!values.emplace(full, value).second) {
            error = where + " gives " + full + " a second time";
            return false;
        }
    }
    std::set<std::string> warned;
    std::string real = "0", imag = "0", zoom = "1";
    std::string iterationText;
    int w = 0, h = 0;
    for (const auto& [key, value] : values) {
        if (key == "location.real")
            real = value;
        else if (key == "location.imag")
            imag = value;
        else if (key == "location.zoom")
            zoom = value;
        else if (key == "bailout.iterations")
            iterationText = value;
        else if (key == "bailout.maximum_reference_iterations")
            ;  // this program's reference orbit always runs as far as the pixels do
        else if (key == "image.width") {
            if (!readSide(value, "image.width", w, error))
                return false;
        } else if (key == "image.height") {
            if (!readSide(value, "image.height", h, error))
                return false;
        } else if (key == "formula.power") {
            if (value != "2") {
                error = "the formula of power " + Decimal::quoted(value) +
                        " is not the Mandelbrot set (power 2)";
                return false;
            }
        } else if (key == "formula.abs_x" || key == "formula.abs_y" || key == "formula.neg_x" ||
                   key == "formula.neg_y") {
            if (value != "false") {
                error = "the formula with " + key.substr(8) + " = " + Decimal::quoted(value) +
                        " is not the Mandelbrot set";
                return false;
            }
        } else if (key.compare(0, 8, "formula.") == 0) {
            error = "the formula's " + key.substr(8) + " is not one of the Mandelbrot set's";
            return false;
        } else {
            warnOnce(warned, place, key);
        }
    }
    if (!checkNumber(real, "location.real", error) || !checkNumber(imag, "location.imag", error))
        return false;
    // A side left out is at its default; the size is the file's once it gives either side.
    const bool sized = w || h;
    w = w ? w : f3width;
    h = h ? h : f3height;
    if (!spanOfZoom(zoom, w, h, place.span, error))
        return false;
    place.centre[0] = real;
    place.centre[1] = imag;
    place.width = sized ? w : 0;
    place.height = sized ? h : 0;
    if (iterationText.empty()) {
        place.iterations = f3iterations;
        return true;
    }
    return readIterations(iterationText, place, error);
}

struct Command {
    std::string name;
    std::vector<std::string> arguments;
    int line;
};

// XaoS: commands in parentheses, each its name and plain arguments; ';' begins a comment.
bool xaosCommands(const std::string& text, std::vector<Command>& commands, std::string& error)
{
    int line = 1;
    size_t i = 0;
    auto skip = [&]() {
        while (i < text.size()) {
            if (text[i] == ';') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
            } else if (text[i] == '\n') {
                ++line;
                ++i;
            } else if (blank(text[i]) || text[i] == '\r') {
                ++i;
            } else {
                return;
            }
        }
    };
    auto token = [&]() {
        std::string t;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? text.size() : close + 1;
            t = text.substr(i, end - i);
            line += (int)std::count(t.begin(), t.end(), '\n');
            i = end;
            return t;
        }
        while (i < text.size() && !blank(text[i]) && text[i] != '\n' && text[i] != '\r' &&
               text[i] != '(' && text[i] != ')' && text[i] != ';')
            t += text[i++];
        return t;
    };
    for (skip(); i < text.size(); skip()) {
        const std::string where = "line " + std::to_string(line);
        if (text[i] != '(') {
            error = where + " holds something other than a command in parentheses";
            return false;
        }
        ++i;
        skip();
        Command c{token(), {}, line};
        if (c.name.empty()) {
            error = where + " holds a command without a name";
            return false;
        }
        for (skip(); i < text.size() && text[i] != ')'; skip()) {
            if (text[i] == '(' || c.arguments.size() == maxarguments) {
                error = where + ": (" + Decimal::quoted(c.name) +
                        " ...) is not a command with plain arguments";
                return false;
            }
            c.arguments.push_back(token());
        }
        if (i == text.size()) {
            error = where + ": (" + c.name.substr(0, 40) + " ...) does not close";
            return false;
        }
        ++i;
        commands.push_back(c);
    }
    return true;
}

bool readXaos(const std::string& text, Place& place, std::string& error)
{
    std::vector<std::string> lines;
    if (!splitLines(text, lines, error))
        return false;
    std::vector<Command> commands;
    if (!xaosCommands(text, commands, error))
        return false;
    std::set<std::string> warned;
    bool view = false;
    for (const Command& c : commands) {
        const std::string where = "line " + std::to_string(c.line);
        if (c.name == "view") {
            if (view) {
                error = where + ": a second view: an animation, not one place";
                return false;
            }
            view = true;
            if (c.arguments.size() != 4) {
                error = where + ": (view ...) takes four numbers, the centre and the ranges";
                return false;
            }
            if (!checkNumber(c.arguments[0], where + ": the centre", error) ||
                !checkNumber(c.arguments[1], where + ": the centre", error) ||
                !checkPositive(c.arguments[2], where + ": the width", error) ||
                !checkPositive(c.arguments[3], where + ": the height", error))
                return false;
            for (int k = 0; k < 2; ++k) {
                place.centre[k] = c.arguments[k];
                place.span[k] = c.arguments[2 + k];
            }
        } else if (c.name == "formula") {
            if (c.arguments.size() != 1 || c.arguments[0] != "'mandel") {
                error = where + ": the formula " +
                        Decimal::quoted(c.arguments.empty() ? "" : c.arguments[0]) +
                        " is not the Mandelbrot set ('mandel)";
                return false;
            }
        } else if (c.name == "maxiter") {
            if (c.arguments.size() != 1) {
                error = where + ": (maxiter ...) takes one number";
                return false;
            }
            if (!readIterations(c.arguments[0], place, error))
                return false;
        } else if (c.name != "initstate") {
            // (initstate) only resets XaoS to its defaults, the Mandelbrot set among them.
            warnOnce(warned, place, "(" + c.name.substr(0, 40) + ")");
        }
    }
    if (!view) {
        error = "the file has no (view ...)";
        return false;
    }
    return true;
}

// XaoS holds its view in doubles: each number within a double's digits and range, and a span
// wide enough beside its centre that the doubles across it differ.
bool doubleHolds(const Place& place, std::string& error)
{
    double v[4];
    const std::string* texts[4] = {&place.centre[0], &place.centre[1], &place.span[0],
                                   &place.span[1]};
    for (int k = 0; k < 4; ++k) {
        const Decimal::Read r = Decimal::read(*texts[k], v[k]);
        if (r != Decimal::Read::ok || significant(*texts[k]) > xaosdigits) {
            error = "XaoS holds its view in doubles, and " + Decimal::quoted(*texts[k]) +
                    " needs more than a double";
            return false;
        }
    }
    for (int k = 0; k < 2; ++k)
        if (!(v[2 + k] > 0) || v[2 + k] < std::fabs(v[k]) * DBL_EPSILON * leastdoublesteps ||
            v[2 + k] < DBL_MIN * leastdoublesteps) {
            error = "XaoS holds its view in doubles, and a span of " +
                    Decimal::quoted(*texts[2 + k]) + " is too narrow for them";
            return false;
        }
    return true;
}

bool checkPlace(const Place& place, bool bothSpans, std::string& error)
{
    if (place.picture != "mandelbrot") {
        error = "only the Mandelbrot set has a place in these formats, not " +
                Decimal::quoted(place.picture);
        return false;
    }
    if (!checkNumber(place.centre[0], "the centre", error) ||
        !checkNumber(place.centre[1], "the centre", error) ||
        !checkPositive(place.span[1], "the span's height", error) ||
        (bothSpans && !checkPositive(place.span[0], "the span's width", error)))
        return false;
    if (place.iterations != 0 &&
        (place.iterations < fewestiterations || place.iterations > mostiterations)) {
        error = "the iteration count " + std::to_string(place.iterations) + " is outside " +
                std::to_string(fewestiterations) + " to " + std::to_string(mostiterations);
        return false;
    }
    if (place.width < 0 || place.width > maxside || place.height < 0 || place.height > maxside) {
        error = "the image size is outside 0 to " + std::to_string(maxside);
        return false;
    }
    return true;
}

}  // namespace

const char* name(Format format)
{
    switch (format) {
    case Format::kallesFraktaler: return "Kalles Fraktaler";
    case Format::fraktaler3: return "fraktaler-3";
    default: return "XaoS";
    }
}

bool recognise(const std::string& text, Format& format)
{
    const std::string xaos = firstLine(text, ";");
    if (!xaos.empty() && xaos[0] == '(') {
        format = Format::xaos;
        return true;
    }
    const std::string first = firstLine(text, "#");
    if (kfKey(first)) {
        format = Format::kallesFraktaler;
        return true;
    }
    // A table in brackets or a dotted key: this program's own records have neither.
    const size_t equals = first.find('=');
    if ((!first.empty() && first[0] == '[') ||
        (equals != std::string::npos && first.substr(0, equals).find('.') != std::string::npos)) {
        format = Format::fraktaler3;
        return true;
    }
    return false;
}

bool read(const std::string& text, Format& format, Place& out, std::string& error)
{
    Format f;
    if (!recognise(text, f)) {
        error = "the file is not a place of Kalles Fraktaler, fraktaler-3 or XaoS";
        return false;
    }
    Place place;
    std::string why;
    std::vector<std::string> lines;
    bool ok = false;
    if (f == Format::xaos)
        ok = readXaos(text, place, why);
    else if (splitLines(text, lines, why))
        ok = f == Format::kallesFraktaler ? readKf(lines, place, why) : readF3(lines, place, why);
    if (!ok) {
        error = std::string(name(f)) + " place: " + why;
        return false;
    }
    format = f;
    out = place;
    return true;
}

bool write(const Place& place, Format format, std::string& out, std::string& error)
{
    std::string why;
    std::string text;
    const bool xaos = format == Format::xaos;
    bool ok = checkPlace(place, xaos, why);
    std::string zoom;
    if (ok && !xaos)
        ok = zoomOfSpan(place.span[1], zoom, why);
    if (ok && xaos)
        ok = doubleHolds(place, why);
    if (!ok) {
        error = std::string("cannot write a ") + name(format) + " place: " + why;
        return false;
    }
    const std::string iterations = std::to_string(place.iterations);
    switch (format) {
    case Format::kallesFraktaler:
        // KF is a Windows program; its own files end their lines in CR LF.
        text = "Re: " + place.centre[0] + "\r\nIm: " + place.centre[1] + "\r\nZoom: " + zoom +
               "\r\n";
        if (place.iterations > 0)
            text += "Iterations: " + iterations + "\r\n";
        text += "FractalType: 0\r\nPower: 2\r\n";
        break;
    case Format::fraktaler3:
        text = "[location]\nreal = \"" + place.centre[0] + "\"\nimag = \"" + place.centre[1] +
               "\"\nzoom = \"" + zoom + "\"\n";
        // The reference orbit is to run as long as the pixels, as fraktaler-3 advises.
        if (place.iterations > 0)
            text += "[bailout]\niterations = " + iterations +
                    "\nmaximum_reference_iterations = " + iterations + "\n";
        if (place.width > 0 && place.height > 0)
            text += "[image]\nwidth = " + std::to_string(place.width) +
                    "\nheight = " + std::to_string(place.height) + "\n";
        text += "[[formula]]\npower = 2\n";
        break;
    default:
        text = ";Position file of a place in the Mandelbrot set\n(initstate)\n(formula 'mandel)\n"
               "(view " + place.centre[0] + " " + place.centre[1] + " " + place.span[0] + " " +
               place.span[1] + ")\n";
        if (place.iterations > 0)
            text += "(maxiter " + iterations + ")\n";
        break;
    }
    out = text;
    return true;
}

}  // namespace ExplorerPlaces
