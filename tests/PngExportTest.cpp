// The PNG export: its size and report lines, what the file shows, and that no failure loses a
// file or leaves the model changed.
#include "ui/FractalUi.h"
#include "ui/PngExport.h"
#include "canvas/WorkerPool.h"
#include "TestFolder.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <signal.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A PNG file read back through libpng without any transformation.
struct Png {
    bool ok = false;
    unsigned width = 0, height = 0;
    int depth = 0, colortype = -1;
    std::vector<std::vector<unsigned char>> rows;

    explicit Png(const std::string& path)
    {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_read_png(png, info, PNG_TRANSFORM_IDENTITY, NULL);
            width = png_get_image_width(png, info);
            height = png_get_image_height(png, info);
            depth = png_get_bit_depth(png, info);
            colortype = png_get_color_type(png, info);
            png_bytepp r = png_get_rows(png, info);
            size_t rowbytes = png_get_rowbytes(png, info);
            for (unsigned y = 0; y < height; ++y)
                rows.emplace_back(r[y], r[y] + rowbytes);
            ok = true;
        }
        png_destroy_read_struct(&png, &info, NULL);
        fclose(f);
    }
    // The pixel as 0xRRGGBBAA.
    Uint32 rgba(int x, int y) const
    {
        const unsigned char* p = &rows[y][x * 4];
        return ((Uint32)p[0] << 24) | ((Uint32)p[1] << 16) | ((Uint32)p[2] << 8) | p[3];
    }
};

// Output of one call, both streams.
struct Captured {
    std::string out, err;
};

template <typename F>
Captured capture(F f)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct ModelState {
    ViewRect view;
    double xscale, yscale;
    bool keepaspect;
    Picture* picture;
    explicit ModelState(const FractalCanvas& c)
        : view(c.screen.view), xscale(c.screen.xscale), yscale(c.screen.yscale), keepaspect(c.screen.keepaspect),
          picture(c.picture)
    {
    }
};

void expectUnchanged(const ModelState& before, const FractalCanvas& c)
{
    EXPECT_EQ(c.screen.view.x1, before.view.x1);
    EXPECT_EQ(c.screen.view.y1, before.view.y1);
    EXPECT_EQ(c.screen.view.x2, before.view.x2);
    EXPECT_EQ(c.screen.view.y2, before.view.y2);
    EXPECT_EQ(c.screen.xscale, before.xscale);
    EXPECT_EQ(c.screen.yscale, before.yscale);
    EXPECT_EQ(c.screen.keepaspect, before.keepaspect);
    EXPECT_EQ(c.picture, before.picture);
}

// A canvas at its start-up state, its report lines kept out of the test's output.
struct Canvas {
    FractalCanvas* canvas;
    Captured out;  // the report lines of the last render
    explicit Canvas(Interrupter* interrupter = nullptr)
    {
        capture([&] { canvas = new FractalCanvas(interrupter); });
    }
    ~Canvas() { delete canvas; }
    SaveResult render(double width, const std::string& path, std::string* message = 0)
    {
        SaveResult result = SaveResult::written;
        out = capture([&] { result = PngExport::render(*canvas, width, path.c_str(), message); });
        return result;
    }
};

}  // namespace

