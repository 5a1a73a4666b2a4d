// The CPU opponent: its weighted yes-or-no rules, the lists and rankings it
// thinks with, and every choice of its turn and of its answers to the human's
// attacks. Each choice is a plain function of the board, g_CpuBlData and the
// random cursor: it never changes the board and never waits, so the turn's
// bodies only add the requests that carry a choice out.
#pragma once
#include <cstdint>

#include "Gloabel.h"
#include "boardState.h"
#include "csvTool.h"

struct TASKDESC;
struct ActBattleBlock;

constexpr int CPUBL_LIST_NUM = 40;
constexpr int CPUBL_CPU = 1;
constexpr int CPUBL_HUMAN = 0;

// Rule numbers of the weight table; the key of rule r is CpuBlWeightKeys[r].
enum {
    CPUBL_W_INFL_EXIST_GUARD = 0,
    CPUBL_W_INFL_CHK_DECK_REST = 1,
    CPUBL_W_INFL_LIFE_UNDER_M2 = 2,
    CPUBL_W_INFL_RANDOM_0_M1 = 3,
    CPUBL_W_INFL_RANDOM_FIRST = 4,
    CPUBL_W_INFL_GSQ_1SIDEWIN = 5,
    CPUBL_W_INFL_GSQ_IS_ACE = 6,
    CPUBL_W_INFL_GSQ_MAIN_OVER_5 = 7,
    CPUBL_W_MAIN_CSQ_MAIN_INFL_EXIST = 8,
    CPUBL_W_MAIN_CSQ_NOT_MAIN_IS_INFL = 11,
    CPUBL_W_MAIN_TO_BRKSQ = 13,
    CPUBL_W_MAIN_BEFORE_ATKSQ = 14,
    CPUBL_W_AGGL_TO_ATK = 15,
    CPUBL_W_ENMAIN_FROM_DMGCHK = 16,
    CPUBL_W_ENMAIN_FROM_GUARDCHK = 17,
    CPUBL_WEIGHT_NUM = 18,
};
extern const char* const CpuBlWeightKeys[CPUBL_WEIGHT_NUM];

// Clash results of two cards.
enum {
    CPUBL_CLASH_NONE = 0,      // neither is destroyed
    CPUBL_CLASH_BOTH = 1,
    CPUBL_CLASH_FIRST_WIN = 2,  // the first destroys the second and survives
    CPUBL_CLASH_SECOND_WIN = 3,
};

struct CpuBlSpParam {
    int32_t aceNo[CPUBL_LIST_NUM];        // earlier is better; 0 ends a short list
    int32_t aceCategory[CPUBL_LIST_NUM];
    int32_t aceCount;
    int32_t mainFaction;                  // the CPU's, 0 to 4
    int32_t playerMainFaction;
};

struct CpuBlThinkWork {
    const CARDDATA* pAtkCard;  // the attacker of the guard question being answered
    int32_t bPhaseEnd;         // the main or power-card phase body has finished
    int32_t iWork;             // the side a break-target ranking is about; the character choice's budget
    int32_t bWantMain;         // the character choice asks for the main faction
};

struct CpuBlGuardPair {
    int32_t atkId;
    int32_t guardId;
};
struct CpuBlGuardPlan {
    CpuBlGuardPair pair[CPUBL_LIST_NUM];
    int32_t ct;
};

// One row of the reaction table: parallel arrays, one element per line, the
// texts ended by a null entry.
struct CpuBlReactRow {
    const char* const* text;
    const int32_t* face;
    const int32_t* balloon;  // 0 "balloonB", 1 "balloonA"
    const int32_t* timeMs;
};

struct CpuBlData {
    CCsvTool CpuBlWeightTable;
    CpuBlSpParam spParam;
    CpuBlThinkWork thinkWork;
    CpuBlGuardPlan CpuBlGuardList;
    int32_t reactGame[2];  // per match: A the human's main phase, B the CPU's
    int32_t reactTurn[2];  // per turn: only A is counted
    CpuBlReactRow react;   // the reaction being shown; all null when none
};
extern CpuBlData g_CpuBlData;

// ---------------------------------------------------------------------------
// Data and weights
// ---------------------------------------------------------------------------

