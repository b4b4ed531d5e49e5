// Zoom movies: the path against values worked out by hand and in MPFR, the check of a frame on
// disk, the frames against renders of their own views, the progress, and the program run as a
// process: split with GNU parallel, stopped and started again, and every bad input.
#include "cli/Movie.h"

#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "places/BandedRender.h"
#include "BigNumber.h"
#include "TestFolder.h"
#include "TestPng.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

namespace {


// One MPFR number of a test.
struct Number {
    mpfr_t v;
    explicit Number(long bits, const char* text = "0")
    {
        mpfr_init2(v, bits);
        mpfr_set_str(v, text, 10, nearest);
    }
    ~Number() { mpfr_clear(v); }
    operator mpfr_ptr() { return v; }
    double d() const { return mpfr_get_d(v, nearest); }
};

const int framewidth = 64, frameheight = 48;

PreciseView startView()
{
    Mandelbrot m;
    PreciseView v;
    v.setView(m.defaultView(), framewidth, frameheight, true);
    return v;
}

PreciseView centred(mpfr_srcptr cx, mpfr_srcptr cy, double w, double h)
{
    PreciseView v;
    EXPECT_TRUE(v.setCentred(cx, cy, w, h, framewidth, frameheight, true));
    return v;
}

bool sameCorners(const PreciseView& a, const PreciseView& b)
{
    return a.precision() == b.precision() && mpfr_equal_p(a.x1(), b.x1()) &&
           mpfr_equal_p(a.y1(), b.y1()) && mpfr_equal_p(a.x2(), b.x2()) &&
           mpfr_equal_p(a.y2(), b.y2()) && a.width() == b.width() && a.height() == b.height();
}

std::string cornerText(const PreciseView& v)
{
    char* text = nullptr;
    mpfr_asprintf(&text, "%Re %Re %Re %Re %dx%d", v.x1(), v.y1(), v.x2(), v.y2(), v.width(),
                  v.height());
    std::string t = text;
    mpfr_free_str(text);
    return t;
}

}  // namespace

// The default view at 64 x 48 is 14/3 by 3.5 about (-0.5, 0). A place 1024 times narrower about
// (-0.75, 0.125) over 6 frames: each frame a quarter of the one before, s = 4^-(k-1), its centre
// moved (1 - s) 1024 / 1023 of the way; the first and the last exactly the views.
TEST(MoviePath, ShallowPathWorkedOutByHand)
{
    const double W = 14.0 / 3, H = 3.5;
    PreciseView start = startView();
    ASSERT_NEAR(start.rounded().x2 - start.rounded().x1, W, 1e-15);
    Number px(53, "-0.75"), py(53, "0.125");
    PreciseView place = centred(px, py, W / 1024, H / 1024);
    MoviePath path;
    ASSERT_EQ(path.make(start, place, 6), MoviePath::Result::made);
    EXPECT_TRUE(sameCorners(path.frame(1), start)) << cornerText(path.frame(1));
    EXPECT_TRUE(sameCorners(path.frame(6), place)) << cornerText(path.frame(6));
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const double s = std::ldexp(1.0, -2 * (k - 1));
        const double share = (1 - s) * 1024 / 1023;
        const double cx = -0.5 - 0.25 * share, cy = 0.125 * share;
        ViewRect r = path.frame(k).rounded();
        const double tolerance = 1e-14 * W * s;
        EXPECT_NEAR(r.x1, cx - W * s / 2, tolerance);
        EXPECT_NEAR(r.x2, cx + W * s / 2, tolerance);
        EXPECT_NEAR(r.y1, cy - H * s / 2, tolerance);
        EXPECT_NEAR(r.y2, cy + H * s / 2, tolerance);
    }
}

