// The program's render from the command line, run as its own process without a display: every
// option once against Save PNG's file of the same picture, each bad value's message and status,
// an unwritable file, a full disk, the progress of a slow render on a pipe and on a terminal,
// and the memory a 20000-pixel-wide render takes.
#include "cli/RenderCommand.h"

#include "canvas/PreciseView.h"
#include "pictures/Mandelbrot.h"
#include "ui/FractalUi.h"
#include "BigNumber.h"
#include "ui/PngExport.h"
#include "TestFolder.h"
#include "TestPng.h"
#include "TestProgram.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {


std::string number(double v)
{
    char text[40];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A canvas with its report lines kept out of the test's output.
struct QuietCanvas {
    FractalCanvas* canvas;
    explicit QuietCanvas(TestSeams& seams)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        canvas = new FractalCanvas(&seams.interrupter);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    ~QuietCanvas() { delete canvas; }
    template <typename F>
    void quietly(F f)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
};

}  // namespace

// Each picture with every option of its own, on the view the canvas shows after a zoom: the
// render's file holds the pixels of Save PNG's file at that width.
TEST(RenderCommand, EveryOptionGivesWhatSavePngWrites)
{
    TestSeams seams;
    PumpSwap quiet(seams, [] { return false; });
    QuietCanvas q(seams);
    FractalCanvas& c = *q.canvas;
    struct Case {
        const char* name;
        Picture* picture;
        std::vector<std::string> options;
        void (*set)(FractalCanvas&);
    } cases[] = {
        {"mandelbrot", &c.pictures.mandelbrot,
         {"--scheme", "test gradient", "--gradient", "100", "--norm", "4.5"},
         [](FractalCanvas& k) {
             k.pictures.mandelbrot.colormaker = &k.pictures.mandelbrot.colormakers[7];
             k.pictures.mandelbrot.gradientlength = 100;
             k.pictures.mandelbrot.maxsquarenorm = 4.5;
         }},
        {"feigenbaum", &c.pictures.feigenbaum, {}, [](FractalCanvas&) {}},
        {"mira", &c.pictures.mira, {"--a", "0.31", "--b", "0.9", "--iterations", "300000", "--offset", "50"},
         [](FractalCanvas& k) {
             k.pictures.mira.a = 0.31;
             k.pictures.mira.b = 0.9;
             k.pictures.mira.iterations = 300000;
             k.pictures.mira.drawoffset = 50;
         }},
        {"hfractal", &c.pictures.hfractal, {"--order", "8"}, [](FractalCanvas& k) { k.pictures.hfractal.order = 8; }},
        {"pythagoras", &c.pictures.pythagorastree, {"--order", "7"},
         [](FractalCanvas& k) { k.pictures.pythagorastree.order = 7; }},
        {"sierpinski", &c.pictures.sierpinski, {"--order", "6"},
         [](FractalCanvas& k) { k.pictures.sierpinski.order = 6; }},
    };
    Folder folder;
    std::string exported = folder.file("export.png"), rendered = folder.file("render.png");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        q.quietly([&] {
            k.set(c);
            c.setPicture(*k.picture);
            c.zoomIn(150, 100, 650, 500);
            ASSERT_EQ(PngExport::render(c, 1000, exported.c_str()), SaveResult::written);
        });
        std::vector<std::string> args = {"--render", rendered, "--picture", k.name,
                                         "--width", "1000", "--height", "750", "--view",
                                         number(c.screen.view.x1), number(c.screen.view.y1),
                                         number(c.screen.view.x2), number(c.screen.view.y2)};
        args.insert(args.end(), k.options.begin(), k.options.end());
        ProgramRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "") << "a render's only output is its file";
        DecodedPng a = decodePng(exported), b = decodePng(rendered);
        ASSERT_EQ(b.problem, "");
        EXPECT_EQ(b.width, 1000u);
        EXPECT_EQ(b.height, 750u);
        EXPECT_TRUE(a.pixels == b.pixels) << "the render differs from the export";
    }
}

