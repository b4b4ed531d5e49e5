// The selection state machine and the other drawing-window events, through the handler the
// event loop runs.
#include "viewer/EventHandler.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
SDL_Event button(Uint8 type, Uint8 which, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    e.button.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event ofType(Uint8 type)
{
    SDL_Event e = {};
    e.type = type;
    return e;
}

}

class Selecting : public ::testing::Test {
protected:
    TestSeams seams;
    void SetUp() override
    {
        picture = pixelValues(canvas.screen.surface);
        before = canvas.screen.view;
    }

    // Runs the events through the handler as the loop does; returns standard output.
    std::string run(const std::vector<SDL_Event>& events)
    {
        testing::internal::CaptureStdout();
        for (const SDL_Event& e : events)
            EXPECT_FALSE(handler.handle(canvas, e));
        return testing::internal::GetCapturedStdout();
    }
    bool viewUnchanged() const
    {
        return canvas.screen.view.x1 == before.x1 && canvas.screen.view.y1 == before.y1
            && canvas.screen.view.x2 == before.x2 && canvas.screen.view.y2 == before.y2;
    }
    long changedPixels() const
    {
        std::vector<Uint32> now = pixelValues(canvas.screen.surface);
        long n = 0;
        for (size_t i = 0; i < now.size(); ++i)
            n += now[i] != picture[i];
        return n;
    }

    PumpSwap pumpswap{seams, [] { return true; }};  // drawings are not under test here
    FractalCanvas canvas{&seams.interrupter};
    EventHandler handler;
    std::vector<Uint32> picture;
    ViewRect before;
};

TEST_F(Selecting, MovesUpToFourPixelsKeepThePress)
{
    struct Case {
        int dx, dy;
        Selection::State state;
    } cases[] = {
        {4, 0, Selection::Pressed}, {3, 1, Selection::Pressed}, {-2, -2, Selection::Pressed},
        {5, 0, Selection::Dragging}, {3, 2, Selection::Dragging}, {-1, -4, Selection::Dragging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        handler.selection.state = Selection::Idle;
        run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), motion(100 + c.dx, 100 + c.dy)});
        EXPECT_EQ(handler.selection.state, c.state);
        if (c.state == Selection::Dragging) {
            EXPECT_EQ(handler.selection.endx, 100 + c.dx);
            EXPECT_EQ(handler.selection.endy, 100 + c.dy);
            EXPECT_GT(changedPixels(), 0);
            // Erase the band again for the next case.
            canvas.screen.xorRectangle(100, 100, 100 + c.dx, 100 + c.dy,
                                SDL_MapRGBA(canvas.screen.surface->format, 255, 255, 255, 0));
        }
        EXPECT_EQ(changedPixels(), 0);
    }
}

TEST_F(Selecting, ClickWithoutDragOnlyPrints)
{
    std::string out = run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 120, 80), motion(122, 81),
                           button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 123, 82)});
    EXPECT_EQ(out, "Mouse button released at (123,82)\n");
    EXPECT_EQ(handler.selection.state, Selection::Idle);
    EXPECT_TRUE(viewUnchanged());
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(Selecting, BandFollowsTheMouseAndLeavesNoTrace)
{
    run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), motion(200, 150)});
    // One outline of 101 x 51 pixels.
    EXPECT_EQ(changedPixels(), 2 * 101 + 2 * 51 - 4);
    run({motion(300, 250)});
    EXPECT_EQ(changedPixels(), 2 * 201 + 2 * 151 - 4);
    EXPECT_EQ(handler.selection.endx, 300);
    EXPECT_EQ(handler.selection.endy, 250);
}

TEST_F(Selecting, ReleaseZoomsToThePressAndTheLastMotion)
{
    std::string out = run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), motion(200, 200),
                           motion(300, 250), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 310, 260)});
    EXPECT_EQ(out, "Mouse button released at (310,260)\n");
    EXPECT_EQ(handler.selection.state, Selection::Idle);
    EXPECT_NEAR(canvas.screen.view.x1, -2.25, 1e-9);
    EXPECT_NEAR(canvas.screen.view.y1, 0.29166666666666667, 1e-9);
    EXPECT_NEAR(canvas.screen.view.x2, -1.0833333333333333, 1e-9);
    EXPECT_NEAR(canvas.screen.view.y2, 1.1666666666666667, 1e-9);
}

TEST_F(Selecting, RightClickZoomsOutAndKeepsTheSelection)
{
    run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100),
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 700, 20)});
    EXPECT_EQ(handler.selection.state, Selection::Pressed);
    EXPECT_NEAR(canvas.screen.view.x1, -6.3333333333333333, 1e-9);
    EXPECT_NEAR(canvas.screen.view.y2, 4.375, 1e-9);
}

