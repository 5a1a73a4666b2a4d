#include "deckEdit.h"

#include <algorithm>
#include <cstring>

#include "BcbDfmDesktop.h"
#include "deck_select.h"
#include "log.h"

std::vector<DECKENTRY> g_DeckEditTmpDeck;
std::vector<DECKENTRY> g_DeckEditViewDeck;
int32_t g_bDeckEditPoolShown = 0;
std::vector<uint8_t> g_DeckEditLastOwn;

// Bit b of the mask is the race of bit b of the cards' class icons: the
// first mask's bits 0 to 31, then the second's bits 0 to 12.
const DECKEDITRACEICON DeckEditRaceIconTbl[DECKEDIT_RACE_NUM + 1] = {
    {66, 0, 1ull << 0},   // student1
    {55, 0, 1ull << 1},   // student2
    {58, 0, 1ull << 2},   // athlete1
    {57, 0, 1ull << 3},   // athlete2
    {34, 0, 1ull << 4},   // devil1
    {33, 0, 1ull << 5},   // devil2
    {46, 0, 1ull << 6},   // creature1
    {36, 0, 1ull << 7},   // creature2
    {42, 0, 1ull << 8},   // talent1
    {41, 0, 1ull << 9},   // talent2
    {51, 0, 1ull << 10},  // scalar1
    {50, 0, 1ull << 11},  // scalar2
    {47, 0, 1ull << 12},  // graven1
    {45, 0, 1ull << 13},  // graven2
    {56, 0, 1ull << 14},  // vampire1
    {54, 0, 1ull << 15},  // vampire2
    {32, 0, 1ull << 16},  // cyborg1
    {31, 0, 1ull << 17},  // cyborg2
    {38, 0, 1ull << 18},  // dragoon1
    {37, 0, 1ull << 19},  // dragoon2
    {64, 0, 1ull << 20},  // mystic1
    {63, 0, 1ull << 21},  // mystic2
    {40, 0, 1ull << 22},  // monster1
    {39, 0, 1ull << 23},  // monster2
    {62, 0, 1ull << 24},  // warwolf1
    {61, 0, 1ull << 25},  // warwolf2
    {22, 0, 1ull << 26},  // worker1
    {65, 0, 1ull << 27},  // worker2
    {26, 0, 1ull << 28},  // wartiger1
    {25, 0, 1ull << 29},  // wartiger2
    {49, 0, 1ull << 30},  // gre1
    {48, 0, 1ull << 31},  // gre2
    {30, 0, 1ull << 32},  // medium1
    {29, 0, 1ull << 33},  // medium2
    {60, 0, 1ull << 34},  // scanner1
    {59, 0, 1ull << 35},  // scanner2
    {24, 0, 1ull << 36},  // warrior1
    {23, 0, 1ull << 37},  // warrior2
    {44, 0, 1ull << 38},  // tri1
    {43, 0, 1ull << 39},  // tri2
    {53, 0, 1ull << 40},  // android
    {35, 0, 1ull << 41},  // ghost
    {28, 0, 1ull << 42},  // mermaid
    {27, 0, 1ull << 43},  // machine
    {52, 0, 1ull << 44},  // andead
    {-1, 0, 0},
};

namespace {

const char kMsgDeckFull[] = "デッキ編集では99枚以上カードを\n入れることはできません";
const char kMsgNameLimit[] = "1つのデッキに同じ名前のカードを4枚以上入れることはできません。";

bool IsEntryOf(const DECKENTRY& e, const CARDDATA* card)
{
    return e.cardNo == card->cardNo && e.category == card->category;
}

bool HasEntryOf(const std::vector<DECKENTRY>& deck, const CARDDATA* card)
{
    return std::any_of(deck.begin(), deck.end(), [card](const DECKENTRY& e) { return IsEntryOf(e, card); });
}

uint64_t CardRaces(const CARDDATA* card) { return uint64_t(card->iconMask1) << 32 | card->iconMask0; }

// A byte missing from the snapshot counts as 0.
bool IsNewCard(uint32_t ix) { return ix >= g_DeckEditLastOwn.size() || g_DeckEditLastOwn[ix] == 0; }

// -1 when a goes first because its key is higher, 1 when b's is, 0 when they tie.
int HigherFirst(int64_t a, int64_t b) { return a > b ? -1 : a < b ? 1 : 0; }

}  // namespace

