// The least a start of the game can do, on the same platform layer: open the
// 800 by 600 window and the display, present one frame and end. The start-up
// benchmark measures the game against it. With --full-screen the window goes
// to full screen before the display is made, as the game's display step does
// when its save file says so.
#include <cstring>

#include "plat_display.h"
#include "plat_window.h"

namespace {

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

int main(int argc, char** argv)
{
    const bool fullScreen = argc > 1 && strcmp(argv[argc - 1], "--full-screen") == 0;
    if (!PlatWindowSystemInit("Lumbrook")) return 1;
    const HWND window = PlatCreateWindow({"Orvinta", 800, 600, QuietProc});
    if (window && fullScreen) PlatDisplayApplyWindowStyle(window, true, nullptr);
    // The game's choice of renderer: a hardware one where there is one.
    if (!window || !(PlatDisplayCreate(window, true) || PlatDisplayCreate(window, false))) return 1;
    PlatDisplayClear(0xFF000000);
    PlatDisplayPresent();
    PlatDisplayRelease();
    PlatWindowSystemQuit();
    return 0;
}
