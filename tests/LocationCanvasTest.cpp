// Places kept through the model: the canvas zoomed toward c = i to 1e-20, 1e-100 and 1e-300,
// Save PNG's file, the command line's render of its record, and the canvas opened at it again.
#include "ui/PngExport.h"
#include "cli/CommandLine.h"
#include "viewer/FractalCanvas.h"
#include "places/LocationFile.h"
#include "cli/RenderCommand.h"

#include "TestFolder.h"
#include "TestPng.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const int side = 160, high = 120;

// The pixel of the view where the plane point (px, py) lies.
void floorPixelOf(const PreciseView& v, double px, double py, int& x, int& y)
{
    mpfr_t t;
    mpfr_init2(t, v.precision() + 64);
    mpfr_d_sub(t, px, v.x1(), MPFR_RNDN);
    x = (int)std::floor(mpfr_get_d(t, MPFR_RNDN) * v.xscale());
    mpfr_sub_d(t, v.y2(), py, MPFR_RNDN);
    y = (int)std::floor(mpfr_get_d(t, MPFR_RNDN) * v.yscale());
    mpfr_clear(t);
}

// The record's key's value, empty without it.
std::string valueOf(const std::string& record, const std::string& key)
{
    size_t at = record.find("\n" + key + " = ");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    return record.substr(at, record.find('\n', at) - at);
}

class LocationCanvas : public testing::Test {
protected:
    TestSeams seams;
    LocationCanvas()
    {
        testing::internal::CaptureStdout();
        canvas.resize(side, high);
        testing::internal::GetCapturedStdout();
    }
    // A 2 x 2 band about c = i: 80 times narrower.
    void bandTowardI()
    {
        int x, y;
        floorPixelOf(canvas.preciseview, 0, 1, x, y);
        canvas.zoomIn(x - 1, y - 1, x + 1, y + 1);
    }
    double width() const { return canvas.screen.surface->w / canvas.screen.xscale; }

    PumpSwap never{seams, seams.countingPump(), Interrupter::defaultinterval};
    FractalCanvas canvas{&seams.interrupter};
};

}  // namespace

TEST_F(LocationCanvas, DeepPlaceSavedRendersAndReopensToThePixelAndTheBit)
{
    Folder folder;
    const std::string saved = folder.file("saved.png"), again = folder.file("again.png");
    for (double depth : {1e-20, 1e-100, 1e-300}) {
        SCOPED_TRACE(testing::Message() << "width below " << depth);
        while (width() > depth)
            bandTowardI();
        ASSERT_FALSE(canvas.preciseview.doubleSuffices());
        testing::internal::CaptureStderr();
        ASSERT_EQ(PngExport::render(canvas, side, saved.c_str()), SaveResult::written);
        testing::internal::GetCapturedStderr();

        // The record holds the view at its precision: its corners read back at that precision
        // are those the export drew.
        std::string record, why;
        ASSERT_TRUE(LocationFile::readText(saved, record, why)) << why;
        const long bits = atol(valueOf(record, "precision").c_str());
        EXPECT_GE(bits, PreciseView::deepbits) << record;
        PreciseView exported = canvas.preciseViewAt(side, high, true);
        EXPECT_EQ(bits, exported.precision());

        // The command line draws the file's place again, byte for byte.
        const char* argv[] = {"fractal-viewer", "--render", again.c_str(), "--location",
                              saved.c_str()};
        CommandLine c = parseCommandLine(5, argv);
        ASSERT_EQ(c.action, CommandLine::Action::render) << c.error;
        EXPECT_TRUE(c.warnings.empty()) << c.warnings[0];
        EXPECT_EQ(c.request.place.drawing.width, side);
        EXPECT_EQ(c.request.place.drawing.height, high);
        ASSERT_EQ(runRender(c.request, stderr), renderwritten);
        DecodedPng a = decodePng(saved), b = decodePng(again);
        ASSERT_EQ(a.problem, "");
        ASSERT_EQ(b.problem, "");
        EXPECT_TRUE(a.pixels == b.pixels) << "the render differs from the saved file";

        // Opened at the file, the canvas holds the export's view to the bit and shows its pixels.
        PreciseView before = canvas.preciseview;
        canvas.setPicture(canvas.pictures.mandelbrot);
        Place::Drawing d;
        ASSERT_TRUE(Place::forWindow(c.record, true, canvas.pictures.mandelbrot, side, high, d,
                                     why))
            << why;
        canvas.showPlace(canvas.pictures.mandelbrot, d);
        const PreciseView& shown = canvas.preciseview;
        EXPECT_EQ(shown.precision(), exported.precision());
        EXPECT_TRUE(mpfr_equal_p(shown.x1(), exported.x1()));
        EXPECT_TRUE(mpfr_equal_p(shown.y1(), exported.y1()));
        EXPECT_TRUE(mpfr_equal_p(shown.x2(), exported.x2()));
        EXPECT_TRUE(mpfr_equal_p(shown.y2(), exported.y2()));
        long differing = 0;
        for (int y = 0; y < high; ++y)
            for (int x = 0; x < side; ++x)
                differing += (rgbaAt(canvas.screen.surface, x, y) | 0xFF) != a.rgba(x, y);
        EXPECT_EQ(differing, 0) << "the reopened canvas shows another picture";
        // On from where the zoom was.
        Place::Drawing back;
        back.precise = before;
        canvas.showPlace(canvas.pictures.mandelbrot, back);
    }
}

