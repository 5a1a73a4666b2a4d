/*
 * Checks the task list and the frame timer, then both together in one idle tick. The task tests
 * script the answers of each task by id; its callbacks log what ran, and Take empties the log so
 * that each expectation covers only the passes since the last one. The timer tests put a fake
 * clock behind the platform's hooks, so time moves only by reads, sleeps and the test's own steps.
 * A new task skips one exec pass by default, which is why many tests run a pass and drop its
 * events first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "display.h"
#include "plat_clock.h"
#include "plat_window.h"
#include "syncThread.h"
#include "taskList.h"

namespace {

// What each test task does, by id.
struct Script {
    int execAnswer = kTaskKeep;
    int drawAnswer = kTaskKeep;
    int initAnswer = 0;
    uint16_t deleteOnExec = 0;  // id of another task that this exec deletes
};

std::map<uint16_t, Script> g_script;
std::vector<std::string> g_events;

void Event(const char* what, const TASKDESC* t) { g_events.push_back(what + std::to_string(t->id)); }

// Logs itself before it deletes another task, so the order of events shows who caused the release.
int Exec(TASKDESC* t)
{
    Event("exec", t);
    const Script& s = g_script[t->id];
    if (s.deleteOnExec) TaskDeleteById(s.deleteOnExec);
    return s.execAnswer;
}
int Draw(TASKDESC* t)
{
    Event("draw", t);
    return g_script[t->id].drawAnswer;
}
int Init(TASKDESC* t)
{
    Event("init", t);
    return g_script[t->id].initAnswer;
}
int Release(TASKDESC* t)
{
    Event("release", t);
    return 0;
}
// Packs what arrived into one number: code 4, argument 2 and a non-null object give 4 * 100 + 2 +
// 1 = 403.
int Message(TASKDESC* t, int32_t code, void* object, int32_t argument)
{
    Event("msg", t);
    return code * 100 + argument + (object ? 1 : 0);
}

TASKNODE* Create(uint16_t id, uint16_t priority, Script script = {})
{
    // The script must be in place before TaskCreate, which calls Init, and Init looks its answer
    // up by id.
    g_script[id] = script;
    TASKDESC desc;
    TaskInitDesc(&desc);
    snprintf(desc.name, sizeof desc.name, "task%d", id);
    desc.id = id;
    desc.priority = priority;
    desc.exec = Exec;
    desc.init = Init;
    desc.release = Release;
    desc.draw = Draw;
    desc.message = Message;
    return TaskCreate(&desc);
}

std::vector<std::string> Take()
{
    std::vector<std::string> events;
    events.swap(g_events);
    return events;
}

using Events = std::vector<std::string>;

class TaskListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Deleting comes first, because the release callbacks of leftover tasks still write to the
        // log that is cleared below.
        TaskDeleteAll();
        g_script.clear();
        g_events.clear();
    }
    void TearDown() override { TaskDeleteAll(); }
};

}  // namespace

TEST_F(TaskListTest, InitDescGivesPriorityFifteenAndSkipsOneExec)
{
    TASKDESC desc;
    // Filling the block with junk first shows that the zeros checked below were written by
    // TaskInitDesc.
    memset(&desc, 0xAB, sizeof desc);
    TaskInitDesc(&desc);
    EXPECT_EQ(desc.priority, 15);
    EXPECT_EQ(desc.skipNextExec, 1);
    EXPECT_EQ(desc.state, 0);
    EXPECT_EQ(desc.id, 0);
    EXPECT_EQ(desc.exec, nullptr);
    EXPECT_EQ(desc.work, nullptr);
    EXPECT_EQ(desc.name[0], '\0');
}

TEST_F(TaskListTest, PassesRunInPriorityThenCreationOrder)
{
    Create(10, 15);
    Create(11, 15);
    Create(12, 5);
    Create(13, 15);
    Create(14, 5);
    // Init runs inside each create, so it follows creation order whatever the priority. In the
    // passes below the lower number goes first: 12 and 14 at priority 5, then 10, 11 and 13 at 15.
    EXPECT_EQ(Take(), (Events {"init10", "init11", "init12", "init13", "init14"}));
    TaskExecAll(0);
    TaskDrawAll();
    // The first pass skips every new task; its draw already runs.
    EXPECT_EQ(Take(), (Events {"draw12", "draw14", "draw10", "draw11", "draw13"}));
    TaskExecAll(0);
    EXPECT_EQ(Take(), (Events {"exec12", "exec14", "exec10", "exec11", "exec13"}));
    EXPECT_EQ(g_pTaskHead->desc.id, 12);
    EXPECT_EQ(g_pTaskHead->prev, nullptr);
}

TEST_F(TaskListTest, TaskCreatedDuringAPassSkipsTheFirstPassThatReachesIt)
{
    struct Spawner {
        static int Exec(TASKDESC* t)
        {
            Event("exec", t);
            // progno counts the runs of this task, so it creates task 21 on its first run only.
            if (t->progno++ == 0) Create(21, 15);
            return kTaskKeep;
        }
    };
    TASKDESC desc;
    TaskInitDesc(&desc);
    desc.id = 20;
    // Without this the spawner itself would sit out the first pass.
    desc.skipNextExec = 0;
    desc.exec = Spawner::Exec;
    ASSERT_NE(TaskCreate(&desc), nullptr);
    TaskExecAll(0);
    TaskDrawAll();
    EXPECT_EQ(Take(), (Events {"exec20", "init21", "draw21"}));
    TaskExecAll(0);
    TaskExecAll(0);
    // The pass that created 21 did not use up its skip: the second pass does, running 20 alone,
    // and the third runs 20 and then 21.
    EXPECT_EQ(Take(), (Events {"exec20", "exec20", "exec21"}));
}

TEST_F(TaskListTest, ExecAnswers)
{
    // The first column of events is one exec pass, the second a draw pass and another exec pass.
    // Ending the pass holds 31 back only once, for it draws and runs again afterwards. A sleeping
    // task stays in the list but neither draws nor runs, and the unknown answer 7 is stored as the
    // state yet acts like keep.
    const struct {
        int answer;
        Events firstPass;
        Events secondPass;
        bool alive;
    } cases[] = {
        {kTaskKeep, {"exec30", "exec31"}, {"draw30", "draw31", "exec30", "exec31"}, true},
        {kTaskDelete, {"exec30", "release30", "exec31"}, {"draw31", "exec31"}, false},
        {kTaskDeleteEndPass, {"exec30", "release30"}, {"draw31", "exec31"}, false},
        {kTaskAsleep, {"exec30", "exec31"}, {"draw31", "exec31"}, true},
        {7, {"exec30", "exec31"}, {"draw30", "draw31", "exec30", "exec31"}, true},
    };
    for (const auto& c : cases) {
        // The framework calls SetUp once per test, so each row calls it again to start from an
        // empty list.
        SetUp();
        TASKNODE* node = Create(30, 15, {c.answer});
        Create(31, 15);
        TaskExecAll(0);
        Take();
        TaskExecAll(0);
        EXPECT_EQ(Take(), c.firstPass) << c.answer;
        TaskDrawAll();
        TaskExecAll(0);
        EXPECT_EQ(Take(), c.secondPass) << c.answer;
        ASSERT_EQ(TaskScan(30) != nullptr, c.alive) << c.answer;
        // The node may be read only while its task lives; after a deletion the pointer is stale.
        if (c.alive) {
            EXPECT_EQ(node->desc.state, c.answer);
        }
    }
}

TEST_F(TaskListTest, SleepingTaskWakesWhenItsStateChanges)
{
    TASKNODE* node = Create(40, 15, {kTaskAsleep});
    TaskExecAll(0);
    TaskExecAll(0);
    Take();
    for (int i = 0; i < 3; ++i) {
        TaskExecAll(0);
        TaskDrawAll();
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(node->desc.state, kTaskAsleep);
    // Both changes are needed. The state wakes the task, but the answer of its next exec becomes
    // the state again, so a script still answering asleep would put it back to sleep before the
    // draw.
    g_script[40].execAnswer = kTaskKeep;
    node->desc.state = kTaskKeep;
    TaskExecAll(0);
    TaskDrawAll();
    EXPECT_EQ(Take(), (Events {"exec40", "draw40"}));
}

TEST_F(TaskListTest, DrawAnswerOneDeletesTheTask)
{
    Create(50, 15, {kTaskKeep, kTaskDelete});
    Create(51, 15);
    Take();
    // A new task draws without waiting for its first exec, so no exec pass is needed here. The
    // draw pass goes on to 51 after the deletion.
    TaskDrawAll();
    EXPECT_EQ(Take(), (Events {"draw50", "release50", "draw51"}));
    EXPECT_EQ(TaskScan(50), nullptr);
    EXPECT_EQ(g_pTaskHead->desc.id, 51);
}

TEST_F(TaskListTest, InitAnsweringOneLeavesNoTask)
{
    EXPECT_EQ(Create(60, 15, {kTaskKeep, kTaskKeep, 1}), nullptr);
    // The release callback runs even though init turned the task down, so a release must cope with
    // a task that was never fully set up.
    EXPECT_EQ(Take(), (Events {"init60", "release60"}));
    EXPECT_EQ(g_pTaskHead, nullptr);
}

TEST_F(TaskListTest, DeletingTheNextTaskAndAnsweringThreeEndsThePass)
{
    Create(70, 15, {kTaskDeleteEndPass, kTaskKeep, 0, 71});
    Create(71, 15);
    Create(72, 15);
    TaskExecAll(0);
    Take();
    TaskExecAll(0);
    // Task 71 goes while 70 is still inside its exec, and 70 only after it has answered. The pass
    // stops there, so 72 has to wait for the next one.
    EXPECT_EQ(Take(), (Events {"exec70", "release71", "release70"}));
    TaskExecAll(0);
    EXPECT_EQ(Take(), (Events {"exec72"}));
}

TEST_F(TaskListTest, PausedPassSkipsOnlyTasksThatStopWhilePaused)
{
    TASKNODE* stopping = Create(80, 15);
    Create(81, 15);
    stopping->desc.stopOnPause = 1;
    TaskExecAll(0);
    Take();
    // The argument 1 marks the pass as paused; task 80 misses it and runs again in the next normal
    // pass.
    TaskExecAll(1);
    EXPECT_EQ(Take(), (Events {"exec81"}));
    TaskExecAll(0);
    EXPECT_EQ(Take(), (Events {"exec80", "exec81"}));
}

TEST_F(TaskListTest, LookupsByIdFindTheFirstInListOrder)
{
    // The second task with id 90 has the lower priority number, so it stands ahead of the one
    // created before it. Lookups and deletion by id take that one and leave the other.
    TASKNODE* later = Create(90, 15);
    TASKNODE* first = Create(90, 5);
    Create(91, 15);
    EXPECT_EQ(TaskScan(90), first);
    EXPECT_EQ(TaskScan(99), nullptr);
    Take();
    TaskDeleteById(99);
    TaskDeleteById(90);
    EXPECT_EQ(Take(), (Events {"release90"}));
    EXPECT_EQ(TaskScan(90), later);

    int32_t answer = -1;
    int dummy;
    EXPECT_EQ(TaskSendMsg(90, 4, &dummy, 2, &answer), 1);
    EXPECT_EQ(answer, 403);
    // A null answer pointer is allowed when the sender does not care about the result.
    EXPECT_EQ(TaskSendMsg(90, 5, nullptr, 0, nullptr), 1);
    answer = -1;
    EXPECT_EQ(TaskSendMsg(99, 4, nullptr, 0, &answer), 0);
    EXPECT_EQ(answer, -1);
    // A task without a message callback is treated like a missing one: the send answers 0 and
    // leaves the caller's answer as it was.
    later->desc.message = nullptr;
    EXPECT_EQ(TaskSendMsg(90, 4, nullptr, 0, &answer), 0);
    EXPECT_EQ(answer, -1);

    TaskDeleteAll();
    EXPECT_EQ(g_pTaskHead, nullptr);
}

namespace {

// A clock that moves only when read or slept on.
struct FakeClock {
    // Zero or less stands for a machine without a counter; the conversions below then take 1000
    // counts a second, so now is in milliseconds.
    static inline int64_t frequency = 0;
    static inline int64_t now = 0;
    static inline int64_t step = 0;  // counts each counter read advances
    static inline int zeroReads = 0;
    static inline int sleeps = 0;
    static inline int deadlineSleeps = 0;
    static inline int64_t lastWaitReads = 0;

    static int64_t Frequency() { return frequency; }
    static int64_t Counter()
    {
        // A zero read neither moves the clock nor counts as a read, so a test can tell failed
        // reads from good ones.
        if (zeroReads > 0) {
            --zeroReads;
            return 0;
        }
        ++lastWaitReads;
        now += step;
        return now;
    }
    // Moves the clock like a counter read but leaves lastWaitReads alone, which lets a test prove
    // that the counter was not touched.
    static uint32_t Tick()
    {
        now += step;
        return uint32_t(now * 1000 / (frequency > 0 ? frequency : 1000));
    }
    static void Sleep(uint32_t ms)
    {
        ++sleeps;
        // At 1000000 counts a second, 1 ms moves the clock by 1000 counts.
        now += int64_t(ms) * (frequency > 0 ? frequency : 1000) / 1000;
    }
    static void SleepUntil(int64_t count)
    {
        ++deadlineSleeps;
        // A deadline already past leaves the clock where it is, so time never runs backwards.
        now = std::max(now, count);
    }
    // Without a deadline sleep the platform sleeps 1 ms at a time.
    static void Install(int64_t freq, int64_t start, int64_t readStep, bool deadlineSleep = false)
    {
        frequency = freq;
        now = start;
        step = readStep;
        zeroReads = 0;
        sleeps = 0;
        deadlineSleeps = 0;
        lastWaitReads = 0;
        // The tables are static because the platform is handed only their address, which must
        // outlive this call.
        static const PlatClockHooks hooks = {Frequency, Counter, Tick, Sleep, nullptr};
        static const PlatClockHooks deadlineHooks = {Frequency, Counter, Tick, Sleep, SleepUntil};
        PlatSetClockHooks(deadlineSleep ? &deadlineHooks : &hooks);
    }
};

class FrameTimerTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The hooks go first, so that the shared timer is set up again without the fake clock.
        PlatSetClockHooks(nullptr);
        g_FrameTimer.Init();
    }
};

}  // namespace

TEST_F(FrameTimerTest, PeriodIsTheFrequencyOverThirty)
{
    // The division drops the remainder: 3579545 / 30 gives 119318. Frequencies of 0 and -1 fall
    // back to 1000, and 1000 / 30 gives 33.
    const struct {
        int64_t frequency;
        int64_t period;
    } cases[] = {{1000000000, 33333333}, {3579545, 119318}, {10000000, 333333}, {0, 33}, {-1, 33}};
    for (const auto& c : cases) {
        FakeClock::Install(c.frequency, 5000, 1);
        CFrameTimer timer;
        timer.SetRate(30);
        EXPECT_EQ(timer.Period(), c.period) << c.frequency;
        EXPECT_EQ(timer.Frequency(), c.frequency > 0 ? c.frequency : 1000);
    }
}

TEST_F(FrameTimerTest, WaitEndsOnePeriodAfterThePreviousWaitAndNeverMakesUpALateFrame)
{
    const int64_t freq = 1000000;  // microseconds
    FakeClock::Install(freq, 100000, 1);
    CFrameTimer timer;
    timer.SetRate(30);
    const int64_t start = FakeClock::now;
    const int64_t period = timer.Period();

    FakeClock::now += 10000;  // a quick frame
    timer.Wait();
    const int64_t first = FakeClock::now;
    EXPECT_GE(first - start, period);
    EXPECT_LT(first - start, period + 1100);  // at most one sleep of overshoot
    // The period is 33333 counts and 10000 are used up, so about 23 sleeps of 1000 counts fit into
    // the rest.
    EXPECT_GT(FakeClock::sleeps, 15);         // most of the interval is slept

    FakeClock::now += 3 * period;  // a late frame
    FakeClock::sleeps = 0;
    FakeClock::lastWaitReads = 0;
    timer.Wait();
    const int64_t late = FakeClock::now;
    // The deadline has passed on entry, so a single read settles it and no sleep follows.
    EXPECT_EQ(FakeClock::sleeps, 0);
    EXPECT_EQ(FakeClock::lastWaitReads, 1);

    timer.Wait();  // the next period counts from the end of the late wait
    EXPECT_GE(FakeClock::now - late, period);
    EXPECT_LT(FakeClock::now - late, period + 1100);
}

TEST_F(FrameTimerTest, WaitSleepsOnceToTheDeadlineWithoutSpinning)
{
    FakeClock::Install(1000000, 100000, 1, true);
    CFrameTimer timer;
    timer.SetRate(30);
    int64_t last = FakeClock::now;
    // All three amounts of work stay below the period of 33333, so the deadline is still ahead
    // each time. The sleep lands on last + 33333 and the read after it makes 33334, from which the
    // next period counts.
    for (const int64_t work : {10000, 30000, 1}) {
        FakeClock::now += work;
        FakeClock::deadlineSleeps = 0;
        FakeClock::lastWaitReads = 0;
        timer.Wait();
        // One read before the sleep and one after it, each moving the clock by one count.
        EXPECT_EQ(FakeClock::now - last, timer.Period() + 1) << work;
        EXPECT_EQ(FakeClock::deadlineSleeps, 1) << work;
        EXPECT_EQ(FakeClock::lastWaitReads, 2) << work;
        last = FakeClock::now;
    }
    EXPECT_EQ(FakeClock::sleeps, 0);
}

TEST_F(FrameTimerTest, MillisecondFallbackWaitsThirtyThreeTicks)
{
    FakeClock::Install(0, 0, 1);  // now counts milliseconds
    CFrameTimer timer;
    timer.SetRate(30);
    const int64_t start = FakeClock::now;
    timer.Wait();
    EXPECT_EQ(FakeClock::now - start, 33);
    EXPECT_EQ(FakeClock::lastWaitReads, 0) << "the counter is never read";
}

TEST_F(FrameTimerTest, ZeroCounterReadsAreRepeated)
{
    FakeClock::Install(1000000, 777, 1);
    CFrameTimer timer;
    FakeClock::zeroReads = 3;
    // The three zero reads leave the clock at 777, and the fourth read moves it to 778.
    EXPECT_EQ(timer.Read(), 778);
    // A counter that only ever answers zero gives way to the millisecond clock, in counter units.
    FakeClock::zeroReads = 1 << 30;
    // The tick moves the clock to 5000001, which is 5000 whole milliseconds; at 1000 counts each
    // that gives 5000000, so the odd count is lost.
    FakeClock::now = 5000000;
    EXPECT_EQ(timer.Read(), 5000000);
}

namespace {

std::vector<std::string> g_idle;

int IdleExec(TASKDESC*)
{
    g_idle.push_back("exec");
    return kTaskKeep;
}
int IdleDraw(TASKDESC*)
{
    g_idle.push_back("draw");
    return kTaskKeep;
}
// Never returns, so it logs one entry for each pass and ends only when the sync threads are
// released.
void IdleBody(int)
{
    for (;;) {
        g_idle.push_back("sync");
        SyncThSuspend();
    }
}

}  // namespace

TEST_F(FrameTimerTest, IdleTickRunsExecSyncDrawThenWaitsAndSleeps)
{
    // The list and the sync threads are shared by the whole program, and this fixture clears
    // neither, so the test does it here and again at its end.
    TaskDeleteAll();
    SyncThRelease();
    g_idle.clear();
    ASSERT_EQ(SyncThInit(), 1);
    // Frames are drawn only on a display.
    ASSERT_TRUE(PlatWindowSystemInit("Lumbrook"));
    HWND hWnd = PlatCreateWindow({"Orvinta", 800, 600, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }});
    const DSPOPTION option = {1, 0, 0, 0, DSP_DEVFLAG_SOFTWARE, 0};
    ASSERT_EQ(DspInit(hWnd, &option), 1);
    const int64_t freq = 1000000;
    FakeClock::Install(freq, 1000, 1);
    // Must follow the fake clock's install, so that the shared timer takes its rate and start from
    // that clock.
    g_FrameTimer.Init();
    g_FrameTimer.SetRate(30);

    TASKDESC desc;
    TaskInitDesc(&desc);
    // Only one tick is run, so the default skip would leave "exec" out of the log.
    desc.skipNextExec = 0;
    desc.exec = IdleExec;
    desc.draw = IdleDraw;
    ASSERT_NE(TaskCreate(&desc), nullptr);
    ASSERT_EQ(SyncThCreate(nullptr, nullptr, IdleBody, "idle"), 0);

    const int64_t start = FakeClock::now;
    AppIdle();
    EXPECT_EQ(g_idle, (std::vector<std::string> {"exec", "sync", "draw"}));
    // One frame period, then the closing 1 ms sleep.
    EXPECT_GE(FakeClock::now - start, g_FrameTimer.Period() + freq / 1000);
    // The period of 33333 and the closing 1000 make 34333; the limit of 36333 leaves 2000 counts
    // for the reads and for overshoot.
    EXPECT_LT(FakeClock::now - start, g_FrameTimer.Period() + 3 * freq / 1000);

    DspRelease(hWnd);
    PlatWindowSystemQuit();
    SyncThRelease();
    TaskDeleteAll();
}
