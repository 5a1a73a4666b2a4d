/*
 * Runs and draws the match board. DeckTaskCreate registers a task that has ExecAction as its exec,
 * an init that loads textures and sprites, and a draw that pushes the board, piles, hands and
 * stacks to the draw list. The cards live in PlayerDeck; the code here gives them positions and
 * alphas from fixed tables and picks the window of the hand and the rule area that is seen. From
 * init to release the board links point at the layout and mark functions below. The board sprites
 * exist for that span too, and their accessors return null outside it.
 */
#include "deckTask.h"

#include <algorithm>
#include <cstring>

#include "boardAction.h"
#include "boardState.h"
#include "formWindow.h"
#include "input.h"
#include "memory.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

namespace {

const char kSpriteTag[] = "KORV";
// Size of a panel in its out place. The out positions in kPanelRows are spaced to match: lamps 40
// apart when in are 20 apart when out.
constexpr float kPanelScaleOut = 0.5f;

float g_fSpeed = 1.0f;
int g_bDealFinished = 0;
int g_bLeaveButton = 0;
SPRITEDRAW* g_pBoardSpr = nullptr;
SPRITEDRAW g_BattleSpr[DECK_BATTLE_SPRITE_NUM];

// Pack 00 entries: background, phase panel, six lamps, two unused, leave
// button and its hover, and the two arrows (normal, hovered, at the end).
const int kDeckTexEntries[DECK_TEXTBL_NUM] = {372, 210, 527, 533, 529, 531, 525, 523, 355,
                                              356, 479, 480, 272, 274, 273, 376, 378, 377};
TEXTBL g_DeckTexTbl[DECK_TEXTBL_NUM + 1] = {};
enum {
    kRowArrow1 = 12,  // normal; + 1 hovered, + 2 at the end
    kRowArrow2 = 15,
};

// Indexed by the DECK_SPR constants, so the order is fixed: 0 to 6 and 7 to 13 are the panel and
// lamps of the two players. The places given for these are replaced at once by DeckSetPanelState
// in DeckTaskInit.
const SPRLAYOUT kBoardLayout[DECK_SPRITE_NUM] = {
    {12, 335, 641, 1, 8, 1.0f},
    {52, 345, 642, 2, 0x18, 1.0f},
    {52, 385, 642, 3, 0x18, 1.0f},
    {52, 425, 642, 4, 0x18, 1.0f},
    {52, 465, 642, 5, 0x18, 1.0f},
    {52, 505, 642, 6, 0x18, 1.0f},
    {52, 545, 642, 7, 0x18, 1.0f},
    {524, 23, 641, 1, 14, 1.0f},
    {558, 234, 642, 2, 0x1E, 1.0f},
    {558, 194, 642, 3, 0x1E, 1.0f},
    {558, 154, 642, 4, 0x1E, 1.0f},
    {558, 114, 642, 5, 0x1E, 1.0f},
    {558, 74, 642, 6, 0x1E, 1.0f},
    {558, 34, 642, 7, 0x1E, 1.0f},
    {0, 0, 640, 0, 6, 0.0f},
    {0, 300, 640, 0, 0, 0.0f},
    {32, 342, 641, 8, 0x10, 0.0f},
    {32, 342, 641, 9, 0x10, 0.0f},
    {32, 375, 641, 10, 0, 0.0f},
    {32, 375, 641, 11, 0x10, 0.0f},
};

struct PanelRow {
    DECKPOS in, out;
};
const PanelRow kPanelRows[BL_PLAYER_NUM][DECK_PANEL_ROWS] = {
    {{{12, 335}, {12, 456}},
     {{52, 345}, {32, 461}},
     {{52, 385}, {32, 481}},
     {{52, 425}, {32, 501}},
     {{52, 465}, {32, 521}},
     {{52, 505}, {32, 541}},
     {{52, 545}, {32, 561}}},
    {{{524, 23}, {656, 23}},
     {{558, 234}, {673, 129}},
     {{558, 194}, {673, 109}},
     {{558, 154}, {673, 89}},
     {{558, 114}, {673, 69}},
     {{558, 74}, {673, 49}},
     {{558, 34}, {673, 29}}},
};

// The second player's places are the first's turned by half a circle on an 800 by 600 field. An
// upright 70 by 100 card at x 156 goes to 800 - 70 - 156 = 574; the deck lies sideways, 100 by 70,
// so 695, 420 becomes 5, 110.
const DECKPOS kAreaPos[BL_PLAYER_NUM][8] = {
    {{695, 420}, {695, 510}, {710, 304}, {156, 304}, {260, 304}, {365, 304}, {470, 304}, {574, 304}},
    {{5, 110}, {5, 20}, {20, 196}, {574, 196}, {470, 196}, {365, 196}, {260, 196}, {156, 196}},
};
const DECKPOS kRuleSlot[BL_PLAYER_NUM][DECK_RULE_SHOWN] = {
    {{156, 440}, {260, 440}, {365, 440}, {470, 440}, {574, 440}},
    {{574, 60}, {470, 60}, {365, 60}, {260, 60}, {156, 60}},
};
const DECKPOS kCounterPos[BL_PLAYER_NUM][3] = {
    {{770, 465}, {770, 555}, {755, 379}},
    {{6, 111}, {6, 21}, {21, 197}},
};
// Indexed by the number of cards shown less one. In the first player's row the start moves out by
// 70 for every two more cards, which keeps an odd number centred: three cards lie at 298, 368 and
// 438.
const int kHandFirstX[BL_PLAYER_NUM][DECK_HAND_SHOWN] = {
    {368, 298, 298, 228, 228, 158, 158, 88, 88},
    {368, 438, 438, 508, 508, 578, 578, 638, 638},
};
const int kHandStep[BL_PLAYER_NUM] = {70, -70};
const int kHandShownY[BL_PLAYER_NUM] = {440, 60};
const int kHandHiddenY[BL_PLAYER_NUM] = {580, -80};
const DECKPOS kPowerOffset[BL_PLAYER_NUM] = {{0, 50}, {-30, -20}};
const DECKPOS kDigitOffset[BL_PLAYER_NUM] = {{74, 95}, {-29, -19}};
// Arrows by kind (1 rule area, 2 hand), first and second, per player.
const DECKPOS kArrowPos[2][2][BL_PLAYER_NUM] = {
    {{{657, 512}, {119, 64}}, {{685, 512}, {91, 64}}},
    {{{721, 512}, {55, 64}}, {{749, 512}, {27, 64}}},
};
// Goes through CounterPriority: 540 * 5 + 644 = 3344, the same bucket as DECK_PRI_COUNTER.
constexpr int kCounterRow = 540;
constexpr int kDigitWidth = 12;
constexpr int kBrowseUpDx = -16, kBrowseDownDx = 62, kBrowseDy = 38;
const RECT kPanelRect = {12, 456, 144, 577};

// Counters lie two buckets above the cards of their row.
int CounterPriority(int row) { return row * 5 + 644; }

CPackTexture* DeckTex(int row) { return TexTblGetTex(g_DeckTexTbl, row); }

int Inside(const INPUTSTATE* in, const SPRITEDRAW& s)
{
    return in->nX >= s.x && in->nX < s.x + s.rcSize.right && in->nY >= s.y && in->nY < s.y + s.rcSize.bottom;
}

void SetAlpha(SPRITEDRAW& s, float a)
{
    s.alpha = a;
    s.flags |= SPRFLAG_ALPHA;
}

// Resting alpha of a card. The fades multiply it in, so a dimmed card half way through a fade has
// 0.75 * 0.5 = 0.375 and ends at 0.75, not at 1.
float Base(const BattleCard* card) { return (card->marks & BL_MARK_DIM) ? 0.75f : 1.0f; }

void DrawCard(BattleCard* card) { DrawListPushSprite(&card->sprite); }

void DrawStack(int player, CardStack* stack)
{
    DrawCard(stack->pTop);
    const SPRITEDRAW& top = stack->pTop->sprite;
    DeckDrawNumber(player, stack->nPowerCount, top.x + kDigitOffset[player].x, top.y + kDigitOffset[player].y, stack->digit,
                   kCounterRow);
    for (int i = 0; i < stack->nPowerCount; ++i) DrawCard(stack->pPower[i]);
}

void SetArrow(SPRITEDRAW& s, DECKPOS pos, int row, int player)
{
    SprSetTexture(s, DeckTex(row));
    s.x = pos.x;
    s.y = pos.y;
    s.priority = DECK_PRI_HAND;
    s.flags = player ? (SPRFLAG_FLIPX | SPRFLAG_FLIPY) : 0;
    DrawListPushSprite(&s);
}

// An arrow that cannot go further takes the end picture whether hovered or not: the first is row
// 12 at rest, 13 hovered and 14 at the start. kind must be 1 or 2, as kind - 1 is an index.
void DrawArrows(int player, int kind, int atStart, int atEnd)
{
    PlayerDeck* deck = BlGetDeck(player);
    SetArrow(deck->arrow[0], kArrowPos[kind - 1][0][player], atStart ? kRowArrow1 + 2 : kRowArrow1 + (deck->bArrowHover[0] ? 1 : 0),
             player);
    SetArrow(deck->arrow[1], kArrowPos[kind - 1][1][player], atEnd ? kRowArrow2 + 2 : kRowArrow2 + (deck->bArrowHover[1] ? 1 : 0),
             player);
}

// Cards outside the window are not pushed. Arrows need both scroll mode 2 and more cards than the
// window holds.
void DrawHand(int player)
{
    PlayerDeck* deck = BlGetDeck(player);
    if (deck->nScrollMode == 2 && DeckHandNeedsArrows(player))
        DrawArrows(player, 2, DeckHandAtStart(player), DeckHandAtEnd(player));
    int first = 0, shown = 0;
    DeckHandVisible(player, &first, &shown);
    for (int i = first; i < first + shown; ++i) DrawCard(deck->pHand[i]);
}

// Same scheme as DrawHand, with scroll mode 1. Both use the player's one pair of arrow sprites,
// and since the mode holds a single value they never claim it at once.
void DrawRule(int player)
{
    PlayerDeck* deck = BlGetDeck(player);
    if (deck->nScrollMode == 1 && DeckRuleNeedsArrows(player))
        DrawArrows(player, 1, DeckRuleAtStart(player), DeckRuleAtEnd(player));
    int first = 0, shown = 0;
    DeckRuleVisible(player, &first, &shown);
    for (int i = first; i < first + shown; ++i) DrawStack(player, deck->pRule[i]);
}

void DrawButtons(int player)
{
    PlayerDeck* deck = BlGetDeck(player);
    for (int k = 0; k < 2; ++k) {
        SPRITEDRAW& s = deck->browse[k];
        const int normal = k == 0 ? kRowArrow1 : kRowArrow2;
        switch (deck->nBrowseState[k]) {
        case 1: SprSetTexture(s, DeckTex(normal + (deck->bBrowseHover[k] ? 1 : 0))); break;
        case 2: SprSetTexture(s, DeckTex(normal + 2)); break;
        default: continue;
        }
        s.flags &= ~DRAWFLAG_HIDE;
        DrawListPushSprite(&s);
    }
    if ((deck->nHoldIndex >= 0 || deck->bPreview) && deck->hold.sprite.pTexture) DrawCard(&deck->hold);
}

void DrawPile(int player, CardPile& pile, int code, int withCount)
{
    const DECKPOS at = kCounterPos[player][code];
    if (withCount) DeckDrawNumber(player, pile.nCount, at.x, at.y, pile.digit, kCounterRow);
    for (int i = 0; i < pile.nCount; ++i) DrawCard(pile.pCard[i]);
}

void DrawPlayer(int player)
{
    PlayerDeck* deck = BlGetDeck(player);
    DrawPile(player, deck->dust, BL_AREA_DUST, 1);
    DrawPile(player, deck->damage, BL_AREA_DAMAGE, 1);
    DrawPile(player, deck->deck, BL_AREA_DECK, g_bDealFinished);
    DrawHand(player);
    // Each used area can hold a ring of stacks, of which the one pointed at is drawn. DeckFadeInfl
    // walks the whole ring, so a stack that comes up later has the right alpha.
    for (CardStack* top : deck->pInfl)
        if (top) DrawStack(player, top);
    DrawRule(player);
    DrawButtons(player);
}

}  // namespace

