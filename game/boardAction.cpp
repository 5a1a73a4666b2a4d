/*
 * Animates the card moves of the battle board as a queue of small state machines. A SetAct
 * function clears a done flag and queues a block; on each frame ExecAction calls the handler of
 * the block's family, and frees the block once the handler answers nonzero. Between frames a move
 * keeps its step in dwProgNo and its progress in t, and the IsAct functions poll the flag it
 * raises at the end. Depending on the move, the board data changes before the flight or on
 * landing. A move may queue others, which start on the following frame.
 */
#include "boardAction.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Gloabel.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "log.h"
#include "memory.h"
#include "sound.h"
#include "startup.h"
#include "texture.h"

// 1 means finished or not requested, 0 under way. They start at 1 so that a caller polling before
// any request is not held up.
uint32_t ActDoneFlags[ACTDONE_NUM] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int nCallAddAction = 0;

namespace {

const char kActTag[] = "ACT ";
constexpr float kPi = 3.14159265358979f;
constexpr float kMoveStep = 0.05f;
// The destroy actions send their cards away this many frames apart, whatever the speed.
constexpr int kDestroyGap = 15;
constexpr float kHoldScale = 0.5f;
constexpr float kBoardScale = 0.25f;
constexpr int kCardSound = 2;

ActNode* g_pActHead = nullptr;

using ActHandler = int (*)(ActBlock* block);
// Indexed by the node's dwMessage, so the order must follow the family numbers; AddAction keeps
// the index in range.
const ActHandler kHandlers[ACT_FAMILY_NUM] = {ActDoneHandler, ActTutorialHandler, ActScreenHandler, ActCardHandler};

void PlayCardSound() { g_SoundMng.PlaySE(kCardSound); }

// The shared ending of the moves. Its 1 makes ExecAction free the block, so handlers return it
// straight away. pDone is null for moves nobody waits for.
int Finish(ActBlock* b)
{
    if (b->pDone) *b->pDone = 1;
    return 1;
}

// A face already held is not asked for again, so one ReleaseFace settles it. pFace can stay null,
// which is why Turn tests it before changing the picture.
void FetchFace(BattleCard* card)
{
    const BLBOARDLINKS& links = BlGetBoardLinks();
    if (!card->pFace && links.pfnGetFace) card->pFace = links.pfnGetFace(card->pCard);
}

void ReleaseFace(BattleCard* card)
{
    const BLBOARDLINKS& links = BlGetBoardLinks();
    if (card->pFace && links.pfnReleaseFace) links.pfnReleaseFace(card->pCard);
    card->pFace = nullptr;
}

void LayoutRule(int player, int n)
{
    if (BlGetBoardLinks().pfnLayoutRule) BlGetBoardLinks().pfnLayoutRule(player, n);
}

// Upright cards of player 1 lie turned half about; sideways cards a quarter more.
float UprightRot(int player) { return player ? kPi : 2 * kPi; }
// A quarter turn below the upright value: 3 pi / 2 against 2 pi for player 0, pi / 2 against pi
// for player 1.
float SidewaysRot(int player) { return player ? kPi / 2 : 3 * kPi / 2; }
// A rotation at rest, 2 pi being 0.
float AtRest(float rot) { return rot >= 2 * kPi - 1e-4f ? rot - 2 * kPi : rot; }

// Fixes both ends of the flight and the starting rotation, and zeroes t, which turns and flights
// share. The sprite does not move until Fly.
void BeginFlight(ActMoveBlock* b, const SPRITEDRAW& s, DECKPOS end)
{
    b->t = 0;
    b->startX = s.x;
    b->startY = s.y;
    b->endX = end.x;
    b->endY = end.y;
    b->savedRotZ = s.rotZ;
}

// One frame of a linear flight: position, rotation about Z from the saved
// start and scale; answers 1 on the finishing frame, which puts every value
// at its end exactly (repeated steps of 0.05 overshoot 1 in floats).
int Fly(ActMoveBlock* b, SPRITEDRAW& s, float rotTo, float scaleFrom, float scaleTo)
{
    b->t += ActStep();
    s.flags |= SPRFLAG_TRANSFORM;
    if (b->t >= 1.0f) {
        s.x = b->endX;
        s.y = b->endY;
        s.rotZ = AtRest(rotTo);
        s.scale = scaleTo;
        return 1;
    }
    s.x = ActLerp(b->startX, b->endX, b->t);
    s.y = ActLerp(b->startY, b->endY, b->t);
    // An upright card of player 0 at 0 turns from 2 pi, the short way.
    const float from = rotTo - b->savedRotZ > kPi + 1e-3f ? b->savedRotZ + 2 * kPi : b->savedRotZ;
    // A player 0 card at 0 going sideways to 3 pi / 2 differs by more than pi, so it starts from 2
    // pi and turns back a quarter instead of three quarters forward.
    s.rotZ = from + (rotTo - from) * b->t;
    s.scale = scaleFrom + (scaleTo - scaleFrom) * b->t;
    return 0;
}

// One frame of a half-turn about Y; the picture changes sides at t = 0.5.
int Turn(ActMoveBlock* b, BattleCard* card, int faceUp)
{
    SPRITEDRAW& s = card->sprite;
    b->t += ActStep();
    s.flags |= SPRFLAG_TRANSFORM;
    // Halfway the card is edge on, so the change of picture is not seen. The tests ask what is
    // shown now, so a swap is not repeated on later frames. Going face down, the back is put in
    // before the face is released, so the sprite does not keep a released texture.
    if (b->t >= 0.5f) {
        if (faceUp && ActShowsBack(s)) {
            FetchFace(card);
            if (card->pFace) s.pTexture = card->pFace;
        } else if (!faceUp && !ActShowsBack(s)) {
            s.pTexture = g_pCardBackTex;
            ReleaseFace(card);
        }
    }
    if (b->t >= 1.0f) {
        s.rotY = 0;
        b->t = 0;
        return 1;
    }
    // The angle climbs to pi / 2 and comes back: t = 0.25 and t = 0.75 both give pi / 4. The card
    // ends at 0 with the other picture, not at pi.
    s.rotY = (b->t < 0.5f ? b->t : 1.0f - b->t) * kPi;
    return 0;
}

DECKPOS Offset(DECKPOS p, DECKPOS d) { return {p.x + d.x, p.y + d.y}; }

// An index outside the visible window is held to its nearest end: with nRuleFirst 3, rule 1 gives
// -2 and so slot 0.
DECKPOS RuleSlotOf(int player, int index)
{
    return DeckGetRuleSlotPos(player, std::clamp(index - BlGetDeck(player)->nRuleFirst, 0, DECK_RULE_SHOWN - 1));
}

DECKPOS PowerSpot(int player, DECKPOS charaPos)
{
    return Offset(DeckSidewaysPos(charaPos), DeckGetPowerOffset(player));
}

// Where a card leaving the field comes to rest, and how it lies there.
struct PileSpot {
    DECKPOS pos;
    float rot;
    int priority;
};
// A card with a nameId goes upright to the damage pile, one without goes sideways to the dust box.
PileSpot PileOf(int player, const BattleCard* card)
{
    if (card->pCard->nameId)
        return {DeckGetAreaPos(player, BL_AREA_DAMAGE), UprightRot(player), DeckDamagePriority(player)};
    return {DeckSidewaysPos(DeckGetAreaPos(player, BL_AREA_DUST)), SidewaysRot(player), DeckDustPriority(player)};
}

ActMoveBlock* Move(ActBlock* b) { return static_cast<ActMoveBlock*>(b); }

// The flag belongs to the command, not to a player or card: two moves of one kind share it, and
// the first to end sets it.
void RequestMove(uint32_t command, int done, int player, int value, int position)
{
    ActQueueCardMove(command, player, value, position, &ActDoneFlags[done]);
}

// Queues a move of the caller's; it reports to *done when given.
void QueueSub(uint32_t command, int player, int position, BattleCard* card, uint32_t* done)
{
    ActMoveBlock* sub = Move(ActNewBlock(ACT_FAMILY_CARD, command));
    if (!sub) {
        // A move that could not be made counts as done, or a parent waiting for the flag would
        // wait for ever.
        if (done) *done = 1;
        return;
    }
    if (done) *done = 0;
    sub->pDone = done;
    sub->nUser = player;
    sub->nPosition = position;
    sub->pCard = card;
    AddAction(ACT_FAMILY_CARD, sub);
}

// ---------------------------------------------------------------------------
// Card moves
// ---------------------------------------------------------------------------

int DoDraw(ActMoveBlock* b)
{
    const int player = b->nUser;
    switch (b->dwProgNo) {
    case 0: {
        BattleCard* card = nullptr;
        // The card joins the hand in the data at once; the rest only shows the way there. A
        // negative index means no card came, and the move ends.
        const int index = BlDrawCard(player, &card);
        if (index < 0) return Finish(b);
        PlayCardSound();
        b->pCard = card;
        const PlayerDeck* deck = BlGetDeck(player);
        DECKPOS end = DeckGetHandPos(player, std::min<int>(b->nPosition, DECK_HAND_SHOWN), index - deck->nHandFirst);
        card->sprite.priority = DECK_PRI_HAND;
        card->sprite.flags &= ~DRAWFLAG_HIDE;
        if (player == 0) FetchFace(card);
        BeginFlight(b, card->sprite, end);
        b->dwProgNo = 1;
    }
        [[fallthrough]];
    case 1:
        if (!Fly(b, b->pCard->sprite, UprightRot(player), kBoardScale, kBoardScale)) return 0;
        // Player 1's card stays face down. For player 0, t must go back to 0: it stands at 1 or
        // more after the flight, and Turn would end at once.
        if (player != 0) return Finish(b);
        b->t = 0;
        b->dwProgNo = 2;
        return 0;
    default: return Turn(b, b->pCard, 1) ? Finish(b) : 0;
    }
}

// Moves out of the hand: the held copy turns first when it must, then flies.
// Answers 1 on landing.
int FlyHeld(ActMoveBlock* b, int faceUp, DECKPOS end, float rotTo)
{
    // Owns steps 0 to 2 of dwProgNo (choose, turn, fly), so callers number their own steps from 3
    // up. The caller must make sure that a held card exists before each call. In flight the card
    // shrinks from 0.5 to the board's 0.25.
    BattleCard* hold = BlGetHoldCard(b->nUser);
    switch (b->dwProgNo) {
    case 0:
        b->pCard = hold;
        b->t = 0;
        // Face up, a turn is also made when the face has not been fetched yet; face down, only
        // when the back is not showing. Without a turn the flight starts in this same frame.
        if (faceUp ? ActShowsBack(hold->sprite) || !hold->pFace : !ActShowsBack(hold->sprite)) {
            if (faceUp) FetchFace(hold);
            b->dwProgNo = 1;
        } else {
            BeginFlight(b, hold->sprite, end);
            b->dwProgNo = 2;
            return Fly(b, hold->sprite, rotTo, kHoldScale, kBoardScale);
        }
        [[fallthrough]];
    case 1:
        if (Turn(b, hold, faceUp)) {
            BeginFlight(b, hold->sprite, end);
            b->dwProgNo = 2;
        }
        return 0;
    default: return Fly(b, hold->sprite, rotTo, kHoldScale, kBoardScale);
    }
}

// nUser gives the card, and area nPosition of player nValue receives it. The board data changes on
// landing, so until then the card still counts as held. The held card is looked up on every frame,
// and the move ends when it is gone.
int DoHoldToInfl(ActMoveBlock* b)
{
    if (!BlGetHoldCard(b->nUser)) return Finish(b);
    const DECKPOS end = DeckGetAreaPos(b->nValue, b->nPosition);
    if (!FlyHeld(b, 1, end, UprightRot(b->nValue))) return 0;
    BlGetHoldCard(b->nUser)->sprite.priority = DECK_PRI_FIELD;
    BlHoldToInfl(b->nValue, b->nPosition);
    PlayCardSound();
    return Finish(b);
}

// The destination is looked up on every frame too, so the move ends if the stack goes away during
// the flight. A rule index past the end counts as no target.
int DoHoldToPower(ActMoveBlock* b, int rule)
{
    const int dst = b->nValue;
    if (!BlGetHoldCard(b->nUser)) return Finish(b);
    CardStack* target = rule ? (b->nPosition < BlGetDeck(dst)->nRuleCount ? BlGetRuleStack(dst, b->nPosition) : nullptr)
                             : BlGetInflTop(dst, b->nPosition);
    if (!target) return Finish(b);
    const DECKPOS base = rule ? RuleSlotOf(dst, b->nPosition) : DeckGetAreaPos(dst, b->nPosition);
    BattleCard* hold = BlGetHoldCard(b->nUser);
    if (b->dwProgNo == 0) hold->sprite.priority = DECK_PRI_POWER;
    // The CPU's power cards go down as its hand shows them: face down already.
    if (!FlyHeld(b, 0, PowerSpot(dst, base), SidewaysRot(dst))) return 0;
    if (rule) {
        BlHoldToRulePower(dst, b->nPosition);
    } else {
        BlHoldToInflPower(dst, b->nPosition);
    }
    PlayCardSound();
    return Finish(b);
}

// The stack joins nUser's rules in the first step. nCounter keeps its index for the later frames,
// which look the stack up again, so the rule list must not shift while it flies.
int DoInflToRule(ActMoveBlock* b)
{
    const int player = b->nUser;
    if (b->dwProgNo == 0) {
        if (!BlGetInflTop(b->nValue, b->nPosition)) return Finish(b);
        const int index = BlInflToRule(player, b->nValue, b->nPosition);
        CardStack* stack = BlGetRuleStack(player, index);
        // The window opens on the new slot; the stack flies there from where it lay.
        const SPRITEDRAW from = stack->pTop->sprite;
        LayoutRule(player, index + 1);
        stack->pTop->sprite = from;
        b->nCounter = index;
        b->pCard = stack->pTop;
        BeginFlight(b, from, RuleSlotOf(player, index));
        b->dwProgNo = 1;
    }
    CardStack* stack = BlGetRuleStack(player, b->nCounter);
    SPRITEDRAW& top = stack->pTop->sprite;
    const int landed = Fly(b, top, UprightRot(player), kBoardScale, kBoardScale);
    // Power cards have no flight of their own: on each frame they are placed by the top card's
    // present position.
    const DECKPOS spot = PowerSpot(player, {top.x, top.y});
    for (int i = 0; i < stack->nPowerCount; ++i) {
        stack->pPower[i]->sprite.x = spot.x;
        stack->pPower[i]->sprite.y = spot.y;
        if (landed) stack->pPower[i]->sprite.priority = DECK_PRI_POWER;
    }
    if (!landed) return 0;
    top.priority = DECK_PRI_FIELD;
    return Finish(b);
}

// Commands 5 and 14: a stack's last power card to the dust box, face up.
int DoPowerToDust(ActMoveBlock* b, int rule)
{
    // Unlike the moves of the held card, this one changes the data first: the Bl call hands over
    // the card, and null means there was none to take. The turn to the face comes after the
    // flight.
    const int player = b->nUser;
    switch (b->dwProgNo) {
    case 0: {
        BattleCard* card = nullptr;
        if (rule) {
            if (b->nPosition >= BlGetDeck(player)->nRuleCount) return Finish(b);
            BlRulePowerToDust(player, b->nPosition, &card);
        } else {
            BlInflPowerToDust(player, b->nPosition, &card);
        }
        if (!card) return Finish(b);
        b->pCard = card;
        FetchFace(card);
        card->sprite.priority = DECK_PRI_FLYING;
        BeginFlight(b, card->sprite, DeckSidewaysPos(DeckGetAreaPos(player, BL_AREA_DUST)));
        b->dwProgNo = 1;
    }
        [[fallthrough]];
    case 1:
        if (Fly(b, b->pCard->sprite, SidewaysRot(player), kBoardScale, kBoardScale)) {
            b->t = 0;
            b->dwProgNo = 2;
        }
        return 0;
    default:
        if (!Turn(b, b->pCard, 1)) return 0;
        b->pCard->sprite.priority = DeckDustPriority(player);
        return Finish(b);
    }
}

// A card already moved to its pile flies there; player 1's last flip shows its face.
int FlyToPile(ActMoveBlock* b, int step)
{
    // Uses three step numbers from step on: with 10, step 10 starts the flight, 11 flies and 12
    // turns. The turn is left out when the back is not showing.
    const PileSpot spot = PileOf(b->nUser, b->pCard);
    if (b->dwProgNo == uint32_t(step)) {
        b->pCard->sprite.flags &= ~DRAWFLAG_HIDE;
        b->pCard->sprite.priority = DECK_PRI_FLYING;
        BeginFlight(b, b->pCard->sprite, spot.pos);
        b->dwProgNo = step + 1;
    }
    if (b->dwProgNo == uint32_t(step + 1)) {
        if (!Fly(b, b->pCard->sprite, spot.rot, kBoardScale, kBoardScale)) return 0;
        b->pCard->sprite.priority = spot.priority;
        if (!ActShowsBack(b->pCard->sprite)) return 1;
        b->t = 0;
        b->dwProgNo = step + 2;
        return 0;
    }
    return Turn(b, b->pCard, 1);
}

// Commands 10 and 12: power cards, then covered cards, 15 frames apart, then the top.
int DoDestroy(ActMoveBlock* b, int rule)
{
    const int player = b->nUser;
    enum { kPowers = 0, kCovers = 1, kTop = 2 };
    CardStack* stack = nullptr;
    // The stack is needed only before step 10. After that an influence top has already left its
    // area, so looking it up again could end the move in mid-flight.
    if (b->dwProgNo < 10) {
        stack = rule ? (b->nPosition < BlGetDeck(player)->nRuleCount ? BlGetRuleStack(player, b->nPosition) : nullptr)
                     : BlGetInflTop(player, b->nPosition);
        if (!stack) return Finish(b);
    }
    // After a card is sent, nCounter = 15 makes the next fifteen calls return here; the sixteenth
    // sends another.
    if (b->nCounter > 0) {
        --b->nCounter;
        return 0;
    }
    switch (b->dwProgNo) {
    case kPowers:
        // The queued move takes its card off the stack in its first step, on the next frame, so
        // the count is up to date when the gap is over.
        if (stack->nPowerCount > 0) {
            QueueSub(rule ? ACT_RULE_POWER_TO_DUST : ACT_INFL_POWER_TO_DUST, player, b->nPosition, nullptr, nullptr);
            b->nCounter = kDestroyGap;
            return 0;
        }
        b->dwProgNo = kCovers;
        [[fallthrough]];
    case kCovers:
        if (BattleCard* covered = BlUncoverToPile(player, stack)) {
            covered->sprite.flags &= ~DRAWFLAG_HIDE;
            QueueSub(ACT_COVERED_TO_PILE, player, 0, covered, nullptr);
            b->nCounter = kDestroyGap;
            return 0;
        }
        b->dwProgNo = kTop;
        [[fallthrough]];
    case kTop:
        b->pCard = stack->pTop;
        // An influence top goes to its pile at once; a rule stack stays until its card has landed.
        if (!rule) BlInflDestroyTop(player, b->nPosition);
        b->dwProgNo = 10;
        [[fallthrough]];
    default:
        if (!FlyToPile(b, 10)) return 0;
        if (rule) {
            PlayerDeck* deck = BlGetDeck(player);
            // Other rules may have come or gone during the flight, so the stack is found by its
            // top card and not by nPosition.
            for (int i = 0; i < deck->nRuleCount; ++i) {
                if (deck->pRule[i]->pTop == b->pCard) {
                    BlRuleDestroy(player, i);
                    break;
                }
            }
        }
        return Finish(b);
    }
}

int DoDamageFlip(ActMoveBlock* b)
{
    const int player = b->nUser;
    switch (b->dwProgNo) {
    case 0: {
        const PlayerDeck* deck = BlGetDeck(player);
        if (deck->deck.nCount == 0) return Finish(b);
        // The top of the deck is the last entry. It is only looked at here and stays in the deck
        // until it lands; the closing Bl calls are given no card, just the player, so nothing else
        // may take cards from this deck meanwhile.
        b->pCard = deck->deck.pCard[deck->deck.nCount - 1];
        FetchFace(b->pCard);
        b->t = 0;
        b->dwProgNo = 1;
        // Without the turn the card shows its face at once.
        if (b->nValue == 1) {
            if (b->pCard->pFace) b->pCard->sprite.pTexture = b->pCard->pFace;
            b->dwProgNo = 2;
        }
        // Leaves the switch for the flight below; falling through would start the turn after all.
        if (b->dwProgNo == 2) break;
    }
        [[fallthrough]];
    case 1:
        if (Turn(b, b->pCard, 1)) b->dwProgNo = 2;
        return 0;
    default: break;
    }
    BattleCard* card = b->pCard;
    if (b->dwProgNo == 2) {
        card->sprite.priority = DECK_PRI_HAND;
        // Settled once and kept for the landing, so the card is filed where it flew. A break card
        // or a name already on the field goes to damage; another card goes to its faction's area,
        // faction 2 to BL_AREA_INFL + 2.
        b->nCounter = card->pCard->kind == CARD_KIND_BREAK || BlIsCardNameOnField(card);
        BeginFlight(b, card->sprite,
                    b->nCounter ? DeckGetAreaPos(player, BL_AREA_DAMAGE)
                                : DeckGetAreaPos(player, BL_AREA_INFL + card->pCard->faction));
        b->dwProgNo = 3;
    }
    if (!Fly(b, card->sprite, UprightRot(player), kBoardScale, kBoardScale)) return 0;
    if (b->nCounter) {
        card->sprite.priority = DeckDamagePriority(player);
        BlDeckTopToDamage(player);
    } else {
        card->sprite.priority = DECK_PRI_FIELD;
        BlDeckTopToInfl(player, BL_AREA_INFL + card->pCard->faction);
    }
    return Finish(b);
}

// Steps 0 to 2 belong to FlyHeld, and 3 is the turn on landing for a card that still shows its
// back. BlHoldToDustBox comes after that turn, which still works on the held copy.
int DoHoldToDust(ActMoveBlock* b)
{
    const int player = b->nUser;
    if (b->dwProgNo < 3) {
        if (!BlGetHoldCard(player)) return Finish(b);
        BattleCard* hold = BlGetHoldCard(player);
        if (b->dwProgNo == 0) FetchFace(hold);
        const DECKPOS end = DeckSidewaysPos(DeckGetAreaPos(player, BL_AREA_DUST));
        // The player's own card shows its face all the way; the CPU's turns on landing.
        if (!FlyHeld(b, player == 0, end, SidewaysRot(player))) return 0;
        hold->sprite.priority = DeckDustPriority(player);
        if (player == 0 || !ActShowsBack(hold->sprite)) {
            BlHoldToDustBox(player);
            PlayCardSound();
            return Finish(b);
        }
        b->t = 0;
        b->dwProgNo = 3;
        return 0;
    }
    if (!Turn(b, BlGetHoldCard(player), 1)) return 0;
    BlHoldToDustBox(player);
    return Finish(b);
}

// Commands 6 and 8: a break card set on a character.
int DoBreak(ActMoveBlock* b, int rule)
{
    const int player = b->nUser;
    const int dst = b->nValue;
    // These start at 20, clear of FlyHeld's steps. On the player's own character a break ends at
    // kLanded, or for a rule goes on to kWaitPowers; on the other player's it goes through
    // kWaitDestroy to kFlyNew.
    enum { kLanded = 20, kWaitDestroy = 21, kWaitPowers = 22, kFlyNew = 23 };
    if (b->dwProgNo < kLanded) {
        if (b->dwProgNo == 0) {
            CardStack* target = rule ? (b->nPosition < BlGetDeck(dst)->nRuleCount ? BlGetRuleStack(dst, b->nPosition) : nullptr)
                                     : BlGetInflTop(dst, b->nPosition);
            if (!BlGetHoldCard(player) || !target) return Finish(b);
            BlReactionSet(2, BlGetHoldCard(player), rule ? player : dst);
        }
        const DECKPOS end = rule ? RuleSlotOf(dst, b->nPosition) : DeckGetAreaPos(dst, b->nPosition);
        if (!FlyHeld(b, 1, end, UprightRot(dst))) return 0;
        BlGetHoldCard(player)->sprite.priority = DECK_PRI_FIELD;
        b->dwProgNo = kLanded;
    }
    switch (b->dwProgNo) {
    case kLanded:
        if (player == dst) {
            if (!rule) {
                BlHoldToInflBreak(player, b->nPosition);
                PlayCardSound();
                return Finish(b);
            }
            BlHoldToRuleBreak(player, b->nPosition);
            b->nCounter = 0;  // becomes 1 once a power card had to go
            b->dwProgNo = kWaitPowers;
            return 0;
        }
        ActDoneFlags[rule ? ACTDONE_RULE_DESTROY : ACTDONE_INFL_DESTROY] = 0;
        // The other player's stack is destroyed by a move of its own while this one waits for the
        // flag. QueueSub raises the flag if it cannot queue, so the wait ends in that case too.
        QueueSub(rule ? ACT_RULE_DESTROY : ACT_INFL_DESTROY, dst, b->nPosition, nullptr,
                 &ActDoneFlags[rule ? ACTDONE_RULE_DESTROY : ACTDONE_INFL_DESTROY]);
        b->dwProgNo = kWaitDestroy;
        return 0;
    case kWaitDestroy: {
        if (!ActDoneFlags[rule ? ACTDONE_RULE_DESTROY : ACTDONE_INFL_DESTROY]) return 0;
        if (rule) BlReactionSet(1, nullptr, 0);
        // With the old stack gone, the break card becomes a rule of the breaking player and flies
        // from where it landed to its new slot.
        const int index = BlHoldToRule(player);
        if (index < 0) return Finish(b);
        b->nCounter = index;
        BattleCard* top = BlGetRuleStack(player, index)->pTop;
        BeginFlight(b, top->sprite, RuleSlotOf(player, index));
        b->dwProgNo = kFlyNew;
        return 0;
    }
    case kWaitPowers: {
        // Surplus power cards leave one at a time: each pass queues one and waits for the flag.
        // With 4 power cards and a mental of 2, two go. The sound here is kept for the case where
        // none had to.
        if (!ActDoneFlags[ACTDONE_RULE_POWER_TO_DUST]) return 0;
        CardStack* stack = BlGetRuleStack(player, b->nPosition);
        if (stack->nPowerCount > stack->pTop->pCard->mental) {
            SetActRulePowerCardToDustBox(player, b->nPosition);
            b->nCounter = 1;
            return 0;
        }
        if (!b->nCounter) PlayCardSound();
        return Finish(b);
    }
    default: {
        SPRITEDRAW& top = BlGetRuleStack(player, b->nCounter)->pTop->sprite;
        if (!Fly(b, top, UprightRot(player), kBoardScale, kBoardScale)) return 0;
        top.priority = DECK_PRI_FIELD;
        return Finish(b);
    }
    }
}

}  // namespace

