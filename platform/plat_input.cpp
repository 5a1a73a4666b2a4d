#include "plat_input.h"

#include "plat_ime.h"
#include "plat_internal.h"

#include <atomic>
#include <bitset>
#include <cmath>

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;

std::atomic<PlatInputHook> g_hook{nullptr};

// Presses seen by the event pump since the last read; both run on the main
// thread.
std::bitset<SDL_NUM_SCANCODES> g_keysPressed;
bool g_leftPressed = false;
bool g_rightPressed = false;

void ForgetPresses()
{
    g_keysPressed.reset();
    g_leftPressed = false;
    g_rightPressed = false;
}

struct KeySource {
    PlatKey key;
    SDL_Scancode first;
    SDL_Scancode second;
};

constexpr KeySource kKeys[] = {
    {PLATKEY_SPACE, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_ENTER, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
    {PLATKEY_X, SDL_SCANCODE_X, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_Z, SDL_SCANCODE_Z, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_C, SDL_SCANCODE_C, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_NUMPAD0, SDL_SCANCODE_KP_0, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_NUMPAD2, SDL_SCANCODE_KP_2, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_NUMPAD4, SDL_SCANCODE_KP_4, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_NUMPAD5, SDL_SCANCODE_KP_5, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_NUMPAD6, SDL_SCANCODE_KP_6, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_NUMPAD8, SDL_SCANCODE_KP_8, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_UP, SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_TAB, SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_CTRL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {PLATKEY_ESC, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN},
    {PLATKEY_SHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
};
static_assert(sizeof kKeys / sizeof kKeys[0] == PLATKEY_COUNT);

// Window pixels to client-area pixels: through the renderer's logical size when
// the window is scaled or full screen, else by the window's own size.
void WindowToClient(SDL_Window* window, int wx, int wy, int32_t& x, int32_t& y)
{
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    int lw = 0, lh = 0;
    if (renderer) SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    if (renderer && lw > 0 && lh > 0) {
        float fx = 0, fy = 0;
        SDL_RenderWindowToLogical(renderer, wx, wy, &fx, &fy);
        x = static_cast<int32_t>(std::floor(fx));
        y = static_cast<int32_t>(std::floor(fy));
        return;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    x = ww > 0 ? static_cast<int32_t>(static_cast<int64_t>(wx) * kClientWidth / ww) : wx;
    y = wh > 0 ? static_cast<int32_t>(static_cast<int64_t>(wy) * kClientHeight / wh) : wy;
}

void ReadDevices(PlatInputSnapshot& out)
{
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (const KeySource& k : kKeys) {
        bool down = false;
        for (SDL_Scancode code : {k.first, k.second})
            if (code != SDL_SCANCODE_UNKNOWN && ((code < count && keys[code]) || g_keysPressed[code])) down = true;
        out.keys[k.key] = down;
    }

    out.imeOpen = PlatImeIsOpen();
    SDL_Window* window = PlatSdlWindow();
    int gx = 0, gy = 0;
    const Uint32 buttons = SDL_GetGlobalMouseState(&gx, &gy);
    out.physicalLeft = (buttons & SDL_BUTTON_LMASK) != 0 || g_leftPressed;
    out.physicalRight = (buttons & SDL_BUTTON_RMASK) != 0 || g_rightPressed;
    out.buttonsSwapped = false;
    if (!window) {
        // No window to measure in: the pointer counts as outside it.
        out.x = -1;
        out.y = -1;
        return;
    }
    if (SDL_GetMouseFocus() == window) {
        // The window's own motion events: the desktop-wide position is only
        // refreshed by raw device events, which a pointer moved by another
        // program (an XTest move, a remote desktop) may never send.
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        WindowToClient(window, mx, my, out.x, out.y);
        return;
    }
    int wx = 0, wy = 0;
    PlatGetWindowPosition(wx, wy);
    WindowToClient(window, gx - wx, gy - wy, out.x, out.y);
}

}  // namespace

void PlatInputNoteButtonDown(Uint8 button)
{
    if (button == SDL_BUTTON_LEFT) g_leftPressed = true;
    if (button == SDL_BUTTON_RIGHT) g_rightPressed = true;
}

void PlatInputNoteKeyDown(SDL_Scancode scancode)
{
    if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) g_keysPressed.set(scancode);
}

void PlatInputRead(PlatInputSnapshot& out)
{
    out = PlatInputSnapshot{};
    if (const PlatInputHook hook = g_hook.load()) {
        hook(out);
        // The input method is the program's own state, not a device.
        out.imeOpen = out.imeOpen || PlatImeIsOpen();
    } else if (SDL_WasInit(SDL_INIT_VIDEO)) {
        ReadDevices(out);
    } else {
        out.x = -1;
        out.y = -1;
    }
    ForgetPresses();
}

void PlatSetInputHook(PlatInputHook hook) { g_hook.store(hook); }

void PlatShowSystemCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
