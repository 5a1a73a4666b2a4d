/*
 * Maps private anonymous pages for allocators; nothing records a region's size, so the caller must
 * hand the same size back when freeing.
 */
#include "plat_memory.h"

#include <sys/mman.h>
#include <unistd.h>

size_t PlatPageSize()
{
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : 4096;
}

void* PlatRegionAlloc(size_t size)
{
    if (size == 0) return nullptr;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void PlatRegionFree(void* region, size_t size)
{
    if (region) munmap(region, size);
}