// At speed 1 a step is 0.05, so a flight or a turn takes about 20 frames; at speed 2 about 10.
float ActStep() { return DeckGetSpeed() * kMoveStep; }

// The offset is cut towards zero, not rounded: from 100 to 50 at t = 0.25 gives 100 - 12 = 88.
int ActLerp(int from, int to, float t) { return from + int(float(to - from) * t); }

int ActShowsBack(const SPRITEDRAW& sprite) { return sprite.pTexture == g_pCardBackTex; }

// done must not be null and must outlive the move, which writes to it at the end. When no block
// can be had it goes back to 1, so nobody waits for a move that will not run.
void ActQueueCardMove(uint32_t command, int player, int value, int position, uint32_t* done)
{
    *done = 0;
    ActBlock* b = ActNewBlock(ACT_FAMILY_CARD, command);
    if (!b) {
        *done = 1;
        return;
    }
    b->pDone = done;
    b->nUser = player;
    b->nValue = value;
    b->nPosition = position;
    AddAction(ACT_FAMILY_CARD, b);
}

// Family and command choose the block's type, so AddAction must be given the same family. Handlers
// rely on the zero fill: a move starts at dwProgNo 0 with no counter and no done flag.
ActBlock* ActNewBlock(uint32_t family, uint32_t command)
{
    size_t size = sizeof(ActBlock);
    switch (family) {
    case ACT_FAMILY_TUTORIAL:
        size = (command >= 1 && command <= 3) ? sizeof(ActMoveBlock) : sizeof(ActEffectBlock);
        break;
    case ACT_FAMILY_SCREEN: size = command == ACT_BATTLE ? sizeof(ActBattleBlock) : sizeof(ActScreenBlock); break;
    case ACT_FAMILY_CARD: size = sizeof(ActMoveBlock); break;
    default: break;
    }
    void* p = g_Memory.Alloc(uint32_t(size), kActTag);
    if (!p) return nullptr;
    std::fill_n(static_cast<uint8_t*>(p), size, uint8_t(0));
    ActBlock* b = static_cast<ActBlock*>(p);
    b->dwCommand = command;
    return b;
}

