/*
 * Carves one page-rounded region into tagged blocks, a header followed by its payload, chained in
 * address order up to an end marker that is not handed out. Create has to succeed first; without a
 * region both allocators return null. Alloc searches upward from the low end and AllocBack
 * downward from the high end, splitting a free block when enough is left over, and Free merges a
 * returned block with its free neighbours. Two hints remember where the last searches succeeded.
 * The public operations share one lock, which must be re-entrant because some of them call each
 * other.
 */
#include "memory.h"

#include <cstdio>
#include <cstring>

#include "log.h"
#include "plat_memory.h"

CMemory g_Memory;

namespace {

constexpr uint16_t kMagic = 0x424D;   // "MB"
constexpr uint16_t kBroken = 0x2020;  // two blanks over a header merged away
constexpr int16_t kFree = 0;
constexpr int16_t kUsed = 1;
constexpr int16_t kEnd = 2;
// As the largest offset it is never below a header's own, so PrevOf needs no separate test for it,
// while NextOf does.
constexpr uint32_t kNoLink = 0xFFFFFFFFu;
constexpr uint64_t kHeader = 32;
// A remainder this small is left inside the block rather than split off.
constexpr uint64_t kMaxUnsplit = 47;
constexpr uint64_t kAlign = 16;
const char kFreeTag[4] = {'V', 'X', 'N', ' '};

// Computed in 64 bits so that a size near 4 GB cannot wrap to a tiny request. 1 becomes 16, 17
// becomes 32, and 0 stays 0, which still costs a header.
uint64_t RoundRequest(uint32_t size) { return (uint64_t(size) + kAlign - 1) & ~(kAlign - 1); }

// Tags are four characters; a shorter string is padded with zeros rather than read past.
void CopyTag(char (&out)[4], const char* tag)
{
    memset(out, 0, sizeof out);
    for (size_t i = 0; tag && i < sizeof out && tag[i]; ++i) out[i] = tag[i];
}

}  // namespace

CMemory::~CMemory() { Release(); }

CMemory::BlockHeader* CMemory::Link(uint32_t offset) const
{
    // An overwritten header can hold any offset, so range and alignment are tested before it
    // becomes a pointer. Passing proves only that a header would fit there.
    if (offset == kNoLink || uint64_t(offset) + kHeader > m_dwSize || offset % kAlign) return nullptr;
    return reinterpret_cast<BlockHeader*>(m_pBase + offset);
}

uint32_t CMemory::OffsetOf(const BlockHeader* header) const
{
    return header ? uint32_t(reinterpret_cast<const uint8_t*>(header) - m_pBase) : kNoLink;
}

CMemory::BlockHeader* CMemory::HeaderOf(const void* p) const
{
    // Only a pointer that could be a payload of this region is looked at.
    const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_pBase);
    if (!m_pBase || addr < base + kHeader || addr >= base + m_dwSize) return nullptr;
    // A pointer into the middle of a payload can pass too when it is 16-aligned, so callers still
    // test magic and state.
    return Link(uint32_t(addr - base - kHeader));
}

// Links only ever point onward in their own direction, so a walk over a
// region that a caller overwrote still ends.
CMemory::BlockHeader* CMemory::NextOf(const BlockHeader* header) const
{
    return header->next != kNoLink && header->next > OffsetOf(header) ? Link(header->next) : nullptr;
}

CMemory::BlockHeader* CMemory::PrevOf(const BlockHeader* header) const
{
    return header->prev < OffsetOf(header) ? Link(header->prev) : nullptr;
}

CMemory::BlockHeader* CMemory::First() const { return m_pBase ? Link(0) : nullptr; }

CMemory::BlockHeader* CMemory::EndMarker() const { return m_pBase ? Link(m_dwSize - uint32_t(kHeader)) : nullptr; }

uint32_t CMemory::NextSerial()
{
    // Zero is the serial of a free block, so the counter skips it when it wraps.
    if (++m_dwSerial == 0) m_dwSerial = 1;
    return m_dwSerial;
}

