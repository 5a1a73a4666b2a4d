/*
 * Loads the header tables and name lists of the packs at start-up and reads single entries from
 * the data files on demand. PackSetup loads the data key first, then the names and tables, then
 * the card headers. ResIxFind turns a name into an entry and a pack, which PackReadEntry or
 * PackLoadEntry looks up in that pack's table to find the bytes. The arrays indexed by pack belong
 * together, and a null table pointer marks a pack as not loaded. The data file is opened and
 * closed again for each read.
 */
#include "pack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dataKey.h"
#include "leBytes.h"
#include "log.h"
#include "memory.h"
#include "plat_file.h"

uint8_t* g_phPack[PACK_NUM];

namespace {

uint32_t g_dwPackSize[PACK_NUM];
// A name's position in its list is used as the entry number, so the lists must keep the order of
// the header rows.
StrControl g_ResIx[PACK_NUM];
// These blocks come from malloc through ReadWholeFile and go back with free, unlike the tables and
// the scratch block, which belong to g_Memory.
uint8_t* g_pCardHeader[PACK_CARD_SET_NUM];
uint32_t g_dwCardHeaderSize[PACK_CARD_SET_NUM];
uint8_t* g_pCardScratch;

const char kTagPack[] = "TREM";
const char kTagUser[] = "USER";

void PackPath(char* path, size_t size, int pack, const char* ext)
{
    snprintf(path, size, "DAT\\pack%02d.%s", pack, ext);
}

bool ValidPack(int pack) { return pack >= 0 && pack < PACK_NUM && g_phPack[pack]; }

// The file's size, leaving it positioned at its start; -1 when unknown.
int64_t FileSize(FILE* f)
{
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    const int64_t size = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Errors are thrown as strings and caught in the same function, which logs them with the path and
// answers 0.
int LoadHeaderTable(int pack, FILE* f, const char* path)
{
    try {
        const int64_t size = FileSize(f);
        if (size < 0 || size > UINT32_MAX) ORV_THROW("!ReadFile");
        // Only whole 12-byte rows are accepted: 120 bytes make 10 entries, 121 bytes are refused.
        if (size % PACKHEAD_SIZE) ORV_THROW("size % sizeof (PACKHEAD)");
        uint8_t* table = static_cast<uint8_t*>(g_Memory.Alloc(static_cast<uint32_t>(size), kTagPack));
        if (!table) ORV_THROW("!g_phPack\n");
        // Stored before the read, so that after a short read the block still has an owner and
        // PackRelease or the next load frees it.
        g_phPack[pack] = table;
        g_dwPackSize[pack] = static_cast<uint32_t>(size);
        if (fread(table, 1, size, f) != static_cast<size_t>(size)) ORV_THROW("!ReadFile");
        return 1;
    } catch (const char* e) {
        char text[300];
        snprintf(text, sizeof text, "%s:%s\n", path, e);
        DebugOutput(text);
        return 0;
    }
}

}  // namespace

void ResIxSetup()
{
    // All lists are cleared in a loop of their own, because the loading loop stops at the first
    // missing file and would leave old names in the packs after it.
    for (int pack = 0; pack < PACK_NUM; pack++) g_ResIx[pack].Clear();
    for (int pack = 0; pack < PACK_NUM; pack++) {
        char path[64];
        PackPath(path, sizeof path, pack, "fnp");
        StrControl list;
        if (!list.LoadFromFile(path, DataKeyGet(), 1)) break;
        // Blank lines take no number: the lines "a", "", "b" give b the entry number 1, not 2.
        for (int i = 0; i < list.GetStringNum(); i++)
            if (list.GetLine(i)[0]) g_ResIx[pack].Add(list.GetLine(i));
    }
}

// A missing header file ends the loop and still counts as success, even for pack 00. A file that
// exists but cannot be loaded answers 0.
int PackLoadHeaders()
{
    ResIxSetup();
    for (int pack = 0; pack < PACK_NUM; pack++) {
        if (g_phPack[pack]) g_Memory.Free(g_phPack[pack], kTagPack);
        g_phPack[pack] = nullptr;
        g_dwPackSize[pack] = 0;
    }
    for (int pack = 0; pack < PACK_NUM; pack++) {
        char path[64];
        PackPath(path, sizeof path, pack, "hed");
        FILE* f = PlatFopen(path, "rb");
        if (!f) break;
        const int ok = LoadHeaderTable(pack, f, path);
        fclose(f);
        if (!ok) return 0;
    }
    return 1;
}

int PackSetup()
{
    // The settings are read just before the packs; a data set keyed with a
    // key of its own names it there.
    DataKeyLoadSetting();
    // Must follow the key setting, because the name lists read in here are opened with DataKeyGet.
    if (!PackLoadHeaders()) return 0;
    // Allocated once and kept when the setup runs again; only PackRelease gives it back.
    if (!g_pCardScratch) g_pCardScratch = static_cast<uint8_t*>(g_Memory.Alloc(PACK_CARD_SCRATCH_SIZE, kTagUser));
    if (!g_pCardScratch) {
        DebugOutput("PackSetup:!g_pCardScratch\n");
        return 0;
    }
    for (int set = 0; set < PACK_CARD_SET_NUM; set++) {
        free(g_pCardHeader[set]);
        g_pCardHeader[set] = nullptr;
        g_dwCardHeaderSize[set] = 0;
        char hed[64];
        char dat[64];
        snprintf(hed, sizeof hed, "dat\\card%.3d.hed", set);
        snprintf(dat, sizeof dat, "dat\\card%.3d.dat", set);
        // A missing card set is no error: its pointer stays null and the next set is tried.
        if (!ReadWholeFile(hed, &g_pCardHeader[set], &g_dwCardHeaderSize[set])) continue;
        // A header without its data file is of no use, so the set is dropped as a whole.
        if (!PlatFileExists(dat)) {
            free(g_pCardHeader[set]);
            g_pCardHeader[set] = nullptr;
            g_dwCardHeaderSize[set] = 0;
        }
    }
    return 1;
}

void PackRelease()
{
    for (int set = 0; set < PACK_CARD_SET_NUM; set++) {
        free(g_pCardHeader[set]);
        g_pCardHeader[set] = nullptr;
        g_dwCardHeaderSize[set] = 0;
    }
    for (int pack = 0; pack < PACK_NUM; pack++) {
        if (g_phPack[pack]) g_Memory.Free(g_phPack[pack], kTagPack);
        g_phPack[pack] = nullptr;
        g_dwPackSize[pack] = 0;
        g_ResIx[pack].Clear();
    }
    if (g_pCardScratch) g_Memory.Free(g_pCardScratch, kTagUser);
    g_pCardScratch = nullptr;
}

// A null name skips the search and counts as not found. The pack number 99 given on a miss fails
// ValidPack, so passing it on to the read functions yields 0.
int ResIxFind(const char* name, int* pack)
{
    for (int p = 0; name && p < PACK_NUM; p++) {
        for (int i = 0; i < g_ResIx[p].GetStringNum(); i++) {
            if (strcmp(g_ResIx[p].GetLine(i), name) == 0) {
                if (pack) *pack = p;
                return i;
            }
        }
    }
    if (pack) *pack = PACK_NUM;
    return -1;
}

const StrControl& ResIxGetList(int pack)
{
    // Static, because the caller gets a reference that must outlive this call.
    static const StrControl none;
    return pack >= 0 && pack < PACK_NUM ? g_ResIx[pack] : none;
}

int PackGetHead(const uint8_t* table, uint32_t tableSize, uint32_t entry, PACKHEAD& head)
{
    // The division rounds down, so a cut-off last row is no entry. A table of 120 bytes has
    // entries 0 to 9, the last at byte 108.
    if (!table || entry >= tableSize / PACKHEAD_SIZE) return 0;
    const uint8_t* p = table + static_cast<size_t>(entry) * PACKHEAD_SIZE;
    head.dwOffset = LeGet32(p);
    head.dwSize = LeGet32(p + 4);
    head.dwReserved = LeGet32(p + 8);
    return 1;
}

uint32_t PackGetEntryNum(int pack) { return ValidPack(pack) ? g_dwPackSize[pack] / PACKHEAD_SIZE : 0; }

uint32_t PackGetEntrySize(int entry, int pack)
{
    PACKHEAD head;
    // Negative numbers are refused before the call, where they would turn into large unsigned
    // ones. An answer of 0 can also mean an entry that really is empty.
    if (!ValidPack(pack) || entry < 0 || !PackGetHead(g_phPack[pack], g_dwPackSize[pack], entry, head)) return 0;
    return head.dwSize;
}

namespace {

// Reads the entry into buffer, or into a new block from malloc handed out
// through block; the entry is checked against the data file first, so a
// broken header never asks for more memory than the file holds.
int ReadEntry(const uint8_t* table, uint32_t tableSize, uint32_t entry, const char* path, void* buffer,
              uint8_t** block, uint32_t* read)
{
    if (read) *read = 0;
    PACKHEAD head;
    if (!PackGetHead(table, tableSize, entry, head)) return 0;
    FILE* f = PlatFopen(path, "rb");
    if (!f) return 0;
    const int64_t size = FileSize(f);
    size_t got = 0;
    // Added in 64 bits so that the sum cannot wrap: offset 0xFFFFFFF0 with size 0x20 would
    // otherwise end at 0x10 and seem to lie inside.
    const bool inside = size >= 0 && static_cast<uint64_t>(head.dwOffset) + head.dwSize <= static_cast<uint64_t>(size);
    // At least one byte is requested, since malloc(0) may answer null and an empty entry would
    // then look like a failure.
    if (inside && block) buffer = *block = static_cast<uint8_t*>(malloc(head.dwSize ? head.dwSize : 1));
    if (inside && buffer && fseeko(f, head.dwOffset, SEEK_SET) == 0) got = fread(buffer, 1, head.dwSize, f);
    fclose(f);
    // One exit for all failures after the open. PackLoadEntry has set the block pointer to null
    // beforehand, so the free does nothing when no block was allocated.
    if (!inside || !buffer || got != head.dwSize) {
        if (block) {
            free(*block);
            *block = nullptr;
        }
        return 0;
    }
    if (read) *read = head.dwSize;
    return 1;
}

}  // namespace

int PackReadFromTable(const uint8_t* table, uint32_t tableSize, uint32_t entry, const char* path, void* buffer,
                      uint32_t* read)
{
    return ReadEntry(table, tableSize, entry, path, buffer, nullptr, read);
}

int PackReadEntry(int entry, void* buffer, uint32_t* read, int pack)
{
    if (read) *read = 0;
    if (!ValidPack(pack) || entry < 0 || !buffer) return 0;
    char path[64];
    PackPath(path, sizeof path, pack, "dat");
    return ReadEntry(g_phPack[pack], g_dwPackSize[pack], entry, path, buffer, nullptr, read);
}

int PackLoadEntry(int entry, uint8_t** buffer, uint32_t* read, int pack)
{
    if (read) *read = 0;
    if (!buffer) return 0;
    *buffer = nullptr;
    if (!ValidPack(pack) || entry < 0) return 0;
    char path[64];
    PackPath(path, sizeof path, pack, "dat");
    return ReadEntry(g_phPack[pack], g_dwPackSize[pack], entry, path, nullptr, buffer, read);
}

// With a null buffer the file is still read in full, but only its size is handed out.
int ReadWholeFile(const char* path, uint8_t** buffer, uint32_t* size)
{
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    std::vector<uint8_t> data;
    if (!PlatReadWholeFile(path, data)) {
        char text[400];
        snprintf(text, sizeof text, "[%s] が見つかりません。\n", path);
        AppLogWrite(text, 1);
        return 0;
    }
    if (data.size() > UINT32_MAX) return 0;
    if (size) *size = static_cast<uint32_t>(data.size());
    if (!buffer) return 1;
    // An empty file also gets a block, so success with a buffer never hands out null.
    uint8_t* block = static_cast<uint8_t*>(malloc(data.empty() ? 1 : data.size()));
    if (!block) return 0;
    memcpy(block, data.data(), data.size());
    *buffer = block;
    return 1;
}

// The block stays owned here and is valid until PackSetup runs again or PackRelease is called.
const uint8_t* PackGetCardHeader(int set, uint32_t* size)
{
    const bool ok = set >= 0 && set < PACK_CARD_SET_NUM;
    if (size) *size = ok ? g_dwCardHeaderSize[set] : 0;
    return ok ? g_pCardHeader[set] : nullptr;
}

uint8_t* PackGetCardScratch() { return g_pCardScratch; }
