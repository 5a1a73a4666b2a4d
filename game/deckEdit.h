// Deck edit: the player fills the current deck with cards of the collection.
// This part holds the deck under edit with its rules and counters, and what
// the card grid shows and in which order, read from the filter and sort
// buttons and the chosen races.
#pragma once
#include <cstdint>
#include <vector>

#include "Gloabel.h"

constexpr int DECKEDIT_ENTRY_COPY_MAX = 4;  // copies in one entry
constexpr int DECKEDIT_CARD_MAX = 99;       // cards in the deck under edit
constexpr int DECKEDIT_FACTION_NUM = 5;

// The deck under edit, in the order the cards first entered it; after every
// change no entry holds 0 copies.
extern std::vector<DECKENTRY> g_DeckEditTmpDeck;
// The deck view's copy of the deck under edit: a card whose last copy was
// removed stays in the view, so that it can be added back.
extern std::vector<DECKENTRY> g_DeckEditViewDeck;
// Set by every event of the card-pool button; cleared when the copy is taken.
extern int32_t g_bDeckEditPoolShown;
// The owned counts as they stood when deck editing last ended ("LDEI"), one
// byte per card-table position; 0 marks a new card.
extern std::vector<uint8_t> g_DeckEditLastOwn;

// The copies of all entries.
int DeckEditGetTotalCardNum();
// The copies of the card's entry; 0 when it has none.
int DeckEditGetCardNumInDeck(uint32_t ix);
// The copies of every entry whose card bears the name; entries whose card is
// not in the card table are skipped.
int DeckEditGetCardNumInDeckByCarName(const char* name);
// The owned count at a card-table position; -1 outside 0 to 16,383.
int DeckEditGetOwnCardNum(int32_t ix);

constexpr int DECKEDIT_CHANGE_DONE = 0;
constexpr int DECKEDIT_CHANGE_NOTHING = 1;  // nothing to remove, or no such card
constexpr int DECKEDIT_CHANGE_REFUSED = 7;  // the entry already holds more than is owned
// Applies a change of copies within the copy and owned limits.
int DeckEditChangeDeckCard(uint32_t ix, int change);
// The click rule (+1 left, -1 right): answers the attention text that refuses
// the click, or null when the change went on to DeckEditChangeDeckCard.
const char* DeckEditAddDelCard(uint32_t ix, int change);

// Renews the deck view's copy and clears g_bDeckEditPoolShown.
void DeckEditTakeSnapshot();
int DeckEditIsCardInSnapshot(uint32_t ix);
// Fills the deck under edit from the current deck: its entries from the first,
// at most 99, up to the first empty one.
void DeckEditCopyCurDeckToTmpDeck();

// The counters: for faction f, characters at 3f, breaks at 3f + 1, both at
// 3f + 2; then all characters, all breaks and all cards.
constexpr int DECKEDIT_NUM_NUM = 18;
constexpr int DECKEDIT_NUM_TOTALC = 15;
constexpr int DECKEDIT_NUM_TOTALB = 16;
constexpr int DECKEDIT_NUM_TOTAL = 17;
// What the counters show for the deck under edit. Entries whose card is not in
// the card table, or is of a faction above 4, are not counted.
void DeckEditCountInfNum(int nums[DECKEDIT_NUM_NUM]);

// Writes the deck under edit into the current deck of the user data (not the
// save file). The main deck is written only with exactly 40 cards counted and
// a deck that passes GlobalCheckDeck. 1, or 0 when nothing was written.
int DeckEditCopyTmpDeckToUserData();

// The filter and sort buttons, in the order of g_DeckEditChkBtns.
enum {
    DECKEDIT_CHK_E,  // show faction 0 ... 4
    DECKEDIT_CHK_A,
    DECKEDIT_CHK_W,
    DECKEDIT_CHK_D,
    DECKEDIT_CHK_K,
    DECKEDIT_CHK_I,        // race filter on, and order by race score
    DECKEDIT_CHK_N,        // cards with a name id first
    DECKEDIT_CHK_NON,      // cards without a name id first
    DECKEDIT_CHK_C,        // characters only
    DECKEDIT_CHK_B,        // breaks only
    DECKEDIT_CHK_NEW,      // new cards first
    DECKEDIT_CHK_MB,       // mental power, high first
    DECKEDIT_CHK_MS,       // mental power, low first
    DECKEDIT_CHK_ATTACKB,  // attack, high first
    DECKEDIT_CHK_ATTACKS,  // attack, low first
    DECKEDIT_CHK_DB,       // endurance, high first
    DECKEDIT_CHK_DS,       // endurance, low first
    DECKEDIT_CHK_DECKLIST, // deck view
    DECKEDIT_CHK_CARDLIST, // card pool
    DECKEDIT_CHK_NUM
};

// The most races that can be chosen at once: their weights, 4 to the power of
// the races chosen, must fit in 64 bits.
constexpr int DECKEDIT_RACE_MAX = 31;

// What the grid's filter and comparator read: each button's check state, the
// race-match mode ("BTN_checkplus") and the chosen races' button ids in the
// order they were chosen.
struct DECKEDITFILTER {
    bool bChecked[DECKEDIT_CHK_NUM] = {};
    bool bRaceMatch = false;
    std::vector<uint32_t> vRaceIds;
};

struct DECKEDITRACEICON {
    int32_t dwId;  // the pop-up's race button; -1 ends the table
    uint32_t dwReserved;
    uint64_t qwMask;  // bits 0 to 31: the first class-icon mask; 32 up: the second
};
constexpr int DECKEDIT_RACE_NUM = 45;
extern const DECKEDITRACEICON DeckEditRaceIconTbl[DECKEDIT_RACE_NUM + 1];

// The race bit of a race button; 0 for an id not in the table.
uint64_t DeckEditGetMaskById(int32_t id);
// The OR of the chosen races' bits.
uint64_t DeckEditGetRaceMask(const std::vector<uint32_t>& raceIds);
// How well a card matches the chosen races, earlier choices weighing more:
// with n races chosen, race i weighs 4 to the power n - i, halved when the
// card has other races too.
int64_t DeckEditGetScoreByIcon(const CARDDATA* card, const std::vector<uint32_t>& raceIds);
// 1 when the grid shows the card at this card-table position.
int DeckEditCardShown(uint32_t ix, const DECKEDITFILTER& filter);
// True when the card at position a goes before the one at b: the checked
// sort buttons in their fixed order, then category and card number.
bool DeckEditCardBefore(uint32_t a, uint32_t b, const DECKEDITFILTER& filter);

// ---------------------------------------------------------------------------
// The screen.
// ---------------------------------------------------------------------------

class CBcbWin;
constexpr uint16_t DECKEDIT_TASK_ID = 262;

// Appends to the list every object of the form whose name on the form begins
// with the prefix; 1, or 0 when the form is missing.
int DeckEditEnumPrefixObj(const char* prefix, std::vector<CBcbWin*>& list, int formId);
// Stands in for the deck edit screen until it is built: logs and gives deck
// choice back.
void DeckEditCreateTask();