void ActFreeBlock(ActBlock* block)
{
    if (block) g_Memory.Free(block, kActTag);
}

// Takes over the block: when no node can be made, it is freed here. An unknown family runs as
// ACT_FAMILY_DONE, which merely reports done. New nodes go to the head, so within a frame the
// latest request runs first.
void AddAction(uint32_t family, ActBlock* block)
{
    if (!block) return;
    ActNode* node = new (std::nothrow) ActNode{family < ACT_FAMILY_NUM ? family : uint32_t(ACT_FAMILY_DONE), block, g_pActHead};
    if (!node) {
        ActFreeBlock(block);
        return;
    }
    g_pActHead = node;
    ++nCallAddAction;
    DebugPrintf("%s:nCallAddAction:%d:dwMessage:%d\n", __func__, nCallAddAction, int(family));
    DebugPrintf("dwCommand:%d:dwProgNo:%d\n", int(block->dwCommand), int(block->dwProgNo));
}

int ExecAction(TASKDESC*)
{
    ActNode** link = &g_pActHead;
    // Nodes queued during the walk go in front of the head; they start next frame.
    ActNode* node = g_pActHead;
    while (node) {
        // Saved before the handler runs, as the node may be deleted below. Handlers may add nodes
        // but must not remove any, or this pointer would dangle; that rules out ActReleaseAll
        // inside a handler.
        ActNode* const next = node->pNext;
        if (kHandlers[node->dwMessage](node->pBlock)) {
            // Find the link again: handlers may have queued new nodes at the head.
            link = &g_pActHead;
            while (*link != node) link = &(*link)->pNext;
            *link = next;
            ActFreeBlock(node->pBlock);
            delete node;
        }
        node = next;
    }
    return 0;
}