int DeckDustPriority(int player) { return player ? 657 : 647; }
int DeckDamagePriority(int player) { return player ? 647 : 657; }

TASKNODE* DeckTaskCreate(int withLeaveButton)
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "Deck");
    desc.id = DECK_TASK_ID;
    desc.priority = DECK_TASK_PRIORITY;
    desc.init = DeckTaskInit;
    desc.release = DeckTaskRelease;
    desc.exec = ExecAction;
    desc.draw = DeckTaskDraw;
    g_bDealFinished = 0;
    g_bLeaveButton = withLeaveButton;
    TASKNODE* node = TaskCreate(&desc);
    // Needs the sprites that DeckTaskInit allocates, so it can only follow TaskCreate. The two
    // pictures stay hidden because the leave button functions do nothing while g_bLeaveButton is
    // 0.
    if (node && !withLeaveButton && g_pBoardSpr) {
        g_pBoardSpr[DECK_SPR_LEAVE].flags |= DRAWFLAG_HIDE;
        g_pBoardSpr[DECK_SPR_LEAVE_HOVER].flags |= DRAWFLAG_HIDE;
    }
    return node;
}

void DeckTaskDelete() { TaskDeleteById(DECK_TASK_ID); }

// Textures come first, since the sprites are set up from their table. If the sprites cannot be
// allocated, the textures are given back and kTaskDelete is returned before any link has been
// changed.
int DeckTaskInit(TASKDESC*)
{
    for (int i = 0; i < DECK_TEXTBL_NUM; ++i) g_DeckTexTbl[i] = TEXTBL{kDeckTexEntries[i], nullptr, nullptr, 0};
    g_DeckTexTbl[DECK_TEXTBL_NUM] = TEXTBL{-1, nullptr, nullptr, 0};
    TexTblLoad(g_DeckTexTbl);
    g_pBoardSpr = static_cast<SPRITEDRAW*>(g_Memory.Alloc(sizeof(SPRITEDRAW) * DECK_SPRITE_NUM, kSpriteTag));
    if (!g_pBoardSpr) {
        TexTblRelease(g_DeckTexTbl);
        return kTaskDelete;
    }
    std::fill_n(g_pBoardSpr, DECK_SPRITE_NUM, SPRITEDRAW{});
    TexTblSetupSpr(g_DeckTexTbl, kBoardLayout, g_pBoardSpr, DECK_SPRITE_NUM);
    for (int player = 0; player < BL_PLAYER_NUM; ++player) DeckSetPanelState(player, 0);
    for (SPRITEDRAW& s : g_BattleSpr) {
        s = SPRITEDRAW{};
        s.flags = DRAWFLAG_HIDE;
    }
    // Reads the links, changes three and writes them back, so that the others stay as they were
    // set.
    BLBOARDLINKS links = BlGetBoardLinks();
    links.pfnLayoutRule = DeckLayoutRule;
    links.pfnLayoutHand = DeckLayoutHand;
    links.pfnRefreshMarks = DeckRefreshMarks;
    BlSetBoardLinks(links);
    return kTaskKeep;
}

