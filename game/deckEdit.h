// Deck edit: the player fills the current deck with cards of the collection.
// The screen task "DeckEdit" runs on two forms: "test", the screen with its
// card grid, counters and filter buttons, and "test_2", a pop-up of race
// buttons. Below it lie the deck under edit with its rules and counters, and
// what the card grid shows and in which order, read from the filter and sort
// buttons and the chosen races. Main thread only; the large picture is built
// on the loader's worker.
#pragma once
#include <cstdint>
#include <vector>

#include "BcbDfm.h"
#include "Gloabel.h"
#include "drawList.h"

struct TASKDESC;
struct TASKNODE;
class CCardAsyncLoad;
class CBcbGrPanelDraw;
class CBcbItem;
class CBcbItemList;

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
// The click rule (+1 left, -1 right): a refused click opens the attention box
// with its text, which is also the answer; null when the change went on to
// DeckEditChangeDeckCard.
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
// The screen's counters ("number_C", "number_B", "number_T" per faction
// letter, then "number_totalc", "number_totalb", "number_total").
extern std::vector<CBcbGrNum*> g_DeckEditNums;
// Collects the counters of the form.
int DeckEditInitNumInf();
// Appends the number displays of the list that bear the name; 1 when any did.
int DeckEditPushNumObj(const BCBWINLIST& list, const char* name);
// Shows DeckEditCountInfNum on the counters there are; answers 1.
int DeckEditSetInfNum();

// Writes the deck under edit into the current deck of the user data (not the
// save file). The main deck is written only with exactly 40 cards on the
// all-cards counter and a deck that passes GlobalCheckDeck. 1, or 0 when
// nothing was written.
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
// The screen
// ---------------------------------------------------------------------------

constexpr uint16_t DECKEDIT_TASK_ID = 262;
constexpr uint16_t DECKEDIT_TASK_PRIORITY = 15;
// The task's steps.
enum {
    DECKEDIT_STEP_FADEIN,
    DECKEDIT_STEP_EDIT,
    DECKEDIT_STEP_LEAVE,
    DECKEDIT_STEP_FADEOUT,
};

// The screen's objects.
enum {
    DECKEDIT_ID_ICON_FORM = 20,
    DECKEDIT_ID_FORM = 67,
    DECKEDIT_ID_BAR = 70,
    DECKEDIT_ID_GRID = 90,
    DECKEDIT_ID_END = 191,
    DECKEDIT_ID_DECKLIST = 192,
    DECKEDIT_ID_CHECKI = 199,
    DECKEDIT_ID_CARDLIST = 209,
    DECKEDIT_ID_SAVE = 210,
    DECKEDIT_ID_CHECKPLUS = 212,
    DECKEDIT_ID_CHECKCLEAR = 213,
    DECKEDIT_ID_ICON_LIST = 215,
    DECKEDIT_ID_BIGCARD = 218,
};
// Where the race pop-up stands.
constexpr int DECKEDIT_ICON_FORM_X = 78;
constexpr int DECKEDIT_ICON_FORM_Y = 146;

extern CCardAsyncLoad* g_pDeckEditLoader;
// While set, DeckEditInvalidateCardList does nothing: during set-up and while
// every race is unchecked at once.
extern int32_t g_bDeckEditNoInvalidate;
// The large picture, queued in the big-card panel's place.
extern SPRITEDRAW g_DeckEditBigCard;

TASKNODE* DeckEditCreateTask();
int DeckEditInitCB(TASKDESC* task);
int DeckEditReleaseCB(TASKDESC* task);
int DeckEditExec(TASKDESC* task);
int DeckEditDrawCB(TASKDESC* task);
// Loads and wires both forms; 0 when the set-up stopped part-way (the screen
// then runs with what was set up).
int InitDeckEditDFM();
void DeckEditMsgMainCB(CBcbWin* sender, int code);
void DeckEditMsgYesNoDestroyEditCB(CBcbWin* sender, int code);
void DeckEditMsgYesNoEndEditNot40CB(CBcbWin* sender, int code);
// Re-filters, re-sorts and re-pages the grid.
void DeckEditInvalidateCardList();
// Appends every object of the form whose name on the form begins with the prefix.
int DeckEditEnumPrefixObj(const char* prefix, BCBWINLIST& list, int formId);
void DeckEditRequestBigCard(int32_t ix);
int DeckEditBigCardDrawCB(CBcbGrPanelDraw* panel, SPRITEDRAW* tmpl);

// The grid: one card item per owned card, a page of 5 by 4 cells. Each cell
// has a count panel with the copies in the deck and the owned copies over the
// card's foot, and a mark for a card new since deck editing last ended.
constexpr int DECKEDIT_GRID_COLUMNS = 5;
constexpr int DECKEDIT_GRID_ROWS = 4;
constexpr int DECKEDIT_CELL_NUM = DECKEDIT_GRID_COLUMNS * DECKEDIT_GRID_ROWS;
constexpr int DECKEDIT_ITEM_W = 70;
constexpr int DECKEDIT_ITEM_H = 100;
constexpr int DECKEDIT_ICON_SIZE = 26;
struct DECKEDITCELL {
    CBcbGrPanel* pNumPanel;  // null when the form lacks it: the cell shows no counts
    CBcbGrNum* pDeckNum;
    CBcbGrNum* pOwnNum;
    CBcbGrPanel* pNewPanel;
};
extern std::vector<DECKEDITCELL> g_DeckEditCells;
int DeckEditInitList(CBcbItemList* grid);
int DeckEditDrawCardCB(CBcbItem* item, CBcbItemList* grid, int cell);
void DeckEditHideCellPanel();

// The filter and sort buttons in the order of DECKEDIT_CHK_*, the pop-up's
// race buttons in form order, the OR of the checked races' bits, and whether
// the pointer has been over the pop-up since the race switch last changed.
extern std::vector<CBcbGrSButton*> g_DeckEditChkBtns;
extern std::vector<CBcbGrSButton*> g_DeckEditRaceBtns;
extern uint64_t g_DeckEditRaceMask;
extern int32_t g_bDeckEditIconEntered;
int DeckEditInitFilterBtn();
int DeckEditPushChkObj(const BCBWINLIST& list, const char* name);
// Shows the related object of each checked filter button, hides the others'.
void DeckEditUpdateChkPanel();
// The state the grid's filter and comparator read, taken from the buttons and
// the chosen-race list as they stand.
const DECKEDITFILTER& DeckEditReadFilter();
int DeckEditCardFilterCB(CBcbItem* item, int* keep, int unused);
bool DeckEditSortCB(CBcbItem* a, CBcbItem* b);
int DeckEditGetCheckedIconNum();
int DeckEditSetIconMaskByChkBtn(CBcbWin* button);
int DeckEditAddToIconList(int id);
int DeckEditDelFromIconList(int id);
int DeckEditInitIconForm();
void DeckEditMsgIconCB(CBcbWin* sender, int code);
