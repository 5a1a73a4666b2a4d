// The input task "InputDev": runs first in every frame, reads the mouse, the
// keys and the pointer once, and fills the frame's input state that every
// later task reads. It also draws the software mouse cursor.
#pragma once
#include <cstdint>

struct TASKDESC;
struct TASKNODE;

constexpr uint16_t INPUT_RCLICK = 0x1;       // secondary button; Enter or X
constexpr uint16_t INPUT_LCLICK = 0x2;       // primary button; Space, Numpad 0 or Z
constexpr uint16_t INPUT_CTRL = 0x4;
constexpr uint16_t INPUT_ESC = 0x8;
constexpr uint16_t INPUT_UP = 0x10;          // Up or Numpad 8
constexpr uint16_t INPUT_DOWN = 0x20;        // Down or Numpad 2
constexpr uint16_t INPUT_RIGHT = 0x40;       // Right or Numpad 6
constexpr uint16_t INPUT_LEFT = 0x80;        // Left or Numpad 4
constexpr uint16_t INPUT_KEYDECIDE = 0x100;  // the primary action came from a key
constexpr uint16_t INPUT_WHEELUP = 0x200;
constexpr uint16_t INPUT_WHEELDOWN = 0x400;
constexpr uint16_t INPUT_TAB = 0x800;
constexpr uint16_t INPUT_CENTER = 0x1000;    // Numpad 5 or C
constexpr uint16_t INPUT_DBLCLICK = 0x2000;

constexpr int INPUT_WHEELREQ_NONE = 0;
constexpr int INPUT_WHEELREQ_UP = 1;
constexpr int INPUT_WHEELREQ_DOWN = 2;

constexpr uint16_t INPUTDEV_TASK_ID = 1;
constexpr uint16_t INPUTDEV_TASK_PRIORITY = 5;
constexpr int INPUTDEV_CURSOR_COUNT = 4;
constexpr int INPUTDEV_CURSOR_PRIORITY = 4330;

struct INPUTSTATE {
    uint16_t wHold;         // INPUT_ bits held this frame
    uint16_t wPush;         // held now, not held in the previous frame
    uint16_t wPrevHoldNot;  // the complement of the previous frame's held bits
    int32_t nX;             // pointer in client pixels, clamped to 0..799
    int32_t nY;             // and 0..599
    int32_t nPrevX;         // last frame's unclamped position
    int32_t nPrevY;
    int32_t bInside;        // 0 when the position had to be clamped
    int32_t bKeyMode;       // a navigation key or the wheel was used, and the pointer stayed put since
    int32_t bEnterHold;     // the Enter key is down (also while the input method is open)
    int32_t bEnterPush;
    int32_t bPrevEnterNot;
    int32_t nWheelReq;      // INPUT_WHEELREQ_; consumed by the next poll
    int32_t bDblClickReq;   // consumed by the next poll
    int32_t nCursor;        // cursor picture 0..3
};

TASKNODE* InputDevCreateTask();
const INPUTSTATE* InputDevGetState();
void InputDevSetCursor(int index);
// The window procedure's requests for the next poll.
void InputDevSetWheel(int request);
void InputDevSetDblClick();
// The human's turn ends key navigation when the mouse clicks a scroll arrow;
// the only writer of the mode besides the input task.
void InputDevSetKeyMode(int on);

int InputDevInit(TASKDESC* task);
int InputDevRelease(TASKDESC* task);
int InputDevExec(TASKDESC* task);
int InputDevDraw(TASKDESC* task);
