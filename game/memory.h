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

protected:
    struct BlockHeader;
    virtual void Report(const BlockHeader* header, const char* text);

private:
    CMclSection m_Section;
    uint8_t* m_pBase = nullptr;
    uint32_t m_dwSize = 0;
    uint32_t m_dwSerial = 0;
    BlockHeader* m_pFrontHint = nullptr;
    BlockHeader* m_pBackHint = nullptr;
};

extern CMemory g_Memory;
