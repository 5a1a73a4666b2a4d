#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

// Under the leak checker: system libraries that keep what they allocate until
// the process ends are not the game's leaks. The renderer's libraries are kept
// loaded (SDL would unload them before the check), so that their leaks carry
// their names. The same list is in lsan.supp for the programs run outside.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:swrast_dri.so\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    // Headless window and audio, and where the sources and the build are;
    // a variable already set by the caller wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ORV_SOURCE_DIR", ORV_TEST_SOURCE_DIR, 0);
    setenv("ORV_BUILD_DIR", ORV_TEST_BUILD_DIR, 0);
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