// Undoes the init. Actions are released while the sprites still exist, the links go back to their
// defaults so that the board no longer calls the layout here, and the textures go last, after the
// sprites using them are freed or reset.
int DeckTaskRelease(TASKDESC*)
{
    ActReleaseAll();
    FormSetGuide(0);
    BLBOARDLINKS links = BlGetBoardLinks();
    const BLBOARDLINKS defaults = BlDefaultBoardLinks();
    links.pfnLayoutRule = defaults.pfnLayoutRule;
    links.pfnLayoutHand = defaults.pfnLayoutHand;
    links.pfnRefreshMarks = defaults.pfnRefreshMarks;
    BlSetBoardLinks(links);
    if (g_pBoardSpr) g_Memory.Free(g_pBoardSpr, kSpriteTag);
    g_pBoardSpr = nullptr;
    for (SPRITEDRAW& s : g_BattleSpr) s = SPRITEDRAW{};
    TexTblRelease(g_DeckTexTbl);
    return 0;
}

int DeckTaskDraw(TASKDESC*)
{
    if (g_pBoardSpr)
        for (int i = 0; i < DECK_SPRITE_NUM; ++i) DrawListPushSprite(&g_pBoardSpr[i]);
    for (SPRITEDRAW& s : g_BattleSpr) DrawListPushSprite(&s);
    for (int player = 0; player < BL_PLAYER_NUM; ++player) DrawPlayer(player);
    FormDrawGuide(DECK_GUIDE_ROW);
    return kTaskKeep;
}

