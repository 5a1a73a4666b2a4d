// The human player's turn: a step machine on the battle task's step number
// (1000 to 1999) that asks the board for every change and polls its done
// words, the choice routines that wait for the player (mouse or keys), the
// idle input of the main and power-card phases with the stack view and the
// popup menus, and the guard questions that a battle asks the human, which
// borrow steps 1600 to 1623 from whatever step was running and give it back.
// Main thread only, inside the battle task's exec and message callback.
#pragma once
#include <cstdint>

#include "boardState.h"

struct TASKDESC;
struct INPUTSTATE;
struct ActBattleBlock;

// Steps of the human's turn.
enum {
    PLYPROG_DRAW = 1000,
    PLYPROG_INFL = 1100,
    PLYPROG_MAIN = 1200,
    PLYPROG_MAIN_IDLE = 1204,
    PLYPROG_SET_CHARA = 1220,
    PLYPROG_SET_BREAK = 1240,
    PLYPROG_ATTACK = 1260,
    PLYPROG_ATK_CANCEL = 1264,
    PLYPROG_ATK_OPPONENT = 1265,
    PLYPROG_ATK_OWN_AREA = 1266,
    PLYPROG_ATK_SHORTCUT = 1275,
    PLYPROG_MAIN_HAND = 1280,
    PLYPROG_MAIN_MENU = 1290,
    PLYPROG_ATK_MENU = 1291,
    PLYPROG_POW = 1300,
    PLYPROG_POW_IDLE = 1304,
    PLYPROG_POW_HAND = 1320,
    PLYPROG_POW_STRIP = 1380,
    PLYPROG_POW_MENU = 1390,
    PLYPROG_POW_END = 1395,
    PLYPROG_DISCARD = 1400,
    PLYPROG_END = 1500,
    PLYPROG_GUARD = 1600,
    PLYPROG_GUARD_MENU = 1601,
    PLYPROG_GUARD_YES = 1602,
    PLYPROG_GUARD_NO = 1603,
    PLYPROG_GUARD_SEL = 1620,
    PLYPROG_CPU = 2000,
    PLYPROG_WIN = 900,
    PLYPROG_LOSE = 910,
    PLYPROG_DRAWN = 920,
    PLYPROG_LEAVE = 931,
};

// Answers of the choice routines besides an index (or 0) chosen this frame.
constexpr int PLYIN_CANCEL = -1;
constexpr int PLYIN_NONE = -2;
constexpr int PLYIN_ZOOM = 1;      // the preview was enlarged or shrunk
constexpr int PLYIN_PAY_ZOOM = -3;  // the same for the payment choice, whose answers are rule indexes

// The preview slot of the held card (and of the viewed stack's card).
constexpr int PLY_PREVIEW_X = 7, PLY_PREVIEW_Y = 307, PLY_PREVIEW_W = 140, PLY_PREVIEW_H = 200;
constexpr int PLY_PREVIEW_ZOOM_Y = 107;
constexpr int PLY_PREVIEW_PRIORITY = 3137, PLY_PREVIEW_ZOOM_PRIORITY = 3654;
// Pointer rows at or below this open the hand strip.
constexpr int PLY_HAND_STRIP_Y = 560;

// The field cell chosen by the last field choice: user 0 or 1, area 3 to 7
// or 8 for the rule area, rule index (0 for an influence area); -1 unset.
extern int32_t g_nPowerUser;
extern int32_t g_nPowerDeck;
extern int32_t g_nPowerIndex;
// The stack being viewed, null when none.
extern CardStack* g_pFocusRule;

// The done words of the draws and influence-to-rule moves the turn queues itself.
extern uint32_t PlyTurnDoneFlags[BL_CARD_NUM];

struct PLYATKTARGET {
    int32_t user, area, position;
};
extern PLYATKTARGET PlyAtkTarget;
extern int PlyZoom;      // 1 while the preview is enlarged
extern int PlyPayCount;  // power cards paid for the held break card

struct PLYBROWSE {
    int size;   // the viewed ring's stacks, at least 1
    int index;  // the stack shown, 0 the top
    int more;   // the ring holds more than the top stack
};
extern PLYBROWSE PlyBrowse;