// On a surface with alpha, what a picture leaves clear is transparent and what it draws is
// opaque, black included. Pixels worked out from the views fitted to 800 x 600.
TEST(PngExportRender, UndrawnPixelsAreTransparentAndDrawnOnesOpaque)
{
    struct Case {
        const char* name;
        Picture* (*pick)(FractalCanvas&);
        int drawnx, drawny;      // a pixel the picture draws
        int undrawnx, undrawny;  // one it leaves clear
    } cases[] = {
        // Column 0 is r = 2.7833..., whose orbit sits on 1 - 1/r = 0.6407: row 215.
        {"Feigenbaum", [](FractalCanvas& c) -> Picture* { return &c.pictures.feigenbaum; }, 0, 215, 0, 500},
        // With drawoffset 0 state 1, (-20.1, -13.4715), is plotted in opaque black.
        {"Mira", [](FractalCanvas& c) -> Picture* { return &c.pictures.mira; }, 249, 401, 0, 0},
        // The first segment runs along row 300 through the centre.
        {"H-fractal", [](FractalCanvas& c) -> Picture* { return &c.pictures.hfractal; }, 400, 300, 10, 10},
        // The trunk's base lies on row 566; its inside is empty.
        {"Pythagoras tree", [](FractalCanvas& c) -> Picture* { return &c.pictures.pythagorastree; },
         400, 566, 400, 500},
        // Just below the apex, inside the topmost small triangle; outside the gasket.
        {"Sierpinski triangle", [](FractalCanvas& c) -> Picture* { return &c.pictures.sierpinski; },
         400, 46, 0, 0},
    };
    Canvas c;
    c.canvas->pictures.mira.drawoffset = 0;
    c.canvas->pictures.mira.iterations = 1000;
    Folder folder;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Picture* p = k.pick(*c.canvas);
        capture([&] { c.canvas->setPicture(*p); });
        std::string path = folder.file("picture.png");
        ASSERT_EQ(c.render(800, path), SaveResult::written);
        Png png(path);
        ASSERT_TRUE(png.ok);
        ASSERT_EQ(png.width, 800u);
        ASSERT_EQ(png.height, 600u);
        EXPECT_EQ(png.rgba(k.drawnx, k.drawny) & 0xFF, 0xFFu);
        EXPECT_EQ(png.rgba(k.undrawnx, k.undrawny), 0u);
        long drawn = 0, odd = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                Uint32 v = png.rgba(x, y);
                if ((v & 0xFF) == 0xFF)
                    ++drawn;
                else if (v != 0)
                    ++odd;
            }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(odd, 0) << "pixels neither transparent black nor opaque";
    }
    // The hole of the largest triangle is drawn in opaque black, not left clear.
    Png gasket(folder.file("picture.png"));
    ASSERT_TRUE(gasket.ok);
    EXPECT_EQ(gasket.rgba(400, 390), 0x000000FFu);
    EXPECT_EQ(gasket.rgba(400, 46), 0xFFFFFFFFu);
}

// The Mandelbrot set gives every pixel a colour; the start-up picture's corner escapes after
// one iterate and the centre, -0.5, never does.
TEST(PngExportRender, MandelbrotIsOpaqueEverywhere)
{
    Canvas c;
    Folder folder;
    std::string path = folder.file("mandelbrot.png");
    ASSERT_EQ(c.render(800, path), SaveResult::written);
    Png png(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 800u);
    ASSERT_EQ(png.height, 600u);
    long transparent = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((png.rgba(x, y) & 0xFF) != 0xFF)
                ++transparent;
    EXPECT_EQ(transparent, 0);
    EXPECT_EQ(png.rgba(0, 0), 0x010101FFu);
    EXPECT_EQ(png.rgba(400, 300), 0x000000FFu);
}

// After a zoom the file shows the zoomed region, fitted to the export's own ratio, exactly as
// the picture draws that view on a surface of that size.
TEST(PngExportRender, ShowsTheZoomedRegion)
{
    TestSeams seams;
    Canvas c;
    capture([&] { c.canvas->zoomIn(100, 100, 300, 250); });
    // The export takes keepaspect from the picture, whatever the canvas holds.
    c.canvas->screen.keepaspect = false;
    ModelState before(*c.canvas);
    Folder folder;
    std::string path = folder.file("zoom.png");
    ASSERT_EQ(c.render(1001, path), SaveResult::written);
    expectUnchanged(before, *c.canvas);

    SDL_Surface* s = makeSurface(1001, 750, 32);
    ASSERT_NE(s, nullptr);
    TestView byhand(seams, s, before.view.x1, before.view.y1, before.view.x2, before.view.y2);
    capture([&] { c.canvas->pictures.mandelbrot.draw(byhand.view); });
    Png png(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 1001u);
    ASSERT_EQ(png.height, 750u);
    int differing = 0;
    for (int y = 0; y < 750; ++y)
        if (memcmp(png.rows[y].data(), (Uint8*)s->pixels + y * s->pitch, 1001 * 4) != 0)
            ++differing;
    EXPECT_EQ(differing, 0) << "rows that differ from the zoomed view drawn by hand";
    SDL_FreeSurface(s);
}

