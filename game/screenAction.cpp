// The screen actions of a match (the deal, the hands opening and closing,
// the phase panels and their lamps, the battle) and the tutorial's effects
// on its own sprites, on the board's action queue.
#include <algorithm>
#include <cmath>

#include "Gloabel.h"
#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "drawList.h"
#include "formWindow.h"
#include "input.h"
#include "log.h"
#include "startup.h"
#include "taskList.h"
#include "texture.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kDealDelay = 15;
constexpr int kDealRound = 20;
constexpr float kHandStep = 0.1f;
constexpr float kPanelStep = 0.1f;
constexpr int kBlinkFrames = 30;
constexpr int kBlinkPeriod = 7;
constexpr uint32_t kVeilColor = 0x80000000;
constexpr int kVeilRow = 600;
constexpr int kBattlePriority = 3652;
constexpr float kBattleScale = 0.5f;
constexpr int kRevealCount = 40;
constexpr int kSlideStay = 60;

enum {
    kEvDamage = 0,
    kEvAttacked = 3,
    kEvNoGuard = 4,
    kEvBothDestroyed = 5,
    kEvOneDestroyed = 6,
};

// Ends an action: the handlers return 1 on their last call and 0 while they have more to do. The
// done word is optional, as the deal is queued without one.
int Finish(ActBlock* b)
{
    if (b->pDone) *b->pDone = 1;
    return 1;
}

int Clicked()
{
    const INPUTSTATE* in = InputDevGetState();
    return in && (in->wPush & INPUT_LCLICK);
}

void Veil(int on, int area = FADE_VEIL_ALL) { g_Fade.SetVeil(on, kVeilColor, kVeilRow, area); }

// Needs a real sprite; callers that may hold a null one, such as HideLamps and Blink, test it
// first.
void ShowSprite(SPRITEDRAW* s, int shown)
{
    s->flags = shown ? s->flags & ~DRAWFLAG_HIDE : s->flags | DRAWFLAG_HIDE;
}

// The blink of a phase lamp: frame n (from 1) is dark when n div 7 is odd.
int LampLitOn(int frame) { return (frame / kBlinkPeriod) % 2 == 0; }

void HideLamps(int player)
{
    // Row 0 is the panel itself and stays visible; the lamps begin at row 1.
    for (int row = 1; row < DECK_PANEL_ROWS; ++row)
        if (SPRITEDRAW* s = DeckGetPanelSprite(player, row)) ShowSprite(s, 0);
}

// Answers 1 once the 30 frames of the blink have run; the lamp is left lit.
int Blink(ActScreenBlock* b, int player, int phase)
{
    // The lamp of a phase sits one row below its number, and a phase out of range is pulled to the
    // nearest valid one. A missing lamp still uses up its 30 frames, so the action ends either
    // way.
    SPRITEDRAW* lamp = DeckGetPanelSprite(player, 1 + std::clamp(phase, 0, DECK_PHASE_END));
    ++b->nCounter;
    if (lamp) ShowSprite(lamp, b->nCounter >= kBlinkFrames || LampLitOn(b->nCounter));
    return b->nCounter >= kBlinkFrames;
}

ActScreenBlock* Screen(ActBlock* b) { return static_cast<ActScreenBlock*>(b); }
ActBattleBlock* Battle(ActBlock* b) { return static_cast<ActBattleBlock*>(b); }

// ---------------------------------------------------------------------------
// Deal, hands, panels, lamps
// ---------------------------------------------------------------------------

void LayDealCard(int player, BattleCard* card, int k)
{
    const DECKPOS base = DeckSidewaysPos(DeckGetAreaPos(player, BL_AREA_DECK));
    SPRITEDRAW& s = card->sprite;
    // Two neighbouring cards share an offset, so the pile shifts one pixel for every second card:
    // card 39 lies 19 pixels from card 0. The shift runs up and left for player 0, down and right
    // for player 1.
    s.x = player ? base.x + k / 2 : base.x - k / 2;
    s.y = player ? base.y + k / 2 : base.y - k / 2;
    // A plain assignment, not an OR: it drops whatever flags the card had before, the hide flag
    // included.
    s.flags = SPRFLAG_TRANSFORM;
    s.scale = 0.25f;
    s.rotX = s.rotY = 0;
    s.rotZ = player ? kPi / 2 : 3 * kPi / 2;
    s.pTexture = g_pCardBackTex;
    uint32_t w = 0, h = 0;
    if (g_pCardBackTex) g_pCardBackTex->GetSize(&w, &h);
    s.rcSize = RECT{0, 0, int32_t(w), int32_t(h)};
    s.priority = DECK_PRI_DEAL;
}

