#include "plat_ffmpeg.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The libraries of the version the program was built against, by soname.
std::string Soname(const char* name, int major) { return std::string("lib") + name + ".so." + std::to_string(major); }

bool Load(PlatFfmpeg& ff)
{
    // Kept open until exit: the reader's thread may still be inside them.
    void* const libs[] = {
        dlopen(Soname("avutil", LIBAVUTIL_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL),
        dlopen(Soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL),
        dlopen(Soname("avcodec", LIBAVCODEC_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL),
        dlopen(Soname("avformat", LIBAVFORMAT_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL),
    };
    for (void* lib : libs)
        if (!lib) return false;
    const auto find = [&](const char* name) -> void* {
        for (void* lib : libs)
            if (void* symbol = dlsym(lib, name)) return symbol;
        return nullptr;
    };
    bool all = true;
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