// Down to 1e-100 over 5 frames: the factor f = (W_place / W_start)^(1/4), the fixed point
// Z = (c_place - f^4 c_start) / (1 - f^4) and each centre Z + (c_start - Z) f^(k-1), computed
// here at 800 bits by roots and powers rather than the logarithm; every frame's corners within
// 2^-31 of its pixel of that, at the precision its pixel needs, and Z at the same spot of every
// frame.
TEST(MoviePath, DeepPathAgainstMpfr)
{
    const long bits = 800;
    const char* cxtext =
        "-0.7436438870371587047522336562082190412357282012168384516143287391538714201097";
    const char* cytext =
        "0.13182590420531197049372206275307594554370418965480011584398457201396282053927";
    Number cx(bits, cxtext), cy(bits, cytext);
    PreciseView start = startView();
    const double W = 1e-100, H = W * 0.75;
    PreciseView place = centred(cx, cy, W, H);
    ASSERT_GT(place.precision(), 330);
    const int n = 5;
    MoviePath path;
    ASSERT_EQ(path.make(start, place, n), MoviePath::Result::made);

    Number ws(bits), wp(bits), f(bits), csx(bits), cpx(bits), csy(bits), cpy(bits);
    mpfr_sub(ws, start.x2(), start.x1(), nearest);
    mpfr_sub(wp, place.x2(), place.x1(), nearest);
    mpfr_div(f, wp, ws, nearest);
    mpfr_rootn_ui(f, f, n - 1, nearest);
    auto centreOf = [&](const PreciseView& v, mpfr_ptr x, mpfr_ptr y) {
        mpfr_add(x, v.x1(), v.x2(), nearest);
        mpfr_div_2ui(x, x, 1, nearest);
        mpfr_add(y, v.y1(), v.y2(), nearest);
        mpfr_div_2ui(y, y, 1, nearest);
    };
    centreOf(start, csx, csy);
    centreOf(place, cpx, cpy);
    Number r(bits), zx(bits), zy(bits), t(bits);
    mpfr_pow_ui(r, f, n - 1, nearest);
    mpfr_ui_sub(t, 1, r, nearest);
    for (auto [z, cs, cp] :
         {std::make_tuple(zx.v, csx.v, cpx.v), std::make_tuple(zy.v, csy.v, cpy.v)}) {
        mpfr_mul(z, r, cs, nearest);
        mpfr_sub(z, cp, z, nearest);
        mpfr_div(z, z, t, nearest);
    }

    double spot = 0;
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        PreciseView v = path.frame(k);
        Number s(bits), ex(bits), ey(bits), width(bits), d(bits);
        mpfr_pow_ui(s, f, k - 1, nearest);
        mpfr_sub(ex, csx, zx, nearest);
        mpfr_mul(ex, ex, s, nearest);
        mpfr_add(ex, ex, zx, nearest);
        mpfr_sub(ey, csy, zy, nearest);
        mpfr_mul(ey, ey, s, nearest);
        mpfr_add(ey, ey, zy, nearest);
        mpfr_mul(width, ws, s, nearest);
        // Each corner where that centre and width put it, to 2^-31 of a pixel: the frame keeps
        // 32 bits below its pixel.
        const double pixel = width.d() / framewidth;
        struct Corner {
            mpfr_srcptr got;
            mpfr_ptr centre;
            int side;
            double size;
        } corners[] = {{v.x1(), ex, -1, width.d()},
                       {v.x2(), ex, 1, width.d()},
                       {v.y1(), ey, -1, width.d() * 0.75},
                       {v.y2(), ey, 1, width.d() * 0.75}};
        for (const Corner& c : corners) {
            mpfr_set_d(d, c.side * c.size / 2, nearest);
            mpfr_add(d, d, c.centre, nearest);
            mpfr_sub(d, c.got, d, nearest);
            EXPECT_LE(std::fabs(d.d()), std::ldexp(pixel, -31));
        }
        EXPECT_GE(v.precision(), PreciseView::precisionFor(v.pixelSize(), 0.75));
        // Where the fixed point lies across the frame.
        mpfr_sub(d, zx, v.x1(), nearest);
        mpfr_div(d, d, width, nearest);
        if (k == 1)
            spot = d.d();
        EXPECT_NEAR(d.d(), spot, 1e-9);
    }
}

