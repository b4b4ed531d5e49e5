// The banded render: its files hold the pixels of a whole-surface drawing written by the
// whole-surface writer, however the image is cut; an interruption keeps what was drawn, a
// cancel or a failure leaves no file, and the progress rises to the end.
#include "places/BandedRender.h"

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"
#include "canvas/Surface.h"
#include "canvas/WorkerPool.h"
#include "SurfacePng.h"
#include "pictures/PictureSet.h"
#include "places/Place.h"
#include "TestFolder.h"
#include "TestPng.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The pictures with their defaults, a few of their parameters changed.
struct Pictures : PictureSet {
    Pictures()
    {
        mandelbrot.colormaker = &mandelbrot.colormakers[7];
        mira.iterations = 200000;
        hfractal.order = 12;
    }
};

BandedRender::Job jobOf(Picture& p, ViewRect v, int w, int h)
{
    BandedRender::Job job;
    job.picture = &p;
    job.view = v;
    job.width = w;
    job.height = h;
    return job;
}

// What a render told its watcher; it cancels once the share done reaches cancelat.
struct Record : BandedRender::Watcher {
    std::vector<double> shares;
    std::vector<std::pair<int, int>> surfaces;
    double cancelat = 2;
    long asked = 0;
    long cancelafter = -1;  // cancels when asked this many times, when not negative
    void surfaceMade(const SDL_Surface* s, int w, int h) override
    {
        EXPECT_NE(s, nullptr);
        surfaces.push_back({w, h});
    }
    void progress(double done) override { shares.push_back(done); }
    bool cancelled() override
    {
        ++asked;
        return (!shares.empty() && shares.back() >= cancelat) ||
               (cancelafter >= 0 && asked > cancelafter);
    }
};

// The view of width x height about the decimal point (x, y), held at 200 bits, over w x h pixels.
PreciseView viewAbout(const char* x, const char* y, double width, double height, int w, int h)
{
    MpfrNumber cx(200), cy(200);
    mpfr_set_str(cx, x, 10, MPFR_RNDN);
    mpfr_set_str(cy, y, 10, MPFR_RNDN);
    PreciseView v;
    EXPECT_TRUE(v.setCentred(cx, cy, width, height, w, h, true));
    return v;
}

// The drawing of the rectangle over w x h pixels, fitted as the command line fits it.
Place::Drawing drawingOf(Picture& p, ViewRect v, int w, int h)
{
    Location f;
    f.width = w;
    f.height = h;
    const double corners[4] = {v.x1, v.y1, v.x2, v.y2};
    for (int i = 0; i < 4; ++i)
        f.corners[i] = std::to_string(corners[i]);
    Place::Drawing d;
    std::string error;
    EXPECT_TRUE(Place::work(f, false, p, d, error)) << error;
    return d;
}

}  // namespace

// Every picture supersampled at 2 and 3 samples a side, its drawing cut into parts and bands
// that end inside blocks of sub-pixels, against the block means of a plain render of the same
// view at 2 and 3 times the size.
TEST(BandedRender, SamplesAreTheBlockMeansOfTheLargerImage)
{
    Pictures p;
    const struct {
        const char* name;
        Picture* picture;
    } pictures[] = {{"mandelbrot", &p.mandelbrot}, {"feigenbaum", &p.feigenbaum},
                    {"mira", &p.mira},             {"hfractal", &p.hfractal},
                    {"pythagoras", &p.pythagorastree}, {"sierpinski", &p.sierpinski}};
    const int W = 91, H = 67;
    Folder folder;
    const std::string sampled = folder.file("sampled.png"), big = folder.file("big.png");
    WorkerPool pool(3);
    long halves = 0;
    testing::internal::CaptureStdout();  // Mira's summary line
    for (const auto& named : pictures)
        for (int n : {2, 3}) {
            SCOPED_TRACE(testing::Message() << named.name << " at " << n);
            Picture* picture = named.picture;
            const Place::Drawing d = drawingOf(*picture, picture->defaultView(), W, H);
            Place::Drawing sub;
            std::string error;
            ASSERT_TRUE(Place::sampledDrawing(d, n, *picture, sub, error)) << error;
            BandedRender::Job job = BandedRender::jobOf(*picture, d, nullptr);
            job.samples = n;
            job.subpixels = &sub;
            job.partwidth = 97;
            job.bandrows = 61;
            job.pool = &pool;
            ASSERT_EQ(BandedRender::render(job, sampled.c_str()).result, SaveResult::written);
            ASSERT_EQ(BandedRender::render(BandedRender::jobOf(*picture, sub, nullptr),
                                           big.c_str())
                          .result,
                      SaveResult::written);
            const DecodedPng a = decodePng(sampled), b = decodePng(big);
            ASSERT_EQ(a.problem, "");
            ASSERT_EQ(a.width, (unsigned)W);
            ASSERT_EQ(a.height, (unsigned)H);
            ASSERT_EQ(b.width, (unsigned)(n * W));
            EXPECT_TRUE(a.pixels == blockMeans(b, n, halves));
        }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(halves, 0) << "no block fell on a half";
}

