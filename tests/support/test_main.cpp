#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Headless window and audio, and where the sources and the build are;
    // a variable already set by the caller wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ORV_SOURCE_DIR", ORV_TEST_SOURCE_DIR, 0);
    setenv("ORV_BUILD_DIR", ORV_TEST_BUILD_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