// Lays both decks in rounds of 20 slots. nValue counts down the pause before a round and nUser is
// the first slot not yet dealt; it has to start at 0, as ActQueueDeal sets only nValue. For 40
// slots, cards 0 to 19 appear on call 16, 20 to 39 on call 32, and call 48 reports the end.
int DoDeal(ActScreenBlock* b)
{
    if (b->nValue > 0) {
        --b->nValue;
        return 0;
    }
    // Tested after the pause, so the last round stays on screen for its 15 frames before the deal
    // counts as finished.
    if (b->nUser >= BL_CARD_NUM) {
        DeckSetDealFinished(1);
        return Finish(b);
    }
    // A deck shorter than 40 lays only the slots it holds, in the same rounds.
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        const CardPile& pile = BlGetDeck(player)->deck;
        for (int k = b->nUser; k < b->nUser + kDealRound && k < pile.nCount; ++k) LayDealCard(player, pile.pCard[k], k);
    }
    b->nUser += kDealRound;
    b->nValue = kDealDelay;
    return 0;
}

// Slides one hand, or both when nUser is 2, between its hidden and shown rows in about ten calls.
// The first call stores the rows for each player and already makes the first step.
int DoHandOpen(ActScreenBlock* b)
{
    const int open = b->nOpen;
    const auto each = [&](auto&& fn) {
        for (int player = 0; player < BL_PLAYER_NUM; ++player)
            if (b->nUser == 2 || b->nUser == player) fn(player);
    };
    if (b->dwProgNo == 0) {
        each([&](int player) {
            const int hidden = DeckGetHandHiddenY(player), shown = DeckGetHandShownY(player);
            b->start[player] = open ? hidden : shown;
            b->end[player] = open ? shown : hidden;
            // Laid out around the index, so that cards about to be drawn find their places free.
            if (open && b->nUser != 2 && b->nValue != 0 && BlGetBoardLinks().pfnLayoutHand)
                BlGetBoardLinks().pfnLayoutHand(player, b->nValue);
            // Mode 0 holds for the length of the slide; the last call replaces it with 2 for an
            // open hand or 1 for a closed one.
            DeckSetScrollMode(player, 0);
        });
        b->t = 0;
        b->dwProgNo = 1;
    }
    b->t += kHandStep;
    const float t = std::min(b->t, 1.0f);
    each([&](int player) {
        PlayerDeck* deck = BlGetDeck(player);
        // The last step takes the end row itself, so no rounding of the interpolation is left in
        // the cards' resting place. The loop reads the hand anew on each call, so a card that
        // joins during the slide moves with the rest.
        const int y = b->t >= 1.0f ? b->end[player] : ActLerp(b->start[player], b->end[player], t);
        for (int i = 0; i < deck->nMyCardCount; ++i) deck->pHand[i]->sprite.y = y;
        // The open hand lies over the rule area, which fades out under it.
        DeckFadeRule(player, t, !open);
    });
    if (b->t < 1.0f) return 0;
    each([&](int player) { DeckSetScrollMode(player, open ? 2 : 1); });
    return Finish(b);
}

// Moves a phase panel with its lamps in or out. State 0 prepares the sprites, state 1 slides them,
// and state 2, reached only on the way in, blinks the lamp of the phase in nPosition.
int DoPhasePanel(ActScreenBlock* b)
{
    const int player = b->nUser;
    const int in = b->nOpen;
    if (b->dwProgNo == 0) {
        for (int row = 0; row < DECK_PANEL_ROWS; ++row) {
            SPRITEDRAW* s = DeckGetPanelSprite(player, row);
            // Without its sprites the panel counts as done at once, so whoever polls the done word
            // does not wait forever. Later states use the sprites without testing them again.
            if (!s) return Finish(b);
            s->flags |= SPRFLAG_TRANSFORM;
            if (in) s->priority = row ? DECK_PRI_LAMP_IN : DECK_PRI_PANEL_IN;
        }
        b->t = 0;
        b->dwProgNo = 1;
    }
    if (b->dwProgNo == 1) {
        // The game speed scales the step: speed 1 takes about ten calls, speed 2 about five.
        b->t += DeckGetSpeed() * kPanelStep;
        // The last call skips the interpolation below, so nothing here writes the exact end
        // position; the resting state is left to DeckSetPanelState.
        if (b->t >= 1.0f) {
            DeckSetPanelState(player, in);
            if (!in) {
                if (b->nPosition == DECK_PHASE_END) ShowSprite(DeckGetPanelSprite(player, 1 + DECK_PHASE_END), 0);
                return Finish(b);
            }
            // All lamps go dark and the counter returns to 0 before the blink, which begins on the
            // next call.
            HideLamps(player);
            b->nCounter = 0;
            b->dwProgNo = 2;
            return 0;
        }
        for (int row = 0; row < DECK_PANEL_ROWS; ++row) {
            SPRITEDRAW* s = DeckGetPanelSprite(player, row);
            // The starting point is the resting place of the opposite state, so one loop serves
            // both directions.
            const DECKPOS from = DeckGetPanelPos(player, row, !in), to = DeckGetPanelPos(player, row, in);
            s->x = ActLerp(from.x, to.x, b->t);
            s->y = ActLerp(from.y, to.y, b->t);
            // The panel grows from half to full size on the way in and shrinks back on the way
            // out; halfway, both give 0.75.
            s->scale = in ? 0.5f + 0.5f * b->t : 1.0f - 0.5f * b->t;
        }
        return 0;
    }
    return Blink(b, player, b->nPosition) ? Finish(b) : 0;
}