// Sides outside 1 to 65535 pixels cannot be written: refused with a message before any surface
// exists, nothing written, the model untouched.
TEST(PngExportRender, RefusesSizesItCannotMake)
{
    struct Case {
        const char* name;
        double width;
        int screenw, screenh;
    } cases[] = {
        {"zero", 0, 800, 600},
        {"negative", -5, 800, 600},
        {"below one pixel", 0.5, 800, 600},
        {"too wide", 65536, 800, 600},
        {"too high on a tall window", 32768, 100, 200},  // 65536 rows
        {"far beyond an int", 1e300, 800, 600},
        {"not a number", NAN, 800, 600},
    };
    Canvas c;
    Folder folder;
    std::string path = folder.file("refused.png");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (c.canvas->screen.surface->w != k.screenw || c.canvas->screen.surface->h != k.screenh)
            capture([&] { c.canvas->resize(k.screenw, k.screenh); });
        ModelState before(*c.canvas);
        std::string message;
        EXPECT_EQ(c.render(k.width, path, &message), SaveResult::badsize);
        const Captured& out = c.out;
        EXPECT_TRUE(has(out.err, "Couldn't save PNG file \"" + path + "\": ")) << out.err;
        EXPECT_TRUE(has(out.err, "(1 to 65535 pixels a side)")) << out.err;
        EXPECT_EQ(out.err, message + "\n");
        EXPECT_FALSE(has(out.err, "Got SDL software surface")) << out.err;
        EXPECT_TRUE(folder.entries().empty());
        expectUnchanged(before, *c.canvas);
    }
}

TEST(PngExportRender, LargestSizesAreMade)
{
    Canvas c;
    c.canvas->pictures.sierpinski.order = 0;
    capture([&] { c.canvas->setPicture(c.canvas->pictures.sierpinski); });
    Folder folder;
    std::string path = folder.file("narrow.png");
    // 16383 x 1 on a window 16383 times wider than high, and 1 x 1 on a square one.
    capture([&] { c.canvas->resize(16383, 1); });
    EXPECT_EQ(c.render(16383, path), SaveResult::written);
    EXPECT_TRUE(has(c.out.err, "Got SDL software surface: 16383x1x32 - 4\n")) << c.out.err;
    Png png(path);
    EXPECT_EQ(png.width, 16383u);
    EXPECT_EQ(png.height, 1u);
    capture([&] { c.canvas->resize(100, 100); });
    EXPECT_EQ(c.render(1.5, path), SaveResult::written);
    EXPECT_TRUE(has(c.out.err, "Got SDL software surface: 1x1x32 - 4\n")) << c.out.err;
}

// A write that cannot happen is reported with the file's name; an existing file stays as it
// was and no temporary file is left behind.
TEST(PngExportRender, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    Canvas c;
    Folder folder;
    ModelState before(*c.canvas);

    std::string missing = folder.file("missing/picture.png");
    std::string message;
    EXPECT_EQ(c.render(800, missing, &message), SaveResult::notempfile);
    EXPECT_EQ(message, "Couldn't save PNG file \"" + missing +
                           "\": no file can be created in its folder (No such file or directory)");
    EXPECT_EQ(c.out.err, message + "\n");
    EXPECT_TRUE(folder.entries().empty());

    // The encoder fails half-way: files may not grow beyond 4 KiB, far less than the picture.
    std::string old = folder.file("picture.png");
    writeFile(old, "an older picture");
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 4096;
    void (*oldhandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveResult result = c.render(800, old, &message);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldhandler);
    EXPECT_EQ(result, SaveResult::writefailed);
    EXPECT_EQ(message, "Couldn't save PNG file \"" + old +
                           "\": the PNG encoder failed while writing the file (" +
                           strerror(EFBIG) + ")");
    EXPECT_TRUE(has(c.out.err, message + "\n")) << c.out.err;
    EXPECT_EQ(contents(old), "an older picture");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.png"});
    unlink(old.c_str());

    // A folder that cannot be written to; the superuser writes anyway, so it is tried only
    // where the permission holds.
    std::string locked = folder.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    old = locked + "/picture.png";
    writeFile(old, "an older picture");
    chmod(locked.c_str(), 0555);
    if (access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(c.render(800, old), SaveResult::notempfile);
        EXPECT_TRUE(has(c.out.err, "Couldn't save PNG file \"" + old + "\": ")) << c.out.err;
        EXPECT_EQ(contents(old), "an older picture");
        EXPECT_EQ(std::filesystem::directory_iterator(locked)->path().filename(), "picture.png");
    }
    chmod(locked.c_str(), 0755);

    // The name of a folder is refused before anything is made.
    EXPECT_EQ(c.render(800, locked, &message), SaveResult::badname);
    EXPECT_EQ(message, "Couldn't save PNG file \"" + locked + "\": that is the name of a folder");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"locked"});
    expectUnchanged(before, *c.canvas);
}

