// The human's main phase: set characters, set break cards paid with power
// cards, declare attacks and play from the hand strip, each a chain of steps
// that marks what may be chosen, lets the player choose, asks the board for
// the change and returns to the idle step.
#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "log.h"
#include "plydeck.h"
#include "plydeckIntern.h"
#include "taskList.h"

using namespace plydeck;

namespace {

// Runs the main phase as a step machine on task->progno, with one branch taken per call. A step
// typically starts a board action and the next one polls its end, so control returns to the task
// between them. The focus, PlyPayCount, g_nAttacker and the held card carry a choice from step to
// step and must not change on the way. The hand strip has no ending of its own for a chosen card:
// it jumps into the character or break chain once that card is on its way to the hold.
constexpr int kHuman = 0, kCpu = 1;
enum {
    kGuideMain = 4,
    kGuideSetChara = 5,
    kGuideSetBreak = 6,
    kGuidePay = 9,
    kGuideBreakTarget = 10,
    kGuideAttacker = 11,
    kGuideAtkTarget = 14,
    kGuideHandStrip = 17,
    kGuideCannotBreak = 18,
    kGuideCannotSet = 24,
};
const char kPlanStart[] = "プレイヤーのメインフェイズ開始";
const char kPlanBreak[] = "プレイヤーのブレイク";
const char kPlanAttack[] = "プレイヤーによる攻撃終了";

// Rule stack index of the attacker, copied from the focus when the attack menu opens.
int g_nAttacker = -1;
// Cleared only when the hand strip picks a break card that cannot be played; step 1244 reads it.
int g_bBreakFeasible = 0;

// No card costs 0, which sends a break straight to its target choice.
int Cost(const BattleCard* card) { return card ? card->pCard->cost : 0; }

// A held card whose name is already on either field cannot be set; an
// unnamed card never is barred this way.
int NameTaken(const BattleCard* card)
{
    const uint16_t name = card ? card->pCard->nameId : 0;
    return name && (BlIsNameOnField(kHuman, name) || BlIsNameOnField(kCpu, name));
}

// After the hand strip chose a break card: marks its payers or targets when
// it can be played; otherwise every field card, so that only a cancel leads on.
void PrepareStripBreak(int handIndex)
{
    const BattleCard* card = BlGetDeck(kHuman)->pHand[handIndex];
    // BlChkBreakTarget gets 0 for its third argument here and only tests; PlyBreakMarkTargets
    // passes 1 to set the marks.
    const int playable = !BlIsNameBarred(kHuman, card) && BlChkBreakCost(kHuman, card) && BlChkBreakTarget(kHuman, card, 0, 1.0f);
    BlClearMarkBoth(1);
    PlyPayCount = 0;
    if (playable) {
        if (Cost(card) > 0)
            PlyBreakMarkPayers(1.0f);
        else
            PlyBreakMarkTargets(handIndex, 1.0f);
        g_bBreakFeasible = 1;
    } else {
        PlyFocusClear();
        BlMarkFieldAll(1, 0.0f);
        // Ignoring the marks lets the influence areas take the focus even though the card cannot
        // be played.
        PlyFocusBegin(1);
        g_bBreakFeasible = 0;
    }
}

void SetChara(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1220:
        SetActHandOpen(kHuman, 1, 0);
        BlMarkHandChara(kHuman, 1, 1.0f);
        SetStep(task, 1221);
        return;
    case 1221: StartHandChoice(task, kGuideSetChara, 1222); return;
    case 1222: {
        const int r = HandChoice(in);
        if (r == PLYIN_NONE) return;
        BlClearMarkAllRefresh();
        if (r >= 0) {
            // The hold and the closing of the hand run side by side, which is why step 1224 waits
            // for both.
            SetActHandToHold(kHuman, r);
            SetStep(task, 1224);
        } else {
            SetStep(task, 1223);
        }
        return;
    }
    case 1223:
        if (IsActHandOpenEnd()) SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1224:
        if (!IsActHandToHoldEnd() || !IsActHandOpenEnd()) return;
        // The hand strip enters at step 1224 without the marking of step 1220, so the name is
        // tested here for both ways in.
        if (NameTaken(BlGetHoldCard(kHuman))) {
            FormSetGuide(kGuideCannotSet);
            SetMySelInf(0);
            SetStep(task, 1228);
        } else {
            SetMySelInf(1);
            SetStep(task, 1225);
        }
        return;
    case 1225: {
        const int r = PlyInflTargetInput(in);
        if (r == 0) {
            DebugPrintf("プレイヤーがキャラカードをセット\n");
            // Hides the cursor and gives the area in one call. It has to come before the move,
            // since the area is worked out from the held card.
            const int area = SetMySelInf(0);
            SetActHoldToInfl(kHuman, kHuman, area);
            SetStep(task, 1226);
        } else if (r == PLYIN_CANCEL) {
            SetMySelInf(0);
            SetStep(task, 1227);
        }
        return;
    }
    case 1226:
        if (IsActHoldToInflEnd()) SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1227:
        BlSetHoldCard(kHuman, -1);
        SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1228:
        // With the name taken, a confirmation is ignored and only a cancel leads out.
        if (PlyInflTargetInput(in) == PLYIN_CANCEL) SetStep(task, 1227);
        return;
    default: return;
    }
}