void DeckSetSpeed(float speed) { g_fSpeed = speed; }
float DeckGetSpeed() { return g_fSpeed; }

DECKPOS DeckGetAreaPos(int player, int area) { return kAreaPos[player][std::clamp(area, 0, 7)]; }
DECKPOS DeckGetRuleSlotPos(int player, int slot) { return kRuleSlot[player][std::clamp(slot, 0, DECK_RULE_SHOWN - 1)]; }
DECKPOS DeckGetCounterPos(int player, int code) { return kCounterPos[player][std::clamp(code, 0, 2)]; }
DECKPOS DeckGetArrowPos(int first, int player, int kind)
{
    return kArrowPos[kind == 2 ? 1 : 0][first ? 0 : 1][player];
}
// shown is the size of the row and i the place in it, which is not clamped. With 5 shown, i = 2
// gives 228 + 2 * 70 = 368 for the first player and 508 - 2 * 70 = 368 for the second.
DECKPOS DeckGetHandPos(int player, int shown, int i)
{
    shown = std::clamp(shown, 1, DECK_HAND_SHOWN);
    return {kHandFirstX[player][shown - 1] + i * kHandStep[player], kHandShownY[player]};
}
int DeckGetHandHiddenY(int player) { return kHandHiddenY[player]; }
int DeckGetHandShownY(int player) { return kHandShownY[player]; }
DECKPOS DeckGetPowerOffset(int player) { return kPowerOffset[player]; }