namespace {
// The real pump, after the events in arriving arrive at the first poll of a drawing, before it
// looks at the queue.
std::function<bool()> arrivingPump(std::vector<int>& arriving)
{
    return [&arriving] {
        for (int type : arriving) {
            SDL_Event e = {};
            e.type = (Uint8)type;
            e.key.keysym.sym = SDLK_a;
            SDL_PushEvent(&e);
        }
        arriving.clear();
        return realPump();
    };
}
}

// A drawing cut short by a key press still ends in a file, with a line that says so; the key
// stays queued for the main loop.
TEST(PngExportRender, InterruptedDrawingWritesThePartialPicture)
{
    TestSeams seams;
    std::vector<int> arriving;
    PumpSwap swap(seams, arrivingPump(arriving), Interrupter::defaultinterval);
    Canvas c(&seams.interrupter);
    drainEvents();
    arriving = {SDL_KEYDOWN};
    Folder folder;
    std::string path = folder.file("partial.png");
    EXPECT_EQ(c.render(800, path), SaveResult::written);
    EXPECT_TRUE(has(c.out.err, "PNG file \"" + path +
                                   "\" holds a partial picture: its drawing was interrupted\n"))
        << c.out.err;
    Png png(path);
    ASSERT_TRUE(png.ok);
    // The key arrives at the first check, which comes before any pixel is computed.
    long drawn = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            drawn += png.rgba(x, y) != 0;
    EXPECT_EQ(drawn, 0) << "pixels other than the clear, transparent one";
    SDL_Event e;
    ASSERT_EQ(SDL_PollEvent(&e), 1);
    EXPECT_EQ(e.type, SDL_KEYDOWN);
    drainEvents();

    // A drawing that runs to its end says nothing of the kind.
    EXPECT_EQ(c.render(800, path), SaveResult::written);
    EXPECT_FALSE(has(c.out.err, "partial")) << c.out.err;
}

// Input that waited in the canvas queue before the export (a click while the file chooser was
// open) waits for the event loop; only what arrives during the drawing cuts it short, and it
// comes behind what waited.
TEST(PngExportRender, OnlyInputArrivingDuringTheDrawingCutsItShort)
{
    TestSeams seams;
    struct Case {
        std::vector<int> waiting, during;
        bool partial;
    } cases[] = {
        {{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_KEYDOWN}, {}, false},
        {{SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION}, {SDL_KEYDOWN}, true},
    };
    std::vector<int> arriving;
    PumpSwap swap(seams, arrivingPump(arriving), Interrupter::defaultinterval);
    Canvas c(&seams.interrupter);
    Folder folder;
    std::string path = folder.file("export.png");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.partial ? "key during the drawing" : "input before it only");
        drainEvents();
        for (int type : k.waiting) {
            SDL_Event e = {};
            e.type = (Uint8)type;
            ASSERT_EQ(SDL_PushEvent(&e), 0);
        }
        arriving = k.during;
        EXPECT_EQ(c.render(800, path), SaveResult::written);
        EXPECT_EQ(has(c.out.err, "partial"), k.partial) << c.out.err;
        Png png(path);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.rgba(799, 599) != 0, !k.partial) << "the last pixel";
        std::vector<int> queued = k.waiting;
        queued.insert(queued.end(), k.during.begin(), k.during.end());
        EXPECT_EQ(drainEvents(), queued);
    }
}

