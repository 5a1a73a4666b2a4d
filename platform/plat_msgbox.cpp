#include "plat_msgbox.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_internal.h"
#include "plat_text.h"

namespace {

std::atomic<PlatMessageBoxHook> g_hook {nullptr};

// SDL's offscreen and dummy drivers have no screen a player could look at.
bool HaveDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return false;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void PlatMessageBox(const char* text, const char* caption, int style)
{
    if (const PlatMessageBoxHook hook = g_hook.load()) {
        hook(text, caption, style);
        return;
    }
    const std::string body = PlatSjisToUtf8(text ? text : "");
    const std::string title = PlatSjisToUtf8(caption ? caption : "");
    // SDL has no top-most box; a box owned by the main window stays above it.
    const Uint32 flags = (style & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (HaveDisplay() && SDL_ShowSimpleMessageBox(flags, title.c_str(), body.c_str(), PlatSdlWindow()) == 0) return;
    fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
}

void PlatSetMessageBoxHook(PlatMessageBoxHook hook) { g_hook.store(hook); }
