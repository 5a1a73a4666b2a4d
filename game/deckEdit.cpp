/*
 * Runs the deck-editing screen as a task: edits go into a working copy of the current deck and
 * reach the user's deck through DeckEditCopyTmpDeckToUserData. The init callback loads two forms,
 * collects their counters, buttons and cell panels into vectors whose order is their index, and
 * hooks the callbacks that filter, sort and draw the grid. The exec callback steps through
 * fade-in, editing and fade-out, while form messages change the working deck, the filters or the
 * step. The filter is read from the buttons on demand, so a change there needs just an invalidate.
 * Failures are thrown as text and logged by the catching entry point.
 */
#include "deckEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "BcbDfmDesktop.h"
#include "BcbDfmItemList.h"
#include "BcbDfmScrollBar.h"
#include "EvScript.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "cardAsyncLoad.h"
#include "deck_select.h"
#include "log.h"
#include "objIdTable.h"
#include "taskList.h"
#include "texture.h"

// The working deck. DeckEditChangeDeckCard merges the copies of a card into one entry and drops an
// entry that reaches 0; the user's deck stays as it was until this is copied back.
std::vector<DECKENTRY> g_DeckEditTmpDeck;
// The working deck as it stood at the last DeckEditTakeSnapshot. The deck view filters against
// this and not against the live deck, so a card whose last copy was just removed keeps its place
// in the grid and can be clicked back in.
std::vector<DECKENTRY> g_DeckEditViewDeck;
// Set when the card pool is chosen and cleared by a new snapshot, which lets DeckEditMsgMainCB
// tell a return from the pool from a second press on the deck view.
int32_t g_bDeckEditPoolShown = 0;
// Owned counts by card index, as loaded when the screen starts. An owned card that has 0 here is
// drawn with the new mark.
std::vector<uint8_t> g_DeckEditLastOwn;
// Indexed by the layout that DeckEditCountInfNum fills, so the push order in DeckEditInitNumInf
// and that layout must change together.
std::vector<CBcbGrNum*> g_DeckEditNums;
// One element per grid cell, row by row, so that the cell number handed to DeckEditDrawCardCB is
// the index.
std::vector<DECKEDITCELL> g_DeckEditCells;
// Indexed by the DECKEDIT_CHK_ constants; this holds because DeckEditInitFilterBtn pushes the
// buttons in a fixed order.
std::vector<CBcbGrSButton*> g_DeckEditChkBtns;
std::vector<CBcbGrSButton*> g_DeckEditRaceBtns;
uint64_t g_DeckEditRaceMask = 0;
// Becomes 1 once the pointer has been over the race pop-up and goes back to 0 when the race switch
// is used. While it is 0, a pointer elsewhere does not close the pop-up.
int32_t g_bDeckEditIconEntered = 0;
// Owned by this screen: created in DeckEditInitCB, deleted and nulled in DeckEditReleaseCB. It is
// null outside that span, so its users test it first.
CCardAsyncLoad* g_pDeckEditLoader = nullptr;
// While this is 1, DeckEditInvalidateCardList does nothing. Code that sets a run of checks raises
// it, lowers it again and then invalidates once.
int32_t g_bDeckEditNoInvalidate = 0;
SPRITEDRAW g_DeckEditBigCard = {};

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

// Number and category together identify a card; matching the number alone could mix up cards of
// two categories.
bool IsEntryOf(const DECKENTRY& e, const CARDDATA* card)
{
    return e.cardNo == card->cardNo && e.category == card->category;
}

bool HasEntryOf(const std::vector<DECKENTRY>& deck, const CARDDATA* card)
{
    return std::any_of(deck.begin(), deck.end(), [card](const DECKENTRY& e) { return IsEntryOf(e, card); });
}

// Joins the two icon masks into the bit order of DeckEditRaceIconTbl: bit 12 of iconMask1 becomes
// bit 44, the last row's race. The cast has to come before the shift, since a 32-bit value cannot
// be shifted by 32.
uint64_t CardRaces(const CARDDATA* card) { return uint64_t(card->iconMask1) << 32 | card->iconMask0; }

// A byte missing from the snapshot counts as 0.
bool IsNewCard(uint32_t ix) { return ix >= g_DeckEditLastOwn.size() || g_DeckEditLastOwn[ix] == 0; }

// -1 when a goes first because its key is higher, 1 when b's is, 0 when they tie.
int HigherFirst(int64_t a, int64_t b) { return a > b ? -1 : a < b ? 1 : 0; }

}  // namespace

// Adds up copies, including those of entries the card table does not know. The counters leave such
// entries out, so this sum can be higher than the all-cards counter.
int DeckEditGetTotalCardNum()
{
    int total = 0;
    for (const DECKENTRY& e : g_DeckEditTmpDeck) total += e.num;
    return total;
}

// Looks the card up by index but compares number and category, because deck entries do not store
// the index. An unknown index and a card outside the deck both give 0.
int DeckEditGetCardNumInDeck(uint32_t ix)
{
    const CARDDATA* card = GlobalGetCardByIx(ix);
    if (!card) return 0;
    for (const DECKENTRY& e : g_DeckEditTmpDeck)
        if (IsEntryOf(e, card)) return e.num;
    return 0;
}

// The name limit spans different cards that carry the same name, so this sums over entries: 2
// copies of one card and 1 of a namesake give 3.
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

// Answers -1 for an index outside the table, which keeps it apart from 0 for a card that is not
// owned. Callers have to allow for it: DeckEditChangeDeckCard clamps it to 0 and
// DeckEditDrawCardCB draws nothing for either.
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

// Applies as much of the change as the copy limit and the owned count permit, then refreshes the
// counters. An unknown card, or a removal of one that is not in the deck, answers
// DECKEDIT_CHANGE_NOTHING; a change cut down to 0 still answers DECKEDIT_CHANGE_DONE. The deck
// size and the name limit are not tested here but in DeckEditAddDelCard.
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
        // With a change of 2 and 1 copy owned, n is 1. The outer max turns an owned count of -1
        // into 0, which would otherwise become 65535 in the unsigned field; an entry pushed with 0
        // copies is erased further down.
        const int n = std::max(0, std::min({change, DECKEDIT_ENTRY_COPY_MAX, own}));
        g_DeckEditTmpDeck.push_back(DECKENTRY{card->cardNo, card->category, uint16_t(n)});
    } else {
        const int copies = entry->num;
        // Taking 3 from an entry of 2 is cut to -2, so the entry empties and the unsigned count
        // cannot wrap.
        if (copies + change < 0) change = -copies;
        if (copies + change > DECKEDIT_ENTRY_COPY_MAX) change = DECKEDIT_ENTRY_COPY_MAX - copies;
        // The owned count bounds what is added only: an entry holding more
        // copies than are owned can still lose them.
        if (change > 0 && own < copies + change) {
            // With 2 owned and 3 in the deck, adding 1 is refused. With 3 owned and 2 in the deck,
            // adding 2 is cut to 1, and with both at 3 the change becomes 0.
            if (own < copies) return DECKEDIT_CHANGE_REFUSED;
            change = own - copies;
        }
        entry->num = uint16_t(copies + change);
    }
    // An entry left with 0 copies would still use up a deck slot, and HasEntryOf would report its
    // card as present.
    g_DeckEditTmpDeck.erase(std::remove_if(g_DeckEditTmpDeck.begin(), g_DeckEditTmpDeck.end(),
                                           [](const DECKENTRY& e) { return e.num == 0; }),
                            g_DeckEditTmpDeck.end());
    // DeckEditCopyTmpDeckToUserData reads the total back from the counter, so the counters must
    // follow each change of the deck.
    DeckEditSetInfNum();
    return DECKEDIT_CHANGE_DONE;
}

