// The task list, the program's only scheduler, and the frame pacing of the
// idle tick. Main thread only (the sync threads, which never run beside it,
// may use it too).
#pragma once
#include <cstdint>

struct TASKDESC;
using TASKPROC = int (*)(TASKDESC* task);
using TASKMSGPROC = int (*)(TASKDESC* task, int32_t code, void* object, int32_t argument);

// Callers fill one (after TaskInitDesc) and hand it to TaskCreate, which keeps
// a copy; every callback gets that copy. Any callback may be null.
struct TASKDESC {
    char name[36];
    int32_t state;         // the last exec or draw answer; kTaskAsleep: both passes skip the task
    int32_t stopOnPause;   // 1: the exec pass skips the task when told the application is paused
    int32_t skipNextExec;  // 1: the next exec pass skips the task once and clears this
    uint16_t id;
    uint16_t priority;     // lower runs first in both passes
    uint16_t progno;       // the task's step number
    void* work;
    TASKPROC exec;     // answers kTaskKeep, kTaskDelete, kTaskDeleteEndPass, or a new state
    TASKPROC init;     // run once by TaskCreate; kTaskDelete deletes the new task at once
    TASKPROC release;  // run by every deletion; its answer is ignored
    TASKPROC draw;     // queues this frame's draw records; kTaskDelete deletes the task
    TASKMSGPROC message;
};

struct TASKNODE {
    TASKNODE* prev;  // null for the head
    TASKDESC desc;
    TASKNODE* next;
};

constexpr int kTaskKeep = 0;
constexpr int kTaskDelete = 1;
constexpr int kTaskAsleep = 2;
// An exec callback that deleted any other task answers this: the pass holds
// the successor it took before the call, which may be gone.
constexpr int kTaskDeleteEndPass = 3;

extern TASKNODE* g_pTaskHead;

// Zero, then priority 15 and skip-next-exec 1, so a new task's first exec
// runs in the pass after the one that created it.
void TaskInitDesc(TASKDESC* desc);
TASKNODE* TaskCreate(const TASKDESC* desc);
void TaskInsert(TASKNODE* node);
void TaskDelete(TASKNODE* node);
void TaskDeleteById(uint16_t id);
void TaskDeleteAll();
void TaskExecAll(int paused);
void TaskDrawAll();
TASKNODE* TaskScan(uint16_t id);
// Answers 1 when a message callback was called (its answer goes to *answer
// when given), 0 when there is no such task or it takes no messages.
int TaskSendMsg(uint16_t id, int32_t code, void* object, int32_t argument, int32_t* answer);

// Paces frames on the performance counter, or on the millisecond clock when
// there is none.
class CFrameTimer {
public:
    CFrameTimer();
    // Takes the clock's frequency again, e.g. after the clock was replaced.
    void Init();
    // The last frame time becomes now; the period is frequency / fps.
    void SetRate(int fps);
    // Waits until a period has passed since the end of the previous wait, so
    // a late frame is not made up.
    void Wait();
    int64_t Read() const;
    int64_t Frequency() const { return m_llFrequency; }
    int64_t Period() const { return m_llPeriod; }

private:
    int64_t m_llFrequency = 1000;
    int64_t m_llLast = 0;
    int64_t m_llPeriod = 0;
    bool m_bMillisecond = true;
};

extern CFrameTimer g_FrameTimer;

// The idle tick: exec pass, sync-thread pass, render, and when a frame was
// drawn the frame wait and the present; then a 1 ms sleep.
void AppIdle();
// 1 when a frame was drawn, 0 when the display was not ready.
int AppRender();
// Shows the frame that AppRender drew.
void AppPresent();
