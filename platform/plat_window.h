// The main window and its message queue. Window-system events reach the game
// as messages of the shape its window procedure expects (a message number and
// two parameters), so the game's handling reads as one table of messages.
#pragma once
#include <cstdint>

struct PlatWindow;
using HWND = PlatWindow*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Message numbers.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_REQUEST = 0x0288;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXHIDE = 4;

// WM_COMMAND wParam high word for a command that came from an accelerator.
constexpr WPARAM CMD_FROM_ACCELERATOR = 1;

// One wheel notch in WM_MOUSEWHEEL's delta.
constexpr int WHEEL_DELTA = 120;

// Key-state bits of WM_MOUSEWHEEL's low word.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return LPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return WPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
constexpr int LOWORD(uintptr_t v) { return int(uint16_t(v & 0xFFFF)); }
constexpr int HIWORD(uintptr_t v) { return int(uint16_t((v >> 16) & 0xFFFF)); }
// Signed halves, as positions and wheel deltas are.
constexpr int GET_X_LPARAM(LPARAM v) { return int(int16_t(uint16_t(v & 0xFFFF))); }
constexpr int GET_Y_LPARAM(LPARAM v) { return int(int16_t(uint16_t((v >> 16) & 0xFFFF))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM v) { return int(int16_t(uint16_t((v >> 16) & 0xFFFF))); }
constexpr int GET_KEYSTATE_WPARAM(WPARAM v) { return LOWORD(v); }

struct PlatMsg {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One accelerator: a virtual key with the modifiers that must be held.
struct PlatAccel {
    uint8_t fVirt;
    uint16_t key;
    uint16_t cmd;
};
constexpr uint8_t FVIRTKEY = 0x01;
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;

struct PlatWindowDesc {
    const char* caption;    // Shift-JIS
    int clientWidth;
    int clientHeight;
    WNDPROC wndProc;
};

// Opens the window system; className is the identity the window manager
// groups the program's windows by. Answers false when there is no display.
bool PlatWindowSystemInit(const char* className);
// Closes it again; any window still open is destroyed first.
void PlatWindowSystemQuit();

// Creates the one main window with the client size asked, visible, centred on
// the work area. The new window is the active one, so WM_ACTIVATEAPP with 1
// is its first message.
HWND PlatCreateWindow(const PlatWindowDesc& desc);
// Sends WM_DESTROY to the window procedure, then closes the window.
void PlatDestroyWindow(HWND hWnd);

void PlatRestoreAndRaiseWindow(HWND hWnd);
bool PlatIsWindowMinimized(HWND hWnd);

// Waits without using the processor until a message arrives; answers false
// when the message is WM_QUIT.
bool PlatGetMessage(PlatMsg& msg);
// Takes a message when one is waiting; answers false at once otherwise.
bool PlatPeekMessage(PlatMsg& msg);
// A key-down that matches an entry of the table becomes WM_COMMAND with the
// entry's command, sent straight to the window procedure; answers true then.
bool PlatTranslateAccelerator(const PlatMsg& msg, const PlatAccel* table, int count);
LRESULT PlatDispatchMessage(const PlatMsg& msg);
LRESULT PlatSendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the main window (there is only one) from any thread;
// false when the queue is not open.
bool PlatPostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the message loop: the next message taken is WM_QUIT with this code.
void PlatPostQuitMessage(int exitCode);
LRESULT PlatDefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
