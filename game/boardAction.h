// The board's action queue: every visible change of a match's board is a
// small block that the board task advances one step a frame until it
// finishes, changes the board at the moment a card lands and sets its done
// word. Requesters clear the word, queue a block and poll on later frames.
// Main thread only (the CPU's sync threads never run beside it).
#pragma once
#include <cstdint>

#include "drawList.h"

struct BattleCard;
struct TASKDESC;

// Families (ActNode::dwMessage).
enum {
    ACT_FAMILY_DONE = 0,    // finishes at once
    ACT_FAMILY_TUTORIAL = 1,
    ACT_FAMILY_SCREEN = 2,  // deal, hand open and close, phase panel and lamp, battle
    ACT_FAMILY_CARD = 3,    // card moves
    ACT_FAMILY_NUM = 4,
};

// Card moves (family 3).
enum {
    ACT_DRAW = 0,
    ACT_HAND_TO_HOLD = 1,
    ACT_HOLD_TO_INFL = 2,
    ACT_HOLD_TO_INFL_POWER = 3,
    ACT_INFL_TO_RULE = 4,
    ACT_RULE_POWER_TO_DUST = 5,
    ACT_BREAK_INFL = 6,
    ACT_HOLD_TO_RULE_POWER = 7,
    ACT_BREAK_RULE = 8,
    ACT_HOLD_TO_DUST = 9,
    ACT_RULE_DESTROY = 10,
    ACT_DAMAGE_FLIP = 11,
    ACT_INFL_DESTROY = 12,
    ACT_COVERED_TO_PILE = 13,
    ACT_INFL_POWER_TO_DUST = 14,
};

// Screen actions (family 2).
enum {
    ACT_DEAL = 0,
    ACT_HAND_OPEN = 1,
    ACT_PHASE_PANEL = 2,
    ACT_PHASE_LAMP = 3,
    ACT_BATTLE = 4,
};

// The common header of every block.
struct ActBlock {
    uint32_t dwCommand;
    uint32_t dwProgNo;  // the action's own step, 0 at start
    uint32_t* pDone;    // set to 1 when the action finishes (the battle writes its result); may be null
    int32_t nUser;
    int32_t nValue;     // the destination or target player, a delay, a flag
    int32_t nPosition;  // an area code, a rule index or a hand index
};

// Card moves, and the tutorial's effects on one sprite.
struct ActMoveBlock : ActBlock {
    int32_t nCounter;  // frames of the destroy actions; power count at the target
    float t;
    int32_t startX, startY;
    int32_t endX, endY;
    float savedRotZ;
    BattleCard* pCard;
    SPRITEDRAW* pSprite;  // the tutorial's one sprite
};

// The tutorial's effects on its sprite array.
struct ActEffectBlock : ActBlock {
    int32_t nCounter;
    float t;
    SPRITEDRAW* pSprites;
};

// Deal, hand open and close, phase panel and lamp.
struct ActScreenBlock : ActBlock {
    float t;
    int32_t start[2], end[2];  // hand rows of players 0 and 1
    int32_t nOpen;             // 1 open or slide in, 0 close or slide out
    int32_t nCounter;          // blink frames
};

// One attack, from the declaration to a result code.
struct ActBattleBlock : ActBlock {
    BattleCard* pAttacker;
    int32_t nDefender;
    int32_t nGuardArea;   // written by the guard answer
    int32_t nGuardIndex;  // written by the guard answer
    BattleCard* pGuard;
    int32_t bFromInfl;
    int32_t bOwnArea;
    int32_t atkX, atkStartY, atkEndY;
    int32_t grdX, grdStartY, grdEndY;
    float t;
    int32_t nFlips;
    int32_t nAnswer;  // ACT_ANSWER_*
    uint32_t dwAtkDone, dwGrdDone;  // the battle's own done words
    uint32_t dwPayDone;
};

enum {
    ACT_ANSWER_NONE = 0,
    ACT_ANSWER_GUARD = 1,
    ACT_ANSWER_NO_GUARD = 2,
    ACT_ANSWER_CANCEL = 3,
};

// Battle results.
enum {
    VSRES_GOON = 1,
    VSRES_WIN = 2,
    VSRES_LOSE = 3,
    VSRES_DRAW = 4,
};