// Without --height the view's ratio gives it; the defaults draw the Mandelbrot set as the window
// opens, 800 x 600.
TEST(RenderCommand, DefaultsAndTheHeightFromTheView)
{
    Folder folder;
    std::string path = folder.file("default.png");
    ProgramRun r = run({"--render", path});
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedPng d = decodePng(path);
    EXPECT_EQ(d.width, 800u);
    EXPECT_EQ(d.height, 600u);  // the window's ratio at start-up
    EXPECT_EQ(d.rgba(400, 300), 0x000000FFu) << "-0.5 lies in the set";

    r = run({"--render=" + path, "--picture", "sierpinski", "--width", "640", "--view", "-1",
             "-0.25", "1", "0.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    d = decodePng(path);
    EXPECT_EQ(d.width, 640u);
    EXPECT_EQ(d.height, 160u);
}

// Each option's bad value: its one-line message, then the usage, on standard error; status 2;
// nothing on standard output and no file.
TEST(RenderCommand, BadValuesAreRefusedWithTheirMessage)
{
    Folder folder;
    std::string path = folder.file("refused.png");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--picture", "julia"},
         "--picture: 'julia' is not one of mandelbrot, feigenbaum, mira, hfractal, pythagoras, "
         "sierpinski"},
        {{"--width", "0"}, "--width: 0 is outside 1 to 65535"},
        {{"--height", "65536"}, "--height: 65536 is outside 1 to 65535"},
        {{"--view", "0", "0", "1"}, "--view needs four numbers: X1 Y1 X2 Y2"},
        {{"--view", "0", "1", "1", "1"}, "--view: the corners must differ in x and in y"},
        {{"--scheme", "Purple"},
         "--scheme: 'Purple' is not one of 'White Gradient', 'Red Gradient', 'Green Gradient', "
         "'Blue Gradient', 'Cyan Gradient', 'Modulo1 Gradient', 'Modulo2 Gradient', "
         "'Test Gradient'"},
        {{"--gradient", "15"}, "--gradient: 15 is outside 16 to 16777216"},
        {{"--norm", "lots"}, "--norm: 'lots' is not a number"},
        {{"--limit", "15"}, "--limit: 15 is outside 16 to 2147483647"},
        {{"--limit", "2147483648"}, "--limit: 2147483648 is outside 16 to 2147483647"},
        {{"--limit", "x"}, "--limit: 'x' is not a whole number"},
        {{"--limit", ""}, "--limit: '' is not a whole number"},
        {{"--picture", "mira", "--a", "inf"}, "--a: 'inf' is not a number"},
        {{"--picture", "mira", "--b", ""}, "--b: the number is missing"},
        {{"--picture", "mira", "--iterations", "-1"}, "--iterations: -1 is outside 0 to 2147483647"},
        {{"--picture", "mira", "--offset", "1.5"}, "--offset: '1.5' is not a whole number"},
        {{"--picture", "sierpinski", "--order", "15"}, "--order: 15 is outside -1000 to 14"},
        {{"--order", "3"},
         "--order applies to hfractal, pythagoras and sierpinski only, not to mandelbrot"},
        {{"--colour", "red"}, "unknown option '--colour'"},
        {{"--samples", "0"}, "--samples: 0 is outside 1 to 8"},
        {{"--samples", "9"}, "--samples: 9 is outside 1 to 8"},
        {{"--samples", "x"}, "--samples: 'x' is not a whole number"},
        {{"--samples", ""}, "--samples: '' is not a whole number"},
        {{"--samples="}, "--samples: '' is not a whole number"},
        {{"--samples"}, "--samples needs a value"},
    };
    const std::string usage = usageText();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--render", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.message);
        ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("fractal-viewer: ") + c.message + "\n" + usage);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(exists(path));
    }
    ProgramRun bare = run({"--render"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err, "fractal-viewer: --render needs a value\n" + usage);
}

TEST(RenderCommand, HelpAndVersion)
{
    ProgramRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usageText());
    EXPECT_EQ(help.err, "");
    ProgramRun version = run({"--render", "x.png", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, versionText());
}