// Switches a lamp on a panel that is already in place. Switching on darkens the other lamps and
// blinks the new one, with nCounter expected to start at 0 in a new block.
int DoPhaseLamp(ActScreenBlock* b)
{
    const int player = b->nUser;
    if (!DeckGetPanelSprite(player, 0)) return Finish(b);
    if (!b->nOpen) {
        // Switching off acts on the end lamp alone. Any other lamp stays lit until the next one
        // comes on and HideLamps clears the rows.
        if (b->nPosition == DECK_PHASE_END) ShowSprite(DeckGetPanelSprite(player, 1 + DECK_PHASE_END), 0);
        return Finish(b);
    }
    if (b->dwProgNo == 0) {
        HideLamps(player);
        b->dwProgNo = 1;
    }
    return Blink(b, player, b->nPosition) ? Finish(b) : 0;
}

// ---------------------------------------------------------------------------
// Battle
// ---------------------------------------------------------------------------

int FinishBattle(ActBattleBlock* b, int result)
{
    // The done word of a battle carries a VSRES result instead of the plain 1 that Finish writes.
    if (b->pDone) *b->pDone = uint32_t(result);
    return 1;
}

// A battle sprite: a copy of the card's sprite, half size, above the veil.
void CopyToBattleSprite(int i, const BattleCard* card, int x, uint32_t flags)
{
    // Working on a copy leaves the card's own sprite where it lies on the board. The copy also
    // brings the card's y along, so callers set the starting row right after this call.
    SPRITEDRAW* s = DeckGetBattleSprite(i);
    *s = card->sprite;
    s->scale = kBattleScale;
    s->priority = kBattlePriority;
    s->x = x;
    s->flags = flags;
}

// Sprites entering from below or from above, by the side they come from.
void PlaceFromBelow(int& x, int& startY, int& endY)
{
    // Both entries cover 278 pixels, from 600 up to 322 here and from -200 down to 78 below, so
    // sprites driven by the same t move equally fast.
    x = 383;
    startY = 600;
    endY = 322;
}
void PlaceFromAbove(int& x, int& startY, int& endY)
{
    x = 277;
    startY = -200;
    endY = 78;
}

// Advances the shared b->t and places one sprite, answering 1 on arrival. b->t must be 0 before
// the first call, which is why states leading to a slide reset it.
int Slide(ActBattleBlock* b, int sprite, int startY, int endY)
{
    b->t += ActStep();
    SPRITEDRAW* s = DeckGetBattleSprite(sprite);
    s->y = b->t >= 1.0f ? endY : ActLerp(startY, endY, b->t);
    return b->t >= 1.0f;
}

void HideBattle(int both)
{
    ShowSprite(DeckGetBattleSprite(0), 0);
    if (both) ShowSprite(DeckGetBattleSprite(1), 0);
}

void React(int event, ActBattleBlock* b) { BlReactionSet(event, b->pAttacker, 0); }

// The winner is the other player, and the result is that player's number plus 2: a beaten defender
// 0 gives 3, a beaten defender 1 gives 2.
int LoserResult(int defender) { return (defender ^ 1) + 2; }

// The message carries the battle block itself, and the states then poll b->nAnswer. The reply that
// lands in the local variable is not used.
void Ask(ActBattleBlock* b, int code)
{
    int32_t answer = 0;
    TaskSendMsg(VSMODE_TASK_ID, code, b, 0, &answer);
}

// Sends a beaten card's stack to its destroy action. If no block can be had, the done word is set
// to 1 at once, so the waiting state still moves on.
void QueueDestroy(int player, int area, int index, uint32_t* done)
{
    ActMoveBlock* d = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, area == BL_AREA_RULE ? ACT_RULE_DESTROY : ACT_INFL_DESTROY));
    if (!d) {
        *done = 1;
        return;
    }
    *done = 0;
    d->pDone = done;
    d->nUser = player;
    // The two destroy actions read nPosition differently: the rule one gets the stack's index, the
    // influence one gets the area.
    d->nPosition = area == BL_AREA_RULE ? index : area;
    AddAction(ACT_FAMILY_CARD, d);
}