uint32_t CMemory::Create(uint32_t size)
{
    CMclAutoLock lock(m_Section);
    // The old region goes first: its payload pointers die here, and a Create that then fails
    // leaves no region at all.
    Release();
    const uint64_t page = PlatPageSize();
    const uint64_t rounded = (uint64_t(size) + page - 1) / page * page;
    // The first header and the end marker take 64 bytes, so something must remain beyond them; a
    // size of 0 rounds to 0 and fails here. The upper bound keeps offsets within 32 bits.
    if (rounded < 65 || rounded > 0xFFFFFFFFu) return 0;
    void* region = PlatRegionAlloc(rounded);
    if (!region) return 0;
    m_pBase = static_cast<uint8_t*>(region);
    m_dwSize = uint32_t(rounded);
    m_dwSerial = 0;
    m_pFrontHint = m_pBackHint = nullptr;

    // With 4,096-byte pages a size of 5,000 becomes 8,192: one free block of 8,128 bytes at offset
    // 0 and the end marker at 8,160.
    BlockHeader* first = First();
    BlockHeader* end = EndMarker();
    *first = BlockHeader {kMagic, kFree, uint32_t(m_dwSize - 2 * kHeader), 0, {0, 0}, kNoLink, OffsetOf(end), {}};
    memcpy(first->tag, kFreeTag, 4);
    *end = BlockHeader {kMagic, kEnd, 0, 0, {0, 0}, 0, kNoLink, {}};
    memcpy(end->tag, kFreeTag, 4);
    return m_dwSize;
}

void CMemory::Release()
{
    CMclAutoLock lock(m_Section);
    PlatRegionFree(m_pBase, m_dwSize);
    m_pBase = nullptr;
    m_dwSize = 0;
    m_pFrontHint = m_pBackHint = nullptr;
}

void* CMemory::TakeFront(BlockHeader* block, uint32_t request, const char* tag)
{
    BlockHeader* const next = NextOf(block);
    if (!next) {
        Report(block, "Error! MEMBLOCK Breaken");
        return nullptr;
    }
    // Cannot go below zero, since Alloc passes only blocks of at least request + 32. Taking 112
    // from 8,128 leaves 7,984 and puts the new free header at 144. A rest of 32 stays in the
    // block, and Size then reports more than was asked for.
    const uint64_t rest = uint64_t(block->size) - request - kHeader;
    if (rest > kMaxUnsplit) {
        const uint32_t offset = OffsetOf(block) + uint32_t(kHeader) + request;
        BlockHeader* split = Link(offset);
        *split = BlockHeader {kMagic, kFree, uint32_t(rest), 0, {0, 0}, OffsetOf(block), block->next, {}};
        memcpy(split->tag, kFreeTag, 4);
        next->prev = offset;
        block->next = offset;
        block->size = request;
    }
    block->state = kUsed;
    block->serial = m_dwSerial;
    CopyTag(block->tag, tag);
    m_pFrontHint = block;
    return reinterpret_cast<uint8_t*>(block) + kHeader;
}

void* CMemory::TakeBack(BlockHeader* block, uint32_t request, const char* tag)
{
    BlockHeader* const next = NextOf(block);
    if (!next) {
        Report(block, "Error! MEMBLOCK Breaken");
        return nullptr;
    }
    const uint64_t rest = uint64_t(block->size) - request - kHeader;
    BlockHeader* taken = block;
    if (rest > kMaxUnsplit) {
        // The request comes off the high end and the free block keeps its header. For 112 out of
        // 8,128 at offset 0, the new header sits at 32 + 7,984 = 8,016 and its payload ends at
        // 8,160.
        const uint32_t offset = OffsetOf(block) + uint32_t(kHeader) + uint32_t(rest);
        taken = Link(offset);
        *taken = BlockHeader {kMagic, kUsed, request, 0, {0, 0}, OffsetOf(block), block->next, {}};
        next->prev = offset;
        block->next = offset;
        block->size = uint32_t(rest);
    }
    taken->state = kUsed;
    taken->serial = m_dwSerial;
    CopyTag(taken->tag, tag);
    m_pBackHint = taken;
    return reinterpret_cast<uint8_t*>(taken) + kHeader;
}