// Gives the corner of the upright w by h sprite that, turned a quarter about its centre, fills a
// box starting at x, y. For 70 by 100 at 156, 440 the result is 171, 425: its centre, 206, 475, is
// also that of the 100 by 70 box at 156, 440.
DECKPOS CardTurnedPos(int x, int y, int w, int h) { return {x + h / 2 - w / 2, y + w / 2 - h / 2}; }
DECKPOS CardUnturnedPos(int x, int y, int w, int h) { return {x - h / 2 + w / 2, y - w / 2 + h / 2}; }
DECKPOS DeckSidewaysPos(DECKPOS pos) { return CardTurnedPos(pos.x, pos.y, 70, 100); }

// Reads the window without changing it. The start is limited to the count, so one past the end
// yields no stacks rather than a bad index: 7 stacks from 4 show 3, and 2 stacks from 4 show 0.
// Either pointer may be null.
void DeckRuleVisible(int player, int* first, int* shown)
{
    const PlayerDeck* deck = BlGetDeck(player);
    const int f = std::clamp(deck->nRuleFirst, 0, std::max(0, deck->nRuleCount));
    if (first) *first = f;
    if (shown) *shown = std::clamp(deck->nRuleCount - f, 0, DECK_RULE_SHOWN);
}

void DeckHandVisible(int player, int* first, int* shown)
{
    const PlayerDeck* deck = BlGetDeck(player);
    const int f = std::clamp(deck->nHandFirst, 0, std::max(0, deck->nMyCardCount));
    if (first) *first = f;
    if (shown) *shown = std::clamp(deck->nMyCardCount - f, 0, DECK_HAND_SHOWN);
}