// Each picture with parameters of its own, on a view after a zoom: Save PNG's record names the
// picture and every parameter, and the command line's render of it has the file's pixels.
TEST_F(LocationCanvas, EveryPicturesRecordDrawsItsFileAgain)
{
    Folder folder;
    const std::string saved = folder.file("saved.png"), again = folder.file("again.png");
    PictureSet& set = canvas.pictures;
    for (int i = 0; i < PictureSet::count; ++i) {
        const PictureKind& kind = set.kinds[i];
        SCOPED_TRACE(kind.name);
        // A value off each default, within its range: the highest whole number that draws in
        // time, a choice's last name, a real a little off.
        for (const Parameter& row : kind.parameters) {
            double v = row.get(set[i]);
            if (row.kind == ParameterKind::choice)
                v = (double)row.choices(set[i]).size() - 1;
            else if (row.kind == ParameterKind::real)
                v = v * 0.97 + 0.01;
            else
                v = std::min(row.highest, std::max(row.lowest, v > 1000 ? v / 10 : v - 1));
            row.set(set[i], v);
        }
        canvas.setPicture(set[i]);
        canvas.zoomIn(30, 20, 130, 95);
        testing::internal::CaptureStderr();
        ASSERT_EQ(PngExport::render(canvas, side, saved.c_str()), SaveResult::written);
        testing::internal::GetCapturedStderr();
        std::string record, why;
        ASSERT_TRUE(LocationFile::readText(saved, record, why)) << why;
        EXPECT_EQ(valueOf(record, "picture"), kind.name);
        for (const Parameter& row : kind.parameters)
            EXPECT_EQ(valueOf(record, row.name), row.format(set[i], row.get(set[i]))) << row.name;

        const char* argv[] = {"fractal-viewer", "--render", again.c_str(), "--location",
                              saved.c_str()};
        CommandLine c = parseCommandLine(5, argv);
        ASSERT_EQ(c.action, CommandLine::Action::render) << c.error;
        EXPECT_TRUE(c.warnings.empty()) << c.warnings[0];
        for (const Parameter& row : kind.parameters)
            EXPECT_EQ(c.request.place.parameters.at(row.name), row.get(set[i])) << row.name;
        ASSERT_EQ(runRender(c.request, stderr), renderwritten);
        DecodedPng a = decodePng(saved), b = decodePng(again);
        ASSERT_EQ(b.problem, "");
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        EXPECT_TRUE(a.pixels == b.pixels) << "the render differs from the saved file";
    }
}