TEST(PngExportRender, NameIsUsedUnchangedAndReplacedWhole)
{
    Canvas c;
    Folder folder;
    std::string path = folder.file("no extension");
    writeFile(path, "an older picture, longer than nothing");
    mode_t mask = umask(022);
    SaveResult result = c.render(320, path);
    umask(mask);
    EXPECT_EQ(result, SaveResult::written);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"no extension"});
    Png png(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 240u);
    // The file gets the permissions of any new file under the mask 022, not the owner-only
    // ones of a temporary.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(PngExportRender, NothingToDrawOrMeasure)
{
    Canvas c;
    Folder folder;
    std::string path = folder.file("nothing.png");
    c.canvas->picture = 0;
    EXPECT_EQ(c.render(800, path), SaveResult::nopicture);
    EXPECT_EQ(c.out.err, "");
    c.canvas->picture = &c.canvas->pictures.mandelbrot;
    SDL_Surface* screen = c.canvas->screen.surface;
    c.canvas->screen.surface = 0;
    std::string message;
    EXPECT_EQ(c.render(800, path, &message), SaveResult::nopicture);
    c.canvas->screen.surface = screen;
    EXPECT_EQ(message, "Couldn't save PNG file \"" + path +
                           "\": the drawing window has no surface to take the size from");
    EXPECT_EQ(c.out.err, message + "\n");
    EXPECT_TRUE(folder.entries().empty());
}

// On the canvas's pool the export draws what the screen shows: the same colours, opaque where
// the screen has drawn and transparent where it shows the clear black, for the Mandelbrot set in
// a shallow and a deep view and for the two pictures that plot points; and the same file as
// the export drawn on the calling thread alone. (The export fits the view on show to its surface
// once more, which may move its edges by a rounding: the Feigenbaum diagram's chaotic columns,
// which magnify any change of r, are compared with the one-thread export only.)
TEST(PngExportThreads, ExportEqualsTheScreen)
{
    const struct {
        const char* name;
        Picture* (*pick)(FractalCanvas&);
        bool deep;
        bool likescreen;
    } cases[] = {
        {"Mandelbrot", [](FractalCanvas& c) -> Picture* { return &c.pictures.mandelbrot; }, false, true},
        {"Mandelbrot, boundary", [](FractalCanvas& c) -> Picture* { return &c.pictures.mandelbrot; }, true, true},
        {"Feigenbaum", [](FractalCanvas& c) -> Picture* { return &c.pictures.feigenbaum; }, false, false},
        {"Mira", [](FractalCanvas& c) -> Picture* { return &c.pictures.mira; }, false, true},
    };
    for (int threads : {3, 16}) {
        WorkerPool pool(threads);
        FractalCanvas* canvas = nullptr;
        capture([&] { canvas = new FractalCanvas(nullptr, &pool); });
        canvas->pictures.mandelbrot.gradientlength = 1000;
        canvas->pictures.mandelbrot.colormaker = &canvas->pictures.mandelbrot.colormakers[5];
        canvas->pictures.mira.iterations = 100000;
        Folder folder;
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << threads << " threads");
            capture([&] {
                canvas->setPicture(*k.pick(*canvas));
                if (k.deep) {
                    canvas->screen.setView(-0.743643887037151 - 0.5e-6, 0.131825904205330 - 0.5e-6,
                                    -0.743643887037151 + 0.5e-6, 0.131825904205330 + 0.5e-6);
                    canvas->redraw();
                }
            });
            ASSERT_EQ(canvas->screen.surface->w, 800);
            ASSERT_EQ(canvas->screen.surface->h, 600);
            std::string onpool = folder.file("pool.png"), alone = folder.file("alone.png");
            SaveResult result = SaveResult::written, resultalone = result;
            capture([&] {
                result = PngExport::render(*canvas, 800, onpool.c_str());
                canvas->screen.pool = &DrawContext::callingThread();
                resultalone = PngExport::render(*canvas, 800, alone.c_str());
                canvas->screen.pool = &pool;
            });
            ASSERT_EQ(result, SaveResult::written);
            ASSERT_EQ(resultalone, SaveResult::written);
            Png png(onpool), pngalone(alone);
            ASSERT_TRUE(png.ok);
            ASSERT_TRUE(pngalone.ok);
            ASSERT_EQ(png.height, 600u);
            EXPECT_TRUE(png.rows == pngalone.rows);
            long differing = 0, drawn = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    const Uint32 screen = rgbaAt(canvas->screen.surface, x, y), file = png.rgba(x, y);
                    drawn += file != 0;
                    differing += file == 0 ? screen != 0x000000FFu : file != screen;
                }
            if (k.likescreen) {
                EXPECT_EQ(differing, 0);
            }
            EXPECT_GT(drawn, 1000);
        }
        delete canvas;
    }
}

