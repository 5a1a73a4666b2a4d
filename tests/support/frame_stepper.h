// The one frame stepper of the tests: runs the real frame loop (AppIdle: the
// task list's exec pass, the sync threads, the draw pass, the fade, the
// flush and the present) one frame at a time on a replaced clock that
// advances exactly 1/30 s a frame, with scripted input handed to the input
// task through the platform's input hook. It also keeps a copy of every draw
// record that the last drawn frame queued, in drawing order.
//
// A frame that re-creates the display (the full-screen switch) restarts the
// frame timer: it ends, one frame period later on the clock than the others.
//
// One stepper lives at a time (the hooks are process-wide). It makes the
// input task when none runs and deletes only what it made. Without a display
// the frames run but draw nothing, so Records() stays empty.
//
// Extend it here rather than beside it: screen fixtures, the form fixture and
// the scripted player build on Step(), Input() and Records().
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawList.h"
#include "plat_input.h"
#include "plat_window.h"

struct TASKNODE;

// A copy of one queued draw command, taken before the frame was flushed (so
// records freed by the flush can still be read). Only the member of its kind
// is filled.
struct DrawRecord {
    int kind = 0;    // DRAWCMD_SPRITE, DRAWCMD_PRIM or DRAWCMD_TEXT
    int bucket = 0;  // the bucket it was drawn from
    const void* source = nullptr;  // the queued record, for identity only: it may be gone
    SPRITEDRAW sprite = {};
    TEXTDRAW text = {};
    PRIMDRAW prim = {};
    std::vector<PRIMVERTEX> vertices;  // the primitive's, copied
};

// Copies of the commands queued now, in drawing order (DrawListWalk).
std::vector<DrawRecord> DrawListSnapshot();

// Filters over a snapshot.
std::vector<DrawRecord> RecordsOfKind(const std::vector<DrawRecord>& records, int kind);
std::vector<DrawRecord> SpritesWithTexture(const std::vector<DrawRecord>& records, const void* texture);
// The texts of the text records, in drawing order, in Shift-JIS as queued
// (the tests' literals are Shift-JIS too).
std::vector<std::string> TextsOf(const std::vector<DrawRecord>& records);

class FrameStepper {
public:
    FrameStepper();
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    // The devices as the input hook reports them from the next frame on.
    PlatInputSnapshot& Input() { return m_input; }
    void PointAt(int x, int y);

    // Runs frames; each advances the clock by one frame period first.
    void Step(int frames = 1);
    // Runs frames until done() holds after one (checked after every frame),
    // at most maxFrames; answers the frames run, or -1 when done() never held.
    int StepUntil(const std::function<bool()>& done, int maxFrames);
    // Moves the pointer, presses the button (or key) for one frame and
    // releases it on the next: two frames.
    void Click(int x, int y);
    void RightClick(int x, int y);
    void PressKey(PlatKey key);
    // Hands every waiting window message to proc (the game's WndProc, say),
    // as the main loop does before it runs a frame; window-system events
    // pushed into SDL become their messages here.
    static void DispatchMessages(WNDPROC proc);

    // Runs after every frame: a test waits there for work of other threads
    // that the frame started, so that it lands on the same frame every run.
    std::function<void()> afterFrame;

    // Frames run by this stepper, and the draw records of the last frame drawn.
    int Frame() const { return m_nFrame; }
    const std::vector<DrawRecord>& Records() const { return m_records; }
    // The frame on screen (800 by 600) as NAME.png under the build folder's
    // "shots", for looking at; false when it cannot be read or written.
    static bool SaveFrame(const char* name);
    // The replaced clock: counter units per second (1,000,000) and the millisecond tick.
    static int64_t Now();
    static uint32_t Tick();
    // Moves the replaced clock so that the tick reads ms now (to cross its wrap).
    static void SetTick(uint32_t ms);

private:
    static void ReadInput(PlatInputSnapshot& out);
    static void OnFlush();

    PlatInputSnapshot m_input = {};
    std::vector<DrawRecord> m_records;
    int m_nFrame = 0;
    TASKNODE* m_pInputTask = nullptr;
};