// Samples outside 1 to 8, or without sub-pixels of their size, make nothing.
TEST(BandedRender, SamplesWithoutTheirSubpixelsMakeNothing)
{
    Mandelbrot m;
    Folder folder;
    const std::string path = folder.file("refused.png");
    const Place::Drawing d = drawingOf(m, m.defaultView(), 40, 30);
    Place::Drawing sub;
    std::string error;
    ASSERT_TRUE(Place::sampledDrawing(d, 2, m, sub, error)) << error;
    const struct {
        int samples;
        const Place::Drawing* subpixels;
    } cases[] = {{0, &sub}, {9, &sub}, {2, nullptr}, {3, &sub}, {-1, nullptr}};
    for (const auto& c : cases) {
        Record record;
        BandedRender::Job job = BandedRender::jobOf(m, d, nullptr);
        job.samples = c.samples;
        job.subpixels = c.subpixels;
        job.watcher = &record;
        EXPECT_EQ(BandedRender::render(job, path.c_str()).result, SaveResult::badsize)
            << c.samples;
        EXPECT_TRUE(record.surfaces.empty());
    }
    EXPECT_TRUE(folder.entries().empty());
}

// Every picture, in its default view and in a zoom whose shapes reach far beyond the image, cut
// into parts of 97 columns and bands of 61 rows, against the same picture drawn on one surface
// of the whole image and written by libpng.
TEST(BandedRender, CutImagesHoldTheWholeSurfacesPixels)
{
    Pictures p;
    struct Case {
        const char* name;
        Picture* picture;
        ViewRect zoom;
    } cases[] = {
        {"mandelbrot", &p.mandelbrot, {-0.75, 0.05, -0.74, 0.06}},
        {"feigenbaum", &p.feigenbaum, {3.5, 0.3, 3.6, 0.9}},
        {"mira", &p.mira, {-10, -30, 10, -10}},
        {"hfractal", &p.hfractal, {0.7069, -0.0001, 0.7073, 0.0003}},
        {"pythagorastree", &p.pythagorastree, {-0.01, 2.99, 0.01, 3.01}},
        {"sierpinski", &p.sierpinski, {-0.25, -0.01, -0.24, 0.0}},
    };
    const int W = 500, H = 333;
    Folder folder;
    std::string banded = folder.file("banded.png"), whole = folder.file("whole.png");
    SDL_Surface* s = makeSurface(W, H, 32);
    ASSERT_NE(s, nullptr);
    testing::internal::CaptureStdout();  // Mira's summary line
    for (const Case& c : cases)
        for (ViewRect v : {c.picture->defaultView(), c.zoom}) {
            SCOPED_TRACE(testing::Message() << c.name << " over " << v.x1 << "," << v.y1);
            BandedRender::Job job = jobOf(*c.picture, v, W, H);
            job.partwidth = 97;
            job.bandrows = 61;
            ASSERT_EQ(BandedRender::render(job, banded.c_str()).result,
                      SaveResult::written);

            CanvasView view;
            view.surface = s;
            view.keepaspect = c.picture->keepsAspect();
            view.setView(v.x1, v.y1, v.x2, v.y2);
            c.picture->draw(view);
            Surface wrapper;
            wrapper.surface = s;
            ASSERT_EQ(writePng(wrapper, whole.c_str()), SaveResult::written);

            DecodedPng a = decodePng(banded), b = decodePng(whole);
            ASSERT_EQ(a.problem, "");
            ASSERT_EQ(a.width, (unsigned)W);
            ASSERT_EQ(a.height, (unsigned)H);
            EXPECT_TRUE(a.pixels == b.pixels);
            EXPECT_GT(litPixels(s), 0);
        }
    testing::internal::GetCapturedStdout();
    SDL_FreeSurface(s);
}

