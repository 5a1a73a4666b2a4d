/*
 * Keeps the tasks in a doubly linked list sorted by rising priority and drives one tick of the
 * program from it. AppIdle runs the exec callbacks, then the sync threads, then AppRender, which
 * runs the draw callbacks and flushes the draw list; the frame timer then waits before the picture
 * is presented. What an exec or draw callback returns either becomes its task's state or deletes
 * the task.
 */
#include "taskList.h"

#include <cstring>
#include <new>

#include "display.h"
#include "drawList.h"
#include "drawText.h"
#include "plat_clock.h"
#include "syncThread.h"

TASKNODE* g_pTaskHead = nullptr;
CFrameTimer g_FrameTimer;

namespace {

// A counter that keeps reading zero is taken for one that cannot be read.
constexpr int kZeroReads = 16;

}  // namespace

void TaskInitDesc(TASKDESC* desc)
{
    memset(desc, 0, sizeof *desc);
    desc->priority = 15;
    desc->skipNextExec = 1;
}

void TaskInsert(TASKNODE* node)
{
    TASKNODE* before = nullptr;
    TASKNODE* after = g_pTaskHead;
    // Equal priorities keep their creation order: with 10, 15, 15 in the list, a new 15 goes last
    // and a new 12 goes right after the 10.
    while (after && after->desc.priority <= node->desc.priority) {
        before = after;
        after = after->next;
    }
    node->prev = before;
    node->next = after;
    if (after) after->prev = node;
    if (before) {
        before->next = node;
    } else {
        g_pTaskHead = node;
    }
}

static void TaskUnlink(TASKNODE* node)
{
    if (node->prev) {
        node->prev->next = node->next;
    } else if (g_pTaskHead == node) {
        g_pTaskHead = node->next;
    }
    if (node->next) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

TASKNODE* TaskCreate(const TASKDESC* desc)
{
    TASKNODE* node = new (std::nothrow) TASKNODE {};
    if (!node) return nullptr;
    node->desc = *desc;
    TaskInsert(node);
    // The node is already linked here, so init can find its own task by id. When init refuses,
    // release still runs and must cope with a half-built task.
    if (node->desc.init && node->desc.init(&node->desc) == kTaskDelete) {
        TaskDelete(node);
        return nullptr;
    }
    return node;
}

void TaskDelete(TASKNODE* node)
{
    if (!node) return;
    // Release runs while the task is still linked and its descriptor valid; the memory goes last.
    if (node->desc.release) node->desc.release(&node->desc);
    TaskUnlink(node);
    delete node;
}

TASKNODE* TaskScan(uint16_t id)
{
    for (TASKNODE* node = g_pTaskHead; node; node = node->next)
        if (node->desc.id == id) return node;
    return nullptr;
}

void TaskDeleteById(uint16_t id) { TaskDelete(TaskScan(id)); }

void TaskDeleteAll()
{
    while (g_pTaskHead) TaskDelete(g_pTaskHead);
}

void TaskExecAll(int paused)
{
    for (TASKNODE* node = g_pTaskHead; node;) {
        // Taken before the callback, since its answer may free this node.
        TASKNODE* const next = node->next;
        TASKDESC& desc = node->desc;
        // A task created during this pass behind the running one is still reached by it; the flag,
        // used up here even while paused, puts off its first exec to the next pass.
        if (desc.skipNextExec == 1) {
            desc.skipNextExec = 0;
        } else if (desc.state != kTaskAsleep && !(desc.stopOnPause == 1 && paused) && desc.exec) {
            const int answer = desc.exec(&desc);
            if (answer == kTaskDelete) {
                TaskDelete(node);
            } else if (answer == kTaskDeleteEndPass) {
                TaskDelete(node);
                // The tasks further down get no exec in this pass and keep their skip flags.
                return;
            } else {
                desc.state = answer;
            }
        }
        node = next;
    }
}

void TaskDrawAll()
{
    for (TASKNODE* node = g_pTaskHead; node;) {
        TASKNODE* const next = node->next;
        TASKDESC& desc = node->desc;
        // Neither the skip flag nor a pause counts here, so a new task can draw before its first
        // exec.
        if (desc.state != kTaskAsleep && desc.draw) {
            const int answer = desc.draw(&desc);
            if (answer == kTaskDelete) {
                TaskDelete(node);
            } else {
                desc.state = answer;
            }
        }
        node = next;
    }
}

// Returns 0 and leaves the answer untouched when the task or its message callback is absent.
int TaskSendMsg(uint16_t id, int32_t code, void* object, int32_t argument, int32_t* answer)
{
    TASKNODE* node = TaskScan(id);
    if (!node || !node->desc.message) return 0;
    const int32_t result = node->desc.message(&node->desc, code, object, argument);
    if (answer) *answer = result;
    return 1;
}

CFrameTimer::CFrameTimer() { Init(); }

void CFrameTimer::Init()
{
    const int64_t frequency = PlatPerfFrequency();
    m_bMillisecond = frequency <= 0;
    m_llFrequency = m_bMillisecond ? 1000 : frequency;
    m_llPeriod = 0;
    m_llLast = 0;
}

void CFrameTimer::SetRate(int fps)
{
    m_llLast = Read();
    // Whole clock units per frame: 60 fps on the millisecond clock gives 1000 / 60 = 16. A rate of
    // 0 or less gives 0, so Wait returns at once.
    m_llPeriod = fps > 0 ? m_llFrequency / fps : 0;
}

int64_t CFrameTimer::Read() const
{
    if (!m_bMillisecond) {
        for (int i = 0; i < kZeroReads; ++i) {
            const int64_t now = PlatPerfCounter();
            if (now != 0) return now;
        }
        // In counter units, so that the frame arithmetic stays the same.
        return int64_t(PlatTickCount()) * m_llFrequency / 1000;
    }
    return int64_t(PlatTickCount());
}

void CFrameTimer::Wait()
{
    int64_t now = Read();
    // A clock that went backwards (the millisecond count wraps) ends the wait
    // rather than stalling it for days.
    while (now >= m_llLast && now - m_llLast < m_llPeriod) {
        // Sleeping to the deadline keeps the precision of a busy wait without
        // its processor time; the millisecond fallback has only its ticks.
        if (m_bMillisecond)
            PlatSleep(1);
        else
            PlatSleepUntil(m_llLast + m_llPeriod);
        now = Read();
    }
    // The next period counts from the actual wake-up, so a late frame is not made up for by
    // shorter ones.
    m_llLast = now;
}

void AppIdle()
{
    // The message loop runs the tick only while the application is not paused.
    TaskExecAll(0);
    SyncThExec();
    // Without a usable device there is no frame wait or present, and the sleep below alone paces
    // the loop.
    if (AppRender() == 1) {
        g_FrameTimer.Wait();
        AppPresent();
    }
    PlatSleep(1);
}

int AppRender()
{
    if (!DspTestDevice()) return 0;
    TextCacheClearMarks();
    DrawListClear();
    TaskDrawAll();
    g_Fade.Exec();
    DrawListFlush(0);
    TextCachePurge();
    return 1;
}

void AppPresent() { DspPresent(); }