// The route a click takes into the deck. Additions are checked against the deck size and the name
// limit first and a refusal is shown and returned; removals skip both checks, so an overfull deck
// can still be reduced. Null means that no such refusal was made, not that a copy moved: the owned
// count may still have stopped it.
const char* DeckEditAddDelCard(uint32_t ix, int change)
{
    if (change > 0) {
        const CARDDATA* card = GlobalGetCardByIx(ix);
        // A card without a name shares it with no other card, as in GlobalCheckDeck.
        const int sameName = !card ? 0 : card->name[0] ? DeckEditGetCardNumInDeckByCarName(card->name)
                                                        : DeckEditGetCardNumInDeck(ix);
        // Both limits look at the counts before the change, which fits callers that add one copy
        // at a time, as DeckEditGridClick does. A full deck is reported ahead of the name limit
        // when both apply.
        const char* refusal = DeckEditGetTotalCardNum() >= DECKEDIT_CARD_MAX ? kMsgDeckFull
                              : sameName >= DECK_NAME_LIMIT                  ? kMsgNameLimit
                                                                             : nullptr;
        if (refusal) {
            BcbMessageBox(refusal, BCBMSGBOX_ATTENTION, nullptr);
            return refusal;
        }
    }
    DeckEditChangeDeckCard(ix, change);
    return nullptr;
}

// Besides copying the deck this clears the pool flag, so the next snapshot from the deck-view
// button waits until the pool has been shown again.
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

// Discards what the working deck held and refills it from the stored deck. An entry with card
// number 0 ends a stored deck, so nothing behind it is read.
void DeckEditCopyCurDeckToTmpDeck()
{
    g_DeckEditTmpDeck.clear();
    const DECKDATA* deck = GlobalGetCurDeck();
    for (int i = 0; i < DECKEDIT_CARD_MAX && deck->entry[i].cardNo != 0; i++) g_DeckEditTmpDeck.push_back(deck->entry[i]);
}

// Gives each faction three slots in a row: characters, breaks and their sum. For faction 2, 3
// character copies and 1 break copy give nums[6] = 3, nums[7] = 1 and nums[8] = 4. Cards unknown
// to the table and cards of another kind are counted nowhere, so the all-cards total is the sum of
// characters and breaks.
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
        // The faction sums are made after the walk, when both of their parts are complete, and the
        // grand total is built from them.
        nums[3 * f + 2] = nums[3 * f] + nums[3 * f + 1];
        nums[DECKEDIT_NUM_TOTAL] += nums[3 * f + 2];
    }
}

namespace {

// What the all-cards counter shows; the count it would show when the form
// lacks it.
int DeckEditShownTotal()
{
    if (g_DeckEditNums.size() > size_t(DECKEDIT_NUM_TOTAL)) return g_DeckEditNums[DECKEDIT_NUM_TOTAL]->GetDspNum();
    int nums[DECKEDIT_NUM_NUM];
    DeckEditCountInfNum(nums);
    return nums[DECKEDIT_NUM_TOTAL];
}

}  // namespace

// Builds the complete record in a local image and assigns it last, so a refusal at any check
// leaves the stored deck as it was. It answers 1 when the deck was stored and 0 otherwise. This
// changes the deck in memory; writing it out is the job of SaveUserCardDeckData, called from
// DeckEditSave.
int DeckEditCopyTmpDeckToUserData()
{
    try {
        // Refusing an equal size as well keeps the copy below inside the array with at least one
        // slot to spare.
        if (g_DeckEditTmpDeck.size() >= size_t(DECK_ENTRY_NUM)) return 0;
        DECKDATA image;
        std::copy(g_DeckEditTmpDeck.begin(), g_DeckEditTmpDeck.end(), image.entry);
        // The 40-card rule and GlobalCheckDeck apply to the main deck alone; another deck is
        // stored with whatever number of cards it has.
        if (GlobalGetCurDeckIx() == GlobalGetMainDeckIx()) {
            // What the all-cards counter shows, not the sum of the entries:
            // cards the counters leave out do not make up the 40.
            if (DeckEditShownTotal() != DECK_CARD_NUM) return 0;
            if (GlobalCheckDeck(&image) != DECKCHK_OK) ORV_THROW("not ok");
        }
        DECKDATA* deck = GlobalGetCurDeck();
        // The working deck carries no name, so the stored one is brought over before the
        // assignment replaces the whole record. The terminator written next ends a name that fills
        // its field.
        memcpy(image.szName, deck->szName, DECK_NAME_SIZE);
        image.szName[DECK_NAME_SIZE - 1] = '\0';
        *deck = image;
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditCopyTmpDeckToUserData", text);
        return 0;
    }
}

// Walks the table up to its -1 row. The answer 0 doubles as the test for an id that is no race,
// which DeckEditSetIconMaskByChkBtn and DeckEditGetScoreByIcon rely on.
uint64_t DeckEditGetMaskById(int32_t id)
{
    for (const DECKEDITRACEICON* row = DeckEditRaceIconTbl; row->dwId != -1; row++)
        if (row->dwId == id) return row->qwMask;
    return 0;
}

// Joins the masks of the chosen races. Ids the table does not know add nothing, and an empty
// choice gives 0.
uint64_t DeckEditGetRaceMask(const std::vector<uint32_t>& raceIds)
{
    uint64_t mask = 0;
    for (const uint32_t id : raceIds) mask |= DeckEditGetMaskById(int32_t(id));
    return mask;
}

// Ranks a card by the chosen races in the order they were chosen. With two chosen the base is 16:
// the first race is worth 16 to a card of that race alone and 8 to one with further races, the
// second 4 or 2. A card with both scores 8 + 2 = 10, below a pure first-race card and above a pure
// second-race card with 4.
int64_t DeckEditGetScoreByIcon(const CARDDATA* card, const std::vector<uint32_t>& raceIds)
{
    // The limit keeps the shift below within 64 bits, as each chosen race takes two of them. Races
    // past the limit do not affect the score.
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
        // Halving keeps mixed cards behind pure ones of the same race, yet ahead of cards that
        // only match a later choice: 8 is still more than 4.
        if (races != mask) weight >>= 1;
        score += int64_t(weight);
    }
    return score;
}

// A card has to pass the tests in turn: snapshot, faction, kind, race. The race test comes last
// because it has two early ways out. A card that fails gives 0, as does an index without a card.
int DeckEditCardShown(uint32_t ix, const DECKEDITFILTER& filter)
{
    const CARDDATA* card = GlobalGetCardByIx(ix);
    if (!card) {
        DebugPrintf("%d\n", int(ix));
        return 0;
    }
    // The snapshot is consulted here, so adding or removing copies does not change which cards the
    // deck view holds until a new one is taken.
    if (filter.bChecked[DECKEDIT_CHK_DECKLIST] && !DeckEditIsCardInSnapshot(ix)) return 0;
    // The card table lets a faction above 4 through: the card is left out
    // rather than stopping the whole grid.
    if (card->faction >= DECKEDIT_FACTION_NUM) {
        DebugPrintf("id:%d, influence:%d\n", int(ix), card->faction);
        return 0;
    }
    if (!filter.bChecked[DECKEDIT_CHK_E + card->faction]) return 0;
    // The character switch hides breaks and the break switch hides characters. A card of a further
    // kind passes both.
    if (filter.bChecked[DECKEDIT_CHK_C] && card->kind == CARD_KIND_BREAK) return 0;
    if (filter.bChecked[DECKEDIT_CHK_B] && card->kind == CARD_KIND_CHARACTER) return 0;
    // With the race switch on but no race chosen yet, the filter stays open; otherwise the grid
    // would empty as soon as the pop-up opened.
    if (!filter.bChecked[DECKEDIT_CHK_I] || filter.vRaceIds.empty()) return 1;
    const uint64_t races = CardRaces(card), chosen = DeckEditGetRaceMask(filter.vRaceIds);
    // In the loose mode one shared race is enough; in match mode the card's races must equal the
    // choice. With student1 (bit 0) and athlete1 (bit 2) chosen the mask is 5: a card with mask 4
    // passes the loose test and fails the exact one. A single choice uses the loose test even in
    // match mode.
    if (!filter.bRaceMatch || filter.vRaceIds.size() == 1) return (races & chosen) ? 1 : 0;
    return races == chosen ? 1 : 0;
}