void* CMemory::Alloc(uint32_t size, const char* tag)
{
    CMclAutoLock lock(m_Section);
    if (!m_pBase) return nullptr;
    const uint64_t request = RoundRequest(size);
    for (;;) {
        NextSerial();
        // Blocks below the hint are passed over in this first round.
        BlockHeader* const start = m_pFrontHint ? m_pFrontHint : First();
        for (BlockHeader* h = start; h; h = NextOf(h)) {
            if (h->magic != kMagic) {
                Report(h, "Error! MEMBLOCK Breaken");
                return nullptr;
            }
            if (h->state == kFree) {
                // The block must hold the request and one more header, so a free block of exactly
                // the requested size is skipped.
                if (h->size >= request + kHeader) return TakeFront(h, uint32_t(request), tag);
            } else if (h->state == kEnd) {
                break;
            } else if (h->state != kUsed) {
                Report(h, "Error! Injustice ID");
                return nullptr;
            }
        }
        // A search that began at the first block has seen the whole chain. Otherwise the hint is
        // dropped and one more round starts from the bottom.
        if (start == First()) return nullptr;
        m_pFrontHint = nullptr;
    }
}

void* CMemory::AllocBack(uint32_t size, const char* tag)
{
    CMclAutoLock lock(m_Section);
    if (!m_pBase) return nullptr;
    const uint64_t request = RoundRequest(size);
    NextSerial();
    const BlockHeader* start = m_pBackHint ? m_pBackHint : EndMarker();
    BlockHeader* h = PrevOf(start);
    // With just the first block below the starting point, the front search takes over, under the
    // lock already held.
    if (h == First()) return Alloc(size, tag);
    for (; h; h = PrevOf(h)) {
        if (h->magic != kMagic) {
            Report(h, "Error! MEMBLOCK Breaken");
            return nullptr;
        }
        if (h->state == kFree) {
            if (h->size >= request + kHeader) return TakeBack(h, uint32_t(request), tag);
        } else if (h->state == kEnd) {
            return nullptr;
        } else if (h->state != kUsed) {
            Report(h, "Error! Injustice ID");
            return nullptr;
        }
    }
    return nullptr;
}

void CMemory::Free(void* p, const char* tag)
{
    CMclAutoLock lock(m_Section);
    // Merging can turn a hinted header into payload, so both hints are dropped before the chain
    // changes.
    m_pFrontHint = m_pBackHint = nullptr;
    BlockHeader* h = HeaderOf(p);
    // Null and foreign pointers end here with a report. A following header is required because the
    // merges below write through it.
    if (!h || h->magic != kMagic || h->state != kUsed || !NextOf(h)) {
        Report(h, "Error! MEMBLOCK Breaken");
        return;
    }
    char given[4];
    CopyTag(given, tag);
    // A wrong tag is only reported; the block is freed all the same.
    if (memcmp(given, h->tag, 4) != 0) Report(h, "Error! Not User name");
    h->serial = 0;
    h->state = kFree;
    memcpy(h->tag, kFreeTag, 4);

    BlockHeader* prev = PrevOf(h);
    if (prev && prev->state == kFree) {
        // Spoils the absorbed header so that a stale pointer to it fails the magic test. Sizes of
        // 112 and 64 merge to 208, since the header between them becomes payload.
        h->magic = kBroken;
        prev->size += h->size + uint32_t(kHeader);
        prev->next = h->next;
        NextOf(h)->prev = OffsetOf(prev);
        h = prev;
    }
    BlockHeader* const next = NextOf(h);
    // The end marker has its own state and is never absorbed. With both sides merged, no two free
    // blocks stay adjacent.
    if (next->state == kFree) {
        BlockHeader* const after = NextOf(next);
        if (!after) {
            Report(next, "Error! MEMBLOCK Breaken");
            return;
        }
        next->magic = kBroken;
        h->size += next->size + uint32_t(kHeader);
        h->next = next->next;
        after->prev = OffsetOf(h);
    }
}

