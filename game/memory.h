// The program's tagged block allocator over one region taken at start-up.
#pragma once
#include <cstdint>

#include "CMclAutoLock.h"

class CMemory {
public:
    CMemory() = default;
    virtual ~CMemory();
    CMemory(const CMemory&) = delete;
    CMemory& operator=(const CMemory&) = delete;

    virtual uint32_t Create(uint32_t size);
    virtual void Release();
    // tag: four characters, repeated by the matching Free.
    virtual void* Alloc(uint32_t size, const char* tag);
    virtual void* AllocBack(uint32_t size, const char* tag);
    virtual void Free(void* p, const char* tag);
    virtual uint32_t Size(const void* p);
    virtual int Check();
    virtual void Dump();
    // Read-only census: the blocks in use whose tag is the given four
    // characters (all blocks in use for null), and their payload bytes when
    // asked. Tests use it to prove that a module gave back what it took.
    uint32_t CountTagged(const char* tag, uint32_t* bytes = nullptr);

protected:
    // Sits right in front of every payload. The links are offsets from the
    // region base rather than pointers, so the header stays 32 bytes and every
    // payload stays 16-aligned on 64-bit.
    struct BlockHeader {
        uint16_t magic;
        int16_t state;
        uint32_t size;
        uint32_t serial;
        uint32_t reserved[2];
        uint32_t prev;
        uint32_t next;
        char tag[4];
    };
    static_assert(sizeof(BlockHeader) == 32);

    // Diagnostics go to a silent sink; a subclass may watch them.
    virtual void Report(const BlockHeader* header, const char* text);

private:
    BlockHeader* Link(uint32_t offset) const;
    uint32_t OffsetOf(const BlockHeader* header) const;
    BlockHeader* HeaderOf(const void* p) const;
    BlockHeader* NextOf(const BlockHeader* header) const;
    BlockHeader* PrevOf(const BlockHeader* header) const;
    BlockHeader* First() const;
    BlockHeader* EndMarker() const;
    uint32_t NextSerial();
    void* TakeFront(BlockHeader* block, uint32_t request, const char* tag);
    void* TakeBack(BlockHeader* block, uint32_t request, const char* tag);

    CMclSection m_Section;
    uint8_t* m_pBase = nullptr;
    uint32_t m_dwSize = 0;
    uint32_t m_dwSerial = 0;
    BlockHeader* m_pFrontHint = nullptr;
    BlockHeader* m_pBackHint = nullptr;
};

extern CMemory g_Memory;