namespace {

// The person at the control window, as the tests answer for them.
struct Person : ExportDialogs {
    std::string filename;  // empty: cancels the chooser
    int chooserruns = 0;
    int replaceasked = 0;
    bool replace = false;
    std::vector<std::string> alerts;
    // The progress shown to them, and whether they cancel once it shows.
    std::vector<double> shares;
    int progressended = 0;
    bool cancel = false;

    bool chooseFile(std::string& name) override
    {
        ++chooserruns;
        if (filename.empty())
            return false;
        name = filename;
        return true;
    }
    bool confirmReplace(const char*) override
    {
        ++replaceasked;
        return replace;
    }
    void alert(const char* message) override { alerts.push_back(message); }
    void showProgress(double done) override { shares.push_back(done); }
    bool cancelRequested() override { return cancel && !shares.empty(); }
    void endProgress() override { ++progressended; }
};

class PngExportSave : public testing::Test {
protected:
    TestSeams seams;
    FractalUi* ui;
    Folder folder;
    Person person;

    void SetUp() override
    {
        capture([this] { ui = new FractalUi(&seams.interrupter, &person); });
    }
    void TearDown() override
    {
        delete ui;
    }
    Captured save()
    {
        return capture([this] { PngExport::save(*ui); });
    }
};

}  // namespace

// The height follows the window's ratio unrounded; the surface truncates it.
TEST_F(PngExportSave, ReportsResolutionAndSurface)
{
    struct Case {
        double width;
        const char* resolution;
        const char* surfaceline;
        unsigned w, h;
    } cases[] = {
        {800, "PNG Resolution: 800.000000 x 600.000000\n",
         "Got SDL software surface: 800x600x32 - 4\n", 800, 600},
        {1001, "PNG Resolution: 1001.000000 x 750.750000\n",
         "Got SDL software surface: 1001x750x32 - 4\n", 1001, 750},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        person.filename = folder.file("size.png");
        person.replace = true;
        ui->widthinput->value(k.width);
        Captured out = save();
        EXPECT_EQ(out.out, k.resolution);
        EXPECT_EQ(out.err, k.surfaceline);
        Png png(person.filename);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, k.w);
        EXPECT_EQ(png.height, k.h);
        EXPECT_EQ(png.depth, 8);
        EXPECT_EQ(png.colortype, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_TRUE(person.alerts.empty());
    }
}

TEST_F(PngExportSave, CancelWritesNothing)
{
    ModelState before(ui->canvas);
    Captured out = save();
    EXPECT_EQ(person.chooserruns, 1);
    EXPECT_EQ(out.out, "PNG Resolution: 800.000000 x 600.000000\n");
    EXPECT_EQ(out.err, "");
    EXPECT_TRUE(folder.entries().empty());
    EXPECT_TRUE(ui->controlwindow->active());
    expectUnchanged(before, ui->canvas);
}

// The control window rests inactive for the whole drawing and is active again after it.
TEST_F(PngExportSave, ControlWindowInactiveWhileDrawing)
{
    person.filename = folder.file("drawn.png");
    bool activewhiledrawing = false;
    int recordedpumps = 0;
    const std::function<bool()> realpump = seams.interrupter.pump;
    {
        PumpSwap swap(seams, [&] {
            ++recordedpumps;
            if (ui->controlwindow->active())
                activewhiledrawing = true;
            return realpump();
        });
        save();
    }
    EXPECT_GT(recordedpumps, 0) << "the Mandelbrot drawing pumps";
    EXPECT_FALSE(activewhiledrawing);
    EXPECT_TRUE(ui->controlwindow->active());
    EXPECT_TRUE(Png(person.filename).ok);
}

