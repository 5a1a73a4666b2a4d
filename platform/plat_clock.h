// The process clock: the performance counter, the millisecond tick and sleep.
// Tests replace it with hooks so that frames can be stepped without waiting.
#pragma once
#include <cstdint>

int64_t PlatPerfFrequency();  // counts per second; 0 when there is no counter
int64_t PlatPerfCounter();    // 0 when the counter cannot be read
uint32_t PlatTickCount();     // milliseconds since boot, wrapping at 2^32
void PlatSleep(uint32_t ms);
// Sleeps until the performance counter reaches the count given, with no
// spinning; answers at once when it already has.
void PlatSleepUntil(int64_t count);

struct PlatClockHooks {
    int64_t (*frequency)();
    int64_t (*counter)();
    uint32_t (*tick)();
    void (*sleep)(uint32_t ms);
    // May be left null: the counter is then read between sleeps of 1 ms.
    void (*sleepUntil)(int64_t count);
};

// Replaces the clock for the whole process; null restores the real one.
void PlatSetClockHooks(const PlatClockHooks* hooks);
