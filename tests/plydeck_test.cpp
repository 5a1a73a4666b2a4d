// The human's turn on the real board and message-window tasks under the frame
// stepper: a small task in the battle task's place hands its steps to the
// turn and its messages to the turn's callback, as the battle task does.
#include <gtest/gtest.h>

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
    if (task->progno >= PLYPROG_DRAW && task->progno < PLYPROG_CPU) return PlyTurnProc(task);
    return kTaskKeep;
}

int TurnMsg(TASKDESC* task, int32_t code, void* object, int32_t argument)
{
    int32_t answer = 0;
    PlyMsgCB(task, code, object, argument, &answer);
    return answer;
}

class PlyTurnTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        StartBoard();
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "VsMode");
        desc.id = VSMODE_TASK_ID;
        desc.priority = 5;
        desc.exec = TurnExec;
        desc.message = TurnMsg;
        desc.progno = 2999;
        ASSERT_NE(TaskCreate(&desc), nullptr);
        stepper->Step();
        g_Planned.clear();
        g_nResets = 0;
        saved = VsGetCpuProcs();
        VSCPUPROCS procs;
        procs.pfnPlanGuards = RecordPlan;
        procs.pfnReactionInit1Turn = RecordReset;
        VsSetCpuProcs(procs);
        PlyFocusClear();
        g_pFocusRule = nullptr;
    }
    void TearDown() override
    {
        VsSetCpuProcs(saved);
        while (g_FormList) FormDestroy(g_FormList);
        BoardFixture::TearDown();
    }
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
        return cards;
    }
    TASKDESC* Turn() { return &TaskScan(VSMODE_TASK_ID)->desc; }
    int Step() { return Turn()->progno; }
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
        stepper->Click(g_FormList->inner.left + 20, g_FormList->inner.top + 20 * row + 10);
    }
    // Clicks on an empty spot now and then until the battle has a result.
    bool ClickThroughBattle()
    {
        for (int k = 0; k < 60 && GetActBattleResult() == 0; ++k) {
            stepper->Click(400, 20);
            stepper->Step(8);
        }
        return GetActBattleResult() != 0;
    }
    // Each row's colour as the menu window laid it out.
    std::vector<COLORREF> RowColours()
    {
        std::vector<COLORREF> colours;
        for (int i = 0; g_FormList && i < g_FormList->nRuns; ++i)
            if (g_FormList->runs[i].text[0]) colours.push_back(g_FormList->runs[i].color);
        return colours;
    }

    VSCPUPROCS saved;
};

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
        BuildSide(0, "deck: 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 8; hand: 1 1");
        BlGetDeck(0)->nDrawCount = c.draws;
        Go(1004);
        std::vector<int> queued;
        int lastLanded = -1, closed = -1;
        int before = nCallAddAction;
        for (int f = 0; f < 200 && Step() != PLYPROG_INFL; ++f) {
            const int step = Step();
            stepper->Step();
            for (; before < nCallAddAction; ++before)
                if (step == 1005) queued.push_back(f);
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
    EXPECT_EQ(g_nResets, 1);
    ASSERT_GE(Until(PLYPROG_INFL, 300), 0);
    EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 2);
}

TEST_F(PlyTurnTest, TwoAggressiveTopsAttackTheirOwnPlayerInAreaOrderBeforeTheMainPhase)
{
    // Raider (faction 1) in area 4, card 14 (faction 3) in area 6; neither has attack, so no damage.
    BuildSide(0, "deck: 7 8 9; infl3: 14; infl1: 30");
    Go(PLYPROG_INFL);
    std::vector<int> attackers;
    for (int k = 0; k < 2; ++k) {
        ASSERT_GE(Until(PLYPROG_GUARD_MENU, 400), 0);
        attackers.push_back(PlyGuardSave.block->pAttacker->pCard->cardNo);
        EXPECT_EQ(PlyGuardSave.step, 1106) << "the question borrows the step of the influence phase";
        ClickRow(1);
    }
    ASSERT_GE(Until(PLYPROG_MAIN, 400), 0);
    EXPECT_EQ(attackers, (std::vector<int>{30, 14}));
}