// An image wider than 32767 pixels is drawn to its last column, and comes out the same cut
// into parts of the widest surface as into narrower ones.
TEST(BandedRender, WideImagesAreDrawnToTheirLastColumn)
{
    Mandelbrot m;
    Folder folder;
    std::string widest = folder.file("widest.png"), narrower = folder.file("narrower.png");
    BandedRender::Job job = jobOf(m, {-2.25, -0.0001, 1.25, 0.0001}, 40000, 3);
    Record parts;
    job.watcher = &parts;
    ASSERT_EQ(BandedRender::render(job, widest.c_str()).result, SaveResult::written);
    EXPECT_EQ(parts.surfaces, (std::vector<std::pair<int, int>>{{13334, 3}, {13334, 3}, {13332, 3}}));
    job.partwidth = 7000;
    job.watcher = nullptr;
    ASSERT_EQ(BandedRender::render(job, narrower.c_str()).result, SaveResult::written);
    DecodedPng a = decodePng(widest), b = decodePng(narrower);
    ASSERT_EQ(a.width, 40000u);
    EXPECT_TRUE(a.pixels == b.pixels);
    long transparent = 0;
    for (unsigned y = 0; y < a.height; ++y)
        for (unsigned x = 0; x < a.width; ++x)
            transparent += (a.rgba(x, y) & 0xFF) != 0xFF;
    EXPECT_EQ(transparent, 0) << "the Mandelbrot set colours every pixel";
    // Beyond column 32767 the real axis runs from 0.62 to 1.25, which escapes after one to
    // three iterates.
    std::vector<unsigned> colours;
    for (unsigned x = 32768; x < a.width; ++x)
        if (std::find(colours.begin(), colours.end(), a.rgba(x, 1)) == colours.end())
            colours.push_back(a.rgba(x, 1));
    EXPECT_EQ(colours.size(), 3u);
}

// A deep view cut into parts and bands on a pool: one reference orbit for the whole image, and
// the pixels of the whole surface's drawing.
TEST(BandedRender, DeepImagesCountAgainstOneOrbit)
{
    const int W = 300, H = 130;
    const PreciseView precise = viewAbout("0.0000000000000000000021", "1.0000000000000000000003",
                                          1e-20, 0.5e-20, W, H);
    ASSERT_FALSE(precise.doubleSuffices());
    Folder folder;
    std::string banded = folder.file("banded.png"), whole = folder.file("whole.png");
    WorkerPool pool(3);
    Mandelbrot m;
    m.gradientlength = 3000;
    m.colormaker = &m.colormakers[5];
    BandedRender::Job job = jobOf(m, precise.rounded(), W, H);
    job.precise = &precise;
    job.pool = &pool;
    job.partwidth = 97;
    job.bandrows = 61;
    ASSERT_EQ(BandedRender::render(job, banded.c_str()).result, SaveResult::written);
    EXPECT_EQ(m.reference().computed(), 1) << "orbits for 4 parts of 3 bands";

    Mandelbrot alone;
    alone.gradientlength = m.gradientlength;
    alone.colormaker = &alone.colormakers[5];
    SDL_Surface* s = makeSurface(W, H, 32);
    ASSERT_NE(s, nullptr);
    CanvasView view = preciseTarget(s, precise);
    alone.draw(view);
    Surface wrapper;
    wrapper.surface = s;
    ASSERT_EQ(writePng(wrapper, whole.c_str()), SaveResult::written);
    DecodedPng a = decodePng(banded), b = decodePng(whole);
    ASSERT_EQ(a.problem, "");
    EXPECT_TRUE(a.pixels == b.pixels);
    std::vector<Uint32> colours = pixelValues(s);
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 10) << "colours";
    SDL_FreeSurface(s);
}