// Compares by each switched-on key in a fixed sequence, where a later key counts only if the
// earlier ones tie. Category and card number settle what is left, so the order of two different
// cards does not depend on where they stood before.
bool DeckEditCardBefore(uint32_t a, uint32_t b, const DECKEDITFILTER& filter)
{
    const CARDDATA* ca = GlobalGetCardByIx(a);
    const CARDDATA* cb = GlobalGetCardByIx(b);
    if (!ca || !cb) return a < b;
    const bool* on = filter.bChecked;
    int order = 0;
    // The race score leads the sequence, so with races chosen the other keys sort within groups of
    // equal score.
    if (on[DECKEDIT_CHK_I])
        order = HigherFirst(DeckEditGetScoreByIcon(ca, filter.vRaceIds), DeckEditGetScoreByIcon(cb, filter.vRaceIds));
    // The booleans become 1 and 0 here, so cards with the new mark come first.
    if (!order && on[DECKEDIT_CHK_NEW]) order = HigherFirst(IsNewCard(a), IsNewCard(b));
    if (!order && on[DECKEDIT_CHK_N]) order = HigherFirst(ca->nameId != 0, cb->nameId != 0);
    if (!order && on[DECKEDIT_CHK_NON]) order = HigherFirst(ca->nameId == 0, cb->nameId == 0);
    if (!order && on[DECKEDIT_CHK_MB]) order = HigherFirst(ca->mental, cb->mental);
    // Swapping the two arguments turns the same helper into lowest first. With both mental
    // switches on this line has no effect, since it is reached with a tie on that same value.
    if (!order && on[DECKEDIT_CHK_MS]) order = HigherFirst(cb->mental, ca->mental);
    if (!order && on[DECKEDIT_CHK_ATTACKB]) order = HigherFirst(ca->attack, cb->attack);
    if (!order && on[DECKEDIT_CHK_ATTACKS]) order = HigherFirst(cb->attack, ca->attack);
    if (!order && on[DECKEDIT_CHK_DB]) order = HigherFirst(ca->endurance, cb->endurance);
    if (!order && on[DECKEDIT_CHK_DS]) order = HigherFirst(cb->endurance, ca->endurance);
    if (order) return order < 0;
    if (ca->category != cb->category) return ca->category < cb->category;
    return ca->cardNo < cb->cardNo;
}

// ---------------------------------------------------------------------------
// Counters
// ---------------------------------------------------------------------------

namespace {

// Appends to out the objects of the list, as T, whose name on the form is the
// name; found tells whether any was, also when a null entry or an object of
// another class ends the walk with its failure.
template <class T>
void DeckEditPushNamed(const BCBWINLIST& list, const char* name, std::vector<T*>& out, const char* castFail,
                       bool& found)
{
    // Matches are appended in list order and stay in the vector even if a later object ends the
    // walk with a throw.
    for (size_t i = 0; i < list.size(); i++) {
        if (!list[i]) {
            DebugPrintf("i:%d\n", int(i));
            ORV_THROW("!vList[i]");
        }
        auto* obj = dynamic_cast<T*>(list[i]);
        if (!obj) {
            DebugPrintf("%s\n", list[i]->GetFullName());
            ORV_THROW(castFail);
        }
        char own[CBCWIN_NAME_SIZE * 4];
        if (!obj->GetNameRemoveFormName(own, sizeof own)) ORV_THROW("!GetName");
        if (strcmp(own, name) != 0) continue;
        out.push_back(obj);
        found = true;
    }
}

}  // namespace

// Answers 1 as soon as a counter of that name was collected, even if the walk failed afterwards;
// the failure is then just logged.
int DeckEditPushNumObj(const BCBWINLIST& list, const char* name)
{
    bool found = false;
    try {
        DeckEditPushNamed(list, name, g_DeckEditNums, "!pNum", found);
        if (!found) DebugPrintf("%s not found\n", name);
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditPushNumObj", text);
    }
    return found ? 1 : 0;
}

// The push order is the index. Per faction it goes character, break, sum, so with one object per
// name number_BW lands at 3 * 2 + 1 = 7, where DeckEditCountInfNum counts breaks of faction 2. A
// missing counter would shift those behind it, so the set-up stops there.
int DeckEditInitNumInf()
{
    try {
        BCBWINLIST list;
        if (!DeckEditEnumPrefixObj("number_", list, DECKEDIT_ID_FORM)) ORV_THROW("");
        for (const char* letter : {"E", "A", "W", "D", "K"}) {
            if (!DeckEditPushNumObj(list, (std::string("number_C") + letter).c_str())) ORV_THROW("character card");
            if (!DeckEditPushNumObj(list, (std::string("number_B") + letter).c_str())) ORV_THROW("break card");
            if (!DeckEditPushNumObj(list, (std::string("number_T") + letter).c_str())) ORV_THROW("total");
        }
        if (!DeckEditPushNumObj(list, "number_totalc")) ORV_THROW("total chara");
        if (!DeckEditPushNumObj(list, "number_totalb")) ORV_THROW("total break");
        if (!DeckEditPushNumObj(list, "number_total")) ORV_THROW("total all");
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditInitNumInf", text);
        return 0;
    }
}

