/*
 * Tests the input layer by feeding it made-up device states and comparing the state it works out
 * for each frame. A hook copies one shared snapshot into the layer, so a test edits the snapshot,
 * runs a frame and reads the result. Setup resets both the snapshot and the layer, but within a
 * test the state carries over from frame to frame, and the checks of presses, key mode and pointer
 * movement depend on that. The last test drives the layer through the task list instead of calling
 * it directly.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "input.h"
#include "plat_input.h"
#include "taskList.h"

namespace {

PlatInputSnapshot g_devices;

void ReadInjected(PlatInputSnapshot& out) { out = g_devices; }

class InputTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_devices = PlatInputSnapshot{};
        // The pointer starts inside the client area because the mouse button bits are dropped
        // while it is outside.
        g_devices.x = 100;
        g_devices.y = 100;
        PlatSetInputHook(ReadInjected);
        InputDevInit(nullptr);
    }
    void TearDown() override
    {
        InputDevRelease(nullptr);
        // The hook outlives the fixture object, so it is taken out here; otherwise later tests
        // would go on reading this snapshot.
        PlatSetInputHook(nullptr);
    }
    // Runs exactly one input frame. Each call moves the press and pointer history on, so a test
    // that needs several values of the same frame keeps the reference instead of calling again.
    static const INPUTSTATE& Frame()
    {
        InputDevExec(nullptr);
        return *InputDevGetState();
    }
    // Replaces the whole keyboard state: keys that are not listed are released, so an empty list
    // lets go of everything.
    static void Keys(std::initializer_list<PlatKey> keys)
    {
        for (bool& k : g_devices.keys) k = false;
        for (PlatKey k : keys) g_devices.keys[k] = true;
    }
};

}  // namespace

TEST_F(InputTest, BitsFromKeysAndButtons)
{
    struct Case {
        const char* what;
        std::initializer_list<PlatKey> keys;
        bool left, right, swapped, ime;
        int32_t x;
        // Expected in both wHold and wPush, since every row is a first frame.
        uint16_t hold;
        // Expected in both enter fields. They follow the key itself: with the IME open the click
        // bits disappear, yet this stays 1.
        int32_t enter;
    };
    const Case cases[] = {
        {"space", {PLATKEY_SPACE}, false, false, false, false, 100, INPUT_LCLICK | INPUT_KEYDECIDE, 0},
        {"numpad 0", {PLATKEY_NUMPAD0}, false, false, false, false, 100, INPUT_LCLICK | INPUT_KEYDECIDE, 0},
        {"z", {PLATKEY_Z}, false, false, false, false, 100, INPUT_LCLICK | INPUT_KEYDECIDE, 0},
        {"enter", {PLATKEY_ENTER}, false, false, false, false, 100, INPUT_RCLICK, 1},
        {"x", {PLATKEY_X}, false, false, false, false, 100, INPUT_RCLICK, 0},
        {"ime open", {PLATKEY_SPACE, PLATKEY_ENTER, PLATKEY_Z, PLATKEY_X}, false, false, false, true, 100, 0, 1},
        {"ime open keeps the rest", {PLATKEY_UP, PLATKEY_ESC}, false, false, false, true, 100, INPUT_UP | INPUT_ESC, 0},
        {"left button", {}, true, false, false, false, 100, INPUT_LCLICK, 0},
        {"right button", {}, false, true, false, false, 100, INPUT_RCLICK, 0},
        {"swapped right", {}, false, true, true, false, 100, INPUT_LCLICK, 0},
        {"swapped left", {}, true, false, true, false, 100, INPUT_RCLICK, 0},
        {"buttons outside", {}, true, true, false, false, -5, 0, 0},
        {"buttons right of it", {}, true, true, false, false, 800, 0, 0},
        {"c", {PLATKEY_C}, false, false, false, false, 100, INPUT_CENTER, 0},
        {"numpad 5", {PLATKEY_NUMPAD5}, false, false, false, false, 100, INPUT_CENTER, 0},
        {"arrows", {PLATKEY_UP, PLATKEY_DOWN, PLATKEY_LEFT, PLATKEY_RIGHT}, false, false, false, false, 100,
         INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT, 0},
        {"numpad arrows", {PLATKEY_NUMPAD8, PLATKEY_NUMPAD2, PLATKEY_NUMPAD4, PLATKEY_NUMPAD6}, false, false, false,
         false, 100, INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT, 0},
        {"tab ctrl esc", {PLATKEY_TAB, PLATKEY_CTRL, PLATKEY_ESC}, false, false, false, false, 100,
         INPUT_TAB | INPUT_CTRL | INPUT_ESC, 0},
    };
    for (const Case& c : cases) {
        // Forgets the row before. Space and numpad 0 give the same bits, so without this the
        // second of them would count as still held and its wPush would be 0.
        InputDevInit(nullptr);
        Keys(c.keys);
        g_devices.physicalLeft = c.left;
        g_devices.physicalRight = c.right;
        g_devices.buttonsSwapped = c.swapped;
        g_devices.imeOpen = c.ime;
        g_devices.x = c.x;
        const INPUTSTATE& s = Frame();
        EXPECT_EQ(s.wHold, c.hold) << c.what;
        EXPECT_EQ(s.wPush, c.hold) << c.what;
        EXPECT_EQ(s.bEnterHold, c.enter) << c.what;
        EXPECT_EQ(s.bEnterPush, c.enter) << c.what;
    }
}

TEST_F(InputTest, HeldKeyIsPressedInItsFirstFrameOnly)
{
    Keys({PLATKEY_SPACE, PLATKEY_ENTER});
    for (int frame = 0; frame < 3; ++frame) {
        const INPUTSTATE& s = Frame();
        EXPECT_EQ(s.wHold, INPUT_LCLICK | INPUT_KEYDECIDE | INPUT_RCLICK) << frame;
        // Frame 0 has the bits in both fields; in frames 1 and 2 wHold keeps them and wPush is 0.
        EXPECT_EQ(s.wPush, frame == 0 ? INPUT_LCLICK | INPUT_KEYDECIDE | INPUT_RCLICK : 0) << frame;
        EXPECT_EQ(s.bEnterPush, frame == 0 ? 1 : 0) << frame;
    }
    // A frame without keys has to come between, or space would count as held all along and not as
    // a new press.
    Keys({});
    EXPECT_EQ(Frame().wHold, 0);
    Keys({PLATKEY_SPACE});
    EXPECT_EQ(Frame().wPush, INPUT_LCLICK | INPUT_KEYDECIDE);
}

TEST_F(InputTest, PointerIsClampedIntoTheClientArea)
{
    // Valid positions are 0 to 799 and 0 to 599. A point beyond them is moved to the nearest edge
    // and marked as outside, so (-40, 10) becomes (0, 10) with bInside 0, while (799, 599) passes
    // unchanged.
    const struct {
        int32_t x, y, wantX, wantY, inside;
    } cases[] = {
        {0, 0, 0, 0, 1},     {799, 599, 799, 599, 1}, {-40, 10, 0, 10, 0},
        {900, 10, 799, 10, 0}, {10, -1, 10, 0, 0},    {10, 600, 10, 599, 0},
    };
    for (const auto& c : cases) {
        g_devices.x = c.x;
        g_devices.y = c.y;
        const INPUTSTATE& s = Frame();
        EXPECT_EQ(s.nX, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(s.nY, c.wantY) << c.x << "," << c.y;
        EXPECT_EQ(s.bInside, c.inside) << c.x << "," << c.y;
        // The previous position stays unclamped.
        EXPECT_EQ(s.nPrevX, c.x);
        EXPECT_EQ(s.nPrevY, c.y);
    }
}

TEST_F(InputTest, KeyNavigationModeEndsWhenThePointerMovesTwoPixels)
{
    // Moves from (100, 100) after a navigation key, and whether the mode survives.
    const struct {
        int32_t dx, dy;
        int32_t keyMode;
    } cases[] = {
        {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {-1, -1, 1}, {-2, 0, 1}, {0, -2, 1},
        {2, 0, 0}, {0, 2, 0}, {3, 0, 0}, {-3, 0, 0},  {1, 3, 0},
    };
    for (const auto& c : cases) {
        g_devices.x = 100;
        g_devices.y = 100;
        // Makes (100, 100) the previous position. Without this frame the jump back from the last
        // row's offset would count as movement in the frame that presses the key.
        Frame();
        Keys({PLATKEY_DOWN});
        ASSERT_EQ(Frame().bKeyMode, 1);
        // The key is released so that the pointer alone decides whether the mode lasts.
        Keys({});
        g_devices.x = 100 + c.dx;
        g_devices.y = 100 + c.dy;
        EXPECT_EQ(Frame().bKeyMode, c.keyMode) << c.dx << "," << c.dy;
    }
}

TEST_F(InputTest, TheTurnCanEndKeyModeAndThePointerKeepsItEnded)
{
    Frame();  // the pointer settles
    Keys({PLATKEY_DOWN});
    ASSERT_EQ(Frame().bKeyMode, 1);
    Keys({});
    // Takes effect at once, without a frame in between.
    InputDevSetKeyMode(0);
    EXPECT_EQ(InputDevGetState()->bKeyMode, 0);
    EXPECT_EQ(Frame().bKeyMode, 0) << "a still pointer does not bring it back";
    Keys({PLATKEY_UP});
    EXPECT_EQ(Frame().bKeyMode, 1);
}

TEST_F(InputTest, WheelAndDoubleClickRequestsLastOneFrame)
{
    Frame();
    InputDevSetWheel(INPUT_WHEELREQ_UP);
    // Two requests before the same frame count as one: the bit shows in the next frame and is gone
    // in the one after.
    InputDevSetWheel(INPUT_WHEELREQ_UP);
    const INPUTSTATE& s = Frame();
    EXPECT_EQ(s.wHold, INPUT_WHEELUP);
    EXPECT_EQ(s.bKeyMode, 1);
    EXPECT_EQ(Frame().wHold, 0);

    InputDevSetWheel(INPUT_WHEELREQ_DOWN);
    EXPECT_EQ(Frame().wHold, INPUT_WHEELDOWN);
    InputDevSetWheel(INPUT_WHEELREQ_NONE);
    EXPECT_EQ(Frame().wHold, 0);

    InputDevSetDblClick();
    EXPECT_EQ(Frame().wPush, INPUT_DBLCLICK);
    EXPECT_EQ(Frame().wHold, 0);
    // The wheel's key-navigation mode ends like a key's when the pointer moves.
    InputDevSetWheel(INPUT_WHEELREQ_DOWN);
    // The wheel request is still waiting when the pointer jumps 5 pixels, so both reach the same
    // frame and the movement wins.
    g_devices.x += 5;
    EXPECT_EQ(Frame().bKeyMode, 0);
}

TEST_F(InputTest, CursorPictureStaysInItsRange)
{
    InputDevSetCursor(2);
    EXPECT_EQ(InputDevGetState()->nCursor, 2);
    // Values out of range are ignored, not clamped: clamping -1 would have left 0 here instead of
    // 2.
    InputDevSetCursor(4);
    InputDevSetCursor(-1);
    EXPECT_EQ(InputDevGetState()->nCursor, 2);
}

TEST_F(InputTest, TaskRunsFirstAndIgnoresMessages)
{
    ASSERT_NE(InputDevCreateTask(), nullptr);
    const TASKNODE* node = TaskScan(INPUTDEV_TASK_ID);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->desc.name, "InputDev");
    EXPECT_EQ(node->desc.priority, INPUTDEV_TASK_PRIORITY);
    // Starts at -1 so that the 0 written by the message call can be told from an answer left
    // untouched.
    int32_t answer = -1;
    EXPECT_EQ(TaskSendMsg(INPUTDEV_TASK_ID, 4, nullptr, 1, &answer), 1);
    EXPECT_EQ(answer, 0);
    // Its first exec runs in the pass after the one that made it.
    Keys({PLATKEY_ESC});
    TaskExecAll(0);
    EXPECT_EQ(InputDevGetState()->wHold, 0);
    TaskExecAll(0);
    EXPECT_EQ(InputDevGetState()->wHold, INPUT_ESC);
    // The task list is shared by the whole process, so the task must not be left for later tests.
    TaskDeleteAll();
    EXPECT_EQ(TaskScan(INPUTDEV_TASK_ID), nullptr);
}
