// The event-pump step: which events interrupt, where they go, and how often it pumps.
#include "pictures/Picture.h"

#include <SDL/SDL.h>

#include "canvas/CanvasView.h"
#include "viewer/EventPump.h"
#include "pictures/Mandelbrot.h"
#include "TestFolder.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

namespace {

void push(int type)
{
    SDL_Event e = {};
    e.type = (Uint8)type;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}


class Pump : public ::testing::Test {
protected:
    TestSeams seams;
    void SetUp() override { drainEvents(); }
    void TearDown() override { drainEvents(); }
    PumpSwap pumpswap{seams, seams.interrupter.pump, seams.interrupter.interval};
};
}

TEST_F(Pump, InterruptingEventsStayAheadOfLaterOnes)
{
    struct Case {
        int type;
        bool interrupts;
    } cases[] = {
        {SDL_KEYDOWN, true}, {SDL_MOUSEBUTTONDOWN, true}, {SDL_QUIT, true}, {SDL_VIDEORESIZE, true},
        {SDL_KEYUP, false}, {SDL_MOUSEMOTION, false}, {SDL_MOUSEBUTTONUP, false},
        {SDL_ACTIVEEVENT, false}, {SDL_VIDEOEXPOSE, false}, {SDL_USEREVENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        push(SDL_MOUSEMOTION);
        push(c.type);
        push(SDL_MOUSEBUTTONUP);
        seams.interrupter.start();
        EXPECT_EQ(seams.interrupter.check(), c.interrupts);
        if (c.interrupts)
            // What came before it is dropped; what came after it waits behind it, in order.
            EXPECT_EQ(drainEvents(), (std::vector<int>{c.type, SDL_MOUSEBUTTONUP}));
        else
            EXPECT_EQ(drainEvents(), std::vector<int>{}) << "other events are consumed";
    }
}

// Only a resize to another size than the surface has stops a drawing, and only the newest one
// waiting counts; the others are no-ops that the pump drops.
TEST_F(Pump, OnlyAResizeToANewSizeInterrupts)
{
    SDL_Surface* screen = SDL_SetVideoMode(160, 120, 24, 0);
    ASSERT_NE(screen, nullptr);
    struct Case {
        std::vector<std::pair<int, int>> sizes;
        bool interrupts;
    } cases[] = {
        {{{160, 120}}, false},
        {{{200, 100}}, true},
        {{{200, 100}, {160, 120}}, false},
        {{{160, 120}, {160, 120}, {161, 120}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes.size());
        for (auto [w, h] : c.sizes) {
            SDL_Event e = {};
            e.type = SDL_VIDEORESIZE;
            e.resize.w = w;
            e.resize.h = h;
            ASSERT_EQ(SDL_PushEvent(&e), 0);
        }
        push(SDL_MOUSEBUTTONUP);
        seams.interrupter.start();
        EXPECT_EQ(seams.interrupter.check(), c.interrupts);
        std::vector<int> left = drainEvents();
        if (c.interrupts)
            EXPECT_EQ(left.front(), SDL_VIDEORESIZE);
        else
            EXPECT_EQ(left, std::vector<int>{});
    }
}

// A burst of motion cannot hide a key press behind it; SDL's queue holds 128 events.
TEST_F(Pump, KeyPressBehindAFullQueueOfMotions)
{
    for (int i = 0; i < 127; ++i)
        push(SDL_MOUSEMOTION);
    push(SDL_KEYDOWN);
    seams.interrupter.start();
    EXPECT_TRUE(seams.interrupter.check());
    EXPECT_EQ(drainEvents(), std::vector<int>{SDL_KEYDOWN});
}

TEST_F(Pump, PumpsAtTheStartOfEveryDrawingThenByTime)
{
    seams.interrupter.pump = seams.countingPump();
    seams.interrupter.interval = 2000;
    seams.pumpcalls = 0;
    seams.interrupter.start();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int i = 0; i < 1000; ++i)
        seams.interrupter.check();
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    EXPECT_GE(seams.pumpcalls, 1);
    // At most one pump per elapsed interval, plus the first one and one tick of the clock.
    EXPECT_LE(seams.pumpcalls, 2 + int(ms / 2.0) + 1);
    int before = seams.pumpcalls;
    seams.interrupter.start();
    seams.interrupter.check();
    EXPECT_EQ(seams.pumpcalls, before + 1) << "a new drawing pumps at its first check";
    // Time passing brings the next pump.
    timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, 0);
    seams.interrupter.check();
    EXPECT_EQ(seams.pumpcalls, before + 2);
}

TEST_F(Pump, ZeroIntervalPumpsOnEveryCheck)
{
    seams.interrupter.pump = seams.countingPump();
    seams.interrupter.interval = 0;
    seams.pumpcalls = 0;
    for (int i = 0; i < 100; ++i)
        seams.interrupter.check();
    EXPECT_EQ(seams.pumpcalls, 100);
}