uint32_t CMemory::Size(const void* p)
{
    CMclAutoLock lock(m_Section);
    const BlockHeader* h = HeaderOf(p);
    if (!h || h->magic != kMagic || h->state != kUsed) {
        Report(h, "Error! MEMBLOCK Breaken");
        return 0;
    }
    // The rounded size, plus any remainder too small to split off.
    return h->size;
}

int CMemory::Check()
{
    CMclAutoLock lock(m_Section);
    // The first header must have no predecessor. Without a region the walk is empty and the answer
    // is 1.
    uint32_t expectedPrev = kNoLink;
    for (const BlockHeader* h = First(); h; h = NextOf(h)) {
        // Besides its own fields, an intact header agrees with its neighbours:
        // it is linked back to the header before it and its payload ends
        // where the next header begins.
        const uint64_t end = uint64_t(OffsetOf(h)) + kHeader + h->size;
        if (h->magic != kMagic || h->prev != expectedPrev ||
            (h->state == kEnd ? OffsetOf(h) != m_dwSize - kHeader : end != h->next)) {
            Report(h, "Error! MEMBLOCK Breaken");
            return 0;
        }
        if (h->state == kEnd) return 1;
        if (h->state != kFree && h->state != kUsed) {
            Report(h, "Error! Injustice ID");
            return 0;
        }
        expectedPrev = OffsetOf(h);
    }
    return 1;
}

uint32_t CMemory::CountTagged(const char* tag, uint32_t* bytes)
{
    CMclAutoLock lock(m_Section);
    char wanted[4];
    CopyTag(wanted, tag);
    uint32_t count = 0;
    uint32_t total = 0;
    // A damaged header ends the count silently, so the result covers only the blocks before it.
    for (const BlockHeader* h = First(); h && h->magic == kMagic && h->state != kEnd; h = NextOf(h)) {
        if (h->state != kUsed || (tag && memcmp(wanted, h->tag, 4) != 0)) continue;
        ++count;
        total += h->size;
    }
    if (bytes) *bytes = total;
    return count;
}

void CMemory::Dump()
{
    CMclAutoLock lock(m_Section);
    char line[256];
    snprintf(line, sizeof line, "CMemory size:[%9d]\n", int(m_dwSize));
    NullProc();
    for (const BlockHeader* h = First(); h; h = NextOf(h)) {
        if (h->magic != kMagic) {
            Report(h, "Error! MEMBLOCK Breaken");
            return;
        }
        if (h->state == kFree) {
            Report(h, "Free  ");
        } else if (h->state == kUsed) {
            Report(h, "Malloc");
        } else if (h->state == kEnd) {
            Report(h, "Term  ");
            return;
        } else {
            Report(h, "Error! Injustice ID");
            return;
        }
    }
}

// Called with the lock held, so an override runs inside the operation that reports. The header may
// be null, and damaged links print as null because Link rejects them.
void CMemory::Report(const BlockHeader* header, const char* text)
{
    char line[256];
    if (header) {
        snprintf(line, sizeof line,
                 "%s NO:[%6d] Address:[%p] back:[%p] next:[%p] size:[%9d] USER:[%c%c%c%c]\n", text,
                 int(header->serial), static_cast<const void*>(header), static_cast<const void*>(Link(header->prev)),
                 static_cast<const void*>(Link(header->next)), int(header->size), header->tag[0], header->tag[1],
                 header->tag[2], header->tag[3]);
    } else {
        snprintf(line, sizeof line, "%s (not a block of this region)\n", text);
    }
    NullProc();
}
