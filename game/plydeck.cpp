// The human's turn as steps of the battle task: the draw, influence,
// power-card, discard and end phases, the guard question and choice, and the
// menu answers. The main phase is in plydeckMain.cpp.
#include "plydeck.h"

#include <algorithm>

#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "log.h"
#include "plydeckIntern.h"
#include "taskList.h"
#include "vsMode.h"

using namespace plydeck;

// One word for each queued card move, set to 1 when the move is finished. The queue is given the
// addresses, so the words must stay in place while moves are running.
uint32_t PlyTurnDoneFlags[BL_CARD_NUM] = {};
// Where a guard question interrupted the task and the battle block that waits for the answer.
// PlyMsgCB fills it and Restore uses it; there is room for one question at a time.
PLYGUARDSAVE PlyGuardSave = {PLYPROG_DRAW, nullptr};

namespace plydeck {

// Runs four steps from base: lamp on, wait, lamp off, wait, then next. With base 1000 and next
// 1004 the task passes 1000, 1001, 1002 and 1003. Callers must pass only steps from base to base +
// 3.
void LampSteps(TASKDESC* task, int base, int phase, int next)
{
    const int k = task->progno - base;
    if (k == 0 || k == 2) {
        SetActPhaseLamp(0, k == 0, phase);
        SetStep(task, task->progno + 1);
    } else if (IsActPhaseEnd()) {
        SetStep(task, k == 1 ? base + 2 : next);
    }
}

// Takes no input until the hand has finished opening; until then the step stays and this is called
// again.
void StartHandChoice(TASKDESC* task, int guide, int next)
{
    if (!IsActHandOpenEnd()) return;
    PlyHandBegin();
    FormSetGuide(guide);
    SetStep(task, next);
}

// An answer other than PLYIN_NONE, a cancel included, removes the guide and starts closing the
// hand. The caller must then wait for IsActHandOpenEnd before it goes on.
int HandChoice(const INPUTSTATE* in)
{
    const int r = PlyHandInput(in);
    if (r == PLYIN_NONE) return r;
    FormSetGuide(0);
    SetActHandOpen(0, 0, 0);
    return r;
}

void PlanGuards(const char* label) { VsCpuPlanGuards(1, label); }
void ResetReactions() { VsCpuReactionInit1Turn(); }

}  // namespace plydeck

