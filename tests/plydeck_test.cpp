// The human's turn on the real board and message-window tasks under the frame
// stepper: a small task in the battle task's place hands its steps to the
// turn and its messages to the turn's callback, as the battle task does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "boardAction.h"
#include "boardCards.h"
#include "boardRules.h"
#include "boardState.h"
#include "board_fixture.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "plydeck.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

// The CPU procedures are plain function pointers with no place for a fixture, so their calls are
// recorded in globals that SetUp clears.
std::vector<std::string> g_Planned;
int g_nResets = 0;
int RecordPlan(int, const char* label)
{
    g_Planned.push_back(label);
    return 1;
}
void RecordReset() { ++g_nResets; }

int TurnExec(TASKDESC* task)
{
    // Steps outside this range leave the task alive and idle. Tests use that to park the turn at
    // 2999 and to let 2201 stand for the CPU's own step.
    if (task->progno >= PLYPROG_DRAW && task->progno < PLYPROG_CPU) return PlyTurnProc(task);
    return kTaskKeep;
}

// The CPU never guards.
int TurnMsg(TASKDESC* task, int32_t code, void* object, int32_t argument)
{
    int32_t answer = 0;
    // The turn's callback has the first say. Only a message it reports as unhandled gets here, and
    // of those only the CPU's guard request is acted on; the rest are answered with 0.
    if (!PlyMsgCB(task, code, object, argument, &answer) && code == VSMSG_CPU_GUARD)
        static_cast<ActBattleBlock*>(object)->nAnswer = ACT_ANSWER_NO_GUARD;
    return answer;
}

// Runs the turn inside a minimal task. A test lays out the sides with BuildSide, jumps to a step
// with Go, sends clicks and keys through the stepper and waits with Until. Results are mostly
// compared as DescribeSide text, where "|" separates stacks, "+" adds a power card and, with the
// second argument true, a star follows a marked card.
class PlyTurnTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        StartBoard();
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "VsMode");
        // Turn() finds the task by this id, so the minimal task has to carry the battle task's
        // own.
        desc.id = VSMODE_TASK_ID;
        desc.priority = 5;
        desc.exec = TurnExec;
        desc.message = TurnMsg;
        // Parked outside the turn's range, the task does nothing until a test calls Go.
        desc.progno = 2999;
        ASSERT_NE(TaskCreate(&desc), nullptr);
        stepper->Step();
        g_Planned.clear();
        g_nResets = 0;
        // The procedures are shared by the whole process, so the former set is kept here and put
        // back in TearDown.
        saved = VsGetCpuProcs();
        VSCPUPROCS procs;
        procs.pfnPlanGuards = RecordPlan;
        procs.pfnReactionInit1Turn = RecordReset;
        VsSetCpuProcs(procs);
        // The focus and the viewed stack are globals too and would otherwise carry over from the
        // test before.
        PlyFocusClear();
        g_pFocusRule = nullptr;
    }
    void TearDown() override
    {
        VsSetCpuProcs(saved);
        while (g_FormList) FormDestroy(g_FormList);
        BoardFixture::TearDown();
    }
    // Three cards join the common set. Raider is aggressive but has no attack, so its forced
    // attacks do no damage. Striker is a 1-1 character with mental power 2. Pricey is a break card
    // that takes two payments.
    std::vector<TestCard> Cards() const override
    {
        std::vector<TestCard> cards = BoardTestCards();
        TestCard raider{30};
        raider.faction = 1;
        raider.mental = 1;
        raider.flags = CARD_FLAG_AGGRESSIVE;
        raider.name = "Raider";
        cards.push_back(raider);
        TestCard striker{31};
        striker.mental = 2;
        striker.attack = 1;
        striker.endurance = 1;
        striker.name = "Striker";
        cards.push_back(striker);
        TestCard pricey{32};
        pricey.kind = CARD_KIND_BREAK;
        pricey.cost = 2;
        pricey.name = "Pricey";
        cards.push_back(pricey);
        return cards;
    }
    TASKDESC* Turn() { return &TaskScan(VSMODE_TASK_ID)->desc; }
    int Step() { return Turn()->progno; }
    // The step is written straight into the task, without running what normally leads up to it; it
    // takes effect with the next frame.
    void Go(int step) { Turn()->progno = uint16_t(step); }
    // Frames until the step is reached (checked after each frame); -1 when never.
    int Until(int step, int limit = 900) { return stepper->StepUntil([&] { return Step() == step; }, limit); }
    // The centre of a card where the board shows it.
    void ClickCard(const BattleCard* card) { stepper->Click(card->sprite.x + 35, card->sprite.y + 50); }
    // A menu row's centre.
    void ClickRow(int row)
    {
        ASSERT_NE(g_FormList, nullptr);
        ASSERT_EQ(g_FormList->nKind, FORMTYPE_MENU);
        // Rows are 20 high, so row 1 is clicked 30 below the inner edge.
        stepper->Click(g_FormList->inner.left + 20, g_FormList->inner.top + 20 * row + 10);
    }
    // Clicks on an empty spot now and then until the battle has a result.
    bool ClickThroughBattle()
    {
        // A result of 0 means the battle is still undecided; the round limit turns a stuck battle
        // into a false answer.
        for (int k = 0; k < 60 && GetActBattleResult() == 0; ++k) {
            stepper->Click(400, 20);
            stepper->Step(8);
        }
        return GetActBattleResult() != 0;
    }
    bool GuideIs(int n) { return g_FormGuide && g_FormGuide->pText && std::string(g_FormGuide->pText) == FormGuideText(n); }
    // The idle step, then the main menu opened on an empty spot and a row chosen.
    void MainMenu(int row)
    {
        // A turn already waiting at 1205 is not started afresh, so a test can open the menu in the
        // state it has built up.
        if (Step() != 1205) {
            Go(PLYPROG_MAIN_IDLE);
            stepper->Step(2);
        }
        stepper->RightClick(300, 175);
        ASSERT_EQ(Step(), PLYPROG_MAIN_MENU);
        ClickRow(row);
    }
    // The first hand card taken from the hand strip; true once its path reached the step.
    bool FromHandStrip(int step)
    {
        // The step passed in tells which way the card went: 1228 is a character whose name is
        // taken, 1250 a break card looking for its target.
        Go(PLYPROG_MAIN_IDLE);
        stepper->Step(2);
        stepper->Click(400, 590);
        if (Until(1282, 60) < 0) return false;
        ClickCard(BlGetDeck(0)->pHand[0]);
        return Until(step, 60) >= 0;
    }
    // The CPU's 1-1 character with a power card attacks; true once the guard question is up.
    bool CpuAttacks()
    {
        BuildSide(1, "deck: 7 8 9; rule: 31+7");
        // The step is set before the battle starts because the guard question saves whatever step
        // it finds; the tests expect exactly 2201 back.
        Go(2201);
        SetActBattle(1, BL_AREA_RULE, 0, 0, BL_AREA_RULE, 0);
        return Until(PLYPROG_GUARD_MENU, 300) >= 0;
    }
    // Each row's colour as the menu window laid it out.
    std::vector<COLORREF> RowColours()
    {
        std::vector<COLORREF> colours;
        // With no menu open the loop ends at once and the list stays empty, which then differs
        // from any expected colours.
        for (int i = 0; g_FormList && i < g_FormList->nRuns; ++i)
            if (g_FormList->runs[i].text[0]) colours.push_back(g_FormList->runs[i].color);
        return colours;
    }

    VSCPUPROCS saved;
};