namespace {
double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
}

// A thousand motions pushed by another thread as fast as the queue takes them, then a key
// press: the drawing stops soon after the key press arrives, long before its end.
TEST_F(Pump, KeyPressAfterAThousandMotionsStopsADrawing)
{
    Mandelbrot m;
    // A drawing of about a second, far longer than the burst: near the boundary few orbits come
    // back early enough for the cycle stop to shorten it.
    m.gradientlength = 4096;
    SDL_Surface* s = makeSurface(800, 600, 24);
    const double cx = -0.743643887037151, cy = 0.131825904205330, half = 0.5e-6;
    TestView v(seams, s, cx - half, cy - half, cx + half, cy + half);
    std::atomic<double> keyat(0);
    std::thread pusher([&] {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        for (int i = 0; i < 1000;)
            if (SDL_PushEvent(&e) == 0)
                ++i;
        e.type = SDL_KEYDOWN;
        while (SDL_PushEvent(&e) != 0) {
        }
        keyat = nowMs();
    });
    m.draw(v.view);
    double returned = nowMs();
    pusher.join();
    ASSERT_GT(keyat.load(), 0);
    // Generous against a loaded machine or a sanitizer build; the benchmark measures it closely.
    EXPECT_LT(returned - keyat.load(), 100.0);
    EXPECT_LT(litPixels(s), 800L * 600L) << "the drawing was cut short";
    std::vector<int> left = drainEvents();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.front(), SDL_KEYDOWN);
    SDL_FreeSurface(s);
}

// The toolkit's pass, handed in from above, runs once at every poll and ahead of the look at the
// queue: an event it brings (as a toolkit callback may) is seen by the same poll. Without a pass
// the pump looks at the queue alone.
TEST_F(Pump, ToolkitPassRunsFirstAtEveryPoll)
{
    int passes = 0;
    bool typeKey = false;
    EventPump pump([&] {
        ++passes;
        if (typeKey)
            push(SDL_KEYDOWN);
    });
    EXPECT_FALSE(pump.poll());
    EXPECT_FALSE(pump.poll());
    EXPECT_EQ(passes, 2);
    typeKey = true;
    EXPECT_TRUE(pump.poll());
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(drainEvents(), std::vector<int>{SDL_KEYDOWN});

    EventPump bare;
    EXPECT_FALSE(bare.poll());
    push(SDL_MOUSEBUTTONDOWN);
    EXPECT_TRUE(bare.poll());
    EXPECT_EQ(drainEvents(), std::vector<int>{SDL_MOUSEBUTTONDOWN});
}

// An exposure shows the picture last flipped again, not the video surface that a drawing is
// overwriting meanwhile; with no exposure nothing new is shown. SDL's dummy driver, asked to,
// writes every picture it shows to a BMP file of its own in the working folder.
TEST_F(Pump, AnExposureShowsThePictureLastFlippedNotTheSurface)
{
    SDL_Surface* screen = SDL_SetVideoMode(16, 8, 24, 0);
    ASSERT_NE(screen, nullptr);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    // The frames go to the folder for the test's length only.
    struct SavedFrames {
        std::filesystem::path before = std::filesystem::current_path();
        explicit SavedFrames(const std::string& folder)
        {
            std::filesystem::current_path(folder);
            setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        }
        ~SavedFrames()
        {
            unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
            std::filesystem::current_path(before);
        }
    } saved(folder.path);
    auto shown = [&] {
        std::vector<std::string> frames;
        for (const auto& e : std::filesystem::directory_iterator(folder.path))
            frames.push_back(e.path().string());
        std::sort(frames.begin(), frames.end());
        return frames;
    };
    // A frame (about 15 ms) after the last picture shown, a pump shows the one asked for.
    auto pumpAFrameLater = [] {
        SDL_Delay(40);
        SDL_PumpEvents();
    };
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 0, 0));
    SDL_Flip(screen);
    // A drawing under way: its pixels are not to be seen before it returns.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 255));
    EventPump pump;
    EXPECT_FALSE(pump.poll());
    pumpAFrameLater();
    EXPECT_EQ(shown().size(), 1u) << "nothing is shown again without an exposure";
    push(SDL_VIDEOEXPOSE);
    EXPECT_FALSE(pump.poll()) << "an exposure stops nothing";
    pumpAFrameLater();
    std::vector<std::string> frames = shown();
    ASSERT_EQ(frames.size(), 2u);
    SDL_Surface* again = SDL_LoadBMP(frames.back().c_str());
    ASSERT_NE(again, nullptr) << SDL_GetError();
    Uint8 r, g, b;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 7}}) {
        SDL_GetRGB(Surface::pixel(again, x, y), again->format, &r, &g, &b);
        EXPECT_EQ((int)r << 16 | g << 8 | b, 0xFF0000) << x << "," << y;
    }
    SDL_FreeSurface(again);
}
