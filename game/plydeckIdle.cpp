// What the human can do while the main or the power-card phase waits for a
// command: look at the field, page through the stacks of an influence area,
// enlarge the preview, open the hand strip or the phase's menu, end the phase
// on the deck pile, leave by the board's button, or attack at once with the
// rule stack being viewed; the break target's view of a ring; the four popup
// menus.
#include <cstdio>
#include <cstring>

#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "log.h"
#include "plydeck.h"
#include "plydeckIntern.h"
#include "vsMode.h"

using namespace plydeck;

// Doubles as the "a view is open" flag for the idle steps. The leave routines still need it to
// find the top card, so a caller sets it to null only after leaving.
CardStack* g_pFocusRule = nullptr;
PLYBROWSE PlyBrowse = {1, 0, 0};
PLYMENUFLAGS PlyMenuFlags = {};

namespace {

// Bounds the walk in EnterView, so a chain that loops without passing its top again still ends.
constexpr int kRingMax = BL_CARD_NUM;
constexpr int kGuideMain = 4, kGuidePower = 7;
constexpr int kClientRight = 800, kMenuBottom = 536;
constexpr int kCell = 8;

// The player whose stack is viewed, and whether the view is the break target's.
int g_nViewUser = 0;
// Set by EnterView and read by Show and PlyFocusRestart, which pick the matching show or leave
// routine from it.
int g_bBrkView = 0;
// The top card's own picture is kept in its stack until the view ends.
int g_bPictureKept = 0;

// Steps n links down from the top; null when the chain ends first or no stack is viewed. It does
// not notice wrapping round: in a closed ring of three, n = 3 gives the top again, so callers keep
// n below PlyBrowse.size.
CardStack* RingAt(int n)
{
    CardStack* s = g_pFocusRule;
    for (int i = 0; i < n && s; ++i) s = s->pNext;
    return s;
}

// Buttons as the index stands: back inactive at the top, forward at the end.
void SetButtons()
{
    PlayerDeck* deck = BlGetDeck(g_nViewUser);
    // State 1 is a button that can be pressed, 2 an inactive one; PlyRuleViewButtons reacts to 1
    // alone. With three stacks, index 0 gives 2 and 1, index 1 gives 1 and 1, index 2 gives 1 and
    // 2.
    if (!PlyBrowse.more) {
        deck->nBrowseState[0] = deck->nBrowseState[1] = 2;
        return;
    }
    deck->nBrowseState[0] = PlyBrowse.index == 0 ? 2 : 1;
    deck->nBrowseState[1] = PlyBrowse.index >= PlyBrowse.size - 1 ? 2 : 1;
}

void Show(int n)
{
    if (g_bBrkView)
        PlyBrkViewShow(n);
    else
        PlyRuleViewShow(n);
}

// Paging stops at the last stack instead of wrapping to the top: with size 3, a call at index 2
// changes nothing. The index moves before SetButtons runs, since the button states are worked out
// from it.
void ViewNext()
{
    if (PlyBrowse.size <= 1 || PlyBrowse.index >= PlyBrowse.size - 1) return;
    Show(++PlyBrowse.index);
    SetButtons();
}

void ViewPrev()
{
    if (PlyBrowse.size <= 1 || PlyBrowse.index <= 0) return;
    Show(--PlyBrowse.index);
    SetButtons();
}

// A view of g_pFocusRule: the ring's size, the top card's own picture kept,
// the buttons at the top card.
void EnterView(int brk)
{
    // Has to be set before Show(0) below, which chooses its routine by this flag.
    g_bBrkView = brk;
    // Kept apart from g_nPowerUser, so that closing the view reaches the deck it was opened on
    // even if the focus has changed since. An unset focus (-1) falls back to the human.
    g_nViewUser = g_nPowerUser >= 0 ? g_nPowerUser : 0;
    CardStack* top = g_pFocusRule;
    PlyBrowse.index = 0;
    // The top counts as the first stack, so a ring of A, B, C gives 3, and a top linked to itself
    // or to nothing gives 1.
    PlyBrowse.size = 1;
    // A ring that never comes back to its top (or a broken one) stops the walk.
    for (CardStack* s = top->pNext; s && s != top && PlyBrowse.size < kRingMax; s = s->pNext) ++PlyBrowse.size;
    PlyBrowse.more = top->pNext && top->pNext != top;
    // Must come before the first Show: index 0 is drawn from pSavedTexture, and paging overwrites
    // the top sprite's own pointer.
    top->pSavedTexture = top->pTop->sprite.pTexture;
    g_bPictureKept = 1;
    Show(0);
    const SPRITEDRAW& at = top->pTop->sprite;
    // The browse state is 1 for a ring that can be paged, 2 for a single stack, and goes back to 0
    // when the view is left. The position is that of the top card's sprite.
    DeckSetStackBrowse(g_nViewUser, PlyBrowse.more ? 1 : 2, at.x, at.y);
    SetButtons();
}

// Needs g_pFocusRule still set. The kept flag makes a second call do nothing; without it the
// cleared pSavedTexture would be written over the card's picture.
void RestoreTop()
{
    if (!g_pFocusRule || !g_bPictureKept) return;
    g_pFocusRule->pTop->sprite.pTexture = g_pFocusRule->pSavedTexture;
    g_pFocusRule->pSavedTexture = nullptr;
    g_bPictureKept = 0;
}

void SetAlpha(SPRITEDRAW& s, float a)
{
    s.alpha = a;
    s.flags |= SPRFLAG_ALPHA;
}

int HandEmpty() { return BlGetDeck(0)->nMyCardCount <= 0; }

// Whether this frame's click lands on the viewed cell again: with the mouse
// the cell under the pointer, in key mode the focus itself. The focus is put back.
int ClickedViewedCell(const INPUTSTATE* in, int ignoreMarks)
{
    if (!Pushed(in, INPUT_LCLICK | INPUT_DBLCLICK)) return 0;
    // While a view is open the keys page through the stacks and leave the focus where it is, so a
    // key-mode click always means the viewed cell.
    if (in->bKeyMode) return 1;
    // The hit test reports through these three globals. They are saved because the caller still
    // needs them to name the viewed cell, for the attack or the pick that follows.
    const int user = g_nPowerUser, deck = g_nPowerDeck, index = g_nPowerIndex;
    PlyFocusHitField(in, ignoreMarks);
    const int same = g_nPowerUser == user && g_nPowerDeck == deck && g_nPowerIndex == index;
    g_nPowerUser = user;
    g_nPowerDeck = deck;
    g_nPowerIndex = index;
    return same;
}

void ShowKeyCursorAtFocus()
{
    // Without a focused card PlyFocusPos answers (0, 0), which would send the cursor to the corner
    // of the screen.
    if (!FieldCard(g_nPowerUser, g_nPowerDeck, g_nPowerIndex)) {
        HideKeyCursor();
        return;
    }
    int x = 0, y = 0;
    PlyFocusPos(&x, &y);
    VsSetKeyCursor(1, x + kKeyCursorDx, y + kKeyCursorDy);
}

// Moves the field focus by the keys, or hit-tests it under the pointer.
void MoveFocus(const INPUTSTATE* in, int ignoreMarks)
{
    // With no focus yet, the frame only takes the first cell; a direction key pressed in that same
    // frame does not move it further. Back wins when both directions are pressed.
    if (in->bKeyMode) {
        if (g_nPowerUser < 0) PlyFocusFirst(ignoreMarks);
        else if (Pushed(in, kBackKeys)) PlyFocusPrev(ignoreMarks);
        else if (Pushed(in, kForwardKeys)) PlyFocusNext(ignoreMarks);
        ShowKeyCursorAtFocus();
    } else {
        PlyFocusHit(in, ignoreMarks);
    }
}

int ZoomPreview(const INPUTSTATE* in)
{
    // The left click has to hit the preview, while the centre button enlarges it wherever the
    // pointer is.
    if (!((Pushed(in, INPUT_LCLICK) && PlyHitPreview(in)) || Pushed(in, INPUT_CENTER))) return 0;
    PlyZoom = 1;
    PlySetPreviewZoom(1);
    DeckLeaveBtnReset();
    return 1;
}

// The idle steps' common end: a chosen step hides the guide and the preview.
void EndIdle(TASKDESC* task, const INPUTSTATE* in, int next)
{
    PlayerDeck* deck = BlGetDeck(0);
    // Zero means no step was chosen: the idle step runs again next frame with its preview on.
    if (!next) {
        if (!in->bKeyMode) HideKeyCursor();
        deck->bPreview = 1;
        return;
    }
    FormSetGuide(0);
    task->progno = uint16_t(next);
    deck->bPreview = 0;
    DeckLeaveBtnReset();
}

int IdleZoom(const INPUTSTATE* in)
{
    // An enlarged preview takes the whole frame, including the one that shrinks it, so the closing
    // click cannot also choose a card or press a button.
    if (!PlyZoom) return 0;
    if (Pushed(in, kZoomKeys)) {
        DeckLeaveBtnHover(in);
        PlyZoom = 0;
        PlySetPreviewZoom(0);
    }
    return 1;
}

// Rows "$c0text$c0" joined by "$n", the opening colour 0 (enabled) or 7 (greyed).
void BuildMenuText(char* out, size_t size, const char* const* rows, const int* enabled, int n)
{
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; i < n && used < size; ++i) {
        // snprintf answers the length it wanted to write, so a row that does not fit pushes used
        // to size or beyond and ends the loop with the text cut but terminated. Rows A (enabled)
        // and B (greyed) give "$c0A$c0$n$c7B$c0".
        const int w = snprintf(out + used, size - used, "%s$c%c%s$c0", i ? "$n" : "", enabled[i] ? '0' : '7', rows[i]);
        if (w < 0) break;
        used += size_t(w);
    }
}

