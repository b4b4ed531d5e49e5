// The viewer opened at a place: both windows come up before its one drawing, no drawing of the
// default view comes first, a key stops that drawing as it stops any other, and the line's
// options override the file's fields.
#include "Desk.h"
#include "../../TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <functional>
#include <vector>

namespace {

// The columns of a tile of the Mandelbrot set's sweep: a stopped drawing has at most this many
// columns between its complete ones and the clear ones.
const int tilecolumns = 64;
const unsigned long clearcolour = 0x000000;
// The window of a drawing that has run for a second, and the middle of its button (Stop, then
// Close after a stop before the pixels) in its own pixels.
const char* const drawingwindow = "Drawing Progress";
const int buttonx = 250, buttony = 89;

std::string id(Window w) { return std::to_string(w); }

// The screen's pixels of a PNG file the program wrote (its alpha left out); empty when it
// cannot be read.
std::vector<unsigned long> screenPixels(const std::string& path)
{
    unsigned w = 0, h = 0;
    std::vector<unsigned long> pixels = readPng(path, w, h);
    for (unsigned long& p : pixels)
        p >>= 8;
    return pixels;
}

// Runs a render of the program to its end; true when it wrote its file.
bool render(const std::vector<std::string>& args)
{
    std::vector<std::string> line = {"--render"};
    line.insert(line.end(), args.begin(), args.end());
    Session s(line);
    return s.waitExit(60000) == 0;
}

// The viewer's line: the control window apart, then the arguments.
std::vector<std::string> viewerLine(const std::vector<std::string>& args)
{
    std::vector<std::string> line = deskplaces;
    line.insert(line.end(), args.begin(), args.end());
    return line;
}

// Waits until no window of the name is on show; false on time-out.
bool gone(Session& s, const char* name, int timeoutms)
{
    for (int waited = 0; waited <= timeoutms; waited += 100) {
        if (s.findWindow(name, 0) == 0)
            return true;
        usleep(100000);
    }
    return false;
}

// The first column of the canvas that differs from the expected picture; the width when none.
int firstDifferentColumn(const std::vector<unsigned long>& shown,
                         const std::vector<unsigned long>& expected, int w, int h)
{
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (shown[(size_t)y * w + x] != expected[(size_t)y * w + x])
                return x;
    return w;
}

// A place that one thread draws for many seconds, long after both windows are up:
// the neck of the main cardioid, whose points come to their cycles slowly, to a long gradient.
// Its file holds the place, drawn small; its picture in the window and the default view's, as
// the render draws them at the window's 800 x 600 pixels.
class SlowPlace : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<Folder>();
        file = folder->file("slow.png");
        ASSERT_TRUE(render({file, "--width", "80", "--center", "-0.75", "0.001", "--span",
                            "0.002", "--gradient", "200000"}));
        const std::string placed = folder->file("placed.png"), start = folder->file("start.png");
        ASSERT_TRUE(render({placed, "--location", file, "--width", "800"}));
        ASSERT_TRUE(render({start}));
        place = screenPixels(placed);
        startview = screenPixels(start);
        ASSERT_EQ(place.size(), 800u * 600u);
        ASSERT_EQ(startview.size(), 800u * 600u);
        ASSERT_NE(place, startview);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(place.empty());
        ASSERT_NE(s.display, nullptr);
        if (!s.windowManagerRuns())
            GTEST_SKIP() << "needs a window manager (run through scripts/with-x.sh --openbox)";
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(s.findWindows(canvas, control));
        const auto up = std::chrono::steady_clock::now() - started;
        RecordProperty("windows_up_ms",
                       (int)std::chrono::duration_cast<std::chrono::milliseconds>(up).count());
    }
    void TearDown() override
    {
        if (!control)
            return;
        s.requestClose(control);
        EXPECT_EQ(s.waitExit(10000), 0) << s.err();
    }
    std::vector<unsigned long> shown()
    {
        int w, h;
        return s.pixels(canvas, w, h);
    }
    // Once a stop has come, the canvas settles on the place's leading columns, complete, and
    // the clear colour past the tile that was being drawn.
    void expectCompleteColumnsThenClear()
    {
        std::vector<unsigned long> last, now;
        for (int waited = 0; waited <= 10000 && (now.empty() || now != last); waited += 300) {
            last = now;
            usleep(300000);
            now = shown();
        }
        ASSERT_EQ(now, last) << "the canvas did not settle";
        ASSERT_NE(now, place) << "the drawing was not stopped";
        const int w = 800, h = 600;
        const int complete = firstDifferentColumn(now, place, w, h);
        EXPECT_GT(complete, 0) << "no column of the place is on show";
        for (int x = complete + tilecolumns; x < w; ++x)
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(now[(size_t)y * w + x], clearcolour) << "at " << x << ", " << y;
    }

    // Some seconds into the drawing, when a tile's columns are complete even on a slow build,
    // stop tells the drawing window to stop: the place's complete columns stay, and the window
    // goes with the drawing.
    void stopThroughTheDrawingWindow(const std::function<bool(Window)>& stop)
    {
        const Window progress = s.findWindow(drawingwindow, 5000);
        ASSERT_NE(progress, 0u);
        usleep(4000000);
        ASSERT_TRUE(stop(progress));
        expectCompleteColumnsThenClear();
        EXPECT_TRUE(gone(s, drawingwindow, 3000)) << "the drawing window stayed";
    }

    static std::unique_ptr<Folder> folder;
    static std::string file;
    static std::vector<unsigned long> place, startview;
    // One thread draws the place for some seconds, long after both windows are up.
    Session s{viewerLine({file}), nullptr, {"FRACTAL_THREADS=1"}};
    Window canvas = 0, control = 0;
};

