/*
 * Keeps both players' cards in one fixed pool and moves pointers to them between deck, hand, field
 * stacks and piles. BlSetupDeck fills and shuffles a side, and the moves then take a card out of
 * one container and append it to another. A play from the hand goes through the held copy:
 * BlSetHoldCard makes it, a BlHoldTo function reads its place on the board, and the hold is
 * dropped last. Stacks are heap objects owned by the influence rings and rule arrays, so
 * BlReleaseDeck has to run before a side is set up again, because set-up clears those pointers
 * without freeing anything.
 */
#include "boardState.h"

#include <cstdio>

#include "Gloabel.h"
#include "log.h"
#include "random.h"
#include "texture.h"

namespace {

PlayerDeck g_BlDeck[BL_PLAYER_NUM];
// The only storage for the cards themselves; piles, hands and stacks point into it, so a card is
// never allocated or freed during a match.
BattleCard g_BlCard[BL_PLAYER_NUM][BL_CARD_NUM];

const int kShuffleRounds = 100;
const float kHoldScale = 0.5f;
const struct {
    int32_t x, y;
} kHoldSpot[BL_PLAYER_NUM] = {{7, 307}, {653, 93}};

CCardTexture* CacheGetFace(const CARDDATA* card) { return GlobalGetCardTexByData(card, 0); }
void CacheReleaseFace(const CARDDATA* card) { GlobalReleaseCardTexByData(card, 0); }

BLBOARDLINKS g_BlLinks = BlDefaultBoardLinks();
BLREACTIONPROC g_pfnReaction = nullptr;

// The test on pFace keeps a card to one reference however often its face is asked for, which is
// what lets a single ReleaseFace balance it.
void FetchFace(BattleCard* card)
{
    if (!card->pFace && g_BlLinks.pfnGetFace) card->pFace = g_BlLinks.pfnGetFace(card->pCard);
}

// Only pFace is cleared. The sprite's texture pointer stays as it was, so callers reset or
// overwrite it themselves.
void ReleaseFace(BattleCard* card)
{
    if (card->pFace && g_BlLinks.pfnReleaseFace) g_BlLinks.pfnReleaseFace(card->pCard);
    card->pFace = nullptr;
}

// A card that is about to show its face: a failed picture keeps what it shows.
void ShowFace(BattleCard* card)
{
    FetchFace(card);
    if (card->pFace) card->sprite.pTexture = card->pFace;
    card->sprite.flags &= ~DRAWFLAG_HIDE;
}

void LayoutRule(int player, int n)
{
    if (g_BlLinks.pfnLayoutRule) g_BlLinks.pfnLayoutRule(player, n);
}

void LayoutHand(int player, int n)
{
    if (g_BlLinks.pfnLayoutHand) g_BlLinks.pfnLayoutHand(player, n);
}

// There is no bound check; the caller relies on the pile having a free slot among its BL_CARD_NUM.
void PileAppend(CardPile& pile, BattleCard* card) { pile.pCard[pile.nCount++] = card; }

BattleCard* PilePopTop(CardPile& pile)
{
    if (pile.nCount == 0) return nullptr;
    BattleCard* const card = pile.pCard[--pile.nCount];
    pile.pCard[pile.nCount] = nullptr;
    return card;
}

// Named cards leave the field for the damage zone, the others for the dust box.
void SendToPile(PlayerDeck& deck, BattleCard* card)
{
    // The pile belongs to the side passed in, so a stack that BlInflToRule gave to the other
    // player ends in that player's piles.
    PileAppend(card->pCard->nameId ? deck.damage : deck.dust, card);
}

// The held card leaves the hand and takes the held copy's place on the board.
BattleCard* TakeHeldCard(int player)
{
    // On return nHoldIndex is still set although the card has left the hand. Each caller therefore
    // ends with BlSetHoldCard(player, -1), and only after the card is placed, since the held
    // copy's position is read here first.
    PlayerDeck& deck = g_BlDeck[player];
    if (deck.nHoldIndex < 0) return nullptr;
    BattleCard* const card = BlTakeHandCard(player, deck.nHoldIndex);
    const SPRITEDRAW& from = deck.hold.sprite;
    card->sprite.x = from.x;
    card->sprite.y = from.y;
    card->sprite.rotX = from.rotX;
    card->sprite.rotY = from.rotY;
    card->sprite.rotZ = from.rotZ;
    card->sprite.priority = from.priority;
    ShowFace(card);
    return card;
}

// The held card becomes a power card: face down, as the held copy shows it.
BattleCard* TakeHeldPower(int player)
{
    PlayerDeck& deck = g_BlDeck[player];
    if (deck.nHoldIndex < 0) return nullptr;
    BattleCard* const card = BlTakeHandCard(player, deck.nHoldIndex);
    ReleaseFace(card);
    // The whole sprite is copied, unlike in TakeHeldCard, so texture and scale come from the held
    // copy too. This must follow ReleaseFace, as the card's old texture may be the face just let
    // go.
    card->sprite = deck.hold.sprite;
    card->sprite.flags &= ~DRAWFLAG_HIDE;
    return card;
}

// Closes the gap without freeing the stack, which the caller has already done. With four stacks
// and i = 1, slots 2 and 3 move to 1 and 2, and slot 3 becomes null.
void RemoveRuleStack(PlayerDeck& deck, int i)
{
    for (int k = i; k + 1 < deck.nRuleCount; ++k) deck.pRule[k] = deck.pRule[k + 1];
    deck.pRule[--deck.nRuleCount] = nullptr;
}

}  // namespace

