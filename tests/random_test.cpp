/*
 * Checks the two random byte streams against RandTable, with a fake clock fixing the seed. SeedAt
 * stores the tick, seeds through the hooks, then clears them. The cursor tests predict table
 * positions from that tick.
 */
#include <gtest/gtest.h>

#include <set>

#include "plat_clock.h"
#include "random.h"

namespace {

uint32_t g_tick;
int64_t Frequency() { return 1000; }
int64_t Counter() { return 1; }
uint32_t Tick() { return g_tick; }
void Sleep(uint32_t) {}
const PlatClockHooks kHooks = {Frequency, Counter, Tick, Sleep, nullptr};

void SeedAt(uint32_t tick)
{
    g_tick = tick;
    PlatSetClockHooks(&kHooks);
    RandSeed();
    PlatSetClockHooks(nullptr);
}

}  // namespace

TEST(Random, TableHasTheSpreadOfRepeatedDraws)
{
    // 256 uniform draws with repeats give about 162 distinct bytes; a permutation would give 256.
    const std::set<uint8_t> distinct(RandTable, RandTable + 256);
    EXPECT_GE(distinct.size(), 150u);
    EXPECT_LE(distinct.size(), 180u);
}

TEST(Random, CursorsWalkTheTableOnceAround128Apart)
{
    // At 0xFFFFFFFF the sum wraps: main starts at 127, second at 255, so its first read is entry
    // 0.
    for (uint32_t tick : {0u, 1000u, 0x7FFFFFC0u, 0xFFFFFFFFu, 0x80000000u}) {
        SeedAt(tick);
        const uint32_t second = tick & 0xFF;
        const uint32_t main = (tick + 128) & 0xFF;
        for (uint32_t i = 1; i <= 256; ++i) {
            ASSERT_EQ(RandGetByte(), RandTable[(main + i) & 0xFF]) << tick << " " << i;
            ASSERT_EQ(RandGetByte2(), RandTable[(second + i) & 0xFF]) << tick << " " << i;
        }
        EXPECT_EQ(RandGetByte(), RandTable[(main + 1) & 0xFF]) << "the 257th repeats the first";
    }
}

TEST(Random, CursorsAreIndependent)
{
    SeedAt(10);
    for (int i = 0; i < 5; ++i) RandGetByte();
    EXPECT_EQ(RandGetByte2(), RandTable[11]);
    // Main starts at 10 + 128 = 138; five draws used 139 to 143.
    EXPECT_EQ(RandGetByte(), RandTable[(138 + 6) & 0xFF]);
}
