// The redraw cycle: what it shows, and that it survives a missing surface.
#include "viewer/EventHandler.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(FractalCanvasRedraw, StartsOnTheMandelbrotSetWithoutAControlWindow)
{
    TestSeams seams;
    seams.interrupter.pump = seams.countingPump();
    FractalCanvas canvas{&seams.interrupter};
    EXPECT_EQ(canvas.picture, &canvas.pictures.mandelbrot);
    EXPECT_EQ(canvas.listener, nullptr);
    EXPECT_TRUE(canvas.screen.keepaspect);
    const char* title = 0;
    SDL_WM_GetCaption((char**)&title, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Fractal Canvas");
    // Undrawn, so that a place to open at is the first picture drawn: no drawing has asked
    // whether to stop. The first redraw draws the default view.
    EXPECT_EQ(seams.pumpcalls, 0);
    canvas.redraw();
    EXPECT_GT(seams.pumpcalls, 0);
    EXPECT_GT(litPixels(canvas.screen.surface), 800 * 600 / 2);
}

TEST(FractalCanvasRedraw, NoPictureShowsBlack)
{
    TestSeams seams;
    FractalCanvas canvas{&seams.interrupter};
    canvas.picture = 0;
    SDL_FillRect(canvas.screen.surface, NULL, SDL_MapRGB(canvas.screen.surface->format, 200, 100, 50));
    canvas.redraw();
    EXPECT_EQ(litPixels(canvas.screen.surface), 0);
}

// Before the control window is there, a drawing that cannot get its memory says why on standard
// error alone and shows the clear colour; the next drawing that gets it says nothing.
TEST(FractalCanvasRedraw, DrawingWithoutItsMemorySaysWhy)
{
    TestSeams seams;
    FractalCanvas canvas{&seams.interrupter};
    SDL_Surface* s = canvas.screen.surface;
    ASSERT_NE(s, nullptr);
    RefusingPalettes refusing;
    canvas.screen.palettes = &refusing;
    SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 200, 100, 50));
    testing::internal::CaptureStderr();
    canvas.redraw();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Couldn't draw the picture: no memory for a palette of 256 colors\n");
    EXPECT_EQ(litPixels(s), 0);
    EXPECT_TRUE(canvas.screen.failure.failed());

    canvas.screen.palettes = &PaletteSource::heap();
    testing::internal::CaptureStderr();
    canvas.redraw();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(canvas.screen.failure.failed());
    EXPECT_GT(litPixels(s), 0);
}

// With the video mode lost on a resize, nothing may touch a surface until the next resize.
TEST(FractalCanvasRedraw, NoSurfaceIsNeverTouched)
{
    TestSeams seams;
    FractalCanvas canvas{&seams.interrupter};
    canvas.screen.surface = 0;
    canvas.redraw();
    canvas.screen.updateScale();
    canvas.zoomOut();
    // Without pixels there are no scales to map a drag with: the view stays as it was.
    ViewRect before = canvas.screen.view;
    canvas.zoomIn(10, 10, 100, 100);
    EXPECT_EQ(canvas.screen.view.x1, before.x1);
    EXPECT_EQ(canvas.screen.view.y1, before.y1);
    EXPECT_EQ(canvas.screen.view.x2, before.x2);
    EXPECT_EQ(canvas.screen.view.y2, before.y2);
    EventHandler handler;
    SDL_Event e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 10;
    handler.handle(canvas, e);
    e = SDL_Event();
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 100;
    handler.handle(canvas, e);
    e = SDL_Event();
    e.type = SDL_VIDEOEXPOSE;
    handler.handle(canvas, e);
    EXPECT_EQ(canvas.screen.surface, nullptr);
    testing::internal::CaptureStdout();
    canvas.resize(320, 240);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(canvas.screen.surface, nullptr);
    EXPECT_EQ(canvas.screen.surface->w, 320);
}

namespace {
// A picture that logs where each of its drawings starts and ends and asks its interrupter in
// between, as the long drawings do; the listener logs the control window going off and on.
struct LoggingPicture : Picture, CanvasListener {
    std::vector<std::string> log;
    int drawings = 0;
    unsigned int flags() override { return 1; }
    ViewRect defaultView() override { return {-1, -1, 1, 1}; }
    void resetParameters() override {}
    void draw(CanvasView& target) override
    {
        std::string n = std::to_string(++drawings);
        log.push_back("start " + n);
        target.interrupter->check();
        target.interrupter->check();
        log.push_back("end " + n);
    }
    void drawingStarted() override { log.push_back("off"); }
    void drawingEnded() override { log.push_back("on"); }
    void canvasWidthChanged(int) override {}
};
}  // namespace