// Takes a size, whereas FormCreate is given the right and bottom edges.
void OpenMenu(int left, int top, int width, int height, const char* text)
{
    FormCreate(FORMTYPE_MENU, left, top, left + width, top + height, FORM_BACK_COLOR, text, VSMODE_TASK_ID);
}

void OpenMenuAtPointer(const INPUTSTATE* in, int width, int height, const char* text)
{
    int left = 0, top = 0;
    PlyMenuPlace(in ? in->nX : 0, in ? in->nY : 0, width, height, &left, &top);
    OpenMenu(left, top, width, height, text);
}

// Each row is matched to its flag in PlyMenuFlags by index alone, so rows and flags must be
// reordered together.
const char* const kMainRows[4] = {"キャラクターカードのセット", "ブレイクカードのセット", "アタック宣言",
                                  "メインフェイズを終了する"};
const char* const kGuardRows[2] = {"ガードする", "ガードしない"};
const char* const kAttackRows[2] = {"対戦相手", "自分の勢力エリア"};
const char* const kPowerRows[2] = {"パワーカードのセット", "パワーカードフェイズを終了する"};
// One buffer shared by the four menus; each opening overwrites the text of the one before.
char g_MenuText[256];

}  // namespace

// ---------------------------------------------------------------------------
// Idle steps
// ---------------------------------------------------------------------------