// Writes as many counters as have been collected, bounded by both sizes, so a call with the vector
// empty or partly filled does no harm to the array.
int DeckEditSetInfNum()
{
    int nums[DECKEDIT_NUM_NUM];
    DeckEditCountInfNum(nums);
    for (size_t i = 0; i < g_DeckEditNums.size() && i < size_t(DECKEDIT_NUM_NUM); i++)
        g_DeckEditNums[i]->SetDspNum(nums[i]);
    return 1;
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

namespace {

const char kMsgMainNot40Discard[] = "メインデッキは40枚でなくては\nなりません。編集内容を破棄\nしますか？";
const char kMsgOtherNot40[] =
    "カード枚数が４０枚ではありません。現在のデッキではゲームをプレイできませんが、よろしいですか？";
const char kMsgSaved[] = "セーブしました";
const char kMsgSaveFailed[] = "セーブに失敗しました";
const char kMsgMainNot40[] = "メインデッキは40枚でなくては\nなりません。";

// A null from here passes through the casts of DeckEditList and DeckEditButton as null, so one
// test after those covers a missing desktop, a missing object and one of another class.
CBcbWin* DeckEditObj(int id) { return g_pDesktop ? g_pDesktop->GetObjByID(id) : nullptr; }

CBcbItemList* DeckEditList(int id) { return dynamic_cast<CBcbItemList*>(DeckEditObj(id)); }

CBcbGrSButton* DeckEditButton(int id) { return dynamic_cast<CBcbGrSButton*>(DeckEditObj(id)); }

// The screen's step, or -1 without the task.
int DeckEditStep()
{
    TASKNODE* node = TaskScan(DECKEDIT_TASK_ID);
    return node ? node->desc.progno : -1;
}

// Takes the step through the task list, because message callbacks get no task pointer. Without the
// task the request is dropped.
void DeckEditSetStep(int step)
{
    if (TASKNODE* node = TaskScan(DECKEDIT_TASK_ID)) node->desc.progno = uint16_t(step);
}

// Chooses the way out by card count. With 40 cards the deck is stored and the screen left; should
// storing fail, the player is asked whether to discard the edits. Another count asks as well: for
// the main deck yes discards, for other decks yes stores the deck as it is. The step changes in
// the callbacks, so editing goes on until the question is answered.
void DeckEditEnd()
{
    if (DeckEditGetTotalCardNum() == DECK_CARD_NUM) {
        if (DeckEditCopyTmpDeckToUserData())
            DeckEditSetStep(DECKEDIT_STEP_LEAVE);
        else
            BcbMessageBox(kMsgMainNot40Discard, BCBMSGBOX_YESNO, DeckEditMsgYesNoDestroyEditCB);
    } else if (GlobalGetCurDeckIx() == GlobalGetMainDeckIx()) {
        BcbMessageBox(kMsgMainNot40Discard, BCBMSGBOX_YESNO, DeckEditMsgYesNoDestroyEditCB);
    } else {
        BcbMessageBox(kMsgOtherNot40, BCBMSGBOX_YESNO, DeckEditMsgYesNoEndEditNot40CB);
    }
}

// Stores the working deck first and writes the save data second; a deck that was refused never
// reaches the write.
void DeckEditSave()
{
    if (!DeckEditCopyTmpDeckToUserData()) {
        BcbMessageBox(kMsgMainNot40, BCBMSGBOX_ATTENTION, nullptr);
        return;
    }
    BcbMessageBox(SaveUserCardDeckData() ? kMsgSaved : kMsgSaveFailed, BCBMSGBOX_ATTENTION, nullptr);
}

// A click on the grid adds (left) or removes (right) a copy of the clicked card.
void DeckEditGridClick(CBcbWin* sender, int code)
{
    auto* grid = dynamic_cast<CBcbItemList*>(sender);
    if (!grid) ORV_THROW("!pList");
    if (code == BCBMSG_ITEM_LCLICK) {
        DebugPrintf("lb %d is select\n", grid->m_iClickID);
        DeckEditAddDelCard(uint32_t(grid->m_iClickID), 1);
    } else if (code == BCBMSG_ITEM_RCLICK) {
        DebugPrintf("rb %d is select\n", grid->m_iClickID);
        DeckEditAddDelCard(uint32_t(grid->m_iClickID), -1);
    }
}

// Shows or hides the pop-up with the switch and has the grid filtered again. Clearing the entered
// flag gives the pointer time to travel from the switch to the pop-up before leaving it counts.
void DeckEditRaceSwitch(CBcbWin* sender)
{
    auto* button = dynamic_cast<CBcbGrSButton*>(sender);
    if (!button) {
        DebugPrintf("%s\n", sender->GetFullName());
        ORV_THROW("\n cast to sbutton was fail");
    }
    CBcbWin* form = DeckEditObj(DECKEDIT_ID_ICON_FORM);
    if (!form) ORV_THROW("can't get form");
    form->Show(button->IsChecked() != 0);
    DeckEditInvalidateCardList();
    g_bDeckEditIconEntered = 0;
}

void DeckEditClearRaces()
{
    // Unchecking a button can come back through DeckEditMsgIconCB with an invalidate of its own.
    // The flag swallows those, and it must be down again before the single request that follows.
    g_bDeckEditNoInvalidate = 1;
    for (CBcbGrSButton* button : g_DeckEditRaceBtns) button->SetCheck(false);
    g_bDeckEditNoInvalidate = 0;
    DeckEditInvalidateCardList();
}

// A click on a chosen race's icon unchecks that race.
void DeckEditIconListClick(CBcbWin* sender, int code)
{
    if (code != BCBMSG_ITEM_LCLICK) return;
    auto* list = dynamic_cast<CBcbItemList*>(sender);
    if (!list) {
        DebugPrintf("%s\n", sender->GetFullName());
        ORV_THROW("\n !pList");
    }
    if (list->m_iClickID == -1) return;
    // The entry's id is the id of its race button, as set in DeckEditAddToIconList. Just the
    // button is unchecked here; taking the entry off the list belongs to
    // DeckEditSetIconMaskByChkBtn.
    CBcbGrSButton* button = DeckEditButton(list->m_iClickID);
    if (!button) ORV_THROW("!pBtn");
    button->SetCheck(false);
}

// The large picture follows the card under the pointer; away from the grid it clears.
void DeckEditBigCardRule(int hit)
{
    if (!g_pDeckEditLoader) return;
    if (hit == DECKEDIT_ID_GRID) {
        CBcbItemList* grid = DeckEditList(DECKEDIT_ID_GRID);
        if (!grid) ORV_THROW("!pList");
        const int id = grid->GetMouseRideID();
        // Comparing with the loader's current index makes one request per change of card instead
        // of one per frame.
        if (id != g_pDeckEditLoader->m_iCurIx) DeckEditRequestBigCard(id);
    } else if (g_pDeckEditLoader->m_iCurIx != -1) {
        DeckEditRequestBigCard(-1);
    }
}

// The race pop-up opens with the race switch and stays until the pointer has
// been over it and left it; leaving it with no race chosen also switches the
// race filter off. With races chosen it opens again over the big-card panel.
void DeckEditIconPopUpRule(int hit)
{
    CBcbWin* obj = DeckEditObj(hit);
    if (!obj) {
        DebugPrintf("%s:%s\n", "DeckEditExec", "!pBcbWin");
        return;
    }
    CBcbGrSButton* raceSwitch = DeckEditButton(DECKEDIT_ID_CHECKI);
    if (!raceSwitch) ORV_THROW("!pBtn");
    if (!raceSwitch->IsChecked()) return;
    CBcbWin* form = DeckEditObj(DECKEDIT_ID_ICON_FORM);
    if (!form) ORV_THROW("!pForm");
    const char* name = obj->GetFullName();
    // Whatever has a full name beginning with "icon" counts as part of the pop-up, so moving
    // between its buttons is not taken for leaving it.
    const bool overPopUp = name && strncmp(name, "icon", 4) == 0;
    if (g_bDeckEditIconEntered && !overPopUp) {
        form->Show(false);
        if (DeckEditGetCheckedIconNum() == 0) {
            raceSwitch->SetCheck(false);
            DeckEditInvalidateCardList();
        }
    }
    if (!g_bDeckEditIconEntered && overPopUp) g_bDeckEditIconEntered = 1;
    if (hit == DECKEDIT_ID_BIGCARD) form->Show(true);
}

}  // namespace

// Describes the task and registers its four callbacks. The screen's state is set up in
// DeckEditInitCB, so nothing else has to be prepared before this call.
TASKNODE* DeckEditCreateTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    snprintf(desc.name, sizeof desc.name, "%s", "DeckEdit");
    desc.id = DECKEDIT_TASK_ID;
    desc.priority = DECKEDIT_TASK_PRIORITY;
    desc.init = DeckEditInitCB;
    desc.release = DeckEditReleaseCB;
    desc.exec = DeckEditExec;
    desc.draw = DeckEditDrawCB;
    return TaskCreate(&desc);
}

// Resets the state left by an earlier visit before the forms load, since the collecting functions
// append to these vectors. If the forms fail to load this is logged and the task is kept.
int DeckEditInitCB(TASKDESC*)
{
    g_DeckEditTmpDeck.clear();
    g_DeckEditCells.clear();
    g_DeckEditNums.clear();
    g_DeckEditChkBtns.clear();
    g_DeckEditRaceBtns.clear();
    g_DeckEditViewDeck.clear();
    g_DeckEditLastOwn.assign(OWNCARD_TABLE_SIZE, 0);
    // A failed load may have written part of the table, so it is zeroed again. Each owned card
    // then counts as new.
    if (!GlobalLoadOwnCardAtDeckEditEnd(g_DeckEditLastOwn.data())) std::fill(g_DeckEditLastOwn.begin(), g_DeckEditLastOwn.end(), 0);
    g_DeckEditRaceMask = 0;
    g_bDeckEditIconEntered = 0;
    g_DeckEditBigCard = {};
    g_pDeckEditLoader = new CCardAsyncLoad;
    // The set-up below checks and unchecks many buttons. Invalidating is held back meanwhile and
    // done once when the forms are complete.
    g_bDeckEditNoInvalidate = 1;
    if (!InitDeckEditDFM()) DebugPrintf("%s:%s\n", "DeckEditInitCB", "!InitDeckEditDFM");
    g_bDeckEditNoInvalidate = 0;
    DeckEditInvalidateCardList();
    SetTexDepthByVram32M();
    return kTaskKeep;
}