// A file that cannot be written: status 1 and one line that says why; nothing is left.
TEST(RenderCommand, UnwritableFileGivesOneLine)
{
    Folder folder;
    std::string path = folder.file("missing/picture.png");
    ProgramRun r = run({"--render", path, "--width", "64"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fractal-viewer: " + path +
                         " could not be written: no file can be created in its folder (No such "
                         "file or directory)\n");
    EXPECT_TRUE(folder.empty());
}

// A disk too small for the image: the write's own error, status 1, the older file as it was
// and nothing left beside it, for a render and for a movie's frame.
TEST(RenderCommand, FullDiskSaysNoSpaceLeft)
{
    Folder folder;
    Tmpfs disk(folder.path, "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system: mount refused (the test needs root)";
    const std::string target = folder.file("picture.png");
    const std::string older = "an older picture";
    const std::string nospace =
        std::string("the PNG encoder failed while writing the file (") + strerror(ENOSPC) + ")";
    // 246 KB of detail as a file: more than the disk holds.
    const std::vector<std::string> place = {"--center", "-0.743643887", "0.131825904", "--span",
                                            "1e-3", "--width", "600", "--height", "450"};
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {"render", {"--render", target},
         "fractal-viewer: " + target + " could not be written: " + nospace + "\n"},
        {"movie",
         {"--movie", folder.path, "--frames", "2", "--range", "2-2"},
         "fractal-viewer: frame 2 could not be written to " + folder.file("frame-000002.png") +
             ": " + nospace + "\n"},
    };
    FILE* f = fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(older.c_str(), f);
    fclose(f);
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.args.insert(row.args.end(), place.begin(), place.end());
        ProgramRun r = run(row.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, row.line);
        EXPECT_EQ(contents(target), older);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.png"});
    }
}

// The arguments of a render 1e-20 wide inside the main cardioid at the longest gradient: a
// palette of 64 MiB, a reference orbit of 16777218 iterates (256 MiB, some 768 MiB while its
// storage grows) with no cycle to cut it short, and bilinear steps of some 1.5 GiB over it.
std::vector<std::string> hungryRender(const std::string& path)
{
    return {"--render", path, "--center", "-0.1", "0.05", "--span", "1e-20", "--gradient",
            "16777216", "--width", "16", "--height", "12"};
}

// A render whose drawing cannot get its memory: status 1, one line naming what it could not
// have, no file and no temporary; a file of that name stays as it was.
TEST(RenderCommand, DrawingWithoutItsMemoryGivesOneLine)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot run under a memory limit";
#endif
    const struct {
        const char* name;
        rlim_t limit;  // bytes of address space
        bool existing;
        const char* words;
    } cases[] = {
        {"orbit", 600000000, false, "no memory for the reference orbit of 16777216 iterations"},
        {"steps", 1200000000, true,
         "no memory for the bilinear steps over the reference orbit of 16777216 iterations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string path = folder.file("deep.png");
        if (c.existing) {
            writeFile(path, "an older picture");
        }
        ProgramRun r = run(hungryRender(path), 60, {}, c.limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "fractal-viewer: " + path + " could not be written: " + c.words + "\n");
        EXPECT_EQ(r.out, "");
        if (c.existing) {
            EXPECT_EQ(contents(path), "an older picture");
            EXPECT_EQ(folder.entries(), std::vector<std::string>{"deep.png"});
        } else {
            EXPECT_TRUE(folder.empty());
        }
    }
}

// Mira goes over its whole orbit of 50 million points for each of the three bands: two seconds
// or more in all, well past the second the progress waits for. On a pipe the progress is a few
// lines up to 100%; on a terminal one line that is rewritten in place.
TEST(RenderCommand, SlowRendersShowTheirProgress)
{
    Folder folder;
    std::string path = folder.file("slow.png");
    const std::vector<std::string> args = {"--render", path, "--picture", "mira", "--width",
                                           "600", "--height", "2500", "--iterations", "50000000"};
    ProgramRun piped = run(args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    std::regex line("fractal-viewer: rendering " + path + ": ([0-9]+)%\n");
    int lines = 0, last = -1;
    for (std::sregex_iterator i(piped.err.begin(), piped.err.end(), line), end; i != end; ++i) {
        int percent = std::stoi((*i)[1]);
        EXPECT_GT(percent, last);
        last = percent;
        ++lines;
    }
    EXPECT_GE(lines, 1) << piped.err;
    EXPECT_LE(lines, 5) << piped.err;
    EXPECT_EQ(last, 100) << piped.err;
    EXPECT_EQ(std::regex_replace(piped.err, line, ""), "") << "only progress lines";

    ProgramRun shown = runOnTerminal(args);
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::string endline = "\rfractal-viewer: rendering " + path + ": 100%";
    ASSERT_GE(shown.err.size(), endline.size() + 2);
    // The terminal turns the closing newline into a carriage return and a line feed.
    EXPECT_EQ(shown.err.substr(shown.err.size() - endline.size() - 2), endline + "\r\n");
    EXPECT_EQ(shown.err[0], '\r') << "every update starts again at the line's beginning";
    EXPECT_EQ(shown.err.find('\n'), shown.err.size() - 1) << shown.err;
}

// The progress line against a clock the test turns: nothing in the first second, then every
// percent in place on a terminal, and a line at each quarter elsewhere.
TEST(RenderCommand, ProgressLineWaitsASecondThenCounts)
{
    static double clock;
    clock = 0;
    struct Case {
        bool terminal;
        const char* expected;
    } cases[] = {
        {true, "\rfractal-viewer: rendering a.png:  30%\rfractal-viewer: rendering a.png:  31%"
               "\rfractal-viewer: rendering a.png:  40%\rfractal-viewer: rendering a.png:  80%"
               "\rfractal-viewer: rendering a.png: 100%\n"},
        {false, "fractal-viewer: rendering a.png: 30%\nfractal-viewer: rendering a.png: 80%\n"
                "fractal-viewer: rendering a.png: 100%\n"},
    };
    for (const Case& c : cases) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        clock = 100;
        ProgressLine progress(out, c.terminal, "a.png", [] { return clock; });
        for (double done : {0.1, 0.2}) {
            clock += 0.4;
            progress.progress(done);
        }
        clock += 0.4;  // 1.2 s: shown from here on
        for (double done : {0.3, 0.305, 0.31, 0.4, 0.8, 1.0})
            progress.progress(done);
        progress.finish();
        fclose(out);
        EXPECT_EQ(std::string(text, size), c.expected);
        free(text);
    }
}