BLBOARDLINKS BlDefaultBoardLinks()
{
    BLBOARDLINKS links;
    links.pfnGetFace = CacheGetFace;
    links.pfnReleaseFace = CacheReleaseFace;
    return links;
}

void BlSetBoardLinks(const BLBOARDLINKS& links) { g_BlLinks = links; }

// The reference is to the live links, so a caller that means to put them back later has to copy
// them before calling BlSetBoardLinks.
const BLBOARDLINKS& BlGetBoardLinks() { return g_BlLinks; }

void BlSetReactionProc(BLREACTIONPROC proc) { g_pfnReaction = proc; }

void BlReactionSet(int event, BattleCard* card, int argument)
{
    if (g_pfnReaction) g_pfnReaction(event, card, argument);
}

void BlSetupDeck(int player, const DECKENTRY* list, int shuffle, int maxEntries)
{
    PlayerDeck& deck = g_BlDeck[player];
    deck = PlayerDeck{};
    for (BattleCard& card : g_BlCard[player]) card = BattleCard{};
    deck.nDrawCount = 1;
    deck.nHandLimit = BL_HAND_LIMIT;
    // The cleared value 0 would mean that the first hand card is held.
    deck.nHoldIndex = -1;
    for (int k = 0; k < 2; ++k) {
        deck.arrow[k].flags = DRAWFLAG_HIDE | (player ? (SPRFLAG_FLIPX | SPRFLAG_FLIPY) : 0);
        deck.browse[k].flags = DRAWFLAG_HIDE;
    }

    CardPile& pile = deck.deck;
    // Besides the end of the list, a full pool stops the loop. An entry whose card is not found is
    // skipped and takes no slot.
    for (int e = 0; list && e < maxEntries && list[e].cardNo != 0 && pile.nCount < BL_CARD_NUM; ++e) {
        const CARDDATA* const record = GlobalFindCard(list[e].cardNo, list[e].category);
        if (!record) continue;
        for (int copy = 0; copy < list[e].num && pile.nCount < BL_CARD_NUM; ++copy) {
            // The pile count doubles as the next free pool index, so before the shuffle pool card
            // k lies in deck slot k.
            BattleCard* const card = &g_BlCard[player][pile.nCount];
            card->pCard = record;
            PileAppend(pile, card);
        }
    }

    if (shuffle && pile.nCount > 0) {
        for (int round = 0; round < kShuffleRounds; ++round) {
            // Both picks may name the same slot, in which case the swap changes nothing.
            const int i = RandGetByte() % pile.nCount;
            const int j = RandGetByte2() % pile.nCount;
            BattleCard* const swap = pile.pCard[i];
            pile.pCard[i] = pile.pCard[j];
            pile.pCard[j] = swap;
        }
    }

    deck.pDeckList = list;
    for (int slot = 0; slot < pile.nCount; ++slot) {
        // Ids follow the shuffled order, not the pool order: player 1's card in slot 5 gets 1 x 40
        // + 5 = 45, whichever pool entry it is.
        pile.pCard[slot]->id = player * BL_CARD_NUM + slot;
        char line[64];
        snprintf(line, sizeof line, "user:%d [%02d] : %d\n", player, slot, pile.pCard[slot]->pCard->cardNo);
        DebugOutput(line);
    }

    // A deck shorter than the first hand fetches only the faces it has.
    if (player == 0) {
        // Walks down from the top of the deck: 40 cards give slots 39 to 33, and 5 cards give
        // slots 4 to 0.
        for (int slot = pile.nCount - 1; slot >= 0 && slot >= pile.nCount - BL_FIRST_HAND; --slot)
            FetchFace(pile.pCard[slot]);
    }
}

