/*
 * Tests the block allocator through its return values and through the chain of blocks it reports.
 * A region is a row of blocks, each with a 32-byte header before its payload, closed by an end
 * marker that is a bare header. A subclass records the allocator's reports, so the tests can
 * compare block sizes, states and addresses as well as error texts. Fixed layouts cover splitting,
 * merging, search order and damaged headers; a random run against a model and a run with several
 * threads cover the mixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "memory.h"
#include "plat_memory.h"

namespace {

// One report, copied by value so that it stays readable after the block is merged or reused. The
// state is 0 for a free block, 1 for one in use, 2 for the end marker and -1 for a report without
// a block; address is that of the header, not of the payload.
struct Block {
    std::string text;
    int state;
    uint32_t size;
    uint32_t serial;
    std::string tag;
    uintptr_t address;
};

// Watches the allocator's reports, which are otherwise silent, and lists the
// chain through Dump.
class WatchedMemory : public CMemory {
public:
    std::vector<Block> reports;

    // Lists the blocks in address order. It clears the collected reports first, so a test must ask
    // Reported before it calls this.
    std::vector<Block> Chain()
    {
        reports.clear();
        Dump();
        std::vector<Block> chain;
        chain.swap(reports);
        return chain;
    }
    bool Reported(const std::string& text) const
    {
        return std::any_of(reports.begin(), reports.end(), [&](const Block& b) { return b.text == text; });
    }
    // Overwrites the magic and state in the header, which begins 32 bytes before the payload.
    static void Corrupt(void* payload, uint16_t magic, int16_t state)
    {
        auto* h = reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(payload) - 32);
        h->magic = magic;
        h->state = state;
    }

protected:
    void Report(const BlockHeader* h, const char* text) override
    {
        if (!h) {
            reports.push_back({text, -1, 0, 0, "", 0});
            return;
        }
        // The tag is exactly four characters and is copied by length, without relying on a
        // terminator.
        reports.push_back({text, h->state, h->size, h->serial, std::string(h->tag, 4), reinterpret_cast<uintptr_t>(h)});
    }
};

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Sizes come in chain order, so the last one belongs to the free block nearest the end of the
// region.
std::vector<uint32_t> FreeSizes(const std::vector<Block>& chain)
{
    std::vector<uint32_t> sizes;
    for (const Block& b : chain)
        if (b.state == 0) sizes.push_back(b.size);
    return sizes;
}

}  // namespace

TEST(Memory, FreshRegionOffersOneFreeBlock)
{
    WatchedMemory m;
    ASSERT_EQ(m.Create(33554432), 33554432u);
    const auto chain = m.Chain();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].text, "Free  ");
    // The region less two headers, the block's own and the end marker's: 33554432 - 64.
    EXPECT_EQ(chain[0].size, 33554368u);
    EXPECT_EQ(chain[0].tag, "VXN ");
    EXPECT_EQ(chain[1].text, "Term  ");
    EXPECT_EQ(chain[1].size, 0u);
    EXPECT_EQ(chain[1].address, chain[0].address + 33554432 - 32);

    // A free block of size S serves at most S - 32 bytes. S - 31 is rounded up to S - 16 and
    // fails, while S - 32 just fits and, with nothing left to split off, receives the whole block.
    EXPECT_EQ(m.Alloc(33554368 - 31, "USER"), nullptr);
    void* whole = m.Alloc(33554368 - 32, "USER");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(m.Size(whole), 33554368u);
    EXPECT_EQ(m.Check(), 1);
}

TEST(Memory, CreateRoundsToPagesAndRejectsEmpty)
{
    CMemory m;
    const uint32_t page = uint32_t(PlatPageSize());
    EXPECT_EQ(m.Create(0), 0u);
    EXPECT_EQ(m.Alloc(16, "USER"), nullptr);
    EXPECT_EQ(m.Create(1), page);
    EXPECT_EQ(m.Create(page + 1), 2 * page);
    // The next page multiple would be 2^32, which a 32-bit size cannot hold, so the call has to
    // answer 0.
    EXPECT_EQ(m.Create(0xFFFFFFFFu), 0u);
    m.Release();
    EXPECT_EQ(m.Alloc(16, "USER"), nullptr);
    // An allocator without a region passes the check.
    EXPECT_EQ(m.Check(), 1);
}

TEST(Memory, SplitsOnlyRemaindersAboveFortySevenAfterRounding)
{
    const uint32_t page = uint32_t(PlatPageSize());
    const uint32_t s = page - 64;  // the one free block of a fresh region
    const struct {
        uint32_t request;
        uint32_t size;  // 0: no block
        uint32_t freeAfter;
    } cases[] = {
        {s - 32, s, 0},            // R = 0: taken whole
        {s - 31, 0, s},            // larger than S - 32 never fits
        {s - 32 - 48, s - 80, 48}, // R = 48: split
        {s - 32 - 47, s, 0},       // rounds to S - 64, R = 32: taken whole
        {s - 32 - 64, s - 96, 64},
        {0, 0, s - 32},            // an empty block still has a header
        {1, 16, s - 48},
        {0xFFFFFFF0u, 0, s},
        {0xFFFFFFFFu, 0, s},
    };
    for (const auto& c : cases) {
        for (bool back : {false, true}) {
            WatchedMemory m;
            ASSERT_EQ(m.Create(page), page);
            void* p = back ? m.AllocBack(c.request, "KORV") : m.Alloc(c.request, "KORV");
            const auto chain = m.Chain();
            // A size of 0 means failure except in the row that requests 0 bytes, which gets a real
            // block with an empty payload.
            if (c.size == 0 && c.request != 0) {
                EXPECT_EQ(p, nullptr) << c.request;
            } else {
                ASSERT_NE(p, nullptr) << c.request;
                EXPECT_EQ(Addr(p) % 16, 0u);
                EXPECT_EQ(m.Size(p), c.size) << c.request;
            }
            const auto sizes = FreeSizes(chain);
            EXPECT_EQ(sizes, c.freeAfter ? std::vector<uint32_t> {c.freeAfter} : std::vector<uint32_t> {}) << c.request;
            EXPECT_EQ(m.Check(), 1);
        }
    }
}

TEST(Memory, FreeingThreeNeighboursMergesThemIntoOne)
{
    WatchedMemory m;
    ASSERT_NE(m.Create(1 << 16), 0u);
    void* a = m.Alloc(100, "USER");
    void* b = m.Alloc(200, "USER");
    void* c = m.Alloc(300, "USER");
    // Keeps c apart from the free rest of the region, which would otherwise join the merged block
    // and spoil the sum.
    void* guard = m.Alloc(16, "USER");
    ASSERT_TRUE(a && b && c && guard);
    const uint32_t sum = m.Size(a) + m.Size(b) + m.Size(c);
    m.Free(a, "USER");
    m.Free(c, "USER");
    // Freed last, so it has a free block on both sides and must merge with both in one call.
    m.Free(b, "USER");
    const auto chain = m.Chain();
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0].state, 0);
    // Two of the three headers become payload. The requests round to 112, 208 and 304, so 624
    // bytes grow to 688.
    EXPECT_EQ(chain[0].size, sum + 64);
    EXPECT_EQ(chain[1].address, Addr(guard) - 32);
    EXPECT_EQ(m.Check(), 1);
}

TEST(Memory, FirstBackAllocationTakesTheFrontSecondTheEnd)
{
    WatchedMemory m;
    ASSERT_NE(m.Create(1 << 16), 0u);
    const uintptr_t base = m.Chain()[0].address;
    void* first = m.AllocBack(64, "ACT ");
    void* second = m.AllocBack(64, "ACT ");
    void* third = m.AllocBack(64, "ACT ");
    ASSERT_TRUE(first && second && third);
    // The first request from the back in a fresh region is placed at its start; the later ones
    // stack downwards from the end marker.
    EXPECT_EQ(Addr(first), base + 32);
    const auto chain = m.Chain();
    EXPECT_EQ(Addr(second) + m.Size(second), chain.back().address);
    EXPECT_EQ(Addr(third) + m.Size(third), Addr(second) - 32);
    EXPECT_EQ(m.Check(), 1);
}

TEST(Memory, FreeRestartsTheFrontSearchAtTheBase)
{
    CMemory m;
    ASSERT_NE(m.Create(1 << 16), 0u);
    void* a = m.Alloc(100, "USER");
    ASSERT_NE(m.Alloc(100, "USER"), nullptr);
    ASSERT_NE(m.Alloc(100, "USER"), nullptr);
    // The freed block holds 112 bytes and can serve up to 80, so the next request for 64 lands on
    // it again, although the search had already moved past two later blocks.
    m.Free(a, "USER");
    EXPECT_EQ(m.Alloc(64, "USER"), a);  // a block of size S serves up to S - 32
}

TEST(Memory, FrontSearchFromTheHintRetriesFromTheBase)
{
    const uint32_t page = uint32_t(PlatPageSize());
    WatchedMemory m;
    ASSERT_EQ(m.Create(page), page);
    // Three such blocks fill the page except for a tail larger than the hole. With a page of 4096
    // each is 1184 bytes and the tail is 384.
    const uint32_t third = (page - 64) / 3 - 32 - 16 * 8;
    void* a = m.Alloc(third, "USER");
    void* b = m.Alloc(third, "USER");
    void* c = m.Alloc(third, "USER");
    ASSERT_TRUE(a && b && c);
    const uint32_t hole = 128;
    const uint32_t bSize = m.Size(b);
    m.Free(b, "USER");
    // Splits b's place and leaves a hole too small for the tail request, which
    // therefore moves the hint past c.
    void* first = m.Alloc(bSize - 32 - hole, "USER");
    ASSERT_EQ(first, b);
    const uint32_t tail = FreeSizes(m.Chain()).back();
    ASSERT_GT(tail, hole);
    // Uses up the tail completely, so the hole before c is the last free block and lies behind the
    // search hint.
    ASSERT_NE(m.Alloc(tail - 32, "USER"), nullptr);
    ASSERT_EQ(FreeSizes(m.Chain()), std::vector<uint32_t> {hole});
    // Only a second search, starting from the base, can find the hole.
    void* again = m.Alloc(hole - 32, "USER");
    ASSERT_NE(again, nullptr);
    EXPECT_GT(Addr(again), Addr(first));
    EXPECT_LT(Addr(again), Addr(c));
    EXPECT_TRUE(FreeSizes(m.Chain()).empty());
    EXPECT_EQ(m.Check(), 1);
}

TEST(Memory, BadFreesReportAndChangeNothing)
{
    WatchedMemory m;
    ASSERT_NE(m.Create(1 << 16), 0u);
    void* a = m.Alloc(100, "USER");
    void* b = m.Alloc(100, "USER");
    ASSERT_TRUE(a && b);
    m.Free(a, "USER");
    const auto before = m.Chain();

    char local[64];
    // In order: a block already freed, null, memory outside the region, a misaligned pointer, and
    // an aligned one inside a payload where no header precedes it.
    void* const bad[] = {a, nullptr, local, static_cast<uint8_t*>(b) + 8, static_cast<uint8_t*>(b) + 16};
    for (void* p : bad) {
        m.reports.clear();
        m.Free(p, "USER");
        EXPECT_TRUE(m.Reported("Error! MEMBLOCK Breaken"));
        // Size answers 0 for the same pointers instead of reading a header that is not there.
        EXPECT_EQ(m.Size(p), 0u);
        const auto after = m.Chain();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].address, before[i].address);
            EXPECT_EQ(after[i].size, before[i].size);
            EXPECT_EQ(after[i].state, before[i].state);
        }
    }
    EXPECT_EQ(m.Check(), 1);
}

TEST(Memory, WrongTagIsReportedButFrees)
{
    WatchedMemory m;
    ASSERT_NE(m.Create(1 << 16), 0u);
    void* a = m.Alloc(100, "TREM");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m.Chain()[0].tag, "TREM");
    m.reports.clear();
    m.Free(a, "USER");
    EXPECT_TRUE(m.Reported("Error! Not User name"));
    EXPECT_EQ(m.Chain().size(), 2u);  // one free block and the end marker again
}

TEST(Memory, BrokenHeadersAreFoundAndStopAllocation)
{
    const struct {
        uint16_t magic;
        int16_t state;
        const char* report;
    } cases[] = {
        {0x1234, 1, "Error! MEMBLOCK Breaken"},
        {0x424D, 7, "Error! Injustice ID"},
    };
    for (const auto& c : cases) {
        WatchedMemory m;
        ASSERT_NE(m.Create(1 << 16), 0u);
        void* a = m.Alloc(100, "USER");
        ASSERT_NE(m.Alloc(100, "USER"), nullptr);
        m.Free(m.Alloc(16, "USER"), "USER");  // clears the hint: the next search starts at a
        WatchedMemory::Corrupt(a, c.magic, c.state);
        m.reports.clear();
        EXPECT_EQ(m.Check(), 0);
        EXPECT_TRUE(m.Reported(c.report));
        m.reports.clear();
        // Fails although there is plenty of free space further on: the search stops at the broken
        // header instead of stepping over it.
        EXPECT_EQ(m.Alloc(16, "USER"), nullptr);
        EXPECT_TRUE(m.Reported(c.report));
    }
}

TEST(Memory, SerialsCountEveryAllocation)
{
    WatchedMemory m;
    ASSERT_NE(m.Create(1 << 16), 0u);
    m.Alloc(16, "USER");
    m.Alloc(16, "USER");
    m.AllocBack(16, "ACT ");
    m.Alloc(1 << 20, "USER");  // fails, still counted
    m.Alloc(16, "USER");
    std::vector<uint32_t> serials;
    for (const Block& b : m.Chain())
        if (b.state == 1) serials.push_back(b.serial);
    // The chain is ordered by address, which need not be the order of allocation.
    std::sort(serials.begin(), serials.end());
    // The failed request uses up two numbers, 4 and 5, so the last block gets 6.
    EXPECT_EQ(serials, (std::vector<uint32_t> {1, 2, 3, 6}));
}

// Random allocations and frees against a plain model of the live blocks.
TEST(Memory, RandomOperationsKeepTheChainSound)
{
    struct Live {
        uint32_t request;
        std::string tag;
        uint8_t fill;
    };
    const char* const tags[] = {"USER", "TREM", "KORV", "ACT ", "FORM", "PRIM"};
    const uint32_t regionSize = 1 << 20;
    WatchedMemory m;
    ASSERT_EQ(m.Create(regionSize), regionSize);
    // The fixed seed makes a failing run repeat exactly.
    std::mt19937 rng(12345);
    // Keyed by payload address; each entry keeps what is needed to check the block's contents and
    // free it under its own tag.
    std::map<uint8_t*, Live> live;

    // Walks the chain and compares it with the model: blocks touch without gaps, no two free ones
    // are neighbours, headers and payloads add up to the region, and the blocks in use are exactly
    // the live ones.
    auto verify = [&]() {
        ASSERT_EQ(m.Check(), 1);
        const auto chain = m.Chain();
        uint64_t total = 0;
        size_t used = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            const Block& b = chain[i];
            total += 32 + b.size;
            if (i + 1 < chain.size()) {
                ASSERT_EQ(b.address + 32 + b.size, chain[i + 1].address);
                ASSERT_FALSE(b.state == 0 && chain[i + 1].state == 0) << "free neighbours";
            }
            if (b.state != 1) continue;
            ++used;
            auto* payload = reinterpret_cast<uint8_t*>(b.address + 32);
            const auto it = live.find(payload);
            ASSERT_NE(it, live.end());
            ASSERT_EQ(b.tag, it->second.tag);
            ASSERT_NE(b.serial, 0u);
            const uint32_t rounded = (it->second.request + 15) & ~15u;
            ASSERT_GE(b.size, rounded);
            // A remainder of at most 47 is not split off, so it stays in the block together with
            // the 32 bytes its header would have taken. A request for 100 rounds to 112 and may
            // occupy no more than 191.
            ASSERT_LE(b.size, rounded + 32 + 47);
        }
        ASSERT_EQ(chain.back().state, 2);
        ASSERT_EQ(total, regionSize);
        ASSERT_EQ(used, live.size());
    };

    for (int op = 0; op < 6000; ++op) {
        const int kind = int(rng() % 10);
        // Six of ten operations allocate, so the region fills up and failures occur too; with
        // nothing live there is nothing to free, so an allocation takes its place.
        if (kind < 6 || live.empty()) {
            const uint32_t request = rng() % 8 == 0 ? rng() % 60000 : rng() % 600;
            const bool back = kind % 2 == 1;
            const char* tag = tags[rng() % 6];
            auto* p = static_cast<uint8_t*>(back ? m.AllocBack(request, tag) : m.Alloc(request, tag));
            if (!p) {
                if (!back) {
                    // A failed front request is right only if no free block could hold the rounded
                    // size plus a header. Failures from the back are accepted without this check.
                    for (uint32_t s : FreeSizes(m.Chain())) ASSERT_LT(uint64_t(s), ((request + 15ull) & ~15ull) + 32);
                }
                continue;
            }
            ASSERT_EQ(Addr(p) % 16, 0u);
            ASSERT_EQ(live.count(p), 0u);
            const uint8_t fill = uint8_t(rng());
            memset(p, fill, request);
            live[p] = {request, tag, fill};
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            const Live& l = it->second;
            // The payload was filled when it was handed out, so a changed byte means another block
            // or a header has overlapped it.
            for (uint32_t i = 0; i < l.request; ++i) ASSERT_EQ(it->first[i], l.fill) << "payload overwritten";
            m.Free(it->first, l.tag.c_str());
            // Must follow the call to Free, because l refers into the entry being erased.
            live.erase(it);
        }
        if (op % 16 == 0) verify();
        // An ASSERT inside the lambda leaves only the lambda, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
    verify();
    for (const auto& [p, l] : live) m.Free(p, l.tag.c_str());
    const auto chain = m.Chain();
    // Freeing everything, in any order, has to merge back into one free block before the end
    // marker.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].size, regionSize - 64);
}

TEST(Memory, ThreadsShareTheAllocator)
{
    CMemory m;
    ASSERT_NE(m.Create(1 << 20), 0u);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&m, t] {
            std::vector<void*> blocks;
            for (int i = 0; i < 500; ++i) {
                // Adding t puts neighbouring threads out of step, so front and back requests mix.
                void* p = (i + t) % 2 ? m.Alloc(48, "KORV") : m.AllocBack(48, "ACT ");
                if (p) blocks.push_back(p);
                if (blocks.size() > 20) {
                    // Some of these blocks carry the other tag; a wrong tag is reported but the
                    // block is still freed.
                    m.Free(blocks.front(), "KORV");
                    blocks.erase(blocks.begin());
                }
            }
            for (void* p : blocks) m.Free(p, "KORV");
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(m.Check(), 1);
    // The largest request the region can serve, two headers and 32 bytes less than its size, so it
    // succeeds only if every block was returned and merged.
    EXPECT_NE(m.Alloc((1 << 20) - 96, "USER"), nullptr);
}

TEST(Memory, CensusCountsBlocksInUseByTagAndNothingFreed)
{
    CMemory mem;
    ASSERT_GT(mem.Create(1 << 16), 0u);
    void* a = mem.Alloc(10, "ACT ");
    void* b = mem.AllocBack(40, "ACT ");
    void* c = mem.Alloc(8, "FORM");
    mem.Alloc(8, "AC");  // a short tag is padded, so it is not "ACT "
    uint32_t bytes = 0;
    EXPECT_EQ(mem.CountTagged("ACT ", &bytes), 2u);
    // 10 rounds up to 16 and 40 to 48; headers are not counted.
    EXPECT_EQ(bytes, 16u + 48u) << "payload sizes after rounding";
    EXPECT_EQ(mem.CountTagged("FORM"), 1u);
    // A null tag counts every block in use, here including the one with the short tag.
    EXPECT_EQ(mem.CountTagged(nullptr), 4u);
    mem.Free(a, "ACT ");
    mem.Free(c, "FORM");
    EXPECT_EQ(mem.CountTagged("ACT "), 1u);
    EXPECT_EQ(mem.CountTagged("FORM"), 0u);
    mem.Free(b, "ACT ");
    EXPECT_EQ(mem.CountTagged("ACT ", &bytes), 0u);
    // The total is written even when nothing matches, so the earlier 64 does not remain.
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(mem.Check(), 1);
}