void PlyIdleBegin(const INPUTSTATE* in)
{
    PlyFocusClear();
    PlyFocusBegin(0);
    if (in) DeckLeaveBtnHover(in);
    PlyBrowse.more = 0;
    // Drops the pointer without restoring anything, so an open view has to be left beforehand: the
    // top card gets its own picture back through this pointer.
    g_pFocusRule = nullptr;
}

// Answers 1 when the frame is used up, 2 when the hand strip should open, 0 when the caller may
// still use the input. An open view always answers 1, which keeps the strip and the menus shut
// until it is closed.
int PlyFieldInput(TASKDESC*, const INPUTSTATE* in, PlayerDeck* deck, int mainPhase)
{
    if (g_pFocusRule) {
        // The buttons belong to the deck whose stack is viewed, which may be the opponent's, not
        // to the deck passed in.
        if (PlyBrowse.more && PlyRuleViewButtons(in, BlGetDeck(g_nViewUser))) {
            HideKeyCursor();
            return 1;
        }
        if (in->bKeyMode) {
            if (Pushed(in, kBackKeys)) PlyRuleViewPrev();
            else if (Pushed(in, kForwardKeys)) PlyRuleViewNext();
            ShowKeyCursorAtFocus();
        } else {
            HideKeyCursor();
        }
        // Enlarging comes first: a right click in the same frame as a zoom does not close the
        // view.
        if (!ZoomPreview(in) && Pushed(in, INPUT_RCLICK)) {
            PlyLeaveRuleView();
            g_pFocusRule = nullptr;
            FormSetGuide(mainPhase ? kGuideMain : kGuidePower);
        }
        return 1;
    }
    if (PlyRuleArrowsInput(in)) {
        HideKeyCursor();
        PlyFocusClear();
        return 1;
    }
    // Runs before the click test, so a mouse click opens the cell under the pointer now, not the
    // one focused a frame ago.
    MoveFocus(in, 0);
    if (Pushed(in, INPUT_LCLICK) && g_nPowerUser >= 0) {
        // A rule stack is found by its index within the rule area, an influence ring by its area
        // alone, starting at its top.
        if (g_nPowerDeck == BL_AREA_RULE) {
            g_pFocusRule = BlGetRuleStack(g_nPowerUser, g_nPowerIndex);
            DebugPrintf("g_nPowerUser:%d, g_nPowerIndex:%d\n", g_nPowerUser, g_nPowerIndex);
            VsDisableCardsBtn();
        } else {
            g_pFocusRule = BlGetInflTop(g_nPowerUser, g_nPowerDeck);
            DebugPrintf("g_nPowerUser:%d, g_nPowerDeck:%d\n", g_nPowerUser, g_nPowerDeck);
        }
        DebugPrintf("%s(%d)\n", __FILE__, __LINE__);
        DebugPrintf("nselect:%s before EnterRuleView:g_pFocusRule->pNext:%p\n", g_pFocusRule->pTop->pCard->name,
                    static_cast<void*>(g_pFocusRule->pNext));
        EnterRuleView();
        DebugPrintf("out EnterRuleView\n");
        FormSetGuide(0);
        return 1;
    }
    // With an empty hand neither the click low on the screen nor the centre button opens the
    // strip.
    if (deck->nMyCardCount > 0 &&
        ((Pushed(in, INPUT_LCLICK) && in->nY >= PLY_HAND_STRIP_Y) || Pushed(in, INPUT_CENTER)))
        return 2;
    return 0;
}