TEST_F(PngExportSave, AsksBeforeReplacingAnExistingFile)
{
    std::string path = folder.file("existing.png");
    writeFile(path, "an older picture");
    person.filename = path;

    person.replace = false;
    Captured out = save();
    EXPECT_EQ(person.replaceasked, 1);
    EXPECT_EQ(contents(path), "an older picture");
    EXPECT_FALSE(has(out.err, "Got SDL software surface")) << out.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"existing.png"});

    person.replace = true;
    save();
    EXPECT_EQ(person.replaceasked, 2);
    EXPECT_TRUE(Png(path).ok);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"existing.png"});

    // A new name needs no question.
    person.filename = folder.file("new.png");
    save();
    EXPECT_EQ(person.replaceasked, 2);
    EXPECT_TRUE(Png(person.filename).ok);
}

// A quick export shows no progress; one that takes longer than half a second shows it up to the
// end and then takes it away.
TEST_F(PngExportSave, LongExportsShowTheirProgress)
{
    person.filename = folder.file("quick.png");
    ui->widthinput->value(256);
    save();
    EXPECT_TRUE(person.shares.empty());
    EXPECT_EQ(person.progressended, 0);
    EXPECT_TRUE(Png(person.filename).ok);

    // Mira goes over its whole orbit for each of the two bands of 1600 x 1200 pixels: half a
    // second or more for each.
    capture([&] { ui->canvas.setPicture(ui->canvas.pictures.mira); });
    ui->canvas.pictures.mira.iterations = 25000000;
    person.filename = folder.file("slow.png");
    ui->widthinput->value(1600);
    Captured out = save();
    ASSERT_FALSE(person.shares.empty());
    EXPECT_EQ(person.shares.back(), 1.0);
    for (size_t i = 1; i < person.shares.size(); ++i)
        EXPECT_LE(person.shares[i - 1], person.shares[i]);
    EXPECT_EQ(person.progressended, 1);
    EXPECT_TRUE(person.alerts.empty());
    EXPECT_TRUE(Png(person.filename).ok);
    EXPECT_TRUE(ui->controlwindow->active());
}

// Cancelled while its progress shows, an export writes nothing and keeps the file it was to
// replace; nobody is alerted of what they asked for.
TEST_F(PngExportSave, CancelledExportKeepsTheOldFile)
{
    std::string path = folder.file("kept.png");
    writeFile(path, "an older picture");
    person.filename = path;
    person.replace = true;
    person.cancel = true;
    capture([&] { ui->canvas.setPicture(ui->canvas.pictures.mira); });
    ui->canvas.pictures.mira.iterations = 2000000000;  // a minute or more, unless cancelled
    Captured out = save();
    EXPECT_EQ(person.shares.size(), 1u);
    EXPECT_EQ(person.progressended, 1);
    EXPECT_TRUE(has(out.err, "PNG file \"" + path + "\" not saved: the export was cancelled\n"))
        << out.err;
    EXPECT_TRUE(person.alerts.empty());
    EXPECT_EQ(contents(path), "an older picture");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.png"});
    EXPECT_TRUE(ui->controlwindow->active());
}