// Drops the moves without raising their done flags, so ActResetDoneFlags is needed as well if
// anyone may still poll them.
void ActReleaseAll()
{
    while (g_pActHead) {
        ActNode* const next = g_pActHead->pNext;
        ActFreeBlock(g_pActHead->pBlock);
        delete g_pActHead;
        g_pActHead = next;
    }
}

int ActGetCount()
{
    int n = 0;
    for (const ActNode* node = g_pActHead; node; node = node->pNext) ++n;
    return n;
}

void ActResetDoneFlags() { std::fill(std::begin(ActDoneFlags), std::end(ActDoneFlags), 1u); }

int ActDoneHandler(ActBlock* block) { return Finish(block); }

int ActCardHandler(ActBlock* block)
{
    ActMoveBlock* b = Move(block);
    switch (b->dwCommand) {
    case ACT_DRAW: return DoDraw(b);
    case ACT_HAND_TO_HOLD:
        // There is no flight: the card becomes the held one at once. An index outside the hand
        // changes nothing but still reports done.
        if (b->nPosition >= 0 && b->nPosition < BlGetDeck(b->nUser)->nMyCardCount) BlSetHoldCard(b->nUser, b->nPosition);
        return Finish(b);
    case ACT_HOLD_TO_INFL: return DoHoldToInfl(b);
    case ACT_HOLD_TO_INFL_POWER: return DoHoldToPower(b, 0);
    case ACT_INFL_TO_RULE: return DoInflToRule(b);
    case ACT_RULE_POWER_TO_DUST: return DoPowerToDust(b, 1);
    case ACT_BREAK_INFL: return DoBreak(b, 0);
    case ACT_HOLD_TO_RULE_POWER: return DoHoldToPower(b, 1);
    case ACT_BREAK_RULE: return DoBreak(b, 1);
    case ACT_HOLD_TO_DUST: return DoHoldToDust(b);
    case ACT_RULE_DESTROY: return DoDestroy(b, 1);
    case ACT_DAMAGE_FLIP: return DoDamageFlip(b);
    case ACT_INFL_DESTROY: return DoDestroy(b, 0);
    case ACT_COVERED_TO_PILE:
        if (!b->pCard) return Finish(b);
        // Starts at 10 to use the same three steps as the last part of DoDestroy.
        if (b->dwProgNo == 0) b->dwProgNo = 10;
        return FlyToPile(b, 10) ? Finish(b) : 0;
    case ACT_INFL_POWER_TO_DUST: return DoPowerToDust(b, 0);
    // An unknown command ends at once instead of staying in the queue for good.
    default: return Finish(b);
    }
}