namespace {

constexpr int kHuman = 0;
constexpr int kPace = 15;
enum {
    kGuidePowerIdle = 7,
    kGuidePowerHand = 8,
    kGuideDiscard = 13,
    kGuideGuard = 16,
};

// Kept outside the functions because a phase is spread over many calls. The draw, influence and
// power phases share queued, so each sets it before its first use.
struct DrawWork {
    int drawCount;
    int handAfter;
    int queued;  // draws queued; also the influence areas' cursor and the moves to the rule area
    int pace;
} g_Draw;

// 0 stands for a result that does not end the game, so callers test the answer before setting it
// as a step.
int EndStep(int result)
{
    switch (result) {
    case VSRES_WIN: return PLYPROG_WIN;
    case VSRES_LOSE: return PLYPROG_LOSE;
    case VSRES_DRAW: return PLYPROG_DRAWN;
    default: return 0;
    }
}

// Queues a card move of the turn's own on done word i.
void QueueOwn(uint32_t command, int position, int i)
{
    ActQueueCardMove(command, kHuman, kHuman, position, &PlyTurnDoneFlags[i]);
}

// With n of 0 this answers 1 at once, so a phase that queued nothing does not hang.
int OwnDone(int n)
{
    for (int i = 0; i < n; ++i)
        if (PlyTurnDoneFlags[i] != 1) return 0;
    return 1;
}

// Hands the answer to the waiting battle and puts the task back on the step it was on when the
// question came.
void Restore(TASKDESC* task, int answer)
{
    if (PlyGuardSave.block) PlyGuardSave.block->nAnswer = answer;
    SetStep(task, PlyGuardSave.step);
}

// Steps 1000 to 1009 show the phase lamp, open the hand, queue the draws, wait for them and close
// the hand. Steps from 1100 show the next lamp and then fight one battle for each aggressive
// influence area. A step that is still waiting returns without changing progno, so the next call
// tries it again.
void PhaseDraw(TASKDESC* task)
{
    switch (task->progno) {
    // Has a case of its own so that the reactions are reset once; the other three lamp steps go
    // through the default branch.
    case 1000:
        ResetReactions();
        LampSteps(task, 1000, 0, 1004);
        return;
    case 1004: {
        g_Draw.drawCount = BlGetDrawCount(kHuman);
        g_Draw.handAfter = BlGetHandCountAfterDraw(kHuman);
        // Too few cards for the whole draw loses the game at once, before any card moves. The
        // count is compared before it is clamped.
        if (BlGetDeck(kHuman)->deck.nCount < g_Draw.drawCount) {
            SetStep(task, PLYPROG_LOSE);
            return;
        }
        // Keeps the done words used by the draws inside PlyTurnDoneFlags.
        g_Draw.drawCount = std::clamp(g_Draw.drawCount, 0, BL_CARD_NUM);
        SetActHandOpen(kHuman, 1, g_Draw.handAfter);
        std::fill_n(PlyTurnDoneFlags, g_Draw.drawCount, 0u);
        g_Draw.queued = 0;
        g_Draw.pace = 0;
        // Without draws the queueing steps are skipped, since 1005 queues a card before it looks
        // at the count.
        SetStep(task, g_Draw.drawCount > 0 ? 1005 : 1007);
        return;
    }
    case 1005:
        QueueOwn(ACT_DRAW, g_Draw.handAfter, g_Draw.queued++);
        SetStep(task, g_Draw.queued >= g_Draw.drawCount ? 1007 : 1006);
        return;
    case 1006:
        if (++g_Draw.pace % kPace != 0) SetStep(task, 1005);
        return;
    case 1007:
        if (!OwnDone(g_Draw.drawCount)) return;
        // Keeps the hand open a little after the last card arrives: step 1008 returns 14 times and
        // starts closing on the 15th call.
        g_Draw.pace = kPace;
        SetStep(task, 1008);
        return;
    case 1008:
        if (--g_Draw.pace > 0) return;
        SetActHandOpen(kHuman, 0, 0);
        SetStep(task, 1009);
        return;
    case 1009:
        if (IsActHandOpenEnd()) SetStep(task, PLYPROG_INFL);
        return;
    // Looks for the next aggressive area from the cursor on. When none is left the cursor stands
    // one past the last area and the main phase begins.
    case 1104:
        while (g_Draw.queued < BL_AREA_INFL + BL_INFL_NUM && !BlIsInflAggressive(kHuman, g_Draw.queued)) ++g_Draw.queued;
        SetStep(task, g_Draw.queued < BL_AREA_INFL + BL_INFL_NUM ? 1105 : PLYPROG_MAIN);
        return;
    case 1105:
        SetActBattle(kHuman, g_Draw.queued, -1, kHuman, -1, -1);
        SetStep(task, 1106);
        return;
    case 1106: {
        const int result = GetActBattleResult();
        // 0 means the battle is still running.
        if (!result) return;
        // Only a win, a loss or a draw leaves the phase; after another result the remaining areas
        // still get their turn.
        if (const int end = EndStep(result)) {
            SetStep(task, end);
            return;
        }
        // Moves past the area just fought, or step 1104 would find the same one again.
        ++g_Draw.queued;
        SetStep(task, 1104);
        return;
    }
    default:
        if (task->progno > 1000 && task->progno < 1004) {
            LampSteps(task, 1000, 0, 1004);
        } else if (task->progno >= 1100 && task->progno < 1104) {
            // Set again on each of the lamp steps, which does no harm because step 1104 is the
            // first to read it.
            g_Draw.queued = BL_AREA_INFL;
            LampSteps(task, 1100, 1, 1104);
        } else {
            DebugPrintf("%s: no step %d\n", __func__, int(task->progno));
        }
        return;
    }
}

// The influence areas whose top character holds its full power go to the
// rule area; answers how many were queued.
int QueueFullAreas()
{
    int n = 0;
    for (int area = BL_AREA_INFL + BL_INFL_NUM - 1; area >= BL_AREA_INFL; --area) {
        CardStack* top = BlGetInflTop(kHuman, area);
        // An area without a top character gives null and is passed over.
        if (!top || top->nPowerCount != top->pTop->pCard->mental) continue;
        QueueOwn(ACT_INFL_TO_RULE, area, n++);
    }
    // The moves use done words 0 to n - 1, so the caller waits with OwnDone on this same number.
    return n;
}

// Steps 1304 and 1305 idle, 1320 to 1329 place one power card, and 1395 and 1396 end the phase.
// Placing goes from the hand to the hold and then to a target, and comes back to idle whether the
// card was placed or cancelled, so several cards can be handled in one phase.
void PhasePower(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1304:
        FormSetGuide(kGuidePowerIdle);
        PlyIdleBegin(in);
        SetStep(task, 1305);
        return;
    case 1305: PlyPowerIdle(task); return;
    case 1380:
        PlyFocusClear();
        SetStep(task, 1320);
        return;
    case 1320:
        SetActHandOpen(kHuman, 1, 0);
        SetStep(task, 1321);
        return;
    case 1321: StartHandChoice(task, kGuidePowerHand, 1322); return;
    case 1322: {
        const int r = HandChoice(in);
        // The hand is already closing at this point; step 1323 waits for it before the phase is
        // idle again.
        if (r == PLYIN_CANCEL) {
            SetStep(task, 1323);
        } else if (r >= 0) {
            // r is the chosen place in the hand. The targets are marked now, but the focus starts
            // only at step 1325, after the movements have ended.
            SetActHandToHold(kHuman, r);
            BlMarkPowerTarget(kHuman, 1, 0.0f);
            SetStep(task, 1324);
        }
        return;
    }
    case 1323:
        if (IsActHandOpenEnd()) SetStep(task, PLYPROG_POW_IDLE);
        return;
    case 1324:
        // Both movements were started on the same step and either may finish last.
        if (IsActHandOpenEnd() && IsActHandToHoldEnd()) SetStep(task, 1325);
        return;
    case 1325:
        PlyFocusBegin(0);
        SetStep(task, 1326);
        return;
    case 1326: {
        const int r = PlyFocusInput(in);
        // The card is still in the hold after a cancel, so step 1327 resets the hold before going
        // back to idle.
        if (r == PLYIN_CANCEL) {
            BlClearMarkAll(1);
            SetStep(task, 1327);
        } else if (r == 0) {
            const BattleCard* held = BlGetHoldCard(kHuman);
            DebugPrintf("pow:%s\n", held ? held->pCard->name : "");
            BlClearMarkAll(1);
            // The chosen target is in two globals: for the rule area g_nPowerIndex names the
            // stack, otherwise g_nPowerDeck itself is the influence area. Each way has its own
            // movement and so its own waiting step.
            if (g_nPowerDeck == BL_AREA_RULE) {
                DebugPrintf("支配カード%d, %sへ\n", g_nPowerIndex, BlGetRuleStack(kHuman, g_nPowerIndex)->pTop->pCard->name);
                SetActHoldToRulePowerCard(kHuman, kHuman, g_nPowerIndex);
                SetStep(task, 1328);
            } else {
                DebugPrintf("勢力エリアへ\n");
                SetActHoldToInflPowerCard(kHuman, kHuman, g_nPowerDeck);
                SetStep(task, 1329);
            }
        }
        return;
    }
    case 1327:
        BlSetHoldCard(kHuman, -1);
        SetStep(task, PLYPROG_POW_IDLE);
        return;
    case 1328:
        if (IsActHoldToRulePowerCardEnd()) SetStep(task, PLYPROG_POW_IDLE);
        return;
    case 1329:
        if (IsActHoldToInflPowerCardEnd()) SetStep(task, PLYPROG_POW_IDLE);
        return;
    case 1395:
        g_Draw.queued = QueueFullAreas();
        if (g_Draw.queued > 0) {
            // Lays the rule area out for the cards on their way too: 3 there and 2 queued give a
            // layout for 5.
            DeckLayoutRule(kHuman, BlGetDeck(kHuman)->nRuleCount + g_Draw.queued);
            SetStep(task, 1396);
        } else {
            SetStep(task, PLYPROG_DISCARD);
        }
        return;
    case 1396:
        if (OwnDone(g_Draw.queued)) SetStep(task, PLYPROG_DISCARD);
        return;
    default:
        if (task->progno < 1304)
            LampSteps(task, 1300, 3, 1304);
        else
            DebugPrintf("%s: no step %d\n", __func__, int(task->progno));
        return;
    }
}

