// Image packs: "DAT\packNN.hed" (12-byte entry headers), ".dat" (the entries)
// and ".fnp" (the keyed list of entry names) for NN from 00 to 98. The header
// tables and name lists are read at start-up; the resource index turns an
// image file name into (entry, pack); entries are read from the data file on
// demand. Also reads the card header files of the two card sets.
#pragma once
#include <cstdint>

#include "strControl.h"

constexpr int PACK_NUM = 99;
constexpr uint32_t PACKHEAD_SIZE = 12;
constexpr uint32_t PACK_CARD_SCRATCH_SIZE = 2097152;
constexpr int PACK_CARD_SET_NUM = 2;

struct PACKHEAD {
    uint32_t dwOffset = 0;  // of the entry in the data file
    uint32_t dwSize = 0;    // of the entry in bytes
    uint32_t dwReserved = 0;
};

// The header tables as read ("TREM"); null for packs that were not found.
extern uint8_t* g_phPack[PACK_NUM];

// Takes the data-file key from the settings, reads the name lists and header
// tables, allocates the card-table scratch
// block and reads the card header files. 0 ends start-up.
int PackSetup();
int PackLoadHeaders();
void PackRelease();

// Fills the resource index from the name lists, each read up to the first
// missing one.
void ResIxSetup();
// The entry index of the first pack (from 00 up) whose list holds the name
// exactly; -1 with *pack set to 99 when none does.
int ResIxFind(const char* name, int* pack);
// The non-empty lines of one pack's name list.
const StrControl& ResIxGetList(int pack);

// 0 for a pack that was not loaded or an entry beyond its table.
uint32_t PackGetEntryNum(int pack);
uint32_t PackGetEntrySize(int entry, int pack);
// buffer must hold PackGetEntrySize bytes. 0 when the entry does not lie
// inside the data file or cannot be read.
int PackReadEntry(int entry, void* buffer, uint32_t* read, int pack);
// The same into a new block from malloc, handed to the caller, who frees it.
int PackLoadEntry(int entry, uint8_t** buffer, uint32_t* read, int pack);

// Entry e of a header table of tableSize bytes; 0 beyond its end.
int PackGetHead(const uint8_t* table, uint32_t tableSize, uint32_t entry, PACKHEAD& head);
// Reads entry e of a header table from the data file at path, checked against
// the file's size; the card files use it too.
int PackReadFromTable(const uint8_t* table, uint32_t tableSize, uint32_t entry, const char* path, void* buffer,
                      uint32_t* read);

// Reads a whole file into a new block from malloc (freed at once when buffer
// is null). A file that cannot be opened is logged and answers 0.
int ReadWholeFile(const char* path, uint8_t** buffer, uint32_t* size);

// The card header file of a set ("dat\cardNNN.hed"), null when the set was
// left out; and the card table's scratch block ("USER").
const uint8_t* PackGetCardHeader(int set, uint32_t* size);
uint8_t* PackGetCardScratch();
