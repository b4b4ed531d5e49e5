// The cost of reading another explorer's place: a Kalles Fraktaler .kfr file of a view 1e-10,
// 1e-300 and 1e-1000 high, its centre with the digits that depth needs.
#include "places/ExplorerPlaces.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A .kfr of the given decimal depth: a centre of depth + 20 digits and Zoom 4e<depth>.
std::string kfr(int depth)
{
    std::string digits;
    for (int i = 0; i < depth + 20; ++i)
        digits += (char)('0' + (i * 7 + 3) % 10);
    return "Re: -0.1" + digits + "\r\nIm: 0.9" + digits + "\r\nZoom: 4.0000000000000000E" +
           std::to_string(depth) + "\r\nIterations: 50000\r\nIterDiv: 1.000000\r\n"
           "Colors: 0,0,0,0,255,255,\r\nSmooth: 1\r\nPower: 2\r\nFractalType: 0\r\n";
}

void readKfr(benchmark::State& state)
{
    const std::string text = kfr((int)state.range(0));
    ExplorerPlaces::Format format;
    for (auto _ : state) {
        ExplorerPlaces::Place place;
        std::string error;
        if (!ExplorerPlaces::read(text, format, place, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(place.span[0].data());
    }
}
BENCHMARK(readKfr)->Name("ExplorerPlaces/kfr")->Arg(10)->Arg(300)->Arg(1000)->Unit(
    benchmark::kMicrosecond);

}  // namespace