// Discards one card per round and returns to 1404 until the hand is within its limit; with 9 cards
// and a limit of 7 it goes round twice. The end phase from 1500 on is handled here too.
void PhaseDiscard(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1404: {
        int count = 0, limit = 0;
        BlGetHandCount(kHuman, &count, &limit);
        SetStep(task, count > limit ? 1405 : PLYPROG_END);
        return;
    }
    case 1405:
        SetActHandOpen(kHuman, 1, 0);
        SetStep(task, 1406);
        return;
    case 1406: StartHandChoice(task, kGuideDiscard, 1407); return;
    case 1407: {
        // The hand must shrink: a cancel is no answer.
        const int r = PlyHandInput(in);
        // Both "nothing yet" and a cancel are negative and leave the hand open. HandChoice is not
        // used here because it would close the hand on a cancel.
        if (r < 0) return;
        BlClearMarkAll(1);
        FormSetGuide(0);
        SetActHandOpen(kHuman, 0, 0);
        SetActHandToHold(kHuman, r);
        SetStep(task, 1408);
        return;
    }
    case 1408:
        if (IsActHandOpenEnd() && IsActHandToHoldEnd()) SetStep(task, 1409);
        return;
    case 1409:
        PlyShowDustTarget(1);
        SetStep(task, 1410);
        return;
    case 1410: {
        const int r = PlyDustTargetInput(in);
        // A cancel here takes back only this card: step 1412 resets the hold and 1404 counts
        // again, so the player is asked once more while the hand is over the limit.
        if (r == PLYIN_CANCEL) {
            PlyShowDustTarget(0);
            SetStep(task, 1412);
        } else if (r == 0) {
            PlyShowDustTarget(0);
            SetActHoldToDustBox(kHuman);
            SetStep(task, 1411);
        }
        return;
    }
    case 1411:
        if (IsActHoldToDustBoxEnd()) SetStep(task, 1404);
        return;
    case 1412:
        BlSetHoldCard(kHuman, -1);
        SetStep(task, 1404);
        return;
    case 1500:
        // Ending the turn with an empty deck loses the game. This is looked at once, before the
        // lamp starts.
        if (BlGetDeck(kHuman)->deck.nCount == 0) {
            SetStep(task, PLYPROG_LOSE);
            return;
        }
        LampSteps(task, 1500, 5, 1504);
        return;
    case 1504:
        // Done before the other side's turn begins, as this function is not reached again until
        // the next human turn.
        BlUpdateDrawCount();
        SetStep(task, PLYPROG_CPU);
        return;
    default:
        if (task->progno < 1404)
            LampSteps(task, 1400, 4, 1404);
        else if (task->progno < 1504)
            LampSteps(task, 1500, 5, 1504);
        else
            DebugPrintf("%s: no step %d\n", __func__, int(task->progno));
        return;
    }
}