std::unique_ptr<Folder> SlowPlace::folder;
std::string SlowPlace::file;
std::vector<unsigned long> SlowPlace::place, SlowPlace::startview;

}  // namespace

// Every look at the canvas from the windows' coming up to the place's picture: never the
// default view's picture, and at first not yet the place's.
TEST_F(SlowPlace, BothWindowsComeUpBeforeItsOnlyDrawing)
{
    std::vector<std::vector<unsigned long>> looks;
    for (int waited = 0; waited <= 90000; waited += 100) {
        looks.push_back(shown());
        if (looks.back() == place)
            break;
        usleep(100000);
    }
    ASSERT_EQ(looks.back(), place) << "the place was not drawn in time";
    EXPECT_GE(looks.size(), 2u) << "the windows came up only once the place was drawn";
    for (size_t i = 0; i < looks.size(); ++i)
        ASSERT_NE(looks[i], startview) << "the default view was on show, look " << i;
}

// A key on the canvas some seconds into the drawing, when a tile's columns are complete even on
// a slow build: the canvas keeps the place's leading columns, complete, and the clear colour past
// the tile that was being drawn.
TEST_F(SlowPlace, AKeyStopsTheFirstDrawingLeavingItsCompleteColumns)
{
    usleep(5000000);
    ASSERT_TRUE(s.xdotool("windowfocus --sync " + id(canvas) + " key space"));
    expectCompleteColumnsThenClear();
}

// A second into the place's drawing its window comes up, within 2 s of the other two, while
// the drawing still runs.
TEST_F(SlowPlace, TheDrawingWindowComesUpWithinTwoSeconds)
{
    const auto started = std::chrono::steady_clock::now();
    const Window progress = s.findWindow(drawingwindow, 2000);
    ASSERT_NE(progress, 0u) << "no drawing window within 2 s";
    const auto up = std::chrono::steady_clock::now() - started;
    RecordProperty("drawing_window_ms",
                   (int)std::chrono::duration_cast<std::chrono::milliseconds>(up).count());
    EXPECT_NE(shown(), place) << "the drawing ended before its window came up";
}

// The drawing window's Stop stops the drawing as a key does, the place's complete columns kept,
// and the window goes with the drawing.
TEST_F(SlowPlace, TheDrawingWindowsStopLeavesItsCompleteColumns)
{
    stopThroughTheDrawingWindow(
        [&](Window progress) { return s.click(progress, buttonx, buttony); });
}

// The drawing window takes the keyboard as it comes up: a key typed there stops the drawing as
// one on the canvas does, and a Shift alone leaves it running.
TEST_F(SlowPlace, AKeyInTheDrawingWindowStopsAsOneOnTheCanvas)
{
    stopThroughTheDrawingWindow([&](Window progress) {
        if (!s.xdotool("windowfocus --sync " + id(progress) + " key Shift_L"))
            return false;
        usleep(500000);
        if (!s.findWindow(drawingwindow, 0) || shown() == place)
            return false;  // a Shift alone ended the drawing, or it ended by itself
        return s.xdotool("windowfocus --sync " + id(progress) + " key a");
    });
}

// A place deep enough for a reference orbit of seconds (1e-1000 wide inside the main cardioid,
// at a limit of 4 million; its whole drawing takes some 6 s on 15 cores): its drawing window
// comes up during the orbit, and a stop there leaves the canvas clear as a key does, with the
// window saying so until its Close, long after the drawing would have ended.
class DeepPlace : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<Folder>();
        file = folder->file("deep.png");
        ASSERT_TRUE(render({file, "--width", "80", "--center", "-0.1", "0.05", "--span",
                            "1e-1000", "--gradient", "100"}));
    }
    static void TearDownTestSuite() { folder.reset(); }
    void SetUp() override
    {
        ASSERT_NE(s.display, nullptr);
        if (!s.windowManagerRuns())
            GTEST_SKIP() << "needs a window manager (run through scripts/with-x.sh --openbox)";
        ASSERT_TRUE(s.findWindows(canvas, control));
    }
    void TearDown() override
    {
        if (!control)
            return;
        s.requestClose(control);
        EXPECT_EQ(s.waitExit(10000), 0) << s.err();
    }

    static std::unique_ptr<Folder> folder;
    static std::string file;
    Session s{viewerLine({"--gradient", "4000000", file})};
    Window canvas = 0, control = 0;
};

