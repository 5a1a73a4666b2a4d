/*
 * Decides which cards a player may play or choose and records the answer as marks on the cards
 * themselves. The tests read card records and power counts through shared walkers over the
 * influence rings and rule stacks. The selection functions run such a test over a hand or the
 * field, mark the cards that fail and answer 1 if a candidate is left. Marks are only ORed in, so
 * they pile up over successive selections until one of the clear functions resets them. The
 * board's refresh hook, when set, is called once the marks of a pass are in place.
 */
#include "boardRules.h"

#include <cstdio>

#include "Gloabel.h"
#include "boardState.h"
#include "log.h"

namespace {

// There is no null test, so both the card and its pCard record must be set for every card that
// reaches these rules.
const CARDDATA& Record(const BattleCard* card) { return *card->pCard; }

// BL_MARK_NOT_SELECT is set even when showMarks is 0; only the dimming is left out. A silent query
// therefore still changes the cards and has to be cleared afterwards.
void Mark(BattleCard* card, int showMarks) { card->marks |= showMarks ? BL_MARK_DIM | BL_MARK_NOT_SELECT : BL_MARK_NOT_SELECT; }

// Calls f for every stack of every influence ring, the lower ones included.
template <typename F>
void ForEachRingStack(int player, F f)
{
    // A ring is circular: the walk starts at the top and ends on reaching it again, so f must not
    // relink or free stacks. A null entry is an area without a stack.
    for (CardStack* const top : BlGetDeck(player)->pInfl) {
        if (!top) continue;
        CardStack* stack = top;
        do {
            f(stack);
            stack = stack->pNext;
        } while (stack != top);
    }
}

// Visits just the top stack of each ring, for rules in which the covered stacks have no say.
template <typename F>
void ForEachInflTop(int player, F f)
{
    for (CardStack* const top : BlGetDeck(player)->pInfl) {
        if (top) f(top);
    }
}

template <typename F>
void ForEachRuleStack(int player, F f)
{
    // Entries 0 to nRuleCount - 1 are used without a null test, so the rule array has to stay
    // packed.
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) f(deck->pRule[i]);
}

void Refresh(float humanRuleT)
{
    const BLBOARDLINKS& links = BlGetBoardLinks();
    if (links.pfnRefreshMarks) links.pfnRefreshMarks(2, 1.0f, humanRuleT, 1, 1);
}

void MarkOpponentField(int player, int showMarks)
{
    // The XOR turns 0 into 1 and 1 into 0, so player must be one of these two values.
    const int other = player ^ 1;
    ForEachInflTop(other, [&](CardStack* stack) { Mark(stack->pTop, showMarks); });
    ForEachRuleStack(other, [&](CardStack* stack) { Mark(stack->pTop, showMarks); });
}

// Own influence tops are never candidates; own rule stacks are when they hold
// a power card: the characters that can pay, attack or guard.
int MarkPoweredRule(int player, int showMarks, float refresh)
{
    int found = 0;
    ForEachInflTop(player, [&](CardStack* stack) { Mark(stack->pTop, showMarks); });
    ForEachRuleStack(player, [&](CardStack* stack) {
        if (stack->nPowerCount > 0)
            found = 1;
        else
            Mark(stack->pTop, showMarks);
    });
    MarkOpponentField(player, showMarks);
    if (showMarks) Refresh(refresh);
    return found;
}

}  // namespace

// Covered influence stacks count too. A nameId of 0 would match any unnamed card, so callers here
// rule out 0 first.
int BlIsNameOnField(int player, uint16_t nameId)
{
    int found = 0;
    ForEachRingStack(player, [&](CardStack* stack) { found |= Record(stack->pTop).nameId == nameId; });
    ForEachRuleStack(player, [&](CardStack* stack) { found |= Record(stack->pTop).nameId == nameId; });
    return found;
}

// With onlyUnpowered set, a stack holding power cards is passed over even if its name matches.
int BlIsNameOnTop(int player, uint16_t nameId, int onlyUnpowered)
{
    int found = 0;
    const auto test = [&](CardStack* stack) {
        if (onlyUnpowered && stack->nPowerCount > 0) return;
        found |= Record(stack->pTop).nameId == nameId;
    };
    ForEachInflTop(player, test);
    ForEachRuleStack(player, test);
    return found;
}

int BlIsCardNameOnField(const BattleCard* card)
{
    const uint16_t name = Record(card).nameId;
    return name != 0 && (BlIsNameOnField(0, name) || BlIsNameOnField(1, name));
}