int DeckRuleNeedsArrows(int player) { return BlGetDeck(player)->nRuleCount > DECK_RULE_SHOWN; }
int DeckRuleAtStart(int player) { return BlGetDeck(player)->nRuleFirst <= 0; }
int DeckRuleAtEnd(int player)
{
    const PlayerDeck* deck = BlGetDeck(player);
    return deck->nRuleFirst + DECK_RULE_SHOWN >= deck->nRuleCount;
}
int DeckHandNeedsArrows(int player) { return BlGetDeck(player)->nMyCardCount > DECK_HAND_SHOWN; }
int DeckHandAtStart(int player) { return BlGetDeck(player)->nHandFirst <= 0; }
int DeckHandAtEnd(int player)
{
    const PlayerDeck* deck = BlGetDeck(player);
    return deck->nHandFirst + DECK_HAND_SHOWN >= deck->nMyCardCount;
}

// Moves the window, then places the stacks inside it; those outside keep their old positions. With
// 7 stacks and a start of 4, n = -1 pulls the start back to 2 so that five are shown. With n = 8
// the start is 3 and the fifth slot stays open.
void DeckLayoutRule(int player, int n)
{
    PlayerDeck* deck = BlGetDeck(player);
    int shown = 0;
    if (n < 0) {
        deck->nRuleFirst = std::max(0, std::min(deck->nRuleFirst, deck->nRuleCount - DECK_RULE_SHOWN));
        shown = std::min(DECK_RULE_SHOWN, deck->nRuleCount - deck->nRuleFirst);
    } else {
        deck->nRuleFirst = std::max(0, n - DECK_RULE_SHOWN);
        shown = std::min(DECK_RULE_SHOWN, n - deck->nRuleFirst);
    }
    // The window may end at a slot that the next stack will take.
    shown = std::min(shown, deck->nRuleCount - deck->nRuleFirst);
    for (int i = 0; i < shown; ++i) {
        CardStack* stack = deck->pRule[deck->nRuleFirst + i];
        const DECKPOS slot = kRuleSlot[player][i];
        stack->pTop->sprite.x = slot.x;
        stack->pTop->sprite.y = slot.y;
        // The power cards of a stack share one place. Slot 156, 440 becomes 171, 425 sideways, and
        // the first player's offset makes that 171, 475.
        const DECKPOS power = {DeckSidewaysPos(slot).x + kPowerOffset[player].x, DeckSidewaysPos(slot).y + kPowerOffset[player].y};
        for (int k = 0; k < stack->nPowerCount; ++k) {
            stack->pPower[k]->sprite.x = power.x;
            stack->pPower[k]->sprite.y = power.y;
        }
    }
}

// Sets only x. The height is left alone, since a hand has both a shown and a hidden one.
void DeckLayoutHand(int player, int n)
{
    PlayerDeck* deck = BlGetDeck(player);
    const int count = deck->nMyCardCount;
    int shown = 0;
    if (n < 0) {
        // Pulls the start back unless more than a full window follows it. 10 cards from 3 leave 7,
        // so the start becomes 1; 12 cards from 2 leave 10 and the start stays.
        if (count - deck->nHandFirst < DECK_HAND_SHOWN + 1) deck->nHandFirst = std::max(0, count - DECK_HAND_SHOWN);
        shown = std::min(DECK_HAND_SHOWN, count - deck->nHandFirst);
    } else {
        // With 4 cards and n = 6 the row is spaced for six: the first player's four go to 158,
        // 228, 298 and 368, and 438 and 508 stay free.
        deck->nHandFirst = std::max(0, n - DECK_HAND_SHOWN);
        shown = std::min(n, DECK_HAND_SHOWN);
    }
    // Opened around the count after a draw, the window is laid out for the
    // cards still to come: the drawn ones fly to the places left for them.
    const int laid = std::min(shown, count - deck->nHandFirst);
    for (int i = 0; i < laid; ++i) deck->pHand[deck->nHandFirst + i]->sprite.x = DeckGetHandPos(player, shown, i).x;
}

