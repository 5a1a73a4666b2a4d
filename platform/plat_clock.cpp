#include "plat_clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>
#include <chrono>

namespace {

int64_t RealFrequency() { return 1000000000; }

int64_t RealCounter()
{
    timespec ts {};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Counted from boot rather than process start, so that seeds drawn from it
// differ from run to run.
uint32_t RealTick()
{
    timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The counter is CLOCK_MONOTONIC in nanoseconds, so its counts are a deadline
// the kernel can wake the thread at.
void RealSleepUntil(int64_t count)
{
    if (count <= 0) return;
    const timespec deadline {time_t(count / 1000000000), long(count % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

const PlatClockHooks kRealClock = {RealFrequency, RealCounter, RealTick, RealSleep, RealSleepUntil};
std::atomic<const PlatClockHooks*> g_clock {&kRealClock};

}  // namespace

int64_t PlatPerfFrequency() { return g_clock.load()->frequency(); }
int64_t PlatPerfCounter() { return g_clock.load()->counter(); }
uint32_t PlatTickCount() { return g_clock.load()->tick(); }
void PlatSleep(uint32_t ms) { g_clock.load()->sleep(ms); }

void PlatSleepUntil(int64_t count)
{
    const PlatClockHooks* clock = g_clock.load();
    if (clock->sleepUntil) {
        clock->sleepUntil(count);
        return;
    }
    // A counter that cannot be read ends the sleep; the caller reads again.
    for (int64_t now = clock->counter(); now != 0 && now < count; now = clock->counter()) clock->sleep(1);
}

void PlatSetClockHooks(const PlatClockHooks* hooks) { g_clock.store(hooks ? hooks : &kRealClock); }