// An unnamed card is never barred. For a break card the bar is lifted by its name on one of the
// player's own tops, powered or not, or on an opponent's top without power. A name found only on a
// covered influence stack still bars it.
int BlIsNameBarred(int player, const BattleCard* card)
{
    const CARDDATA& record = Record(card);
    if (record.nameId == 0) return 0;
    // A break card may cover a character of its own name.
    if (record.kind == CARD_KIND_BREAK &&
        (BlIsNameOnTop(player, record.nameId, 0) || BlIsNameOnTop(player ^ 1, record.nameId, 1)))
        return 0;
    return BlIsNameOnField(0, record.nameId) || BlIsNameOnField(1, record.nameId);
}

// Only the player's rule stacks pay. With cost 3 and factor 2, stacks holding 2, 1 and 0 power
// cards sum to 3 and pass the cost, and two of their tops must share the card's faction. A cost or
// factor of 0 asks for nothing.
int BlChkBreakCost(int player, const BattleCard* card)
{
    const CARDDATA& record = Record(card);
    if (record.kind != CARD_KIND_BREAK) return 0;
    uint8_t factorCount = 0;
    uint8_t powerSum = 0;
    ForEachRuleStack(player, [&](CardStack* stack) {
        if (Record(stack->pTop).faction == record.faction) ++factorCount;
        powerSum = uint8_t(powerSum + stack->nPowerCount);
    });
    if (record.cost && powerSum < record.cost) return 0;
    if (record.factor && factorCount < record.factor) return 0;
    return 1;
}

int BlChkBreakTargetOne(int player, int side, const CardStack* stack, const BattleCard* card, int nameOnField)
{
    // Power cards shield a character from the opponent's break cards but not from its owner's.
    if (side != player && stack->nPowerCount > 0) return 0;
    const CARDDATA& top = Record(stack->pTop);
    const CARDDATA& breaker = Record(card);
    // An unnamed top is a target only while the breaker's name is absent from both fields; a named
    // top must carry the same name. With breaker name 5 already in play, a top named 5 passes and
    // an unnamed one fails.
    if (!((top.nameId == 0 && !nameOnField) || top.nameId == breaker.nameId)) return 0;
    // One common icon bit in either mask is enough: 6 & 4 gives 4 and passes, 2 & 4 gives 0 and
    // fails.
    return (top.iconMask0 & breaker.iconMask0) != 0 || (top.iconMask1 & breaker.iconMask1) != 0;
}

int BlMarkBreakTargetSide(int player, int side, const BattleCard* card, int showMarks, float refresh)
{
    const int nameOnField = BlIsCardNameOnField(card);
    int found = 0;
    const auto test = [&](CardStack* stack) {
        if (BlChkBreakTargetOne(player, side, stack, card, nameOnField))
            found = 1;
        else
            Mark(stack->pTop, showMarks);
    };
    // Covered influence stacks are tested as well, so a break can aim below the top of a ring.
    ForEachRingStack(side, test);
    ForEachRuleStack(side, test);
    if (showMarks) Refresh(refresh);
    return found;
}

int BlChkBreakTarget(int player, const BattleCard* card, int showMarks, float refresh)
{
    if (Record(card).kind != CARD_KIND_BREAK) return 0;
    // Both sides always run, so that both are marked.
    const int own = BlMarkBreakTargetSide(player, player, card, showMarks, refresh);
    const int other = BlMarkBreakTargetSide(player, player ^ 1, card, showMarks, refresh);
    if (!own && !other) return 0;
    char line[128];
    snprintf(line, sizeof line, "User:%d, %sにブレイク可能\n", player, Record(card).name);
    DebugOutput(line);
    return 1;
}

int BlIsInflAggressive(int player, int area)
{
    // An area without a stack has a null top and answers 0.
    const CardStack* const top = BlGetInflTop(player, area);
    return top && (Record(top->pTop).flags & CARD_FLAG_AGGRESSIVE) != 0;
}

int BlHasRulePower(int player)
{
    int found = 0;
    ForEachRuleStack(player, [&](CardStack* stack) { found |= stack->nPowerCount > 0; });
    return found;
}