void BlReleaseDeck(int player)
{
    PlayerDeck& deck = g_BlDeck[player];
    // The held copy has a face reference of its own and is not in the pool, so the loop over the
    // cards below would miss it. Clearing it here also avoids the pfnHoldChanged call that
    // BlSetHoldCard makes.
    if (deck.nHoldIndex >= 0) {
        ReleaseFace(&deck.hold);
        deck.hold.sprite.pTexture = nullptr;
        deck.nHoldIndex = -1;
    }
    // ring refers to the array entry itself; each unlink deletes the top and advances the entry,
    // and the last one sets it to null and ends the loop.
    for (CardStack*& ring : deck.pInfl) {
        while (ring) CardStackUnlink(ring, &ring, 0);
    }
    for (int i = 0; i < deck.nRuleCount; ++i) {
        delete deck.pRule[i];
        deck.pRule[i] = nullptr;
    }
    deck.nRuleCount = 0;
    // Going through the pool reaches each card wherever it lies, so piles and hand need no walk of
    // their own. Unused entries have no face and pass through unharmed.
    for (BattleCard& card : g_BlCard[player]) {
        ReleaseFace(&card);
        card.sprite.pTexture = nullptr;
    }
    for (CardPile* pile : {&deck.deck, &deck.dust, &deck.damage}) {
        for (SPRITEDRAW& digit : pile->digit) digit.pTexture = nullptr;
    }
    for (int k = 0; k < 2; ++k) {
        deck.arrow[k].pTexture = nullptr;
        deck.browse[k].pTexture = nullptr;
    }
}

PlayerDeck* BlGetDeck(int player) { return &g_BlDeck[player]; }

BattleCard* BlGetBattleCard(int player, int k) { return &g_BlCard[player][k]; }

// area is an area code, not an index: code 3 reads entry 0 and code 7 entry 4. An empty area gives
// null.
CardStack* BlGetInflTop(int player, int area) { return g_BlDeck[player].pInfl[area - BL_AREA_INFL]; }

CardStack* BlGetRuleStack(int player, int i) { return g_BlDeck[player].pRule[i]; }

BattleCard* BlGetHoldCard(int player)
{
    PlayerDeck& deck = g_BlDeck[player];
    return deck.nHoldIndex >= 0 ? &deck.hold : nullptr;
}

int BlGetDrawCount(int player) { return g_BlDeck[player].nDrawCount; }

// Adds the full draw count even if the deck holds fewer cards than that.
int BlGetHandCountAfterDraw(int player) { return g_BlDeck[player].nDrawCount + g_BlDeck[player].nMyCardCount; }

void BlGetHandCount(int player, int* count, int* limit)
{
    if (count) *count = g_BlDeck[player].nMyCardCount;
    if (limit) *limit = g_BlDeck[player].nHandLimit;
}

int BlGetInflPowerCount(int player, int area) { return CardStackPowerCount(BlGetInflTop(player, area)); }