TEST_F(Selecting, OtherButtonsKeysAndExposuresDoNothing)
{
    std::vector<SDL_Event> events = {
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 100, 100),
        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 300, 300),
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP, 100, 100),
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELDOWN, 100, 100),
        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 100),
        ofType(SDL_KEYDOWN), ofType(SDL_KEYUP), ofType(SDL_ACTIVEEVENT), ofType(SDL_VIDEOEXPOSE),
        motion(400, 400),
    };
    EXPECT_EQ(run(events), "");
    EXPECT_EQ(handler.selection.state, Selection::Idle);
    EXPECT_TRUE(viewUnchanged());
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(Selecting, QuitIsReported)
{
    SDL_Event quit = ofType(SDL_QUIT);
    EXPECT_EQ(handler.handle(canvas, quit), 1);
}

// A release lost across a resize must not let the old corners reach past the new surface.
TEST_F(Selecting, ResizeEndsTheSelection)
{
    run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 700, 500), motion(790, 590)});
    ASSERT_EQ(handler.selection.state, Selection::Dragging);
    SDL_Event resize = ofType(SDL_VIDEORESIZE);
    resize.resize.w = 200;
    resize.resize.h = 150;
    testing::internal::CaptureStderr();
    std::string out = run({resize});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "SDL screen resized to 200x150\n");
    EXPECT_NE(err.find("Got SDL surface: 200x150x24\n"), std::string::npos);
    EXPECT_EQ(handler.selection.state, Selection::Idle);
    picture = pixelValues(canvas.screen.surface);
    before = canvas.screen.view;
    std::string more = run({motion(10, 10), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10)});
    EXPECT_EQ(more, "Mouse button released at (10,10)\n");
    EXPECT_TRUE(viewUnchanged());
    EXPECT_EQ(changedPixels(), 0);
}

// The same events, put on SDL's queue and drained the way the loop drains it.
TEST_F(Selecting, EventsFromTheQueue)
{
    SDL_Event events[] = {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), motion(300, 250),
                          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 250)};
    for (SDL_Event& e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    testing::internal::CaptureStdout();
    SDL_Event e;
    while (SDL_PollEvent(&e) > 0)
        handler.handle(canvas, e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mouse button released at (300,250)\n");
    EXPECT_NEAR(canvas.screen.view.x1, -2.25, 1e-9);
}

// A whole drag queued while a drawing runs: the press stops the drawing and still reaches the
// loop ahead of its own release, so the drag zooms as it would have on an idle window.
TEST_F(Selecting, DragQueuedDuringADrawingStillZooms)
{
    SDL_Event events[] = {motion(90, 90), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100),
                          motion(300, 250), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 250)};
    for (SDL_Event& e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    {
        PumpSwap realpump(seams, realPump);
        canvas.redraw();
    }
    testing::internal::CaptureStdout();
    SDL_Event e;
    while (SDL_PollEvent(&e) > 0)
        handler.handle(canvas, e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mouse button released at (300,250)\n");
    EXPECT_EQ(handler.selection.state, Selection::Idle);
    EXPECT_NEAR(canvas.screen.view.x1, -2.25, 1e-9);
}

namespace {
SDL_Event resizeTo(int w, int h)
{
    SDL_Event e = ofType(SDL_VIDEORESIZE);
    e.resize.w = w;
    e.resize.h = h;
    return e;
}
}

// A window manager sends a resize for every step of a drag and repeats sizes; the canvas takes
// the newest size waiting and leaves alone a surface that has it already.
TEST_F(Selecting, ResizeTakesTheNewestSizeWaiting)
{
    struct Case {
        const char* name;
        SDL_Event first;
        std::vector<SDL_Event> queued;
        const char* out;  // empty: nothing re-created or drawn
        int w, h;
    } cases[] = {
        {"storm", resizeTo(820, 610),
         {motion(5, 5), resizeTo(1060, 740), ofType(SDL_KEYUP), resizeTo(1000, 700)},
         "SDL screen resized to 1000x700\n", 1000, 700},
        {"back to the surface's size", resizeTo(820, 610), {resizeTo(800, 600)}, "", 800, 600},
        {"the surface's size", resizeTo(800, 600), {motion(5, 5)}, "", 800, 600},
        {"one step", resizeTo(800, 600), {resizeTo(640, 480)}, "SDL screen resized to 640x480\n",
         640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.setVideoMode(800, 600);
        canvas.redraw();
        drainEvents();
        // A band on show, which a resize that changes nothing must leave as it is.
        run({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), motion(300, 250)});
        picture = pixelValues(canvas.screen.surface);
        for (SDL_Event e : c.queued)
            ASSERT_EQ(SDL_PushEvent(&e), 0);
        testing::internal::CaptureStderr();
        std::string out = run({c.first});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(canvas.screen.surface->w, c.w);
        EXPECT_EQ(canvas.screen.surface->h, c.h);
        std::vector<int> left;
        for (const SDL_Event& e : c.queued)
            if (e.type != SDL_VIDEORESIZE)
                left.push_back(e.type);
        EXPECT_EQ(drainEvents(), left) << "the other events wait in their order";
        if (*c.out) {
            EXPECT_EQ(err, "Got SDL surface: " + std::to_string(c.w) + "x" +
                               std::to_string(c.h) + "x24\n");
            EXPECT_EQ(handler.selection.state, Selection::Idle);
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(changedPixels(), 0);
            EXPECT_EQ(handler.selection.state, Selection::Dragging);
        }
        handler.selection.state = Selection::Idle;
    }
}