// White rows can be chosen, grey ones are disabled.
constexpr COLORREF kWhite = 0xFFFFFF, kGrey = 0x808080;

// ---------------------------------------------------------------------------
// Turn
// ---------------------------------------------------------------------------

TEST_F(PlyTurnTest, DrawsStartTwoFramesApartAndTheHandClosesFifteenFramesAfterTheLastLanded)
{
    const struct {
        int draws;
        std::vector<int> frames;  // frames after the step 1004 on which each draw is queued
    } cases[] = {
        {3, {1, 3, 5}},
        // A sixteenth draw waits one frame more: every fifteenth pacing frame is kept.
        {16, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draws);
        // Eighteen cards are enough for the larger case: 16 draws leave 2 in the deck and make a
        // hand of 18.
        BuildSide(0, "deck: 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 8; hand: 1 1");
        BlGetDeck(0)->nDrawCount = c.draws;
        Go(1004);
        std::vector<int> queued;
        int lastLanded = -1, closed = -1;
        int before = nCallAddAction;
        for (int f = 0; f < 200 && Step() != PLYPROG_INFL; ++f) {
            // The step is read before the frame runs, so comparing it with the step afterwards
            // shows which frame made the change.
            const int step = Step();
            stepper->Step();
            // Every new action is consumed here, but only those queued while the step was 1005 are
            // draws.
            for (; before < nCallAddAction; ++before)
                if (step == 1005) queued.push_back(f);
            // The landing is noticed one frame late, so it is dated to f - 1. The hand then closes
            // 1 + 15 = 16 frames after it.
            if (step == 1007 && Step() == 1008) lastLanded = f - 1;
            if (step == 1008 && Step() == 1009) closed = f;
        }
        EXPECT_EQ(queued, c.frames);
        EXPECT_EQ(closed - lastLanded, 16) << "seen on the next frame, then 15 frames";
        EXPECT_EQ(Step(), PLYPROG_INFL);
        EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 2 + c.draws);
        EXPECT_EQ(BlGetDeck(0)->deck.nCount, 18 - c.draws);
        EXPECT_TRUE(SideIsConsistent(0));
    }
}

TEST_F(PlyTurnTest, ADrawAboveTheDeckLosesWithoutMovingACard)
{
    BuildSide(0, "deck: 7 8; hand: 1");
    // Three draws from a deck of two: the shortage is found before the first card moves, not when
    // the deck runs out.
    BlGetDeck(0)->nDrawCount = 3;
    const std::string before = DescribeSide(0);
    const int actions = nCallAddAction;
    Go(1004);
    stepper->Step();
    EXPECT_EQ(Step(), PLYPROG_LOSE);
    EXPECT_EQ(nCallAddAction, actions);
    EXPECT_EQ(DescribeSide(0), before);
}

TEST_F(PlyTurnTest, TheTurnBeginsByResettingTheCpuReactionsAndLightingTheDrawLamp)
{
    BuildSide(0, "deck: 7 8 9; hand: 1");
    Go(PLYPROG_DRAW);
    ASSERT_GE(Until(1004, 200), 0);
    // The reset comes on the way into the turn, before any card is drawn.
    EXPECT_EQ(g_nResets, 1);
    ASSERT_GE(Until(PLYPROG_INFL, 300), 0);
    // BuildSide left a draw count of one, so the hand grows from 1 to 2.
    EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 2);
}

TEST_F(PlyTurnTest, TwoAggressiveTopsAttackTheirOwnPlayerInAreaOrderBeforeTheMainPhase)
{
    // Raider (faction 1) in area 4, card 14 (faction 3) in area 6; neither has attack, so no damage.
    BuildSide(0, "deck: 7 8 9; infl3: 14; infl1: 30");
    // Area 6 was laid out before area 4, so the order 30, 14 can only come from the areas and not
    // from the way the side was written.
    Go(PLYPROG_INFL);
    std::vector<int> attackers;
    for (int k = 0; k < 2; ++k) {
        ASSERT_GE(Until(PLYPROG_GUARD_MENU, 400), 0);
        // Read while the question is open, since the next attack stores its own block in the same
        // place.
        attackers.push_back(PlyGuardSave.block->pAttacker->pCard->cardNo);
        EXPECT_EQ(PlyGuardSave.step, 1106) << "the question borrows the step of the influence phase";
        // The second row declines to guard, which lets the attack go on.
        ClickRow(1);
    }
    ASSERT_GE(Until(PLYPROG_MAIN, 400), 0);
    EXPECT_EQ(attackers, (std::vector<int>{30, 14}));
}

TEST_F(PlyTurnTest, TheGuardQuestionCannotBeDismissedGreysGuardWithoutAGuardAndGivesTheCpusStepBack)
{
    BuildSide(0, "deck: 7 8 9");
    ASSERT_TRUE(CpuAttacks());
    // The human has no rule stack at all, so nothing could guard and the row is disabled.
    EXPECT_EQ(PlyMenuFlags.guard[0], 0);
    EXPECT_EQ(RowColours(), (std::vector<COLORREF>{kGrey, kWhite})) << "ガードする greyed";
    stepper->RightClick(450, 300);
    EXPECT_EQ(Step(), PLYPROG_GUARD_MENU) << "not dismissed";
    ASSERT_NE(g_FormList, nullptr);
    // A disabled row is answered with 0, which keeps both the window and the step as they are.
    ClickRow(0);
    EXPECT_EQ(Step(), PLYPROG_GUARD_MENU) << "a greyed row leaves the menu open";
    ASSERT_NE(g_FormList, nullptr);
    ClickRow(1);
    EXPECT_EQ(g_FormList, nullptr);
    EXPECT_EQ(Step(), 2201) << "the exact step is given back";
    ASSERT_TRUE(ClickThroughBattle());
    EXPECT_EQ(BlGetDeck(0)->deck.nCount, 2) << "one card flipped";
}