void ActScrollRuleTo(int player, int ruleIndex)
{
    PlayerDeck* deck = BlGetDeck(player);
    if (ruleIndex >= deck->nRuleFirst && ruleIndex < deck->nRuleFirst + DECK_RULE_SHOWN) return;
    // The rule asked for becomes the last one shown: with a window of four, index 6 gives 3,
    // showing 3 to 6, while index 1 gives -2 and is held at 0.
    deck->nRuleFirst = std::max(0, ruleIndex - (DECK_RULE_SHOWN - 1));
    LayoutRule(player, -1);
}

void ActScrollHandTo(int player, int handIndex)
{
    PlayerDeck* deck = BlGetDeck(player);
    if (handIndex >= deck->nHandFirst && handIndex < deck->nHandFirst + DECK_HAND_SHOWN) return;
    deck->nHandFirst = std::max(0, handIndex - (DECK_HAND_SHOWN - 1));
    if (BlGetBoardLinks().pfnLayoutHand) BlGetBoardLinks().pfnLayoutHand(player, -1);
}

void SetActHandToHold(int player, int handIndex)
{
    ActScrollHandTo(player, handIndex);
    RequestMove(ACT_HAND_TO_HOLD, ACTDONE_HAND_TO_HOLD, player, 0, handIndex);
}

