// The choice routines of the human's turn: a field cell, a hand card, a rule
// stack to pay with, an own influence area to attack, and the confirmations
// under the card cursor; the scroll arrows and the enlarged preview. They only
// set the choice variables, scroll the windows and move the cursor sprites.
#include <algorithm>

#include "boardAction.h"
#include "boardState.h"
#include "deckTask.h"
#include "input.h"
#include "log.h"
#include "plydeck.h"
#include "plydeckIntern.h"
#include "vsMode.h"

// Turns key and pointer input into the choices of the human's turn, one poll at a time. A Begin
// routine resets a choice, and the matching Input routine then scrolls, moves or hit-tests the
// candidate and answers with a PLYIN code, or with 0 or an index once decided. Field cells of both
// players lie in one linear order, while hand cards and rule stacks share a common run cursor. A
// field cell or attack target stays in globals, which the caller reads after a 0.
int32_t g_nPowerUser = -1;
int32_t g_nPowerDeck = -1;
int32_t g_nPowerIndex = -1;
// User, area and position of the attack target, all -1 while nothing is targeted.
PLYATKTARGET PlyAtkTarget = {-1, -1, -1};
// Nonzero while the preview is enlarged. The sprite does not follow by itself, so each change goes
// together with a PlySetPreviewZoom call.
int PlyZoom = 0;
// Power cards already paid for the current break; above 0 the break can no longer be cancelled.
int PlyPayCount = 0;

using namespace plydeck;

namespace plydeck {

// Tests a box of 70 by 100 from the sprite's corner. The far edges are outside: a card at x 200
// takes the pointer from 200 to 269.
int OnCard(const INPUTSTATE* in, const BattleCard* card)
{
    return card && InRect(in, card->sprite.x, card->sprite.y, kCardW, kCardH);
}
int Selectable(const BattleCard* card) { return card && !(card->marks & BL_MARK_NOT_SELECT); }

void ShowKeyCursorAt(const BattleCard* card)
{
    if (card)
        VsSetKeyCursor(1, card->sprite.x + kKeyCursorDx, card->sprite.y + kKeyCursorDy);
    else
        VsSetKeyCursor(0, 0, 0);
}
void HideKeyCursor() { VsSetKeyCursor(0, 0, 0); }

// Looks the cell up on the board at each call. A rule index is checked against the current stack
// count, so a focus past the last stack gives null; for an influence area the index is ignored.
BattleCard* FieldCard(int user, int deck, int index)
{
    if (user < 0 || user >= BL_PLAYER_NUM) return nullptr;
    CardStack* s = nullptr;
    if (deck == BL_AREA_RULE) {
        if (index >= 0 && index < BlGetDeck(user)->nRuleCount) s = BlGetRuleStack(user, index);
    } else if (deck >= BL_AREA_INFL && deck < BL_AREA_INFL + BL_INFL_NUM) {
        s = BlGetInflTop(user, deck);
    }
    return s ? s->pTop : nullptr;
}

}  // namespace plydeck

