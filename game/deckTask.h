// The board task "Deck": the action executor and the drawing of a match's
// board, with the board's layout table (fixed positions, priority rows, the
// animation speed), its 20 sprites (phase panels, background, leave button),
// the two-digit counters, the windows of the hand and the rule area and the
// alpha refresh that shows the marks. Main thread only.
#pragma once
#include <cstdint>

#include "drawList.h"

struct TASKNODE;
struct TASKDESC;
struct CardStack;
struct INPUTSTATE;

constexpr uint16_t DECK_TASK_ID = 512;
constexpr uint16_t DECK_TASK_PRIORITY = 15;
constexpr int DECK_SPRITE_NUM = 20;
constexpr int DECK_TEXTBL_NUM = 18;
constexpr int DECK_BATTLE_SPRITE_NUM = 2;
// The windows of the rule area and the hand.
constexpr int DECK_RULE_SHOWN = 5;
constexpr int DECK_HAND_SHOWN = 9;
// Board sprites.
constexpr int DECK_SPR_PANEL0 = 0;
constexpr int DECK_SPR_PANEL1 = 7;
constexpr int DECK_SPR_LEAVE = 18;
constexpr int DECK_SPR_LEAVE_HOVER = 19;
constexpr int DECK_PANEL_ROWS = 7;  // the panel and the lamps of phases 0 to 5
constexpr int DECK_PHASE_END = 5;

// Draw buckets of cards at rest and on the move.
constexpr int DECK_PRI_HAND = 3142;
constexpr int DECK_PRI_FIELD = 692;
constexpr int DECK_PRI_POWER = 690;
constexpr int DECK_PRI_FLYING = 697;
constexpr int DECK_PRI_COUNTER = 3344;
constexpr int DECK_PRI_PANEL_IN = 3646;
constexpr int DECK_PRI_LAMP_IN = 3647;
constexpr int DECK_PRI_PANEL_OUT = 641;
constexpr int DECK_PRI_LAMP_OUT = 642;
constexpr int DECK_PRI_DEAL = 650;
constexpr int DECK_GUIDE_ROW = 601;
// The dust box and the damage zone lie in other layers for the two players.
int DeckDustPriority(int player);
int DeckDamagePriority(int player);

struct DECKPOS {
    int32_t x, y;
};

TASKNODE* DeckTaskCreate(int withLeaveButton);
void DeckTaskDelete();
int DeckTaskInit(TASKDESC* task);
int DeckTaskRelease(TASKDESC* task);
int DeckTaskDraw(TASKDESC* task);

// The board's animation speed factor: 1.0, 2.0 or 4.0 from the options.
void DeckSetSpeed(float speed);
float DeckGetSpeed();

// Positions. Area codes 0 to 7: deck, dust box, damage zone, influence areas.
DECKPOS DeckGetAreaPos(int player, int area);
DECKPOS DeckGetRuleSlotPos(int player, int slot);
DECKPOS DeckGetCounterPos(int player, int code);
// kind 1 the rule area's arrows, 2 the hand's.
DECKPOS DeckGetArrowPos(int first, int player, int kind);
DECKPOS DeckGetHandPos(int player, int shown, int i);
int DeckGetHandHiddenY(int player);
int DeckGetHandShownY(int player);
DECKPOS DeckGetPowerOffset(int player);
// Where a card of w by h lies once turned a quarter about its centre, and back.
DECKPOS CardTurnedPos(int x, int y, int w, int h);
DECKPOS CardUnturnedPos(int x, int y, int w, int h);
// A sideways card (deck pile, dust box, power cards) of the board's 70 by 100.
DECKPOS DeckSidewaysPos(DECKPOS pos);

// Windows of the rule area and the hand.
void DeckRuleVisible(int player, int* first, int* shown);
void DeckHandVisible(int player, int* first, int* shown);
int DeckRuleNeedsArrows(int player);
int DeckRuleAtStart(int player);
int DeckRuleAtEnd(int player);
int DeckHandNeedsArrows(int player);
int DeckHandAtStart(int player);
int DeckHandAtEnd(int player);
// n = -1 keeps the first visible index (pulled back to fill the window);
// otherwise the window ends at n.
void DeckLayoutRule(int player, int n);
void DeckLayoutHand(int player, int n);

// Display state.
void DeckSetScrollMode(int player, int mode);
void DeckSetStackBrowse(int player, int state, int x, int y);
void DeckSetPanelState(int player, int in);
// Panel row r (0 the panel, 1 to 6 the lamps) of a player: its sprite and
// its two places.
SPRITEDRAW* DeckGetPanelSprite(int player, int row);
DECKPOS DeckGetPanelPos(int player, int row, int in);
SPRITEDRAW* DeckGetBoardSprite(int i);
SPRITEDRAW* DeckGetBattleSprite(int i);
void DeckSetDealFinished(int finished);
int DeckIsDealFinished();

// Leave button and phase panel.
void DeckLeaveBtnHover(const INPUTSTATE* in);
int DeckLeaveBtnClick(const INPUTSTATE* in);
void DeckLeaveBtnReset();
int DeckPanelClick(const INPUTSTATE* in);

// Alphas from the marks: who 0, 1 or 2 (both).
void DeckFadeStack(CardStack* stack, float t, int in);
void DeckFadeRule(int player, float t, int in);
void DeckFadeInfl(int player, float t, int in);
void DeckFadeHand(int player, float t, int in);
void DeckFadeAll(int who, float t, int in, int withHand);
void DeckRefreshMarks(int who, float t, float humanRuleT, int in, int withHand);

// A two-digit number from the message windows' digit pictures; 0 shows none.
void DeckDrawNumber(int player, int value, int x, int y, SPRITEDRAW* digits, int row);
