// The card game's rules as queries over the board: the unique-name rule, the
// cost and targets of break cards, the candidate marks, the aggressive mark
// and the draw count. The queries never move a card; they write only the
// cards' marks and the players' draw counts.
#pragma once
#include <cstdint>

struct BattleCard;
struct CardStack;

// Unique-name rule.
int BlIsNameOnField(int player, uint16_t nameId);
int BlIsNameOnTop(int player, uint16_t nameId, int onlyUnpowered);
int BlIsCardNameOnField(const BattleCard* card);
int BlIsNameBarred(int player, const BattleCard* card);

// Break cards.
int BlChkBreakCost(int player, const BattleCard* card);
int BlChkBreakTarget(int player, const BattleCard* card, int showMarks, float refresh);
int BlMarkBreakTargetSide(int player, int side, const BattleCard* card, int showMarks, float refresh);
int BlChkBreakTargetOne(int player, int side, const CardStack* stack, const BattleCard* card, int nameOnField);

int BlIsInflAggressive(int player, int area);
int BlHasRulePower(int player);

// Candidate marks: each marks the cards of its scope that may not be chosen
// now and answers whether one may. refresh is the alpha factor of the human's
// rule area (0 while the human's open hand lies over it).
int BlMarkHandBreak(int player, int showMarks, float refresh);
int BlMarkHandChara(int player, int showMarks, float refresh);
int BlMarkPowerTarget(int player, int showMarks, float refresh);
int BlMarkPayChara(int player, int showMarks, float refresh);
int BlMarkAttackChara(int player, int showMarks, float refresh);
int BlMarkGuardChara(int player, int showMarks, float refresh);
int BlMarkInflChara(int player, int showMarks, float refresh);
void BlMarkFieldAll(int showMarks, float refresh);

void BlClearMark(int player, int withHand);
void BlClearMarkBoth(int withHand);
void BlClearMarkAll(int withHand);
void BlClearMarkAllRefresh();

void BlUpdateDrawCount();
void BlCalcDrawCount(int player);