void SetActHoldToInfl(int player, int dstPlayer, int area)
{
    RequestMove(ACT_HOLD_TO_INFL, ACTDONE_HOLD_TO_INFL, player, dstPlayer, area);
}

void SetActHoldToInflPowerCard(int player, int dstPlayer, int area)
{
    RequestMove(ACT_HOLD_TO_INFL_POWER, ACTDONE_HOLD_TO_INFL_POWER, player, dstPlayer, area);
}

void SetActRulePowerCardToDustBox(int player, int ruleIndex)
{
    DebugPrintf("%s :nUser:%d, nPosition:%d\n", __func__, player, ruleIndex);
    // An index out of range is not scrolled to but is still queued. For one past the end
    // DoPowerToDust reports done at once, so a waiting caller goes on.
    if (ruleIndex >= 0 && ruleIndex < BlGetDeck(player)->nRuleCount) ActScrollRuleTo(player, ruleIndex);
    RequestMove(ACT_RULE_POWER_TO_DUST, ACTDONE_RULE_POWER_TO_DUST, player, 0, ruleIndex);
}

void SetActBreakInfl(int player, int dstPlayer, int area, int depth)
{
    if (const CardStack* top = BlGetInflTop(dstPlayer, area))
        DebugPrintf("nDstUser : %d, %sをブレイク\n", dstPlayer, top->pTop->pCard->name);
    // Done at the call and not when the move runs, because DoBreak works on whatever stack is then
    // on top of the area.
    BlInflBringToTop(dstPlayer, area, depth);
    RequestMove(ACT_BREAK_INFL, ACTDONE_BREAK_INFL, player, dstPlayer, area);
}