// The path's formula worked out here at 64 bits beyond the place's precision, with a power in
// place of the path's logarithm and exponential: s_k = (W_place / W_start)^((k - 1) / (N - 1)),
// the same of the heights, and centre_k = c_start + (c_place - c_start) (1 - s_k) / (1 - s_N).
// Each frame, far below a double's range too, is the view made about that centre with that size
// to a double's mantissa: at that view's precision, its corners within 2^-31 of a pixel of
// centre -+ size / 2 (2^-12 in doubles) and, where the path's rounding cannot reach them, those
// of that view to the bit. A frame in doubles is the view of the sizes rounded to doubles, as the
// path always made it.
TEST(MoviePath, FramesFollowTheFormulaAtAnyDepth)
{
    struct Case {
        const char *what, *cx, *cy, *span;
        int frames;
        std::vector<int> checked;
    } cases[] = {
        {"1e-12", "-0.743643887037158704752191506", "0.131825904205311970493132056", "1e-12", 40,
         {1, 2, 3, 10, 20, 30, 39, 40}},
        {"1e-1000", "0", "1", "1e-1000", 1000,
         {1, 2, 100, 300, 306, 307, 308, 309, 310, 400, 401, 402, 990, 998, 999, 1000}},
        {"1e-10000", "0.2e-9990", "1.0000000001", "1e-10000", 300,
         {1, 2, 3, 30, 31, 32, 150, 290, 298, 299, 300}},
    };
    const PreciseView start = startView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Number pcx(34000, c.cx), pcy(34000, c.cy), span(64, c.span);
        const ExtendedDouble W = toExtended(span), H = W * ExtendedDouble(0.75);
        PreciseView place;
        ASSERT_TRUE(place.setCentred(pcx, pcy, W, H, framewidth, frameheight, true));
        MoviePath path;
        ASSERT_EQ(path.make(start, place, c.frames), MoviePath::Result::made);
        const long bits = place.precision() + 64;
        Number ws(bits), hs(bits), fx(bits), fy(bits), csx(bits), csy(bits), cpx(bits), cpy(bits);
        mpfr_sub(ws, start.x2(), start.x1(), nearest);
        mpfr_sub(hs, start.y2(), start.y1(), nearest);
        mpfr_sub(fx, place.x2(), place.x1(), nearest);
        mpfr_div(fx, fx, ws, nearest);
        mpfr_sub(fy, place.y2(), place.y1(), nearest);
        mpfr_div(fy, fy, hs, nearest);
        for (auto [centre, low, high] : {std::make_tuple(csx.v, start.x1(), start.x2()),
                                          std::make_tuple(csy.v, start.y1(), start.y2()),
                                          std::make_tuple(cpx.v, place.x1(), place.x2()),
                                          std::make_tuple(cpy.v, place.y1(), place.y2())}) {
            mpfr_add(centre, low, high, nearest);
            mpfr_div_2ui(centre, centre, 1, nearest);
        }
        for (int k : c.checked) {
            SCOPED_TRACE(k);
            const PreciseView v = path.frame(k);
            if (k == 1) {
                EXPECT_TRUE(sameCorners(v, start));
            }
            if (k == c.frames) {
                EXPECT_TRUE(sameCorners(v, place));
            }
            Number t(bits), sx(bits), sy(bits), width(bits), height(bits), ex(bits), ey(bits),
                d(bits);
            mpfr_set_si(t, k - 1, nearest);
            mpfr_div_si(t, t, c.frames - 1, nearest);
            mpfr_pow(sx, fx, t, nearest);
            mpfr_pow(sy, fy, t, nearest);
            mpfr_mul(width, ws, sx, nearest);
            mpfr_mul(height, hs, sy, nearest);
            for (auto [e, s, f, cs, cp] : {std::make_tuple(ex.v, sx.v, fx.v, csx.v, cpx.v),
                                           std::make_tuple(ey.v, sy.v, fy.v, csy.v, cpy.v)}) {
                mpfr_ui_sub(e, 1, s, nearest);
                mpfr_ui_sub(d, 1, f, nearest);
                mpfr_div(e, e, d, nearest);
                mpfr_sub(d, cp, cs, nearest);
                mpfr_mul(e, e, d, nearest);
                mpfr_add(e, e, cs, nearest);
            }
            PreciseView expected;
            ASSERT_TRUE(expected.setCentred(ex, ey, toExtended(width), toExtended(height),
                                            framewidth, frameheight, true));
            EXPECT_EQ(v.precision(), expected.precision());
            // The path's centres are exact to 2^-pathbits of their unit magnitude; a corner whose
            // last bit lies 24 bits above that is the exact one rounded.
            const long pathbits = std::max(place.precision(), PreciseView::deepbits);
            for (auto [got, want] : {std::make_pair(v.x1(), expected.x1()),
                                     std::make_pair(v.y1(), expected.y1()),
                                     std::make_pair(v.x2(), expected.x2()),
                                     std::make_pair(v.y2(), expected.y2())}) {
                if (mpfr_get_exp(want) - v.precision() >= 24 - pathbits) {
                    EXPECT_TRUE(mpfr_equal_p(got, want));
                }
            }
            if (v.doubleSuffices()) {
                PreciseView doubles;
                ASSERT_TRUE(doubles.setCentred(ex, ey, width.d(), height.d(), framewidth,
                                               frameheight, true));
                EXPECT_TRUE(sameCorners(v, doubles)) << cornerText(v);
            }
            // A frame in doubles places its pixels to 2^(switchbits - 52) of one, a deeper one to
            // 2^-31.
            const ExtendedDouble pixel = toExtended(width) / ExtendedDouble(framewidth);
            const ExtendedDouble tolerance =
                pixel * ExtendedDouble::scaled(1, v.doubleSuffices()
                                                      ? PreciseView::switchbits - 52
                                                      : -31);
            struct Corner {
                mpfr_srcptr got;
                mpfr_ptr centre, size;
                int side;
            } corners[] = {{v.x1(), ex, width, -1},
                           {v.x2(), ex, width, 1},
                           {v.y1(), ey, height, -1},
                           {v.y2(), ey, height, 1}};
            for (const Corner& corner : corners) {
                mpfr_mul_si(d, corner.size, corner.side, nearest);
                mpfr_div_2ui(d, d, 1, nearest);
                mpfr_add(d, d, corner.centre, nearest);
                mpfr_sub(d, corner.got, d, nearest);
                EXPECT_FALSE(tolerance < abs(toExtended(d))) << corner.side;
            }
        }
    }
}

TEST(MoviePath, RefusesTooFewFramesAndAPlaceNotDeeper)
{
    PreciseView start = startView();
    Number cx(53, "-0.5"), cy(53, "0"), px(53, "0.25");
    PreciseView deeper = centred(px, cy, 1, 0.75);
    PreciseView wider = centred(px, cy, 10, 7.5);
    MoviePath path;
    EXPECT_EQ(path.make(start, deeper, 1), MoviePath::Result::toofewframes);
    EXPECT_EQ(path.make(start, deeper, MoviePath::mostframes + 1),
              MoviePath::Result::toomanyframes);
    EXPECT_EQ(path.make(start, start, 10), MoviePath::Result::notdeeper);
    EXPECT_EQ(path.make(start, wider, 10), MoviePath::Result::notdeeper);
    EXPECT_EQ(path.make(start, deeper, 2), MoviePath::Result::made);
    EXPECT_TRUE(sameCorners(path.frame(2), deeper));
}

TEST(MovieRange, ReadsAToBWithinTheFrames)
{
    struct Case {
        const char* text;
        int first, last;  // 0: refused with the message
        const char* message;
    } cases[] = {
        {"1-10", 1, 10, ""},
        {"4-4", 4, 4, ""},
        {"007-9", 7, 9, ""},
        {"0-3", 0, 0, "--range: 0-3 is not a range within 1-10"},
        {"3-11", 0, 0, "--range: 3-11 is not a range within 1-10"},
        {"5-4", 0, 0, "--range: 5-4 is not a range within 1-10"},
        {"99999999999999999999-3", 0, 0,
         "--range: 99999999999999999999-3 is not a range within 1-10"},
        {"3", 0, 0, "--range: '3' is not two frame numbers A-B"},
        {"3-", 0, 0, "--range: '3-' is not two frame numbers A-B"},
        {"-3-4", 0, 0, "--range: '-3-4' is not two frame numbers A-B"},
        {"1-2x", 0, 0, "--range: '1-2x' is not two frame numbers A-B"},
        {" 1-2", 0, 0, "--range: ' 1-2' is not two frame numbers A-B"},
        {"", 0, 0, "--range: '' is not two frame numbers A-B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FrameRange r;
        std::string error;
        EXPECT_EQ(parseRange(c.text, 10, r, error), c.first > 0);
        if (c.first > 0) {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.last, c.last);
        } else {
            EXPECT_EQ(error, c.message);
        }
    }
    EXPECT_EQ(frameFile("out", 42), "out/frame-000042.png");
}