void PlyMainIdle(TASKDESC* task)
{
    const INPUTSTATE* in = InputDevGetState();
    if (IdleZoom(in)) return;
    // The attack shortcut needs a view of an own rule stack from an earlier frame.
    const int viewedOwnRule = g_pFocusRule && g_nPowerUser == 0 && g_nPowerDeck == BL_AREA_RULE;
    PlayerDeck* deck = BlGetDeck(0);
    // This call may open a view with the present click. As viewedOwnRule was taken before it, the
    // first click on an own rule only views it and a later one attacks.
    const int r = PlyFieldInput(task, in, deck, 1);
    int next = 0;
    if (r == 2) {
        HideKeyCursor();
        next = PLYPROG_MAIN_HAND;
    } else if (r == 0 && !g_pFocusRule && Pushed(in, INPUT_RCLICK)) {
        // The right click that closes a view makes PlyFieldInput answer 1, so it does not reach
        // this point and open the menu as well.
        HideKeyCursor();
        PlyOpenMainMenu(in);
        next = PLYPROG_MAIN_MENU;
    } else if (!PlyZoom) {
        // The leave button and the deck panel work only with no view open, the attack shortcut
        // only with one.
        if (!g_pFocusRule && DeckLeaveBtnClick(in)) {
            next = PLYPROG_LEAVE;
        } else if (!g_pFocusRule && DeckPanelClick(in)) {
            next = PLYPROG_POW;
        } else if (viewedOwnRule && g_pFocusRule && BlGetRulePowerCount(0, g_nPowerIndex) > 0 &&
                   ClickedViewedCell(in, 0)) {
            // Leaving restores the top card's picture and so comes before the pointer is cleared.
            // g_nPowerIndex keeps naming the attacking rule.
            PlyLeaveRuleView();
            g_pFocusRule = nullptr;
            // These marks stay set when the step changes, whereas the menus clear theirs as soon
            // as the answer is known.
            BlMarkAttackChara(0, 1, 1.0f);
            next = PLYPROG_ATK_SHORTCUT;
        }
    }
    EndIdle(task, in, next);
}