int DeckEditGetTotalCardNum()
{
    int total = 0;
    for (const DECKENTRY& e : g_DeckEditTmpDeck) total += e.num;
    return total;
}

int DeckEditGetCardNumInDeck(uint32_t ix)
{
    const CARDDATA* card = GlobalGetCardByIx(ix);
    if (!card) return 0;
    for (const DECKENTRY& e : g_DeckEditTmpDeck)
        if (IsEntryOf(e, card)) return e.num;
    return 0;
}

int DeckEditGetCardNumInDeckByCarName(const char* name)
{
    int n = 0;
    for (const DECKENTRY& e : g_DeckEditTmpDeck) {
        const CARDDATA* card = GlobalFindCard(e.cardNo, e.category);
        // Such a card shares no name; ending the count here would let a
        // fifth card of the name in when it stands before them.
        if (!card) {
            DebugPrintf("%s:%s\n", "DeckEditGetCardNumInDeckByCarName", "!pCard");
            continue;
        }
        if (strcmp(card->name, name) == 0) n += e.num;
    }
    return n;
}

int DeckEditGetOwnCardNum(int32_t ix)
{
    try {
        if (ix < 0 || ix >= int32_t(OWNCARD_TABLE_SIZE)) {
            DebugPrintf("%d\n", ix);
            ORV_THROW("range error");
        }
        return GlobalGetOwnCardTbl()[ix];
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditGetOwnCardNum", text);
        return -1;
    }
}

int DeckEditChangeDeckCard(uint32_t ix, int change)
{
    const CARDDATA* card = GlobalGetCardByIx(ix);
    if (!card) {
        DebugPrintf("%s:%s\n", "DeckEditChangeDeckCard", "!pCard");
        return DECKEDIT_CHANGE_NOTHING;
    }
    const int own = DeckEditGetOwnCardNum(int32_t(ix));
    auto entry = std::find_if(g_DeckEditTmpDeck.begin(), g_DeckEditTmpDeck.end(),
                              [card](const DECKENTRY& e) { return IsEntryOf(e, card); });
    if (entry == g_DeckEditTmpDeck.end()) {
        if (change < 0) return DECKEDIT_CHANGE_NOTHING;
        const int n = std::max(0, std::min({change, DECKEDIT_ENTRY_COPY_MAX, own}));
        g_DeckEditTmpDeck.push_back(DECKENTRY{card->cardNo, card->category, uint16_t(n)});
    } else {
        const int copies = entry->num;
        if (copies + change < 0) change = -copies;
        if (copies + change > DECKEDIT_ENTRY_COPY_MAX) change = DECKEDIT_ENTRY_COPY_MAX - copies;
        // The owned count bounds what is added only: an entry holding more
        // copies than are owned can still lose them.
        if (change > 0 && own < copies + change) {
            if (own < copies) return DECKEDIT_CHANGE_REFUSED;
            change = own - copies;
        }
        entry->num = uint16_t(copies + change);
    }
    g_DeckEditTmpDeck.erase(std::remove_if(g_DeckEditTmpDeck.begin(), g_DeckEditTmpDeck.end(),
                                           [](const DECKENTRY& e) { return e.num == 0; }),
                            g_DeckEditTmpDeck.end());
    return DECKEDIT_CHANGE_DONE;
}

const char* DeckEditAddDelCard(uint32_t ix, int change)
{
    if (change > 0) {
        if (DeckEditGetTotalCardNum() >= DECKEDIT_CARD_MAX) return kMsgDeckFull;
        const CARDDATA* card = GlobalGetCardByIx(ix);
        // A card without a name shares it with no other card, as in GlobalCheckDeck.
        const int sameName = !card ? 0 : card->name[0] ? DeckEditGetCardNumInDeckByCarName(card->name)
                                                        : DeckEditGetCardNumInDeck(ix);
        if (sameName >= DECK_NAME_LIMIT) return kMsgNameLimit;
    }
    DeckEditChangeDeckCard(ix, change);
    return nullptr;
}

void DeckEditTakeSnapshot()
{
    g_DeckEditViewDeck = g_DeckEditTmpDeck;
    g_bDeckEditPoolShown = 0;
}