// Judges both players, as a fight can leave neither, one or both of them beaten; both at once is a
// draw.
int BattleResult()
{
    const int human = BlIsDamageLost(0), cpu = BlIsDamageLost(1);
    if (!human && !cpu) return VSRES_GOON;
    if (!human) return VSRES_WIN;
    if (!cpu) return VSRES_LOSE;
    return VSRES_DRAW;
}

// Finds the attacking card, places its sprite and chooses the opening state. A bad index or area
// ends the battle with VSRES_GOON, so the match continues as if no attack had been made.
int BattleSetUp(ActBattleBlock* b)
{
    const int attacker = b->nUser;
    if (b->nValue == BL_AREA_RULE) {
        if (b->nPosition < 0 || b->nPosition >= BlGetDeck(attacker)->nRuleCount) {
            DebugPrintf("%s: no rule stack %d\n", __func__, b->nPosition);
            return FinishBattle(b, VSRES_GOON);
        }
        b->pAttacker = BlGetRuleStack(attacker, b->nPosition)->pTop;
        // A rule card whose player is also the defender attacks an influence area of its own side.
        // That fight has a fixed target and skips the guard question.
        b->bOwnArea = attacker == b->nDefender;
    } else {
        const CardStack* top = b->nValue >= BL_AREA_INFL && b->nValue < BL_AREA_RULE ? BlGetInflTop(attacker, b->nValue) : nullptr;
        if (!top) {
            DebugPrintf("%s: no influence top in area %d\n", __func__, b->nValue);
            return FinishBattle(b, VSRES_GOON);
        }
        b->pAttacker = top->pTop;
        b->bFromInfl = 1;
    }
    // The attacker comes from its own side; an influence attacker turns on its own player.
    const int fromBelow = (attacker == 0) != (b->bFromInfl != 0);
    if (fromBelow) {
        PlaceFromBelow(b->atkX, b->atkStartY, b->atkEndY);
    } else {
        PlaceFromAbove(b->atkX, b->atkStartY, b->atkEndY);
    }
    CopyToBattleSprite(0, b->pAttacker, b->atkX, b->bFromInfl ? 14u : 8u);
    DeckGetBattleSprite(0)->y = b->atkStartY;
    Veil(1);
    b->t = 0;
    if (b->bOwnArea) {
        const CardStack* target = b->nGuardArea >= BL_AREA_INFL && b->nGuardArea < BL_AREA_RULE
                                      ? BlGetInflTop(b->nDefender, b->nGuardArea)
                                      : nullptr;
        if (!target) {
            DebugPrintf("%s: no target in area %d\n", __func__, b->nGuardArea);
            // The veil and the attacker's sprite are already up at this point, so this exit has to
            // take them down, unlike the two earlier ones.
            Veil(0);
            HideBattle(1);
            return FinishBattle(b, VSRES_GOON);
        }
        b->pGuard = target->pTop;
        // The target enters opposite the attacker. Only rule cards get here, so attacker 1 came
        // from above and its target comes from below.
        if (attacker == 1) {
            PlaceFromBelow(b->grdX, b->grdStartY, b->grdEndY);
        } else {
            PlaceFromAbove(b->grdX, b->grdStartY, b->grdEndY);
        }
        CopyToBattleSprite(1, b->pGuard, b->grdX, 14u);
        DeckGetBattleSprite(1)->y = b->grdStartY;
        b->dwProgNo = 10;
    } else {
        b->dwProgNo = 1;
    }
    return 0;
}

