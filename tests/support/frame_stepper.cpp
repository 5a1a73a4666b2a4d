/*
 * Replaces the platform's clock and input with values held here, then drives the application's own
 * frame function one step at a time. Each step moves the clock, runs the frame and calls the
 * test's hook; the platform reads the scripted input through ReadInput, and OnFlush copies the
 * draw list while its records still exist. The hooks are plain functions, so they reach the live
 * stepper through one global pointer, which the constructor sets and the destructor clears.
 */
#include "frame_stepper.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "input.h"
#include "plat_clock.h"
#include "plat_display.h"
#include "taskList.h"
#include "toolCommon.h"

namespace {

constexpr int64_t kFrequency = 1000000;
// Integer division gives 33,333 units, so 30 frames advance the clock by 999,990 units, just under
// a second.
constexpr int64_t kFramePeriod = kFrequency / 30;

FrameStepper* g_pStepper = nullptr;
int64_t g_llNow = 0;

int64_t Frequency() { return kFrequency; }
int64_t Counter() { return g_llNow; }
// The cast keeps the low 32 bits, so the tick wraps to 0 after 4,294,967,295.
uint32_t TickMs() { return uint32_t(g_llNow / 1000); }
// A sleep passes its time, so any wait on the clock ends.
void SleepMs(uint32_t ms) { g_llNow += int64_t(ms) * kFrequency / 1000; }
// The frame wait sleeps to its deadline. Inside a frame that restarts the
// frame timer (the display re-created by a click) the deadline lies a whole
// period ahead of the clock, which nothing else moves inside a frame: the
// sleep takes the clock there, so the frame ends one period late.
void SleepUntil(int64_t count)
{
    if (count > g_llNow) g_llNow = count;
}

const PlatClockHooks kClock = {Frequency, Counter, TickMs, SleepMs, SleepUntil};

void CopyCommand(const DRAWCMD& cmd, int bucket, void* context)
{
    auto* out = static_cast<std::vector<DrawRecord>*>(context);
    DrawRecord record;
    record.kind = cmd.kind;
    record.bucket = bucket;
    record.source = cmd.pRecord;
    switch (cmd.kind) {
    case DRAWCMD_SPRITE: record.sprite = *static_cast<const SPRITEDRAW*>(cmd.pRecord); break;
    case DRAWCMD_TEXT: record.text = *static_cast<const TEXTDRAW*>(cmd.pRecord); break;
    case DRAWCMD_PRIM:
        record.prim = *static_cast<const PRIMDRAW*>(cmd.pRecord);
        // The vertices are copied because the queued array may be freed by the flush. The pVertex
        // in the copied record still points at that array, so read vertices instead. A null
        // pointer or a count of 0 leaves it empty.
        if (record.prim.pVertex && record.prim.count > 0)
            record.vertices.assign(record.prim.pVertex, record.prim.pVertex + record.prim.count);
        break;
    default: break;
    }
    out->push_back(std::move(record));
}

}  // namespace

std::vector<DrawRecord> DrawListSnapshot()
{
    std::vector<DrawRecord> records;
    DrawListWalk(CopyCommand, &records);
    return records;
}

std::vector<DrawRecord> RecordsOfKind(const std::vector<DrawRecord>& records, int kind)
{
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : records)
        if (r.kind == kind) out.push_back(r);
    return out;
}

std::vector<DrawRecord> SpritesWithTexture(const std::vector<DrawRecord>& records, const void* texture)
{
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : records)
        if (r.kind == DRAWCMD_SPRITE && r.sprite.pTexture == texture) out.push_back(r);
    return out;
}

std::vector<std::string> TextsOf(const std::vector<DrawRecord>& records)
{
    std::vector<std::string> out;
    for (const DrawRecord& r : records)
        if (r.kind == DRAWCMD_TEXT) out.push_back(r.text.text);
    return out;
}