// Entered through PlyMsgCB in the middle of a battle, either at the yes or no question or at the
// choice of a guard. The ways out go through Restore, which resumes the interrupted step.
void PhaseGuard(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1600: {
        PlyOpenGuardMenu();
        const BattleCard* attacker = PlyGuardSave.block ? PlyGuardSave.block->pAttacker : nullptr;
        // Without a battle block or an attacker the guide is shown with an empty name.
        FormSetGuideFmt(0, attacker ? attacker->pCard->name : "");
        SetStep(task, PLYPROG_GUARD_MENU);
        return;
    }
    // Only waits; the step changes from outside, when a menu choice arrives through PlyMsgCB.
    case 1601: return;
    case 1602:
        FormSetGuide(0);
        Restore(task, ACT_ANSWER_GUARD);
        return;
    case 1603:
        FormSetGuide(0);
        Restore(task, ACT_ANSWER_NO_GUARD);
        return;
    case 1620:
        PlyFocusClear();
        BlMarkGuardChara(kHuman, 1, 1.0f);
        PlyFocusBegin(0);
        FormSetGuide(kGuideGuard);
        SetStep(task, 1621);
        return;
    case 1621: {
        const int r = PlyFocusInput(in);
        // Both outcomes remove the marks and the guide here; the answer itself is given on the
        // next call.
        if (r == PLYIN_CANCEL) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1622);
        } else if (r == 0) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1623);
        }
        return;
    }
    case 1622: Restore(task, ACT_ANSWER_CANCEL); return;
    case 1623:
        // The guard's place must be written before Restore sets the answer and lets the battle go
        // on. The area is fixed to the rule area, so only the index comes from the choice.
        if (PlyGuardSave.block) {
            PlyGuardSave.block->nGuardArea = BL_AREA_RULE;
            PlyGuardSave.block->nGuardIndex = g_nPowerIndex;
        }
        Restore(task, ACT_ANSWER_GUARD);
        return;
    default: DebugPrintf("%s: no step %d\n", __func__, int(task->progno)); return;
    }
}