int DeckEditIsCardInSnapshot(uint32_t ix)
{
    const CARDDATA* card = GlobalGetCardByIx(ix);
    return card && HasEntryOf(g_DeckEditViewDeck, card) ? 1 : 0;
}

void DeckEditCopyCurDeckToTmpDeck()
{
    g_DeckEditTmpDeck.clear();
    const DECKDATA* deck = GlobalGetCurDeck();
    for (int i = 0; i < DECKEDIT_CARD_MAX && deck->entry[i].cardNo != 0; i++) g_DeckEditTmpDeck.push_back(deck->entry[i]);
}

void DeckEditCountInfNum(int nums[DECKEDIT_NUM_NUM])
{
    std::fill(nums, nums + DECKEDIT_NUM_NUM, 0);
    for (const DECKENTRY& e : g_DeckEditTmpDeck) {
        const CARDDATA* card = GlobalFindCard(e.cardNo, e.category);
        if (!card) continue;
        // The card table lets a faction above 4 through; it has no counter.
        if (card->faction >= DECKEDIT_FACTION_NUM) {
            DebugPrintf("id:%d, influence:%d\n", e.cardNo, card->faction);
            continue;
        }
        if (card->kind == CARD_KIND_CHARACTER) {
            nums[3 * card->faction] += e.num;
            nums[DECKEDIT_NUM_TOTALC] += e.num;
        } else if (card->kind == CARD_KIND_BREAK) {
            nums[3 * card->faction + 1] += e.num;
            nums[DECKEDIT_NUM_TOTALB] += e.num;
        }
    }
    for (int f = 0; f < DECKEDIT_FACTION_NUM; f++) {
        nums[3 * f + 2] = nums[3 * f] + nums[3 * f + 1];
        nums[DECKEDIT_NUM_TOTAL] += nums[3 * f + 2];
    }
}

int DeckEditCopyTmpDeckToUserData()
{
    try {
        if (g_DeckEditTmpDeck.size() >= size_t(DECK_ENTRY_NUM)) return 0;
        DECKDATA image;
        std::copy(g_DeckEditTmpDeck.begin(), g_DeckEditTmpDeck.end(), image.entry);
        if (GlobalGetCurDeckIx() == GlobalGetMainDeckIx()) {
            // What the all-cards counter shows, not the sum of the entries:
            // cards the counters leave out do not make up the 40.
            int nums[DECKEDIT_NUM_NUM];
            DeckEditCountInfNum(nums);
            if (nums[DECKEDIT_NUM_TOTAL] != DECK_CARD_NUM) return 0;
            if (GlobalCheckDeck(&image) != DECKCHK_OK) ORV_THROW("not ok");
        }
        DECKDATA* deck = GlobalGetCurDeck();
        memcpy(image.szName, deck->szName, DECK_NAME_SIZE);
        image.szName[DECK_NAME_SIZE - 1] = '\0';
        *deck = image;
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditCopyTmpDeckToUserData", text);
        return 0;
    }
}

uint64_t DeckEditGetMaskById(int32_t id)
{
    for (const DECKEDITRACEICON* row = DeckEditRaceIconTbl; row->dwId != -1; row++)
        if (row->dwId == id) return row->qwMask;
    return 0;
}

uint64_t DeckEditGetRaceMask(const std::vector<uint32_t>& raceIds)
{
    uint64_t mask = 0;
    for (const uint32_t id : raceIds) mask |= DeckEditGetMaskById(int32_t(id));
    return mask;
}

int64_t DeckEditGetScoreByIcon(const CARDDATA* card, const std::vector<uint32_t>& raceIds)
{
    const int n = std::min(int(raceIds.size()), DECKEDIT_RACE_MAX);
    const uint64_t base = uint64_t(1) << (2 * n);
    const uint64_t races = CardRaces(card);
    int64_t score = 0;
    for (int i = 0; i < n; i++) {
        const uint64_t mask = DeckEditGetMaskById(int32_t(raceIds[size_t(i)]));
        if (!mask) {
            DebugPrintf("dwId:%d\n", int(raceIds[size_t(i)]));
            DebugPrintf("%s:%s\n", "DeckEditGetScoreByIcon", "!mask");
            return score;
        }
        if (!(races & mask)) continue;
        uint64_t weight = base >> (2 * i);
        if (races != mask) weight >>= 1;
        score += int64_t(weight);
    }
    return score;
}