// A deep render of one band, whose reference orbit of a million iterations (inside the main
// cardioid, no cycle to cut it short) takes most of its time, on a clock that is past the delay
// from the start: on a terminal the line counts up through the orbit's share of the band, below
// 60%, before the band is written; on a pipe, where a render that fails in its drawing has its
// one line, the band's end alone is told.
TEST(RenderCommand, ProgressLineCountsThroughTheReferenceOrbit)
{
    static double clock;
    Big cx(400, "-0.1"), cy(400, "0.05");
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 1e-100, 0.75e-100, 16, 12, true));
    Folder folder;
    for (bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        Mandelbrot m;
        m.gradientlength = 1 << 20;
        BandedRender::Job job;
        job.picture = &m;
        job.width = 16;
        job.height = 12;
        job.precise = &view;
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        clock = 0;
        ProgressLine line(out, terminal, "a.png", [] { return clock += 2; });
        job.watcher = &line;
        ASSERT_EQ(BandedRender::render(job, folder.file("a.png").c_str()).result,
                  SaveResult::written);
        line.finish();
        fclose(out);
        const std::string err(text, size);
        free(text);
        std::vector<int> percents;
        std::regex shown(terminal ? "\\rfractal-viewer: rendering a\\.png: +([0-9]+)%"
                                  : "fractal-viewer: rendering a\\.png: ([0-9]+)%\n");
        for (std::sregex_iterator i(err.begin(), err.end(), shown), end; i != end; ++i)
            percents.push_back(std::stoi((*i)[1]));
        ASSERT_FALSE(percents.empty()) << err;
        EXPECT_EQ(percents.back(), 100) << err;
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << err;
        int inorbit = 0;
        for (int p : percents)
            inorbit += p > 0 && p < 60;
        if (terminal) {
            EXPECT_GE(inorbit, 5) << err;
            EXPECT_EQ(std::regex_replace(err, shown, ""), "\n") << "only the progress line";
        } else {
            EXPECT_EQ(err, "fractal-viewer: rendering a.png: 100%\n");
        }
    }
}

// The delay against a clock the test turns: nothing until the delay has passed (strictly), then
// at most once an interval from the last time it gave true; a line never shown is never ended.
TEST(ProgressDelay, WaitsItsDelayThenKeepsItsInterval)
{
    static double clock;
    struct Case {
        double delay, interval;
        std::vector<double> times;  // of the calls, after a start at 0
        const char* expected;       // of tick(interval) at each: 1 true, 0 false
    } cases[] = {
        {1, 0, {0.5, 1.0, 1.01, 1.02, 3}, "00111"},
        {1, 0.25, {1.1, 1.2, 1.35, 1.36, 1.6}, "10101"},
        {0, 5, {0, 4.9, 5, 9.9, 10}, "00101"},
    };
    for (const Case& c : cases) {
        clock = 0;
        ProgressDelay delay(c.delay, [] { return clock; });
        std::string got;
        for (double t : c.times) {
            clock = t;
            got += delay.tick(c.interval) ? '1' : '0';
        }
        EXPECT_EQ(got, c.expected) << "delay " << c.delay << ", interval " << c.interval;
        EXPECT_EQ(delay.elapsed(), c.times.back());
    }

    // A render whose delay passed only after its last progress showed no line to end.
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    clock = 0;
    ProgressLine line(out, true, "a.png", [] { return clock; });
    line.progress(0.5);
    clock = 2;
    line.finish();
    fclose(out);
    EXPECT_EQ(std::string(text, size), "");
    free(text);
}