int BlGetRulePowerCount(int player, int i) { return CardStackPowerCount(g_BlDeck[player].pRule[i]); }

int CardStackPowerCount(const CardStack* stack) { return stack ? stack->nPowerCount : 0; }

int BlGetDamageCount(int player) { return g_BlDeck[player].damage.nCount; }

int BlIsDamageLost(int player) { return g_BlDeck[player].damage.nCount >= BL_DAMAGE_LOSE; }

// Returns the new card's hand index, or -1 with *card set to null when the deck is empty. The hand
// limit is not checked, and neither the face nor the hand layout is touched.
int BlDrawCard(int player, BattleCard** card)
{
    PlayerDeck& deck = g_BlDeck[player];
    BattleCard* const drawn = PilePopTop(deck.deck);
    if (card) *card = drawn;
    if (!drawn) return -1;
    deck.pHand[deck.nMyCardCount] = drawn;
    return deck.nMyCardCount++;
}

void BlSetHoldCard(int player, int handIndex)
{
    PlayerDeck& deck = g_BlDeck[player];
    // The old hold is let go first, because the copy below overwrites its pFace and the reference
    // would be lost.
    if (deck.nHoldIndex >= 0) {
        ReleaseFace(&deck.hold);
        deck.hold.sprite.pTexture = nullptr;
        deck.hold.sprite.flags |= DRAWFLAG_HIDE;
        deck.nHoldIndex = -1;
    }
    if (handIndex >= 0) {
        deck.hold = *deck.pHand[handIndex];
        // The copy holds a reference of its own, so that either can let go first.
        if (deck.hold.pFace) {
            // The struct copy brought the pointer along without a reference. FetchFace does
            // nothing while pFace is set, so it has to be cleared to obtain one.
            deck.hold.pFace = nullptr;
            FetchFace(&deck.hold);
        }
        deck.hold.sprite.x = kHoldSpot[player].x;
        deck.hold.sprite.y = kHoldSpot[player].y;
        deck.hold.sprite.scale = kHoldScale;
        deck.nHoldIndex = handIndex;
    }
    // Runs on every call, even when nothing was held and nothing is now.
    if (g_BlLinks.pfnHoldChanged) g_BlLinks.pfnHoldChanged(player);
}

// Later cards move down one index and nHoldIndex is not adjusted, so an index kept from before the
// call may name another card. i must be below the hand count.
BattleCard* BlTakeHandCard(int player, int i)
{
    PlayerDeck& deck = g_BlDeck[player];
    BattleCard* const card = deck.pHand[i];
    for (int k = i; k + 1 < deck.nMyCardCount; ++k) deck.pHand[k] = deck.pHand[k + 1];
    deck.pHand[--deck.nMyCardCount] = nullptr;
    LayoutHand(player, -1);
    return card;
}

void BlHoldToInfl(int player, int area)
{
    BattleCard* const card = TakeHeldCard(player);
    if (!card) return;
    CardStackPushTop(CardStackNew(card), &g_BlDeck[player].pInfl[area - BL_AREA_INFL]);
    BlSetHoldCard(player, -1);
}

void BlHoldToInflBreak(int player, int area)
{
    BattleCard* const card = TakeHeldCard(player);
    if (!card) return;
    // The area must already have a stack. The held card becomes the top of its top stack, and the
    // power cards stay attached.
    CardStackCover(g_BlDeck[player].pInfl[area - BL_AREA_INFL], card);
    BlSetHoldCard(player, -1);
}

void BlHoldToRuleBreak(int player, int i)
{
    BattleCard* const card = TakeHeldCard(player);
    if (!card) return;
    CardStackCover(g_BlDeck[player].pRule[i], card);
    BlSetHoldCard(player, -1);
}

void BlHoldToDustBox(int player)
{
    BattleCard* const card = TakeHeldCard(player);
    if (!card) return;
    // Goes straight to the dust box, without the choice by name that SendToPile makes.
    PileAppend(g_BlDeck[player].dust, card);
    BlSetHoldCard(player, -1);
}