namespace {

// A movie of the Mandelbrot set at 64 x 48 down to a place 1e-20 wide with detail, in-process.
struct SmallMovie {
    std::unique_ptr<Mandelbrot> lane[3];  // three lanes, one thread each
    int gradient = 20000;
    MovieJob job;
    std::string err;

    SmallMovie(const std::string& folder, int frames)
    {
        Number cx(200, "-0.743643887037158704752191506"), cy(200, "0.131825904205311970493132056");
        EXPECT_EQ(job.path.make(startView(), centred(cx, cy, 1e-20, 0.75e-20), frames),
                  MoviePath::Result::made);
        job.folder = folder;
        job.range.last = frames;
        job.lanes = 3;
        job.picture = [this](int i) -> Picture& {
            lane[i].reset(new Mandelbrot);
            lane[i]->gradientlength = gradient;
            return *lane[i];
        };
        job.threads = 3;
        job.record.program = "movie test";
        job.record.picture = "mandelbrot";
        job.record.parameters = {{"gradient", std::to_string(gradient)}};
        job.deep = true;
    }
    MovieResult run()
    {
        testing::internal::CaptureStderr();
        MovieResult r = runMovie(job, stderr);
        err = testing::internal::GetCapturedStderr();
        return r;
    }
};

}  // namespace