// Runs the battle as a state machine on dwProgNo. States 1 to 3 bring in the attacker and ask
// about a guard; 4 to 7 deal unguarded damage; 10 to 12 show a fight within one side; 20 to 37
// choose and bring in a guard. Both kinds of fight meet at 41, which compares the cards; 50 to 72
// and 90 to 91 show the outcome, and 80 ends it.
int DoBattle(ActBattleBlock* b)
{
    const int defender = b->nDefender;
    switch (b->dwProgNo) {
    case 0: return BattleSetUp(b);
    case 1:
        if (!Slide(b, 0, b->atkStartY, b->atkEndY)) return 0;
        if (defender == 1) React(kEvAttacked, b);
        b->nAnswer = ACT_ANSWER_NONE;
        b->dwProgNo = 2;
        return 0;
    case 2:
        // Asking has a state of its own so that a cancelled guard selection can return here and
        // put the question again.
        Ask(b, defender == 1 ? VSMSG_CPU_GUARD : VSMSG_PLY_GUARD);
        b->dwProgNo = 3;
        return 0;
    case 3:
        // Any other value keeps the battle waiting. That includes a CANCEL left over from state
        // 21, which is not cleared before the question is repeated.
        if (b->nAnswer == ACT_ANSWER_GUARD) b->dwProgNo = 20;
        if (b->nAnswer == ACT_ANSWER_NO_GUARD) b->dwProgNo = 4;
        return 0;
    case 4:
        // State 6 compares the count for equality with the attack value, so it has to start from
        // 0.
        b->nFlips = 0;
        React(kEvNoGuard, b);
        // With defender 1 the attacker's name stays up until a click; with defender 0 the damage
        // starts without one.
        if (defender == 1) {
            FormSetGuideFmt(1, b->pAttacker->pCard->name);
            b->dwProgNo = 7;
        } else {
            Veil(0);
            HideBattle(0);
            b->dwProgNo = 5;
        }
        return 0;
    case 7:
        if (!Clicked()) return 0;
        Veil(0);
        HideBattle(0);
        FormSetGuide(0);
        b->dwProgNo = 5;
        return 0;
    case 5:
        // No attack means no damage: the match only goes on or ends as it stands.
        if (b->pAttacker->pCard->attack == 0)
            return FinishBattle(b, BlIsDamageLost(defender) ? LoserResult(defender) : VSRES_GOON);
        // Checked before each flip: a defender who must take damage with an empty deck loses at
        // once, however many flips remain.
        if (BlGetDeck(defender)->deck.nCount == 0) return FinishBattle(b, LoserResult(defender));
        {
            ActMoveBlock* flip = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, ACT_DAMAGE_FLIP));
            if (!flip) return FinishBattle(b, VSRES_GOON);
            // The word is cleared before the flip is queued, so state 6 cannot mistake an earlier
            // result for this one.
            b->dwAtkDone = 0;
            flip->pDone = &b->dwAtkDone;
            flip->nUser = defender;
            AddAction(ACT_FAMILY_CARD, flip);
        }
        b->dwProgNo = 6;
        [[fallthrough]];
    case 6:
        if (!b->dwAtkDone) return 0;
        // One card is flipped per point of attack. With attack 3, flips 1 and 2 return to state 5
        // and the third goes on to the check below, so lost damage is judged after the full count.
        if (++b->nFlips != b->pAttacker->pCard->attack) {
            b->dwProgNo = 5;
            return 0;
        }
        if (!BlIsDamageLost(defender)) {
            React(kEvDamage, b);
            return FinishBattle(b, VSRES_GOON);
        }
        return FinishBattle(b, LoserResult(defender));
    case 10: {
        // Both sprites move on one step of b->t. Calling Slide for each would advance it twice per
        // call and double the speed.
        b->t += ActStep();
        const float t = std::min(b->t, 1.0f);
        DeckGetBattleSprite(0)->y = b->t >= 1.0f ? b->atkEndY : ActLerp(b->atkStartY, b->atkEndY, t);
        DeckGetBattleSprite(1)->y = b->t >= 1.0f ? b->grdEndY : ActLerp(b->grdStartY, b->grdEndY, t);
        if (b->t >= 1.0f) b->dwProgNo = 11;
        return 0;
    }
    case 11:
        FormSetGuideFmt(0, b->pAttacker->pCard->name);
        b->dwProgNo = 12;
        return 0;
    case 12:
        if (!Clicked()) return 0;
        FormSetGuide(0);
        b->dwProgNo = 41;
        return 0;
    case 20:
        // The GUARD answer from the first question is still in nAnswer. Left there, states 21 and
        // 30 would take it for a finished selection.
        b->nAnswer = ACT_ANSWER_NONE;
        if (defender == 1) {
            FormSetGuideFmt(0, b->pAttacker->pCard->name);
            b->dwProgNo = 29;
        } else {
            // The human picks the guard from the lower half, under its own veil.
            Veil(1, FADE_VEIL_UPPER);
            HideBattle(0);
            Ask(b, VSMSG_PLY_GUARDSEL);
            b->dwProgNo = 21;
        }
        return 0;
    case 21:
        if (b->nAnswer == ACT_ANSWER_CANCEL) {
            // A cancel undoes what state 20 did to the screen, then returns to the question
            // whether to guard at all.
            Veil(1);
            ShowSprite(DeckGetBattleSprite(0), 1);
            b->dwProgNo = 2;
        } else if (b->nAnswer != ACT_ANSWER_NONE) {
            b->dwProgNo = 30;
        }
        return 0;
    case 29:
        if (!Clicked()) return 0;
        Ask(b, VSMSG_CPU_GUARDSEL);
        b->dwProgNo = 30;
        return 0;
    case 30:
        // Defender 1 is waited for here; defender 0 has already answered in state 21 and passes
        // straight through.
        if (b->nAnswer == ACT_ANSWER_NONE) return 0;
        // A guard that names no rule stack is no guard: the attack goes on as unguarded.
        if (b->nGuardIndex < 0 || b->nGuardIndex >= BlGetDeck(defender)->nRuleCount) {
            DebugPrintf("%s: guard index %d names no rule stack: no guard\n", __func__, b->nGuardIndex);
            if (defender == 0) {
                Veil(1);
                ShowSprite(DeckGetBattleSprite(0), 1);
            }
            b->dwProgNo = 4;
            return 0;
        }
        Veil(0);
        HideBattle(0);
        FormSetGuide(0);
        // The guard's power cards leave before the fight, and state 31 holds the battle until that
        // action reports its end.
        SetActRulePowerCardToDustBox(defender, b->nGuardIndex);
        b->dwProgNo = 31;
        return 0;
    case 31:
        if (IsActRulePowerCardToDustBoxEnd()) b->dwProgNo = 35;
        return 0;
    case 35:
        Veil(1);
        ShowSprite(DeckGetBattleSprite(0), 1);
        // Read after the wait, so the guard is whatever card tops the stack once the power cards
        // are gone.
        b->pGuard = BlGetRuleStack(defender, b->nGuardIndex)->pTop;
        if (defender == 1) {
            PlaceFromAbove(b->grdX, b->grdStartY, b->grdEndY);
        } else {
            PlaceFromBelow(b->grdX, b->grdStartY, b->grdEndY);
        }
        CopyToBattleSprite(1, b->pGuard, b->grdX, SPRFLAG_TRANSFORM);
        DeckGetBattleSprite(1)->y = b->grdStartY;
        b->t = 0;
        b->dwProgNo = 36;
        return 0;
    case 36:
        if (Slide(b, 1, b->grdStartY, b->grdEndY)) b->dwProgNo = 37;
        return 0;
    case 37:
        FormSetGuideFmt(2, b->pGuard->pCard->name);
        b->dwProgNo = 40;
        return 0;
    case 40:
        if (Clicked()) b->dwProgNo = 41;
        return 0;
    case 41: {
        const CARDDATA* a = b->pAttacker->pCard;
        const CARDDATA* g = b->pGuard->pCard;
        // A card survives only if the other's attack is below its endurance; equal values destroy
        // it. Attacker 3/2 against guard 2/4, as attack/endurance: 2 < 2 fails and 3 < 4 holds, so
        // the guard alone lives and state 60 follows.
        const bool attackerLives = g->attack < a->endurance;
        const bool guardLives = a->attack < g->endurance;
        if (attackerLives && guardLives) {
            b->dwProgNo = 90;
        } else if (guardLives) {
            React(kEvOneDestroyed, b);
            b->dwProgNo = 60;
        } else if (attackerLives) {
            React(kEvOneDestroyed, b);
            b->dwProgNo = 50;
        } else {
            React(kEvBothDestroyed, b);
            b->dwProgNo = 70;
        }
        return 0;
    }
    case 50:
    case 60:
        // The guide names the survivor: the attacker in state 50, the guard in state 60.
        FormSetGuideFmt(3, (b->dwProgNo == 50 ? b->pAttacker : b->pGuard)->pCard->name);
        ++b->dwProgNo;
        return 0;
    case 70:
        FormSetGuide(15);
        b->dwProgNo = 71;
        return 0;
    case 90:
        FormSetGuide(15);
        b->dwProgNo = 91;
        return 0;
    case 51:
    case 61:
    case 71:
    case 91:
        if (!Clicked()) return 0;
        Veil(0);
        HideBattle(1);
        FormSetGuide(0);
        // Both words start as done, and QueueDestroy clears only the one it uses. A card that
        // survives therefore never holds up the wait in states 52, 62 and 72.
        b->dwAtkDone = b->dwGrdDone = 1;
        if (b->dwProgNo == 51 || b->dwProgNo == 71) QueueDestroy(defender, b->nGuardArea, b->nGuardIndex, &b->dwGrdDone);
        if (b->dwProgNo == 61 || b->dwProgNo == 71) QueueDestroy(b->nUser, b->nValue, b->nPosition, &b->dwAtkDone);
        // With no card destroyed there is nothing to wait for, so 91 jumps to 80; 51, 61 and 71
        // step on to 52, 62 and 72.
        b->dwProgNo = b->dwProgNo == 91 ? 80 : b->dwProgNo + 1;
        return 0;
    case 52:
    case 62:
    case 72:
        if (b->dwAtkDone && b->dwGrdDone) b->dwProgNo = 80;
        return 0;
    // State 80 has no label and lands here. The unguarded path finishes in state 5 or 6 and does
    // not pass through this point.
    default:
        BlUpdateDrawCount();
        return FinishBattle(b, BattleResult());
    }
}

