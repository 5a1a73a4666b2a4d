#include "syncThread.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "log.h"
#include "plat_clock.h"

// Auto-reset: one Set wakes exactly one Wait once.
class SyncThEvent {
public:
    // Notifies under the lock: a waiter may destroy the event as soon as it wakes.
    void Set()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_bSignalled = true;
        m_Cond.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait(lock, [this] { return m_bSignalled; });
        m_bSignalled = false;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bSignalled = false;
};

struct SyncThThread {
    std::thread thread;
};

namespace {

SYNCTHOBJ g_SyncThObj[kSyncThSlots];
SyncThEvent* g_hSyncThMainThread = nullptr;
uint32_t g_dwSyncThLastId = 0;
// The id of the sync thread running on this thread; 0 on every other thread.
thread_local uint32_t t_dwSyncThId = 0;

// Thrown by the end of a thread and caught only at its entry.
struct SyncThExit {};

constexpr int kEndPasses = 200;

uint32_t NextThreadId()
{
    if (++g_dwSyncThLastId == 0) ++g_dwSyncThLastId;
    return g_dwSyncThLastId;
}

uint32_t HandleTrace(const void* handle) { return uint32_t(reinterpret_cast<uintptr_t>(handle)); }

SYNCTHOBJ* OwnSlot()
{
    if (!t_dwSyncThId) return nullptr;
    for (SYNCTHOBJ& obj : g_SyncThObj)
        if (obj.threadId == t_dwSyncThId && obj.hResume) return &obj;
    return nullptr;
}

// The last steps of an ended thread, after its stack has unwound: the slot
// loses its resume event and the main thread goes on.
void SyncThFinish(SYNCTHOBJ* obj)
{
    DebugPrintf("thread : %d : end\n", int(obj->threadId));
    delete obj->hResume;
    obj->hResume = nullptr;
    g_hSyncThMainThread->Set();
}

void SynThThreadFunc(SyncThEvent* start, int index, uint32_t id)
{
    t_dwSyncThId = id;
    SYNCTHOBJ* const obj = &g_SyncThObj[index];
    SyncThEvent* const resume = obj->hResume;
    start->Set();
    resume->Wait();
    try {
        obj->body(index);
        obj->endRequest = 1;
        SyncThSuspend();
    } catch (const SyncThExit&) {
    } catch (...) {
        // An escaping failure ends the thread like an end request would, so
        // the waiting main thread is never left alone.
        DebugPrintf("thread : %d : uncaught\n", int(id));
    }
    SyncThFinish(obj);
}

void CleanUpEnded(SYNCTHOBJ& obj)
{
    // The thread has nothing left to do but return once it cleared its event.
    obj.hThread->thread.join();
    DebugPrintf("Handle : %x close\n", HandleTrace(obj.hThread));
    delete obj.hThread;
    obj = SYNCTHOBJ {};
}

}  // namespace

int SyncThInit()
{
    try {
        if (g_hSyncThMainThread) ORV_THROW("ERROR:main event already exist");
        memset(g_SyncThObj, 0, sizeof g_SyncThObj);
        g_hSyncThMainThread = new (std::nothrow) SyncThEvent;
        if (!g_hSyncThMainThread) ORV_THROW("!g_hSyncThMainThread");
        return 1;
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return 0;
    }
}

int SyncThCreate(SYNCTHPROC afterStart, SYNCTHPROC endProc, SYNCTHBODY body, const char* name)
{
    int index = -1;
    try {
        for (int i = 0; i < kSyncThSlots && index < 0; ++i) {
            const SYNCTHOBJ& obj = g_SyncThObj[i];
            if (!obj.endProc && !obj.body && !obj.endRequest && !obj.threadId && !obj.hThread && !obj.hResume)
                index = i;
        }
        if (index < 0) ORV_THROW("no space");
        if (!body || !g_hSyncThMainThread) ORV_THROW("!g_hSyncThMainThread");
        SYNCTHOBJ* const obj = &g_SyncThObj[index];
        SyncThEvent start;
        obj->endProc = endProc;
        obj->body = body;
        obj->hResume = new SyncThEvent;
        obj->threadId = NextThreadId();
        try {
            obj->hThread = new SyncThThread {std::thread(SynThThreadFunc, &start, index, obj->threadId)};
        } catch (const std::system_error&) {
            delete obj->hResume;
            *obj = SYNCTHOBJ {};
            ORV_THROW("!pObj->hThread");
        }
        DebugPrintf("%s, %s : ", "SyncThCreate", name ? name : "");
        DebugPrintf("thread : %d Handle : %x, start\n", int(obj->threadId), HandleTrace(obj->hThread));
        if (afterStart) afterStart();
        start.Wait();
        return index;
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return -1;
    }
}

void SyncThSuspend()
{
    SYNCTHOBJ* obj = nullptr;
    try {
        obj = OwnSlot();
        if (!obj) ORV_THROW("!pObj");
        if (!g_hSyncThMainThread) ORV_THROW("!g_hSyncThMainThread");
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return;
    }
    g_hSyncThMainThread->Set();
    obj->hResume->Wait();
    if (obj->endRequest) SyncThEndThread();
}

void SyncThExec()
{
    try {
        if (!g_hSyncThMainThread) ORV_THROW("!g_hSyncThMainThread");
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return;
    }
    for (SYNCTHOBJ& obj : g_SyncThObj) {
        if (obj.hResume) {
            obj.hResume->Set();
            g_hSyncThMainThread->Wait();
        } else if (obj.hThread) {
            CleanUpEnded(obj);
        }
    }
}

// Only a slot that holds a thread takes the request: a mark on a free slot
// would keep it from ever being taken again.
int SyncThTerminateThread(int index)
{
    if (index >= 0 && index < kSyncThSlots && g_SyncThObj[index].hThread) g_SyncThObj[index].endRequest = 1;
    return 1;
}

void SyncThEndThread()
{
    SYNCTHOBJ* obj = nullptr;
    try {
        obj = OwnSlot();
        if (!obj) ORV_THROW("!pObj");
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return;
    }
    if (obj->endProc) obj->endProc();
    throw SyncThExit {};
}

int SyncThEnd()
{
    try {
        if (t_dwSyncThId) ORV_THROW("同期スレッドから使ってはならない");
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return 0;
    }
    for (int i = 0; i < kSyncThSlots; ++i) SyncThTerminateThread(i);
    int passes = 0;
    while (passes < kEndPasses) {
        SyncThExec();
        ++passes;
        bool busy = false;
        for (const SYNCTHOBJ& obj : g_SyncThObj) busy = busy || obj.hResume || obj.hThread;
        if (!busy) break;
        PlatSleep(1);
    }
    DebugPrintf("iDbg:%d\n", passes);
    delete g_hSyncThMainThread;
    g_hSyncThMainThread = nullptr;
    return 1;
}

SYNCTHOBJ* SyncThGetObject(int index)
{
    try {
        if (index < 0 || index >= kSyncThSlots) ORV_THROW("out of range");
        return &g_SyncThObj[index];
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return nullptr;
    }
}

void SyncThRelease()
{
    if (g_hSyncThMainThread) SyncThEnd();
    // Threads that outlived the end passes still wait on their resume events;
    // they are left behind with them rather than woken into freed slots.
    for (SYNCTHOBJ& obj : g_SyncThObj) {
        if (obj.hThread) {
            obj.hThread->thread.detach();
            delete obj.hThread;
        }
        obj = SYNCTHOBJ {};
    }
}
