// The cost of a location record: reading its text and working out its view's corners at the
// view's precision, finding it in a PNG file, and writing it, at a shallow and at deep views.
#include "canvas/PngChunks.h"
#include "canvas/PngStream.h"
#include "canvas/ViewText.h"
#include "places/Location.h"

#include <benchmark/benchmark.h>
#include <mpfr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const LocationSchema& schema()
{
    static const LocationSchema s = {{{"mandelbrot", {"scheme", "gradient", "norm"}},
                                      {"feigenbaum", {}},
                                      {"mira", {"a", "b", "iterations", "offset"}},
                                      {"hfractal", {"order"}},
                                      {"pythagoras", {"order"}},
                                      {"sierpinski", {"order"}}}};
    return s;
}

// A 4:3 view of the given width about a point of the boundary near i, at p bits.
Location deepPlace(double width, long p)
{
    mpfr_t c[4];
    for (mpfr_t& v : c)
        mpfr_init2(v, p);
    const char* cx = "-0.10109636384562216103";
    const char* cy = "0.95628651080914150468";
    mpfr_set_str(c[0], cx, 10, MPFR_RNDN);
    mpfr_set_str(c[2], cx, 10, MPFR_RNDN);
    mpfr_set_str(c[1], cy, 10, MPFR_RNDN);
    mpfr_set_str(c[3], cy, 10, MPFR_RNDN);
    mpfr_sub_d(c[0], c[0], width / 2, MPFR_RNDN);
    mpfr_add_d(c[2], c[2], width / 2, MPFR_RNDN);
    mpfr_sub_d(c[1], c[1], width * 0.375, MPFR_RNDN);
    mpfr_add_d(c[3], c[3], width * 0.375, MPFR_RNDN);
    ViewText::Texts t = ViewText::describe(c[0], c[1], c[2], c[3]);
    for (mpfr_t& v : c)
        mpfr_clear(v);
    Location place;
    place.program = "fractal-viewer 1.0.0";
    place.picture = "mandelbrot";
    place.parameters = {{"scheme", "Test Gradient"}, {"gradient", "5000"}, {"norm", "1000"}};
    place.width = 800;
    place.height = 600;
    place.precision = p;
    for (int i = 0; i < 2; ++i) {
        place.centre[i] = t.centre[i];
        place.span[i] = t.span[i];
    }
    for (int i = 0; i < 4; ++i)
        place.corners[i] = t.corners[i];
    return place;
}

// Reading the record and working out the corners from it, as a render from it does.
bool readPlace(const std::string& text)
{
    Location place;
    std::vector<std::string> warnings;
    std::string error;
    if (!LocationRecord::read(text, schema(), place, warnings, error))
        return false;
    mpfr_t c[4];
    for (mpfr_t& v : c)
        mpfr_init2(v, 53);
    mpfr_ptr out[4] = {c[0], c[1], c[2], c[3]};
    bool ok = ViewText::corners(place.centre, place.span, place.precision, out, error);
    for (mpfr_t& v : c)
        mpfr_clear(v);
    return ok;
}

void readRecord(benchmark::State& state, double width, long p)
{
    const std::string text = LocationRecord::write(deepPlace(width, p));
    for (auto _ : state)
        if (!readPlace(text))
            state.SkipWithError("the record was refused");
    state.counters["bytes"] = (double)text.size();
}

void writeRecord(benchmark::State& state, double width, long p)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LocationRecord::write(deepPlace(width, p)));
}

// The chunk walk of an 800 x 600 file with the record, to the end of the file.
void findInPng(benchmark::State& state)
{
    const int w = 800, h = 600;
    const std::string text = LocationRecord::write(deepPlace(1e-300, 1035));
    std::vector<unsigned char> rows((size_t)w * h * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = (unsigned char)((i * 2654435761u) >> 13);
    std::string name =
        (std::filesystem::temp_directory_path() / "fractal-bench-location-XXXXXX").string();
    char* path = &name[0];
    int fd = mkstemp(path);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) {
        state.SkipWithError("no temporary file");
        return;
    }
    PngStream png;
    png.setTextChunks({{LocationRecord::keyword, text}});
    bool written = png.open(file, w, h, 1) == SaveResult::written &&
                   png.write(rows.data(), h) == SaveResult::written &&
                   png.finish() == SaveResult::written;
    fclose(file);
    if (!written) {
        state.SkipWithError("the file was not written");
        unlink(path);
        return;
    }
    for (auto _ : state) {
        FILE* f = fopen(path, "rb");
        fseek(f, 0, SEEK_END);
        long long size = ftell(f);
        rewind(f);
        std::string found;
        if (PngChunks::findText(f, size, LocationRecord::keyword, 65536, found) !=
                PngChunks::Result::found ||
            !readPlace(found))
            state.SkipWithError("the record was not found");
        fclose(f);
        state.counters["file_kB"] = size / 1e3;
    }
    unlink(path);
}

struct Registration {
    Registration()
    {
        struct Depth {
            const char* name;
            double width;
            long bits;
        } depths[] = {{"shallow", 3.5, 53}, {"1e-100", 1e-100, 370}, {"1e-300", 1e-300, 1035}};
        for (const Depth& d : depths) {
            benchmark::RegisterBenchmark((std::string("Location/read/") + d.name).c_str(),
                                         readRecord, d.width, d.bits)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((std::string("Location/write/") + d.name).c_str(),
                                         writeRecord, d.width, d.bits)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark("Location/png800x600", findInPng)
            ->Unit(benchmark::kMicrosecond);
    }
} registration;

}  // namespace