// Loads "DAT\cpuThWeight.csv" and clears the reactions; 0 when the file cannot
// be read, which leaves every rule at its default.
int CpuBlInit();
// The default d, or its reverse when the rule's draw says so. A rule without a
// row, or with 100 or more, keeps d without drawing a random byte.
int CpuBlJudgeReverse(int d, int rule);
// The rule's percent as the table holds it, clamped; -1 without a row.
int CpuBlGetWeight(int rule);
void CpuBlClearSpParam();
void CpuBlSetSpParam(const int32_t* numbers, const int32_t* categories, int mainFaction, int playerMainFaction);
int CpuBlIsAce(int cardNo, int category);
// The ace's position in the ace list, -1 for no ace.
int CpuBlAceIndex(const CARDDATA* card);
// Cards left in the deck after the player's next draw; may be negative.
int CpuBlGetDeckRest(int player);

// ---------------------------------------------------------------------------
// Thinking toolkit
// ---------------------------------------------------------------------------

struct CpuBlRuleEntry {
    CardStack* pStack;
    int32_t ix;  // rule index, or influence index 0 to 4 for influence receivers; -1 empty
};
struct CpuBlRuleList {
    CpuBlRuleEntry e[CPUBL_LIST_NUM];
    int32_t ct;
};

struct CpuBlHandEntry {
    BattleCard* pCard;
    int32_t type;  // 1 a break card playable now, 2 one playable on a hand character
    int32_t ix;    // hand index; -1 empty
};
struct CpuBlHandList {
    CpuBlHandEntry e[CPUBL_LIST_NUM];
    int32_t ct;
};

enum {
    CPUBL_TGT_MY_HAND = 1,
    CPUBL_TGT_MY_RULE = 2,
    CPUBL_TGT_MY_INFL = 3,
    CPUBL_TGT_OPP_RULE = 4,
    CPUBL_TGT_OPP_INFL = 5,
};
struct CpuBlBrokenTarget {
    BattleCard* pCard;
    int32_t kind;   // CPUBL_TGT_*
    int32_t pos;    // hand index, rule index or influence index 0 to 4
    int32_t depth;  // steps from the top of an influence area
};
struct CpuBlBreakEntry {
    BattleCard* pCard;
    int32_t type;
    int32_t ix;
    CpuBlBrokenTarget target[CPUBL_LIST_NUM];
    int32_t targetCt;
};
struct CpuBlBreakList {
    CpuBlBreakEntry e[CPUBL_LIST_NUM];
    int32_t ct;
};

int CpuBlClashResult(const CARDDATA* a, const CARDDATA* b);

void CpuBlInitRuleList(CpuBlRuleList* list);
void CpuBlInitHandList(CpuBlHandList* list);
void CpuBlInitBreakList(CpuBlBreakList* list);
void CpuBlClearGuardList();

int CpuBlListUpField(int player, CpuBlRuleList* list, const char* label);
int CpuBlListUpRule(int player, CpuBlRuleList* list, const char* label);
int CpuBlListUpHandBreak(int player, CpuBlHandList* list, const char* label);
int CpuBlListUpBreakable(int player, CpuBlHandList* list, const char* label);
int CpuBlChkBreakHandChara(int player, int k, const BattleCard* breakCard);
// Appends (stack, ix); a full list takes nothing and answers 0.
int CpuBlAddRuleCardList(CpuBlRuleList* list, int ix, CardStack* stack);
int CpuBlAddHandList(CpuBlHandList* list, BattleCard* card, int type, int ix);
int CpuBlIsOnRule(int player, int cardNo, int category);
// With number or category negative: the stack of the best ace; else the
// highest rule index topped by exactly that card. out -1 when none.
int CpuBlGetAceOnRule(int player, int* out, int cardNo, int category);
int CpuBlCountMainFactor(int player);
int CpuBlIsInHandList(const CpuBlHandList* list, int cardNo, int category);
int CpuBlACardWinAllEnemy(const CARDDATA* card, int player, int activeOnly);
int CpuBlChkMyChrAllWin(int player, CpuBlRuleList* own, CpuBlRuleList* opp, int* out, int acesOnly, int relistOwn,
                        int relistOpp);