TEST_F(PlyTurnTest, TheGuardQuestionCannotBeDismissedGreysGuardWithoutAGuardAndGivesTheCpusStepBack)
{
    BuildSide(0, "deck: 7 8 9");
    BuildSide(1, "deck: 7 8 9; rule: 31+7");
    Go(2201);
    SetActBattle(1, BL_AREA_RULE, 0, 0, BL_AREA_RULE, 0);
    ASSERT_GE(Until(PLYPROG_GUARD_MENU, 300), 0);
    EXPECT_EQ(PlyMenuFlags.guard[0], 0);
    EXPECT_EQ(RowColours(), (std::vector<COLORREF>{kGrey, kWhite})) << "ガードする greyed";
    stepper->RightClick(450, 300);
    EXPECT_EQ(Step(), PLYPROG_GUARD_MENU) << "not dismissed";
    ASSERT_NE(g_FormList, nullptr);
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
    BuildSide(0, "deck: 7 8 9; rule: 31+7 | 1");
    BuildSide(1, "deck: 7 8 9; rule: 31+7");
    Go(2201);
    SetActBattle(1, BL_AREA_RULE, 0, 0, BL_AREA_RULE, 0);
    ASSERT_GE(Until(PLYPROG_GUARD_MENU, 300), 0);
    EXPECT_EQ(RowColours(), (std::vector<COLORREF>{kWhite, kWhite}));
    ClickRow(0);
    ASSERT_GE(Until(1621, 300), 0);
    EXPECT_EQ(DescribeSide(0, true), "deck: 7 8 9; rule: 31+7 | 1*") << "only a stack holding power may guard";
    stepper->RightClick(450, 300);
    ASSERT_GE(Until(PLYPROG_GUARD_MENU, 300), 0) << "cancelled: the battle asks again";
    ClickRow(0);
    ASSERT_GE(Until(1621, 300), 0);
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(stepper->StepUntil([&] { return Step() == 2201; }, 300), 0);
    ASSERT_NE(PlyGuardSave.block, nullptr);
    ASSERT_TRUE(ClickThroughBattle());
    EXPECT_EQ(DescribeSide(0, true), "deck: 7 8 9; dust: 7 31; rule: 1") << "both 1-1 characters fell";
}

TEST_F(PlyTurnTest, MenuAnswersByStepRowAndEnableFlag)
{
    PlyMenuFlags = {{1, 0, 1, 1}, {0, 1}, {1, 0}, {0, 1}};
    ActBattleBlock block{};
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
        int32_t answer = -7;
        EXPECT_EQ(PlyMsgCB(&task, c.code, reinterpret_cast<void*>(c.row), 0, &answer), c.handled);
        if (c.handled) EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(task.progno, c.next);
    }
    const struct {
        int code, from, to;
    } questions[] = {{VSMSG_PLY_GUARD, 2201, 1600}, {VSMSG_PLY_GUARDSEL, 1272, 1620}, {VSMSG_PLY_GUARD, 1106, 1600}};
    for (const auto& q : questions) {
        TASKDESC task{};
        task.progno = uint16_t(q.from);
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
    Go(PLYPROG_POW_END);
    ASSERT_GE(Until(PLYPROG_DISCARD, 300), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7 8 9; infl0: 1+7; rule: 7 | 8 | 9 | 7 | 8 | 30+8 | 14+9");
    EXPECT_TRUE(SideIsConsistent(0));
}

TEST_F(PlyTurnTest, DiscardingFromNineAsksTwiceAndACancelledDustBoxReturnsTheCard)
{
    BuildSide(0, "deck: 7; hand: 1 2 3 4 5 6 7 8 9");
    Go(1404);
    ASSERT_GE(Until(1407, 200), 0);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1410, 200), 0);
    stepper->RightClick(400, 100);
    ASSERT_GE(Until(1407, 200), 0) << "asked again";
    EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 9);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1410, 200), 0);
    stepper->Click(745, 545);
    ASSERT_GE(Until(1407, 200), 0);
    ClickCard(BlGetDeck(0)->pHand[3]);
    ASSERT_GE(Until(1410, 200), 0);
    stepper->Click(700, 515);
    ASSERT_GE(Until(1501, 200), 0);
    EXPECT_EQ(DescribeSide(0), "deck: 7; hand: 2 3 4 6 7 8 9; dust: 1 5");
    EXPECT_TRUE(SideIsConsistent(0));
}

TEST_F(PlyTurnTest, TheTurnEndsOnAnEmptyDeckAsALossElseHandsOverWithNewDrawCounts)
{
    BuildSide(0, "hand: 1");
    Go(PLYPROG_END);
    stepper->Step();
    EXPECT_EQ(Step(), PLYPROG_LOSE);

    BuildSide(0, "deck: 7; rule: 13");
    Go(PLYPROG_END);
    ASSERT_GE(Until(PLYPROG_CPU, 200), 0);
    EXPECT_EQ(BlGetDrawCount(0), 3);
}

}  // namespace