int BlHoldToRule(int player)
{
    BattleCard* const card = TakeHeldCard(player);
    if (!card) return -1;
    PlayerDeck& deck = g_BlDeck[player];
    // The window opens on the new slot before the card is there, so the card
    // flies to its slot from where it lies.
    LayoutRule(player, deck.nRuleCount + 1);
    // Read before the increment, so it is the slot the new stack takes; with two stacks present
    // the result is 2.
    const int index = deck.nRuleCount;
    deck.pRule[deck.nRuleCount++] = CardStackNew(card);
    BlSetHoldCard(player, -1);
    return index;
}

void BlHoldToInflPower(int player, int area)
{
    BattleCard* const card = TakeHeldPower(player);
    if (!card) return;
    CardStackAddPower(g_BlDeck[player].pInfl[area - BL_AREA_INFL], card);
    BlSetHoldCard(player, -1);
}

void BlHoldToRulePower(int player, int i)
{
    BattleCard* const card = TakeHeldPower(player);
    if (!card) return;
    CardStackAddPower(g_BlDeck[player].pRule[i], card);
    BlSetHoldCard(player, -1);
}

int BlInflToRule(int dstPlayer, int srcPlayer, int area)
{
    CardStack** const ring = &g_BlDeck[srcPlayer].pInfl[area - BL_AREA_INFL];
    CardStack* const stack = *ring;
    if (!stack) return -1;
    // Keeping the stack moves it whole, with its covered and power cards, and makes the next stack
    // in the ring the area's top.
    CardStackUnlink(stack, ring, 1);
    PlayerDeck& dst = g_BlDeck[dstPlayer];
    dst.pRule[dst.nRuleCount] = stack;
    return dst.nRuleCount++;
}

void BlDeckTopToInfl(int player, int area)
{
    PlayerDeck& deck = g_BlDeck[player];
    BattleCard* const card = PilePopTop(deck.deck);
    if (!card) return;
    // Only the picture is fetched; the sprite keeps its texture and hide flag until something else
    // turns the card over.
    FetchFace(card);
    CardStackPushTop(CardStackNew(card), &deck.pInfl[area - BL_AREA_INFL]);
}

void BlDeckTopToDamage(int player)
{
    PlayerDeck& deck = g_BlDeck[player];
    BattleCard* const card = PilePopTop(deck.deck);
    if (!card) return;
    FetchFace(card);
    PileAppend(deck.damage, card);
}

BattleCard* BlInflDestroyTop(int player, int area)
{
    PlayerDeck& deck = g_BlDeck[player];
    CardStack** const ring = &deck.pInfl[area - BL_AREA_INFL];
    CardStack* const stack = *ring;
    if (!stack) return nullptr;
    // Read before the unlink, which deletes the stack. Only this top card reaches a pile; covered
    // and power cards have to be taken off beforehand, with BlUncoverToPile and BlInflPowerToDust.
    BattleCard* const card = stack->pTop;
    CardStackUnlink(stack, ring, 0);
    SendToPile(deck, card);
    return card;
}

void BlRuleDestroy(int player, int i)
{
    PlayerDeck& deck = g_BlDeck[player];
    CardStack* const stack = deck.pRule[i];
    SendToPile(deck, stack->pTop);
    delete stack;
    // Shifts pointers only, so it may follow the delete; the layout comes last, when the count is
    // right again.
    RemoveRuleStack(deck, i);
    LayoutRule(player, -1);
}

// The card that leaves is the latest covered one, not the visible top. Null means that nothing was
// covered, which lets a caller repeat until the stack is bare.
BattleCard* BlUncoverToPile(int player, CardStack* stack)
{
    BattleCard* const card = CardStackUncover(stack);
    if (card) SendToPile(g_BlDeck[player], card);
    return card;
}

// Returns the card's index in the dust box, or -1 with *card set to null when the stack has no
// power card.
int BlRulePowerToDust(int player, int i, BattleCard** card)
{
    PlayerDeck& deck = g_BlDeck[player];
    BattleCard* const power = CardStackTakePower(deck.pRule[i]);
    if (card) *card = power;
    if (!power) return -1;
    PileAppend(deck.dust, power);
    return deck.dust.nCount - 1;
}