// Every frame of a run is the file that the banded render writes for that frame's view alone,
// with a fresh picture; a frame already complete is kept as it is, and one whose record or
// bytes are wrong is drawn again.
TEST(Movie, FramesAreRendersOfTheirOwnViews)
{
    Folder folder;
    const int n = 6;
    SmallMovie movie(folder.path, n);
    ASSERT_EQ(movie.run(), MovieResult::complete) << movie.err;
    EXPECT_EQ(movie.err, "");
    std::vector<std::string> names;
    for (int k = 1; k <= n; ++k)
        names.push_back(frameFile("", k).substr(1));
    EXPECT_EQ(folder.entries(), names);

    Folder alone;
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        Mandelbrot fresh;
        fresh.gradientlength = movie.gradient;
        PreciseView v = movie.job.path.frame(k);
        BandedRender::Job single;
        single.picture = &fresh;
        single.view = v.rounded();
        single.precise = &v;
        single.width = framewidth;
        single.height = frameheight;
        single.record = &movie.job.record;
        const std::string file = alone.file("single.png");
        ASSERT_EQ(BandedRender::render(single, file.c_str()).result,
                  SaveResult::written);
        EXPECT_EQ(contents(frameFile(folder.path, k)), contents(file));
        EXPECT_TRUE(frameComplete(file, frameRecord(movie.job.record, v, true)));
        if (k == n) {
            DecodedPng d = decodePng(file);
            ASSERT_EQ(d.problem, "");
            std::set<unsigned> colours;
            for (unsigned y = 0; y < d.height; ++y)
                for (unsigned x = 0; x < d.width; ++x)
                    colours.insert(d.rgba(x, y));
            EXPECT_GT(colours.size(), 10u) << "a place without detail shows little";
        }
    }

    // Frame 2 rewritten by hand with another record, frame 3 cut short: both drawn again, the
    // others kept (their times stay).
    const std::string two = frameFile(folder.path, 2), three = frameFile(folder.path, 3);
    const std::string whole = contents(three);
    {
        BandedRender::Job other;
        Mandelbrot m;
        m.gradientlength = movie.gradient;
        other.picture = &m;
        other.view = movie.job.path.frame(2).rounded();
        other.width = framewidth;
        other.height = frameheight;
        Location elsewhere = movie.job.record;
        elsewhere.parameters = {{"gradient", "300"}};
        other.record = &elsewhere;
        ASSERT_EQ(BandedRender::render(other, two.c_str()).result, SaveResult::written);
        std::ofstream(three, std::ios::binary) << whole.substr(0, whole.size() - 5);
    }
    struct stat before;
    ASSERT_EQ(stat(frameFile(folder.path, 1).c_str(), &before), 0);
    const std::string kept = contents(frameFile(folder.path, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(movie.run(), MovieResult::complete) << movie.err;
    EXPECT_EQ(contents(three), whole);
    struct stat after;
    ASSERT_EQ(stat(frameFile(folder.path, 1).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(contents(frameFile(folder.path, 5)), kept);
    EXPECT_TRUE(frameComplete(two, frameRecord(movie.job.record, movie.job.path.frame(2), true)));
    EXPECT_EQ(folder.entries(), names);
}

// The check of a frame on disk reads the whole file: any damage, or another frame's record, and
// it is not complete.
TEST(Movie, OnlyAWholeFileWithItsRecordIsComplete)
{
    Folder folder;
    SmallMovie movie(folder.path, 2);
    movie.job.range.first = 2;
    ASSERT_EQ(movie.run(), MovieResult::complete) << movie.err;
    const std::string file = frameFile(folder.path, 2);
    const std::string record = frameRecord(movie.job.record, movie.job.path.frame(2), true);
    const std::string bytes = contents(file);
    ASSERT_TRUE(frameComplete(file, record));
    EXPECT_FALSE(frameComplete(file, frameRecord(movie.job.record, movie.job.path.frame(1), true)));
    EXPECT_FALSE(frameComplete(file, record + " "));
    EXPECT_FALSE(frameComplete(file, record.substr(1)));
    EXPECT_FALSE(frameComplete(folder.file("none.png"), record));
    EXPECT_FALSE(frameComplete(folder.path, record));

    const size_t record_at = bytes.find("fractal-viewer location");
    ASSERT_NE(record_at, std::string::npos);
    struct Damage {
        const char* what;
        std::string bytes;
    } damages[] = {
        {"cut before IEND", bytes.substr(0, bytes.size() - 12)},
        {"cut in IEND's checksum", bytes.substr(0, bytes.size() - 1)},
        {"one byte of the image changed", [&] {
             std::string b = bytes;
             b[b.size() / 2] ^= 1;
             return b;
         }()},
        {"the record's text changed", [&] {
             std::string b = bytes;
             b[record_at + 30] ^= 1;
             return b;
         }()},
        {"no signature", bytes.substr(8)},
        {"empty", ""},
        {"a chunk's length past the end", [&] {
             std::string b = bytes;
             b[record_at - 8] = (char)0x7f;
             return b;
         }()},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string damaged = folder.file("damaged.png");
        std::ofstream(damaged, std::ios::binary) << d.bytes;
        EXPECT_FALSE(frameComplete(damaged, record));
    }
}

namespace {

double fakeclock = 0;
// Two seconds later at every look.
double slowClock() { return fakeclock += 2; }

}  // namespace

// Not on a terminal: a line every five seconds with the frames done of the range and the time
// left from the pace so far, and one at the end; frames kept from before count as done but not
// for the pace.
TEST(Movie, ProgressCountsFramesAndTheTimeLeft)
{
    Folder folder;
    SmallMovie movie(folder.path, 6);
    movie.job.range = {5, 6};
    ASSERT_EQ(movie.run(), MovieResult::complete);
    movie.job.range = {1, 6};
    movie.job.lanes = 1;  // the clock's reads in order
    movie.job.now = slowClock;
    fakeclock = 0;
    ASSERT_EQ(movie.run(), MovieResult::complete);
    // The clock reads 2 at the start, then twice a frame (its one band drawn, its end):
    // frame 4 at 4 and 6 s, frame 3 at 8 and 10, frame 2 at 12 and 14, frame 1 at 16 and 18.
    // Lines 5 s apart: at 8 s, frame 3 drawn but not written, 2 frames' work in 6 s and 2 to go;
    // at 14 s, 3 frames in 12 s and 1 to go.
    const std::string p = "fractal-viewer: " + folder.path + ": ";
    EXPECT_EQ(movie.err, p + "3 of 6 frames, 6 s left\n" + p + "5 of 6 frames, 4 s left\n" + p +
                             "6 of 6 frames\n")
        << movie.err;
}

namespace {

// A place 1e-20 wide next to the Misiurewicz point i, where the counts stay in the hundreds at
// any depth, at frames of w x h; Modulo1 gives neighbouring counts colours apart.
std::vector<std::string> movieArgs(const std::string& folder, int frames, int w = 64, int h = 48)
{
    return {"--movie",  folder,        "--frames", std::to_string(frames),
            "--width",  std::to_string(w),         "--height",
            std::to_string(h),         "--center", "0.2e-20",
            "1.0000000000000000000001", "--span",   "1e-20",
            "--gradient", "2000",      "--scheme", "Modulo1 Gradient"};
}

// The frames of a folder by name, with their bytes.
std::map<std::string, std::string> framesIn(const Folder& folder)
{
    std::map<std::string, std::string> frames;
    for (const std::string& name : folder.entries())
        frames[name] = contents(folder.file(name.c_str()));
    return frames;
}


// A file name with ".tmp-" in it: a frame being written.
bool anyTemporary(const Folder& folder)
{
    for (const std::string& name : folder.entries())
        if (name.find(".tmp-") != std::string::npos)
            return true;
    return false;
}

}  // namespace

// Each frame is the file that --render --location draws from that frame's own record, and a
// movie to a place saved by --render ends in that very file.
TEST(MovieCommand, FramesAreRendersOfTheirOwnRecords)
{
    Folder folder, movie;
    const std::string place = folder.file("place.png");
    std::vector<std::string> render = movieArgs("", 2);
    render.erase(render.begin(), render.begin() + 4);  // --movie and --frames
    render.insert(render.begin(), {"--render", place});
    ProgramRun r = run(render);
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"--movie", movie.path, "--frames", "7", "--location", place});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(movie.entries().size(), 7u);
    EXPECT_EQ(contents(frameFile(movie.path, 7)), contents(place));
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        const std::string again = folder.file("again.png");
        ProgramRun one = run({"--render", again, "--location", frameFile(movie.path, k)});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(contents(again), contents(frameFile(movie.path, k)));
    }
    // The same place from the command line's centre and span: the same frames.
    Folder bynumbers;
    r = run(movieArgs(bynumbers.path, 7));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(framesIn(bynumbers), framesIn(movie));
}