// ---------------------------------------------------------------------------
// Tutorial effects
// ---------------------------------------------------------------------------

int TutorialTurnDown(ActMoveBlock* b)
{
    SPRITEDRAW* s = b->pSprite;
    if (!s) return Finish(b);
    b->t += ActStep();
    s->flags |= SPRFLAG_TRANSFORM;
    // The texture changes from halfway on, when the card stands nearly edge-on and the switch
    // shows least.
    if (b->t >= 0.5f && g_pCardBackTex) s->pTexture = g_pCardBackTex;
    if (b->t >= 1.0f) {
        s->rotY = 0;
        return Finish(b);
    }
    // The angle rises to a quarter turn and falls back instead of going on to a half turn, so the
    // new side is not mirrored: t of 0.25 and 0.75 both give an eighth turn.
    s->rotY = (b->t < 0.5f ? b->t : 1.0f - b->t) * kPi;
    return 0;
}

int TutorialMove(ActMoveBlock* b)
{
    SPRITEDRAW* s = b->pSprite;
    if (!s) return Finish(b);
    b->t += ActStep();
    const float t = std::min(b->t, 1.0f);
    s->flags |= SPRFLAG_TRANSFORM;
    s->x = ActLerp(42, 114, t);
    s->y = ActLerp(100, 200, t);
    // Turns from upright to the three-quarter angle that LayDealCard gives the cards of player 0,
    // so the card ends lying like a dealt one.
    s->rotZ = b->t >= 1.0f ? 3 * kPi / 2 : 2 * kPi - kPi / 2 * t;
    s->scale = 1.0f - 0.5f * t;
    return b->t >= 1.0f ? Finish(b) : 0;
}