TEST_F(PlyTurnTest, CancellingTheGuardChoiceAsksTheQuestionAgainAndAChosenGuardIsWritten)
{
    // The first stack holds a power card and can guard; the second does not and will be marked
    // during the choice.
    BuildSide(0, "deck: 7 8 9; rule: 31+7 | 1");
    ASSERT_TRUE(CpuAttacks());
    EXPECT_EQ(RowColours(), (std::vector<COLORREF>{kWhite, kWhite}));
    ClickRow(0);
    ASSERT_GE(Until(1621, 300), 0);
    EXPECT_EQ(DescribeSide(0, true), "deck: 7 8 9; rule: 31+7 | 1*") << "only a stack holding power may guard";
    // Backing out of the choice does not count as declining: the battle is still without an answer
    // and sends its question again.
    stepper->RightClick(450, 300);
    ASSERT_GE(Until(PLYPROG_GUARD_MENU, 300), 0) << "cancelled: the battle asks again";
    ClickRow(0);
    ASSERT_GE(Until(1621, 300), 0);
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(stepper->StepUntil([&] { return Step() == 2201; }, 300), 0);
    ASSERT_NE(PlyGuardSave.block, nullptr);
    ASSERT_TRUE(ClickThroughBattle());
    // The guard's power card and the guard itself went to the dust box, while the deck kept its
    // three cards because the attack was met.
    EXPECT_EQ(DescribeSide(0, true), "deck: 7 8 9; dust: 7 31; rule: 1") << "both 1-1 characters fell";
}

TEST_F(PlyTurnTest, MenuAnswersByStepRowAndEnableFlag)
{
    // A 1 enables a row. Step 1290 goes by {1, 0, 1, 1}, step 1291 by {1, 0}, and 1390 and 1601 by
    // a {0, 1} each.
    PlyMenuFlags = {{1, 0, 1, 1}, {0, 1}, {1, 0}, {0, 1}};
    ActBattleBlock block{};
    // An enabled row is answered with 5 and moves the step; a disabled one with 0 and stays. Row
    // -1 is a dismissal: it leads from 1290 to 1204, but at 1601 it is refused, since the guard
    // question needs an answer. A row past the end, such as 4 at 1290, is not handled, and neither
    // is anything at 1205.
    const struct {
        int step;
        int code;
        intptr_t row;
        int handled, answer, next;
    } cases[] = {
        {1290, 4, 0, 1, 5, 1220},   {1290, 4, 1, 1, 0, 1290},  {1290, 4, 2, 1, 5, 1260},  {1290, 4, 3, 1, 5, 1300},
        {1290, 4, 4, 0, 0, 1290},   {1290, 4, -1, 1, 5, 1204}, {1291, 4, 0, 1, 5, 1265},  {1291, 4, 1, 1, 0, 1291},
        {1291, 4, -1, 1, 5, 1264},  {1390, 4, 0, 1, 0, 1390},  {1390, 4, 1, 1, 5, 1395},  {1390, 4, -1, 1, 5, 1304},
        {1601, 4, 0, 1, 0, 1601},   {1601, 4, 1, 1, 5, 1603},  {1601, 4, -1, 1, 0, 1601}, {1601, 4, 2, 0, 0, 1601},
        {1205, 4, 0, 0, 0, 1205},   {1205, 5, 0, 0, 0, 1205},  {1205, 7, 0, 0, 0, 1205},  {1205, 9, 0, 0, 0, 1205},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " row " + std::to_string(c.row));
        TASKDESC task{};
        task.progno = uint16_t(c.step);
        // No case expects -7, so a handled message that failed to write its answer would show up.
        int32_t answer = -7;
        EXPECT_EQ(PlyMsgCB(&task, c.code, reinterpret_cast<void*>(c.row), 0, &answer), c.handled);
        if (c.handled) {
            EXPECT_EQ(answer, c.answer);
        }
        EXPECT_EQ(task.progno, c.next);
    }
    // Both guard messages save the step and the battle's block before moving on. The step can
    // belong to the CPU, to the human's own attack or to the influence phase, and it has to be
    // saved unchanged in each case.
    const struct {
        int code, from, to;
    } questions[] = {{VSMSG_PLY_GUARD, 2201, 1600}, {VSMSG_PLY_GUARDSEL, 1272, 1620}, {VSMSG_PLY_GUARD, 1106, 1600}};
    for (const auto& q : questions) {
        TASKDESC task{};
        task.progno = uint16_t(q.from);
        // The guard messages take a null answer pointer, because their answer is written into the
        // block later.
        EXPECT_EQ(PlyMsgCB(&task, q.code, &block, 0, nullptr), 1);
        EXPECT_EQ(task.progno, q.to);
        EXPECT_EQ(PlyGuardSave.step, q.from);
        EXPECT_EQ(PlyGuardSave.block, &block);
    }
}

TEST_F(PlyTurnTest, TheEndOfThePowerPhaseSendsFullInfluenceCharactersToTheRuleArea)
{
    // Areas 4 and 6 hold as many power cards as mental power; area 3 not yet.
    BuildSide(0, "deck: 7 8 9; infl0: 1+7; infl1: 30+8; infl3: 14+9; rule: 7 | 8 | 9 | 7 | 8");
    // Cards 30 and 14 are full with one power card each, card 1 is not. The full stacks go behind
    // the five already in the rule area, in area order, and take their power cards along.
    Go(PLYPROG_POW_END);
    ASSERT_GE(Until(PLYPROG_DISCARD, 300), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7 8 9; infl0: 1+7; rule: 7 | 8 | 9 | 7 | 8 | 30+8 | 14+9");
    EXPECT_TRUE(SideIsConsistent(0));
}

TEST_F(PlyTurnTest, DiscardingFromNineAsksTwiceAndACancelledDustBoxReturnsTheCard)
{
    // Nine cards are two above the limit of seven, so the choice has to come round twice; the
    // cancelled one counts for nothing.
    BuildSide(0, "deck: 7; hand: 1 2 3 4 5 6 7 8 9");
    Go(1404);
    ASSERT_GE(Until(1407, 200), 0);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1410, 200), 0);
    // At this step the card is held over the dust box and has not left the hand, so the cancel
    // leaves the count at nine.
    stepper->RightClick(400, 100);
    ASSERT_GE(Until(1407, 200), 0) << "asked again";
    EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 9);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1410, 200), 0);
    stepper->Click(745, 545);
    ASSERT_GE(Until(1407, 200), 0);
    // With card 1 gone the hand runs from 2 to 9, so index 3 is card 5.
    ClickCard(BlGetDeck(0)->pHand[3]);
    ASSERT_GE(Until(1410, 200), 0);
    stepper->Click(700, 515);
    ASSERT_GE(Until(1501, 200), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7; hand: 2 3 4 6 7 8 9; dust: 1 5");
    EXPECT_TRUE(SideIsConsistent(0));
}

TEST_F(PlyTurnTest, TheTurnEndsOnAnEmptyDeckAsALossElseHandsOverWithNewDrawCounts)
{
    // With no card left to draw, the loss comes in the first frame and the CPU gets no turn.
    BuildSide(0, "hand: 1");
    Go(PLYPROG_END);
    stepper->Step();
    EXPECT_EQ(Step(), PLYPROG_LOSE);

    // A single card is enough to hand over, even though the new draw count is 3: the deck is
    // compared with the count only when the draws begin.
    BuildSide(0, "deck: 7; rule: 13");
    Go(PLYPROG_END);
    ASSERT_GE(Until(PLYPROG_CPU, 200), 0);
    EXPECT_EQ(BlGetDrawCount(0), 3);
}