void DeckSetScrollMode(int player, int mode) { BlGetDeck(player)->nScrollMode = mode; }

void DeckSetStackBrowse(int player, int state, int x, int y)
{
    PlayerDeck* deck = BlGetDeck(player);
    deck->nBrowseState[0] = deck->nBrowseState[1] = state;
    if (!state) return;
    const int dx[2] = {kBrowseUpDx, kBrowseDownDx};
    for (int k = 0; k < 2; ++k) {
        deck->browse[k].x = x + dx[k];
        deck->browse[k].y = y + kBrowseDy;
        deck->browse[k].priority = DECK_PRI_HAND;
        deck->bBrowseHover[k] = 0;
    }
    // Browsing begins at one end, so the first button starts with the end picture while the second
    // is usable.
    if (state == 1) deck->nBrowseState[0] = 2;
}

SPRITEDRAW* DeckGetPanelSprite(int player, int row)
{
    return g_pBoardSpr ? &g_pBoardSpr[(player ? DECK_SPR_PANEL1 : DECK_SPR_PANEL0) + row] : nullptr;
}

DECKPOS DeckGetPanelPos(int player, int row, int in) { return in ? kPanelRows[player][row].in : kPanelRows[player][row].out; }

SPRITEDRAW* DeckGetBoardSprite(int i) { return g_pBoardSpr ? &g_pBoardSpr[i] : nullptr; }
SPRITEDRAW* DeckGetBattleSprite(int i) { return &g_BattleSpr[i]; }
void DeckSetDealFinished(int finished) { g_bDealFinished = finished; }
int DeckIsDealFinished() { return g_bDealFinished; }

void DeckSetPanelState(int player, int in)
{
    for (int row = 0; row < DECK_PANEL_ROWS; ++row) {
        SPRITEDRAW* s = DeckGetPanelSprite(player, row);
        if (!s) return;
        const DECKPOS pos = DeckGetPanelPos(player, row, in);
        s->x = pos.x;
        s->y = pos.y;
        if (in) {
            s->flags &= ~SPRFLAG_TRANSFORM;
            s->scale = 1.0f;
            s->priority = row ? DECK_PRI_LAMP_IN : DECK_PRI_PANEL_IN;
        } else {
            s->flags |= SPRFLAG_TRANSFORM;
            s->scale = kPanelScaleOut;
            s->priority = row ? DECK_PRI_LAMP_OUT : DECK_PRI_PANEL_OUT;
        }
    }
}

// Shows exactly one of the two pictures. The test uses the plain button's rectangle even while
// that button is hidden, so swapping the pictures does not change its result.
void DeckLeaveBtnHover(const INPUTSTATE* in)
{
    if (!g_pBoardSpr || !g_bLeaveButton) return;
    const int inside = Inside(in, g_pBoardSpr[DECK_SPR_LEAVE]);
    g_pBoardSpr[DECK_SPR_LEAVE_HOVER].flags = (g_pBoardSpr[DECK_SPR_LEAVE_HOVER].flags & ~DRAWFLAG_HIDE) | (inside ? 0 : DRAWFLAG_HIDE);
    g_pBoardSpr[DECK_SPR_LEAVE].flags = (g_pBoardSpr[DECK_SPR_LEAVE].flags & ~DRAWFLAG_HIDE) | (inside ? DRAWFLAG_HIDE : 0);
}

int DeckLeaveBtnClick(const INPUTSTATE* in)
{
    if (!g_pBoardSpr || !g_bLeaveButton) return 0;
    DeckLeaveBtnHover(in);
    return Inside(in, g_pBoardSpr[DECK_SPR_LEAVE]) && (in->wPush & INPUT_LCLICK);
}

void DeckLeaveBtnReset()
{
    if (!g_pBoardSpr || !g_bLeaveButton) return;
    g_pBoardSpr[DECK_SPR_LEAVE].flags &= ~DRAWFLAG_HIDE;
    g_pBoardSpr[DECK_SPR_LEAVE_HOVER].flags |= DRAWFLAG_HIDE;
}

