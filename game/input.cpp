#include "input.h"

#include <cstring>

#include "plat_input.h"
#include "taskList.h"

namespace {

constexpr int32_t kClientWidth = 800;
constexpr int32_t kClientHeight = 600;
// The pointer counts as still while it stays in [previous - 2, previous + 2).
constexpr int32_t kStillBox = 2;

INPUTSTATE g_InputState;

struct KeyBits {
    PlatKey key;
    uint16_t bits;
    bool keyMode;  // a navigation key: it also puts the game in key-navigation mode
};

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

void InputDevSetCursor(int index)
{
    if (index >= 0 && index < INPUTDEV_CURSOR_COUNT) g_InputState.nCursor = index;
}

void InputDevSetWheel(int request) { g_InputState.nWheelReq = request; }

void InputDevSetDblClick() { g_InputState.bDblClickReq = 1; }

int InputDevInit(TASKDESC*)
{
    g_InputState = INPUTSTATE{};
    PlatShowSystemCursor(false);
    return 0;
}

int InputDevRelease(TASKDESC*)
{
    PlatShowSystemCursor(true);
    return 0;
}

int InputDevExec(TASKDESC*)
{
    INPUTSTATE& s = g_InputState;
    s.bInside = 1;
    s.wPrevHoldNot = static_cast<uint16_t>(~s.wHold);
    s.wPush = 0;
    s.wHold = 0;
    s.bPrevEnterNot = !s.bEnterHold;

    PlatInputSnapshot in;
    PlatInputRead(in);
    const int32_t x = in.x, y = in.y;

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
    s.bEnterHold = in.keys[PLATKEY_ENTER] ? 1 : 0;
    ApplyKeys(s, in, kOtherKeys);

    s.nWheelReq = INPUT_WHEELREQ_NONE;
    s.bDblClickReq = 0;

    s.wPush = s.wHold & s.wPrevHoldNot;
    s.bEnterPush = s.bEnterHold && s.bPrevEnterNot;

    const bool still = x >= s.nPrevX - kStillBox && x < s.nPrevX + kStillBox && y >= s.nPrevY - kStillBox &&
                       y < s.nPrevY + kStillBox;
    if (!still) s.bKeyMode = 0;
    s.nPrevX = x;
    s.nPrevY = y;

    s.nX = Clamp(x, kClientWidth, s.bInside);
    s.nY = Clamp(y, kClientHeight, s.bInside);
    return 0;
}

int InputDevDraw(TASKDESC*) { return 0; }
