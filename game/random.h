// The program's only source of random numbers: a fixed table read by two
// cursors. Main thread (and the sync threads, which never run beside it).
#pragma once
#include <cstdint>

extern const uint8_t RandTable[256];

// Seeds both cursors from the millisecond clock; the main cursor runs 128 ahead.
void RandSeed();
// The next byte of the table under the main cursor.
int RandGetByte();
// The same under the second cursor, which only the deck shuffle reads.
int RandGetByte2();
// Puts both cursors where a test needs them; the next byte read is the one after.
void RandSetCursors(int32_t mainCursor, int32_t secondCursor);