// ---------------------------------------------------------------------------
// Input and idle
// ---------------------------------------------------------------------------

INPUTSTATE Mouse(int x, int y, uint16_t push = 0)
{
    // A button pressed in this frame counts as both pushed and held; everything else, key mode
    // included, stays zero.
    INPUTSTATE in{};
    in.nX = x;
    in.nY = y;
    in.wPush = push;
    in.wHold = push;
    return in;
}
INPUTSTATE Keys(uint16_t push)
{
    // The pointer is left at a fixed spot outside the dust box, so a test can tell a choice made
    // by key from one made by position.
    INPUTSTATE in = Mouse(400, 580, push);
    in.bKeyMode = 1;
    return in;
}
std::string Focus()
{
    // A negative user means no focus. In the rule area the stack index names the cell, elsewhere
    // the area number does.
    if (g_nPowerUser < 0) return "none";
    return std::to_string(g_nPowerUser) + (g_nPowerDeck == BL_AREA_RULE ? " rule " : " area ") +
           std::to_string(g_nPowerDeck == BL_AREA_RULE ? g_nPowerIndex : g_nPowerDeck);
}
// The two marks go together as the board sets them: one for the look, the other to keep the card
// from being chosen.
void Mark(BattleCard* card) { card->marks = BL_MARK_DIM | BL_MARK_NOT_SELECT; }
void Centre(const BattleCard* card, int* x, int* y)
{
    *x = card->sprite.x + 35;
    *y = card->sprite.y + 50;
}

