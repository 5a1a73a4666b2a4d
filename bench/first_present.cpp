// Loaded into a program by the start-up benchmark (LD_PRELOAD): at the first
// frame the program presents, it writes the monotonic time in nanoseconds to
// the file named by ORV_FIRST_PRESENT_FILE and ends the program there.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// The renderer's present call, by its name alone: its argument is passed on
// untouched, so the renderer's headers are not needed.
extern "C" void SDL_RenderPresent(void* renderer)
{
    using Present = void (*)(void*);
    static const auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char* path = getenv("ORV_FIRST_PRESENT_FILE");
    if (FILE* f = path ? fopen(path, "w") : nullptr) {
        fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        fclose(f);
    }
    _exit(0);
}
