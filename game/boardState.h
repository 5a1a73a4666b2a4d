// The state of one match: both players' sides of the board and the moves that
// change it. Moves change the board at once and never animate; the board
// actions call them at the moment a card lands.
#pragma once
#include <cstdint>

#include "Gloabel.h"
#include "drawList.h"

class CCardTexture;

constexpr int BL_PLAYER_NUM = 2;
// Every fixed array of a side holds all the cards a player owns in a match, so
// no move can write past one, however the cards are spread.
constexpr int BL_CARD_NUM = 40;
constexpr int BL_INFL_NUM = 5;
constexpr int BL_HAND_LIMIT = 7;
// A player with this many cards in the damage zone has lost.
constexpr int BL_DAMAGE_LOSE = 10;
// The first hand: the top cards of the human's deck whose faces set-up fetches.
constexpr int BL_FIRST_HAND = 7;

// Area codes. Requests and selections use 3 to 8; 0 to 2 only index layout rows.
enum {
    BL_AREA_DECK = 0,
    BL_AREA_DUST = 1,
    BL_AREA_DAMAGE = 2,
    BL_AREA_INFL = 3,  // influence area of faction f is BL_AREA_INFL + f
    BL_AREA_RULE = 8,
};

// BattleCard::marks
constexpr uint32_t BL_MARK_DIM = 0x1;         // drawn dimmed
constexpr uint32_t BL_MARK_NOT_SELECT = 0x2;  // not selectable now

struct BattleCard {
    const CARDDATA* pCard;
    SPRITEDRAW sprite;
    CCardTexture* pFace;  // from the card picture cache; null until the face is needed
    uint32_t marks;
    int32_t id;           // player x 40 + deck slot after the shuffle
};

struct CardStack {
    BattleCard* pTop;
    int32_t nPowerCount;
    BattleCard* pPower[BL_CARD_NUM];  // in order of arrival; the last is taken first
    int32_t nCoverCount;
    BattleCard* pCover[BL_CARD_NUM];  // oldest first; the last is uncovered first
    CardStack* pPrev;                 // influence ring; self while alone
    CardStack* pNext;
    SPRITEDRAW digit[2];              // tens and units of the power count
    CTexture* pSavedTexture;          // kept while the rule view shows a lower card on top
};

struct CardPile {
    int32_t nCount;
    BattleCard* pCard[BL_CARD_NUM];  // deck: slot 0 the bottom; dust box: in order of arrival
    SPRITEDRAW digit[2];
};

struct PlayerDeck {
    CardPile deck;
    CardPile dust;
    CardPile damage;
    CardStack* pInfl[BL_INFL_NUM];  // the top stack of each area; its pPrev is the oldest
    int32_t nRuleCount;
    CardStack* pRule[BL_CARD_NUM];
    int32_t nRuleFirst;             // first visible rule index
    int32_t nMyCardCount;
    BattleCard* pHand[BL_CARD_NUM];
    int32_t nHandFirst;             // first visible hand index
    BattleCard hold;                // a copy of the held hand card
    int32_t nHoldIndex;             // -1 when none is held
    int32_t nDrawCount;
    int32_t nHandLimit;
    const DECKENTRY* pDeckList;
    // View state, written by the board task and the human's turn.
    int32_t nScrollMode;            // 0 none, 1 rule area, 2 hand
    int32_t bArrowHover[2];
    SPRITEDRAW arrow[2];
    int32_t bPreview;               // draw the held-card slot even when none is held
    int32_t nBrowseState[2];        // 0 hidden, 1 active, 2 at the end
    int32_t bBrowseHover[2];
    SPRITEDRAW browse[2];
};