TEST_F(PlyTurnTest, TheFocusWalksBothFieldsInOrderAndWrapsPastTheSkippedCells)
{
    // Human: areas 3 and 5, rule stacks 0 and 1 (1 marked); CPU: area 4, rule stacks 0 and 1.
    BuildSide(0, "infl0: 1; infl2: 6; rule: 7 | 8");
    BuildSide(1, "infl1: 2; rule: 7 | 9");
    // This stack has to be passed over in both directions: forward from the human's rule stack 0
    // to the CPU's area 4, and back again.
    Mark(BlGetRuleStack(0, 1)->pTop);
    const struct {
        const char* from;  // "none" or a cell to start on
        int op;            // 0 first, 1 next, 2 previous
        const char* to;
    } cases[] = {
        {"none", 0, "0 area 3"},  {"0 area 3", 1, "0 area 5"}, {"0 area 5", 1, "0 rule 0"},
        {"0 rule 0", 1, "1 area 4"}, {"1 rule 1", 1, "0 area 3"}, {"0 area 3", 2, "1 rule 1"},
        {"1 area 4", 2, "0 rule 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " op " + std::to_string(c.op));
        PlyFocusClear();
        if (std::string(c.from) != "none") {
            // A cell is read as user, kind and number, and the number means a stack index for
            // "rule" and an area for "area".
            int user = 0, index = 0;
            char kind[8] = {};
            ASSERT_EQ(sscanf(c.from, "%d %7s %d", &user, kind, &index), 3);
            g_nPowerUser = user;
            g_nPowerDeck = std::string(kind) == "rule" ? BL_AREA_RULE : index;
            g_nPowerIndex = std::string(kind) == "rule" ? index : 0;
        }
        if (c.op == 0) PlyFocusFirst(0);
        if (c.op == 1) PlyFocusNext(0);
        if (c.op == 2) PlyFocusPrev(0);
        EXPECT_EQ(Focus(), c.to);
    }
}

TEST_F(PlyTurnTest, MarksDecideWhichCellsTakeTheFocusUnlessInfluenceMarksAreIgnored)
{
    BuildSide(0, "infl0: 1; rule: 7");
    BuildSide(1, "infl1: 2; rule: 9");
    const struct {
        bool markHuman, markCpuArea;
        int ignore;
        const char* first;
    } cases[] = {
        {true, false, 0, "1 area 4"},   // only the CPU's side left
        {true, true, 0, "1 rule 0"},
        {true, true, 1, "0 area 3"},    // marked areas count when marks are ignored
    };
    for (const auto& c : cases) {
        // Marks outlive a case, so both sides are wiped before this one sets its own.
        for (int p = 0; p < 2; ++p) BlClearMark(p, 1);
        if (c.markHuman) {
            Mark(BlGetInflTop(0, 3)->pTop);
            Mark(BlGetRuleStack(0, 0)->pTop);
        }
        if (c.markCpuArea) Mark(BlGetInflTop(1, 4)->pTop);
        PlyFocusClear();
        PlyFocusFirst(c.ignore);
        EXPECT_EQ(Focus(), c.first);
    }
    // The human's rule stack is still marked from the last case. With the CPU's stack and both
    // areas marked as well, no cell is left.
    Mark(BlGetRuleStack(1, 0)->pTop);
    for (BattleCard* card : {BlGetInflTop(0, 3)->pTop, BlGetInflTop(1, 4)->pTop}) card->marks = 0;
    Mark(BlGetInflTop(0, 3)->pTop);
    Mark(BlGetInflTop(1, 4)->pTop);
    PlyFocusClear();
    PlyFocusFirst(0);
    EXPECT_EQ(Focus(), "none") << "nothing selectable anywhere";
}

TEST_F(PlyTurnTest, FocusingAStackOutsideTheRuleWindowScrollsItToTheFifthSlot)
{
    BuildSide(0, "rule: 7 | 8 | 9 | 7 | 8 | 9 | 7 | 8");
    // Five stacks are visible. One outside the window moves it so that the stack takes the fifth
    // slot: 6 gives 6 - 4 = 2. Near the start the result is held at 0, so stack 3 gives 0 and not
    // -1. Stack 5 is already visible from 2 on, so nothing moves.
    const struct {
        int first, to, expectFirst;
    } cases[] = {{0, 6, 2}, {0, 7, 3}, {4, 3, 0}, {4, 0, 0}, {2, 5, 2}};
    for (const auto& c : cases) {
        BlGetDeck(0)->nRuleFirst = c.first;
        // All stacks but the wanted one are barred, so a single step from no focus has to land on
        // it.
        for (int i = 0; i < 8; ++i) BlGetRuleStack(0, i)->pTop->marks = i == c.to ? 0 : BL_MARK_NOT_SELECT;
        PlyFocusClear();
        PlyFocusNext(0);
        EXPECT_EQ(g_nPowerIndex, c.to);
        EXPECT_EQ(BlGetDeck(0)->nRuleFirst, c.expectFirst) << "to " << c.to;
    }
}

TEST_F(PlyTurnTest, ScrollArrowsMoveTheirWindowWithinItsEndsAndAMouseClickEndsKeyMode)
{
    BuildSide(0, "hand: 1 2 3 4 5 6 7 8 9 1 2 3; rule: 7 | 8 | 9 | 7 | 8 | 9");
    BuildSide(1, "rule: 7 | 8 | 9 | 7 | 8 | 9 | 7");
    // The first argument chooses the backward arrow with 1 and the forward one with 0; the last is
    // 2 for the hand and 1 for the rule area.
    const DECKPOS handLeft = DeckGetArrowPos(1, 0, 2), handRight = DeckGetArrowPos(0, 0, 2);
    PlayerDeck* human = BlGetDeck(0);
    INPUTSTATE left = Mouse(handLeft.x + 5, handLeft.y + 5, INPUT_LCLICK);
    EXPECT_EQ(PlyHandArrows(&left, human), 0) << "at the start the left arrow does nothing";
    INPUTSTATE right = Mouse(handRight.x + 5, handRight.y + 5, INPUT_LCLICK);
    // Five clicks are more than the hand allows: nine of twelve cards are shown, so the window
    // stops at 12 - 9 = 3.
    for (int k = 0; k < 5; ++k) PlyHandArrows(&right, human);
    EXPECT_EQ(human->nHandFirst, 3) << "a hand of 12 scrolls to 3 at most";
    EXPECT_EQ(human->bArrowHover[1], 1);
    EXPECT_EQ(PlyHandArrows(&left, human), 1);
    EXPECT_EQ(human->nHandFirst, 2);

    // The cases build on one another: the human's window goes to 1 and stays there while the CPU's
    // goes to 1 and back to 0.
    const struct {
        int player, arrow;
        int expectFirst[2];
    } rules[] = {{0, 1, {1, 0}}, {1, 1, {1, 1}}, {1, 0, {1, 0}}};
    for (const auto& r : rules) {
        const DECKPOS at = DeckGetArrowPos(r.arrow == 0, r.player, 1);
        INPUTSTATE in = Mouse(at.x + 12, at.y + 12, INPUT_LCLICK);
        // Key mode is set both in the device and in the copy handed over, because the click has to
        // end it in the device itself.
        InputDevSetKeyMode(1);
        in.bKeyMode = 1;
        EXPECT_EQ(PlyRuleArrowsInput(&in), 1);
        EXPECT_EQ(BlGetDeck(0)->nRuleFirst, r.expectFirst[0]);
        EXPECT_EQ(BlGetDeck(1)->nRuleFirst, r.expectFirst[1]);
        EXPECT_EQ(InputDevGetState()->bKeyMode, 0) << "the mouse took over";
    }
    // The key that stands for the primary button does not press an arrow the pointer rests on.
    const DECKPOS at = DeckGetArrowPos(0, 0, 1);
    INPUTSTATE key = Mouse(at.x + 12, at.y + 12, INPUT_LCLICK | INPUT_KEYDECIDE);
    key.bKeyMode = 1;
    EXPECT_EQ(PlyRuleArrowsInput(&key), 0);
}

TEST_F(PlyTurnTest, TheHandCursorSkipsMarkedCardsAndWrapsBothWays)
{
    BuildSide(0, "hand: 1 2 3 4 5 6 7 8 9 1 2 3");
    for (int i : {0, 1, 5, 11}) Mark(BlGetDeck(0)->pHand[i]);
    // Cards 0, 1, 5 and 11 are barred. Forward from 10 therefore passes 11, wraps, passes 0 and 1
    // and stops at 2; backward from 2 takes the same way to 10. Asking for barred card 5 gives the
    // next free one, 6, while free card 3 is kept.
    const struct {
        int op, from, to;  // 0 first, 1 next, 2 previous, 3 at
    } cases[] = {{0, -1, 2}, {1, 4, 6}, {1, 10, 2}, {2, 2, 10}, {2, 6, 4}, {3, 5, 6}, {3, 3, 3}};
    for (const auto& c : cases) {
        const int got = c.op == 0 ? PlyHandFirst() : c.op == 1 ? PlyHandNext(c.from) : c.op == 2 ? PlyHandPrev(c.from) : PlyHandAt(c.from);
        EXPECT_EQ(got, c.to) << "op " << c.op << " from " << c.from;
    }
    // The calls above may have scrolled the hand, so it is set back before the scrolling is
    // checked: card 10 in the ninth place makes card 2 the first shown.
    BlGetDeck(0)->nHandFirst = 0;
    PlyHandNext(9);
    EXPECT_EQ(BlGetDeck(0)->nHandFirst, 2) << "card 10 scrolled into the nine shown";
}

TEST_F(PlyTurnTest, WhileEnlargedAnyButtonOnlyShrinksThePreview)
{
    BuildSide(0, "hand: 1; rule: 7");
    ShowFaces(0);
    // The first hand card becomes the one held in the preview; an index of -1 lets it go again at
    // the end.
    BlSetHoldCard(0, 0);
    PlyFocusBegin(0);
    INPUTSTATE zoom = Mouse(50, 400, INPUT_LCLICK);
    EXPECT_EQ(PlyFocusInput(&zoom), PLYIN_ZOOM);
    EXPECT_EQ(PlyZoom, 1);
    const SPRITEDRAW& held = BlGetDeck(0)->hold.sprite;
    // Enlarging moves the preview up by 200, doubles its scale to 1.0 and raises its priority. At
    // full size the transform flag is off, and shrinking has to put the position, scale and
    // priority back exactly.
    EXPECT_EQ(held.y, 107);
    EXPECT_FLOAT_EQ(held.scale, 1.0f);
    EXPECT_EQ(held.priority, 3654);
    EXPECT_EQ(held.flags & SPRFLAG_TRANSFORM, 0u);
    INPUTSTATE cancel = Mouse(400, 100, INPUT_RCLICK);
    EXPECT_EQ(PlyFocusInput(&cancel), PLYIN_ZOOM) << "not a cancel";
    EXPECT_EQ(PlyZoom, 0);
    EXPECT_EQ(held.y, 307);
    EXPECT_FLOAT_EQ(held.scale, 0.5f);
    EXPECT_EQ(held.priority, 3137);
    EXPECT_EQ(PlyFocusInput(&cancel), PLYIN_CANCEL);
    INPUTSTATE centre = Mouse(400, 100, INPUT_CENTER);
    // Paying follows the same rule with its own answer code: the centre button enlarges, the first
    // right click shrinks and only the second cancels.
    EXPECT_EQ(PlyPayInput(&centre), PLYIN_PAY_ZOOM);
    EXPECT_EQ(PlyPayInput(&cancel), PLYIN_PAY_ZOOM);
    EXPECT_EQ(PlyPayInput(&cancel), PLYIN_CANCEL);
    BlSetHoldCard(0, -1);
}

TEST_F(PlyTurnTest, TheDustBoxAcceptsAClickAnywhereInItsSidewaysRectangle)
{
    const DECKPOS dust = DeckGetAreaPos(0, BL_AREA_DUST);
    // The rectangle is 100 wide and 70 high with its far edges left out: offsets 99 and 69 still
    // hit, 100 and 70 miss.
    const struct {
        int x, y;
        int answer;
    } cases[] = {
        {dust.x, dust.y, 0}, {dust.x + 99, dust.y + 69, 0}, {dust.x + 99, dust.y, 0},
        {dust.x + 100, dust.y + 10, PLYIN_NONE}, {dust.x + 10, dust.y + 70, PLYIN_NONE}, {dust.x - 1, dust.y + 10, PLYIN_NONE},
    };
    for (const auto& c : cases) {
        INPUTSTATE in = Mouse(c.x, c.y, INPUT_LCLICK);
        EXPECT_EQ(PlyDustTargetInput(&in), c.answer) << c.x << ", " << c.y;
    }
    INPUTSTATE keyed = Keys(INPUT_LCLICK);
    EXPECT_EQ(PlyDustTargetInput(&keyed), 0) << "in key mode the cursor itself is chosen";
}

TEST_F(PlyTurnTest, MenusOpenAtThePointerInsideTheScreenAndTheGuardQuestionAtItsPlace)
{
    // The left edge may be at most 800 - (w + 4) and the top at most 536 - h. A width of 284 gives
    // 512 and one of 324 gives 472; heights of 104 and 64 give 432 and 472. A menu that fits stays
    // at the pointer.
    const struct {
        int x, y, w, h;
        int left, top;
    } cases[] = {
        {700, 500, 284, 104, 512, 432},  // the built frame is 288 wide: its right border ends at 800
        {10, 10, 284, 104, 10, 10},
        {790, 20, 324, 64, 472, 20},
        {300, 530, 184, 64, 300, 472},
    };
    for (const auto& c : cases) {
        int left = -1, top = -1;
        PlyMenuPlace(c.x, c.y, c.w, c.h, &left, &top);
        EXPECT_EQ(left, c.left) << c.x << ", " << c.y;
        EXPECT_EQ(top, c.top) << c.x << ", " << c.y;
    }
    // The same point as the first case, now with a real window, to confirm that the computed place
    // matches the frame actually built.
    INPUTSTATE at = Mouse(700, 500);
    PlyOpenMainMenu(&at);
    ASSERT_NE(g_FormList, nullptr);
    EXPECT_EQ(g_FormList->outer.right, 800);
    EXPECT_EQ(g_FormList->outer.bottom, 536);
    EXPECT_EQ(g_FormList->nItems, 4);
    FormDestroy(g_FormList);
    // The guard question takes no pointer position, so its place is the same wherever the mouse
    // is.
    PlyOpenGuardMenu();
    ASSERT_NE(g_FormList, nullptr);
    EXPECT_EQ(g_FormList->outer.left, 383);
    EXPECT_EQ(g_FormList->outer.top, 402);
    EXPECT_EQ(g_FormList->wOwner, VSMODE_TASK_ID);
}

TEST_F(PlyTurnTest, TheMainMenuGreysWhatCannotBeDoneNow)
{
    // The rows ask in turn for a character that can be set, a playable break card and a rule stack
    // holding power; the last row is open in all three cases. Cards 2 and 3 share a name, so the
    // third hand has nothing to set.
    const struct {
        const char* side;
        std::vector<COLORREF> rows;
    } cases[] = {
        {"hand: 7; rule: 8", {kWhite, kGrey, kGrey, kWhite}},
        {"hand: 4; rule: 8+9", {kGrey, kWhite, kWhite, kWhite}},
        {"hand: 3; infl0: 2; rule: 8", {kGrey, kGrey, kGrey, kWhite}},  // the name is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        BuildSide(0, c.side);
        INPUTSTATE at = Mouse(300, 200);
        PlyOpenMainMenu(&at);
        EXPECT_EQ(RowColours(), c.rows);
        EXPECT_EQ(DescribeSide(0, true), c.side) << "the queries leave no marks";
        FormDestroy(g_FormList);
    }
}

TEST_F(PlyTurnTest, TheHandStripTestComesBeforeTheDeckPileSoThePanelsLowestRowsOpenTheHand)
{
    // The point 50, 565 lies on both the hand strip and the deck pile. The strip wins while there
    // is a hand; with an empty hand the click falls through to the pile and begins the power
    // phase.
    const struct {
        const char* side;
        int x, y;
        int next;
    } cases[] = {
        {"deck: 7; hand: 1", 50, 565, PLYPROG_MAIN_HAND},
        {"deck: 7; hand: 1", 50, 500, PLYPROG_POW},
        {"deck: 7", 50, 565, PLYPROG_POW},
        {"deck: 7; hand: 1", 400, 590, PLYPROG_MAIN_HAND},
        {"deck: 7; hand: 1", 400, 300, 1205},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " at " + std::to_string(c.y));
        BuildSide(0, c.side);
        Go(PLYPROG_MAIN_IDLE);
        stepper->Step(2);
        stepper->Click(c.x, c.y);
        // A click takes some frames of its own, so the turn may already be a step or two past the
        // first one of the expected phase.
        EXPECT_EQ(Step() == c.next || (c.next == PLYPROG_MAIN_HAND && Step() > 1280 && Step() < 1283) ||
                      (c.next == PLYPROG_POW && Step() > 1300 && Step() < 1304),
                  true)
            << Step();
        // Parks the turn and lets the board settle before the next case lays out its side.
        Go(2999);
        stepper->Step(30);
    }
}