std::unique_ptr<Folder> DeepPlace::folder;
std::string DeepPlace::file;

TEST_F(DeepPlace, AStopDuringTheOrbitIsToldUntilClosed)
{
    const Window progress = s.findWindow(drawingwindow, 2000);
    ASSERT_NE(progress, 0u) << "no drawing window within 2 s";
    ASSERT_TRUE(s.click(progress, buttonx, buttony));
    // A drawing that ends goes with its window; one stopped in its orbit keeps it.
    usleep(10000000);
    EXPECT_NE(s.findWindow(drawingwindow, 0), 0u) << "the stop went without a word";
    int w = 0, h = 0;
    const std::vector<unsigned long> now = s.pixels(canvas, w, h);
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(std::count(now.begin(), now.end(), clearcolour), (long)now.size())
        << "the canvas is not clear";
    ASSERT_TRUE(s.click(progress, buttonx, buttony));
    EXPECT_TRUE(gone(s, drawingwindow, 3000)) << "Close left the window";
}

// A drawing of a fraction of a second, the start-up view's, shows no drawing window.
TEST(DrawingWindow, AShortDrawingShowsNone)
{
    Session s(deskplaces);
    ASSERT_NE(s.display, nullptr);
    if (!s.windowManagerRuns())
        GTEST_SKIP() << "needs a window manager (run through scripts/with-x.sh --openbox)";
    Window canvas, control;
    ASSERT_TRUE(s.findWindows(canvas, control));
    EXPECT_EQ(s.findWindow(drawingwindow, 2000), 0u);
    s.requestClose(control);
    EXPECT_EQ(s.waitExit(10000), 0) << s.err();
}

// A close of the control window or SIGTERM while the place is drawn ends the program soon, with
// status 0, as at any other time.
enum class End { closecontrol, terminate };
class SlowPlaceEnd : public SlowPlace, public testing::WithParamInterface<End> {};

TEST_P(SlowPlaceEnd, DuringTheFirstDrawingEndsTheProgram)
{
    ASSERT_NE(shown(), place) << "the place was drawn before the test could end it";
    if (GetParam() == End::closecontrol)
        s.requestClose(control);
    else
        s.signal(SIGTERM);
    EXPECT_EQ(s.waitExit(3000), 0) << s.err();
    control = 0;
}

INSTANTIATE_TEST_SUITE_P(Ways, SlowPlaceEnd, testing::Values(End::closecontrol, End::terminate),
                         [](const testing::TestParamInfo<End>& way) {
                             return way.param == End::closecontrol ? "CloseControl" : "Terminate";
                         });

// Each option on the viewer's line overrides its field of the file's place, as it does in a
// render of the file: the canvas shows that render's pixels, which differ from the file's own.
TEST(OpeningOptions, OverrideTheFilesFieldsAsInARender)
{
    Folder folder;
    const std::string file = folder.file("base.png");
    ASSERT_TRUE(render({file, "--center", "-0.7", "0.3", "--span", "0.6"}));
    const std::vector<unsigned long> base = screenPixels(file);
    struct Case {
        const char* name;
        std::vector<std::string> options;  // before the file, or with none after --location
        bool withfile;
    } cases[] = {
        {"gradient", {"--gradient", "40"}, true},
        {"scheme", {"--scheme", "Red Gradient"}, true},
        {"centre and span", {"--center", "-0.1", "0.9", "--span", "0.3"}, true},
        {"centre and span of --location", {"--location", file, "--center", "0.3", "0", "--span",
                                           "0.1"}, false},
        {"centre and span without a file", {"--center", "-1.2", "0.2", "--span", "0.4"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expectedfile = folder.file("expected.png");
        std::vector<std::string> line = {expectedfile};
        if (c.withfile)
            line.insert(line.end(), {"--location", file});
        line.insert(line.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(render(line));
        const std::vector<unsigned long> expected = screenPixels(expectedfile);
        ASSERT_EQ(expected.size(), base.size());
        EXPECT_NE(expected, base);

        std::vector<std::string> args = c.options;
        if (c.withfile)
            args.push_back(file);
        Session s(viewerLine(args));
        ASSERT_NE(s.display, nullptr);
        if (!s.windowManagerRuns())
            GTEST_SKIP() << "needs a window manager (run through scripts/with-x.sh --openbox)";
        Window canvas, control;
        ASSERT_TRUE(s.findWindows(canvas, control)) << s.err();
        std::vector<unsigned long> now;
        int w = 0, h = 0;
        for (int waited = 0; waited <= 10000 && now != expected; waited += 100) {
            usleep(100000);
            now = s.pixels(canvas, w, h);
        }
        EXPECT_TRUE(now == expected) << "the canvas shows another picture";
        EXPECT_EQ(s.err().find("options are"), std::string::npos) << s.err();
        s.requestClose(control);
        EXPECT_EQ(s.waitExit(10000), 0) << s.err();
    }
}