// Saves the owned counts first, as the baseline the next visit loads for its new marks. After that
// the vectors are emptied, the forms removed and the loader deleted, in that order.
int DeckEditReleaseCB(TASKDESC*)
{
    if (!GlobalSaveOwnCardAtDeckEditEnd()) DebugPrintf("%s:%s\n", "DeckEditReleaseCB", "!GlobalSaveOwnCardAtDeckEditEnd");
    g_DeckEditLastOwn.clear();
    g_DeckEditLastOwn.shrink_to_fit();
    g_DeckEditTmpDeck.clear();
    g_DeckEditCells.clear();
    // They point into the forms removed here.
    g_DeckEditNums.clear();
    g_DeckEditChkBtns.clear();
    g_DeckEditRaceBtns.clear();
    DelDFM_Node(DECKEDIT_ID_FORM);
    DelDFM_Node(DECKEDIT_ID_ICON_FORM);
    delete g_pDeckEditLoader;
    g_pDeckEditLoader = nullptr;
    return kTaskKeep;
}

// Advances the screen by its step number. A step that waits for the fade breaks out and is tried
// again on the next call. A thrown failure is logged and the task kept, so the same step runs once
// more.
int DeckEditExec(TASKDESC* task)
{
    try {
        switch (task->progno) {
        case DECKEDIT_STEP_FADEIN:
            if (g_Fade.GetState() != FADE_IDLE) break;
            g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
            // Messages from the forms are acted on from this step onwards; DeckEditMsgMainCB
            // ignores them earlier.
            task->progno = DECKEDIT_STEP_EDIT;
            g_Fade.SetVeil(0, 0x80808080, 600, FADE_VEIL_ALL);
            break;
        case DECKEDIT_STEP_EDIT: {
            // Input comes first because it yields the id under the pointer, which both rules below
            // work from. Its callbacks may already have moved the step on to leaving.
            const int hit = ProcDesktopInput(g_pDesktop, 1, 1);
            DeckEditBigCardRule(hit);
            DeckEditIconPopUpRule(hit);
            break;
        }
        case DECKEDIT_STEP_LEAVE:
            // Leaving has a step of its own so that the fade-out is started once; the next step
            // only waits for it to finish.
            g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
            task->progno = DECKEDIT_STEP_FADEOUT;
            break;
        case DECKEDIT_STEP_FADEOUT:
            if (g_Fade.GetState() != FADE_IDLE) break;
            // Replaces the texture depth chosen in DeckEditInitCB before the next screen's task is
            // created.
            SetTexDepthByVram128M();
            DeckSelectCreateTask();
            return kTaskDelete;
        default:
            DebugPrintf("progno = %d\n", task->progno);
            ORV_THROW("unknown mode");
        }
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditExec", text);
    }
    return kTaskKeep;
}

int DeckEditDrawCB(TASKDESC* task)
{
    // The grid's drawing shows the panels of the cells it fills.
    DeckEditHideCellPanel();
    return DesktopDrawTaskCB(task);
}

// Builds the main form, then the race pop-up, and stops at the first failure with 0. The order
// matters: ids are given before objects are looked up by id, and the grid is set up before the
// snapshot, because DeckEditInitList fills the working deck the snapshot copies.
int InitDeckEditDFM()
{
    try {
        if (!g_pDesktop) ORV_THROW("!g_pDesktop");
        if (!LoadDFMFile("test", DeckEditMsgMainCB, g_pDesktop)) {
            DebugPrintf("%s\n", "test");
            ORV_THROW("load form error");
        }
        // Lookups such as DeckEditList go by id, so they depend on this naming pass. It runs again
        // after the second form has been loaded, whose objects need their ids too.
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) ORV_THROW("set id fail");
        CBcbItemList* grid = DeckEditList(DECKEDIT_ID_GRID);
        if (!grid) ORV_THROW("item list not found");
        if (!DeckEditInitList(grid)) ORV_THROW("");
        auto* bar = dynamic_cast<CBcbScrollBar*>(DeckEditObj(DECKEDIT_ID_BAR));
        if (!bar) ORV_THROW("!pBar");
        const int lines = grid->GetPageLineNum();
        // A page of 0 lines is not passed on; the bar then keeps the page size it had.
        if (lines >= 1) bar->m_iPage = lines;
        CBcbWin* form = DeckEditObj(DECKEDIT_ID_FORM);
        if (!form) ORV_THROW("deck edit form not found");
        BCBWINLIST checks;
        char prefix[] = "BTN_check";
        if (!form->Child() || !form->Child()->EnumObjByCB(EnumPrefixObjOnFormCB, prefix, &checks))
            ORV_THROW("enum was fail");
        // The panels tied to the check buttons start hidden; DeckEditUpdateChkPanel later shows
        // those of the buttons that are checked.
        for (CBcbWin* button : checks)
            if (auto* panel = dynamic_cast<CBcbGrPanel*>(button->GetRelation())) panel->Show(false);
        auto* big = dynamic_cast<CBcbGrPanelDraw*>(DeckEditObj(DECKEDIT_ID_BIGCARD));
        if (!big) ORV_THROW("can't get FORM_DECKEDIT_PNL_DECKCARDBG");
        big->m_pfnDrawCB = DeckEditBigCardDrawCB;
        // A deck with cards opens on the deck view, an empty one on the card pool.
        const DECKDATA* deck = GlobalGetCurDeck();
        CBcbGrSButton* view = DeckEditButton(deck->entry[0].cardNo != 0 ? DECKEDIT_ID_DECKLIST : DECKEDIT_ID_CARDLIST);
        if (!view) ORV_THROW("can't get FORM_DECKEDIT_BTN_CARDLIST");
        // This check is made in step 0, where DeckEditMsgMainCB does not act on it, so the
        // snapshot and the panels are brought up to date by hand below.
        view->SetCheck(true);
        DeckEditTakeSnapshot();
        DeckEditUpdateChkPanel();
        if (!LoadDFMFile("test_2", DeckEditMsgIconCB, g_pDesktop)) {
            DebugPrintf("%s\n", "test_2");
            ORV_THROW("load form error");
        }
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) ORV_THROW("set id fail");
        CBcbWin* icon = DeckEditObj(DECKEDIT_ID_ICON_FORM);
        if (!icon || !icon->AsForm()) ORV_THROW("cast error icon form");
        icon->SetWindowPos(DECKEDIT_ICON_FORM_X, DECKEDIT_ICON_FORM_Y, icon->GetWidth(), icon->GetHeight());
        icon->Show(false);
        if (!DeckEditInitIconForm()) ORV_THROW("!DeckEditInitIconForm");
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "InitDeckEditDFM", text);
        return 0;
    }
}

