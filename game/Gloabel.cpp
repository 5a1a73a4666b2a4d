/*
 * Builds one sorted card table from the records of the card sets, lends out card pictures through
 * a counted cache, and keeps decks, owned cards and options in a save file made of chunks. Setup
 * fills a store for each set, and the index points into those stores, so card pointers die at the
 * next setup or release. Lookups go through the index, and the cache and deck check rest on them.
 * Saving turns g_UserData and the values from the linked procedures into fixed-size chunks and
 * replaces the whole file; loading finds the chunks and unpacks them.
 */
#include "Gloabel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "dictCoder.h"
#include "leBytes.h"
#include "log.h"
#include "memory.h"
#include "pack.h"
#include "plat_file.h"
#include "plat_text.h"

// Holds the decks and owned counts in memory. The accessors below hand out pointers into it, so
// changes made through them reach the file at the next save.
USERDATA g_UserData;

namespace {

// index holds pointers into sets[].records, so the record vectors must not grow or be replaced
// without the index being built again.
CardTable g_CardTable;

// Gives every record of a set a pointer to its name in the set's name store.
// offsets[i] is the record's name offset into names, or -1 for no name.
void BindNames(CardSetRecords& set, const std::vector<int64_t>& offsets)
{
    // Offsets become pointers here, so names must have reached its final size: a later append
    // could move the text and leave every name dangling. A record without a name gets an empty
    // string, so name is not null in the table.
    for (size_t i = 0; i < set.records.size(); i++)
        set.records[i].name = offsets[i] < 0 ? "" : set.names.data() + offsets[i];
}

// Fills the sorted index and the first index of each category from the sets.
void CardTableBuildIndex()
{
    // Runs after every set is filled, since it stores the addresses of the records.
    CardTable& t = g_CardTable;
    t.index.clear();
    for (const CardSetRecords& set : t.sets) {
        for (const CARDDATA& card : set.records) {
            // firstIx has one place per category, so a category beyond it must not reach the
            // index.
            if (card.category >= CARD_CATEGORY_NUM) {
                char text[96];
                DebugPrintfBuf(text, sizeof text, "card %u of category %u left out\n", card.cardNo, card.category);
                continue;
            }
            // Tested before the append, so the index stops at exactly CARD_TABLE_MAX. The break
            // leaves the current set alone; a following set meets the same test.
            if (t.index.size() >= CARD_TABLE_MAX) {
                DebugOutput("card table full: the remaining cards are left out\n");
                break;
            }
            t.index.push_back(&card);
        }
    }
    // Sorting by category and then number makes each category one unbroken run. The sort is
    // stable, so of two equal cards the one from the lower set stays first, and that is the one a
    // lookup finds.
    std::stable_sort(t.index.begin(), t.index.end(), [](const CARDDATA* a, const CARDDATA* b) {
        return a->category != b->category ? a->category < b->category : a->cardNo < b->cardNo;
    });
    // Equal cards are neighbours after the sort, so comparing each with the one before is enough.
    // They are reported but both stay in the index.
    for (size_t i = 1; i < t.index.size(); i++) {
        if (t.index[i - 1]->category == t.index[i]->category && t.index[i - 1]->cardNo == t.index[i]->cardNo)
            DebugOutput("ERROR: same card exist\n");
    }
    // An absent category keeps 0. That is harmless to FindCardPos, whose scan ends at once because
    // card 0 belongs to another category. With categories 0, 0, 1, 1 the loop below sets
    // firstIx[1] to 2.
    std::fill(std::begin(t.firstIx), std::end(t.firstIx), 0u);
    uint16_t mark = 0;
    for (size_t i = 0; i < t.index.size(); i++) {
        if (t.index[i]->category > mark) {
            mark = t.index[i]->category;
            t.firstIx[mark] = uint32_t(i);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Card records
// ---------------------------------------------------------------------------

int CardParseRecords(const uint8_t* block, size_t size, uint32_t count, CardSetRecords& out)
{
    // Cleared first, so that a refused block leaves no records of an earlier call behind.
    out = CardSetRecords();
    const size_t recordsEnd = size_t(count) * CARDDATA_FILE_SIZE;
    if (recordsEnd > size) return 0;
    // A terminator after the block keeps a name that runs to its end terminated.
    out.names.assign(block + recordsEnd, block + size);
    out.names.push_back('\0');
    std::vector<int64_t> offsets(count);
    out.records.resize(count);
    // Fields are read byte by byte at fixed offsets, so the file layout does not depend on how the
    // compiler lays out CARDDATA.
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* p = block + size_t(i) * CARDDATA_FILE_SIZE;
        CARDDATA& c = out.records[i];
        c.cardNo = LeGet16(p + 0);
        c.category = LeGet16(p + 2);
        c.pictSet = LeGet16(p + 4);
        c.pictIx = LeGet16(p + 6);
        c.kind = p[8];
        c.mental = p[9];
        c.attack = p[10];
        c.endurance = p[11];
        c.cost = p[12];
        c.factor = p[13];
        c.faction = p[14];
        c.drawBonus = p[15];
        c.nameId = LeGet16(p + 16);
        c.reserved = LeGet16(p + 18);
        c.flags = LeGet32(p + 20);
        c.iconMask0 = LeGet32(p + 24);
        c.iconMask1 = LeGet32(p + 28);
        const uint32_t nameOffset = LeGet32(p + 32);
        // Name offsets count from the start of the block, where the records lie, so 0 can stand
        // for no name. With recordsEnd 720 and size 800, offset 725 becomes 5 in names, while 719
        // and 800 are refused.
        if (nameOffset == 0) {
            offsets[i] = -1;
        } else if (nameOffset < recordsEnd || nameOffset >= size) {
            // One bad name offset refuses the whole set.
            out = CardSetRecords();
            return 0;
        } else {
            offsets[i] = int64_t(nameOffset - recordsEnd);
        }
    }
    BindNames(out, offsets);
    return 1;
}

// The reverse of CardParseRecords: all records first, then the names in record order, each with
// its terminator. Null and empty names both get offset 0 and take no room.
std::vector<uint8_t> CardPackRecords(const std::vector<CARDDATA>& records)
{
    const size_t recordsEnd = records.size() * CARDDATA_FILE_SIZE;
    std::vector<uint8_t> block(recordsEnd);
    for (size_t i = 0; i < records.size(); i++) {
        const CARDDATA& c = records[i];
        uint8_t* p = block.data() + i * CARDDATA_FILE_SIZE;
        LePut16(p + 0, c.cardNo);
        LePut16(p + 2, c.category);
        LePut16(p + 4, c.pictSet);
        LePut16(p + 6, c.pictIx);
        p[8] = c.kind;
        p[9] = c.mental;
        p[10] = c.attack;
        p[11] = c.endurance;
        p[12] = c.cost;
        p[13] = c.factor;
        p[14] = c.faction;
        p[15] = c.drawBonus;
        LePut16(p + 16, c.nameId);
        LePut16(p + 18, c.reserved);
        LePut32(p + 20, c.flags);
        LePut32(p + 24, c.iconMask0);
        LePut32(p + 28, c.iconMask1);
        uint32_t nameOffset = 0;
        if (c.name && c.name[0]) {
            // Taken before the append, so it is the offset of the name's first byte.
            nameOffset = uint32_t(block.size());
            block.insert(block.end(), c.name, c.name + strlen(c.name) + 1);
            // The append may have moved the block, so the record's address has to be taken again
            // before the offset is written.
            p = block.data() + i * CARDDATA_FILE_SIZE;
        }
        LePut32(p + 32, nameOffset);
    }
    return block;
}

// Checks the header against the entry before unpacking. Early failures leave header filled and out
// untouched, so a caller that goes on after a 0 has to clear both, as CardTableSetup does.
int CardParseEntry0(const uint8_t* entry, size_t size, CardSetHeader& header, CardSetRecords& out)
{
    if (size < CARD_SET_HEADER_SIZE) return 0;
    header.wUnused0 = LeGet16(entry + 0);
    header.wCardNum = LeGet16(entry + 2);
    header.dwUnused4 = LeGet32(entry + 4);
    header.dwUnpackSize = LeGet32(entry + 8);
    header.dwPackSize = LeGet32(entry + 12);
    header.byExtraLen = entry[16];
    // The length byte lets a header carry extra bytes, which are skipped: with a length of 4 the
    // packed data starts four bytes after the fixed header.
    const size_t dataStart = CARD_SET_HEADER_SIZE + header.byExtraLen;
    // The first test keeps the subtraction from wrapping, and subtracting instead of adding keeps
    // a huge packed size from overflowing.
    if (dataStart > size || header.dwPackSize > size - dataStart) return 0;
    // Both limits are tested before the buffer is allocated, so a false size cannot ask for more
    // than CARD_UNPACK_MAX bytes.
    if (header.dwUnpackSize < size_t(header.wCardNum) * CARDDATA_FILE_SIZE || header.dwUnpackSize > CARD_UNPACK_MAX)
        return 0;
    std::vector<uint8_t> block(header.dwUnpackSize);
    // The decoder is shared, so its decoded size must be read before it is used again. A stream
    // that ends early is refused, as the rest of the block would be zeros taken for records.
    if (!g_DictDecoder.Decode(entry + dataStart, header.dwPackSize, block.data(), header.dwUnpackSize) ||
        g_DictDecoder.GetDecodedSize() != header.dwUnpackSize)
        return 0;
    return CardParseRecords(block.data(), block.size(), header.wCardNum, out);
}

// Each header row is offset, size and a zero, with the card records as row 0. Records of 500 bytes
// and pictures of 300 and 200 give rows (0, 500), (500, 300) and (800, 200). The offset is taken
// before the picture is appended.
void CardMakeFiles(const std::vector<CARDDATA>& records, const std::vector<std::vector<uint8_t>>& pictures,
                   std::vector<uint8_t>& hed, std::vector<uint8_t>& dat)
{
    hed.clear();
    dat = CardMakeEntry0(records);
    LeAppend32(hed, 0);
    LeAppend32(hed, uint32_t(dat.size()));
    LeAppend32(hed, 0);
    for (const std::vector<uint8_t>& picture : pictures) {
        LeAppend32(hed, uint32_t(dat.size()));
        LeAppend32(hed, uint32_t(picture.size()));
        LeAppend32(hed, 0);
        dat.insert(dat.end(), picture.begin(), picture.end());
    }
}

// Packs the records into the form that CardParseEntry0 reads. The bytes not set here stay 0, among
// them the extra length, so the packed data follows the fixed header directly.
std::vector<uint8_t> CardMakeEntry0(const std::vector<CARDDATA>& records)
{
    const std::vector<uint8_t> block = CardPackRecords(records);
    std::vector<uint8_t> packed;
    std::make_unique<CDictEncoder>()->Encode(block.data(), block.size(), packed);
    std::vector<uint8_t> entry(CARD_SET_HEADER_SIZE);
    LePut16(entry.data() + 2, uint16_t(records.size()));
    LePut32(entry.data() + 8, uint32_t(block.size()));
    LePut32(entry.data() + 12, uint32_t(packed.size()));
    entry.insert(entry.end(), packed.begin(), packed.end());
    return entry;
}

// ---------------------------------------------------------------------------
// Card table
// ---------------------------------------------------------------------------

namespace {

// Three digits with leading zeros: set 1 gives dat\card001.dat.
void CardDataPath(char (&path)[64], int set) { snprintf(path, sizeof path, "dat\\card%.3d.dat", set); }

// The size of an entry of a set's card header file; false for a set left out
// or an entry outside the file.
bool CardEntrySize(int set, uint32_t entry, uint32_t& size)
{
    if (set < 0 || set >= CARD_SET_NUM) return false;
    uint32_t tableSize;
    const uint8_t* table = PackGetCardHeader(set, &tableSize);
    PACKHEAD head;
    if (!table || !PackGetHead(table, tableSize, entry, head)) return false;
    // Written on success alone, so callers must not use size after a false.
    size = head.dwSize;
    return true;
}

// Reads a whole entry of a set's data file; false when any of it is missing.
bool CardReadEntry(int set, uint32_t entry, void* buffer, uint32_t* read)
{
    // Cleared before the first test, so every failure up to the read itself reports 0 bytes.
    if (read) *read = 0;
    if (set < 0 || set >= CARD_SET_NUM) return false;
    uint32_t tableSize;
    const uint8_t* table = PackGetCardHeader(set, &tableSize);
    if (!table) return false;
    char path[64];
    CardDataPath(path, set);
    return PackReadFromTable(table, tableSize, entry, path, buffer, read) != 0;
}

// Pictures of kind 1 lie one card count after the others: pictIx 5 in a set of 100 cards is entry
// 105. The set must be checked by the caller before this is called with kind 1, since it indexes
// headers.
uint32_t CardPictEntry(int set, uint32_t pictIx, int kind)
{
    return pictIx + (kind == 1 ? g_CardTable.headers[set].wCardNum : 0);
}

}  // namespace

// Answers 1 even when sets were left out; an empty table shows in GlobalGetCardNum. One bad set
// does not keep the others from loading.
int CardTableSetup()
{
    CardTableRelease();
    uint8_t* scratch = PackGetCardScratch();
    for (int s = 0; s < CARD_SET_NUM; s++) {
        uint32_t size;
        // Without a scratch block every set is skipped and the table is built empty.
        if (!scratch || !CardEntrySize(s, 0, size)) continue;
        // CardReadEntry is not told how large the buffer is, so the size has to be compared before
        // the read.
        if (size > PACK_CARD_SCRATCH_SIZE) {
            DebugOutput("card records larger than the scratch block: set left out\n");
            continue;
        }
        if (!CardReadEntry(s, 0, scratch, nullptr) ||
            !CardParseEntry0(scratch, size, g_CardTable.headers[s], g_CardTable.sets[s])) {
            char text[64];
            DebugPrintfBuf(text, sizeof text, "card set %d: records unreadable, set left out\n", s);
            // A failed parse may have filled the header. Clearing it brings the card count used by
            // CardPictEntry back to 0.
            g_CardTable.headers[s] = CardSetHeader();
            g_CardTable.sets[s] = CardSetRecords();
        }
    }
    CardTableBuildIndex();
    return 1;
}

// Copies records and names, so the caller's may go afterwards. The old table is released first, so
// the names passed in must not point into it. A card's category comes from its record, not from
// the list it stands in.
int CardTableSetupFromRecords(const std::vector<CARDDATA>& set0, const std::vector<CARDDATA>& set1)
{
    CardTableRelease();
    const std::vector<CARDDATA>* sources[CARD_SET_NUM] = {&set0, &set1};
    for (int s = 0; s < CARD_SET_NUM; s++) {
        CardSetRecords& set = g_CardTable.sets[s];
        set.records = *sources[s];
        std::vector<int64_t> offsets(set.records.size(), -1);
        for (size_t i = 0; i < set.records.size(); i++) {
            const char* name = set.records[i].name;
            if (!name || !name[0]) continue;
            // The size before the append is where this name will start: after "A" and its
            // terminator, the next name starts at 2.
            offsets[i] = int64_t(set.names.size());
            set.names.insert(set.names.end(), name, name + strlen(name) + 1);
        }
        // Done after the loop, when the name store has stopped growing. Until then the copied
        // records still point at the caller's names.
        BindNames(set, offsets);
        g_CardTable.headers[s].wCardNum = uint16_t(set.records.size());
    }
    CardTableBuildIndex();
    return 1;
}

// Every CARDDATA pointer handed out before is invalid after this. The picture cache is left alone,
// as its slots keep card numbers and not record pointers.
void CardTableRelease()
{
    for (int s = 0; s < CARD_SET_NUM; s++) {
        g_CardTable.sets[s] = CardSetRecords();
        g_CardTable.headers[s] = CardSetHeader();
    }
    g_CardTable.index.clear();
    std::fill(std::begin(g_CardTable.firstIx), std::end(g_CardTable.firstIx), 0u);
}

const CardTable& CardTableGet() { return g_CardTable; }

int GlobalGetCardNum() { return int(g_CardTable.index.size()); }

// Unsigned, so a negative index passed in becomes a large one and answers null as well.
const CARDDATA* GlobalGetCardByIx(uint32_t ix)
{
    return ix < g_CardTable.index.size() ? g_CardTable.index[ix] : nullptr;
}

namespace {

// The position of a card in its category's run of the sorted index, or -1.
int64_t FindCardPos(uint16_t cardNo, uint16_t category)
{
    if (category >= CARD_CATEGORY_NUM) return -1;
    const auto& index = g_CardTable.index;
    // The scan goes through one category and stops where the next begins, so a number held by
    // another category is not mistaken for a match.
    for (size_t i = g_CardTable.firstIx[category]; i < index.size() && index[i]->category == category; i++)
        if (index[i]->cardNo == cardNo) return int64_t(i);
    return -1;
}

}  // namespace

// 0 stands for every failure, so the cache treats an empty entry and a missing one alike.
uint32_t CardReadSize(int set, uint32_t pictIx, int kind)
{
    uint32_t size;
    // The set is checked before CardPictEntry runs, because that may index the set headers.
    if (set < 0 || set >= CARD_SET_NUM || !CardEntrySize(set, CardPictEntry(set, pictIx, kind), size)) return 0;
    return size;
}

// The buffer must hold at least the size that CardReadSize gives for the same arguments, since no
// capacity is passed along.
int CardReadPtr(int set, uint32_t pictIx, void* buffer, uint32_t* read, int kind)
{
    if (set < 0 || set >= CARD_SET_NUM) return 0;
    return CardReadEntry(set, CardPictEntry(set, pictIx, kind), buffer, read) ? 1 : 0;
}

const CARDDATA* GlobalFindCard(uint16_t cardNo, uint16_t category)
{
    const int64_t pos = FindCardPos(cardNo, category);
    return pos < 0 ? nullptr : g_CardTable.index[size_t(pos)];
}

// A missing card answers 0, which is also the position of the first card. Where the difference
// matters, GlobalFindCard has to be asked first, as GlobalCheckDeck does.
uint32_t GlobalGetCardIx(uint16_t cardNo, uint16_t category)
{
    const int64_t pos = FindCardPos(cardNo, category);
    return pos < 0 ? 0 : uint32_t(pos);
}

// ---------------------------------------------------------------------------
// Card picture cache
// ---------------------------------------------------------------------------

namespace {

// One block of CARD_CACHE_SLOT_NUM slots, or null while there is no cache, in which case fetches
// answer null.
CardCacheSlot* g_pCardCache = nullptr;
// Slots below this have been in use at some time, not necessarily now: released ones stay as holes
// with card number 0 and are filled again. It falls back to 0 when the cache is cleared.
int g_nCardCacheUsed = 0;
CardTexMakeProc g_pfnCardTexMake = nullptr;
CardTexFreeProc g_pfnCardTexFree = nullptr;

// The slot owns both its image block and its texture. The assignment sets card number 0, which
// marks the slot as free for the next fetch.
void CardCacheEmptySlot(CardCacheSlot& slot)
{
    if (slot.pImage) g_Memory.Free(slot.pImage, "USER");
    if (slot.pTexture && g_pfnCardTexFree) g_pfnCardTexFree(slot.pTexture);
    slot = CardCacheSlot();
}

}  // namespace

// Set these before the first fetch: a picture fetched without a make procedure is kept as a null
// texture until its slot is released or cleared.
void GlobalSetCardTexProcs(CardTexMakeProc make, CardTexFreeProc free)
{
    g_pfnCardTexMake = make;
    g_pfnCardTexFree = free;
}

// A second call empties and replaces the old cache. When the allocation fails the cache stays null
// and the program runs without card pictures.
void GlobalCardCacheInit()
{
    GlobalCardCacheRelease();
    void* block = g_Memory.Alloc(uint32_t(sizeof(CardCacheSlot) * CARD_CACHE_SLOT_NUM), "USER");
    if (!block) return;
    g_pCardCache = static_cast<CardCacheSlot*>(block);
    // The allocator gives raw memory, so each slot has to be constructed before its fields are
    // read.
    for (int i = 0; i < CARD_CACHE_SLOT_NUM; i++) new (&g_pCardCache[i]) CardCacheSlot();
    g_nCardCacheUsed = 0;
}

void GlobalCardCacheRelease()
{
    if (!g_pCardCache) return;
    // The slots are emptied while the block still exists, since they hold the pointers to the
    // images and textures.
    GlobalCardCacheClear();
    g_Memory.Free(g_pCardCache, "USER");
    g_pCardCache = nullptr;
}

// Empties slots whatever their reference counts, so textures handed out earlier must not be used
// after it.
void GlobalCardCacheClear()
{
    if (!g_pCardCache) return;
    for (int i = 0; i < g_nCardCacheUsed; i++)
        if (g_pCardCache[i].cardNo) CardCacheEmptySlot(g_pCardCache[i]);
    g_nCardCacheUsed = 0;
}

int GlobalCardCacheUsed() { return g_nCardCacheUsed; }

// Searches the used slots and on a miss loads the picture into a hole or a new slot. Every call
// that reaches a slot adds a reference, even with a null texture, and needs one release for the
// same card and kind.
CCardTexture* GlobalGetCardTexByData(const CARDDATA* card, int kind)
{
    // Card number 0 marks an empty slot, so such a record is never cached.
    if (!card || !card->cardNo || !g_pCardCache) return nullptr;
    CardCacheSlot* empty = nullptr;
    for (int i = 0; i < g_nCardCacheUsed; i++) {
        CardCacheSlot& slot = g_pCardCache[i];
        if (!slot.cardNo) {
            // The search goes on after a hole, because the card may sit in a later slot; stopping
            // here could load it twice.
            empty = &slot;
        } else if (slot.cardNo == card->cardNo && slot.category == card->category && slot.kind == kind) {
            slot.refs++;
            return slot.pTexture;
        }
    }
    if (!empty) {
        // When all slots are taken nothing is thrown out: the fetch answers null and no reference
        // is counted.
        if (g_nCardCacheUsed >= CARD_CACHE_SLOT_NUM) return nullptr;
        empty = &g_pCardCache[g_nCardCacheUsed++];
    }

    // A size of 0 skips the allocation, and each later step needs the one before it, so any
    // failure ends in the single message below.
    const uint32_t size = CardReadSize(card->pictSet, card->pictIx, kind);
    uint8_t* image = size ? static_cast<uint8_t*>(g_Memory.Alloc(size, "USER")) : nullptr;
    CCardTexture* tex = nullptr;
    if (image && CardReadPtr(card->pictSet, card->pictIx, image, nullptr, kind) && g_pfnCardTexMake)
        tex = g_pfnCardTexMake(image, size, kind);
    if (!tex) {
        char line[256];
        snprintf(line, sizeof line, "[%d][%d]%s のイメージデータの読み込みに失敗しました。\n", card->cardNo, card->category,
                 card->name);
        g_Log.Write(line);
    }
    // The slot is filled even when loading failed. Later fetches then get null at once, without
    // another file read and log line, until the last reference is released.
    empty->cardNo = card->cardNo;
    empty->category = card->category;
    empty->kind = kind;
    empty->refs = 1;
    empty->pImage = image;
    empty->pTexture = tex;
    return tex;
}

CCardTexture* GlobalGetCardTex(uint16_t cardNo, uint16_t category, int kind)
{
    return GlobalGetCardTexByData(GlobalFindCard(cardNo, category), kind);
}

// Answers the references left, 0 when the picture was freed just now, or -1 when it was not
// cached.
int GlobalReleaseCardTexByData(const CARDDATA* card, int kind)
{
    if (!card || !g_pCardCache) return -1;
    for (int i = 0; i < g_nCardCacheUsed; i++) {
        CardCacheSlot& slot = g_pCardCache[i];
        if (!slot.cardNo || slot.cardNo != card->cardNo || slot.category != card->category || slot.kind != kind)
            continue;
        // Copied before the slot is emptied, since that resets the count.
        const int left = --slot.refs;
        if (left <= 0) CardCacheEmptySlot(slot);
        return left;
    }
    return -1;
}

// Needs the card table, since the card is looked up by number. A card missing from the table
// answers 0, while a known card that is not cached answers -1.
int GlobalReleaseCardTex(uint16_t cardNo, uint16_t category, int kind)
{
    const CARDDATA* card = GlobalFindCard(cardNo, category);
    return card ? GlobalReleaseCardTexByData(card, kind) : 0;
}

// ---------------------------------------------------------------------------
// User data
// ---------------------------------------------------------------------------

const STARTERCARD g_StarterDeck[STARTER_DECK_ENTRY_NUM] = {
    {5, 2},   {6, 1},   {9, 2},   {12, 2},  {13, 2},  {15, 2},  {19, 1},  {21, 1},  {24, 1},  {68, 1},
    {72, 1},  {84, 1},  {82, 1},  {131, 1}, {137, 1}, {155, 1}, {171, 1}, {32, 2},  {37, 2},  {39, 1},
    {42, 1},  {43, 1},  {44, 1},  {49, 1},  {38, 1},  {46, 2},  {55, 2},  {93, 2},  {101, 2},
};

// Position p: the starter deck's copies of category-1 card p + 1.
const uint8_t g_DefaultOwnCard[DEFAULT_OWNCARD_NUM] = {
    0, 0, 0, 0, 2, 1, 0, 0, 2, 0, 0, 2, 2, 0, 2, 0, 0, 0, 1, 0,  // 1-20
    1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 1, 1, 0,  // 21-40
    0, 1, 1, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0,  // 41-60
    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,  // 61-80
    0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // 81-100
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 101-120
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // 121-140
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,  // 141-160
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 161-180
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 181-200
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 201-220
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                // 221-230
};

// Uses the index unchecked, so nCurDeck must stay in range. GlobalSetCurDeckIx and the loader both
// keep it so.
DECKDATA* GlobalGetCurDeck() { return &g_UserData.deck[g_UserData.nCurDeck]; }

DECKDATA* GlobalGetDeck(int i) { return i >= 0 && i < USER_DECK_NUM ? &g_UserData.deck[i] : nullptr; }

// An index out of range is ignored and the current deck stays.
void GlobalSetCurDeckIx(int i)
{
    if (i >= 0 && i < USER_DECK_NUM) g_UserData.nCurDeck = i;
}

int32_t GlobalGetCurDeckIx() { return g_UserData.nCurDeck; }

// A deck that fails GlobalCheckDeck cannot become the main deck; the answer is then 0 and the old
// choice stays. Later edits of the chosen deck are not checked here.
int GlobalSetMainDeckIx(int i)
{
    if (i < 0 || i >= USER_DECK_NUM || GlobalCheckDeck(&g_UserData.deck[i]) != DECKCHK_OK) return 0;
    g_UserData.nMainDeck = i;
    return 1;
}

int32_t GlobalGetMainDeckIx() { return g_UserData.nMainDeck; }

// Positions are those of the sorted card index, as GlobalGetCardIx gives them, so the counts have
// meaning together with the card table they were made for. With category 1 first and its numbers
// unbroken from 1, card 5 is at position 4.
uint8_t* GlobalGetOwnCardTbl() { return g_UserData.byOwnCard; }

namespace {

const CARDDATA* CheckDeckFindCard(const DECKENTRY& e)
{
    const CARDDATA* card = GlobalFindCard(e.cardNo, e.category);
    if (!card) {
        char text[128];
        DebugPrintfBuf(text, sizeof text, "%s(%d) : cardNo:%d, category:%d\n", __FILE__, __LINE__, e.cardNo, e.category);
    }
    return card;
}

// Cards without a name count only with copies of themselves.
bool SameName(const CARDDATA* a, const CARDDATA* b)
{
    // Without this test all nameless cards would count as one name. Repeated entries of one card
    // still match, as the lookup gives the same record for each.
    if (!a->name[0] || !b->name[0]) return a == b;
    return strcmp(a->name, b->name) == 0;
}

}  // namespace

// Tests the total, then each entry for existence, name limit and ownership, and answers the first
// failure. The card table must be loaded. The deck pointer is used unchecked, so null from
// GlobalGetDeck must not be passed on.
int GlobalCheckDeck(const DECKDATA* deck)
{
    // The list ends at the first entry with card number 0; anything behind it is ignored.
    int entries = 0;
    while (entries < DECK_ENTRY_NUM && deck->entry[entries].cardNo != 0) entries++;
    int total = 0;
    for (int i = 0; i < entries; i++) total += deck->entry[i].num;
    // The total has to match exactly, so an empty deck answers too few.
    if (total > DECK_CARD_NUM) return DECKCHK_TOO_MANY;
    if (total < DECK_CARD_NUM) return DECKCHK_TOO_FEW;

    for (int i = 0; i < entries; i++) {
        const CARDDATA* card = CheckDeckFindCard(deck->entry[i]);
        if (!card) return DECKCHK_NO_CARD;
        // Counting forward from each entry is enough, as the first entry of a name sees all its
        // copies: entries of 2, 1 and 1 under one name sum to 4 at the first of them.
        int sameName = deck->entry[i].num;
        for (int j = i + 1; j < entries; j++) {
            const CARDDATA* other = CheckDeckFindCard(deck->entry[j]);
            if (!other) return DECKCHK_NO_CARD;
            if (SameName(card, other)) sameName += deck->entry[j].num;
        }
        if (sameName > DECK_NAME_LIMIT) {
            char text[128];
            DebugPrintfBuf(text, sizeof text, "%s(%d) %s %d\n", __FILE__, __LINE__, card->name, sameName);
            return DECKCHK_NAME_LIMIT;
        }
        // Ownership is a plain test for a nonzero count. The card was found above, so the index is
        // its real position and not the 0 of a missing card.
        if (g_UserData.byOwnCard[GlobalGetCardIx(card->cardNo, card->category)] == 0) return DECKCHK_NOT_OWNED;
    }
    return DECKCHK_OK;
}

// ---------------------------------------------------------------------------
// Stored forms
// ---------------------------------------------------------------------------

namespace {

// Layout of the deck chunk: two deck indices of four bytes, the decks, the owned table and three
// bytes that stay zero. The assertions stop the build when a changed size would shift the layout
// of existing files.
constexpr uint32_t USERDATA_DECKS_OFFSET = 8;
constexpr uint32_t USERDATA_OWN_OFFSET = USERDATA_DECKS_OFFSET + USER_DECK_NUM * SAVE_DECKDATA_SIZE;
static_assert(USERDATA_OWN_OFFSET == 5561);
static_assert(USERDATA_OWN_OFFSET + OWNCARD_TABLE_SIZE + 3 == SAVE_DECK_SIZE);

// A stored index out of range falls back to deck 0, because GlobalGetCurDeck uses it without a
// check.
int32_t CheckedDeckIx(int32_t i) { return i >= 0 && i < USER_DECK_NUM ? i : 0; }

// The name always ends inside its buffer, and never on half of a two-byte character.
void TerminateDeckName(char (&name)[DECK_NAME_SIZE])
{
    // Set first, so that the walk ends inside the buffer and looking one byte ahead of a lead byte
    // stays inside too. A name of "A" and a lone lead byte is cut to "A".
    name[DECK_NAME_SIZE - 1] = '\0';
    for (int i = 0; name[i];) {
        if (!PlatIsSjisLead(uint8_t(name[i]))) {
            i++;
        } else if (!name[i + 1]) {
            name[i] = '\0';
        } else {
            // Both bytes are stepped over together, because a trail byte may itself have the value
            // of a lead byte.
            i += 2;
        }
    }
}

}  // namespace

// out must have room for SAVE_DECK_SIZE bytes. Clearing it first sets the bytes that no field
// covers, so equal user data gives equal chunks.
void UserDataToBytes(const USERDATA& user, uint8_t* out)
{
    memset(out, 0, SAVE_DECK_SIZE);
    LePut32(out + 0, uint32_t(user.nCurDeck));
    LePut32(out + 4, uint32_t(user.nMainDeck));
    for (int d = 0; d < USER_DECK_NUM; d++) {
        uint8_t* p = out + USERDATA_DECKS_OFFSET + d * SAVE_DECKDATA_SIZE;
        memcpy(p, user.deck[d].szName, DECK_NAME_SIZE);
        for (int e = 0; e < DECK_ENTRY_NUM; e++) {
            const DECKENTRY& entry = user.deck[d].entry[e];
            // An entry takes six bytes, three values of two each, so entry 2 starts 12 bytes after
            // the name field.
            uint8_t* q = p + DECK_NAME_SIZE + e * 6;
            LePut16(q + 0, entry.cardNo);
            LePut16(q + 2, entry.category);
            LePut16(q + 4, entry.num);
        }
    }
    memcpy(out + USERDATA_OWN_OFFSET, user.byOwnCard, OWNCARD_TABLE_SIZE);
}

// The reverse of UserDataToBytes. It mends the indices and names, but takes deck entries as
// stored; whether a deck can be played is left to GlobalCheckDeck.
void UserDataFromBytes(const uint8_t* in, USERDATA& user)
{
    user.nCurDeck = CheckedDeckIx(int32_t(LeGet32(in + 0)));
    user.nMainDeck = CheckedDeckIx(int32_t(LeGet32(in + 4)));
    for (int d = 0; d < USER_DECK_NUM; d++) {
        const uint8_t* p = in + USERDATA_DECKS_OFFSET + d * SAVE_DECKDATA_SIZE;
        memcpy(user.deck[d].szName, p, DECK_NAME_SIZE);
        TerminateDeckName(user.deck[d].szName);
        for (int e = 0; e < DECK_ENTRY_NUM; e++) {
            const uint8_t* q = p + DECK_NAME_SIZE + e * 6;
            user.deck[d].entry[e] = {LeGet16(q + 0), LeGet16(q + 2), LeGet16(q + 4)};
        }
    }
    memcpy(user.byOwnCard, in + USERDATA_OWN_OFFSET, OWNCARD_TABLE_SIZE);
}

void OptDataToBytes(const OPTDATA& opt, uint8_t* out)
{
    uint32_t bits;
    // The float is stored as its bit pattern, so it comes back exactly: 1.0 is written as
    // 0x3F800000.
    memcpy(&bits, &opt.fSpeed, 4);
    LePut32(out + 0, bits);
    LePut32(out + 4, uint32_t(opt.bFullScreen));
}

void OptDataFromBytes(const uint8_t* in, OPTDATA& opt)
{
    const uint32_t bits = LeGet32(in + 0);
    float speed;
    memcpy(&speed, &bits, 4);
    // Any speed other than 1, 2 or 4 becomes 1. That includes not-a-number, which equals none of
    // them.
    opt.fSpeed = speed == 1.0f || speed == 2.0f || speed == 4.0f ? speed : 1.0f;
    opt.bFullScreen = int32_t(LeGet32(in + 4));
}

// ---------------------------------------------------------------------------
// Save file
// ---------------------------------------------------------------------------

namespace {

const char kSaveFile[] = "save.dat";
const char kSaveBackup[] = "save.dat.bak";

// Links to values kept elsewhere. Each may be null: then the event flags come from the file, the
// speed is 1 and full screen is 0.
struct SAVELINKS {
    void (*pfnGetEvFlags)(uint8_t* out) = nullptr;
    void (*pfnSetEvFlags)(const uint8_t* in) = nullptr;
    float (*pfnGetSpeed)() = nullptr;
    void (*pfnSetSpeed)(float speed) = nullptr;
    int (*pfnGetFullScreen)() = nullptr;
};
SAVELINKS g_SaveLinks;

void SaveTraceFailure(const char* func, const char* text)
{
    char line[256];
    DebugPrintfBuf(line, sizeof line, "%s:%s\n", func, text);
}

// Keeps an offset and not a pointer, so it does not depend on the run's address. The chunk's
// header starts eight bytes before the payload.
struct ChunkPos {
    uint32_t id;
    size_t payload;  // offset of the payload in the run
    uint32_t size;
};

// Walks a chunk run from its first byte. Answers true when the walk reaches
// the end id with every chunk inside the data; the chunks read whole so far
// are listed either way.
bool ChunkWalk(const std::vector<uint8_t>& run, std::vector<ChunkPos>* chunks)
{
    // A chunk is a four-byte id, a four-byte size and the payload; the end id stands alone. An
    // empty run answers false, and bytes behind the end id are not looked at.
    size_t pos = 0;
    for (;;) {
        if (run.size() - pos < 4) return false;
        const uint32_t id = LeGet32(run.data() + pos);
        if (id == GLOBAL_SAVEID_END) return true;
        if (run.size() - pos < 8) return false;
        const uint32_t size = LeGet32(run.data() + pos + 4);
        // pos does not pass the run's end, and eight bytes are known to be left, so the
        // subtraction cannot wrap. In a run of 16 bytes the first chunk may claim up to 8; 9 ends
        // the walk.
        if (size > run.size() - pos - 8) return false;
        if (chunks) chunks->push_back({id, pos + 8, size});
        pos += 8 + size_t(size);
    }
}

// A chunk with an unknown id passes whatever its size, so a repair carries it over unchanged.
bool IsBrokenChunk(const ChunkPos& c)
{
    const uint32_t known = SaveChunkKnownSize(c.id);
    return known && c.size != known;
}

// A run that ends properly and whose known chunks have their sizes.
bool RunIsSound(const std::vector<uint8_t>& run)
{
    std::vector<ChunkPos> chunks;
    if (!ChunkWalk(run, &chunks)) return false;
    return std::none_of(chunks.begin(), chunks.end(), IsBrokenChunk);
}

// The chunks of a broken run that can still be used, in their order, with the end id.
std::vector<uint8_t> RunRepair(const std::vector<uint8_t>& run)
{
    std::vector<ChunkPos> chunks;
    // The answer is ignored on purpose: the chunks listed before the break are what can be saved.
    ChunkWalk(run, &chunks);
    std::vector<uint8_t> out;
    for (const ChunkPos& c : chunks) {
        if (IsBrokenChunk(c)) continue;
        // Starts eight bytes before the payload to copy the id and size along with it.
        out.insert(out.end(), run.begin() + ptrdiff_t(c.payload - 8), run.begin() + ptrdiff_t(c.payload + c.size));
    }
    // When no chunk survives, the result is the end id alone, which RunIsSound accepts.
    out.resize(out.size() + 4, 0xFF);
    return out;
}

// A save file that cannot be used as it stands is kept before it is replaced.
bool KeepBackup(const std::vector<uint8_t>* bytes)
{
    // Given bytes are written as a copy and save.dat stays in place; without them the file itself
    // is renamed and is gone from its old name.
    if (bytes) return PlatWriteFileAtomic(kSaveBackup, bytes->data(), bytes->size());
    return PlatRenameFile(kSaveFile, kSaveBackup);
}

// Reads the save file for a write: a broken run is kept as the backup and
// repaired, so that the write replaces only what cannot be read.
int ReadRunForWrite(std::vector<uint8_t>& run)
{
    if (!LoadSaveDataToVector(run)) return 0;
    if (RunIsSound(run)) return 1;
    // The copy must exist before the repair is used. If it cannot be written the answer is 0, and
    // the broken file is not overwritten on this path.
    if (!KeepBackup(&run)) return 0;
    DebugOutput("WARNING:save.dat was broken; kept as save.dat.bak\n");
    run = RunRepair(run);
    return 1;
}

// Overwrites the chunk in place, or adds it in front when the run has none.
// 0 when the chunk is there with another size.
int ChunkPut(std::vector<uint8_t>& run, uint32_t id, const void* data, uint32_t size)
{
    const uint8_t* payload;
    uint32_t have;
    if (ChunkGetChunkStartAndSize(run, id, &payload, &have)) {
        if (have != size) return 0;
        // The lookup gives a read-only pointer, so its distance from the start is used to write
        // into the run. The size is equal, so the other chunks stay where they are.
        memcpy(run.data() + (payload - run.data()), data, size);
        return 1;
    }
    char text[64];
    DebugPrintfBuf(text, sizeof text, "WARNING:id:%x not found so add chunk\n", id);
    return ChunkAddChunkToVector(run, id, size, data);
}

}  // namespace

// 0 means that the id is not known here and its size cannot be judged.
uint32_t SaveChunkKnownSize(uint32_t id)
{
    switch (id) {
    case GLOBAL_SAVEID_OPT: return SAVE_OPT_SIZE;
    case GLOBAL_SAVEID_LASTDECKED_CARD_INFO: return SAVE_LDEI_SIZE;
    case GLOBAL_SAVEID_DECK: return SAVE_DECK_SIZE;
    case GLOBAL_SAVEID_EVDT: return SAVE_EVDT_SIZE;
    default: return 0;
    }
}

// Has to be called before LoadData, which drops the stored flags when there is no set procedure.
void GlobalSetEvFlagProcs(void (*get)(uint8_t* out), void (*set)(const uint8_t* in))
{
    g_SaveLinks.pfnGetEvFlags = get;
    g_SaveLinks.pfnSetEvFlags = set;
}

// As with the event flags, a stored speed is applied by LoadData only when the set procedure is
// already there.
void GlobalSetSpeedProcs(float (*get)(), void (*set)(float speed))
{
    g_SaveLinks.pfnGetSpeed = get;
    g_SaveLinks.pfnSetSpeed = set;
}

void GlobalSetFullScreenProc(int (*get)()) { g_SaveLinks.pfnGetFullScreen = get; }

OPTDATA OptDataFill()
{
    OPTDATA opt;
    opt.fSpeed = g_SaveLinks.pfnGetSpeed ? g_SaveLinks.pfnGetSpeed() : 1.0f;
    opt.bFullScreen = g_SaveLinks.pfnGetFullScreen ? g_SaveLinks.pfnGetFullScreen() : 0;
    return opt;
}

// Also works on a broken run, for the chunks before the break, and the first of two equal ids
// wins. The payload points into the run and is valid until the run changes. On 0 the outputs are
// not written.
int ChunkGetChunkStartAndSize(const std::vector<uint8_t>& run, uint32_t id, const uint8_t** payload, uint32_t* size)
{
    std::vector<ChunkPos> chunks;
    ChunkWalk(run, &chunks);
    for (const ChunkPos& c : chunks) {
        if (c.id != id) continue;
        *payload = run.data() + c.payload;
        *size = c.size;
        return 1;
    }
    return 0;
}

// Adds in front, so the end id at the back stays in place and the run need not be walked. An empty
// run gets its end id here: a payload of 4 bytes gives 8 + 4 + 4 = 16. An older chunk of the same
// id would be hidden by the new one.
int ChunkAddChunkToVector(std::vector<uint8_t>& run, uint32_t id, uint32_t size, const void* payload)
{
    std::vector<uint8_t> out(8 + size_t(size));
    LePut32(out.data(), id);
    LePut32(out.data() + 4, size);
    if (size) memcpy(out.data() + 8, payload, size);
    if (run.empty())
        out.resize(out.size() + 4, 0xFF);
    else
        out.insert(out.end(), run.begin(), run.end());
    run.swap(out);
    return 1;
}

// A missing file counts as a failure and is logged; callers for whom that is normal test
// PlatFileExists first.
int LoadSaveDataToVector(std::vector<uint8_t>& out)
{
    try {
        if (!PlatFileExists(kSaveFile)) ORV_THROW("INVALID_HANDLE_VALUE == hFile");
        if (!PlatReadWholeFile(kSaveFile, out)) ORV_THROW("!ReadFile");
        return 1;
    } catch (const char* text) {
        SaveTraceFailure(__func__, text);
        return 0;
    }
}

int SaveSaveDataFromVector(const std::vector<uint8_t>& data)
{
    try {
        if (!PlatWriteFileAtomic(kSaveFile, data.data(), data.size())) ORV_THROW("!WriteFile");
        return 1;
    } catch (const char* text) {
        SaveTraceFailure(__func__, text);
        return 0;
    }
}

// Reads the file, changes one chunk and writes the whole run back, so the other chunks are kept.
// It needs an existing save file, which SaveData makes. A stored chunk of another size is not
// replaced.
int GlobalSavePart(uint32_t id, const void* data, uint32_t size)
{
    try {
        std::vector<uint8_t> run;
        if (!ReadRunForWrite(run)) ORV_THROW("!LoadSaveDataToVector");
        if (!ChunkPut(run, id, data, size)) ORV_THROW("dwDataSize != dwSize");
        if (!SaveSaveDataFromVector(run)) ORV_THROW("!SaveSaveDataFromVector");
        return 1;
    } catch (const char* text) {
        SaveTraceFailure(__func__, text);
        return 0;
    }
}

// The sizes must match exactly, and the buffer is written as the last step, so a failure leaves it
// as it was.
int GlobalLoadPart(uint32_t id, void* buffer, uint32_t size)
{
    try {
        std::vector<uint8_t> run;
        if (!LoadSaveDataToVector(run)) ORV_THROW("!LoadSaveDataToVector");
        const uint8_t* payload;
        uint32_t have;
        if (!ChunkGetChunkStartAndSize(run, id, &payload, &have)) ORV_THROW("!ChunkGetChunkStartAndSize");
        if (have != size) ORV_THROW("dwDataSize != dwSize");
        memcpy(buffer, payload, size);
        return 1;
    } catch (const char* text) {
        SaveTraceFailure(__func__, text);
        return 0;
    }
}

int SaveUserCardDeckData()
{
    std::vector<uint8_t> bytes(SAVE_DECK_SIZE);
    UserDataToBytes(g_UserData, bytes.data());
    return GlobalSavePart(GLOBAL_SAVEID_DECK, bytes.data(), SAVE_DECK_SIZE);
}

// Unpacks from a temporary buffer, so a failed load leaves g_UserData unchanged.
int LoadUserCardDeckData()
{
    std::vector<uint8_t> bytes(SAVE_DECK_SIZE);
    if (!GlobalLoadPart(GLOBAL_SAVEID_DECK, bytes.data(), SAVE_DECK_SIZE)) return 0;
    UserDataFromBytes(bytes.data(), g_UserData);
    return 1;
}

int GlobalSaveOption()
{
    try {
        uint8_t bytes[SAVE_OPT_SIZE];
        OptDataToBytes(OptDataFill(), bytes);
        if (!GlobalSavePart(GLOBAL_SAVEID_OPT, bytes, SAVE_OPT_SIZE)) ORV_THROW("!GlobalSavePart GLOBAL_SAVEID_OPT");
        return 1;
    } catch (const char* text) {
        SaveTraceFailure(__func__, text);
        return 0;
    }
}

// Stores the owned counts in a chunk of their own, apart from those in the deck chunk, so the two
// can differ until the next call.
int GlobalSaveOwnCardAtDeckEditEnd()
{
    return GlobalSavePart(GLOBAL_SAVEID_LASTDECKED_CARD_INFO, g_UserData.byOwnCard, SAVE_LDEI_SIZE);
}

int GlobalLoadOwnCardAtDeckEditEnd(uint8_t* buffer)
{
    std::vector<uint8_t> scratch;
    // With a null buffer the call just tells whether a chunk of the right size can be read.
    if (!buffer) {
        scratch.resize(SAVE_LDEI_SIZE);
        buffer = scratch.data();
    }
    return GlobalLoadPart(GLOBAL_SAVEID_LASTDECKED_CARD_INFO, buffer, SAVE_LDEI_SIZE);
}

int SaveFileExists()
{
    FILE* f = PlatFopen(kSaveFile, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}

namespace {

// The chunks that the whole save writes, put into the run in this order.
int PutWholeSave(std::vector<uint8_t>& run, bool newFile)
{
    std::vector<uint8_t> ev(SAVE_EVDT_SIZE);
    const uint8_t* have;
    uint32_t haveSize;
    // Without a get procedure the flags in the file are written back unchanged, so a save does not
    // wipe them. A run that has none gets zeros.
    if (g_SaveLinks.pfnGetEvFlags)
        g_SaveLinks.pfnGetEvFlags(ev.data());
    else if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_EVDT, &have, &haveSize) && haveSize == SAVE_EVDT_SIZE)
        memcpy(ev.data(), have, SAVE_EVDT_SIZE);
    std::vector<uint8_t> deck(SAVE_DECK_SIZE);
    UserDataToBytes(g_UserData, deck.data());
    OPTDATA opt = OptDataFill();
    // A new save file starts with full screen set, whatever the linked procedure says.
    if (newFile) opt.bFullScreen = 1;
    uint8_t optBytes[SAVE_OPT_SIZE];
    OptDataToBytes(opt, optBytes);

    // Each chunk goes in front of the last, so the file order is the reverse of the calls:
    // options, last owned cards, decks, event flags, end id.
    if (newFile) {
        run.clear();
        ChunkAddChunkToVector(run, GLOBAL_SAVEID_EVDT, SAVE_EVDT_SIZE, ev.data());
        ChunkAddChunkToVector(run, GLOBAL_SAVEID_DECK, SAVE_DECK_SIZE, deck.data());
        ChunkAddChunkToVector(run, GLOBAL_SAVEID_LASTDECKED_CARD_INFO, SAVE_LDEI_SIZE, g_UserData.byOwnCard);
        ChunkAddChunkToVector(run, GLOBAL_SAVEID_OPT, SAVE_OPT_SIZE, optBytes);
        return 1;
    }
    // The chunk of owned cards at the last deck edit is left as it is here. A failed step may
    // leave the run half changed, so it must not be written after a 0.
    return ChunkPut(run, GLOBAL_SAVEID_EVDT, ev.data(), SAVE_EVDT_SIZE) &&
           ChunkPut(run, GLOBAL_SAVEID_DECK, deck.data(), SAVE_DECK_SIZE) &&
           ChunkPut(run, GLOBAL_SAVEID_OPT, optBytes, SAVE_OPT_SIZE);
}

}  // namespace

// Works on bytes alone, without touching a file. An existing run that is broken is repaired first,
// so no known chunk of a wrong size is left to make ChunkPut fail.
int SaveDataToRun(std::vector<uint8_t>& run, bool newFile)
{
    if (!newFile && !RunIsSound(run)) run = RunRepair(run);
    return PutWholeSave(run, newFile);
}

// Writes everything, making the file when there is none. A broken file is backed up and repaired;
// if reading it or backing it up fails, it is renamed instead and a new one begun. If the rename
// fails too, nothing is written.
int SaveData()
{
    try {
        std::vector<uint8_t> run;
        bool newFile = !PlatFileExists(kSaveFile);
        if (!newFile && !ReadRunForWrite(run)) {
            // A file that cannot even be read is moved aside whole.
            if (!KeepBackup(nullptr)) ORV_THROW("!KeepBackup");
            newFile = true;
        }
        if (!SaveDataToRun(run, newFile)) ORV_THROW("!PutWholeSave");
        if (!SaveSaveDataFromVector(run)) ORV_THROW("!WriteFile");
        return 1;
    } catch (const char* text) {
        SaveTraceFailure(__func__, text);
        return 0;
    }
}

// Event flags and decks are required, options are not. The flags are handed on before the deck
// chunk is looked up, so a 0 can still have changed them, while g_UserData changes only once both
// chunks are found.
int LoadDataFromRun(const std::vector<uint8_t>& run)
{
    try {
        const uint8_t* payload;
        uint32_t size;
        if (!ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_EVDT, &payload, &size) || size != SAVE_EVDT_SIZE)
            ORV_THROW("!g_EvScript.LoadData");
        if (g_SaveLinks.pfnSetEvFlags) g_SaveLinks.pfnSetEvFlags(payload);
        if (!ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_DECK, &payload, &size) || size != SAVE_DECK_SIZE)
            ORV_THROW("!LoadUserCardDeckData");
        UserDataFromBytes(payload, g_UserData);
        if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_OPT, &payload, &size) && size == SAVE_OPT_SIZE) {
            OPTDATA opt;
            OptDataFromBytes(payload, opt);
            // Of the options, the speed alone is applied here.
            if (g_SaveLinks.pfnSetSpeed) g_SaveLinks.pfnSetSpeed(opt.fSpeed);
        } else {
            DebugOutput("WARNING:ユーザーオプションデータを含んでいなかった\n");
        }
        return 1;
    } catch (const char* text) {
        SaveTraceFailure("LoadData", text);
        return 0;
    }
}

int LoadData()
{
    // No file is the normal state of a first start, so it is answered without a log line.
    if (!PlatFileExists(kSaveFile)) return 0;
    std::vector<uint8_t> run;
    if (!LoadSaveDataToVector(run)) {
        SaveTraceFailure(__func__, "!LoadSaveDataToVector");
        return 0;
    }
    return LoadDataFromRun(run);
}

// Needs the save procedures linked beforehand, since it may both load and save. A load that fails
// leaves g_UserData as reset above, so the starter values go onto a clean state.
void UserDataInit()
{
    g_UserData = USERDATA();
    if (LoadData()) return;
    memcpy(g_UserData.byOwnCard, g_DefaultOwnCard, DEFAULT_OWNCARD_NUM);
    for (int i = 0; i < STARTER_DECK_ENTRY_NUM; i++)
        g_UserData.deck[0].entry[i] = {g_StarterDeck[i].cardNo, STARTER_DECK_CATEGORY, g_StarterDeck[i].num};
    strcpy(g_UserData.deck[0].szName, "デッキ");
    // Writes the starter state at once, so that GlobalSavePart finds a file from then on. The
    // result is not tested: without a writable folder the starter values still hold in memory.
    SaveData();
}
