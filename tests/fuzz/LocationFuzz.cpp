// Any bytes as a location record, as a PNG file that may carry one and as another explorer's
// place: the readers must refuse or take them without a crash, a leak, a hang or memory that
// grows with a number in them.
#include "canvas/PngChunks.h"
#include "canvas/ViewText.h"
#include "places/ExplorerPlaces.h"
#include "places/Location.h"

#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const LocationSchema& sixPictures()
{
    static const LocationSchema schema = {{{"mandelbrot", {"scheme", "gradient", "norm"}},
                                           {"feigenbaum", {}},
                                           {"mira", {"a", "b", "iterations", "offset"}},
                                           {"hfractal", {"order"}},
                                           {"pythagoras", {"order"}},
                                           {"sierpinski", {"order"}}}};
    return schema;
}

void readRecord(const std::string& text)
{
    Location place;
    std::vector<std::string> warnings;
    std::string error;
    if (!LocationRecord::read(text, sixPictures(), place, warnings, error))
        return;
    if (!place.hasCentre() || !place.hasSpan())
        return;
    // The view as the program works it out: at the record's precision, or a deep one.
    std::string span[2] = {place.span[0], place.span[1].empty() ? place.span[0] : place.span[1]};
    mpfr_t c[4];
    for (mpfr_t& v : c)
        mpfr_init2(v, 53);
    mpfr_ptr out[4] = {c[0], c[1], c[2], c[3]};
    ViewText::corners(place.centre, span, place.precision > 0 ? place.precision : 1100, out, error);
    for (mpfr_t& v : c)
        mpfr_clear(v);
}

// A place that reads is written in each format and read again, as a place the program saved.
void readExplorerPlace(const std::string& text)
{
    ExplorerPlaces::Format format;
    ExplorerPlaces::Place place;
    std::string error;
    if (!ExplorerPlaces::read(text, format, place, error))
        return;
    for (ExplorerPlaces::Format f : {ExplorerPlaces::Format::kallesFraktaler,
                                     ExplorerPlaces::Format::fraktaler3,
                                     ExplorerPlaces::Format::xaos}) {
        std::string written;
        ExplorerPlaces::Place back;
        if (ExplorerPlaces::write(place, f, written, error))
            ExplorerPlaces::read(written, format, back, error);
    }
}

void readPng(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    FILE* f = fmemopen((void*)data, size, "rb");
    if (!f)
        return;
    std::string text;
    if (PngChunks::findText(f, (long long)size, LocationRecord::keyword, 65536, text) ==
        PngChunks::Result::found)
        readRecord(text);
    fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    readRecord(text);
    readExplorerPlace(text);
    readPng(data, size);
    return 0;
}