TEST_F(PlyTurnTest, ViewingAStackShowsItsCardsOneAfterTheOtherAndGivesTheTopBack)
{
    BuildSide(0, "deck: 7; infl0: 1 | 7 | 8; rule: 9");
    ShowFaces(0);
    CardStack* top = BlGetInflTop(0, 3);
    CTexture* const own = top->pTop->sprite.pTexture;
    CTexture* const third = top->pNext->pNext->pTop->sprite.pTexture;
    // The checks below tell the cards apart by texture alone, so the two must differ for them to
    // mean anything.
    ASSERT_NE(own, third);
    Go(PLYPROG_MAIN_IDLE);
    stepper->Step(2);
    ClickCard(top->pTop);
    ASSERT_EQ(g_pFocusRule, top);
    EXPECT_EQ(PlyBrowse.size, 3);
    PlayerDeck* human = BlGetDeck(0);
    // The buttons have three states: 0 while no view is open, 1 when usable and 2 when there is
    // nothing further that way. The view starts at the top, so only forward is usable.
    EXPECT_EQ(human->nBrowseState[0], 2);
    EXPECT_EQ(human->nBrowseState[1], 1);
    EXPECT_EQ(human->hold.sprite.pTexture, own) << "the preview shows the top card";
    const SPRITEDRAW& forward = human->browse[1];
    for (int k = 0; k < 2; ++k) stepper->Click(forward.x + 12, forward.y + 12);
    EXPECT_EQ(PlyBrowse.index, 2);
    EXPECT_EQ(human->nBrowseState[1], 2) << "the last stack: forward inactive";
    EXPECT_EQ(human->nBrowseState[0], 1);
    // Paging does not reorder the ring: the top card's sprite just borrows the texture of the
    // stack being viewed, and closing the view gives its own back.
    EXPECT_EQ(top->pTop->sprite.pTexture, third) << "the area shows the third stack's card";
    EXPECT_EQ(human->hold.sprite.pTexture, third);
    stepper->Click(forward.x + 12, forward.y + 12);
    EXPECT_EQ(PlyBrowse.index, 2);
    stepper->RightClick(400, 150);
    EXPECT_EQ(g_pFocusRule, nullptr);
    EXPECT_EQ(top->pTop->sprite.pTexture, own);
    EXPECT_EQ(human->nBrowseState[0], 0);
    EXPECT_EQ(Step(), 1205) << "a right click with a view open only closes it";
    stepper->RightClick(400, 150);
    EXPECT_EQ(Step(), PLYPROG_MAIN_MENU);

    // A rule stack has no ring: both buttons inactive, the page keys do nothing.
    Go(PLYPROG_MAIN_IDLE);
    while (g_FormList) FormDestroy(g_FormList);
    stepper->Step(2);
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_EQ(g_pFocusRule, BlGetRuleStack(0, 0));
    EXPECT_EQ(human->nBrowseState[0], 2);
    EXPECT_EQ(human->nBrowseState[1], 2);
    stepper->PressKey(PLATKEY_RIGHT);
    EXPECT_EQ(PlyBrowse.index, 0);
    EXPECT_EQ(g_pFocusRule, BlGetRuleStack(0, 0));
}

