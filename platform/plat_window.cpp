/*
 * Runs one SDL window behind a Win32-style message loop. On the main thread SDL events are
 * translated into messages in g_queue, the get and peek calls hand them out in order, and
 * dispatching calls the window's procedure directly. Other threads go through PlatPostMessage,
 * which pushes a registered SDL user event that the pump later turns into a queued message. The
 * window system must be up before a window can be created, and shutting down takes the window
 * first, then the signal watcher, then SDL.
 */
#include "plat_window.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "plat_ime.h"
#include "plat_internal.h"
#include "plat_keys.h"
#include "plat_text.h"

// What an HWND points to. The two flags are kept apart because SDL reports minimising and hiding
// independently; SizeKind merges them into the one state the game is told.
struct PlatWindow {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    bool minimized = false;
    bool hidden = false;
};

namespace {

// Main thread only.
bool g_systemUp = false;
PlatWindow* g_window = nullptr;
std::deque<PlatMsg> g_queue;
// Kept outside g_queue, which takes nothing while there is no window, so a quit posted during or
// after WM_DESTROY still comes out.
bool g_quitPosted = false;
int g_quitCode = 0;

// The SDL event type that carries messages posted from any thread.
std::atomic<Uint32> g_postEventType {0};
std::atomic<bool> g_raisePending {false};

// Posted messages that only the pump itself handles.
constexpr UINT PLAT_MSG_RAISE = 0x8FF0;

// SIGINT and SIGTERM close the window as its close box does. The handler
// may only write to a pipe; a watcher thread turns the byte into a message.
int g_signalPipe[2] = {-1, -1};
std::thread g_signalWatcher;
struct sigaction g_oldInt {}, g_oldTerm {};
constexpr char kSignalClose = 'c';
constexpr char kSignalStop = 's';

void OnSignal(int)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const char c = kSignalClose;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
    errno = saved;
}

void WatchSignals(int fd)
{
    char c = 0;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        // An interrupted read is retried; a stop byte, a closed pipe or another error ends the
        // thread.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == kSignalStop) return;
        PlatPostMessage(nullptr, WM_CLOSE, 0, 0);
    }
}