// A file is drawn from its own view alone: a picture that kept the orbit of a wider view on
// screen, which a zoom-in would count against, starts the file's image with an orbit of the
// file's own view, and writes the bytes a picture new to the place writes.
TEST(BandedRender, DeepImagesForgetTheOrbitOfEarlierDrawings)
{
    const int W = 120, H = 90;
    const PreciseView wide = viewAbout("0.0000000000000000000021", "1.0000000000000000000003",
                                       1e-20, 0.75e-20, W, H);
    Folder folder;
    std::string kept = folder.file("kept.png"), fresh = folder.file("fresh.png");

    Mandelbrot m;
    m.gradientlength = 3000;
    SDL_Surface* s = makeSurface(W, H, 32);
    ASSERT_NE(s, nullptr);
    CanvasView screen = preciseTarget(s, wide);
    m.draw(screen);
    SDL_FreeSurface(s);
    // A zoom-in off to the side of the wide view's reference point that still holds it.
    const PixelOffsets o = m.reference().offsets(wide);
    const int px = std::clamp((int)(-o.dx0 * o.xscale), 10, W - 21),
              py = std::clamp((int)(o.dy0 * o.yscale), 8, H - 16);
    PreciseView zoomed = wide;
    ASSERT_TRUE(zoomed.zoomIn(px - 10, py - 8, px + 20, py + 15));
    ASSERT_TRUE(m.reference().suits(zoomed, m.gradientlength, m.maxsquarenorm))
        << "a zoom-in on screen would keep the wide view's orbit";

    BandedRender::Job job = jobOf(m, zoomed.rounded(), W, H);
    job.precise = &zoomed;
    ASSERT_EQ(BandedRender::render(job, kept.c_str()).result, SaveResult::written);
    EXPECT_EQ(m.reference().computed(), 2) << "the file's image computes an orbit of its own";
    ReferenceCache own;
    ASSERT_EQ(own.prepare(zoomed, m.gradientlength, m.maxsquarenorm, nullptr),
              ReferenceOrbit::Result::Complete);
    EXPECT_EQ(mpfr_cmp(m.reference().x(), own.x()), 0);
    EXPECT_EQ(mpfr_cmp(m.reference().y(), own.y()), 0);

    Mandelbrot newcomer;
    newcomer.gradientlength = m.gradientlength;
    BandedRender::Job again = jobOf(newcomer, zoomed.rounded(), W, H);
    again.precise = &zoomed;
    ASSERT_EQ(BandedRender::render(again, fresh.c_str()).result, SaveResult::written);
    EXPECT_EQ(contents(kept), contents(fresh));
}

TEST(BandedRender, InterruptionKeepsWhatWasDrawn)
{
    Mandelbrot m;
    // Stops at the first check after the first band.
    struct AfterFirstBand : Interrupter, BandedRender::Watcher {
        bool banddone = false;
        AfterFirstBand() : Interrupter(0) {}
        bool poll() override { return banddone; }
        void progress(double) override { banddone = true; }
    } stop;
    Folder folder;
    std::string path = folder.file("partial.png");
    BandedRender::Job job = jobOf(m, m.defaultView(), 300, 200);
    job.bandrows = 50;
    job.interrupter = &stop;
    job.watcher = &stop;
    BandedRender::Outcome out = BandedRender::render(job, path.c_str());
    ASSERT_EQ(out.result, SaveResult::written);
    EXPECT_TRUE(out.interrupted);
    DecodedPng png = decodePng(path);
    ASSERT_EQ(png.height, 200u);
    int lastdrawn = -1;
    long drawn = 0;
    for (unsigned y = 0; y < png.height; ++y)
        for (unsigned x = 0; x < png.width; ++x)
            if (png.rgba(x, y) != 0) {
                lastdrawn = (int)y;
                ++drawn;
            }
    // The first band whole; of the second, the drawing's sweep stopped at its first look, so
    // at most some whole columns on its left, never the band entire.
    for (unsigned x = 0; x < png.width; ++x)
        ASSERT_NE(png.rgba(x, 49), 0u) << x;
    EXPECT_LT(lastdrawn, 100);
    EXPECT_GE(drawn, 300 * 50);
    EXPECT_LT(drawn, 300 * 100);
    EXPECT_EQ(png.rgba(0, 0), 0x010101FFu);
}