int DeckPanelClick(const INPUTSTATE* in)
{
    return (in->wPush & INPUT_LCLICK) && in->nX >= kPanelRect.left && in->nX < kPanelRect.right &&
           in->nY >= kPanelRect.top && in->nY < kPanelRect.bottom;
}

// With in set the alpha rises with t, otherwise it falls. Digits and power cards follow the top
// card, so its dim mark decides for the whole stack.
void DeckFadeStack(CardStack* stack, float t, int in)
{
    if (!stack) return;
    const float a = Base(stack->pTop) * (in ? t : 1.0f - t);
    SetAlpha(stack->pTop->sprite, a);
    for (SPRITEDRAW& d : stack->digit) SetAlpha(d, a);
    for (int i = 0; i < stack->nPowerCount; ++i) SetAlpha(stack->pPower[i]->sprite, a);
}

// Covers all stacks, not just the window, so that scrolling does not bring up one with an old
// alpha.
void DeckFadeRule(int player, float t, int in)
{
    PlayerDeck* deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) DeckFadeStack(deck->pRule[i], t, in);
}

void DeckFadeInfl(int player, float t, int in)
{
    for (CardStack* top : BlGetDeck(player)->pInfl) {
        if (!top) continue;
        CardStack* s = top;
        do {
            DeckFadeStack(s, t, in);
            s = s->pNext;
        } while (s && s != top);
    }
}

void DeckFadeHand(int player, float t, int in)
{
    PlayerDeck* deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i)
        SetAlpha(deck->pHand[i]->sprite, Base(deck->pHand[i]) * (in ? t : 1.0f - t));
}

void DeckFadeAll(int who, float t, int in, int withHand)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        if (who != 2 && who != player) continue;
        DeckFadeInfl(player, t, in);
        DeckFadeRule(player, t, in);
        if (withHand) DeckFadeHand(player, t, in);
    }
}

// Differs from DeckFadeAll in the first player's rule area, which runs on humanRuleT. With in set
// and both times at 1 it writes the resting alphas.
void DeckRefreshMarks(int who, float t, float humanRuleT, int in, int withHand)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        if (who != 2 && who != player) continue;
        DeckFadeInfl(player, t, in);
        DeckFadeRule(player, player == 0 ? humanRuleT : t, in);
        if (withHand) DeckFadeHand(player, t, in);
    }
}

// Both digits are hidden first, so a value of 0 or less leaves nothing behind; values above 99
// show as 99. The second player's digits are turned round, so the tens go to the right: 42 at x =
// 6 puts the 2 at 6 and the 4 at 18.
void DeckDrawNumber(int player, int value, int x, int y, SPRITEDRAW* digits, int row)
{
    digits[0].flags |= DRAWFLAG_HIDE;
    digits[1].flags |= DRAWFLAG_HIDE;
    if (value <= 0) return;
    value = std::min(value, 99);
    const int flip = player ? (SPRFLAG_FLIPX | SPRFLAG_FLIPY) : 0;
    const int tensX = player ? x + kDigitWidth : x;
    const int unitsX = player ? x : x + kDigitWidth;
    const int xs[2] = {tensX, unitsX};
    const int values[2] = {value / 10, value % 10};
    for (int k = 0; k < 2; ++k) {
        if (k == 0 && value < 10) continue;
        SPRITEDRAW& d = digits[k];
        // A fade may have set these. They are saved before the texture changes and put back after,
        // because the flags are rebuilt from nothing below, which also drops the hide set above.
        const float alpha = d.alpha;
        const uint32_t alphaFlag = d.flags & SPRFLAG_ALPHA;
        SprSetTexture(d, FormGetTex(values[k]));
        d.x = xs[k];
        d.y = y;
        d.priority = CounterPriority(row);
        d.flags = uint32_t(flip) | alphaFlag;
        d.alpha = alpha;
        DrawListPushSprite(&d);
    }
}
