/*
 * Checks threads that take turns with the main thread: each SyncThExec lets the live bodies run
 * until they suspend, return or fail. The bodies and callbacks leave their marks in globals, which
 * the tests read between passes. A body that returned or was told to end needs two further passes,
 * one for its end callback and one to free its slot. The fixture releases everything before it
 * starts the system, because a second start is refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "syncThread.h"

namespace {

// Only one side runs at a time, so the tests share plain data with the bodies.
int g_slices = 0;
int g_ends = 0;
int g_destroyed = 0;
bool g_endOnOtherThread = false;
std::thread::id g_mainId;
std::vector<int> g_order;

// Also notes whether the callback ran away from the main thread, whose id SetUp stored.
void CountEnd()
{
    ++g_ends;
    g_endOnOtherThread = std::this_thread::get_id() != g_mainId;
}

// Three slices end in a suspend and the fourth ends by returning, so the body counts 4.
void SuspendThreeTimes(int)
{
    for (int i = 0; i < 3; ++i) {
        ++g_slices;
        SyncThSuspend();
    }
    ++g_slices;
}

void Forever(int index)
{
    for (;;) {
        ++g_slices;
        g_order.push_back(index);
        SyncThSuspend();
    }
}

void ReturnAtOnce(int) { ++g_slices; }

struct Witness {
    ~Witness() { ++g_destroyed; }
};

// Calls itself down to depth 0, leaving one Witness in each frame: depth 3 gives 4 of them. The
// loop at the bottom has no way out of its own, since g_destroyed never drops below zero, so only
// unwinding the stack destroys them.
void WaitDeep(int depth)
{
    Witness w;
    if (depth > 0) {
        WaitDeep(depth - 1);
        return;
    }
    while (g_destroyed >= 0) SyncThSuspend();
}

void HoldsLocals(int)
{
    Witness outer;
    std::string text(100, 'x');  // heap memory that only unwinding frees
    WaitDeep(3);
}

void Throws(int)
{
    ++g_slices;
    throw "failure";
}

// A slot is free only when all six fields are cleared. An ended thread still holds hThread until
// the next pass, so its slot does not count as free yet.
bool SlotFree(int index)
{
    const SYNCTHOBJ* obj = SyncThGetObject(index);
    return !obj->endProc && !obj->body && !obj->endRequest && !obj->threadId && !obj->hThread && !obj->hResume;
}

class SyncThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        SyncThRelease();
        ASSERT_EQ(SyncThInit(), 1);
        g_slices = g_ends = g_destroyed = 0;
        g_endOnOtherThread = false;
        g_mainId = std::this_thread::get_id();
        g_order.clear();
    }
    void TearDown() override { SyncThRelease(); }
};

}  // namespace

TEST_F(SyncThreadTest, SecondInitFailsAndBadIndicesAreRefused)
{
    EXPECT_EQ(SyncThInit(), 0);
    EXPECT_EQ(SyncThGetObject(-1), nullptr);
    EXPECT_EQ(SyncThGetObject(kSyncThSlots), nullptr);
    EXPECT_NE(SyncThGetObject(3), nullptr);
    // An index outside the four slots still answers 1, so the answer does not tell whether a
    // thread was there.
    EXPECT_EQ(SyncThTerminateThread(9), 1);
    // Outside a sync thread these do nothing rather than block.
    SyncThSuspend();
    SyncThEndThread();
}

TEST_F(SyncThreadTest, BodySuspendingThreeTimesRunsFourSlicesThenEnds)
{
    const int index = SyncThCreate(nullptr, CountEnd, SuspendThreeTimes, "three");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(g_slices, 0) << "the body waits for its first pass";
    for (int pass = 1; pass <= 4; ++pass) {
        SyncThExec();
        EXPECT_EQ(g_slices, pass);
        EXPECT_NE(SyncThGetObject(index)->hResume, nullptr);
    }
    // The fourth pass saw the body return, which only files the end request; the callback waits
    // for the fifth pass and the slot for the sixth.
    EXPECT_EQ(SyncThGetObject(index)->endRequest, 1);
    EXPECT_EQ(g_ends, 0);
    SyncThExec();
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(SyncThGetObject(index)->hResume, nullptr);
    EXPECT_NE(SyncThGetObject(index)->hThread, nullptr);
    SyncThExec();
    EXPECT_TRUE(SlotFree(index));
    EXPECT_EQ(g_slices, 4);
}

TEST_F(SyncThreadTest, EndRequestWhileSuspendedEndsOnTheSyncThread)
{
    const int index = SyncThCreate(nullptr, CountEnd, Forever, nullptr);
    ASSERT_GE(index, 0);
    SyncThExec();
    SyncThExec();
    EXPECT_EQ(SyncThTerminateThread(index), 1);
    // The pass after the request runs the callback in place of another slice, so g_slices stays at
    // 2.
    SyncThExec();
    EXPECT_EQ(g_slices, 2);
    EXPECT_EQ(g_ends, 1);
    EXPECT_TRUE(g_endOnOtherThread);
    SyncThExec();
    EXPECT_TRUE(SlotFree(index));
}

TEST_F(SyncThreadTest, BodyReturningAtOnceEndsInTheSecondPass)
{
    int afterStart = 0;
    // The start callback is a lambda without captures, so it reaches the local count through a
    // static pointer.
    static int* counter;
    counter = &afterStart;
    const int index = SyncThCreate([] { ++*counter; }, CountEnd, ReturnAtOnce, "quick");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(afterStart, 1);
    SyncThExec();
    EXPECT_EQ(g_slices, 1);
    EXPECT_NE(SyncThGetObject(index)->hResume, nullptr);
    SyncThExec();
    EXPECT_EQ(g_ends, 1);
    SyncThExec();
    EXPECT_TRUE(SlotFree(index));
}

TEST_F(SyncThreadTest, FourSlotsRunInSlotOrderAndAFifthIsRefused)
{
    for (int i = 0; i < kSyncThSlots; ++i) ASSERT_EQ(SyncThCreate(nullptr, nullptr, Forever, nullptr), i);
    EXPECT_EQ(SyncThCreate(nullptr, nullptr, Forever, "fifth"), -1);
    SyncThExec();
    EXPECT_EQ(g_order, (std::vector<int> {0, 1, 2, 3}));
    SyncThTerminateThread(1);
    // The first pass ends thread 1 and the second frees its slot, which the next create then takes
    // while 0, 2 and 3 stay in use.
    SyncThExec();
    SyncThExec();
    EXPECT_TRUE(SlotFree(1));
    SyncThTerminateThread(1);  // a late request for the ended thread
    EXPECT_TRUE(SlotFree(1));
    EXPECT_EQ(SyncThCreate(nullptr, nullptr, Forever, nullptr), 1);
}

TEST_F(SyncThreadTest, ShutdownEndsEveryLiveThreadWithItsCallback)
{
    for (int i = 0; i < 3; ++i) ASSERT_GE(SyncThCreate(nullptr, CountEnd, Forever, nullptr), 0);
    ASSERT_GE(SyncThCreate(nullptr, CountEnd, ReturnAtOnce, nullptr), 0);
    // After this pass three bodies are suspended and the fourth has returned with its callback
    // still due, so ending them all must give 4 callbacks.
    SyncThExec();
    EXPECT_EQ(SyncThEnd(), 1);
    EXPECT_EQ(g_ends, 4);
    for (int i = 0; i < kSyncThSlots; ++i) EXPECT_TRUE(SlotFree(i));
    EXPECT_EQ(SyncThInit(), 1) << "the main event was closed";
}

TEST_F(SyncThreadTest, EndingAThreadRunsItsDestructors)
{
    ASSERT_GE(SyncThCreate(nullptr, CountEnd, HoldsLocals, nullptr), 0);
    SyncThExec();
    SyncThExec();
    EXPECT_EQ(g_destroyed, 0);
    ASSERT_EQ(SyncThEnd(), 1);
    EXPECT_EQ(g_ends, 1);
    // Four witnesses from WaitDeep(3) and the outer one in HoldsLocals make 5.
    EXPECT_EQ(g_destroyed, 5);
}

TEST_F(SyncThreadTest, EscapingFailureEndsTheThreadWithoutStallingTheMainThread)
{
    const int index = SyncThCreate(nullptr, nullptr, Throws, nullptr);
    ASSERT_GE(index, 0);
    SyncThExec();
    EXPECT_EQ(g_slices, 1);
    // Unlike a plain return, a failure clears hResume in the same pass, so one more pass is enough
    // to free the slot.
    EXPECT_EQ(SyncThGetObject(index)->hResume, nullptr);
    SyncThExec();
    EXPECT_TRUE(SlotFree(index));
}

namespace {

std::atomic<bool> g_mainWorking {false};
std::atomic<bool> g_syncWorking {false};
std::atomic<int> g_overlaps {0};

// Raises its own flag before it looks at the other side's, and yields between looks to give a
// wrongly running thread the chance to show itself.
void Work(std::atomic<bool>& mine, const std::atomic<bool>& other)
{
    mine = true;
    for (int i = 0; i < 200; ++i) {
        if (other) ++g_overlaps;
        std::this_thread::yield();
    }
    mine = false;
}

void Worker(int)
{
    for (;;) {
        // Both workers share one flag, so the test catches a worker beside the main thread but not
        // two workers beside each other.
        Work(g_syncWorking, g_mainWorking);
        SyncThSuspend();
    }
}

int g_endCalls = 0;
void EndFromSync()
{
    ++g_endCalls;
    EXPECT_EQ(SyncThEnd(), 0) << "only the main thread ends them all";
}

}  // namespace

TEST_F(SyncThreadTest, MainThreadNeverRunsBesideASyncThread)
{
    g_overlaps = 0;
    for (int i = 0; i < 2; ++i) ASSERT_GE(SyncThCreate(nullptr, nullptr, Worker, nullptr), 0);
    for (int frame = 0; frame < 20; ++frame) {
        Work(g_mainWorking, g_syncWorking);
        SyncThExec();
    }
    EXPECT_EQ(g_overlaps, 0);
}

TEST_F(SyncThreadTest, EndAllRefusesASyncThread)
{
    g_endCalls = 0;
    ASSERT_GE(SyncThCreate(nullptr, EndFromSync, ReturnAtOnce, nullptr), 0);
    SyncThExec();
    SyncThExec();
    // The refusal is checked inside the callback, so this count proves that the check was reached
    // at all.
    EXPECT_EQ(g_endCalls, 1);
}