namespace {

// Frames of a movie toward i far below a double's range, drawn by ranges: each narrower than the
// least normal double (its record's span says so) and the very file that --render --location
// draws from its own record.
void expectDeepFramesAreRendersOfTheirRecords(const char* span, int frames, int w, int h,
                                              const std::vector<std::string>& ranges,
                                              const std::vector<int>& checked)
{
    Folder folder, again;
    for (const std::string& range : ranges) {
        ProgramRun r = run({"--movie", folder.path, "--frames", std::to_string(frames),
                            "--range", range, "--center", "0", "1", "--span", span, "--width",
                            std::to_string(w), "--height", std::to_string(h)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    for (int k : checked) {
        SCOPED_TRACE(k);
        const std::string frame = frameFile(folder.path, k), file = again.file("again.png");
        ProgramRun record = run({"--print-location", frame});
        ASSERT_EQ(record.status, 0) << record.err;
        // Found without std::regex, whose matcher recurses once a character: a span of some
        // 10,000 digits overflows the stack under the address sanitizer.
        const std::string key = "\nspan = ";
        const size_t at = record.out.find(key);
        ASSERT_NE(at, std::string::npos) << record.out.substr(0, 400);
        const size_t from = at + key.size(), to = record.out.find(' ', from);
        ASSERT_NE(to, std::string::npos) << record.out.substr(0, 400);
        const std::string span = record.out.substr(from, to - from);
        Number width(64, span.c_str());
        EXPECT_LT(mpfr_get_exp(width), -1021) << span.substr(0, 20);
        ProgramRun one = run({"--render", file, "--location", frame});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(contents(file), contents(frame));
    }
}

}  // namespace

TEST(MovieCommand, FramesFarBelowADoubleAreRendersOfTheirRecords)
{
    expectDeepFramesAreRendersOfTheirRecords("1e-1000", 1000, 16, 12, {"400-402", "999-1000"},
                                             {400, 401, 402, 999, 1000});
}

// Some 33,000 bits a frame, near the zoom floor.
TEST(MovieCommand, FramesNearTheZoomFloorAreRendersOfTheirRecords)
{
    expectDeepFramesAreRendersOfTheirRecords("1e-10000", 300, 64, 48, {"150-150", "299-299"},
                                             {150, 299});
}

// Three ranges as three processes under GNU parallel give, between them, the bytes of one run
// over every frame.
TEST(MovieCommand, RangesUnderGnuParallelMakeTheWholeRun)
{
    if (!hasCommand("parallel"))
        GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    Folder whole, split;
    ProgramRun one = run(movieArgs(whole.path, 9));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "");
    ASSERT_EQ(whole.entries().size(), 9u);

    // -q: each argument stays one word in the shell that parallel runs the command in.
    std::string command = "timeout 50 parallel -q --will-cite --halt now,fail=1 " +
                          std::string(VIEWER_PATH);
    for (const std::string& a : movieArgs(split.path, 9))
        command += " '" + a + "'";
    command += " --range {} ::: 1-3 4-6 7-9 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(framesIn(split), framesIn(whole));
}

// A run killed outright leaves complete frames only; one stopped by SIGTERM says where it
// stopped and leaves no temporary file; the third run draws the rest, and the set is that of one
// run from the start.
TEST(MovieCommand, AStoppedRunGoesOnWhereItStopped)
{
    Folder whole, stopped;
    // Slow frames: 160 x 120 into the spirals of the Seahorse Valley at 20000 iterations, on
    // two threads.
    auto args = [](const std::string& folder) {
        return std::vector<std::string>{"--movie",  folder,           "--frames",
                                        "14",       "--width",        "160",
                                        "--height", "120",            "--center",
                                        "-0.743643887035", "0.131825904207", "--span",
                                        "1e-11",    "--gradient",     "20000"};
    };
    setenv("FRACTAL_THREADS", "2", 1);
    auto frames = [](const Folder& f) {
        int n = 0;
        for (const std::string& name : f.entries())
            n += name.size() == 16 && name.compare(0, 6, "frame-") == 0;
        return n;
    };
    // Starts a run and sends it the signal once the folder holds that many frames.
    auto stopAt = [&](int count, int signal) {
        pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stdout);
            if (signal == SIGKILL)
                freopen("/dev/null", "w", stderr);
            startProgram(args(stopped.path));
        }
        for (int i = 0; i < 20000 && frames(stopped) < count; ++i)
            usleep(1000);
        kill(pid, signal);
        return waitFor(pid);
    };

    EXPECT_EQ(stopAt(3, SIGKILL), -1);
    int kept = frames(stopped);
    EXPECT_GE(kept, 3);
    EXPECT_LT(kept, 14) << "the run ended before it was killed";
    // The lock file stays after a kill; the next run takes it over.
    for (const std::string& name : stopped.entries()) {
        if (name.find(".tmp-") == std::string::npos && name != ".fractal-viewer.lock") {
            EXPECT_EQ(decodePng(stopped.file(name.c_str())).problem, "") << name;
        }
    }

    // SIGTERM: its line goes to this test's standard error through the pipe of run() below,
    // so this run is read through a pipe of its own.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        freopen("/dev/null", "w", stdout);
        startProgram(args(stopped.path));
    }
    close(err[1]);
    for (int i = 0; i < 20000 && frames(stopped) < kept + 2; ++i)
        usleep(1000);
    kill(pid, SIGTERM);
    std::string said, ignored;
    readUntilEnd(err[0], -1, said, ignored, 20);
    close(err[0]);
    EXPECT_EQ(waitFor(pid), 1);
    std::smatch m;
    EXPECT_TRUE(std::regex_match(said, m,
                                 std::regex("fractal-viewer: " + stopped.path +
                                            ": stopped at frame ([0-9]+); the same command "
                                            "goes on\n")))
        << said;
    EXPECT_FALSE(anyTemporary(stopped));
    EXPECT_LT(frames(stopped), 14) << "the run ended before it was stopped";

    ProgramRun last = run(args(stopped.path));
    ProgramRun all = run(args(whole.path));
    unsetenv("FRACTAL_THREADS");
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(frames(whole), 14);
    EXPECT_EQ(framesIn(stopped), framesIn(whole));
}