TEST_F(PngExportSave, RefusedSizeIsAlertedBeforeTheChooser)
{
    const double widths[] = {0, -5, 65536};
    for (double width : widths) {
        SCOPED_TRACE(width);
        person.alerts.clear();
        ui->widthinput->value(width);
        Captured out = save();
        EXPECT_EQ(person.chooserruns, 0);
        ASSERT_EQ(person.alerts.size(), 1u);
        EXPECT_TRUE(has(person.alerts[0], "(1 to 65535 pixels a side)")) << person.alerts[0];
        EXPECT_EQ(out.err, person.alerts[0] + "\n");
        EXPECT_TRUE(ui->controlwindow->active());
    }
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(PngExportSave, FailedWriteIsAlerted)
{
    person.filename = folder.file("missing/picture.png");
    Captured out = save();
    ASSERT_EQ(person.alerts.size(), 1u);
    EXPECT_TRUE(has(person.alerts[0], "Couldn't save PNG file \"" + person.filename + "\": "))
        << person.alerts[0];
    EXPECT_EQ(out.err, person.alerts[0] + "\n");
    EXPECT_TRUE(ui->controlwindow->active());
    EXPECT_TRUE(folder.entries().empty());
}

// A target that cannot take the image is alerted at once: nobody is asked to replace it and
// nothing is drawn. The read-only file is tried as nobody when the test runs as root, whom its
// bits do not stop.
TEST_F(PngExportSave, RefusedTargetIsAlertedBeforeTheQuestion)
{
    const bool root = geteuid() == 0;
    const std::string locked = folder.file("locked.png"), fifo = folder.file("pipe.png"),
                      sub = folder.file("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    writeFile(locked, "an older picture");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Searchable by nobody, so that only the file's bits refuse it; where a folder on the way
    // is not (a private root made by mktemp), nobody's row cannot be tried.
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    bool nobodyreaches = !root;
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
        struct stat st;
        nobodyreaches = stat(locked.c_str(), &st) == 0;
        ASSERT_EQ(seteuid(0), 0);
    }
    const struct {
        std::string target, why;
        bool asnobody;
    } cases[] = {
        {sub, "that is the name of a folder", false},
        {fifo, "that is a pipe (FIFO), not a file", false},
        {locked, std::string("the file may not be written (") + strerror(EACCES) + ")", root},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.target);
        if (k.asnobody && !nobodyreaches)
            continue;
        person.alerts.clear();
        person.filename = k.target;
        person.replace = true;
        Captured out = capture([&] {
            if (k.asnobody) {
                ASSERT_EQ(seteuid(65534), 0);
            }
            PngExport::save(*ui);
            if (k.asnobody) {
                ASSERT_EQ(seteuid(0), 0);
            }
        });
        const std::string line = "Couldn't save PNG file \"" + k.target + "\": " + k.why;
        ASSERT_EQ(person.alerts.size(), 1u);
        EXPECT_EQ(person.alerts[0], line);
        EXPECT_EQ(out.err, line + "\n") << "nothing drawn";
        EXPECT_EQ(person.replaceasked, 0);
        EXPECT_TRUE(ui->controlwindow->active());
    }
    EXPECT_EQ(contents(locked), "an older picture");
    EXPECT_TRUE(std::filesystem::is_empty(sub));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"locked.png", "pipe.png", "sub"}));
    if (!nobodyreaches)
        GTEST_SKIP() << "the read-only row: nobody cannot reach the test's folder here";
}

// Memory for a band of the widest export's parts is denied: its surface cannot be made, the old
// file stays, the temporary goes, and the control window comes back.
TEST_F(PngExportSave, SurfaceThatCannotBeMadeIsAlerted)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot run under a memory limit";
#endif
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1)
        GTEST_SKIP() << "the process's size cannot be read";
    fclose(statm);
    std::string path = folder.file("kept.png");
    writeFile(path, "an older picture");
    person.filename = path;
    person.replace = true;
    ui->widthinput->value(16383);  // bands of 16383 x 1024 x 4 bytes: 67 MB

    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = (rlim_t)pages * sysconf(_SC_PAGESIZE) + (32L << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    Captured out = save();
    setrlimit(RLIMIT_AS, &old);

    EXPECT_TRUE(has(out.err, "Couldn't set 16383x1024x24 video mode: ")) << out.err;
    ASSERT_EQ(person.alerts.size(), 1u);
    EXPECT_TRUE(has(person.alerts[0], "Couldn't save PNG file \"" + path +
                                            "\": no off-screen surface of 16383 x 1024 pixels"))
        << person.alerts[0];
    EXPECT_TRUE(has(out.err, person.alerts[0] + "\n"));
    EXPECT_EQ(contents(path), "an older picture");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.png"});
    EXPECT_TRUE(ui->controlwindow->active());
}