void PlyPowerIdle(TASKDESC* task)
{
    const INPUTSTATE* in = InputDevGetState();
    if (IdleZoom(in)) return;
    PlayerDeck* deck = BlGetDeck(0);
    // The power phase has no attack shortcut, so clicking the viewed stack again does nothing
    // here.
    const int r = PlyFieldInput(task, in, deck, 0);
    int next = 0;
    if (r == 2) {
        HideKeyCursor();
        next = PLYPROG_POW_STRIP;
    } else if (r == 0 && !g_pFocusRule && Pushed(in, INPUT_RCLICK)) {
        HideKeyCursor();
        PlyOpenPowerMenu(in);
        PlyFocusClear();
        next = PLYPROG_POW_MENU;
    } else if (!PlyZoom && !g_pFocusRule) {
        if (DeckLeaveBtnClick(in))
            next = PLYPROG_LEAVE;
        else if (DeckPanelClick(in))
            next = PLYPROG_POW_END;
    }
    EndIdle(task, in, next);
}

// ---------------------------------------------------------------------------
// The rule view
// ---------------------------------------------------------------------------

void PlyFocusRestart()
{
    // The focus may be restarted before the view is left, because leaving works from g_nViewUser
    // and g_pFocusRule, not from the focused cell.
    PlyFocusClear();
    PlyFocusBegin(1);
    if (!g_pFocusRule) return;
    if (g_bBrkView)
        PlyBrkViewLeave();
    else
        PlyLeaveRuleView();
    g_pFocusRule = nullptr;
}

void EnterRuleView()
{
    if (g_pFocusRule) EnterView(0);
}

void PlyRuleViewShow(int n)
{
    CardStack* shown = RingAt(n);
    if (!shown) return;
    // After paging, the top card's sprite may carry another card's picture, so index 0 takes the
    // saved one. Other stacks still have their own.
    CTexture* const picture = n == 0 ? g_pFocusRule->pSavedTexture : shown->pTop->sprite.pTexture;
    g_pFocusRule->pTop->sprite.pTexture = picture;
    // The preview is the human's hold record even when the viewed stack is the opponent's.
    BattleCard& copy = BlGetDeck(0)->hold;
    copy = *shown->pTop;
    copy.pFace = nullptr;  // the copy borrows the viewed card's picture
    copy.sprite.pTexture = picture;
    copy.sprite.x = PLY_PREVIEW_X;
    copy.sprite.y = PLY_PREVIEW_Y;
    copy.sprite.rotX = copy.sprite.rotY = copy.sprite.rotZ = 0;
    copy.sprite.scale = 0.5f;
    // Of the field sprite's flags only alpha is carried over, so hiding or other drawing flags of
    // the field card do not affect the preview.
    copy.sprite.flags = (copy.sprite.flags & SPRFLAG_ALPHA) | SPRFLAG_TRANSFORM;
    copy.sprite.priority = PLY_PREVIEW_PRIORITY;
}

void PlyLeaveRuleView()
{
    PlayerDeck* human = BlGetDeck(0);
    // The record is the preview's copy only while no hand card is held.
    if (human->nHoldIndex < 0) {
        // The picture was borrowed from the viewed card, so the pointer is dropped and nothing is
        // released.
        human->hold.sprite.pTexture = nullptr;
        human->hold.sprite.flags |= DRAWFLAG_HIDE;
    }
    RestoreTop();
    DeckSetStackBrowse(g_nViewUser, 0, 0, 0);
    VsDisableCardsBtn();
}

void PlyRuleViewNext() { ViewNext(); }
void PlyRuleViewPrev() { ViewPrev(); }

int PlyRuleViewButtons(const INPUTSTATE* in, PlayerDeck* deck)
{
    // The press is remembered and acted on after the loop, because paging rewrites nBrowseState:
    // stepping back from the last stack would make the forward button active halfway through the
    // test.
    int pressed = 0;
    for (int k = 0; k < 2; ++k) {
        if (deck->nBrowseState[k] != 1) continue;
        const SPRITEDRAW& b = deck->browse[k];
        deck->bBrowseHover[k] = InRect(in, b.x, b.y, kButtonSize, kButtonSize);
        if (deck->bBrowseHover[k] && MouseClicked(in)) pressed = k + 1;
    }
    if (!pressed) return 0;
    if (pressed == 1)
        ViewPrev();
    else
        ViewNext();
    // A button press is a mouse action, so the input leaves key mode.
    InputDevSetKeyMode(0);
    return 1;
}