// Each of the four stop signals, sent once the frame's temporary file exists: status 1, the
// line that says where the run stopped, no temporary or lock file, the frame's name as it was.
TEST(MovieCommand, StopSignalsLeaveTheFrameAsItWas)
{
    struct Case {
        int signal;
        bool earlier;  // a file of the frame's name before the run
    } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        Folder folder;
        const std::string frame = frameFile(folder.path, 2), before = "not a frame yet";
        if (c.earlier)
            std::ofstream(frame, std::ios::binary) << before;
        std::vector<std::string> args = movieArgs(folder.path, 2, 2000, 1500);
        args.insert(args.end(), {"--range", "2-2"});
        bool signalled = false;
        ProgramRun r = runAndSignal(args, c.signal, [&] { return anyTemporary(folder); },
                                    signalled);
        ASSERT_TRUE(signalled) << "the frame was done before its temporary file was seen";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "fractal-viewer: " + folder.path +
                             ": stopped at frame 2; the same command goes on\n");
        EXPECT_EQ(folder.entries(),
                  c.earlier ? std::vector<std::string>{"frame-000002.png"}
                            : std::vector<std::string>{});
        if (c.earlier) {
            EXPECT_EQ(contents(frame), before);
        }
    }
}

// What the folder holds before a run: a FIFO of a frame's name is refused at once, by name; a
// million frames with a few files take only those few; only the run's own leftovers go, never
// names it does not make; frames past the movie's last are refused with nothing removed.
TEST(MovieCommand, TheFolderKeepsWhatIsNotTheRunsOwn)
{
    const std::vector<std::string> foreign = {
        "frame-000005.png.tmp-abc_ef", "frame-000005.png.tmp-abcdefg",
        "frame-000007.png.tmp-abcdef", "frame-5.png.tmp-abcdef", "notes.tmp-abcdef"};
    struct Case {
        const char* what;
        std::vector<std::string> files;  // in the folder before the run
        const char* fifo;                // a FIFO of this name too
        int frames;
        const char* range;
        int status;
        const char* message;  // after "fractal-viewer: " and the folder's path; none: ""
        std::vector<std::string> after;
    } cases[] = {
        {"a FIFO of a frame's name", {}, "frame-000005.png", 9, "5-6", 1,
         "/frame-000005.png is a FIFO, where a frame's file goes", {"frame-000005.png"}},
        {"a million frames, two drawn", {"frame-000003.png"}, nullptr, 999999, "999998-999999",
         0, nullptr, {"frame-000003.png", "frame-999998.png", "frame-999999.png"}},
        {"foreign names and a leftover", foreign, nullptr, 9, "5-6", 0, nullptr, {}},
        {"frames past the last", {"frame-000012.png", "frame-000010.png",
                                  "frame-000005.png.tmp-aB3dE9"}, nullptr, 9, "5-6", 1,
         "/frame-000010.png is past the last frame, 9: the folder holds another movie",
         {"frame-000005.png.tmp-aB3dE9", "frame-000010.png", "frame-000012.png"}},
    };
    cases[2].files.push_back("frame-000005.png.tmp-aB3dE9");
    cases[2].after = foreign;
    cases[2].after.insert(cases[2].after.end(), {"frame-000005.png", "frame-000006.png"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        for (const std::string& name : c.files)
            std::ofstream(folder.file(name.c_str())) << "not a frame";
        if (c.fifo) {
            ASSERT_EQ(mkfifo(folder.file(c.fifo).c_str(), 0600), 0);
        }
        std::vector<std::string> args = movieArgs(folder.path, c.frames);
        args.insert(args.end(), {"--range", c.range});
        ProgramRun r = run(args, 20);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.message ? "fractal-viewer: " + folder.path + c.message + "\n" : "");
        std::sort(c.after.begin(), c.after.end());
        EXPECT_EQ(folder.entries(), c.after);
    }
}

// A second run whose range overlaps the first's is refused at once, naming the first; one of
// another range goes on beside it; the lock file goes with the last run.
TEST(MovieCommand, ASecondRunOfTheRangeIsRefused)
{
    Folder folder;
    std::vector<std::string> slow = movieArgs(folder.path, 2, 2000, 1500);
    slow.insert(slow.end(), {"--range", "2-2"});
    pid_t first = fork();
    if (first == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        startProgram(slow);
    }
    for (int i = 0; i < 20000 && !anyTemporary(folder); ++i)
        usleep(1000);
    // Held where it is, with its lock, for as long as the others take.
    kill(first, SIGSTOP);
    ASSERT_TRUE(anyTemporary(folder)) << "the first run did not start its frame";
    ProgramRun second = run(slow, 20);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "fractal-viewer: " + folder.path + ": process " +
                              std::to_string(first) + " is drawing frames of this range\n");
    std::vector<std::string> other = movieArgs(folder.path, 2, 64, 48);
    other.insert(other.end(), {"--range", "1-1"});
    ProgramRun beside = run(other, 20);
    EXPECT_EQ(beside.status, 0) << beside.err;
    kill(first, SIGTERM);
    kill(first, SIGCONT);
    EXPECT_EQ(waitFor(first), 1);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame-000001.png"});
}