void SetBreak(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1240:
        SetActHandOpen(kHuman, 1, 0);
        BlMarkHandBreak(kHuman, 1, 1.0f);
        SetStep(task, 1241);
        return;
    case 1241: StartHandChoice(task, kGuideSetBreak, 1242); return;
    case 1242: {
        const int r = HandChoice(in);
        if (r == PLYIN_NONE) return;
        BlClearMarkAll(1);
        if (r < 0) {
            SetStep(task, 1243);
            return;
        }
        SetActHandToHold(kHuman, r);
        PlyPayCount = 0;
        // Reads the hand after the move to the hold was started, so it relies on the chosen card
        // still being at index r.
        if (Cost(BlGetDeck(kHuman)->pHand[r]) > 0)
            PlyBreakMarkPayers(1.0f);
        else
            PlyBreakMarkTargets(r, 1.0f);
        // The hand was marked by BlMarkHandBreak before the choice, so the tests of
        // PrepareStripBreak are not repeated.
        g_bBreakFeasible = 1;
        SetStep(task, 1244);
        return;
    }
    case 1243:
        if (IsActHandOpenEnd()) SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1244:
        // Entered from step 1242 and from the hand strip; both have set the marks and
        // g_bBreakFeasible by then.
        if (!IsActHandToHoldEnd() || !IsActHandOpenEnd()) return;
        if (!g_bBreakFeasible) {
            FormSetGuide(kGuideCannotBreak);
            SetStep(task, 1250);
        } else if (Cost(BlGetHoldCard(kHuman)) > 0) {
            FormSetGuide(kGuidePay);
            SetStep(task, 1246);
        } else {
            FormSetGuide(kGuideBreakTarget);
            SetStep(task, 1250);
        }
        return;
    case 1245:
        PlyBreakMarkPayers(1.0f);
        FormSetGuide(kGuidePay);
        SetStep(task, 1246);
        return;
    case 1246: {
        const int r = PlyPayInput(in);
        // Once a power card has gone to the dust box a cancel is ignored, and the player has to
        // finish paying.
        if (r == PLYIN_CANCEL && PlyPayCount == 0) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1247);
        } else if (r >= 0) {
            // The marks go before the card moves; step 1245 sets them afresh for the next payment.
            BlClearMarkAll(1);
            FormSetGuide(0);
            ++PlyPayCount;
            SetActRulePowerCardToDustBox(kHuman, r);
            SetStep(task, 1248);
        }
        return;
    }
    case 1247:
        BlSetHoldCard(kHuman, -1);
        SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1248:
        if (!IsActRulePowerCardToDustBoxEnd()) return;
        // One power card pays one point. At cost 2 the first payment gives 1 and goes back to
        // 1245, the second gives 2 and goes on to 1249.
        SetStep(task, PlyPayCount >= Cost(BlGetHoldCard(kHuman)) ? 1249 : 1245);
        return;
    case 1249:
        // The break card has left the hand by now, so -1 makes the marking use the held card.
        PlyBreakMarkTargets(-1, 1.0f);
        PlyFocusRestart();
        FormSetGuide(kGuideBreakTarget);
        SetStep(task, 1250);
        return;
    case 1250: {
        const int r = PlyBrkTargetInput(in);
        // A free or unplayable card can still be cancelled here, but after a payment a target has
        // to be chosen.
        if (r == PLYIN_CANCEL && PlyPayCount == 0) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1251);
        } else if (r == 0) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            // The focus tells which cell was chosen, and step 1253 reads it again, so it must stay
            // unchanged until the break has ended.
            if (g_nPowerDeck == BL_AREA_RULE) {
                SetActBreakRule(kHuman, g_nPowerUser, g_nPowerIndex);
                SetStep(task, 1252);
            } else {
                SetActBreakInfl(kHuman, g_nPowerUser, g_nPowerDeck, 0);
                SetStep(task, 1253);
            }
        }
        return;
    }
    case 1251:
        BlSetHoldCard(kHuman, -1);
        SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1252:
        if (!IsActBreakRuleEnd()) return;
        PlanGuards(kPlanBreak);
        SetStep(task, BlIsDamageLost(kCpu) ? PLYPROG_WIN : PLYPROG_MAIN_IDLE);
        return;
    case 1253:
        if (!IsActBreakInflEnd()) return;
        // A destroyed influence stack sends its named cards to the damage zone too.
        if (BlIsDamageLost(kCpu)) {
            SetStep(task, PLYPROG_WIN);
        } else if (g_nPowerUser != kHuman) {
            SetStep(task, PLYPROG_MAIN_IDLE);
        } else {
            // Breaking an own influence area turns it into a rule stack: the row is laid out for
            // one stack more than there are, then the card moves from the area.
            DeckLayoutRule(kHuman, BlGetDeck(kHuman)->nRuleCount + 1);
            ActQueueCardMove(ACT_INFL_TO_RULE, kHuman, kHuman, g_nPowerDeck, &PlyTurnDoneFlags[0]);
            SetStep(task, 1254);
        }
        return;
    case 1254:
        // The move reports its end through the flag whose address it was given.
        if (PlyTurnDoneFlags[0] != 1) return;
        PlanGuards(kPlanBreak);
        SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    default: return;
    }
}