struct PLYGUARDSAVE {
    uint16_t step;  // the step to give back
    ActBattleBlock* block;
};
extern PLYGUARDSAVE PlyGuardSave;

// The menus' enable flags as the last opening set them (1 enabled).
struct PLYMENUFLAGS {
    int main[4];
    int guard[2];
    int attack[2];
    int power[2];
};
extern PLYMENUFLAGS PlyMenuFlags;

// The battle task hands every frame of steps 1000 to 1999 here; 0.
int PlyTurnProc(TASKDESC* task);
// Offered every message first: 1 when handled here (the answer in *answer).
int PlyMsgCB(TASKDESC* task, int32_t code, void* object, int32_t argument, int32_t* answer);
int PlyPhaseDraw(TASKDESC* task);
int PlyPhaseMain(TASKDESC* task);
int PlyPhasePow(TASKDESC* task);

// ---------------------------------------------------------------------------
// Choice routines
// ---------------------------------------------------------------------------

void PlyFocusClear();
void PlyFocusFirst(int ignoreMarks);
void PlyFocusNext(int ignoreMarks);
void PlyFocusPrev(int ignoreMarks);
void PlyFocusHit(const INPUTSTATE* in, int ignoreMarks);
void PlyFocusHitField(const INPUTSTATE* in, int ignoreMarks);
// The sprite position of the focused card; (0, 0) without a focus.
void PlyFocusPos(int* x, int* y);
void PlyFocusRestart();
void PlyFocusBegin(int ignoreMarks);
int PlyFocusInput(const INPUTSTATE* in);

int PlyHandFirst();
int PlyHandNext(int i);
int PlyHandPrev(int i);
int PlyHandAt(int i);
void PlyHandBegin();
int PlyHandInput(const INPUTSTATE* in);
// The hand cursor, -1 for none.
int PlyHandCursor();

void PlyPayBegin();
int PlyPayInput(const INPUTSTATE* in);

void PlyAtkTargetBegin();
int PlyAtkTargetInput(const INPUTSTATE* in);

// The card cursor over the human's influence area of the held card's
// faction; answers the area code.
int SetMySelInf(int show);
int PlyInflTargetInput(const INPUTSTATE* in);
void PlyShowDustTarget(int show);
int PlyDustTargetInput(const INPUTSTATE* in);

// 1 when an arrow scrolled this frame.
int PlyRuleArrowsInput(const INPUTSTATE* in);
int PlyHandArrows(const INPUTSTATE* in, PlayerDeck* deck);
int PlyHitPreview(const INPUTSTATE* in);
void PlySetPreviewZoom(int on);

// ---------------------------------------------------------------------------
// Idle input, stack view, menus
// ---------------------------------------------------------------------------

void PlyIdleBegin(const INPUTSTATE* in);
void PlyMainIdle(TASKDESC* task);
void PlyPowerIdle(TASKDESC* task);
int PlyFieldInput(TASKDESC* task, const INPUTSTATE* in, PlayerDeck* deck, int mainPhase);

void EnterRuleView();
void PlyRuleViewShow(int n);
void PlyLeaveRuleView();
void PlyRuleViewNext();
void PlyRuleViewPrev();
int PlyRuleViewButtons(const INPUTSTATE* in, PlayerDeck* deck);

void PlyBrkViewEnter();
void PlyBrkViewShow(int n);
void PlyBrkViewLeave();
void PlyBrkViewPick(int user, int area, int n);
int PlyBrkViewSelectable();
int PlyBrkFieldInput(const INPUTSTATE* in, PlayerDeck* deck);
int PlyBrkTargetInput(const INPUTSTATE* in);

void PlyOpenMainMenu(const INPUTSTATE* in);
void PlyOpenPowerMenu(const INPUTSTATE* in);
void PlyOpenAttackMenu();
void PlyOpenGuardMenu();
// Where a menu of the given size opens at the pointer: its top left, moved
// so that the built frame ends inside x 800 and y 536.
void PlyMenuPlace(int x, int y, int width, int height, int* left, int* top);

// ---------------------------------------------------------------------------
// Main phase helpers
// ---------------------------------------------------------------------------

void PlyBreakMarkTargets(int handIndex, float alpha);
void PlyBreakMarkPayers(float alpha);