// A cancel after a band, and one during a drawing, leave no file and an existing one as it was.
TEST(BandedRender, CancelLeavesNoFile)
{
    Mandelbrot m;
    Folder folder;
    std::string path = folder.file("kept.png");
    writeFile(path, "an older picture");
    BandedRender::Job job = jobOf(m, m.defaultView(), 300, 200);
    job.bandrows = 40;

    Record halfway;
    halfway.cancelat = 0.5;
    job.watcher = &halfway;
    EXPECT_EQ(BandedRender::render(job, path.c_str()).result, SaveResult::cancelled);
    EXPECT_EQ(halfway.shares, (std::vector<double>{0.2, 0.4, 0.6}));

    // With checks that always poll, the cancel is asked at every check of the drawing.
    struct EveryCheck : Interrupter {
        EveryCheck() : Interrupter(0) {}
        bool poll() override { return false; }
    } everycheck;
    Record drawing;
    drawing.cancelafter = 5;
    job.watcher = &drawing;
    job.interrupter = &everycheck;
    EXPECT_EQ(BandedRender::render(job, path.c_str()).result, SaveResult::cancelled);
    EXPECT_TRUE(drawing.shares.empty()) << "cancelled within the first band";

    // A cancel that comes once every band is handed over, while the file is finished and
    // synced, still leaves no file: the name is the last step.
    struct AfterTheLastBand : BandedRender::Watcher {
        bool handed = false, asked = false;
        void progress(double done) override { handed = done >= 1; }
        bool cancelled() override
        {
            if (!handed)
                return false;
            if (!asked)
                return !(asked = true);
            return true;
        }
    } late;
    job.watcher = &late;
    job.interrupter = nullptr;
    EXPECT_EQ(BandedRender::render(job, path.c_str()).result, SaveResult::cancelled);

    EXPECT_EQ(contents(path), "an older picture");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.png"});
}