// What the board needs from the modules that show it. The board task and the
// battle task install their procedures; a null procedure does nothing (a null
// face procedure leaves the card without a face).
struct BLBOARDLINKS {
    // Card faces: one get is matched by one release of the same card.
    CCardTexture* (*pfnGetFace)(const CARDDATA* card) = nullptr;
    void (*pfnReleaseFace)(const CARDDATA* card) = nullptr;
    // The rule area's and the hand's windows. n = -1 keeps the first visible
    // index; the rule layout may be asked for one stack more than the area
    // holds, for the slot that the next stack will take.
    void (*pfnLayoutRule)(int player, int n) = nullptr;
    void (*pfnLayoutHand)(int player, int n) = nullptr;
    // The card alphas from their marks: who 0, 1 or 2 (both), t for every card
    // but the human's rule area, which takes humanRuleT.
    void (*pfnRefreshMarks)(int who, float t, float humanRuleT, int in, int withHand) = nullptr;
    // A hold was set or released: the battle form disables its cards button.
    void (*pfnHoldChanged)(int player) = nullptr;
};
// Board events for the CPU opponent's reactions (events 0 to 6), with the
// card concerned and an argument; beside the links, so that the board task
// putting its links back leaves it alone. Null (the default) does nothing.
using BLREACTIONPROC = void (*)(int event, BattleCard* card, int argument);
void BlSetReactionProc(BLREACTIONPROC proc);
void BlReactionSet(int event, BattleCard* card, int argument);

// The links of the game: faces from the card picture cache, nothing else.
BLBOARDLINKS BlDefaultBoardLinks();
void BlSetBoardLinks(const BLBOARDLINKS& links);
const BLBOARDLINKS& BlGetBoardLinks();

// Set-up and access. Players are 0 (human) or 1 (CPU). The deck list ends at
// the first entry with card number 0, or after maxEntries entries.
void BlSetupDeck(int player, const DECKENTRY* list, int shuffle, int maxEntries = DECK_ENTRY_NUM);
void BlReleaseDeck(int player);
PlayerDeck* BlGetDeck(int player);
BattleCard* BlGetBattleCard(int player, int k);
CardStack* BlGetInflTop(int player, int area);
CardStack* BlGetRuleStack(int player, int i);
BattleCard* BlGetHoldCard(int player);
int BlGetDrawCount(int player);
int BlGetHandCountAfterDraw(int player);
void BlGetHandCount(int player, int* count, int* limit);
int BlGetInflPowerCount(int player, int area);
int BlGetRulePowerCount(int player, int i);
int CardStackPowerCount(const CardStack* stack);
int BlGetDamageCount(int player);
// The damage zone holds BL_DAMAGE_LOSE cards or more.
int BlIsDamageLost(int player);

// Moves.
int BlDrawCard(int player, BattleCard** card);
void BlSetHoldCard(int player, int handIndex);
BattleCard* BlTakeHandCard(int player, int i);
void BlHoldToInfl(int player, int area);
void BlHoldToInflBreak(int player, int area);
void BlHoldToRuleBreak(int player, int i);
void BlHoldToDustBox(int player);
int BlHoldToRule(int player);
void BlHoldToInflPower(int player, int area);
void BlHoldToRulePower(int player, int i);
int BlInflToRule(int dstPlayer, int srcPlayer, int area);
void BlDeckTopToInfl(int player, int area);
void BlDeckTopToDamage(int player);
BattleCard* BlInflDestroyTop(int player, int area);
void BlRuleDestroy(int player, int i);
BattleCard* BlUncoverToPile(int player, CardStack* stack);
int BlRulePowerToDust(int player, int i, BattleCard** card);
int BlInflPowerToDust(int player, int area, BattleCard** card);
void BlInflBringToTop(int player, int area, int n);

// Stack and ring primitives.
CardStack* CardStackNew(BattleCard* top);
void CardStackPushTop(CardStack* stack, CardStack** ring);
int CardStackUnlink(CardStack* stack, CardStack** ring, int keep);
void CardStackCover(CardStack* stack, BattleCard* card);
BattleCard* CardStackUncover(CardStack* stack);
void CardStackAddPower(CardStack* stack, BattleCard* card);
BattleCard* CardStackTakePower(CardStack* stack);