int TutorialRise(ActMoveBlock* b)
{
    SPRITEDRAW* sprites = b->pSprite;
    if (!sprites) return Finish(b);
    if (b->dwProgNo == 0) {
        // pSprite is the base of an array here and must reach at least index 41. Sprite 40 gets
        // the place and size at which TutorialMove ends.
        SPRITEDRAW& s40 = sprites[40];
        s40.x = 114;
        s40.y = 200;
        s40.scale = 0.5f;
        s40.flags = SPRFLAG_TRANSFORM;
        sprites[41].x = 129;
        sprites[41].flags &= ~DRAWFLAG_HIDE;
        b->dwProgNo = 1;
    }
    b->t += ActStep();
    sprites[41].y = b->t >= 1.0f ? 285 : ActLerp(585, 285, b->t);
    return b->t >= 1.0f ? Finish(b) : 0;
}

int TutorialSlide(ActEffectBlock* b)
{
    SPRITEDRAW* sprites = b->pSprites;
    if (!sprites) return Finish(b);
    const auto place = [&](float t) {
        for (int i = 36; i < 40; ++i) {
            // Fans four stacked sprites out into a row. Sprites 36 to 39 start at x 78, 77, 76 and
            // 75 and end at 114, 254, 394 and 534, 140 pixels apart.
            sprites[i].x = ActLerp(114 - i, 140 * i - 4926, t);
            sprites[i].y = 200 - i;
        }
    };
    switch (b->dwProgNo) {
    case 0:
        b->t += ActStep();
        place(std::min(b->t, 1.0f));
        if (b->t >= 1.0f) {
            b->nCounter = kSlideStay;
            b->dwProgNo = 1;
        }
        return 0;
    case 1:
        if (--b->nCounter <= 0) {
            b->t = 0;
            b->dwProgNo = 2;
        }
        return 0;
    default:
        b->t += ActStep();
        // The way back runs the same path with t reversed, and the clamp to 0 puts the sprites
        // exactly on their starting places.
        place(std::max(0.0f, 1.0f - b->t));
        return b->t >= 1.0f ? Finish(b) : 0;
    }
}

int TutorialRevealDeckTop(ActMoveBlock* b)
{
    const CardPile& pile = BlGetDeck(1)->deck;
    if (pile.nCount == 0) return Finish(b);
    // The top card is looked up on every call, so the deck of player 1 has to stay unchanged while
    // the card turns.
    BattleCard* card = pile.pCard[pile.nCount - 1];
    const BLBOARDLINKS& links = BlGetBoardLinks();
    // The face is fetched when first needed. If none can be had, the turn still runs to its end
    // with the old texture.
    if (!card->pFace && links.pfnGetFace) card->pFace = links.pfnGetFace(card->pCard);
    b->t += ActStep();
    card->sprite.flags |= SPRFLAG_TRANSFORM;
    if (b->t >= 0.5f && card->pFace) card->sprite.pTexture = card->pFace;
    if (b->t >= 1.0f) {
        card->sprite.rotY = 0;
        return Finish(b);
    }
    card->sprite.rotY = (b->t < 0.5f ? b->t : 1.0f - b->t) * kPi;
    return 0;
}

}  // namespace

// The command tells which block type lies behind the base pointer, so a new command needs a cast
// that matches its block. An unknown command finishes at once.
int ActScreenHandler(ActBlock* block)
{
    switch (block->dwCommand) {
    case ACT_DEAL: return DoDeal(Screen(block));
    case ACT_HAND_OPEN: return DoHandOpen(Screen(block));
    case ACT_PHASE_PANEL: return DoPhasePanel(Screen(block));
    case ACT_PHASE_LAMP: return DoPhaseLamp(Screen(block));
    case ACT_BATTLE: return DoBattle(Battle(block));
    default: return Finish(block);
    }
}