void Attack(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1260:
        // The old focus is dropped before marking, and PlyFocusBegin follows the marks because it
        // looks for a cell that they allow.
        PlyFocusClear();
        BlMarkAttackChara(kHuman, 1, 1.0f);
        PlyFocusBegin(0);
        FormSetGuide(kGuideAttacker);
        SetStep(task, 1261);
        return;
    case 1261: {
        const int r = PlyFocusInput(in);
        if (r == 0) {
            BlClearMarkBoth(1);
            FormSetGuide(0);
            SetStep(task, 1263);
        } else if (r == PLYIN_CANCEL) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1262);
        }
        return;
    }
    case 1262: SetStep(task, PLYPROG_MAIN_IDLE); return;
    case 1263:
    case 1275:
        DebugPrintf("アタックの目標を選択(メニュー)\n");
        // Later steps use this copy, so the attack no longer depends on the focus.
        g_nAttacker = g_nPowerIndex;
        PlyOpenAttackMenu();
        FormSetGuide(kGuideAtkTarget);
        SetStep(task, PLYPROG_ATK_MENU);
        return;
    case 1264:
        BlClearMarkAll(1);
        FormSetGuide(0);
        SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    case 1265:
        // An attack on the other player's rule area names no single stack, hence position -1.
        PlyAtkTarget = {kCpu, BL_AREA_RULE, -1};
        FormSetGuide(0);
        SetStep(task, 1269);
        return;
    case 1266:
        BlMarkInflChara(kHuman, 1, 1.0f);
        PlyAtkTargetBegin();
        FormSetGuide(kGuideAtkTarget);
        SetStep(task, 1267);
        return;
    case 1267: {
        const int r = PlyAtkTargetInput(in);
        if (r == 0) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1269);
        } else if (r == PLYIN_CANCEL) {
            BlClearMarkAll(1);
            FormSetGuide(0);
            SetStep(task, 1268);
        }
        return;
    }
    case 1268: SetStep(task, PLYPROG_MAIN_IDLE); return;
    case 1269:
        // The attack is paid with a power card from the attacker's own stack, and the battle
        // starts only after that card has moved.
        SetActRulePowerCardToDustBox(kHuman, g_nAttacker);
        SetStep(task, 1270);
        return;
    case 1270:
        if (IsActRulePowerCardToDustBoxEnd()) SetStep(task, 1271);
        return;
    case 1271:
        SetActBattle(kHuman, BL_AREA_RULE, g_nAttacker, PlyAtkTarget.user, PlyAtkTarget.area, PlyAtkTarget.position);
        SetStep(task, 1272);
        return;
    case 1272: {
        const int result = GetActBattleResult();
        // 0 means that the battle is still running.
        if (!result) return;
        PlanGuards(kPlanAttack);
        // Indexed by result minus VSRES_GOON, so the order must match the result codes: go on,
        // win, lose, draw. A result outside that range returns to the idle step.
        const int steps[] = {PLYPROG_MAIN_IDLE, PLYPROG_WIN, PLYPROG_LOSE, PLYPROG_DRAWN};
        SetStep(task, result >= VSRES_GOON && result <= VSRES_DRAW ? steps[result - VSRES_GOON] : PLYPROG_MAIN_IDLE);
        return;
    }
    default: return;
    }
}