int BlMarkHandBreak(int player, int showMarks, float refresh)
{
    PlayerDeck* const deck = BlGetDeck(player);
    int found = 0;
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        BattleCard* const card = deck->pHand[i];
        int playable = Record(card).kind == CARD_KIND_BREAK && !BlIsNameBarred(player, card) &&
                       BlChkBreakCost(player, card);
        if (playable) {
            // The target search marks field cards even with showMarks 0, so those marks are wiped
            // before the next hand card is tried. Passing 0 to the clear keeps the marks this loop
            // has already put on the hand.
            playable = BlChkBreakTarget(player, card, 0, refresh);
            BlClearMarkAll(0);
        }
        if (playable)
            found = 1;
        else
            Mark(card, showMarks);
    }
    if (showMarks) Refresh(refresh);
    return found;
}

int BlMarkHandChara(int player, int showMarks, float refresh)
{
    PlayerDeck* const deck = BlGetDeck(player);
    int found = 0;
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        BattleCard* const card = deck->pHand[i];
        if (Record(card).kind == CARD_KIND_CHARACTER && !BlIsNameBarred(player, card))
            found = 1;
        else
            Mark(card, showMarks);
    }
    if (showMarks) Refresh(refresh);
    return found;
}

int BlMarkPowerTarget(int player, int showMarks, float refresh)
{
    int found = 0;
    const auto test = [&](CardStack* stack) {
        // A stack whose power count equals its top card's mental value is full and gets marked.
        // With mental 3, counts 0 to 2 leave it a candidate.
        if (stack->nPowerCount != Record(stack->pTop).mental)
            found = 1;
        else
            Mark(stack->pTop, showMarks);
    };
    ForEachInflTop(player, test);
    ForEachRuleStack(player, test);
    MarkOpponentField(player, showMarks);
    if (showMarks) Refresh(refresh);
    return found;
}

int BlMarkPayChara(int player, int showMarks, float refresh) { return MarkPoweredRule(player, showMarks, refresh); }

int BlMarkAttackChara(int player, int showMarks, float refresh) { return MarkPoweredRule(player, showMarks, refresh); }

int BlMarkGuardChara(int player, int showMarks, float refresh) { return MarkPoweredRule(player, showMarks, refresh); }

int BlMarkInflChara(int player, int showMarks, float refresh)
{
    int found = 0;
    // The player's influence tops are the candidates here, so they are left unmarked and one of
    // them is enough for an answer of 1.
    ForEachInflTop(player, [&](CardStack*) { found = 1; });
    ForEachRuleStack(player, [&](CardStack* stack) { Mark(stack->pTop, showMarks); });
    MarkOpponentField(player, showMarks);
    if (showMarks) Refresh(refresh);
    return found;
}

// Leaves no candidate on either side, covered influence stacks included; the hands are not
// touched.
void BlMarkFieldAll(int showMarks, float refresh)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        ForEachRingStack(player, [&](CardStack* stack) { Mark(stack->pTop, showMarks); });
        ForEachRuleStack(player, [&](CardStack* stack) { Mark(stack->pTop, showMarks); });
    }
    if (showMarks) Refresh(refresh);
}

// Resets the whole marks word of each stack's top card, the same card the selection functions
// mark. Hand marks stay unless withHand is set.
void BlClearMark(int player, int withHand)
{
    ForEachRingStack(player, [](CardStack* stack) { stack->pTop->marks = 0; });
    ForEachRuleStack(player, [](CardStack* stack) { stack->pTop->marks = 0; });
    if (!withHand) return;
    PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) deck->pHand[i]->marks = 0;
}

void BlClearMarkBoth(int withHand)
{
    BlClearMark(0, withHand);
    BlClearMark(1, withHand);
}

// Calls the hook even though nothing is marked any more, so that the cleared state reaches it too.
void BlClearMarkAll(int withHand)
{
    BlClearMarkBoth(withHand);
    const BLBOARDLINKS& links = BlGetBoardLinks();
    if (links.pfnRefreshMarks) links.pfnRefreshMarks(2, 1.0f, 1.0f, 1, withHand);
}

void BlClearMarkAllRefresh()
{
    BlClearMarkBoth(1);
    Refresh(0.0f);
}

void BlUpdateDrawCount()
{
    BlCalcDrawCount(0);
    BlCalcDrawCount(1);
}

// Counts afresh from 1 on each call, so repeated calls do not add up. Rule tops with bonuses 1 and
// 2 give 1 + 1 + 2 = 4; influence cards add nothing. It has to run again after a change to the
// rule stacks for nDrawCount to follow.
void BlCalcDrawCount(int player)
{
    int count = 1;
    ForEachRuleStack(player, [&](CardStack* stack) { count += Record(stack->pTop).drawBonus; });
    BlGetDeck(player)->nDrawCount = count;
}
