#include "Gloabel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "log.h"

USERDATA g_UserData;

namespace {

CardTable g_CardTable;

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Gives every record of a set a pointer to its name in the set's name store.
// offsets[i] is the record's name offset into names, or -1 for no name.
void BindNames(CardSetRecords& set, const std::vector<int64_t>& offsets)
{
    for (size_t i = 0; i < set.records.size(); i++)
        set.records[i].name = offsets[i] < 0 ? "" : set.names.data() + offsets[i];
}

// Fills the sorted index and the first index of each category from the sets.
void CardTableBuildIndex()
{
    CardTable& t = g_CardTable;
    t.index.clear();
    for (const CardSetRecords& set : t.sets) {
        for (const CARDDATA& card : set.records) {
            if (card.category >= CARD_CATEGORY_NUM) {
                char text[96];
                DebugPrintfBuf(text, sizeof text, "card %u of category %u left out\n", card.cardNo, card.category);
                continue;
            }
            if (t.index.size() >= CARD_TABLE_MAX) {
                DebugOutput("card table full: the remaining cards are left out\n");
                break;
            }
            t.index.push_back(&card);
        }
    }
    std::stable_sort(t.index.begin(), t.index.end(), [](const CARDDATA* a, const CARDDATA* b) {
        return a->category != b->category ? a->category < b->category : a->cardNo < b->cardNo;
    });
    for (size_t i = 1; i < t.index.size(); i++) {
        if (t.index[i - 1]->category == t.index[i]->category && t.index[i - 1]->cardNo == t.index[i]->cardNo)
            DebugOutput("ERROR: same card exist\n");
    }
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
    out = CardSetRecords();
    const size_t recordsEnd = size_t(count) * CARDDATA_FILE_SIZE;
    if (recordsEnd > size) return 0;
    // A terminator after the block keeps a name that runs to its end terminated.
    out.names.assign(block + recordsEnd, block + size);
    out.names.push_back('\0');
    std::vector<int64_t> offsets(count);
    out.records.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* p = block + size_t(i) * CARDDATA_FILE_SIZE;
        CARDDATA& c = out.records[i];
        c.cardNo = ReadU16(p + 0);
        c.category = ReadU16(p + 2);
        c.pictSet = ReadU16(p + 4);
        c.pictIx = ReadU16(p + 6);
        c.kind = p[8];
        c.mental = p[9];
        c.attack = p[10];
        c.endurance = p[11];
        c.cost = p[12];
        c.factor = p[13];
        c.faction = p[14];
        c.drawBonus = p[15];
        c.nameId = ReadU16(p + 16);
        c.reserved = ReadU16(p + 18);
        c.flags = ReadU32(p + 20);
        c.iconMask0 = ReadU32(p + 24);
        c.iconMask1 = ReadU32(p + 28);
        const uint32_t nameOffset = ReadU32(p + 32);
        if (nameOffset == 0) {
            offsets[i] = -1;
        } else if (nameOffset < recordsEnd || nameOffset >= size) {
            out = CardSetRecords();
            return 0;
        } else {
            offsets[i] = int64_t(nameOffset - recordsEnd);
        }
    }
    BindNames(out, offsets);
    return 1;
}

std::vector<uint8_t> CardPackRecords(const std::vector<CARDDATA>& records)
{
    const size_t recordsEnd = records.size() * CARDDATA_FILE_SIZE;
    std::vector<uint8_t> block(recordsEnd);
    for (size_t i = 0; i < records.size(); i++) {
        const CARDDATA& c = records[i];
        uint8_t* p = block.data() + i * CARDDATA_FILE_SIZE;
        WriteU16(p + 0, c.cardNo);
        WriteU16(p + 2, c.category);
        WriteU16(p + 4, c.pictSet);
        WriteU16(p + 6, c.pictIx);
        p[8] = c.kind;
        p[9] = c.mental;
        p[10] = c.attack;
        p[11] = c.endurance;
        p[12] = c.cost;
        p[13] = c.factor;
        p[14] = c.faction;
        p[15] = c.drawBonus;
        WriteU16(p + 16, c.nameId);
        WriteU16(p + 18, c.reserved);
        WriteU32(p + 20, c.flags);
        WriteU32(p + 24, c.iconMask0);
        WriteU32(p + 28, c.iconMask1);
        uint32_t nameOffset = 0;
        if (c.name && c.name[0]) {
            nameOffset = uint32_t(block.size());
            block.insert(block.end(), c.name, c.name + strlen(c.name) + 1);
            p = block.data() + i * CARDDATA_FILE_SIZE;
        }
        WriteU32(p + 32, nameOffset);
    }
    return block;
}

// ---------------------------------------------------------------------------
// Card table
// ---------------------------------------------------------------------------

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
            offsets[i] = int64_t(set.names.size());
            set.names.insert(set.names.end(), name, name + strlen(name) + 1);
        }
        BindNames(set, offsets);
        g_CardTable.headers[s].wCardNum = uint16_t(set.records.size());
    }
    CardTableBuildIndex();
    return 1;
}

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
    for (size_t i = g_CardTable.firstIx[category]; i < index.size() && index[i]->category == category; i++)
        if (index[i]->cardNo == cardNo) return int64_t(i);
    return -1;
}

}  // namespace

const CARDDATA* GlobalFindCard(uint16_t cardNo, uint16_t category)
{
    const int64_t pos = FindCardPos(cardNo, category);
    return pos < 0 ? nullptr : g_CardTable.index[size_t(pos)];
}

uint32_t GlobalGetCardIx(uint16_t cardNo, uint16_t category)
{
    const int64_t pos = FindCardPos(cardNo, category);
    return pos < 0 ? 0 : uint32_t(pos);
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

DECKDATA* GlobalGetCurDeck() { return &g_UserData.deck[g_UserData.nCurDeck]; }

DECKDATA* GlobalGetDeck(int i) { return i >= 0 && i < USER_DECK_NUM ? &g_UserData.deck[i] : nullptr; }

void GlobalSetCurDeckIx(int i)
{
    if (i >= 0 && i < USER_DECK_NUM) g_UserData.nCurDeck = i;
}

int32_t GlobalGetCurDeckIx() { return g_UserData.nCurDeck; }

int GlobalSetMainDeckIx(int i)
{
    if (i < 0 || i >= USER_DECK_NUM || GlobalCheckDeck(&g_UserData.deck[i]) != DECKCHK_OK) return 0;
    g_UserData.nMainDeck = i;
    return 1;
}

int32_t GlobalGetMainDeckIx() { return g_UserData.nMainDeck; }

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
    if (!a->name[0] || !b->name[0]) return a == b;
    return strcmp(a->name, b->name) == 0;
}

}  // namespace

int GlobalCheckDeck(const DECKDATA* deck)
{
    int entries = 0;
    while (entries < DECK_ENTRY_NUM && deck->entry[entries].cardNo != 0) entries++;
    int total = 0;
    for (int i = 0; i < entries; i++) total += deck->entry[i].num;
    if (total > DECK_CARD_NUM) return DECKCHK_TOO_MANY;
    if (total < DECK_CARD_NUM) return DECKCHK_TOO_FEW;

    for (int i = 0; i < entries; i++) {
        const CARDDATA* card = CheckDeckFindCard(deck->entry[i]);
        if (!card) return DECKCHK_NO_CARD;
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
        if (g_UserData.byOwnCard[GlobalGetCardIx(card->cardNo, card->category)] == 0) return DECKCHK_NOT_OWNED;
    }
    return DECKCHK_OK;
}
