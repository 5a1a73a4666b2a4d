/*
 * Polls the platform once a frame and folds mouse buttons, keys and queued window requests into
 * one word of held bits, from which the newly pressed bits are derived. The exec step saves the
 * complement of the old word, rebuilds the word from all sources, and only then computes the
 * pushes, so that order must stay. Wheel and double-click requests wait in the shared state until
 * a poll consumes them. The cursor sprite follows the raw pointer position, and its pictures are
 * looked up on the first draw that finds a texture manager.
 */
#include "input.h"

#include <cstring>

#include "drawList.h"
#include "pack.h"
#include "plat_input.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

namespace {

constexpr int32_t kClientWidth = 800;
constexpr int32_t kClientHeight = 600;
// The pointer counts as still while it stays in [previous - 2, previous + 2).
constexpr int32_t kStillBox = 2;

INPUTSTATE g_InputState;

const char* const kCursorNames[INPUTDEV_CURSOR_COUNT] = {
    "Mu_cursor01.bmp",
    "Mu_cursor02.bmp",
    "Mu_cursor03.bmp",
    "Mu_cursor04.bmp",
};
CPackTexture* g_pCursorTex[INPUTDEV_CURSOR_COUNT];
SPRITEDRAW g_CursorSprite;
// Set before the search, so pictures that are missing do not cause a new lookup every frame.
bool g_bCursorLookedUp = false;

struct KeyBits {
    PlatKey key;
    uint16_t bits;
    bool keyMode;  // a navigation key: it also puts the game in key-navigation mode
};

// Skipped while the input method is open, so a Space or Enter used for typing there does not act
// as a click.
constexpr KeyBits kActionKeys[] = {
    {PLATKEY_SPACE, INPUT_LCLICK | INPUT_KEYDECIDE, false},
    {PLATKEY_NUMPAD0, INPUT_LCLICK | INPUT_KEYDECIDE, false},
    {PLATKEY_Z, INPUT_LCLICK | INPUT_KEYDECIDE, false},
    {PLATKEY_ENTER, INPUT_RCLICK, false},
    {PLATKEY_X, INPUT_RCLICK, false},
};

constexpr KeyBits kOtherKeys[] = {
    {PLATKEY_NUMPAD5, INPUT_CENTER, false},
    {PLATKEY_C, INPUT_CENTER, false},
    {PLATKEY_UP, INPUT_UP, true},
    {PLATKEY_NUMPAD8, INPUT_UP, true},
    {PLATKEY_DOWN, INPUT_DOWN, true},
    {PLATKEY_NUMPAD2, INPUT_DOWN, true},
    {PLATKEY_LEFT, INPUT_LEFT, true},
    {PLATKEY_NUMPAD4, INPUT_LEFT, true},
    {PLATKEY_RIGHT, INPUT_RIGHT, true},
    {PLATKEY_NUMPAD6, INPUT_RIGHT, true},
    {PLATKEY_TAB, INPUT_TAB, true},
    {PLATKEY_CTRL, INPUT_CTRL, false},
    {PLATKEY_ESC, INPUT_ESC, false},
};

template <size_t N>
void ApplyKeys(INPUTSTATE& s, const PlatInputSnapshot& in, const KeyBits (&table)[N])
{
    for (const KeyBits& k : table) {
        if (!in.keys[k.key]) continue;
        s.wHold |= k.bits;
        if (k.keyMode) s.bKeyMode = 1;
    }
}

// Clamps to 0..size - 1; a value that had to move clears inside.
int32_t Clamp(int32_t v, int32_t size, int32_t& inside)
{
    if (v >= 0 && v < size) return v;
    inside = 0;
    return v < 0 ? 0 : size - 1;
}

int TaskMsgIgnore(TASKDESC*, int32_t, void*, int32_t) { return 0; }

}  // namespace

TASKNODE* InputDevCreateTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "InputDev");
    desc.id = INPUTDEV_TASK_ID;
    desc.priority = INPUTDEV_TASK_PRIORITY;
    desc.init = InputDevInit;
    desc.release = InputDevRelease;
    desc.exec = InputDevExec;
    desc.draw = InputDevDraw;
    desc.message = TaskMsgIgnore;
    return TaskCreate(&desc);
}

const INPUTSTATE* InputDevGetState() { return &g_InputState; }

// An index outside 0 to 3 changes nothing. The sprite only borrows the pointer; the table keeps
// the one that release hands back.
void InputDevSetCursor(int index)
{
    if (index < 0 || index >= INPUTDEV_CURSOR_COUNT) return;
    g_InputState.nCursor = index;
    g_CursorSprite.pTexture = g_pCursorTex[index];
}

void InputDevSetWheel(int request) { g_InputState.nWheelReq = request; }

void InputDevSetDblClick() { g_InputState.bDblClickReq = 1; }

void InputDevSetKeyMode(int on) { g_InputState.bKeyMode = on ? 1 : 0; }