// Dispatches the main form's messages by the sender's id while the screen is in its edit step.
// Filter buttons without a case of their own are recognised by their pointer in g_DeckEditChkBtns.
// After a handled message the check panels are refreshed, since a click may have changed more
// buttons than the sender.
void DeckEditMsgMainCB(CBcbWin* sender, int code)
{
    try {
        if (!TaskScan(DECKEDIT_TASK_ID)) ORV_THROW("can't scan task");
        // The set-up's own checks arrive in step 0.
        if (DeckEditStep() != DECKEDIT_STEP_EDIT || !sender) return;
        switch (sender->GetId()) {
        case DECKEDIT_ID_GRID: DeckEditGridClick(sender, code); break;
        case DECKEDIT_ID_END: DeckEditEnd(); break;
        case DECKEDIT_ID_DECKLIST: {
            CBcbGrSButton* view = DeckEditButton(DECKEDIT_ID_DECKLIST);
            // Only a return from the pool takes a new snapshot. Pressing the deck view while it is
            // already up leaves the cards in place, including those whose copies are all gone.
            if (view && view->IsChecked() && g_bDeckEditPoolShown) {
                DeckEditTakeSnapshot();
                DeckEditInvalidateCardList();
            }
            break;
        }
        case DECKEDIT_ID_CHECKI: DeckEditRaceSwitch(sender); break;
        case DECKEDIT_ID_CARDLIST:
            g_bDeckEditPoolShown = 1;
            DeckEditInvalidateCardList();
            break;
        case DECKEDIT_ID_SAVE: DeckEditSave(); break;
        case DECKEDIT_ID_CHECKPLUS: DeckEditInvalidateCardList(); break;
        case DECKEDIT_ID_CHECKCLEAR: DeckEditClearRaces(); break;
        case DECKEDIT_ID_ICON_LIST: DeckEditIconListClick(sender, code); break;
        default:
            if (std::find(g_DeckEditChkBtns.begin(), g_DeckEditChkBtns.end(), sender) != g_DeckEditChkBtns.end())
                DeckEditInvalidateCardList();
            break;
        }
        DeckEditUpdateChkPanel();
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditMsgMainCB", text);
    }
}

// Yes leaves the screen without copying the working deck, which is what discards the edits. An
// earlier save during this visit stays in effect. Other answers keep the screen in its edit step.
void DeckEditMsgYesNoDestroyEditCB(CBcbWin* sender, int)
{
    if (!TaskScan(DECKEDIT_TASK_ID)) {
        DebugPrintf("%s:%s\n", "DeckEditMsgYesNoDestroyEditCB", "can't scan task");
        return;
    }
    if (DeckEditStep() == DECKEDIT_STEP_EDIT && sender && sender->GetId() == BCBMSGBOX_ID_YESNO_YES)
        DeckEditSetStep(DECKEDIT_STEP_LEAVE);
}

// Yes leaves and stores the deck with its odd card count. The step is set first, so the screen
// closes even when storing fails, which is just logged.
void DeckEditMsgYesNoEndEditNot40CB(CBcbWin* sender, int)
{
    if (!TaskScan(DECKEDIT_TASK_ID)) {
        DebugPrintf("%s:%s\n", "DeckEditMsgYesNoEndEditNot40CB", "can't scan task");
        return;
    }
    if (DeckEditStep() != DECKEDIT_STEP_EDIT || !sender || sender->GetId() != BCBMSGBOX_ID_YESNO_YES) return;
    DeckEditSetStep(DECKEDIT_STEP_LEAVE);
    if (!DeckEditCopyTmpDeckToUserData())
        DebugPrintf("%s:%s\n", "DeckEditMsgYesNoEndEditNot40CB", "!DeckEditCopyTmpDeckToUserData");
}

void DeckEditInvalidateCardList()
{
    if (g_bDeckEditNoInvalidate) return;
    CBcbItemList* grid = DeckEditList(DECKEDIT_ID_GRID);
    if (!grid) {
        DebugPrintf("%s:%s\n", "DeckEditInvalidateCardList", "!pList");
        return;
    }
    grid->Invalidate();
}

// Appends to the list the objects below the form that EnumPrefixObjOnFormCB picks for the prefix.
// The list is not cleared, so a caller that reuses one has to empty it. A form without children is
// a failure, while an empty result is left for the caller to judge.
int DeckEditEnumPrefixObj(const char* prefix, BCBWINLIST& list, int formId)
{
    try {
        CBcbWin* obj = DeckEditObj(formId);
        if (!obj || !obj->AsForm()) ORV_THROW("!pForm");
        if (!obj->Child()) ORV_THROW("!pBcbWin");
        if (!obj->Child()->EnumObjByCB(EnumPrefixObjOnFormCB, const_cast<char*>(prefix), &list)) ORV_THROW("enum was fail");
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditEnumPrefixObj", text);
        return 0;
    }
}

void DeckEditRequestBigCard(int32_t ix)
{
    if (g_pDeckEditLoader) g_pDeckEditLoader->LoadRequest(ix);
}

// Draws the loaded card in place of the panel's own picture: the first tile, or the template if
// there are no tiles, supplies the sprite settings and only the texture is exchanged. With no
// loader or no result yet it answers 0 and pushes nothing.
int DeckEditBigCardDrawCB(CBcbGrPanelDraw* panel, SPRITEDRAW* tmpl)
{
    if (!g_pDeckEditLoader) return 0;
    CCardTexture* texture = g_pDeckEditLoader->GetResult();
    if (!texture) return 0;
    // The sprite goes to the draw list by address, so it is kept in a global that outlives this
    // call.
    g_DeckEditBigCard = panel->GetTiles().empty() ? *tmpl : panel->GetTiles().front();
    g_DeckEditBigCard.pTexture = texture;
    DrawListPushSprite(&g_DeckEditBigCard);
    return 1;
}

// ---------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------

namespace {

// The collected object named exactly so on the form, or null.
CBcbWin* DeckEditFindByName(const BCBWINLIST& list, const std::string& name)
{
    char own[CBCWIN_NAME_SIZE * 4];
    for (CBcbWin* obj : list)
        if (obj && obj->GetNameRemoveFormName(own, sizeof own) && name == own) return obj;
    return nullptr;
}

// The one number display among the count panel's children whose name begins
// with the prefix.
CBcbGrNum* DeckEditCellNum(CBcbGrPanel* panel, const char* prefix, int c, int r, const char* notFound,
                           const char* illegal, const char* castFail)
{
    BCBWINLIST list;
    if (!panel->Child() || !panel->Child()->EnumObjByCB(EnumPrefixObjOnFormCB, const_cast<char*>(prefix), &list))
        ORV_THROW(notFound);
    // More than one match would leave it open which display belongs to the cell, so that is
    // treated as an error just like none.
    if (list.size() != 1) {
        DebugPrintf("i:%d, j:%d, size:%d\n", c, r, int(list.size()));
        ORV_THROW(illegal);
    }
    auto* num = dynamic_cast<CBcbGrNum*>(list[0]);
    if (!num) ORV_THROW(castFail);
    return num;
}

void DeckEditCollectPanels(CBcbItemList* grid, const char* prefix, const char* enumFail, BCBWINLIST& list)
{
    if (!grid->EnumObjByCB(EnumPrefixObjOnFormCB, const_cast<char*>(prefix), &list)) ORV_THROW(enumFail);
    // DeckEditInitList pairs panels with cells by name, so a count that differs from the number of
    // cells is caught before the pairing starts.
    if (list.size() != size_t(DECKEDIT_CELL_NUM)) {
        DebugPrintf("size:%d\n", int(list.size()));
        ORV_THROW("list size");
    }
}

}  // namespace