// Single-key comparisons: negative when a goes first, positive when b does, 0 undecided.
int CpuBlSortSubInfl(const CARDDATA* a, const CARDDATA* b, int faction);
int CpuBlSortSubMainInfl(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubAce(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubBreak(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubCost(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubFactor(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubName(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubEndurance(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubMental(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubAttack(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubDraw(const CARDDATA* a, const CARDDATA* b);
int CpuBlSortSubPowNum(const CardStack* a, const CardStack* b);

// The one ranking sort: stable, and well defined for any comparator, also one
// that is not transitive. Equal elements keep their list order.
template <typename T, typename Cmp>
void CpuBlSort(T** items, int n, Cmp cmp)
{
    for (int i = 1; i < n; ++i) {
        T* const item = items[i];
        int j = i;
        while (j > 0 && cmp(item, items[j - 1]) < 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// ---------------------------------------------------------------------------
// Main phase
// ---------------------------------------------------------------------------

enum {
    CPUBL_MAIN_ATTACK = 0,    // the attack sequence, then the phase ends
    CPUBL_MAIN_SET = 1,       // the set step
    CPUBL_MAIN_STALEMATE = 2, // the stalemate attack, then the set step while the phase goes on
};
// One pass's choice, given M (the CPU's active characters) and E (the human's).
int CpuBlMainPassChoice(int player, CpuBlRuleList* M, CpuBlRuleList* E);
int CpuBlChkAceToSet(int player);
// The stalemate attacker's rule index, -1 when M is empty.
int CpuBlAgglSelAttacker(const CpuBlRuleList* M);

// ---------------------------------------------------------------------------
// Break sequence
// ---------------------------------------------------------------------------

// The match end that the damage zones call for after a break, as the battle's
// damage rule judges an attack: 900 the human wins, 910 the CPU, 920 a draw,
// 0 the match goes on.
int CpuBlDamageEndStep();
int CpuBlIsBreakStronger(const CARDDATA* breakCard, const CARDDATA* target);
int CpuBlMkListBroken(int player, CpuBlBreakList* list, const CpuBlHandList* cards);
// The chosen entry of a filled list (sorted in place), -1 for an empty one.
int CpuBlBreakSelCard(CpuBlBreakList* list);
// The entry's targets ranked by the chart the position calls for; answers the count.
int CpuBlBreakSetSqSelBroken(int player, CpuBlBreakEntry* entry, CpuBlBrokenTarget** out);
int CpuBlChkBreakWorth(const CARDDATA* breakCard, const CARDDATA* target);
// 1 when the right chart ranks the player's targets now.
int CpuBlBreakUsesRightChart(int player);
// The rule stack that pays the next cost point of a break on target, -1 when none holds a power card.
int CpuBlBreakSelPayer(int player, const CpuBlBrokenTarget* target);

struct CpuBlBreakPlan {
    int32_t handIx;  // the break card
    CpuBlBrokenTarget target;
};
// The break the CPU plays now, if any.
int CpuBlBreakChoose(int player, CpuBlBreakPlan* plan);

// ---------------------------------------------------------------------------
// Character set
// ---------------------------------------------------------------------------

int CpuBlCharaSelect(int player, int faction, int powerCount, int otherFaction);
// The set sequence's first character (of the main faction), -1 for none; *goOn
// says whether the sequence may set a second one after it.
int CpuBlCharaSetFirst(int player, int* goOn);
// The second character, asked after the first was set: -1 for none.
int CpuBlCharaSetSecond(int player);

// ---------------------------------------------------------------------------
// Power-card phase
// ---------------------------------------------------------------------------

int CpuBlMkListPowCard(int player, CpuBlHandList* list);

using CpuBlPowPred = int (*)(const CardStack* stack, int arg);
int CpuBlPowNamedCB(const CardStack* stack, int n);
int CpuBlPowDrawCB(const CardStack* stack, int n);
int CpuBlPowNumCB(const CardStack* stack, int n);
int CpuBlPowBreakCB(const CardStack* stack, int n);
int CpuBlPowAggressiveCB(const CardStack* stack, int unused);
int CpuBlPowNotAggressiveCB(const CardStack* stack, int unused);
int CpuBlPowStrongCB(const CardStack* stack, int n);
int CpuBlPowBestAceCB(const CardStack* stack, int player);
int CpuBlPowAllWinCB(const CardStack* stack, int player);
int CpuBlAlwaysCB(const CardStack* stack, int unused);

using CpuBlStackCmp = int (*)(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowExtend(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowAggl(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowOneSide(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowEndurance(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowAttack(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowEndurMental(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);
int CpuBlSortPowAtkNum(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b);

// The stacks to look at: the player's rule stacks, or its five influence tops.
int CpuBlPowStacks(int player, int infl, CardStack** stacks);
int CpuBlPowFilterTarget(CardStack* const* stacks, int count, CpuBlPowPred pred, int arg, CpuBlRuleList* out);
int CpuBlPowPickTarget(CardStack* const* stacks, int count, CpuBlStackCmp cmp, CpuBlRuleList* out, int random);

// How a power card reaches its receiver: the body holds the card and requests
// the move, a test moves it at once. Answers 0 when the placement failed.
using CpuBlPowPlaceProc = int (*)(int player, int handIx, int receiverIx, int infl);
// Places the strategy that fits the position; answers the cards placed.
int CpuBlPowPlaceAll(int player, CpuBlHandList* list, CpuBlPowPlaceProc place);
// The influence areas whose tops now hold their full power, from index 4 down; answers the count.
int CpuBlPowFullInfl(int player, int* areas);

// ---------------------------------------------------------------------------
// Guards
// ---------------------------------------------------------------------------

int CpuBlEnemyMainMkListGuard(int cpu, const char* label);
int CpuBlEnemyMainGetPosOfGuard(int cpu, int attackerId);
int CpuBlInflGuardPos(int cpu, const BattleCard* attacker);
int CpuBlGetPlannedGuard(int cpu, int attackerId);
// The battle's question to the CPU whether to guard, at this battle step:
// answers 1 guard or 2 no guard and keeps the guard's rule index for the
// question with whom. Only the human's main phase and the CPU's own influence
// phase ask; any other step answers no guard.
int CpuBlGuardQuestion(int step, const BattleCard* attacker);
// The rule index the last question chose, -1 for none.
int CpuBlGuardChoicePos();

// ---------------------------------------------------------------------------
// Discard
// ---------------------------------------------------------------------------

int CpuBlDiscardSelect(int player);
// The hand card the driver discards: the choice, or the last hand card when
// the choice failed, so that the hand always shrinks. -1 for an empty hand.
int CpuBlDiscardIndex(int player);
int CpuBlGetDeckListCount(const DECKENTRY* deck, const CARDDATA* card);

// ---------------------------------------------------------------------------
// Reactions
// ---------------------------------------------------------------------------

constexpr int CPUBL_NPC_NUM = 6;
constexpr int CPUBL_REACT_TYPE_NUM = 3;
extern const CpuBlReactRow CpuBlReactTable[CPUBL_NPC_NUM * CPUBL_REACT_TYPE_NUM];

// The reaction type (0 to 2) an event calls for at this battle step, -1 for
// none; raises the counters the event counts.
int CpuBlReactionType(int event, const CARDDATA* card, int argument, int step);
int CpuBlIsStrongestAttack(const CARDDATA* card, const DECKENTRY* deck);
void CpuBlReactionClearCounters();
void CpuBlReactionInit1Turn();
int CpuBlIsReactionBusy();
// The board's report of an event (the board's reaction procedure): during the
// human's or the CPU's main phase the opponent may answer it with a run of
// balloon lines, shown by a sync thread. Events while one is shown are ignored.
void CpuBlReactionSet(int event, BattleCard* card, int argument);
// The sync thread's body and its end callback: the lines one after another,
// each for its time on the millisecond tick; cut short once the match leaves
// (battle step 931 on) or its task is gone. The end hides the balloon and
// empties react.
void CpuBlReactionProc(int index);
void CpuBlReactionDestruct();
// The face picture of the opponent (npc, or the current one for -1) in the
// battle form's face panel; the panel's texture change result, 0 on failure.
int CpuBlReactionSetFace(int npc, int face);
// Per match: the balloon's text placement and font, the per-match counters.
void CpuBlReactionInit1Game();

// ---------------------------------------------------------------------------
// The turn
// ---------------------------------------------------------------------------

// The battle task hands every frame of a CPU turn (steps 2000 and up) here. 0.
int CpuBlTurnProc(TASKDESC* task);
// Start the main or power-card phase body on a sync thread; 0 when it cannot start.
int CpuBlMainPhaseStart(int player);
int CpuBlPowPhaseStart(int player);
int CpuBlIsPhaseEnd();
// Pays one power card of the rule stack; waits on the calling sync thread.
int CpuBlPayPowerCard(int player, int ruleIx);
// The battle's questions to the CPU (codes 7 and 9): 1 when answered here.
int CpuBlGuardQueryCB(TASKDESC* task, int code, ActBattleBlock* block, int argument, int32_t* answer);
// Fills the battle's table of CPU procedures with the ones above.
void CpuBlInstallProcs();