// ---------------------------------------------------------------------------
// The break target's view
// ---------------------------------------------------------------------------

void PlyBrkViewEnter()
{
    if (g_pFocusRule) EnterView(1);
}

// Changes only the top card on the field. Unlike PlyRuleViewShow it leaves the hold record alone,
// so the preview keeps its card. A stack that cannot be chosen is shown at alpha 0.75.
void PlyBrkViewShow(int n)
{
    CardStack* shown = RingAt(n);
    if (!shown) return;
    SPRITEDRAW& top = g_pFocusRule->pTop->sprite;
    top.pTexture = n == 0 ? g_pFocusRule->pSavedTexture : shown->pTop->sprite.pTexture;
    SetAlpha(top, Selectable(shown->pTop) ? 1.0f : 0.75f);
}

void PlyBrkViewLeave()
{
    if (!g_pFocusRule) return;
    RestoreTop();
    // Paging set the alpha by the stack shown last, so it is worked out again from the top card's
    // own mark.
    SetAlpha(g_pFocusRule->pTop->sprite, (g_pFocusRule->pTop->marks & BL_MARK_DIM) ? 0.75f : 1.0f);
    DeckSetStackBrowse(g_nViewUser, 0, 0, 0);
}

void PlyBrkViewPick(int user, int area, int n)
{
    // The view must end before the ring is reordered: the saved picture belongs to the present top
    // card, and afterwards another stack is on top.
    PlyBrkViewLeave();
    BlInflBringToTop(user, area, n);
    g_pFocusRule = nullptr;
}

int PlyBrkViewSelectable()
{
    CardStack* shown = RingAt(PlyBrowse.index);
    return shown && Selectable(shown->pTop);
}

// Answers 2 when a rule was clicked, 1 when the frame was used, 0 otherwise. A rule is a finished
// choice at once; an influence area first opens its view, where the stack is picked.
int PlyBrkFieldInput(const INPUTSTATE* in, PlayerDeck*)
{
    if (g_pFocusRule) {
        if (PlyBrowse.more && PlyRuleViewButtons(in, BlGetDeck(g_nViewUser))) {
            HideKeyCursor();
            return 1;
        }
        if (in->bKeyMode) {
            if (Pushed(in, kBackKeys)) ViewPrev();
            else if (Pushed(in, kForwardKeys)) ViewNext();
            ShowKeyCursorAtFocus();
        } else {
            HideKeyCursor();
        }
        if (!ZoomPreview(in) && Pushed(in, INPUT_RCLICK)) {
            PlyBrkViewLeave();
            g_pFocusRule = nullptr;
        }
        return 1;
    }
    if (PlyRuleArrowsInput(in)) {
        HideKeyCursor();
        PlyFocusClear();
        return 1;
    }
    if (in->bKeyMode) {
        MoveFocus(in, 1);
    } else {
        HideKeyCursor();
        PlyFocusHit(in, 1);
    }
    if (Pushed(in, INPUT_LCLICK) && g_nPowerUser >= 0) {
        if (g_nPowerDeck == BL_AREA_RULE) return 2;
        g_pFocusRule = BlGetInflTop(g_nPowerUser, g_nPowerDeck);
        PlyBrkViewEnter();
        return 1;
    }
    return ZoomPreview(in);
}