int ActTutorialHandler(ActBlock* block)
{
    switch (block->dwCommand) {
    case 0: {
        ActEffectBlock* b = static_cast<ActEffectBlock*>(block);
        if (!b->pSprites) return Finish(b);
        // Reveals one sprite per call, 40 in all, with nCounter as the index. The array must hold
        // that many.
        b->pSprites[b->nCounter].flags &= ~DRAWFLAG_HIDE;
        return ++b->nCounter >= kRevealCount ? Finish(b) : 0;
    }
    case 1: return TutorialTurnDown(static_cast<ActMoveBlock*>(block));
    case 2: return TutorialMove(static_cast<ActMoveBlock*>(block));
    case 3: return TutorialRise(static_cast<ActMoveBlock*>(block));
    case 4: return TutorialSlide(static_cast<ActEffectBlock*>(block));
    case 5: return TutorialRevealDeckTop(static_cast<ActMoveBlock*>(block));
    default: return Finish(block);
    }
}

namespace {

// Clears the done word, queues a screen action that reports to it.
void RequestScreen(uint32_t command, int done, int player, int value, int open, int position)
{
    ActDoneFlags[done] = 0;
    ActScreenBlock* b = Screen(ActNewBlock(ACT_FAMILY_SCREEN, command));
    if (!b) {
        // No action will run to set the word, so it is set here and the caller's poll still
        // succeeds.
        ActDoneFlags[done] = 1;
        return;
    }
    b->pDone = &ActDoneFlags[done];
    b->nUser = player;
    b->nValue = value;
    b->nOpen = open;
    b->nPosition = position;
    AddAction(ACT_FAMILY_SCREEN, b);
}

}  // namespace

// Panel and lamp requests share one done word. With two of them under way, the first to finish
// would make IsActPhaseEnd answer for both.
void SetActPhasePanel(int player, int in, int phase) { RequestScreen(ACT_PHASE_PANEL, ACTDONE_PHASE, player, 0, in, phase); }

void SetActPhaseLamp(int player, int on, int phase) { RequestScreen(ACT_PHASE_LAMP, ACTDONE_PHASE, player, 0, on, phase); }

int IsActPhaseEnd() { return ActDoneFlags[ACTDONE_PHASE] == 1; }

// Player 2 stands for both hands. handIndex matters only when a single hand opens, and 0 leaves
// the layout as it is.
void SetActHandOpen(int player, int open, int handIndex)
{
    RequestScreen(ACT_HAND_OPEN, ACTDONE_HAND_OPEN, player, handIndex, open, 0);
}

int IsActHandOpenEnd() { return ActDoneFlags[ACTDONE_HAND_OPEN] == 1; }

void SetActBattle(int attacker, int attackerArea, int attackerIndex, int defender, int guardArea, int guardIndex)
{
    // The attacking stack is scrolled to before the battle starts. The index is checked here as
    // well, because BattleSetUp rejects a bad one only later.
    if (attackerArea == BL_AREA_RULE && attackerIndex >= 0 && attackerIndex < BlGetDeck(attacker)->nRuleCount)
        ActScrollRuleTo(attacker, attackerIndex);
    ActDoneFlags[ACTDONE_BATTLE] = 0;
    ActBattleBlock* b = Battle(ActNewBlock(ACT_FAMILY_SCREEN, ACT_BATTLE));
    if (!b) {
        // A battle that cannot start reports that the match goes on, so the caller polling for a
        // result is not left waiting.
        ActDoneFlags[ACTDONE_BATTLE] = VSRES_GOON;
        return;
    }
    b->pDone = &ActDoneFlags[ACTDONE_BATTLE];
    b->nUser = attacker;
    b->nValue = attackerArea;
    b->nPosition = attackerIndex;
    b->nDefender = defender;
    b->nGuardArea = guardArea;
    b->nGuardIndex = guardIndex;
    AddAction(ACT_FAMILY_SCREEN, b);
}

// The word is cleared to 0 when the battle is queued and then holds the VSRES result until the
// next battle.
int GetActBattleResult() { return int(ActDoneFlags[ACTDONE_BATTLE]); }

// The deal has no done word; its end is told through DeckSetDealFinished, which is also called
// here when no block can be had.
void ActQueueDeal()
{
    ActScreenBlock* b = Screen(ActNewBlock(ACT_FAMILY_SCREEN, ACT_DEAL));
    if (!b) {
        DeckSetDealFinished(1);
        return;
    }
    b->nValue = kDealDelay;
    AddAction(ACT_FAMILY_SCREEN, b);
}