TEST_F(PlyTurnTest, ASecondClickOnAViewedOwnStackWithPowerAttacksAtOnce)
{
    BuildSide(0, "deck: 7; rule: 1+7 | 8");
    ShowFaces(0);
    Go(PLYPROG_MAIN_IDLE);
    stepper->Step(2);
    // Both clicks go to the stack without power. The first opens the view and the second must not
    // start an attack, since there would be nothing to pay with.
    ClickCard(BlGetRuleStack(0, 1)->pTop);
    ClickCard(BlGetRuleStack(0, 1)->pTop);
    EXPECT_EQ(Step(), 1205) << "a stack without power is only viewed";
    stepper->RightClick(400, 150);
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    EXPECT_EQ(Step(), 1205);
    EXPECT_EQ(g_pFocusRule, BlGetRuleStack(0, 0));
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(Until(PLYPROG_ATK_MENU, 10), 0);
    EXPECT_EQ(g_pFocusRule, nullptr);
    // Closing the view leaves the focus on the stack, and that index is how the attack knows its
    // attacker.
    EXPECT_EQ(g_nPowerIndex, 0);
    ClickRow(0);
    ASSERT_GE(Until(1272, 300), 0);
    // The power card is paid once the target is chosen in the menu, before the battle has a
    // result.
    EXPECT_EQ(DescribeSide(0), "deck: 7; dust: 7; rule: 1 | 8") << "the attacker paid one power card";
}

TEST_F(PlyTurnTest, TheBreakTargetViewPagesMarkedAreasButPicksOnlyASelectableCard)
{
    // Card 4 breaks characters of the first icon: 15 has none, so the top of the ring is no target.
    BuildSide(0, "deck: 7; hand: 4; infl0: 15 | 7 | 17");
    ShowFaces(0);
    BlSetHoldCard(0, 0);
    // Bars the cards the held one cannot break, which is what the dimmed look and the refused pick
    // below rest on.
    PlyBreakMarkTargets(-1, 1.0f);
    PlyFocusRestart();
    CardStack* top = BlGetInflTop(0, 3);
    int x = 0, y = 0;
    Centre(top->pTop, &x, &y);
    // The same click is sent three times: it opens the ring, is refused while card 15 is shown,
    // and picks once card 7 is.
    INPUTSTATE open = Mouse(x, y, INPUT_LCLICK);
    EXPECT_EQ(PlyBrkTargetInput(&open), PLYIN_NONE);
    ASSERT_EQ(g_pFocusRule, top) << "a marked area still opens";
    EXPECT_FLOAT_EQ(top->pTop->sprite.alpha, 0.75f);
    EXPECT_EQ(PlyBrkTargetInput(&open), PLYIN_NONE) << "the shown card is marked: no pick";
    const SPRITEDRAW& forward = BlGetDeck(0)->browse[1];
    INPUTSTATE page = Mouse(forward.x + 5, forward.y + 5, INPUT_LCLICK);
    PlyBrkTargetInput(&page);
    EXPECT_FLOAT_EQ(top->pTop->sprite.alpha, 1.0f) << "card 7 is a target";
    // An answer of 0 means a target was picked; the view closes and the focus names the area for
    // the steps that follow.
    EXPECT_EQ(PlyBrkTargetInput(&open), 0);
    EXPECT_EQ(g_pFocusRule, nullptr);
    EXPECT_EQ(Focus(), "0 area 3");
    EXPECT_EQ(DescribeSide(0), "deck: 7; hand: 4; infl0: 7 | 15 | 17") << "the picked stack came to the top";
    BlSetHoldCard(0, -1);
}

// ---------------------------------------------------------------------------
// Main phase
// ---------------------------------------------------------------------------

TEST_F(PlyTurnTest, TheMainPhaseLetsTheCpuPlanItsGuardsBeforeItsLamp)
{
    BuildSide(0, "deck: 7; hand: 1");
    Go(PLYPROG_MAIN);
    ASSERT_GE(Until(1205, 200), 0);
    // The list holds exactly one entry, so entering the main phase plans once and not again while
    // the turn idles.
    EXPECT_EQ(g_Planned, (std::vector<std::string>{"プレイヤーのメインフェイズ開始"}));
    EXPECT_TRUE(GuideIs(4));
}

TEST_F(PlyTurnTest, ANamedCharacterWhoseNameIsOnAFieldIsHeldButOnlyACancelLeadsOn)
{
    // Cards 2 and 3 share a name, and the CPU's rule area already shows it, so card 2 may be
    // looked at but not set.
    BuildSide(0, "deck: 7; hand: 2 7");
    BuildSide(1, "deck: 7; rule: 3");
    ASSERT_TRUE(FromHandStrip(1228));
    EXPECT_TRUE(GuideIs(24));
    const DECKPOS area = DeckGetAreaPos(0, BL_AREA_INFL + 1);
    // The click goes to an influence area, where a character could otherwise be set, and must
    // change nothing.
    stepper->Click(area.x + 35, area.y + 50);
    stepper->Step(5);
    EXPECT_EQ(Step(), 1228);
    stepper->RightClick(300, 175);
    ASSERT_GE(Until(1205, 30), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7; hand: 2 7");
    EXPECT_EQ(BlGetHoldCard(0), nullptr);
}

TEST_F(PlyTurnTest, AnUnnamedCharacterIsSetIntoTheAreaOfItsFaction)
{
    BuildSide(0, "deck: 7; hand: 13 7");
    BuildSide(1, "deck: 7");
    MainMenu(0);
    ASSERT_GE(Until(1222, 60), 0);
    EXPECT_TRUE(GuideIs(5));
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1225, 60), 0);
    // The key stands for the card cursor, wherever the pointer is.
    stepper->Input().keys[PLATKEY_DOWN] = true;
    // One frame with the key down is enough to enter key mode, where the decide key takes the
    // cursor's place and the pointer no longer matters.
    stepper->Step();
    stepper->Input().keys[PLATKEY_DOWN] = false;
    stepper->PressKey(PLATKEY_SPACE);
    ASSERT_GE(Until(1205, 120), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7; hand: 7; infl1: 13");
    EXPECT_TRUE(SideIsConsistent(0));
}