void HandStrip(TASKDESC* task, const INPUTSTATE* in)
{
    switch (task->progno) {
    case 1280:
        SetActHandOpen(kHuman, 1, 0);
        SetStep(task, 1281);
        return;
    case 1281: StartHandChoice(task, kGuideHandStrip, 1282); return;
    case 1282: {
        const int r = HandChoice(in);
        if (r == PLYIN_NONE) return;
        BlClearMarkAll(1);
        if (r < 0) {
            SetStep(task, 1283);
            return;
        }
        // Fetched before the move to the hold starts, so the kind test below does not depend on
        // the hand's later state.
        const BattleCard* card = BlGetDeck(kHuman)->pHand[r];
        SetActHandToHold(kHuman, r);
        if (card->pCard->kind == CARD_KIND_CHARACTER) {
            // Skips the choice steps of the character chain and joins it where it waits for the
            // card and the hand.
            SetStep(task, 1224);
            return;
        }
        PrepareStripBreak(r);
        // Any other kind is handled as a break card; an unplayable one goes on too and shows its
        // guide at step 1244.
        SetStep(task, 1244);
        return;
    }
    case 1283:
        if (!IsActHandOpenEnd()) return;
        // A cancelled strip may still find a card in the hold, which is let go before the idle
        // step.
        if (BlGetHoldCard(kHuman)) BlSetHoldCard(kHuman, -1);
        SetStep(task, PLYPROG_MAIN_IDLE);
        return;
    default: return;
    }
}

}  // namespace

// A negative handIndex means the held card. Old marks are not cleared here, so callers do that
// first. The focus begins after the marking and lets influence areas qualify whatever their marks.
void PlyBreakMarkTargets(int handIndex, float alpha)
{
    PlyFocusClear();
    const BattleCard* card = handIndex >= 0 ? BlGetDeck(kHuman)->pHand[handIndex] : BlGetHoldCard(kHuman);
    if (card) BlChkBreakTarget(kHuman, card, 1, alpha);
    PlyFocusBegin(1);
}

// The marks come first because PlyPayBegin already looks for a selectable stack in key mode.
void PlyBreakMarkPayers(float alpha)
{
    BlMarkPayChara(kHuman, 1, alpha);
    PlyPayBegin();
}

int PlyPhaseMain(TASKDESC* task)
{
    const INPUTSTATE* in = InputDevGetState();
    // The branches test this copy, so a step set during the call takes effect at the next one.
    const int step = task->progno;
    if (step < PLYPROG_MAIN_IDLE) {
        // Runs on the entry step alone, before the lamp steps move on.
        if (step == PLYPROG_MAIN) PlanGuards(kPlanStart);
        LampSteps(task, PLYPROG_MAIN, 2, PLYPROG_MAIN_IDLE);
        return 0;
    }
    if (step == PLYPROG_MAIN_IDLE) {
        FormSetGuide(kGuideMain);
        // Every chain that ends without deciding the game comes back through this step, so the
        // guide and the idle state are set up again each time.
        PlyIdleBegin(in);
        SetStep(task, PLYPROG_MAIN_IDLE + 1);
    } else if (step == PLYPROG_MAIN_IDLE + 1) {
        PlyMainIdle(task);
    } else if (step < PLYPROG_SET_BREAK) {
        SetChara(task, in);
    } else if (step < PLYPROG_ATTACK) {
        SetBreak(task, in);
    } else if (step < PLYPROG_MAIN_HAND) {
        Attack(task, in);
    } else if (step < PLYPROG_MAIN_MENU) {
        HandStrip(task, in);
    }
    return 0;
}
