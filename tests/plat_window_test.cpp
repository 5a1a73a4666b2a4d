/*
 * Feeds made-up SDL events, posted messages and signals into the window layer and checks the
 * Windows-style messages that come out. Events wait in SDL's queue until Drain fetches and
 * dispatches them; the window procedure then only records them in g_seen, where the tests look.
 * Tests clear that log before a step whose messages they want to see alone. The input method's
 * strings and the input snapshot are read through their own calls once the events have been
 * handled.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <thread>
#include <vector>

#include "plat_ime.h"
#include "plat_input.h"
#include "plat_keys.h"
#include "plat_window.h"

namespace {

// Holds what reached the window procedure, in order. A message that was only fetched and not
// dispatched does not appear here.
std::vector<PlatMsg> g_seen;

LRESULT RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({hWnd, message, wParam, lParam});
    return 0;
}

// Test sources are compiled with Shift-JIS literals; u8 literals stay UTF-8.
const char* Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatWindowSystemInit("Lumbrook"));
        hWnd = PlatCreateWindow({"Orvinta", 800, 600, RecordingProc});
        ASSERT_NE(hWnd, nullptr);
        // Creating the window queues messages of its own, such as the activation; they are used up
        // here so each test starts from an empty log.
        Drain();
        g_seen.clear();
    }
    void TearDown() override
    {
        PlatImeSetOpen(false);
        PlatWindowSystemQuit();
        // The accelerator test sets SDL's modifier state by hand, and a held Alt must not carry
        // over into the next test.
        SDL_SetModState(KMOD_NONE);
    }
    // Dispatches every message that is waiting.
    void Drain()
    {
        PlatMsg msg {};
        while (PlatPeekMessage(msg)) PlatDispatchMessage(msg);
    }
    // Keeps only the kinds asked for, in order of arrival and with repeats, so tests can check
    // sequence and count despite unrelated messages.
    std::vector<UINT> Messages(std::initializer_list<UINT> only) const
    {
        std::vector<UINT> out;
        for (const PlatMsg& m : g_seen)
            for (UINT u : only)
                if (m.message == u) out.push_back(m.message);
        return out;
    }
    // Gives the first match or null. The pointer leads into g_seen, so it is good only until the
    // log is cleared or grows.
    const PlatMsg* Find(UINT message) const
    {
        for (const PlatMsg& m : g_seen)
            if (m.message == message) return &m;
        return nullptr;
    }
    void PushKey(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod)
    {
        SDL_Event e {};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        // Pushing an event does not change SDL's own modifier state; the modifiers travel in the
        // event alone.
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    HWND hWnd = nullptr;
};

// Stands outside the fixture because SetUp there would already have drained the activation message
// this test looks for.
TEST(WindowSystemTest, NewWindowIsActiveFirst)
{
    ASSERT_TRUE(PlatWindowSystemInit("Lumbrook"));
    g_seen.clear();
    HWND hWnd = PlatCreateWindow({"Orvinta", 800, 600, RecordingProc});
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(PlatCreateWindow({"Orvinta", 800, 600, RecordingProc}), nullptr) << "one main window";
    PlatMsg msg {};
    // The message is only fetched, so it can be compared before anything reaches the window
    // procedure.
    ASSERT_TRUE(PlatPeekMessage(msg));
    EXPECT_EQ(msg.message, WM_ACTIVATEAPP);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.hWnd, hWnd);
    PlatWindowSystemQuit();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().message, WM_DESTROY) << "closing the system destroys the window";
}

TEST_F(WindowTest, PostedMessagesArriveFromOtherThreadsInOrder)
{
    std::thread poster([] {
        // No window is named, yet the message must still reach the main window's procedure.
        for (int i = 0; i < 3; ++i) PlatPostMessage(nullptr, WM_COMMAND, 40002, i);
    });
    // Joining first makes sure all three are queued before the one drain.
    poster.join();
    Drain();
    ASSERT_EQ(Messages({WM_COMMAND}).size(), 3u);
    std::vector<LPARAM> order;
    for (const PlatMsg& m : g_seen)
        if (m.message == WM_COMMAND) order.push_back(m.lParam);
    EXPECT_EQ(order, (std::vector<LPARAM> {0, 1, 2}));
}

TEST_F(WindowTest, GetMessageWaitsForAPostedMessage)
{
    std::thread poster([] {
        // The delay gives the main thread time to go to sleep in PlatGetMessage, so the post has
        // to wake it.
        SDL_Delay(50);
        PlatPostMessage(nullptr, WM_COMMAND, 40001, 7);
    });
    PlatMsg msg {};
    ASSERT_TRUE(PlatGetMessage(msg));
    poster.join();
    EXPECT_EQ(msg.message, WM_COMMAND);
    EXPECT_EQ(msg.lParam, 7);
}

TEST_F(WindowTest, QuitEndsTheLoopWithItsCode)
{
    PlatPostQuitMessage(3);
    PlatMsg msg {};
    // The quit message ends the loop by a false return, but the message is still filled in, with
    // the exit code in wParam.
    EXPECT_FALSE(PlatGetMessage(msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowTest, TerminationSignalsCloseTheWindow)
{
    for (int sig : {SIGTERM, SIGINT}) {
        g_seen.clear();
        // The process must survive the signal and get an ordinary close request instead, which
        // leaves the decision to the window procedure.
        raise(sig);
        PlatMsg msg {};
        ASSERT_TRUE(PlatGetMessage(msg));
        EXPECT_EQ(msg.message, WM_CLOSE) << sig;
    }
}

TEST_F(WindowTest, KeysGiveVirtualKeysAndCharacters)
{
    // The virtual key names the key itself and ignores Shift, so 'A' stands in every row for that
    // key, while the character follows Shift and Caps Lock. Control suppresses the character, and
    // the keypad gives a digit only with Num Lock on.
    const struct {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        WPARAM vk;
        int ch;  // 0: no WM_CHAR
    } cases[] = {
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', 'a'},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 'A', 'A'},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, 'A', 'A'},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, '1', '!'},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, VK_SPACE, ' '},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, VK_RETURN, '\r'},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, VK_BACK, '\b'},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 'A', 0},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, VK_LEFT, 0},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, VK_NUMPAD5, '5'},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, VK_NUMPAD5, 0},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        // Only a key press is pushed, so the character has to be derived from it; no SDL text
        // event takes part.
        PushKey(c.sc, c.sym, c.mod);
        Drain();
        const PlatMsg* down = Find(WM_KEYDOWN);
        ASSERT_NE(down, nullptr) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(down->wParam, c.vk) << SDL_GetScancodeName(c.sc);
        const PlatMsg* ch = Find(WM_CHAR);
        if (c.ch) {
            ASSERT_NE(ch, nullptr) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
            EXPECT_EQ(ch->wParam, WPARAM(c.ch)) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        } else {
            // The absence is checked as well: a stray character would be typed along with a
            // shortcut or a cursor key.
            EXPECT_EQ(ch, nullptr) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        }
    }
}

TEST_F(WindowTest, AltSIsTheAcceleratorOnly)
{
    // The entry asks for Alt alone, so Alt with Control must not match.
    const PlatAccel table[] = {{FVIRTKEY | FALT, 'S', 40001}};
    const struct {
        SDL_Scancode sc;
        SDL_Keycode sym;
        SDL_Keymod mod;
        bool command;
    } cases[] = {
        {SDL_SCANCODE_S, SDLK_s, KMOD_LALT, true},
        {SDL_SCANCODE_S, SDLK_s, KMOD_NONE, false},
        {SDL_SCANCODE_S, SDLK_s, SDL_Keymod(KMOD_LALT | KMOD_LCTRL), false},
        {SDL_SCANCODE_D, SDLK_d, KMOD_LALT, false},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        // Set both here and in the event, so the two agree whichever one is consulted.
        SDL_SetModState(c.mod);
        PushKey(c.sc, c.sym, Uint16(c.mod));
        PlatMsg msg {};
        // This is the usual message loop: a translated key has already sent its command to the
        // window procedure and must not be dispatched as well.
        while (PlatPeekMessage(msg))
            if (!PlatTranslateAccelerator(msg, table, 1)) PlatDispatchMessage(msg);
        const PlatMsg* cmd = Find(WM_COMMAND);
        EXPECT_EQ(cmd != nullptr, c.command) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        if (cmd) {
            EXPECT_EQ(LOWORD(cmd->wParam), 40001);
            EXPECT_EQ(Find(WM_SYSKEYDOWN), nullptr) << "a translated accelerator is not dispatched";
        }
    }
}

TEST_F(WindowTest, WheelAndDoubleClickMessages)
{
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    SDL_PushEvent(&e);
    // The same event is reused, because SDL copies it into the queue when it is pushed.
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so the wheel's values are cleared before the button fields are filled
    // in.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = 10;
    e.button.y = 20;
    SDL_PushEvent(&e);
    // SDL itself counts the clicks; 2 marks the second press of a pair.
    e.button.clicks = 2;
    SDL_PushEvent(&e);
    Drain();
    std::vector<int> deltas;
    for (const PlatMsg& m : g_seen)
        if (m.message == WM_MOUSEWHEEL) deltas.push_back(GET_WHEEL_DELTA_WPARAM(m.wParam));
    // One notch up gives 120 and two notches down give -240, so the sign and the number of steps
    // both survive the packing into wParam.
    EXPECT_EQ(deltas, (std::vector<int> {WHEEL_DELTA, -2 * WHEEL_DELTA}));
    ASSERT_EQ(Messages({WM_LBUTTONDBLCLK}).size(), 1u) << "only the second click of a pair";
    const PlatMsg* dbl = Find(WM_LBUTTONDBLCLK);
    EXPECT_EQ(GET_X_LPARAM(dbl->lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(dbl->lParam), 20);
}

TEST_F(WindowTest, MinimiseAndRestoreGiveSizeMessages)
{
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    // Minimising may also hide the window and restoring may show it again, so the pairs come
    // nested. Two size messages are expected from the four events.
    for (Uint8 ev : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED}) {
        e.window.event = ev;
        SDL_PushEvent(&e);
    }
    Drain();
    std::vector<WPARAM> kinds;
    for (const PlatMsg& m : g_seen)
        if (m.message == WM_SIZE) kinds.push_back(m.wParam);
    // Hiding a minimised window changes nothing the game sees.
    EXPECT_EQ(kinds, (std::vector<WPARAM> {SIZE_MINIMIZED, SIZE_RESTORED}));
}

TEST_F(WindowTest, WindowEventsBecomeTheirMessages)
{
    // For focus, wParam tells gained (1) from lost (0) under one message. The move row has a
    // negative y, as on a screen above the main one.
    const struct {
        Uint8 event;
        int data1, data2;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {SDL_WINDOWEVENT_CLOSE, 0, 0, WM_CLOSE, 0, 0},
        {SDL_WINDOWEVENT_EXPOSED, 0, 0, WM_PAINT, 0, 0},
        {SDL_WINDOWEVENT_MOVED, 30, -4, WM_MOVE, 0, MAKELPARAM(30, -4)},
        {SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, WM_ACTIVATEAPP, 0, 0},
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, WM_ACTIVATEAPP, 1, 0},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = c.event;
        e.window.data1 = c.data1;
        e.window.data2 = c.data2;
        SDL_PushEvent(&e);
        Drain();
        const PlatMsg* m = Find(c.message);
        ASSERT_NE(m, nullptr) << int(c.event);
        EXPECT_EQ(m->wParam, c.wParam) << int(c.event);
        EXPECT_EQ(m->lParam, c.lParam) << int(c.event);
        // The two coordinates are packed as 16 bits each: -4 is stored as 0xFFFC and must be read
        // back with its sign. The other rows have 0 on both sides.
        EXPECT_EQ(GET_Y_LPARAM(m->lParam), c.data2) << "positions keep their sign";
    }
}

TEST_F(WindowTest, ImeCompositionMessagesWhileOpen)
{
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    strcpy(e.text.text, "a");
    SDL_PushEvent(&e);
    Drain();
    EXPECT_TRUE(Messages({WM_IME_COMPOSITION}).empty()) << "closed: no text input at all";

    // Nothing is drained here, so the open notice waits in the queue and comes out ahead of the
    // composition messages below.
    PlatImeSetOpen(true);
    EXPECT_TRUE(PlatImeIsOpen());
    e = {};
    e.type = SDL_TEXTEDITING;
    strcpy(e.edit.text, Utf8(u8"でっき"));
    // Start and length count characters, not bytes: the marked clause is the second and third of
    // three.
    e.edit.start = 1;
    e.edit.length = 2;
    SDL_PushEvent(&e);
    Drain();
    EXPECT_EQ(Messages({WM_IME_NOTIFY, WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}),
              (std::vector<UINT> {WM_IME_NOTIFY, WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
    EXPECT_EQ(Find(WM_IME_NOTIFY)->wParam, WPARAM(IMN_SETOPENSTATUS));
    EXPECT_TRUE(Find(WM_IME_COMPOSITION)->lParam & GCS_COMPSTR);
    EXPECT_EQ(PlatImeGetCompositionString(), "でっき");
    // There is one attribute per Shift-JIS byte, and each of these characters takes two: two zeros
    // for the first, then four ones for the clause.
    EXPECT_EQ(PlatImeGetCompositionAttr(), (std::vector<uint8_t> {0, 0, 1, 1, 1, 1}));

    g_seen.clear();
    PushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    Drain();
    EXPECT_EQ(Find(WM_KEYDOWN)->wParam, WPARAM(VK_PROCESSKEY)) << "the input method has the keys";
    // The key must not be typed as well, since its text will arrive through the input method.
    EXPECT_EQ(Find(WM_CHAR), nullptr);

    g_seen.clear();
    e = {};
    e.type = SDL_TEXTINPUT;
    strcpy(e.text.text, Utf8(u8"デッキ"));
    SDL_PushEvent(&e);
    Drain();
    // The result is delivered before the end, so the window procedure can fetch the string before
    // the composition is closed.
    EXPECT_EQ(Messages({WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}),
              (std::vector<UINT> {WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    EXPECT_TRUE(Find(WM_IME_COMPOSITION)->lParam & GCS_RESULTSTR);
    EXPECT_EQ(PlatImeGetResultString(), "デッキ");

    // What has no Shift-JIS form is left out whole, and the clause keeps to
    // the characters that stay.
    g_seen.clear();
    e = {};
    e.type = SDL_TEXTEDITING;
    strcpy(e.edit.text, Utf8(u8"あ😀い"));
    // The clause is the third character. With the second dropped, its attributes move up to bytes
    // 2 and 3.
    e.edit.start = 2;
    e.edit.length = 1;
    SDL_PushEvent(&e);
    Drain();
    EXPECT_EQ(PlatImeGetCompositionString(), "あい");
    EXPECT_EQ(PlatImeGetCompositionAttr(), (std::vector<uint8_t> {0, 0, 1, 1}));
    e = {};
    e.type = SDL_TEXTINPUT;
    strcpy(e.text.text, Utf8(u8"😀"));
    SDL_PushEvent(&e);
    Drain();
    // The log has not been cleared since the editing event, so the one message is the composition
    // from above and the empty result added none.
    EXPECT_TRUE(Messages({WM_IME_COMPOSITION}).size() == 1) << "a result of nothing is no result";
    EXPECT_EQ(Messages({WM_IME_ENDCOMPOSITION}).size(), 1u) << "but the composition ends";

    PlatImeSetOpen(false);
    EXPECT_FALSE(PlatImeIsOpen());
}

TEST_F(WindowTest, APressLetGoBeforeTheReadCountsForOneRead)
{
    // Fills in either the button or the key part, since the two share memory in SDL_Event.
    const auto push = [](Uint32 type, Uint8 button, SDL_Scancode key) {
        SDL_Event e {};
        e.type = type;
        if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
        } else {
            e.key.keysym.scancode = key;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_SCANCODE_UNKNOWN);
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, SDL_SCANCODE_UNKNOWN);
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, SDL_SCANCODE_UNKNOWN);
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, SDL_SCANCODE_UNKNOWN);
    push(SDL_KEYDOWN, 0, SDL_SCANCODE_Z);
    push(SDL_KEYUP, 0, SDL_SCANCODE_Z);
    // All presses and releases are handled before the first read, so the current state alone would
    // show nothing held.
    Drain();

    PlatInputSnapshot first {};
    // Reading reports what was pressed since the last read and then forgets it; without this, a
    // quick click between two frames would be lost.
    PlatInputRead(first);
    EXPECT_TRUE(first.physicalLeft);
    EXPECT_TRUE(first.physicalRight);
    EXPECT_TRUE(first.keys[PLATKEY_Z]);
    // This key was not touched, which shows that the read does not simply report everything as
    // pressed.
    EXPECT_FALSE(first.keys[PLATKEY_X]);

    PlatInputSnapshot second {};
    PlatInputRead(second);
    // The releases take effect now: a short press must not count twice.
    EXPECT_FALSE(second.physicalLeft);
    EXPECT_FALSE(second.physicalRight);
    EXPECT_FALSE(second.keys[PLATKEY_Z]);
}