// A picture that cannot get its memory, in the first part of an image cut into parts and bands,
// ends the render with its failure: the parts after it are not drawn (the orbit is not tried
// again), an existing file of the name stays as it was and no temporary is left.
TEST(BandedRender, DrawingWithoutItsMemoryLeavesNoFile)
{
    using Cause = DrawFailure::Cause;
    const int W = 300, H = 130, n = 3000;
    const PreciseView precise = viewAbout("-0.1", "0.05", 1e-20, 0.5e-20, W, H);
    const struct {
        const char* name;
        bool deep;
        Cause cause;
        long long size;
        const char* words;
    } cases[] = {
        {"palette", false, Cause::palette, n, "no memory for a palette of 3000 colors"},
        {"orbit", true, Cause::orbit, n, "no memory for the reference orbit of 3000 iterations"},
    };
    WorkerPool pool(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        std::string path = folder.file("kept.png");
        writeFile(path, "an older picture");
        Mandelbrot m;
        m.gradientlength = n;
        RefusingPalettes refusing;
        BandedRender::Job job = jobOf(m, m.defaultView(), W, H);
        if (c.deep)
            job.deepbytes = 1024;
        else
            job.palettes = &refusing;
        if (c.deep) {
            job.view = precise.rounded();
            job.precise = &precise;
        }
        job.pool = &pool;
        job.partwidth = 97;
        job.bandrows = 61;
        Record record;
        job.watcher = &record;
        testing::internal::CaptureStderr();
        BandedRender::Outcome out = BandedRender::render(job, path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(out.result, SaveResult::notdrawn);
        EXPECT_EQ(out.failure.cause, c.cause);
        EXPECT_EQ(out.failure.size, c.size);
        EXPECT_EQ(describe(out), c.words);
        EXPECT_FALSE(out.interrupted);
        EXPECT_TRUE(record.shares.empty()) << "no band is written";
        EXPECT_EQ(m.reference().computed(), c.deep ? 1 : 0);
        EXPECT_EQ(contents(path), "an older picture");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.png"});
    }
}

// The share done after each band, up to the whole image; the parts' surfaces are made once.
TEST(BandedRender, ProgressRisesToTheWholeImage)
{
    Sierpinski sierpinski;
    Folder folder;
    std::string path = folder.file("progress.png");
    Record record;
    BandedRender::Job job = jobOf(sierpinski, sierpinski.defaultView(), 250, 100);
    job.bandrows = 30;
    job.partwidth = 100;
    job.watcher = &record;
    ASSERT_EQ(BandedRender::render(job, path.c_str()).result, SaveResult::written);
    EXPECT_EQ(record.shares, (std::vector<double>{0.3, 0.6, 0.9, 1.0}));
    EXPECT_EQ(record.surfaces, (std::vector<std::pair<int, int>>{{84, 30}, {84, 30}, {82, 30}}));
    EXPECT_EQ(decodePng(path).problem, "");
}

// Sizes outside 1 to 65535 pixels and a folder that does not exist are refused before anything
// is made; the error of the folder is given.
TEST(BandedRender, RefusedRendersMakeNothing)
{
    Mandelbrot m;
    Folder folder;
    std::string path = folder.file("refused.png");
    for (auto size : {std::make_pair(0, 10), std::make_pair(10, 65536), std::make_pair(-3, 5)}) {
        Record record;
        BandedRender::Job job = jobOf(m, m.defaultView(), size.first, size.second);
        job.watcher = &record;
        EXPECT_EQ(BandedRender::render(job, path.c_str()).result, SaveResult::badsize);
        EXPECT_TRUE(record.surfaces.empty());
    }
    BandedRender::Job nopicture = jobOf(m, m.defaultView(), 10, 10);
    nopicture.picture = nullptr;
    EXPECT_EQ(BandedRender::render(nopicture, path.c_str()).result, SaveResult::badsize);

    // A folder that does not exist, a path through a plain file, and a folder without write
    // permission (the superuser writes anyway, so a child that is nobody tries that one).
    FILE* plain = fopen(folder.file("plain").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    fclose(plain);
    const struct {
        const char* name;
        int error;
    } folders[] = {{"missing/picture.png", ENOENT}, {"plain/picture.png", ENOTDIR}};
    for (const auto& f : folders) {
        std::string target = folder.file(f.name);
        BandedRender::Outcome out = BandedRender::render(jobOf(m, m.defaultView(), 10, 10), target.c_str());
        EXPECT_EQ(out.result, SaveResult::notempfile) << f.name;
        EXPECT_EQ(out.error, f.error) << f.name;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"plain"});

    std::string locked = folder.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    std::string target = locked + "/picture.png";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        BandedRender::Outcome out = BandedRender::render(jobOf(m, m.defaultView(), 10, 10), target.c_str());
        _exit(out.result == SaveResult::notempfile && out.error == EACCES ? 0 : 101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

// The finished new file has the permissions any new file gets under the process's mask, not
// the owner-only ones of a temporary file, and the mask is as it was. (A file that is replaced
// keeps its own: SaveTarget's tests.)
TEST(BandedRender, FileGetsTheModeOfANewFile)
{
    const struct {
        mode_t mask, mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    Sierpinski picture;
    Folder folder;
    std::string path = folder.file("mode.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mask);
        mode_t old = umask(c.mask);
        BandedRender::Outcome out = BandedRender::render(jobOf(picture, picture.defaultView(), 20, 10), path.c_str());
        mode_t after = umask(old);
        ASSERT_EQ(out.result, SaveResult::written);
        EXPECT_EQ(after, c.mask);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"mode.png"});
        unlink(path.c_str());
    }
}