// Questions the battle sends to the battle task, with the block as object.
enum {
    VSMSG_PLY_GUARD = 6,
    VSMSG_CPU_GUARD = 7,
    VSMSG_PLY_GUARDSEL = 8,
    VSMSG_CPU_GUARDSEL = 9,
};
constexpr uint16_t VSMODE_TASK_ID = 259;

struct ActNode {
    uint32_t dwMessage;  // the family
    ActBlock* pBlock;
    ActNode* pNext;
};

// The done words of the requests.
enum {
    ACTDONE_PHASE = 0,
    ACTDONE_HAND_OPEN,
    ACTDONE_HAND_TO_HOLD,
    ACTDONE_HOLD_TO_INFL,
    ACTDONE_HOLD_TO_INFL_POWER,
    ACTDONE_RULE_POWER_TO_DUST,
    ACTDONE_BREAK_INFL,
    ACTDONE_HOLD_TO_RULE_POWER,
    ACTDONE_BREAK_RULE,
    ACTDONE_HOLD_TO_DUST,
    ACTDONE_RULE_DESTROY,
    ACTDONE_INFL_DESTROY,
    ACTDONE_BATTLE,
    ACTDONE_NUM
};
extern uint32_t ActDoneFlags[ACTDONE_NUM];

// A zeroed block of the shape of a family's command, from the tagged memory
// ("ACT "), for callers that fill and queue their own; null when out of memory.
ActBlock* ActNewBlock(uint32_t family, uint32_t command);
void ActFreeBlock(ActBlock* block);
// Queues a block (owned by the queue from now on) at the head of the list.
void AddAction(uint32_t family, ActBlock* block);
// Clears *done and queues a card move that sets it when finished (at once
// when out of memory), for callers that run several moves on words of their own.
void ActQueueCardMove(uint32_t command, int player, int value, int position, uint32_t* done);
// One step of every queued action, newest first; an action queued during
// the pass starts on the next frame. The board task's exec; answers 0.
int ExecAction(TASKDESC* task);
// Frees every queued block and node without finishing them (no done word is set).
void ActReleaseAll();
// The actions queued now, and the AddAction calls so far.
int ActGetCount();
extern int nCallAddAction;
// All done words back to 1, as before the first request.
void ActResetDoneFlags();

// Card-move requests.
void SetActHandToHold(int player, int handIndex);
void SetActHoldToInfl(int player, int dstPlayer, int area);
void SetActHoldToInflPowerCard(int player, int dstPlayer, int area);
void SetActRulePowerCardToDustBox(int player, int ruleIndex);
void SetActBreakInfl(int player, int dstPlayer, int area, int depth);
void SetActHoldToRulePowerCard(int player, int dstPlayer, int ruleIndex);
void SetActBreakRule(int player, int dstPlayer, int ruleIndex);
void SetActHoldToDustBox(int player);
void SetActRuleDestroy(int player, int ruleIndex);
void SetActInflDestroy(int player, int area);
int IsActHandToHoldEnd();
int IsActHoldToInflEnd();
int IsActHoldToInflPowerCardEnd();
int IsActRulePowerCardToDustBoxEnd();
int IsActBreakInflEnd();
int IsActHoldToRulePowerCardEnd();
int IsActBreakRuleEnd();
int IsActHoldToDustBoxEnd();
int IsActRuleDestroyEnd();
int IsActInflDestroyEnd();

// Screen requests.
void SetActPhasePanel(int player, int in, int phase);
void SetActPhaseLamp(int player, int on, int phase);
int IsActPhaseEnd();
void SetActHandOpen(int player, int open, int handIndex);
int IsActHandOpenEnd();
void SetActBattle(int attacker, int attackerArea, int attackerIndex, int defender, int guardArea, int guardIndex);
int GetActBattleResult();
// Queues the deal of both decks as piles (the battle task and the tutorial).
void ActQueueDeal();

// Rule-area and hand scrolling that brings a card into view.
void ActScrollRuleTo(int player, int ruleIndex);
void ActScrollHandTo(int player, int handIndex);

// The handlers of each family; each answers 1 when its action has finished.
int ActDoneHandler(ActBlock* block);
int ActTutorialHandler(ActBlock* block);
int ActScreenHandler(ActBlock* block);
int ActCardHandler(ActBlock* block);

// Shared steps of the card moves, for the screen actions too: the per-frame
// step of t, and the linear position between two ends (rounded toward zero).
float ActStep();
int ActLerp(int from, int to, float t);
// The card back texture, recognised by the sprite that shows it.
int ActShowsBack(const SPRITEDRAW& sprite);
