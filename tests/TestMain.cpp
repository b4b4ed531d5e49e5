// Entry of the unit tests: SDL's video subsystem is started once per test process.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; the thread-safe style re-executes the binary, so SDL state is fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    atexit(SDL_Quit);
    return RUN_ALL_TESTS();
}