// Each bad input: one line on standard error (with the help after a usage error), the status,
// nothing written.
TEST(MovieCommand, BadInputGivesOneLineAndWritesNothing)
{
    Folder folder;
    const std::string file = folder.file("file"), missing = folder.file("missing");
    std::ofstream(file) << "not a folder";
    const std::string usage = usageText();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {movieArgs(missing, 9), 1,
         "no folder " + missing + " (No such file or directory)"},
        {movieArgs(file, 9), 1, file + " is not a folder"},
        {movieArgs(folder.path, 1), 2, "--frames: 1 is outside 2 to 999999"},
        {movieArgs(folder.path, 1000000), 2, "--frames: 1000000 is outside 2 to 999999"},
        {{"--movie", folder.path, "--frames", "ten"}, 2, "--frames: 'ten' is not a whole number"},
        {{"--movie", folder.path, "--range", "1-101"}, 2,
         "--range: 1-101 is not a range within 1-100"},
        {{"--movie", folder.path, "--frames", "5", "--range", "0-2"}, 2,
         "--range: 0-2 is not a range within 1-5"},
        {{"--movie", folder.path, "--range", "2"}, 2, "--range: '2' is not two frame numbers A-B"},
        {{"--movie", folder.path}, 2, "--movie: the place is not deeper than the start-up view"},
        {{"--movie", folder.path, "--view", "-3", "-3", "3", "3"}, 2,
         "--movie: the place is not deeper than the start-up view"},
        {{"--movie", folder.path, "--render", file}, 2, "--movie and --render do not go together"},
        {{"--movie", folder.path, "--print-location", file}, 2,
         "--movie and --print-location do not go together"},
        {{"--manual-options", "--movie", folder.path}, 2,
         "--movie and --manual-options do not go together"},
        {{"--movie", "", "--view", "0", "0", "1", "1"}, 2, "--movie: the folder name is empty"},
        {{"--view", "0", "0", "1", "1", "--movie"}, 2, "--movie needs a value"},
        {{"--movie", folder.path, "--width", "0"}, 2, "--width: 0 is outside 1 to 65535"},
        {{"--movie", folder.path, "--location", missing}, 1,
         missing + ": it cannot be opened (No such file or directory)"},
        {{"--movie", folder.path, "--location", file}, 1,
         file + ": line 1 is not of the form key = value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "fractal-viewer: " + c.message + "\n" + (c.status == 2 ? usage : ""));
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"file"});

    // A folder nothing can be created in: read-only for a user, a read-only file system for
    // root, whom permissions do not stop.
    const std::string locked = folder.file("locked");
    mkdir(locked.c_str(), 0555);
    Tmpfs readonly(locked, "ro,size=64k");
    if (geteuid() == 0 && !readonly.mounted()) {
        GTEST_SKIP() << "no read-only folder for root here: mount refused";
    }
    ProgramRun r = run(movieArgs(locked, 9));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fractal-viewer: no frame can be written into " + locked + " (" +
                         strerror(geteuid() == 0 ? EROFS : EACCES) + ")\n");
}

// A movie whose deepest frame cannot get the memory for its reference orbit (a gradient of
// 16777216 inside the main cardioid, 768 MiB while the orbit grows): status 1, one line that
// names the frame and what it could not have, and no frame saved, so that a run with the
// memory draws them all.
TEST(MovieCommand, AFrameWithoutItsMemoryStopsTheRun)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot run under a memory limit";
#endif
    Folder folder;
    ProgramRun r = run({"--movie", folder.path, "--frames", "2", "--center", "-0.1", "0.05",
                        "--span", "1e-20", "--gradient", "16777216", "--width", "16", "--height",
                        "12"},
                       60, {}, 600000000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fractal-viewer: frame 2 could not be written to " + folder.path +
                         "/frame-000002.png: no memory for the reference orbit of 16777216 "
                         "iterations\n");
    EXPECT_TRUE(folder.empty());
}

// A disk that fills up during the run: status 1, one line that names the frame, no trace of
// that frame or of the others under way, and the frames written before complete.
TEST(MovieCommand, AFullDiskStopsTheRunAtItsFrame)
{
    Folder folder;
    // Room for a few of the 40 frames (380 KB in all, 18 KB at most), three lanes at a time.
    Tmpfs small(folder.path, "size=160k");
    if (!small.mounted())
        GTEST_SKIP() << "no small file system: mount refused (the test needs root)";
    std::vector<std::string> args = movieArgs(folder.path, 40, 128, 96);
    ProgramRun r = run(args);
    EXPECT_EQ(r.status, 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.err, m,
        std::regex("fractal-viewer: frame ([0-9]+) could not be written to " + folder.path +
                   "/frame-0000([0-9][0-9])\\.png: [^\n]+\n")))
        << r.err;
    EXPECT_EQ(m[1].str(), std::to_string(std::stoi(m[2].str())));
    const int failed = std::stoi(m[1].str());
    EXPECT_FALSE(anyTemporary(folder));
    EXPECT_FALSE(exists(frameFile(folder.path, failed)));
    // The frames that were written before are there, whole; the deepest went first.
    std::vector<std::string> names = folder.entries();
    EXPECT_GE(names.size(), 1u);
    EXPECT_TRUE(exists(frameFile(folder.path, 40)));
    for (const std::string& name : names)
        EXPECT_EQ(decodePng(folder.file(name.c_str())).problem, "") << name;
}