namespace {

// Index of the hand card under the cursor, -1 for none.
int g_nHandCursor = -1;
int g_nPayCursor = -1;

// ---------------------------------------------------------------------------
// Field cells, in the focus order: each player's influence areas 3 to 7, then
// its rule stacks from 0 up, the human first.
// ---------------------------------------------------------------------------

struct Cell {
    int user, deck, index;
};

int CellCount(int user) { return BL_INFL_NUM + BlGetDeck(user)->nRuleCount; }
int OrderCount() { return CellCount(0) + CellCount(1); }

// k must lie in 0 to OrderCount() - 1. With five areas and two human rule stacks CellCount(0) is
// 7, so k 6 is the human's stack 1 and k 8 is the other player's second area.
Cell CellAt(int k)
{
    int user = 0;
    if (k >= CellCount(0)) {
        k -= CellCount(0);
        user = 1;
    }
    if (k < BL_INFL_NUM) return {user, BL_AREA_INFL + k, 0};
    return {user, BL_AREA_RULE, k - BL_INFL_NUM};
}

// The inverse of CellAt. A result holds only while the stack counts stay the same, since a new
// human stack moves the other player's cells up by one.
int OrderOf(const Cell& c)
{
    const int base = c.user == 1 ? CellCount(0) : 0;
    return base + (c.deck == BL_AREA_RULE ? BL_INFL_NUM + c.index : c.deck - BL_AREA_INFL);
}

BattleCard* CellCard(const Cell& c) { return FieldCard(c.user, c.deck, c.index); }

// ignoreMarks lifts the mark test for influence areas alone: a rule stack must still be
// selectable, and an empty cell never qualifies.
int Qualifies(const Cell& c, int ignoreMarks)
{
    BattleCard* card = CellCard(c);
    if (!card) return 0;
    if (c.deck != BL_AREA_RULE && ignoreMarks) return 1;
    return Selectable(card);
}

// Only rule stacks scroll. With first 2 and 4 shown, stacks 2 to 5 count as visible.
int CellVisible(const Cell& c)
{
    if (c.deck != BL_AREA_RULE) return 1;
    int first = 0, shown = 0;
    DeckRuleVisible(c.user, &first, &shown);
    return c.index >= first && c.index < first + shown;
}

int FocusSet() { return g_nPowerUser >= 0 && g_nPowerDeck >= 0; }
Cell FocusCell() { return {g_nPowerUser, g_nPowerDeck, g_nPowerIndex}; }

void SetFocus(const Cell& c)
{
    g_nPowerUser = c.user;
    g_nPowerDeck = c.deck;
    g_nPowerIndex = c.index;
    // The scroll has to come before the key cursor is shown, because that cursor takes its place
    // from the card's sprite.
    if (c.deck == BL_AREA_RULE) ActScrollRuleTo(c.user, c.index);
}

// The first qualifying cell from order k on, stepping by dir, over n cells at
// most with wrapping; -1 when none.
int Search(int k, int dir, int n, int ignoreMarks)
{
    const int count = OrderCount();
    if (count <= 0) return -1;
    for (int i = 0; i < n; ++i) {
        // A remainder keeps the sign of a negative number, so count is added before the second
        // one: stepping back from place 0 gives -1, and with 14 places (-1 + 14) % 14 is 13.
        const int at = ((k + dir * i) % count + count) % count;
        if (Qualifies(CellAt(at), ignoreMarks)) return at;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Cursors over a run of cards (the hand, the rule stacks).
// ---------------------------------------------------------------------------

using CardOf = BattleCard* (*)(int i);
using ScrollTo = void (*)(int i);

BattleCard* HandCard(int i)
{
    const PlayerDeck* deck = BlGetDeck(0);
    return i >= 0 && i < deck->nMyCardCount ? deck->pHand[i] : nullptr;
}
int HandCount() { return BlGetDeck(0)->nMyCardCount; }
void HandScroll(int i) { ActScrollHandTo(0, i); }

BattleCard* RuleCard(int i) { return FieldCard(0, BL_AREA_RULE, i); }
int RuleCount() { return BlGetDeck(0)->nRuleCount; }
void RuleScroll(int i) { ActScrollRuleTo(0, i); }

// Lets the hand and the human's rule stacks share one set of cursor routines. The card function
// must return null outside the run, since it is also called with a cursor of -1.
struct Run {
    CardOf card;
    int (*count)();
    ScrollTo scroll;
};
const Run kHandRun = {HandCard, HandCount, HandScroll};
const Run kRuleRun = {RuleCard, RuleCount, RuleScroll};

int Scrolled(const Run& run, int i)
{
    if (i >= 0) run.scroll(i);
    return i;
}

int RunFirst(const Run& run)
{
    for (int i = 0; i < run.count(); ++i)
        if (Selectable(run.card(i))) return Scrolled(run, i);
    return -1;
}

// An i of -1 starts at card 0. When nothing selectable follows i the search begins again at the
// front, so it can return i itself if that is the one selectable card.
int RunNext(const Run& run, int i)
{
    const int n = run.count();
    if (n <= 0) return -1;
    for (int k = (i + 1) % n; k < n; ++k)
        if (Selectable(run.card(k))) return Scrolled(run, k);
    return RunFirst(run);
}

int RunPrev(const Run& run, int i)
{
    const int n = run.count();
    // The min covers a cursor left beyond a run that has shrunk: with i 7 and n 5 the search
    // starts at 4.
    for (int k = std::min(i, n) - 1; k >= 0; --k)
        if (Selectable(run.card(k))) return Scrolled(run, k);
    for (int k = n - 1; k >= 0; --k)
        if (Selectable(run.card(k))) return Scrolled(run, k);
    return -1;
}

// Starts a cursor at a wanted card, such as the first shown one, and moves on only if that card
// cannot be selected.
int RunAt(const Run& run, int i)
{
    if (Selectable(run.card(i))) return Scrolled(run, i);
    return RunNext(run, i);
}

// Moves a run's cursor by the keys, or takes the card under the pointer
// among the shown ones (first, shown).
int RunMove(const Run& run, const INPUTSTATE* in, int cursor, int first, int shown)
{
    if (in->bKeyMode) {
        // A poll that finds no cursor only places it; an arrow key pushed in the same poll does
        // not step as well.
        if (cursor < 0) cursor = RunFirst(run);
        else if (Pushed(in, kBackKeys)) cursor = RunPrev(run, cursor);
        else if (Pushed(in, kForwardKeys)) cursor = RunNext(run, cursor);
        ShowKeyCursorAt(run.card(cursor));
        return cursor;
    }
    HideKeyCursor();
    // The candidate is found anew at each poll, so a pointer that leaves the card also drops it.
    for (int i = first; i < first + shown; ++i) {
        BattleCard* card = run.card(i);
        if (Selectable(card) && OnCard(in, card)) return i;
    }
    return -1;
}

// A choice's decision or cancel; the key cursor goes with either.
int Decide(const INPUTSTATE* in, int candidate, int chosen)
{
    if (Pushed(in, INPUT_LCLICK) && candidate >= 0) {
        HideKeyCursor();
        return chosen;
    }
    if (Pushed(in, INPUT_RCLICK)) {
        HideKeyCursor();
        return PLYIN_CANCEL;
    }
    return PLYIN_NONE;
}

// While enlarged, the primary, the secondary or the centre key only shrinks.
int ZoomedOff(const INPUTSTATE* in)
{
    if (!Pushed(in, kZoomKeys)) return 0;
    PlyZoom = 0;
    PlySetPreviewZoom(0);
    return 1;
}

// A click in the preview slot or the centre key enlarges the card shown there.
int ZoomedOn(const INPUTSTATE* in)
{
    if (!((Pushed(in, INPUT_LCLICK) && PlyHitPreview(in)) || Pushed(in, INPUT_CENTER))) return 0;
    // Without a texture on the held sprite there is no picture to enlarge.
    if (!BlGetDeck(0)->hold.sprite.pTexture) return 0;
    PlyZoom = 1;
    PlySetPreviewZoom(1);
    return 1;
}

// One pair of arrows over a window of count cards, shown at a time; answers
// 1 when it scrolled.
int ArrowPair(const INPUTSTATE* in, PlayerDeck* deck, int player, int kind, int* first, int count, int shown)
{
    int scrolled = 0;
    for (int k = 0; k < 2; ++k) {
        const DECKPOS pos = DeckGetArrowPos(k == 0, player, kind);
        const int on = InRect(in, pos.x, pos.y, kButtonSize, kButtonSize);
        deck->bArrowHover[k] = on;
        if (!on || !MouseClicked(in)) continue;
        if (k == 0 && *first > 0) {
            --*first;
            scrolled = 1;
        } else if (k == 1 && *first + shown < count) {
            ++*first;
            scrolled = 1;
        }
    }
    return scrolled;
}

}  // namespace

// ---------------------------------------------------------------------------
// The field focus
// ---------------------------------------------------------------------------

void PlyFocusClear()
{
    g_nPowerUser = -1;
    g_nPowerDeck = -1;
    g_nPowerIndex = -1;
}

// Tries the human's influence areas before any rule stack. If nothing qualifies, the focus stays
// as it was.
void PlyFocusFirst(int ignoreMarks)
{
    const PlayerDeck* human = BlGetDeck(0);
    for (int area = BL_AREA_INFL; area < BL_AREA_INFL + BL_INFL_NUM; ++area) {
        if (Qualifies({0, area, 0}, ignoreMarks)) {
            SetFocus({0, area, 0});
            return;
        }
    }
    // From the first shown stack to the end of the order, then the human's
    // stacks before the window.
    const int from = BL_INFL_NUM + std::clamp(human->nRuleFirst, 0, human->nRuleCount);
    int at = Search(from, 1, OrderCount() - from, ignoreMarks);
    if (at < 0) at = Search(BL_INFL_NUM, 1, from - BL_INFL_NUM, ignoreMarks);
    if (at >= 0) SetFocus(CellAt(at));
}

void PlyFocusNext(int ignoreMarks)
{
    if (!FocusSet()) {
        PlyFocusFirst(ignoreMarks);
        return;
    }
    // The search spans the whole order, so the current cell is tried last and keeps the focus when
    // no other qualifies.
    const int at = Search(OrderOf(FocusCell()) + 1, 1, OrderCount(), ignoreMarks);
    if (at >= 0) SetFocus(CellAt(at));
}

void PlyFocusPrev(int ignoreMarks)
{
    if (!FocusSet()) {
        PlyFocusFirst(ignoreMarks);
        return;
    }
    const int at = Search(OrderOf(FocusCell()) - 1, -1, OrderCount(), ignoreMarks);
    if (at >= 0) SetFocus(CellAt(at));
}

// Writes the focus without SetFocus, as a cell that passed CellVisible needs no scrolling. Off
// every qualifying card the focus ends unset.
void PlyFocusHit(const INPUTSTATE* in, int ignoreMarks)
{
    PlyFocusClear();
    const int count = OrderCount();
    for (int k = 0; k < count; ++k) {
        const Cell c = CellAt(k);
        if (!CellVisible(c) || !Qualifies(c, ignoreMarks)) continue;
        if (OnCard(in, CellCard(c))) {
            g_nPowerUser = c.user;
            g_nPowerDeck = c.deck;
            g_nPowerIndex = c.index;
            return;
        }
    }
}

// A browse button in use takes the pointer from the card it overlaps: over one the focus is
// dropped again. Only the buttons of the player whose cell was hit are tested.
void PlyFocusHitField(const INPUTSTATE* in, int ignoreMarks)
{
    PlyFocusHit(in, ignoreMarks);
    if (!FocusSet()) return;
    const PlayerDeck* deck = BlGetDeck(g_nPowerUser);
    for (int k = 0; k < 2; ++k) {
        if (deck->nBrowseState[k] && InRect(in, deck->browse[k].x, deck->browse[k].y, kButtonSize, kButtonSize)) {
            PlyFocusClear();
            return;
        }
    }
}

// Answers 0, 0 when no cell is focused or the focused cell is empty.
void PlyFocusPos(int* x, int* y)
{
    const BattleCard* card = FocusSet() ? CellCard(FocusCell()) : nullptr;
    *x = card ? card->sprite.x : 0;
    *y = card ? card->sprite.y : 0;
}

// Call this after the marks are set, because in key mode it picks the first qualifying cell at
// once. In pointer mode the focus stays unset until a hit.
void PlyFocusBegin(int ignoreMarks)
{
    if (PlyZoom) {
        PlyZoom = 0;
        PlySetPreviewZoom(0);
    }
    PlyFocusClear();
    const INPUTSTATE* in = InputDevGetState();
    if (in && in->bKeyMode) PlyFocusFirst(ignoreMarks);
}

// After a 0 the chosen cell is in g_nPowerUser, g_nPowerDeck and g_nPowerIndex. The preview is
// tried last, so a click that decides or cancels never enlarges.
int PlyFocusInput(const INPUTSTATE* in)
{
    if (PlyZoom) return ZoomedOff(in) ? PLYIN_ZOOM : PLYIN_NONE;
    // A scroll moves the cards away from the old focus, and returning here keeps the arrow click
    // from also deciding.
    if (PlyRuleArrowsInput(in)) {
        PlyFocusClear();
        HideKeyCursor();
        return PLYIN_NONE;
    }
    if (in->bKeyMode) {
        if (!FocusSet()) PlyFocusFirst(0);
        else if (Pushed(in, kBackKeys)) PlyFocusPrev(0);
        else if (Pushed(in, kForwardKeys)) PlyFocusNext(0);
        ShowKeyCursorAt(FocusSet() ? CellCard(FocusCell()) : nullptr);
    } else {
        HideKeyCursor();
        PlyFocusHit(in, 0);
    }
    const int answer = Decide(in, FocusSet() ? 0 : -1, 0);
    if (answer != PLYIN_NONE) return answer;
    return ZoomedOn(in) ? PLYIN_ZOOM : PLYIN_NONE;
}

// ---------------------------------------------------------------------------
// The hand
// ---------------------------------------------------------------------------

int PlyHandFirst() { return RunFirst(kHandRun); }
int PlyHandNext(int i) { return RunNext(kHandRun, i); }
int PlyHandPrev(int i) { return RunPrev(kHandRun, i); }
int PlyHandAt(int i) { return RunAt(kHandRun, i); }
int PlyHandCursor() { return g_nHandCursor; }

int PlyHandArrows(const INPUTSTATE* in, PlayerDeck* deck)
{
    if (deck->nMyCardCount <= DECK_HAND_SHOWN) return 0;
    if (!ArrowPair(in, deck, 0, 2, &deck->nHandFirst, deck->nMyCardCount, DECK_HAND_SHOWN)) return 0;
    DeckLayoutHand(0, -1);
    // The scroll came from a mouse click, so the input leaves key mode and the pointer picks the
    // next card.
    InputDevSetKeyMode(0);
    return 1;
}

// In key mode the cursor starts at the first shown card, not at card 0, so the hand does not jump
// back to its start.
void PlyHandBegin()
{
    if (PlyZoom) {
        PlyZoom = 0;
        PlySetPreviewZoom(0);
    }
    const INPUTSTATE* in = InputDevGetState();
    g_nHandCursor = (in && in->bKeyMode) ? PlyHandAt(BlGetDeck(0)->nHandFirst) : -1;
}

// Answers the hand index itself, so callers take any value from 0 up as the chosen card.
int PlyHandInput(const INPUTSTATE* in)
{
    if (PlyHandArrows(in, BlGetDeck(0))) {
        g_nHandCursor = -1;
        HideKeyCursor();
        return PLYIN_NONE;
    }
    int first = 0, shown = 0;
    DeckHandVisible(0, &first, &shown);
    g_nHandCursor = RunMove(kHandRun, in, g_nHandCursor, first, shown);
    return Decide(in, g_nHandCursor, g_nHandCursor);
}

// ---------------------------------------------------------------------------
// The payment
// ---------------------------------------------------------------------------

void PlyPayBegin()
{
    if (PlyZoom) {
        PlyZoom = 0;
        PlySetPreviewZoom(0);
    }
    const INPUTSTATE* in = InputDevGetState();
    g_nPayCursor = (in && in->bKeyMode) ? RunAt(kRuleRun, BlGetDeck(0)->nRuleFirst) : -1;
}

// Works as the hand choice does, but answers a rule stack index and has its own zoom code.
int PlyPayInput(const INPUTSTATE* in)
{
    if (PlyZoom) return ZoomedOff(in) ? PLYIN_PAY_ZOOM : PLYIN_NONE;
    if (PlyRuleArrowsInput(in)) {
        g_nPayCursor = -1;
        HideKeyCursor();
        return PLYIN_NONE;
    }
    int first = 0, shown = 0;
    DeckRuleVisible(0, &first, &shown);
    g_nPayCursor = RunMove(kRuleRun, in, g_nPayCursor, first, shown);
    const int answer = Decide(in, g_nPayCursor, g_nPayCursor);
    if (answer != PLYIN_NONE) return answer;
    return ZoomedOn(in) ? PLYIN_PAY_ZOOM : PLYIN_NONE;
}

// ---------------------------------------------------------------------------
// The attack target among the human's own influence areas
// ---------------------------------------------------------------------------

namespace {

int AreaSelectable(int area)
{
    CardStack* s = BlGetInflTop(0, area);
    return s && Selectable(s->pTop);
}

void SetTarget(int area)
{
    if (area < 0)
        PlyAtkTarget = {-1, -1, -1};
    else
        PlyAtkTarget = {0, area, 0};
}

int TargetFirst()
{
    for (int area = BL_AREA_INFL; area < BL_AREA_INFL + BL_INFL_NUM; ++area)
        if (AreaSelectable(area)) return area;
    return -1;
}

// Wraps to the first selectable area, which may be the same one again; -1 when none is left.
int TargetNext(int area)
{
    for (int a = area + 1; a < BL_AREA_INFL + BL_INFL_NUM; ++a)
        if (AreaSelectable(a)) return a;
    return TargetFirst();
}

int TargetPrev(int area)
{
    for (int a = area - 1; a >= BL_AREA_INFL; --a)
        if (AreaSelectable(a)) return a;
    for (int a = BL_AREA_INFL + BL_INFL_NUM - 1; a >= BL_AREA_INFL; --a)
        if (AreaSelectable(a)) return a;
    return -1;
}

}  // namespace

void PlyAtkTargetBegin()
{
    const INPUTSTATE* in = InputDevGetState();
    SetTarget((in && in->bKeyMode) ? TargetFirst() : -1);
}

// Answers 0 for a decision, never the area, which the caller reads from PlyAtkTarget.
int PlyAtkTargetInput(const INPUTSTATE* in)
{
    if (PlyRuleArrowsInput(in)) {
        SetTarget(-1);
        HideKeyCursor();
        return PLYIN_NONE;
    }
    if (in->bKeyMode) {
        int area = PlyAtkTarget.area;
        if (area < 0) area = TargetFirst();
        else if (Pushed(in, kBackKeys)) area = TargetPrev(area);
        else if (Pushed(in, kForwardKeys)) area = TargetNext(area);
        SetTarget(area);
        CardStack* s = area >= 0 ? BlGetInflTop(0, area) : nullptr;
        ShowKeyCursorAt(s ? s->pTop : nullptr);
    } else {
        HideKeyCursor();
        int hit = -1;
        // AreaSelectable runs first because it rejects a missing stack or card, which makes the
        // pTop access after it valid.
        for (int area = BL_AREA_INFL; area < BL_AREA_INFL + BL_INFL_NUM && hit < 0; ++area)
            if (AreaSelectable(area) && OnCard(in, BlGetInflTop(0, area)->pTop)) hit = area;
        SetTarget(hit);
    }
    return Decide(in, PlyAtkTarget.area, 0);
}

// ---------------------------------------------------------------------------
// The card cursor's confirmations
// ---------------------------------------------------------------------------

int SetMySelInf(int show)
{
    const BattleCard* held = BlGetHoldCard(0);
    const int area = BL_AREA_INFL + (held ? held->pCard->faction % BL_INFL_NUM : 0);
    DebugPrintf("%s:name:%s, inf:%d\n", "SetMySelInf", held ? held->pCard->name : "", area);
    const DECKPOS pos = DeckGetAreaPos(0, area);
    VsTurnCardCursor(0);
    VsSetCardCursor(show, pos.x, pos.y);
    return area;
}

// Hiding also turns the cursor back, so it is not left turned for its next use.
void PlyShowDustTarget(int show)
{
    const DECKPOS dust = DeckGetAreaPos(0, BL_AREA_DUST);
    VsTurnCardCursor(show ? 1 : 0);
    VsSetCardCursor(show, dust.x + 15, dust.y - 15);
}

namespace {

// In key mode the primary key confirms wherever the pointer is; with the pointer the click must
// land on the card cursor, tested by onCursor.
int ConfirmInput(const INPUTSTATE* in, int (*onCursor)(const INPUTSTATE*))
{
    if (PlyZoom) return ZoomedOff(in) ? PLYIN_ZOOM : PLYIN_NONE;
    if (Pushed(in, INPUT_LCLICK) && (in->bKeyMode || onCursor(in))) return 0;
    if (Pushed(in, INPUT_RCLICK)) return PLYIN_CANCEL;
    return ZoomedOn(in) ? PLYIN_ZOOM : PLYIN_NONE;
}

}  // namespace

int PlyInflTargetInput(const INPUTSTATE* in) { return ConfirmInput(in, VsCardCursorClick); }
int PlyDustTargetInput(const INPUTSTATE* in) { return ConfirmInput(in, VsCardCursorClickTurned); }

// ---------------------------------------------------------------------------
// Arrows and the preview
// ---------------------------------------------------------------------------

int PlyRuleArrowsInput(const INPUTSTATE* in)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        PlayerDeck* deck = BlGetDeck(player);
        if (deck->nRuleCount <= DECK_RULE_SHOWN) continue;
        if (!ArrowPair(in, deck, player, 1, &deck->nRuleFirst, deck->nRuleCount, DECK_RULE_SHOWN)) continue;
        DeckLayoutRule(player, -1);
        InputDevSetKeyMode(0);
        return 1;
    }
    return 0;
}

int PlyHitPreview(const INPUTSTATE* in) { return InRect(in, PLY_PREVIEW_X, PLY_PREVIEW_Y, PLY_PREVIEW_W, PLY_PREVIEW_H); }

// Works on the human's held sprite. Full size goes with the transform flag off, half size with it
// on, and both ways set the position and priority, so it can be called in either state.
void PlySetPreviewZoom(int on)
{
    SPRITEDRAW& s = BlGetDeck(0)->hold.sprite;
    s.x = PLY_PREVIEW_X;
    if (on) {
        s.y = PLY_PREVIEW_ZOOM_Y;
        s.scale = 1.0f;
        s.flags &= ~SPRFLAG_TRANSFORM;
        s.priority = PLY_PREVIEW_ZOOM_PRIORITY;
    } else {
        s.y = PLY_PREVIEW_Y;
        s.scale = 0.5f;
        s.flags |= SPRFLAG_TRANSFORM;
        s.priority = PLY_PREVIEW_PRIORITY;
    }
    VsDisableCardsBtn();
}