// Ties a menu to the step it belongs to, so that a row number can be turned into the next step.
struct MenuStep {
    uint16_t step;      // the step on which the menu is open
    int rows;
    // One word for each row, 0 for a row that cannot be chosen. It points at the live flags, so
    // the static table sees later changes.
    const int* flags;
    // Same order as the flags. Menus with two rows leave the rest 0, which the check against rows
    // keeps out of reach.
    int targets[4];
    int dismissed;      // the step a dismissal sets; 0 when it cannot be dismissed
};

// Null when the task is not on a menu step, so a choice that arrives too late changes nothing.
const MenuStep* MenuOn(int step)
{
    static const MenuStep menus[] = {
        {PLYPROG_MAIN_MENU, 4, PlyMenuFlags.main, {PLYPROG_SET_CHARA, PLYPROG_SET_BREAK, PLYPROG_ATTACK, PLYPROG_POW},
         PLYPROG_MAIN_IDLE},
        {PLYPROG_ATK_MENU, 2, PlyMenuFlags.attack, {PLYPROG_ATK_OPPONENT, PLYPROG_ATK_OWN_AREA}, PLYPROG_ATK_CANCEL},
        {PLYPROG_POW_MENU, 2, PlyMenuFlags.power, {PLYPROG_POW_HAND, PLYPROG_POW_END}, PLYPROG_POW_IDLE},
        {PLYPROG_GUARD_MENU, 2, PlyMenuFlags.guard, {PLYPROG_GUARD_YES, PLYPROG_GUARD_NO}, 0},
    };
    for (const MenuStep& m : menus)
        if (m.step == step) return &m;
    return nullptr;
}

// Row -1 is a dismissal. The return value says whether the choice belonged to an open menu, while
// answer says whether to close it. Dismissing the guard menu returns 1 with answer 0 and leaves
// the step alone, as does a disabled row; row 2 of a two-row menu returns 0.
int MenuChoice(TASKDESC* task, int row, int32_t* answer)
{
    const MenuStep* menu = MenuOn(task->progno);
    if (!menu || row < -1 || row >= menu->rows) return 0;
    int32_t out = 0;
    if (row == -1) {
        if (menu->dismissed) {
            SetStep(task, menu->dismissed);
            out = FORM_ANSWER_CLOSE;
        }
    } else if (menu->flags[row]) {
        SetStep(task, menu->targets[row]);
        out = FORM_ANSWER_CLOSE;
    }
    if (answer) *answer = out;
    return 1;
}

}  // namespace

int PlyPhaseDraw(TASKDESC* task)
{
    PhaseDraw(task);
    return 0;
}

// Covers power, discard, end and guard, told apart by the step number alone. The input is fetched
// once and handed on.
int PlyPhasePow(TASKDESC* task)
{
    const INPUTSTATE* in = InputDevGetState();
    if (task->progno < PLYPROG_DISCARD)
        PhasePower(task, in);
    else if (task->progno < PLYPROG_GUARD)
        PhaseDiscard(task, in);
    else
        PhaseGuard(task, in);
    return 0;
}

// Picks the phase by comparing ranges, so the PLYPROG steps must stay in ascending order: draw and
// influence, then main, then power and the rest.
int PlyTurnProc(TASKDESC* task)
{
    if (task->progno < PLYPROG_MAIN)
        return PlyPhaseDraw(task);
    if (task->progno < PLYPROG_POW) return PlyPhaseMain(task);
    return PlyPhasePow(task);
}

// Menu choices and guard questions reach the turn here, outside its normal step calls. Other codes
// answer 0 as not handled.
int PlyMsgCB(TASKDESC* task, int32_t code, void* object, int32_t, int32_t* answer)
{
    switch (code) {
    case FORM_MSG_CHOICE: {
        // The pointer carries the row number itself, and the signed type keeps the -1 of a
        // dismissal.
        const intptr_t row = reinterpret_cast<intptr_t>(object);
        return MenuChoice(task, int(row), answer);
    }
    case VSMSG_PLY_GUARD:
    case VSMSG_PLY_GUARDSEL:
        // Must come before SetStep, which overwrites the step to return to.
        PlyGuardSave.step = task->progno;
        // Only the pointer is kept, so the sender's block must stay alive until Restore has
        // written the answer into it.
        PlyGuardSave.block = static_cast<ActBattleBlock*>(object);
        SetStep(task, code == VSMSG_PLY_GUARD ? PLYPROG_GUARD : PLYPROG_GUARD_SEL);
        // Not yet the player's decision; that comes later through nAnswer in the block.
        if (answer) *answer = 0;
        return 1;
    default: return 0;
    }
}