int InputDevInit(TASKDESC*)
{
    // With no bits held, the first poll's complement is 0xFFFF, so a key already down then counts
    // as a push.
    g_InputState = INPUTSTATE{};
    for (CPackTexture*& tex : g_pCursorTex) tex = nullptr;
    g_bCursorLookedUp = false;
    g_CursorSprite = SPRITEDRAW{};
    g_CursorSprite.priority = INPUTDEV_CURSOR_PRIORITY;
    g_CursorSprite.alpha = 1.0f;
    g_CursorSprite.scale = 1.0f;
    PlatShowSystemCursor(false);
    return 0;
}

int InputDevRelease(TASKDESC*)
{
    if (g_pTexMng) {
        for (CPackTexture*& tex : g_pCursorTex) {
            if (tex) g_pTexMng->ReleaseTexture(tex);
            tex = nullptr;
        }
    }
    g_CursorSprite.pTexture = nullptr;
    PlatShowSystemCursor(true);
    return 0;
}

int InputDevExec(TASKDESC*)
{
    INPUTSTATE& s = g_InputState;
    s.bInside = 1;
    // Must be taken before wHold is cleared below, which is the last record of the previous frame.
    s.wPrevHoldNot = static_cast<uint16_t>(~s.wHold);
    s.wPush = 0;
    s.wHold = 0;
    s.bPrevEnterNot = !s.bEnterHold;

    PlatInputSnapshot in;
    PlatInputRead(in);
    const int32_t x = in.x, y = in.y;
    g_CursorSprite.x = x;
    g_CursorSprite.y = y;
    // Picture 1 is centred on the pointer across.
    if (s.nCursor == 1 && g_CursorSprite.pTexture) {
        uint32_t width = 0, height = 0;
        g_CursorSprite.pTexture->GetSize(&width, &height);
        g_CursorSprite.x -= static_cast<int32_t>(width / 2);
    }

    // Buttons count only over the client area, keys everywhere. A button held while the pointer
    // leaves and returns is therefore a new push.
    if (x >= 0 && x < kClientWidth && y >= 0 && y < kClientHeight) {
        const bool primary = in.buttonsSwapped ? in.physicalRight : in.physicalLeft;
        const bool secondary = in.buttonsSwapped ? in.physicalLeft : in.physicalRight;
        if (primary) s.wHold |= INPUT_LCLICK;
        if (secondary) s.wHold |= INPUT_RCLICK;
    }
    if (s.nWheelReq == INPUT_WHEELREQ_UP) {
        s.bKeyMode = 1;
        s.wHold |= INPUT_WHEELUP;
    } else if (s.nWheelReq == INPUT_WHEELREQ_DOWN) {
        s.bKeyMode = 1;
        s.wHold |= INPUT_WHEELDOWN;
    }
    if (s.bDblClickReq) s.wHold |= INPUT_DBLCLICK;
    if (!in.imeOpen) ApplyKeys(s, in, kActionKeys);
    // Enter keeps its own hold and push pair because its bit in wHold is missing while the input
    // method is open.
    s.bEnterHold = in.keys[PLATKEY_ENTER] ? 1 : 0;
    ApplyKeys(s, in, kOtherKeys);

    s.nWheelReq = INPUT_WHEELREQ_NONE;
    s.bDblClickReq = 0;

    // Example: 0x0002 held last frame gives the complement 0xFFFD; 0x0012 held now leaves 0x0010,
    // so only Up is a push.
    s.wPush = s.wHold & s.wPrevHoldNot;
    s.bEnterPush = s.bEnterHold && s.bPrevEnterNot;

    // With 100 last frame, 98 to 101 is still and 102 is not. This runs after the keys, so a
    // moving pointer cancels key mode set in the same poll.
    const bool still = x >= s.nPrevX - kStillBox && x < s.nPrevX + kStillBox && y >= s.nPrevY - kStillBox &&
                       y < s.nPrevY + kStillBox;
    if (!still) s.bKeyMode = 0;
    s.nPrevX = x;
    s.nPrevY = y;

    // bInside was set to 1 above and either call may clear it: x = 800 gives nX = 799 and bInside
    // = 0.
    s.nX = Clamp(x, kClientWidth, s.bInside);
    s.nY = Clamp(y, kClientHeight, s.bInside);
    return 0;
}

int InputDevDraw(TASKDESC*)
{
    if (g_CursorSprite.pTexture) {
        DrawListPushSprite(&g_CursorSprite);
        return 0;
    }
    // Without a manager the flag stays clear, so a later frame tries again.
    if (!g_pTexMng || g_bCursorLookedUp) return 0;
    g_bCursorLookedUp = true;
    bool found = false;
    for (int i = 0; i < INPUTDEV_CURSOR_COUNT; ++i) {
        int pack = 0;
        const int image = ResIxFind(kCursorNames[i], &pack);
        if (image >= 0) g_pCursorTex[i] = g_pTexMng->GetTexture(image, pack);
        found = found || g_pCursorTex[i];
    }
    InputDevSetCursor(0);
    // Data without the pointer pictures still leaves the player a pointer.
    if (!found) PlatShowSystemCursor(true);
    return 0;
}