// Fills the grid with an item for each owned card, pairs the cell panels, collects counters and
// filter buttons, loads the working deck and finally hooks the callbacks. These come last because
// filtering, sorting and drawing read what the earlier steps have collected.
int DeckEditInitList(CBcbItemList* grid)
{
    try {
        grid->m_sizeItem.cx = DECKEDIT_ITEM_W;
        grid->m_sizeItem.cy = DECKEDIT_ITEM_H;
        const int cards = GlobalGetCardNum();
        for (int ix = 0; ix < cards && ix < int(OWNCARD_TABLE_SIZE); ix++) {
            if (DeckEditGetOwnCardNum(ix) == 0) continue;
            auto* item = new CBcbCardItem;
            char fullName[32];
            snprintf(fullName, sizeof fullName, "item:%d", ix);
            if (!item->Create("item", fullName, 0, 0, 0, 0, 0, 0)) {
                delete item;
                ORV_THROW("!pItem->Create");
            }
            // The id is the card index, and the filter, sort, draw and click code all take the
            // card from it.
            item->SetID(ix);
            if (!grid->AddItem(item)) ORV_THROW("!pList->AddItem");
        }
        BCBWINLIST numPanels, newPanels;
        DeckEditCollectPanels(grid, "PNL_num_", "!EnumObjByCB num panel", numPanels);
        DeckEditCollectPanels(grid, "PNL_new_", "!EnumObjByCB new panel", newPanels);
        for (int r = 0; r < DECKEDIT_GRID_ROWS; r++) {
            for (int c = 0; c < DECKEDIT_GRID_COLUMNS; c++) {
                DECKEDITCELL cell = {};
                // Panel names give the column before the row, while the loops run row by row. The
                // panel ending in 2_1 therefore belongs to index DECKEDIT_GRID_COLUMNS + 2.
                const std::string at = std::to_string(c) + "_" + std::to_string(r);
                if (CBcbWin* obj = DeckEditFindByName(numPanels, "PNL_num_" + at)) {
                    cell.pNumPanel = dynamic_cast<CBcbGrPanel*>(obj);
                    if (!cell.pNumPanel) ORV_THROW("cast num panel");
                    // The pointer passes through to the card under it.
                    cell.pNumPanel->Enable(false);
                    cell.pDeckNum = DeckEditCellNum(cell.pNumPanel, "NUM_L_", c, r, "num deck in not found",
                                                    "count of num deck in is illegal", "cast num deck in fail");
                    cell.pOwnNum = DeckEditCellNum(cell.pNumPanel, "NUM_R_", c, r, "num own not found",
                                                   "count of num own is illegal", "cast num own fail");
                } else {
                    // A missing count panel is tolerated and leaves its three pointers null, which
                    // the drawing code tests by the panel. The new mark is required, so its
                    // pointer is used without a test.
                    DebugPrintf("%s not found", ("PNL_num_" + at).c_str());
                }
                CBcbWin* mark = DeckEditFindByName(newPanels, "PNL_new_" + at);
                if (!mark) ORV_THROW("panel new not found");
                cell.pNewPanel = dynamic_cast<CBcbGrPanel*>(mark);
                if (!cell.pNewPanel) ORV_THROW("cast new panel");
                g_DeckEditCells.push_back(cell);
            }
        }
        // Counters and buttons must be collected before the deck is copied, because
        // DeckEditSetInfNum writes into the counters collected here.
        if (!DeckEditInitNumInf() || !DeckEditInitFilterBtn()) ORV_THROW("");
        DeckEditCopyCurDeckToTmpDeck();
        if (!DeckEditSetInfNum()) ORV_THROW("");
        grid->m_pfnDrawItem = DeckEditDrawCardCB;
        grid->m_pfnCompItem = DeckEditSortCB;
        grid->SetFilter(DeckEditCardFilterCB);
        CBcbItemList* icons = DeckEditList(DECKEDIT_ID_ICON_LIST);
        if (!icons) ORV_THROW("!icon list");
        icons->m_sizeItem.cx = DECKEDIT_ICON_SIZE;
        icons->m_sizeItem.cy = DECKEDIT_ICON_SIZE;
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditInitList", text);
        return 0;
    }
}

// Runs as the grid draws an item and shows the panels of the cell it falls in. DeckEditDrawCB has
// hidden them all beforehand, so cells that get no item stay without numbers or mark.
int DeckEditDrawCardCB(CBcbItem* item, CBcbItemList*, int cell)
{
    try {
        if (!item) {
            DebugPrintf("count:%d\n", cell);
            ORV_THROW("item is null");
        }
        const int id = item->GetId();
        if (id < 0 || id >= int(OWNCARD_TABLE_SIZE)) {
            DebugPrintf("id:%d, count:%d\n", id, cell);
            ORV_THROW("item id is illegal");
        }
        if (cell < 0 || cell >= int(g_DeckEditCells.size())) {
            DebugPrintf("size:%d, count:%d\n", int(g_DeckEditCells.size()), cell);
            ORV_THROW("count is illegal");
        }
        const int own = DeckEditGetOwnCardNum(id);
        if (own <= 0) return 1;
        const DECKEDITCELL& at = g_DeckEditCells[size_t(cell)];
        if (at.pNumPanel) {
            at.pNumPanel->Show(true);
            // Both displays exist whenever the panel does, since DeckEditCellNum throws if either
            // is missing.
            at.pOwnNum->SetDspNum(own);
            at.pDeckNum->SetDspNum(DeckEditGetCardNumInDeck(uint32_t(id)));
        }
        at.pNewPanel->Show(IsNewCard(uint32_t(id)));
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditDrawCardCB", text);
        return 0;
    }
}

void DeckEditHideCellPanel()
{
    for (const DECKEDITCELL& cell : g_DeckEditCells) {
        cell.pNewPanel->Show(false);
        if (cell.pNumPanel) cell.pNumPanel->Show(false);
    }
}

// ---------------------------------------------------------------------------
// Filters and races
// ---------------------------------------------------------------------------

int DeckEditPushChkObj(const BCBWINLIST& list, const char* name)
{
    bool found = false;
    try {
        DeckEditPushNamed(list, name, g_DeckEditChkBtns, "!pBtn", found);
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditPushChkObj", text);
    }
    return found ? 1 : 0;
}

// The push order sets the positions the DECKEDIT_CHK_ constants index: with one button per name, E
// to K take 0 to 4, i takes 5, ds 16, the deck view 17 and the card pool 18. A new button has to
// be added at the matching place in both.
int DeckEditInitFilterBtn()
{
    try {
        BCBWINLIST list;
        if (!DeckEditEnumPrefixObj("BTN_check", list, DECKEDIT_ID_FORM)) ORV_THROW("");
        for (const char* letter : {"E", "A", "W", "D", "K"})
            if (!DeckEditPushChkObj(list, (std::string("BTN_check") + letter).c_str())) ORV_THROW("");
        for (const char* key : {"i", "n", "non", "c", "b", "new", "mb", "ms", "attackb", "attacks", "db", "ds"}) {
            const std::string name = std::string("BTN_check") + key;
            if (!DeckEditPushChkObj(list, name.c_str())) {
                DebugPrintf("%s\n", name.c_str());
                ORV_THROW("");
            }
        }
        for (const char* name : {"BTN_decklist", "BTN_cardlist"}) {
            // The enumeration appends, so the previous matches are dropped before the next prefix
            // is collected.
            list.clear();
            if (!DeckEditEnumPrefixObj(name, list, DECKEDIT_ID_FORM) || list.empty())
                ORV_THROW(strcmp(name, "BTN_decklist") == 0 ? "BTN_decklist can not get" : "BTN_cardlist can not get");
            if (!DeckEditPushChkObj(list, name)) ORV_THROW("");
        }
        // DeckEditCardShown hides a card whose faction is unchecked, so without these checks the
        // grid would start empty.
        for (int f = 0; f < DECKEDIT_FACTION_NUM; f++) g_DeckEditChkBtns[size_t(DECKEDIT_CHK_E + f)]->SetCheck(true);
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditInitFilterBtn", text);
        return 0;
    }
}

// Hides in one pass and shows in a second. In a single pass, an unchecked button could hide a
// panel that it shares with a checked button handled before it.
void DeckEditUpdateChkPanel()
{
    for (CBcbGrSButton* button : g_DeckEditChkBtns)
        if (CBcbWin* panel = button->GetRelation()) panel->Show(false);
    for (CBcbGrSButton* button : g_DeckEditChkBtns)
        if (CBcbWin* panel = button->GetRelation(); panel && button->IsChecked()) panel->Show(true);
}