// A render 20000 pixels wide, in a process of its own, keeps its peak resident memory (VmHWM
// of /proc/self/status) far below the 400 MB of one surface of the whole image.
TEST(RenderCommand, WideRenderStaysWithinItsMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the program's";
#endif
    Folder folder;
    std::string path = folder.file("wide.png");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        RenderRequest r;
        r.output = path;
        r.place.picture = "sierpinski";
        r.place.parameters["order"] = 3;
        Place::Drawing& d = r.place.drawing;
        d.width = 20000;
        d.height = 5000;
        d.view = {-2, -0.5, 2, 0.5};
        d.xscale = d.yscale = 5000;
        FILE* none = fopen("/dev/null", "w");
        int status = runRender(r, none);
        long peak = -1;
        FILE* f = fopen("/proc/self/status", "r");
        char line[256];
        while (f && fgets(line, sizeof line, f))
            if (sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                break;
        dprintf(report[1], "%d %ld\n", status, peak);
        _exit(0);
    }
    close(report[1]);
    std::string text, unused;
    readUntilEnd(report[0], -1, text, unused, 50);
    close(report[0]);
    waitpid(pid, nullptr, 0);
    int status = -1;
    long peak = -1;
    ASSERT_EQ(sscanf(text.c_str(), "%d %ld", &status, &peak), 2) << text;
    EXPECT_EQ(status, renderwritten);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 300L * 1024) << "kB at the peak";
    printf("peak resident memory of a 20000 x 5000 render: %ld kB\n", peak);
    DecodedPng d = decodePng(path);
    EXPECT_EQ(d.width, 20000u);
    EXPECT_EQ(d.height, 5000u);
}

namespace {

// Whether the folder holds a name with ".tmp-" in it: a file being written.
bool holdsTemporary(const Folder& folder)
{
    for (const std::string& name : folder.entries())
        if (name.find(".tmp-") != std::string::npos)
            return true;
    return false;
}

}  // namespace

// Each of the four stop signals, sent once the temporary file of a large render exists: status
// 1, one line, no temporary file, and the target as it was (a file there keeps its bytes).
// A supersampled render stopped by a signal once its file is begun leaves nothing either.
TEST(RenderCommand, StopSignalsLeaveNoSupersampledFile)
{
    Folder folder;
    const std::string path = folder.file("sampled.png");
    bool signalled = false;
    ProgramRun r = runAndSignal({"--render", path, "--width", "8000", "--height", "3000",
                                 "--samples", "3", "--gradient", "20000"},
                                SIGTERM, [&] { return holdsTemporary(folder); }, signalled);
    ASSERT_TRUE(signalled) << "the render ended before its temporary file was seen";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "fractal-viewer: " + path + " could not be written: the render was cancelled\n");
    EXPECT_TRUE(folder.entries().empty());
}

TEST(RenderCommand, StopSignalsLeaveTheTargetAsItWas)
{
    struct Case {
        int signal;
        bool target;  // a file of the target's name before the render
    } cases[] = {{SIGINT, false}, {SIGTERM, true}, {SIGHUP, true}, {SIGQUIT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        Folder folder;
        const std::string path = folder.file("large.png");
        const std::string before = "the earlier file";
        if (c.target)
            std::ofstream(path, std::ios::binary) << before;
        bool signalled = false;
        ProgramRun r = runAndSignal({"--render", path, "--width", "16383", "--height", "6000",
                                     "--gradient", "20000"},
                                    c.signal, [&] { return holdsTemporary(folder); }, signalled);
        ASSERT_TRUE(signalled) << "the render ended before its temporary file was seen";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "fractal-viewer: " + path +
                             " could not be written: the render was cancelled\n");
        EXPECT_FALSE(holdsTemporary(folder));
        EXPECT_EQ(exists(path), c.target);
        if (c.target) {
            EXPECT_EQ(contents(path), before);
        }
    }
}
