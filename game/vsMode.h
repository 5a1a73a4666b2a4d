// The battle task "VsMode": one match from the deal to the hand-over to the
// intermission. It owns the match's step number (the task's progno), sets up
// both decks, the board task and the battle form, decides who goes first,
// deals, hands every frame of a turn to the human's turn or the CPU's, and
// shows the end screens with the cards won. Main thread only.
#pragma once
#include <cstdint>

#include "Gloabel.h"
#include "boardState.h"
#include "cardGet.h"
#include "chr_select.h"
#include "drawList.h"
#include "texMng.h"

struct TASKNODE;
struct TASKDESC;
struct INPUTSTATE;
struct ActBattleBlock;
struct FormWindow;

// The task id VSMODE_TASK_ID (259) is the board action's, in boardAction.h.
constexpr uint16_t VSMODE_TASK_PRIORITY = 5;

// Battle steps.
enum {
    VSPROG_START = 0,
    VSPROG_RPS = 3,     // who goes first
    VSPROG_DEAL = 10,   // seven cards each
    VSPROG_WIN = 900,   // the human won: the cards won, 901 to 904
    VSPROG_LOSE = 910,
    VSPROG_DRAW = 920,
    VSPROG_WAIT = 930,  // a click, then the fade out
    VSPROG_LEAVE = 931,
    VSPROG_END = 932,
    VSPROG_PLY = 1000,  // the human's turn, to 1999
    VSPROG_CPU = 2000,  // the CPU's turn, to 2599
};

// Sprites.
constexpr int VS_SPRITE_NUM = 11;
enum {
    VSSPR_CARD_CURSOR = 0,
    VSSPR_KEY_CURSOR = 1,
    VSSPR_UNUSED = 2,
    VSSPR_RPS = 3,      // the human's three choices, 3 to 5
    VSSPR_CPU_RPS = 6,  // the CPU's, 6 to 8, turned
    VSSPR_RESULT_CPU = 9,
    VSSPR_RESULT_PLY = 10,
};
constexpr int VS_TEXTBL_NUM = 9;
// Texture rows of the result pictures.
constexpr int VS_ROW_WINNER = 6, VS_ROW_LOSER = 7, VS_ROW_DRAWN = 8;
constexpr int VS_DEAL_WORDS = 2 * BL_FIRST_HAND;
constexpr int VS_CARDGET_PAGE = 5;  // entries shown per window
constexpr int VS_CARDGET_TEXT_SIZE = 1024;
constexpr int VS_OWNCARD_MAX = 9;

// Who goes first: outcome by (human's choice, CPU's choice).
enum { VSRPS_FIRST = 0, VSRPS_SECOND = 1, VSRPS_AGAIN = 2 };
extern const int VsRpsTable[3][3];

// A cursor's pulse between alpha 0.75 and 1.0, in tenths of the way.
struct VSPULSE {
    int32_t bRising;
    int32_t nTenths;
};

struct VSWORK {
    SPRITEDRAW* pSprites;  // VS_SPRITE_NUM, tagged "KORV"
    TEXTBL texTbl[VS_TEXTBL_NUM + 1];
    int32_t nSelect;      // the human's choice, -1 none
    int32_t nCpuSelect;
    int32_t nOutcome;     // VSRPS_*
    int32_t cardGet[CARDGET_LIST_NUM];  // card-table indexes, -1 ends
    int32_t nCardGetPos;
    char szCardGet[VS_CARDGET_TEXT_SIZE];
    uint32_t dwDeal[VS_DEAL_WORDS];
    int32_t nCounter[2];  // pairs dealt, frames
    VSPULSE pulse[2];     // the card cursor and the key cursor
    FormWindow* pWindow;  // the cards-won page shown now
    int32_t bStepByMsg;   // a message changed the step: the step code waits a frame
};
// The running match's work, null when none runs.
VSWORK* VsGetWork();

// What the battle needs of the CPU opponent, reached only through this table;
// a null entry does nothing (the turn and the questions are then left alone,
// so a test or the CPU opponent installs its own). The reaction procedure is
// handed on to the board (BlSetReactionProc).
struct VSCPUPROCS {
    // Every frame of the CPU's turn (steps 2000 to 2599); answers 0.
    int (*pfnTurn)(TASKDESC* task) = nullptr;
    // The battle's questions to the CPU (codes 7 and 9): 1 when taken, the
    // answer in *answer.
    int (*pfnGuardQuery)(TASKDESC* task, int code, ActBattleBlock* block, int argument, int32_t* answer) = nullptr;
    // The CPU plans its guards against the human's attacks (cpu is player 1).
    int (*pfnPlanGuards)(int cpu, const char* label) = nullptr;
    // The per-turn reaction counters start again (the human's draw phase).
    void (*pfnReactionInit1Turn)() = nullptr;
    // The opponent's face picture in the battle form's face panel (npc -1: the current one).
    int (*pfnSetFace)(int npc, int face) = nullptr;
    BLREACTIONPROC pfnReaction = nullptr;
};
void VsSetCpuProcs(const VSCPUPROCS& procs);
const VSCPUPROCS& VsGetCpuProcs();
// The calls through the table; a null entry answers 0.
int VsCpuTurn(TASKDESC* task);
int VsCpuGuardQuery(TASKDESC* task, int code, ActBattleBlock* block, int argument, int32_t* answer);
int VsCpuPlanGuards(int cpu, const char* label);
void VsCpuReactionInit1Turn();
int VsCpuSetFace(int npc, int face);

// The human plays the first list and the CPU the second, each read up to its
// own entry count. Held Ctrl swaps them; held Shift then gives the CPU the
// human's list too. Null when the task cannot start.
TASKNODE* CreateVsMode(const DECKENTRY* human, const DECKENTRY* cpu, int humanEntries = DECK_ENTRY_NUM,
                       int cpuEntries = CPUDECK_ENTRY_NUM);
int VsModeInit(TASKDESC* task);
int VsModeRelease(TASKDESC* task);
// Answers what the step code answers; kTaskDeleteEndPass once the match has
// handed over to the intermission.
int VsModeExec(TASKDESC* task);
int VsModeDraw(TASKDESC* task);
int VsModeMsgCB(TASKDESC* task, int32_t code, void* object, int32_t argument);

// Who goes first: the six choices shown, none chosen; a choice's position;
// the human's choice under the pointer (-1 none); both picks shown with the
// outcome from the table.
void VsRpsBegin();
void VsRpsChoicePos(int choice, int* x, int* y);
int VsRpsHit(int x, int y);
void VsRpsResult();

// The cursors of the human's turn: the card cursor (hidden or shown at a
// card's position, turned a quarter for the dust box) with its hit tests,
// and the key cursor frame.
void VsSetCardCursor(int show, int x, int y);
void VsTurnCardCursor(int turned);
// 70 by 100 at the card cursor; 100 by 70 at the human's dust box.
int VsCardCursorClick(const INPUTSTATE* in);
int VsCardCursorClickTurned(const INPUTSTATE* in);
void VsSetKeyCursor(int show, int x, int y);

// The battle form's two buttons stay disabled whatever is passed (the first
// is the board's hold-changed link).
void VsDisableCardsBtn(int unused = 0);
void VsDisableTestBtn(int unused = 0);