void SetActHoldToRulePowerCard(int player, int dstPlayer, int ruleIndex)
{
    if (ruleIndex >= 0 && ruleIndex < BlGetDeck(dstPlayer)->nRuleCount) ActScrollRuleTo(dstPlayer, ruleIndex);
    RequestMove(ACT_HOLD_TO_RULE_POWER, ACTDONE_HOLD_TO_RULE_POWER, player, dstPlayer, ruleIndex);
}

void SetActBreakRule(int player, int dstPlayer, int ruleIndex)
{
    if (ruleIndex >= 0 && ruleIndex < BlGetDeck(dstPlayer)->nRuleCount) {
        DebugPrintf("nDstUser : %d, %sをブレイク\n", dstPlayer, BlGetRuleStack(dstPlayer, ruleIndex)->pTop->pCard->name);
        ActScrollRuleTo(dstPlayer, ruleIndex);
    }
    RequestMove(ACT_BREAK_RULE, ACTDONE_BREAK_RULE, player, dstPlayer, ruleIndex);
}

void SetActHoldToDustBox(int player)
{
    RequestMove(ACT_HOLD_TO_DUST, ACTDONE_HOLD_TO_DUST, player, 0, 0);
}

void SetActRuleDestroy(int player, int ruleIndex)
{
    if (ruleIndex >= 0 && ruleIndex < BlGetDeck(player)->nRuleCount) ActScrollRuleTo(player, ruleIndex);
    RequestMove(ACT_RULE_DESTROY, ACTDONE_RULE_DESTROY, player, 0, ruleIndex);
}

