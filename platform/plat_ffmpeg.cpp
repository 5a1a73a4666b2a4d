/*
 * Opens the four FFmpeg libraries at run time and fills a table of function pointers from them.
 * The first PlatFfmpegLoad runs Load under a once flag, and later calls reuse its answer, good or
 * bad, so other names count only when set before that first call.
 */
#include "plat_ffmpeg.h"

#include <dlfcn.h>

#include <array>
#include <mutex>
#include <string>

namespace {

// The libraries of the version the program was built against, by soname.
std::string Soname(const char* name, int major) { return std::string("lib") + name + ".so." + std::to_string(major); }

// The libraries that others depend on come first, so a missing avutil is reported under its own
// name.
std::array<std::string, 4> g_Names = {
    Soname("avutil", LIBAVUTIL_VERSION_MAJOR),
    Soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    Soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
    Soname("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
std::string g_Missing;

bool Load(PlatFfmpeg& ff)
{
    // Kept open until exit: the reader's thread may still be inside them.
    void* libs[4] = {};
    for (size_t i = 0; i < g_Names.size(); ++i) {
        libs[i] = dlopen(g_Names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!libs[i]) {
            g_Missing = g_Names[i];
            return false;
        }
    }
    const auto find = [&](const char* name) -> void* {
        // The first library that has the symbol wins, and only the first missing name is kept.
        for (void* lib : libs)
            if (void* symbol = dlsym(lib, name)) return symbol;
        if (g_Missing.empty()) g_Missing = name;
        return nullptr;
    };
    bool all = true;
// A missing function stores null and clears the result, but the remaining lookups still run.
#define PLAT_FFMPEG_FIND(name)                                           \
    ff.name = reinterpret_cast<decltype(&::name)>(find(#name));       \
    all = all && ff.name;
    PLAT_FFMPEG_FUNCTIONS(PLAT_FFMPEG_FIND)
#undef PLAT_FFMPEG_FIND
    return all;
}

}  // namespace

const PlatFfmpeg* PlatFfmpegLoad()
{
    static PlatFfmpeg ff;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = Load(ff); });
    return loaded ? &ff : nullptr;
}

const char* PlatFfmpegMissing() { return g_Missing.c_str(); }

void PlatFfmpegSetNames(const std::array<std::string, 4>& names) { g_Names = names; }