FrameStepper::FrameStepper()
{
    assert(!g_pStepper && "one frame stepper at a time");
    g_pStepper = this;
    g_llNow = 1000 * kFrequency;
    // The clock is replaced before the frame timer is initialised, so that the timer starts from
    // the replaced time. That time begins at 1,000 seconds, which is a tick of 1,000,000.
    PlatSetClockHooks(&kClock);
    g_FrameTimer.Init();
    g_FrameTimer.SetRate(30);
    PlatSetInputHook(ReadInput);
    DrawListSetFlushHook(OnFlush);
    // At start-up the input task is made before the first frame; one made
    // here reads the first stepped frame's input too.
    if (!TaskScan(INPUTDEV_TASK_ID)) {
        m_pInputTask = InputDevCreateTask();
        if (m_pInputTask) m_pInputTask->desc.skipNextExec = 0;
    }
}

FrameStepper::~FrameStepper()
{
    // The id is looked up again because the task may have been deleted since; the stored pointer
    // is only compared, and used only if it is still the registered task.
    if (m_pInputTask && TaskScan(INPUTDEV_TASK_ID) == m_pInputTask) TaskDelete(m_pInputTask);
    DrawListSetFlushHook(nullptr);
    PlatSetInputHook(nullptr);
    PlatSetClockHooks(nullptr);
    // With the hooks gone, the timer is set up again so that it no longer holds times from the
    // replaced clock.
    g_FrameTimer.Init();
    g_pStepper = nullptr;
}

void FrameStepper::PointAt(int x, int y)
{
    m_input.x = x;
    m_input.y = y;
}

void FrameStepper::Step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        g_llNow += kFramePeriod;
        AppIdle();
        // Counted before the hook runs, so Frame() already includes this frame inside afterFrame.
        ++m_nFrame;
        if (afterFrame) afterFrame();
    }
}

int FrameStepper::StepUntil(const std::function<bool()>& done, int maxFrames)
{
    // The condition is not tested before the first frame, so at least one frame runs even if it
    // already holds. A maxFrames of 0 runs nothing and gives -1.
    for (int i = 1; i <= maxFrames; ++i) {
        Step();
        if (done()) return i;
    }
    return -1;
}

void FrameStepper::Click(int x, int y)
{
    PointAt(x, y);
    // Press and release need a frame each: the input is read as a snapshot, so a change made and
    // undone between two frames would not be seen.
    m_input.physicalLeft = true;
    Step();
    m_input.physicalLeft = false;
    Step();
}

void FrameStepper::RightClick(int x, int y)
{
    PointAt(x, y);
    m_input.physicalRight = true;
    Step();
    m_input.physicalRight = false;
    Step();
}

void FrameStepper::PressKey(PlatKey key)
{
    m_input.keys[key] = true;
    Step();
    m_input.keys[key] = false;
    Step();
}

bool FrameStepper::SaveFrame(const char* name)
{
    const std::filesystem::path dir = std::filesystem::path(getenv("ORV_BUILD_DIR") ? getenv("ORV_BUILD_DIR") : ".") / "shots";
    std::error_code ec;
    // The error code form keeps a failure from throwing here; the result comes from the write
    // below.
    std::filesystem::create_directories(dir, ec);
    return ToolWriteFramePng((dir / (std::string(name) + ".png")).string());
}

int64_t FrameStepper::Now() { return g_llNow; }

uint32_t FrameStepper::Tick() { return TickMs(); }

// Widened to 64 bits before multiplying, so the largest tick fits. SetTick(4294967295) followed by
// one frame makes the tick read 32. The clock can also be moved backwards this way.
void FrameStepper::SetTick(uint32_t ms) { g_llNow = int64_t(ms) * (kFrequency / 1000); }

void FrameStepper::ReadInput(PlatInputSnapshot& out)
{
    if (g_pStepper) out = g_pStepper->m_input;
}

void FrameStepper::OnFlush()
{
    if (g_pStepper) g_pStepper->m_records = DrawListSnapshot();
}

void FrameStepper::DispatchMessages(WNDPROC proc)
{
    PlatMsg msg {};
    while (PlatPeekMessage(msg))
        if (msg.message != WM_QUIT) proc(msg.hWnd, msg.message, msg.wParam, msg.lParam);
}
