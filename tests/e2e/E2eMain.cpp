// Entry of the end-to-end tests; they need the X server that the test command starts.
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !getenv("DISPLAY")) {
        fprintf(stderr, "The end-to-end tests need an X display (run them through ./test.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