bool InstallSignalHandlers()
{
    if (pipe2(g_signalPipe, O_CLOEXEC) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // The pipe exists before the handlers do, and a signal that comes before the watcher runs
    // leaves its byte waiting there.
    sigaction(SIGINT, &sa, &g_oldInt);
    sigaction(SIGTERM, &sa, &g_oldTerm);
    g_signalWatcher = std::thread(WatchSignals, g_signalPipe[0]);
    return true;
}

void RemoveSignalHandlers()
{
    // No pipe means the handlers were never installed and there is no thread to join.
    if (g_signalPipe[1] < 0) return;
    // The old handlers return before the pipe is closed, so a later signal cannot write to a
    // closed or reused descriptor. The join likewise comes before the close, since the watcher
    // reads from the pipe.
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    const char c = kSignalStop;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
    g_signalWatcher.join();
    close(g_signalPipe[0]);
    close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

WPARAM KeyStateWord()
{
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod mod = SDL_GetModState();
    WPARAM w = 0;
    if (buttons & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) w |= MK_SHIFT;
    if (mod & KMOD_CTRL) w |= MK_CONTROL;
    return w;
}

// The character a key types with the modifiers held, as a US keyboard gives
// it; 0 when it types none. Used while no input method takes the keys.
int CharFromKey(const SDL_Keysym& key)
{
    const Uint16 mod = key.mod;
    if (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return 0;
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return '\r';
    case SDLK_BACKSPACE: return '\b';
    case SDLK_TAB: return '\t';
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    default: break;
    }
    // SDL numbers these keys 1 to 9, then 0, then the period, which is the order of kKeypad.
    // Without Num Lock they move the cursor and type nothing.
    if (key.sym >= SDLK_KP_1 && key.sym <= SDLK_KP_PERIOD) {
        if (!(mod & KMOD_NUM)) return 0;
        static const char kKeypad[] = "1234567890.";
        return kKeypad[key.sym - SDLK_KP_1];
    }
    if (key.sym < 32 || key.sym > 126) return 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const int c = key.sym;
    // Shift and Caps Lock cancel each other out for letters. With one of them, 'a' (97) becomes
    // 'A' (65).
    if (c >= 'a' && c <= 'z') return (shift != ((mod & KMOD_CAPS) != 0)) ? c - 32 : c;
    if (!shift) return c;
    // The two strings run in parallel: ';' at index 15 gives ':' at index 15. Keep them the same
    // length and order when adding a key.
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    for (int i = 0; kPlain[i]; ++i)
        if (kPlain[i] == c) return kShifted[i];
    // A key outside the table, such as Space, types the same with Shift.
    return c;
}

WPARAM SizeKind(const PlatWindow& w) { return w.minimized ? SIZE_MINIMIZED : w.hidden ? SIZE_MAXHIDE : SIZE_RESTORED; }

// The game sees only changes of the kind: a minimised window that is also
// unmapped is still just minimised.
void SetShownState(PlatWindow& w, bool minimized, bool hidden)
{
    // Compared through SizeKind and not flag by flag, so hiding a minimised window queues nothing.
    // The client size goes along only with SIZE_RESTORED.
    const WPARAM before = SizeKind(w);
    w.minimized = minimized;
    w.hidden = hidden;
    const WPARAM kind = SizeKind(w);
    if (kind == before) return;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    PlatQueueMessage(WM_SIZE, kind, kind == SIZE_RESTORED ? MAKELPARAM(cw, ch) : 0);
}

void Raise()
{
    g_raisePending = false;
    if (!g_window) return;
    PlatRestoreAndRaiseWindow(g_window);
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    // TranslateEvent has already checked that the window exists.
    PlatWindow& w = *g_window;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PlatQueueMessage(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_MOVED: PlatQueueMessage(WM_MOVE, 0, MAKELPARAM(e.data1, e.data2)); break;
    case SDL_WINDOWEVENT_MINIMIZED: SetShownState(w, true, w.hidden); break;
    case SDL_WINDOWEVENT_RESTORED:
    // Maximising also ends the minimised state, so both events count as restored.
    case SDL_WINDOWEVENT_MAXIMIZED: SetShownState(w, false, w.hidden); break;
    case SDL_WINDOWEVENT_HIDDEN: SetShownState(w, w.minimized, true); break;
    case SDL_WINDOWEVENT_SHOWN: SetShownState(w, w.minimized, false); break;
    case SDL_WINDOWEVENT_EXPOSED: PlatQueueMessage(WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const WPARAM active = e.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        PlatQueueMessage(WM_ACTIVATEAPP, active, 0);
        PlatQueueMessage(WM_IME_SETCONTEXT, active, 0);
        break;
    }
    default: break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& e)
{
    const int vk = PlatVirtualKeyFromScancode(e.keysym.scancode);
    if (!vk) return;
    const bool down = e.type == SDL_KEYDOWN;
    // As in Win32, keys pressed with Alt, and F10 by itself, arrive as system key messages.
    const bool system = (e.keysym.mod & KMOD_ALT) || vk == VK_F10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // While a composition is running the key belongs to the input method, so its press must not
    // look like a game key. The release keeps the real code.
    const int shown = down && PlatImeIsComposing() ? VK_PROCESSKEY : vk;
    // Bits 0 to 15 hold the repeat count, always 1, and bits 16 to 23 the low byte of the SDL
    // scancode. Bit 30 says the key was already down, bit 31 that it is being released. For the A
    // key, scancode 4, a first press gives 0x00040001, a repeat 0x40040001 and a release
    // 0xC0040001.
    LPARAM lParam = 1 | (LPARAM(e.keysym.scancode & 0xFF) << 16);
    if (e.repeat || !down) lParam |= LPARAM(1) << 30;
    if (!down) lParam |= LPARAM(1) << 31;
    PlatQueueMessage(message, WPARAM(shown), lParam);
    // With the input method open, characters come from SDL's text events instead; sending WM_CHAR
    // here too would type them twice.
    if (down && !PlatImeIsOpen())
        if (const int c = CharFromKey(e.keysym)) PlatQueueMessage(WM_CHAR, WPARAM(c), lParam);
}

void TranslateEvent(const SDL_Event& e)
{
    // Type 0 means that no event type is registered, so it must not match.
    if (e.type == g_postEventType.load() && e.type != 0) {
        const UINT message = UINT(e.user.code);
        if (message == PLAT_MSG_RAISE) {
            Raise();
            return;
        }
        PlatQueueMessage(message, reinterpret_cast<WPARAM>(e.user.data1), reinterpret_cast<LPARAM>(e.user.data2));
        return;
    }
    // SDL hands over this text as an allocation the receiver must free. It is therefore handled
    // before the window check below, which would leak it.
    if (e.type == SDL_TEXTEDITING_EXT) {
        if (g_window) PlatImeOnTextEditing(e.editExt.text, e.editExt.start, e.editExt.length);
        SDL_free(e.editExt.text);
        return;
    }
    if (!g_window) return;
    switch (e.type) {
    case SDL_QUIT: PlatQueueMessage(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
    case SDL_KEYDOWN:
        // Repeats are not noted, because the input read would report them as new presses.
        if (!e.key.repeat) PlatInputNoteKeyDown(e.key.keysym.scancode);
        TranslateKey(e.key);
        break;
    case SDL_KEYUP: TranslateKey(e.key); break;
    case SDL_TEXTEDITING: PlatImeOnTextEditing(e.edit.text, e.edit.start, e.edit.length); break;
    case SDL_TEXTINPUT: PlatImeOnTextInput(e.text.text); break;
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        // A flipped wheel reports the opposite sign. Purely horizontal scrolling has y 0 and sends
        // no message.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (!notches) break;
        int sx = 0, sy = 0;
        // WM_MOUSEWHEEL carries screen coordinates, unlike the double click below, which uses the
        // window's.
        SDL_GetGlobalMouseState(&sx, &sy);
        PlatQueueMessage(WM_MOUSEWHEEL, MAKEWPARAM(int(KeyStateWord()), notches * WHEEL_DELTA), MAKELPARAM(sx, sy));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        PlatInputNoteButtonDown(e.button.button);
        // SDL counts clicks in a row, so the second and fourth make a double click and the third
        // does not.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.clicks >= 2 && e.button.clicks % 2 == 0)
            PlatQueueMessage(WM_LBUTTONDBLCLK, KeyStateWord(), MAKELPARAM(e.button.x, e.button.y));
        break;
    default: break;
    }
}

bool TakeQueued(PlatMsg& msg)
{
    // A quit overtakes messages already queued and is handed out once; those messages stay in the
    // queue.
    if (g_quitPosted) {
        g_quitPosted = false;
        msg = {nullptr, WM_QUIT, WPARAM(g_quitCode), 0};
        return true;
    }
    if (g_queue.empty()) return false;
    msg = g_queue.front();
    g_queue.pop_front();
    return true;
}

}  // namespace

bool PlatWindowSystemInit(const char* className)
{
    if (g_systemUp) return true;
    // Read by SDL when the video system starts.
    setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", className, 1);
    SDL_SetHint(SDL_HINT_APP_NAME, className);
    // SDL would otherwise take SIGINT and SIGTERM, which InstallSignalHandlers claims below.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Long compositions then arrive whole as SDL_TEXTEDITING_EXT instead of in the fixed-size
    // event.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == Uint32(-1)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // Keys go to the game until an edit opens the input method; otherwise
    // the system's text input would take Space, Z, X and Enter for itself.
    SDL_StopTextInput();
    // From here on PlatPostMessage accepts messages. This has to precede the signal watcher, whose
    // WM_CLOSE would be refused without a type.
    g_postEventType = type;
    g_quitPosted = false;
    g_queue.clear();
    InstallSignalHandlers();
    g_systemUp = true;
    return true;
}

void PlatWindowSystemQuit()
{
    if (!g_systemUp) return;
    // The window goes while SDL is still up, so its procedure can handle WM_DESTROY normally.
    if (g_window) PlatDestroyWindow(g_window);
    // Joining the watcher here means it cannot post into SDL while SDL shuts down.
    RemoveSignalHandlers();
    g_postEventType = 0;
    g_queue.clear();
    g_quitPosted = false;
    PlatImeReset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_systemUp = false;
}

HWND PlatCreateWindow(const PlatWindowDesc& desc)
{
    if (!g_systemUp || g_window || !desc.wndProc) return nullptr;
    SDL_Rect work {};
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // The usable bounds leave out task bars and docks. An area of 1920 by 1040 at 0,0 puts an 800
    // by 600 window at 560,220. If they are unknown, SDL centres the window.
    if (SDL_GetDisplayUsableBounds(0, &work) == 0) {
        x = work.x + (work.w - desc.clientWidth) / 2;
        y = work.y + (work.h - desc.clientHeight) / 2;
    }
    const std::string caption = PlatSjisToUtf8(desc.caption ? desc.caption : "");
    // On a real window system the display's hardware renderer needs a GL
    // window; made one from the start, the window keeps its identity when the
    // renderer comes. Headless drivers keep plain windows.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    const Uint32 flags = SDL_WINDOW_SHOWN | (headless ? 0 : SDL_WINDOW_OPENGL);
    SDL_Window* sdl = SDL_CreateWindow(caption.c_str(), x, y, desc.clientWidth, desc.clientHeight, flags);
    if (!sdl) return nullptr;
    auto* w = new PlatWindow;
    w->sdl = sdl;
    w->proc = desc.wndProc;
    // Set before the message below, since PlatQueueMessage drops everything while there is no
    // window.
    g_window = w;
    // A new visible window is the active one.
    PlatQueueMessage(WM_ACTIVATEAPP, 1, 0);
    if (g_raisePending) Raise();
    return w;
}

void PlatDestroyWindow(HWND hWnd)
{
    if (!hWnd || hWnd != g_window) return;
    // Sent while the handle is still the current one; PlatSendMessage ignores any other.
    PlatSendMessage(hWnd, WM_DESTROY, 0, 0);
    SDL_StopTextInput();
    SDL_DestroyWindow(hWnd->sdl);
    g_window = nullptr;
    // Messages left behind would carry a dangling handle, which a later window at the same address
    // could even match.
    std::erase_if(g_queue, [hWnd](const PlatMsg& m) { return m.hWnd == hWnd; });
    delete hWnd;
}

void PlatRestoreAndRaiseWindow(HWND hWnd)
{
    if (!hWnd || hWnd != g_window) return;
    const Uint32 flags = SDL_GetWindowFlags(hWnd->sdl);
    if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(hWnd->sdl);
    if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(hWnd->sdl);
    SDL_RaiseWindow(hWnd->sdl);
}

bool PlatIsWindowMinimized(HWND hWnd)
{
    // Asks SDL for the present state; the minimized flag changes only once the event has been
    // pumped.
    return hWnd && hWnd == g_window && (SDL_GetWindowFlags(hWnd->sdl) & SDL_WINDOW_MINIMIZED);
}

bool PlatGetMessage(PlatMsg& msg)
{
    for (;;) {
        // The queue is checked before each wait, because one event may yield several messages or
        // none.
        if (TakeQueued(msg)) return msg.message != WM_QUIT;
        SDL_Event e;
        if (!g_systemUp || !SDL_WaitEvent(&e)) {
            // With no event source left there is nothing to wait for.
            msg = {nullptr, WM_QUIT, 0, 0};
            return false;
        }
        TranslateEvent(e);
    }
}

bool PlatPeekMessage(PlatMsg& msg)
{
    // Unlike PlatGetMessage this answers true for WM_QUIT as well, so the caller has to look at
    // the message itself.
    if (TakeQueued(msg)) return true;
    if (!g_systemUp) return false;
    SDL_Event e;
    // Events that yield no message are used up on the way; the loop stops at the first one that
    // does.
    while (SDL_PollEvent(&e)) {
        TranslateEvent(e);
        if (TakeQueued(msg)) return true;
    }
    return false;
}

bool PlatTranslateAccelerator(const PlatMsg& msg, const PlatAccel* table, int count)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    const SDL_Keymod mod = SDL_GetModState();
    uint8_t held = 0;
    if (mod & KMOD_SHIFT) held |= FSHIFT;
    if (mod & KMOD_CTRL) held |= FCONTROL;
    if (mod & KMOD_ALT) held |= FALT;
    for (int i = 0; i < count; ++i) {
        const PlatAccel& a = table[i];
        // The modifiers must match exactly: an entry for Ctrl+S does not fire while Shift is held
        // too. The first matching entry wins.
        if (a.key != msg.wParam || (a.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
        PlatSendMessage(msg.hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, int(CMD_FROM_ACCELERATOR)), 0);
        return true;
    }
    return false;
}

LRESULT PlatDispatchMessage(const PlatMsg& msg) { return PlatSendMessage(msg.hWnd, msg.message, msg.wParam, msg.lParam); }

LRESULT PlatSendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null or outdated handle answers 0 without a call. Otherwise the procedure runs at once on
    // the calling thread, ahead of anything queued.
    if (!hWnd || hWnd != g_window) return 0;
    return hWnd->proc(hWnd, message, wParam, lParam);
}

// The handle is not used: the message goes to whichever window exists when the pump reaches it, or
// is dropped if there is none. Anything the parameters point to must live until then.
bool PlatPostMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Uint32 type = g_postEventType.load();
    if (!type) return false;
    SDL_Event e {};
    e.type = type;
    e.user.code = Sint32(message);
    e.user.data1 = reinterpret_cast<void*>(wParam);
    e.user.data2 = reinterpret_cast<void*>(lParam);
    return SDL_PushEvent(&e) == 1;
}

void PlatPostQuitMessage(int exitCode)
{
    // This pushes no event and the flag is not atomic, so call it on the main thread; a pump
    // waiting in SDL_WaitEvent would not notice it.
    g_quitPosted = true;
    g_quitCode = exitCode;
}

LRESULT PlatDefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

SDL_Window* PlatSdlWindow() { return g_window ? g_window->sdl : nullptr; }

bool PlatGetWindowPosition(int& x, int& y)
{
    // On failure x and y keep the caller's values.
    if (!g_window) return false;
    SDL_GetWindowPosition(g_window->sdl, &x, &y);
    return true;
}

void PlatQueueMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_window) g_queue.push_back({g_window, message, wParam, lParam});
}

void PlatRequestRaise()
{
    g_raisePending = true;
    PlatPostMessage(nullptr, PLAT_MSG_RAISE, 0, 0);
}