// A redraw asked during a drawing waits for it and runs after it, never inside it; two asked
// during one drawing are one more drawing.
TEST(FractalCanvasRedraw, RedrawAskedDuringADrawingRunsAfterIt)
{
    TestSeams seams;
    FractalCanvas* asking = nullptr;
    LoggingPicture* logging = nullptr;
    int redrawsToAsk = 0;
    // A callback that the toolkit runs inside the drawing's poll asks for a redraw.
    PumpSwap swap(seams, [&] {
        if (redrawsToAsk > 0) {
            --redrawsToAsk;
            logging->log.push_back("redraw asked");
            asking->redraw();
        }
        return false;
    });
    FractalCanvas canvas{&seams.interrupter};
    LoggingPicture picture;
    canvas.listener = &picture;
    canvas.setPicture(picture);
    asking = &canvas;
    logging = &picture;
    picture.log.clear();
    picture.drawings = 0;
    redrawsToAsk = 3;
    canvas.redraw();
    const std::vector<std::string> expected = {
        "off", "start 1", "redraw asked", "redraw asked", "end 1", "on",
        "off", "start 2", "redraw asked", "end 2", "on",
        "off", "start 3", "end 3", "on"};
    EXPECT_EQ(picture.log, expected);

    // Done, the canvas draws once a redraw again.
    picture.log.clear();
    canvas.redraw();
    EXPECT_EQ(picture.log, (std::vector<std::string>{"off", "start 4", "end 4", "on"}));
    canvas.listener = nullptr;
}

namespace {

// A listener that keeps the shares its polls hear and asks to stop once the pixels are a tenth
// done.
class StoppingListener : public CanvasListener {
public:
    void drawingStarted() override { ++started; }
    void drawingEnded() override {}
    void canvasWidthChanged(int) override {}
    bool drawingPolled(const DrawProgress& progress) override
    {
        heard.push_back(progress.done());
        return stop && progress.phase() == DrawProgress::Phase::pixels && progress.done() > 0.1;
    }
    bool stop = true;
    int started = 0;
    std::vector<double> heard;
};

}  // namespace

// The window's own pump tells the listener the progress of a drawing on show at its polls, in
// growing shares, and the listener's word stops the drawing as a key does: the first column as
// the whole drawing has it, the last one clear, no event left in the queue for the loop.
// Outside a drawing it hears nothing.
TEST(FractalCanvasRedraw, ListenerHearsTheProgressAndStopsTheDrawing)
{
    drainEvents();
    FractalCanvas canvas;
    Mandelbrot& m = canvas.pictures.mandelbrot;
    m.gradientlength = 20000;
    m.colormaker = &m.colormakers[5];  // no count but the limit's is black
    StoppingListener listener;
    listener.stop = false;
    canvas.listener = &listener;
    canvas.redraw();
    ASSERT_FALSE(canvas.screen.interrupter->interrupted());
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_TRUE(std::is_sorted(listener.heard.begin(), listener.heard.end()));
    SDL_Surface* s = canvas.screen.surface;
    const std::vector<Uint32> whole = pixelValues(s);

    listener.heard.clear();
    listener.stop = true;
    canvas.redraw();
    ASSERT_EQ(listener.started, 2);
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_TRUE(std::is_sorted(listener.heard.begin(), listener.heard.end()));
    EXPECT_GT(listener.heard.back(), 0.1);
    EXPECT_LT(listener.heard.back(), 1) << "the drawing ran to its end";
    EXPECT_TRUE(canvas.screen.interrupter->interrupted());
    const std::vector<Uint32> stopped = pixelValues(s);
    for (int y = 0; y < s->h; ++y) {
        ASSERT_EQ(stopped[(size_t)y * s->w], whole[(size_t)y * s->w]) << "row " << y;
        ASSERT_EQ(stopped[(size_t)y * s->w + s->w - 1], 0u) << "row " << y;
    }
    EXPECT_TRUE(drainEvents().empty());

    listener.heard.clear();
    EXPECT_FALSE(canvas.screen.interrupter->check());
    EXPECT_TRUE(listener.heard.empty());
}
