// The live state of the keyboard and the mouse, read once per frame by the
// input task.
#pragma once
#include <cstdint>

// The keys the game reads. Enter is either Return key; Ctrl and Shift either
// of theirs.
enum PlatKey : int {
    PLATKEY_SPACE,
    PLATKEY_ENTER,
    PLATKEY_X,
    PLATKEY_Z,
    PLATKEY_C,
    PLATKEY_NUMPAD0,
    PLATKEY_NUMPAD2,
    PLATKEY_NUMPAD4,
    PLATKEY_NUMPAD5,
    PLATKEY_NUMPAD6,
    PLATKEY_NUMPAD8,
    PLATKEY_UP,
    PLATKEY_DOWN,
    PLATKEY_LEFT,
    PLATKEY_RIGHT,
    PLATKEY_TAB,
    PLATKEY_CTRL,
    PLATKEY_ESC,
    PLATKEY_SHIFT,
    PLATKEY_COUNT
};

struct PlatInputSnapshot {
    bool keys[PLATKEY_COUNT];
    // The pointer in pixels of the 800 by 600 client area, also when the window
    // is scaled and when the pointer lies outside it (then the values run
    // beyond 0..799 and 0..599).
    int32_t x;
    int32_t y;
    bool physicalLeft;
    bool physicalRight;
    // The system swaps the buttons for the player. The window system here
    // already hands over the buttons as the player set them, so it is false.
    bool buttonsSwapped;
    // The input method is open for a text edit (plat_ime.h): keys then go to
    // the composition.
    bool imeOpen;
};

// Fills the snapshot from the devices (or from the hook a test installed).
void PlatInputRead(PlatInputSnapshot& out);

// Replaces the devices for the whole process; null restores them.
using PlatInputHook = void (*)(PlatInputSnapshot& out);
void PlatSetInputHook(PlatInputHook hook);

// The game draws its own pointer in place of the system's.
void PlatShowSystemCursor(bool show);
