// The shared frame stepper runs the real frame loop: these tests hold it to
// the clock, the input and the draw records it promises the screen tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display.h"
#include "display_fixture.h"
#include "frame_stepper.h"
#include "input.h"
#include "memory.h"
#include "plat_display.h"
#include "taskList.h"
#include "texture.h"

namespace {

struct Seen {
    uint32_t tick;
    uint16_t push;
    uint16_t hold;
    int32_t x, y;
};
std::vector<Seen> g_seen;

// A watcher task that runs after the input task and queues a fixed frame.
SPRITEDRAW g_sprites[3];
TEXTDRAW g_text;

int WatchExec(TASKDESC*)
{
    const INPUTSTATE* in = InputDevGetState();
    g_seen.push_back({FrameStepper::Tick(), in->wPush, in->wHold, in->nX, in->nY});
    return kTaskKeep;
}

int WatchDraw(TASKDESC*)
{
    DrawListPushSprite(&g_sprites[0]);  // bucket 700
    DrawListPushText(&g_text);          // bucket 650
    DrawListPushSprite(&g_sprites[1]);  // bucket 700, after the first
    DrawListPushSprite(&g_sprites[2]);  // hidden: never queued
    const RECT rect = {1, 2, 3, 4};
    DrawListPushRect(&rect, 10, 0x80FF0000, 0);  // freed by the flush
    return kTaskKeep;
}

class FrameStepperTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        g_seen.clear();
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "watch");
        desc.id = 900;
        desc.priority = 50;
        desc.skipNextExec = 0;
        desc.exec = WatchExec;
        desc.draw = WatchDraw;
        ASSERT_NE(TaskCreate(&desc), nullptr);
        picture = MakePicture(8, 8, 8, [](int, int) { return 0xFFFFFF; });
        tex = std::make_unique<CPackTexture>();
        ASSERT_EQ(tex->Create(picture.data(), uint32_t(picture.size())), 1);
        for (int i = 0; i < 3; ++i) g_sprites[i] = Sprite(tex.get(), i, 0, 700);
        g_sprites[2].flags = DRAWFLAG_HIDE;
        g_text = {};
        g_text.priority = 650;
        strcpy(g_text.text, "山");
    }
    void TearDown() override
    {
        TaskDeleteAll();
        tex.reset();  // before the display, which deletes every texture it still lists
        DisplayTest::TearDown();
    }
    std::vector<uint8_t> picture;
    std::unique_ptr<CPackTexture> tex;
};

TEST_F(FrameStepperTest, EveryFrameAdvancesTheClockByOneThirtiethOfASecond)
{
    FrameStepper stepper;
    stepper.Step(4);
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(stepper.Frame(), 4);
    for (size_t i = 1; i < g_seen.size(); ++i) {
        const uint32_t dt = g_seen[i].tick - g_seen[i - 1].tick;
        EXPECT_GE(dt, 33u);
        EXPECT_LE(dt, 35u) << "the frame wait and the 1 ms sleep add at most a tick or two";
    }
}

// The full-screen switch re-creates the display inside a frame, from a click.
TEST_F(FrameStepperTest, AFrameThatRecreatesTheDisplayEnds)
{
    FrameStepper stepper;
    static HWND window;
    window = hWnd;
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "recreate");
    desc.id = 901;
    desc.priority = 60;
    desc.skipNextExec = 0;
    desc.exec = [](TASKDESC*) { return DspCreate(window, &g_DspOption) ? kTaskDelete : kTaskKeep; };
    ASSERT_NE(TaskCreate(&desc), nullptr);
    stepper.Step(3);
    EXPECT_EQ(TaskScan(901), nullptr) << "the display was re-created";
    ASSERT_EQ(g_seen.size(), 3u);
    // The watcher runs before the first frame's re-creation.
    EXPECT_GE(g_seen[1].tick - g_seen[0].tick, 66u);
    EXPECT_LE(g_seen[1].tick - g_seen[0].tick, 70u) << "one period more";
    EXPECT_LE(g_seen[2].tick - g_seen[1].tick, 35u);
    EXPECT_FALSE(stepper.Records().empty()) << "drawn on the new display";
}

TEST_F(FrameStepperTest, AClickIsNewlyPressedOnExactlyOneFrame)
{
    FrameStepper stepper;
    stepper.Click(120, 340);
    stepper.Step();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].push & INPUT_LCLICK, INPUT_LCLICK);
    EXPECT_EQ(g_seen[0].x, 120);
    EXPECT_EQ(g_seen[0].y, 340);
    EXPECT_EQ(g_seen[1].push & INPUT_LCLICK, 0);
    EXPECT_EQ(g_seen[1].hold & INPUT_LCLICK, 0);
    stepper.RightClick(5, 5);
    EXPECT_EQ(g_seen[3].push & INPUT_RCLICK, INPUT_RCLICK);
    stepper.PressKey(PLATKEY_UP);
    EXPECT_EQ(g_seen[5].push & INPUT_UP, INPUT_UP);
    EXPECT_EQ(g_seen[6].hold & INPUT_UP, 0);
}

TEST_F(FrameStepperTest, RecordsAreTheLastFrameInDrawingOrderAndSurviveTheFlush)
{
    FrameStepper stepper;
    stepper.Step();
    const std::vector<DrawRecord>& r = stepper.Records();
    // The input task's cursor goes into a bucket of its own near the top.
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r[0].kind, DRAWCMD_PRIM);
    EXPECT_EQ(r[0].bucket, 10);
    ASSERT_EQ(r[0].vertices.size(), 4u);
    EXPECT_EQ(r[0].vertices[2].x, 3);
    EXPECT_EQ(r[0].vertices[2].color, 0x80FF0000u);
    EXPECT_EQ(r[1].kind, DRAWCMD_TEXT);
    EXPECT_EQ(TextsOf(r), std::vector<std::string>{"山"});
    EXPECT_EQ(r[2].source, &g_sprites[0]);
    EXPECT_EQ(r[3].source, &g_sprites[1]) << "first queued, first drawn inside a bucket";
    EXPECT_EQ(SpritesWithTexture(r, tex.get()).size(), 2u) << "the hidden sprite is not queued";
    EXPECT_EQ(g_Memory.CountTagged("PRIM"), 0u) << "the walk copied the rectangle the flush freed";
}

}  // namespace