TEST_F(PlyTurnTest, ABreakCardOfCostTwoCannotBeCancelledOncePaidAndThenBreaksItsTarget)
{
    // The stack holds two power cards, exactly the cost of card 32, so both payments can come from
    // it.
    BuildSide(0, "deck: 7; hand: 32; rule: 1+7+8");
    BuildSide(1, "deck: 7; rule: 9");
    MainMenu(1);
    ASSERT_GE(Until(1242, 60), 0);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1246, 60), 0);
    EXPECT_TRUE(GuideIs(9));
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(Until(1246, 60), 0);
    // From the first payment on, the step looks the same as before but a right click no longer
    // leads out, because a card has already been spent.
    EXPECT_EQ(PlyPayCount, 1);
    stepper->RightClick(300, 175);
    stepper->Step(3);
    EXPECT_EQ(Step(), 1246) << "a cancel after the first payment is ignored";
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(Until(1250, 60), 0);
    EXPECT_TRUE(GuideIs(10));
    stepper->RightClick(300, 175);
    stepper->Step(3);
    EXPECT_EQ(Step(), 1250) << "nor at the target";
    ClickCard(BlGetRuleStack(1, 0)->pTop);
    ASSERT_GE(Until(1205, 300), 0);
    // Payment takes the last power card first, 8 and then 7. The break card stays as a stack of
    // its own in the player's rule area, while its target went to the owner's dust box.
    EXPECT_EQ(DescribeSide(0), "deck: 7; dust: 8 7; rule: 1 | 32");
    EXPECT_EQ(DescribeSide(1), "deck: 7; dust: 9");
    EXPECT_EQ(g_Planned.back(), "プレイヤーのブレイク");
}

TEST_F(PlyTurnTest, ABrokenCharacterOfTheOwnInfluenceAreaMovesToTheRuleArea)
{
    BuildSide(0, "deck: 7; hand: 4; infl0: 1");
    BuildSide(1, "deck: 7");
    ASSERT_TRUE(FromHandStrip(1250));
    CardStack* area = BlGetInflTop(0, BL_AREA_INFL);
    ClickCard(area->pTop);
    ASSERT_EQ(g_pFocusRule, area) << "an influence area opens its ring first";
    // The second click on the same spot picks the card now shown in the open ring.
    ClickCard(area->pTop);
    ASSERT_GE(Until(1205, 300), 0);
    // The break card and the character it took form one stack, written 4/1, and the influence area
    // is left empty.
    EXPECT_EQ(DescribeSide(0), "deck: 7; rule: 4/1");
    EXPECT_TRUE(SideIsConsistent(0));
    EXPECT_EQ(g_Planned, (std::vector<std::string>{"プレイヤーのブレイク"})) << "planned once the stack has moved";
}

TEST_F(PlyTurnTest, AnUnplayableBreakFromTheHandStripIsHeldWithEveryFieldCardMarked)
{
    BuildSide(0, "deck: 7; hand: 16; rule: 1+7");
    BuildSide(1, "deck: 7; rule: 9");
    ASSERT_TRUE(FromHandStrip(1250));
    EXPECT_TRUE(GuideIs(18));
    EXPECT_EQ(DescribeSide(0, true), "deck: 7; hand: 16; rule: 1*+7") << "held, still in the hand";
    EXPECT_EQ(DescribeSide(1, true), "deck: 7; rule: 9*");
    // Marked cards take no click, so the step stays until the cancel, which also removes the marks
    // from the field.
    ClickCard(BlGetRuleStack(1, 0)->pTop);
    stepper->Step(3);
    EXPECT_EQ(Step(), 1250);
    stepper->RightClick(300, 175);
    ASSERT_GE(Until(1205, 30), 0);
    EXPECT_EQ(DescribeSide(0, true), "deck: 7; hand: 16; rule: 1+7");
}

TEST_F(PlyTurnTest, CancellingTheAttackTargetCostsNothingAndAttackingTheOpponentOnePowerCard)
{
    BuildSide(0, "deck: 7; rule: 31+7+8");
    BuildSide(1, "deck: 7 8 9");
    MainMenu(2);
    ASSERT_GE(Until(1261, 60), 0);
    EXPECT_TRUE(GuideIs(11));
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(Until(PLYPROG_ATK_MENU, 10), 0);
    EXPECT_EQ(RowColours(), (std::vector<COLORREF>{kWhite, kGrey})) << "no own influence area to target";
    // The attacker is chosen but no target yet, so nothing has been paid and the stack keeps both
    // power cards.
    stepper->RightClick(300, 175);
    ASSERT_GE(Until(1205, 10), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7; rule: 31+7+8");
    MainMenu(2);
    ASSERT_GE(Until(1261, 60), 0);
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(Until(PLYPROG_ATK_MENU, 10), 0);
    // Choosing the opponent is the point of payment: power card 8 goes to the dust box before the
    // battle begins.
    ClickRow(0);
    ASSERT_GE(Until(1272, 300), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7; dust: 8; rule: 31+7");
    ASSERT_TRUE(ClickThroughBattle());
    ASSERT_GE(Until(1205, 60), 0);
    // The CPU's side never guards here, so the attack goes through and the deck drops from 3 to 2.
    EXPECT_EQ(BlGetDeck(1)->deck.nCount, 2) << "one card flipped";
    EXPECT_EQ(g_Planned.back(), "プレイヤーによる攻撃終了");
}

TEST_F(PlyTurnTest, ABreakThatFillsTheCpusDamageZoneWinsTheMatch)
{
    // Nine cards are one short of the ten that decide the match, so the broken card itself has to
    // be the last.
    const char* damage = "damage: 2 2 2 2 2 2 2 2 2";
    const struct {
        const char* cpu;
        int x, y;
    } cases[] = {
        {"rule: 3", 574 + 35, 60 + 50},
        // A destroyed influence stack sends its named card to the damage zone as well.
        {"infl0: 3", 574 + 35, 196 + 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        BuildSide(0, "deck: 7; hand: 5");
        BuildSide(1, std::string("deck: 7; ") + damage + "; " + c.cpu);
        ASSERT_TRUE(FromHandStrip(1250));
        stepper->Click(c.x, c.y);
        // A rule stack is picked by the first click, while an influence area only opens its ring
        // and leaves the step at 1250, so it needs a second.
        if (Step() == 1250) stepper->Click(c.x, c.y);
        ASSERT_GE(Until(PLYPROG_WIN, 300), 0);
        EXPECT_EQ(BlGetDamageCount(1), 10);
        // Parked so that the won match's step does not run on into the next case.
        Go(2999);
        stepper->Step(20);
    }
}
}  // namespace
