// Places of the Mandelbrot set as other explorers share them: Kalles Fraktaler's .kfr text,
// fraktaler-3's TOML parameters and XaoS position files, read and written as decimal text of
// any depth.
#ifndef EXPLORERPLACES_H
#define EXPLORERPLACES_H

#include <string>
#include <vector>

namespace ExplorerPlaces {

enum class Format { kallesFraktaler, fraktaler3, xaos };

// The place in this program's terms; every number is decimal text that Decimal's readers take.
struct Place {
    std::string picture = "mandelbrot";
    std::string centre[2];  // re, im
    // The plane's width and height. KF and fraktaler-3 fix the height; the width follows from
    // the image's ratio. XaoS gives a rectangle it keeps in view: an image of another ratio
    // shows more of the plane on one axis.
    std::string span[2];
    long iterations = 0;        // the iteration limit, 16 to 2147483647; 0 when the file has none
    int width = 0, height = 0;  // pixels, 1 to 65535; 0 when the file has none
    std::vector<std::string> warnings;  // one line each, for the keys left out
};

// The format's name in messages: "Kalles Fraktaler", "fraktaler-3", "XaoS".
const char* name(Format format);

// True when text looks like a place of one of the three formats, by its content alone.
bool recognise(const std::string& text, Format& format);

// Reads a place of any of the three formats. False with one line in error for a file of none
// of them, malformed, out of bounds, or of another fractal than the Mandelbrot set; out is
// then unchanged.
bool read(const std::string& text, Format& format, Place& out, std::string& error);

// The place in the format, with the digits that read() takes back to the same centre and span.
// False with one line in error for a place that the format cannot hold (XaoS: a view that a
// double does not hold) or whose numbers are not valid.
bool write(const Place& place, Format format, std::string& out, std::string& error);

}  // namespace ExplorerPlaces

#endif
