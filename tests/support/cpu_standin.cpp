/*
 * Plays the computer's side from a script held in one global record, which the battle's callbacks
 * read and update. Turn keeps its place between calls in the task's progno: choose and pay, wait
 * for the payment, attack, wait for the result. A guard is settled by two questions, the first
 * choosing the index that the second fills in.
 */
#include "cpu_standin.h"

#include "boardAction.h"
#include "boardState.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

CpuStandIn g_StandIn;
int g_nAttacker = -1;
int g_nGuard = -1;  // named by the last guard question

enum { kPay = 2001, kResult = 2002 };

int Turn(TASKDESC* task)
{
    switch (task->progno) {
    case kPay:
        if (!IsActRulePowerCardToDustBoxEnd()) return 0;
        SetActBattle(1, BL_AREA_RULE, g_nAttacker, 0, BL_AREA_RULE, 0);
        task->progno = kResult;
        return 0;
    case kResult:
        switch (GetActBattleResult()) {
        case 0: return 0;
        case VSRES_WIN: task->progno = VSPROG_WIN; return 0;
        case VSRES_LOSE: task->progno = VSPROG_LOSE; return 0;
        case VSRES_DRAW: task->progno = VSPROG_DRAW; return 0;
        default: task->progno = VSPROG_PLY; return 0;
        }
    default: break;
    }
    // The count rises even when the turn is handed back, so an entry is used once: with attacks
    // -1, 2 the first turn passes and the second tries index 2.
    const size_t turn = size_t(g_StandIn.turns++);
    g_nAttacker = turn < g_StandIn.attacks.size() ? g_StandIn.attacks[turn] : -1;
    // The negative test comes first so that -1 never reaches the stack lookups.
    if (g_nAttacker < 0 || !BlGetRuleStack(1, g_nAttacker) || BlGetRulePowerCount(1, g_nAttacker) < 1) {
        task->progno = VSPROG_PLY;
        return 0;
    }
    SetActRulePowerCardToDustBox(1, g_nAttacker);
    task->progno = kPay;
    return 0;
}

int GuardQuery(TASKDESC*, int code, ActBattleBlock* block, int, int32_t* answer)
{
    if (answer) *answer = 0;
    if (code == VSMSG_CPU_GUARD) {
        const size_t n = size_t(g_StandIn.guardQuestions++);
        g_nGuard = n < g_StandIn.guards.size() ? g_StandIn.guards[n] : -1;
        block->nAnswer = g_nGuard >= 0 ? ACT_ANSWER_GUARD : ACT_ANSWER_NO_GUARD;
        return 1;
    }
    if (code == VSMSG_CPU_GUARDSEL) {
        block->nGuardArea = BL_AREA_RULE;
        block->nGuardIndex = g_nGuard;
        block->nAnswer = ACT_ANSWER_GUARD;
        return 1;
    }
    return 0;
}

int PlanGuards(int, const char* label)
{
    g_StandIn.plans.push_back(label ? label : "");
    return 1;
}

void Reset() { ++g_StandIn.resets; }

int SetFace(int npc, int face)
{
    g_StandIn.faces.emplace_back(npc, face);
    return 1;
}

}  // namespace

CpuStandIn& CpuStandInInstall()
{
    // Clears the script as well as the records, so attacks and guards are filled in through the
    // returned reference after this call.
    g_StandIn = CpuStandIn{};
    g_nAttacker = -1;
    g_nGuard = -1;
    VSCPUPROCS procs;
    procs.pfnTurn = Turn;
    procs.pfnGuardQuery = GuardQuery;
    procs.pfnPlanGuards = PlanGuards;
    procs.pfnReactionInit1Turn = Reset;
    procs.pfnSetFace = SetFace;
    VsSetCpuProcs(procs);
    return g_StandIn;
}

void CpuStandInRemove() { VsSetCpuProcs(VSCPUPROCS{}); }
