// Large regions straight from the system, for the program's own allocators.
#pragma once
#include <cstddef>

size_t PlatPageSize();
// A committed, zero-filled, page-aligned region of `size` bytes, or null.
void* PlatRegionAlloc(size_t size);
void PlatRegionFree(void* region, size_t size);