int DeckEditCardShown(uint32_t ix, const DECKEDITFILTER& filter)
{
    const CARDDATA* card = GlobalGetCardByIx(ix);
    if (!card) {
        DebugPrintf("%d\n", int(ix));
        return 0;
    }
    if (filter.bChecked[DECKEDIT_CHK_DECKLIST] && !DeckEditIsCardInSnapshot(ix)) return 0;
    // The card table lets a faction above 4 through: the card is left out
    // rather than stopping the whole grid.
    if (card->faction >= DECKEDIT_FACTION_NUM) {
        DebugPrintf("id:%d, influence:%d\n", int(ix), card->faction);
        return 0;
    }
    if (!filter.bChecked[DECKEDIT_CHK_E + card->faction]) return 0;
    if (filter.bChecked[DECKEDIT_CHK_C] && card->kind == CARD_KIND_BREAK) return 0;
    if (filter.bChecked[DECKEDIT_CHK_B] && card->kind == CARD_KIND_CHARACTER) return 0;
    if (!filter.bChecked[DECKEDIT_CHK_I] || filter.vRaceIds.empty()) return 1;
    const uint64_t races = CardRaces(card), chosen = DeckEditGetRaceMask(filter.vRaceIds);
    if (!filter.bRaceMatch || filter.vRaceIds.size() == 1) return (races & chosen) ? 1 : 0;
    return races == chosen ? 1 : 0;
}

bool DeckEditCardBefore(uint32_t a, uint32_t b, const DECKEDITFILTER& filter)
{
    const CARDDATA* ca = GlobalGetCardByIx(a);
    const CARDDATA* cb = GlobalGetCardByIx(b);
    if (!ca || !cb) return a < b;
    const bool* on = filter.bChecked;
    int order = 0;
    if (on[DECKEDIT_CHK_I])
        order = HigherFirst(DeckEditGetScoreByIcon(ca, filter.vRaceIds), DeckEditGetScoreByIcon(cb, filter.vRaceIds));
    if (!order && on[DECKEDIT_CHK_NEW]) order = HigherFirst(IsNewCard(a), IsNewCard(b));
    if (!order && on[DECKEDIT_CHK_N]) order = HigherFirst(ca->nameId != 0, cb->nameId != 0);
    if (!order && on[DECKEDIT_CHK_NON]) order = HigherFirst(ca->nameId == 0, cb->nameId == 0);
    if (!order && on[DECKEDIT_CHK_MB]) order = HigherFirst(ca->mental, cb->mental);
    if (!order && on[DECKEDIT_CHK_MS]) order = HigherFirst(cb->mental, ca->mental);
    if (!order && on[DECKEDIT_CHK_ATTACKB]) order = HigherFirst(ca->attack, cb->attack);
    if (!order && on[DECKEDIT_CHK_ATTACKS]) order = HigherFirst(cb->attack, ca->attack);
    if (!order && on[DECKEDIT_CHK_DB]) order = HigherFirst(ca->endurance, cb->endurance);
    if (!order && on[DECKEDIT_CHK_DS]) order = HigherFirst(cb->endurance, ca->endurance);
    if (order) return order < 0;
    if (ca->category != cb->category) return ca->category < cb->category;
    return ca->cardNo < cb->cardNo;
}

int DeckEditEnumPrefixObj(const char* prefix, std::vector<CBcbWin*>& list, int formId)
{
    try {
        CBcbWin* obj = g_pDesktop ? g_pDesktop->GetObjByID(formId) : nullptr;
        if (!obj || !obj->AsForm()) ORV_THROW("!pForm");
        CBcbWin* first = obj->Child();
        if (!first) ORV_THROW("!pBcbWin");
        if (!first->EnumObjByCB(EnumPrefixObjOnFormCB, const_cast<char*>(prefix), &list)) ORV_THROW("enum was fail");
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

void DeckEditCreateTask()
{
    g_Log.Write("DeckEditCreateTask: not built yet, back to deck choice\n");
    DeckSelectCreateTask();
}