void SetActInflDestroy(int player, int area)
{
    RequestMove(ACT_INFL_DESTROY, ACTDONE_INFL_DESTROY, player, 0, area);
}

// The polls only read a flag. A request sets it to 0 at once, so the answer is already right
// before the move's first frame.
int IsActHandToHoldEnd() { return ActDoneFlags[ACTDONE_HAND_TO_HOLD] == 1; }
int IsActHoldToInflEnd() { return ActDoneFlags[ACTDONE_HOLD_TO_INFL] == 1; }
int IsActHoldToInflPowerCardEnd() { return ActDoneFlags[ACTDONE_HOLD_TO_INFL_POWER] == 1; }
int IsActRulePowerCardToDustBoxEnd() { return ActDoneFlags[ACTDONE_RULE_POWER_TO_DUST] == 1; }
int IsActBreakInflEnd() { return ActDoneFlags[ACTDONE_BREAK_INFL] == 1; }
int IsActHoldToRulePowerCardEnd() { return ActDoneFlags[ACTDONE_HOLD_TO_RULE_POWER] == 1; }
int IsActBreakRuleEnd() { return ActDoneFlags[ACTDONE_BREAK_RULE] == 1; }
int IsActHoldToDustBoxEnd() { return ActDoneFlags[ACTDONE_HOLD_TO_DUST] == 1; }
int IsActRuleDestroyEnd() { return ActDoneFlags[ACTDONE_RULE_DESTROY] == 1; }
int IsActInflDestroyEnd() { return ActDoneFlags[ACTDONE_INFL_DESTROY] == 1; }