int PlyBrkTargetInput(const INPUTSTATE* in)
{
    if (PlyZoom) {
        // The enlarged preview blocks choosing and cancelling alike until one of the zoom keys
        // shrinks it.
        if (!Pushed(in, kZoomKeys)) return PLYIN_NONE;
        PlyZoom = 0;
        PlySetPreviewZoom(0);
        return PLYIN_ZOOM;
    }
    // Taken before the input is handled, so the click that opens a ring cannot also pick its top
    // stack.
    const int viewed = g_pFocusRule != nullptr;
    const int r = PlyBrkFieldInput(in, BlGetDeck(0));
    if (PlyZoom) return PLYIN_ZOOM;
    if (r == 2) return 0;
    // With a view open a right click only closes it; cancelling the choice takes another one.
    if (r == 0 && !g_pFocusRule && Pushed(in, INPUT_RCLICK)) return PLYIN_CANCEL;
    if (viewed && g_pFocusRule && g_nPowerDeck != BL_AREA_RULE && PlyBrkViewSelectable() && ClickedViewedCell(in, 1)) {
        PlyBrkViewPick(g_nPowerUser, g_nPowerDeck, PlyBrowse.index);
        // The picked stack has just been brought to the top, so the focus index follows it to 0
        // whatever PlyBrowse.index was.
        g_nPowerIndex = 0;
        return 0;
    }
    return PLYIN_NONE;
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

void PlyMenuPlace(int x, int y, int width, int height, int* left, int* top)
{
    // The frame is built on whole cells, so it may end up to 7 pixels wider.
    const int builtW = (width + kCell - 1) / kCell * kCell;
    // Rounds up to a multiple of 8, as for the width: 284 becomes 288, while 104 stays. A main
    // menu asked for at (700, 500) would end at 988 and 604, so it moves to (512, 432).
    const int builtH = (height + kCell - 1) / kCell * kCell;
    *left = x + builtW > kClientRight ? kClientRight - builtW : x;
    *top = y + builtH > kMenuBottom ? kMenuBottom - builtH : y;
    // Done last, so a menu too large for the area keeps its top left corner on the screen and runs
    // over at the other side.
    if (*left < 0) *left = 0;
    if (*top < 0) *top = 0;
}

void PlyOpenMainMenu(const INPUTSTATE* in)
{
    int* f = PlyMenuFlags.main;
    // The marking routines serve as tests here: their answer becomes the flag, and the marks are
    // cleared before the next test so that none carry over. BuildMenuText greys a row only when
    // its flag is 0.
    f[0] = BlMarkHandChara(0, 0, 1.0f);
    BlClearMarkBoth(1);
    f[1] = BlMarkHandBreak(0, 0, 1.0f);
    BlClearMarkBoth(1);
    // Without power on a rule the attack marking is skipped altogether, and the row is greyed.
    f[2] = BlHasRulePower(0) && BlMarkAttackChara(0, 0, 1.0f);
    BlClearMarkBoth(1);
    f[3] = 1;
    BuildMenuText(g_MenuText, sizeof g_MenuText, kMainRows, f, 4);
    OpenMenuAtPointer(in, 284, 104, g_MenuText);
}

void PlyOpenPowerMenu(const INPUTSTATE* in)
{
    int* f = PlyMenuFlags.power;
    // Needs both a target that can take a power card and a card in hand.
    f[0] = BlMarkPowerTarget(0, 0, 1.0f) && !HandEmpty();
    BlClearMarkBoth(1);
    f[1] = 1;
    BuildMenuText(g_MenuText, sizeof g_MenuText, kPowerRows, f, 2);
    OpenMenuAtPointer(in, 324, 64, g_MenuText);
}

void PlyOpenAttackMenu()
{
    int* f = PlyMenuFlags.attack;
    // Attacking the opponent is always offered; the own influence area only when a character there
    // can be marked.
    f[0] = 1;
    f[1] = BlMarkInflChara(0, 0, 1.0f);
    BlClearMarkBoth(1);
    BuildMenuText(g_MenuText, sizeof g_MenuText, kAttackRows, f, 2);
    OpenMenuAtPointer(InputDevGetState(), 184, 64, g_MenuText);
}

void PlyOpenGuardMenu()
{
    int* f = PlyMenuFlags.guard;
    f[0] = BlMarkGuardChara(0, 0, 1.0f);
    BlClearMarkBoth(1);
    f[1] = 1;
    BuildMenuText(g_MenuText, sizeof g_MenuText, kGuardRows, f, 2);
    // This menu opens at a fixed place instead of the pointer, spanning (383, 402) to (527, 466).
    OpenMenu(383, 402, 144, 64, g_MenuText);
}