// Gathers the state of the buttons and the chosen races into one filter. The result is a reference
// to a static object that the next call overwrites, so a caller must copy it to keep it.
const DECKEDITFILTER& DeckEditReadFilter()
{
    // Kept between calls: the grid reads it for every card and comparison.
    static DECKEDITFILTER filter;
    // A button that was not collected reads as unchecked, which keeps the index within the vector
    // if the set-up stopped early.
    for (int i = 0; i < DECKEDIT_CHK_NUM; i++)
        filter.bChecked[i] = size_t(i) < g_DeckEditChkBtns.size() && g_DeckEditChkBtns[size_t(i)]->IsChecked();
    CBcbGrSButton* match = DeckEditButton(DECKEDIT_ID_CHECKPLUS);
    filter.bRaceMatch = match && match->IsChecked();
    filter.vRaceIds.clear();
    if (CBcbItemList* icons = DeckEditList(DECKEDIT_ID_ICON_LIST)) {
        // The list order is the order of preference: DeckEditGetScoreByIcon gives the first id the
        // greatest weight.
        for (int i = 0; i < icons->GetFilterItemNum(); i++)
            if (CBcbItem* item = icons->GetFilterItem(i)) filter.vRaceIds.push_back(uint32_t(item->GetId()));
    }
    return filter;
}

// The return value tells whether the test could be made, and keep carries the verdict. It is set
// to 0 first, so a null item is left out.
int DeckEditCardFilterCB(CBcbItem* item, int* keep, int)
{
    *keep = 0;
    if (!item) {
        DebugPrintf("%s:%s\n", "DeckEditCardFilterCB", "!pItem");
        return 0;
    }
    *keep = DeckEditCardShown(uint32_t(item->GetId()), DeckEditReadFilter());
    return 1;
}

// With a null item neither side counts as coming first.
bool DeckEditSortCB(CBcbItem* a, CBcbItem* b)
{
    if (!a || !b) return false;
    return DeckEditCardBefore(uint32_t(a->GetId()), uint32_t(b->GetId()), DeckEditReadFilter());
}

int DeckEditGetCheckedIconNum()
{
    return int(std::count_if(g_DeckEditRaceBtns.begin(), g_DeckEditRaceBtns.end(),
                             [](const CBcbGrSButton* b) { return b->IsChecked() != 0; }));
}

// Brings the race mask and the icon list in line with a race button's state. An object whose id is
// no race is accepted and left alone, so the form's other buttons can pass through here.
int DeckEditSetIconMaskByChkBtn(CBcbWin* obj)
{
    try {
        const uint64_t mask = DeckEditGetMaskById(obj->GetId());
        if (!mask) return 1;
        auto* button = dynamic_cast<CBcbGrSButton*>(obj);
        if (!button) {
            DebugPrintf("%s\n", obj->GetFullName());
            ORV_THROW("!pBtn");
        }
        if (button->IsChecked()) {
            CBcbItemList* icons = DeckEditList(DECKEDIT_ID_ICON_LIST);
            if (!icons) ORV_THROW("!pList");
            // The list's columns bound the races chosen at once, and so do
            // the race weights' 64 bits.
            if (DeckEditGetCheckedIconNum() > std::min(icons->GetPageColumnNum(), DECKEDIT_RACE_MAX)) {
                button->SetCheck(false);
            } else {
                g_DeckEditRaceMask |= mask;
                // DeckEditReadFilter takes the races from the icon list and not from the mask, so
                // the list must follow the button in both branches.
                DeckEditAddToIconList(obj->GetId());
            }
        } else {
            g_DeckEditRaceMask &= ~mask;
            DeckEditDelFromIconList(obj->GetId());
        }
        DeckEditInvalidateCardList();
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditSetIconMaskByChkBtn", text);
        return 0;
    }
}

// Appends the race's icon to the list of chosen races, at most once per id. Outside the edit step
// it does nothing and still answers 1, so that the set-up does not take this for a failure.
int DeckEditAddToIconList(int id)
{
    try {
        if (!TaskScan(DECKEDIT_TASK_ID)) ORV_THROW("can't scan task");
        if (DeckEditStep() != DECKEDIT_STEP_EDIT) return 1;
        CBcbGrSButton* button = DeckEditButton(id);
        if (!button) ORV_THROW("!pBtn");
        CBcbItemList* icons = DeckEditList(DECKEDIT_ID_ICON_LIST);
        if (!icons) ORV_THROW("!pList");
        if (icons->HasItem(id)) return 1;
        auto* item = new CBcbIconItem;
        if (!item->Create("item", "icon", 0, 0, 0, 0, 0, 0)) {
            delete item;
            ORV_THROW("!pItem->Create");
        }
        // The item takes the button's id, which serves as the race id for the filter and leads a
        // click on the icon back to its button.
        item->SetID(id);
        item->SetTexName(button->GetGrName(1));
        if (!icons->AddItem(item)) ORV_THROW("!AddItem");
        icons->Invalidate();
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditAddToIconList", text);
        return 0;
    }
}

// Counterpart of DeckEditAddToIconList with the same step rule. An id that is not on the list is
// no error, which matters when a check beyond the limit is taken back.
int DeckEditDelFromIconList(int id)
{
    try {
        if (!TaskScan(DECKEDIT_TASK_ID)) ORV_THROW("can't scan task");
        if (DeckEditStep() != DECKEDIT_STEP_EDIT) return 1;
        CBcbItemList* icons = DeckEditList(DECKEDIT_ID_ICON_LIST);
        if (!icons) ORV_THROW("!pList");
        if (icons->HasItem(id)) icons->DelItem(id);
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditDelFromIconList", text);
        return 0;
    }
}

// Starts each race button unchecked with its panel hidden and collects it for counting and
// clearing. The screen is still in its first step, so the mask call clears bits but does not touch
// the icon list.
int DeckEditInitIconForm()
{
    try {
        BCBWINLIST list;
        if (!DeckEditEnumPrefixObj("BTN_check", list, DECKEDIT_ID_ICON_FORM)) ORV_THROW("");
        for (size_t i = 0; i < list.size(); i++) {
            if (!list[i]) {
                DebugPrintf("%d\n", int(i));
                ORV_THROW("!vList[i]");
            }
            auto* button = dynamic_cast<CBcbGrSButton*>(list[i]);
            if (!button) {
                DebugPrintf("%s\n", list[i]->GetFullName());
                ORV_THROW("cast fail");
            }
            button->SetCheck(false);
            if (auto* panel = dynamic_cast<CBcbGrPanel*>(button->GetRelation())) panel->Show(false);
            g_DeckEditRaceBtns.push_back(button);
            if (!DeckEditSetIconMaskByChkBtn(button)) ORV_THROW("!DeckEditSetIconMaskByChkBtn");
        }
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditInitIconForm", text);
        return 0;
    }
}

// Handles the pop-up's messages: a check message updates mask and list, and after any message the
// sender's panel is matched to its state.
void DeckEditMsgIconCB(CBcbWin* sender, int code)
{
    try {
        if (!sender) ORV_THROW("!pSender");
        if (code == BCBMSG_CHECK && !DeckEditSetIconMaskByChkBtn(sender)) ORV_THROW("");
        // The state is read after the mask step because that step may have taken the check back;
        // the panel then shows the final state.
        if (auto* button = dynamic_cast<CBcbGrSButton*>(sender))
            if (auto* panel = dynamic_cast<CBcbGrPanel*>(button->GetRelation())) panel->Show(button->IsChecked() != 0);
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "DeckEditMsgIconCB", text);
    }
}