int BlInflPowerToDust(int player, int area, BattleCard** card)
{
    PlayerDeck& deck = g_BlDeck[player];
    CardStack* const stack = deck.pInfl[area - BL_AREA_INFL];
    BattleCard* const power = stack ? CardStackTakePower(stack) : nullptr;
    if (card) *card = power;
    if (!power) return -1;
    PileAppend(deck.dust, power);
    return deck.dust.nCount - 1;
}

// n counts steps along pNext from the top. In a ring A, B, C with A on top, n = 2 picks C and
// leaves the order C, A, B.
void BlInflBringToTop(int player, int area, int n)
{
    CardStack** const ring = &g_BlDeck[player].pInfl[area - BL_AREA_INFL];
    if (n == 0 || !*ring) return;
    CardStack* stack = *ring;
    for (int step = 0; step < n; ++step) stack = stack->pNext;
    CardStackUnlink(stack, ring, 1);
    CardStackPushTop(stack, ring);
}

CardStack* CardStackNew(BattleCard* top)
{
    CardStack* const stack = new CardStack{};
    stack->pTop = top;
    stack->digit[0].flags = DRAWFLAG_HIDE;
    stack->digit[1].flags = DRAWFLAG_HIDE;
    return stack;
}

// The ring is circular with *ring as its top: pNext leads to the stack pushed before, and the
// oldest links back to the top. The stack must not be in a ring already.
void CardStackPushTop(CardStack* stack, CardStack** ring)
{
    CardStack* const top = *ring;
    if (!top) {
        stack->pNext = stack;
        stack->pPrev = stack;
    } else {
        CardStack* const oldest = top->pPrev;
        stack->pNext = top;
        stack->pPrev = oldest;
        oldest->pNext = stack;
        top->pPrev = stack;
    }
    *ring = stack;
}

int CardStackUnlink(CardStack* stack, CardStack** ring, int keep)
{
    CardStack* const top = *ring;
    if (!top) return 0;
    CardStack* p = top;
    // A full turn without a match returns 0 and leaves both the ring and the stack untouched, even
    // when keep is 0.
    while (p != stack) {
        p = p->pNext;
        if (p == top) return 0;
    }
    // A stack that is its own neighbour is the last one, so the ring becomes empty.
    if (stack->pNext == stack) {
        *ring = nullptr;
    } else {
        stack->pPrev->pNext = stack->pNext;
        stack->pNext->pPrev = stack->pPrev;
        if (top == stack) *ring = stack->pNext;
    }
    if (keep) {
        stack->pPrev = nullptr;
        stack->pNext = nullptr;
    } else {
        delete stack;
    }
    return 1;
}

void CardStackCover(CardStack* stack, BattleCard* card)
{
    stack->pCover[stack->nCoverCount++] = stack->pTop;
    stack->pTop = card;
}

// The top card stays in place; the one beneath it is taken out and given the top's position,
// rotation and priority, so that it starts its way from where the stack lies.
BattleCard* CardStackUncover(CardStack* stack)
{
    if (stack->nCoverCount == 0) return nullptr;
    BattleCard* const card = stack->pCover[--stack->nCoverCount];
    stack->pCover[stack->nCoverCount] = nullptr;
    const SPRITEDRAW& top = stack->pTop->sprite;
    card->sprite.x = top.x;
    card->sprite.y = top.y;
    card->sprite.rotX = top.rotX;
    card->sprite.rotY = top.rotY;
    card->sprite.rotZ = top.rotZ;
    card->sprite.priority = top.priority;
    return card;
}

void CardStackAddPower(CardStack* stack, BattleCard* card) { stack->pPower[stack->nPowerCount++] = card; }

BattleCard* CardStackTakePower(CardStack* stack)
{
    if (stack->nPowerCount == 0) return nullptr;
    BattleCard* const card = stack->pPower[--stack->nPowerCount];
    stack->pPower[stack->nPowerCount] = nullptr;
    return card;
}
