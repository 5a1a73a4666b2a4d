// Sync threads: straight-line code that waits frame after frame, run on real
// threads strictly one at a time with the main thread. Each frame's pass hands
// control to every live thread in slot order and waits until it suspends, so
// a body behaves like a coroutine that runs one slice per frame and may use
// every main-thread facility without locks.
#pragma once
#include <cstdint>

struct SyncThThread;
class SyncThEvent;

using SYNCTHPROC = void (*)();
using SYNCTHBODY = void (*)(int index);

// One of the four slots; all zero when free, live while it has a resume event.
struct SYNCTHOBJ {
    SYNCTHPROC endProc;  // called on the thread just before it ends
    SYNCTHBODY body;
    int32_t endRequest;  // 1: the thread ends at its next suspension
    uint32_t threadId;
    SyncThThread* hThread;  // null once cleaned up
    SyncThEvent* hResume;   // null once the thread has ended
};

constexpr int kSyncThSlots = 4;

// Clears the slots and creates the main event; 1, or 0 when already set up.
int SyncThInit();
// Slot index 0 to 3, or -1 when every slot is taken or the thread cannot start.
// The thread runs its first slice in the next pass.
int SyncThCreate(SYNCTHPROC afterStart, SYNCTHPROC endProc, SYNCTHBODY body, const char* name);
// Called by a sync thread: hands control back until the next pass. When the
// thread's end was requested it ends inside this call. Ending unwinds the
// thread's stack with an exception of the module's own, so destructors run:
// bodies must let every exception they did not throw themselves pass
// (no catch (...) that swallows).
void SyncThSuspend();
// The per-frame pass (main thread).
void SyncThExec();
// Requests the end of slot `index` (a slot without a thread ignores it); 1.
int SyncThTerminateThread(int index);
// Called by a sync thread: ends it at once (its end callback runs first).
void SyncThEndThread();
// Ends every sync thread (main thread, at shutdown); 1, or 0 on a sync thread.
int SyncThEnd();
SYNCTHOBJ* SyncThGetObject(int index);
// Ends whatever runs and forgets everything, whether or not SyncThInit ran.
void SyncThRelease();
