// The CPU's turn on the real action queue, board task and battle: the driver
// from a given step on a built board, the phase bodies on their sync thread,
// and the human declining every guard.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "boardAction.h"
#include "boardState.h"
#include "board_fixture.h"
#include "cpuBlThink.h"
#include "cpu_fixture.h"
#include "log.h"
#include "syncThread.h"
#include "taskList.h"

namespace {

// The battle task of these tests: it hands the CPU's steps to the turn
// driver, lets the CPU answer its own questions and declines the human's.
int DriverExec(TASKDESC* task)
{
    // Steps from 2000 up go to the turn driver. Below that the task does nothing, so a step the
    // driver leaves behind, such as 900, 910 or 1000, stays put for the test to read.
    if (task->progno >= 2000) CpuBlTurnProc(task);
    return 0;
}

// The codes in the order they arrive. They sit outside the fixture because the task's message
// callback is a plain function with no test object to write to; SetUp empties the list.
std::vector<int> g_Questions;

int DriverMessage(TASKDESC* task, int32_t code, void* object, int32_t argument)
{
    // Recorded before anyone answers, so the list holds the CPU's questions as well as the
    // human's.
    g_Questions.push_back(code);
    // A non-zero return means the CPU has dealt with the question. What is left over is answered
    // for the human when it is a guard question and ignored otherwise.
    if (CpuBlGuardQueryCB(task, code, static_cast<ActBattleBlock*>(object), argument, nullptr)) return 0;
    if (code == VSMSG_PLY_GUARD) static_cast<ActBattleBlock*>(object)->nAnswer = ACT_ANSWER_NO_GUARD;
    return 0;
}

class CpuTurnTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // Released before it is set up again, so a test starts with its own set of free thread
        // slots whatever ran before it.
        SyncThRelease();
        ASSERT_EQ(SyncThInit(), 1);
        StartBoard();
        CpuTestSpParam();
        CpuBlClearGuardList();
        g_Questions.clear();
    }
    void TearDown() override
    {
        // Some threads are still suspended here, such as the endless ones that fill the slots in
        // one of the tests; they would not end by themselves. They go before the board does.
        SyncThRelease();
        // The weight table is global, and a test that loads a percentage of its own would
        // otherwise pass it on to the next one.
        g_CpuBlData.CpuBlWeightTable.Clear();
        BoardFixture::TearDown();
    }
    // 101 a 3/3 attacker; 102 a plain 1/1 character; 103 a 1/1 character of
    // mental power 1; 104 a plain break card; 105 a named 1/1 character; 106 a
    // 3/3 break card of its name; 107 an aggressive 1/1 character.
    std::vector<TestCard> Cards() const override
    {
        TestCard named = CpuChara(105, 1, 1, 1, 1);
        // Cards 105 and 106 share name id 40, which ties the break card to the character it is
        // played on.
        named.nameId = 40;
        TestCard breaker = CpuBreak(106, 0, 3, 3);
        breaker.nameId = 40;
        TestCard aggressive = CpuChara(107, 0, 1, 1, 1);
        aggressive.flags = CARD_FLAG_AGGRESSIVE;
        return {CpuChara(101, 0, 1, 3, 3), CpuChara(102, 1, 1, 1, 1), CpuChara(103, 0, 1, 1, 1), CpuBreak(104, 2, 0, 0),
                named, breaker, aggressive};
    }
    // Frames, clicking now and then for the guide lines that wait for the player.
    int RunClicking(const std::function<bool()>& done, int limit = 3000)
    {
        // The count goes up by two for each click. The result is frames + 1, so a condition that
        // holds at once gives 1 and callers can test for more than 0; running out of frames gives
        // -1.
        for (int frames = 0; frames < limit; frames += 2) {
            if (done()) return frames + 1;
            stepper->Click(400, 300);
        }
        return -1;
    }
    // Puts up the battle task under the id the game's code looks for, and sets its step once it
    // exists. The pointer returned leads into the task's own node, so a test sees the driver's
    // step changes as they happen.
    TASKDESC* StartTurnAt(int step)
    {
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "VsMode");
        desc.id = VSMODE_TASK_ID;
        desc.priority = 20;
        desc.exec = DriverExec;
        desc.message = DriverMessage;
        TASKNODE* const node = TaskCreate(&desc);
        node->desc.progno = uint16_t(step);
        return &node->desc;
    }
    // Frames until the turn has left the CPU's steps.
    int RunTurn(TASKDESC* task, int limit = 3000)
    {
        return stepper->StepUntil([task] { return task->progno < 2000; }, limit);
    }
    static std::string Cards(const char* no, int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i) text += std::string(" ") + no;
        return text;
    }
};

// Three cards are due and the deck holds two, so the turn goes to step 900 with both cards still
// in the deck.
TEST_F(CpuTurnTest, ADeckShorterThanTheDrawEndsTheMatchBeforeAnyCardMoves)
{
    BuildSide(1, "deck: 102 102");
    BlGetDeck(1)->nDrawCount = 3;
    TASKDESC* const task = StartTurnAt(2000);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 900);
    EXPECT_EQ(BlGetDeck(1)->deck.nCount, 2);
}

TEST_F(CpuTurnTest, DrawPhaseDrawsTheDrawCountThenGoesOn)
{
    BuildSide(1, "deck:" + Cards("102", 6) + "; hand: 102");
    BlGetDeck(1)->nDrawCount = 2;
    TASKDESC* const task = StartTurnAt(2000);
    // Stops as soon as the step leaves the draw phase: the hand has gone from 1 to 3 and the deck
    // from 6 to 4, before later phases can move a card.
    ASSERT_GT(stepper->StepUntil([task] { return task->progno >= 2100; }, 600), 0);
    EXPECT_EQ(BlGetDeck(1)->nMyCardCount, 3);
    EXPECT_EQ(BlGetDeck(1)->deck.nCount, 4);
    EXPECT_TRUE(SideIsConsistent(1));
}

// The human stands at 9 damage and declines to guard; the attack of 3 brings it to 12, past the
// limit of 10, and the step becomes 910.
TEST_F(CpuTurnTest, AnAttackThatEndsTheMatchLeavesItsResultStep)
{
    CpuTestSpParam({101});
    BuildSide(0, "deck:" + Cards("104", 5) + "; damage:" + Cards("104", 9));
    BuildSide(1, "rule: 101+102; deck:" + Cards("102", 5));
    TASKDESC* const task = StartTurnAt(2200);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 910);
    stepper->Step(30);
    EXPECT_EQ(task->progno, 910) << "nothing moves the result step";
    EXPECT_EQ(BlGetDamageCount(0), 12) << DescribeSide(0);
    EXPECT_EQ(BlGetRulePowerCount(1, 0), 0) << "the attack paid its power card";
    EXPECT_EQ(CpuBlIsPhaseEnd(), 1);
}

// Character 103 needs one power card. One 102 from the hand fills it, it moves to the rule area
// with that card under it, and two of the three hand cards remain.
TEST_F(CpuTurnTest, PowerPhaseFillsAndMovesAFullInfluenceCharacter)
{
    BuildSide(1, "infl0: 103; hand: 102 102 102; deck:" + Cards("102", 8));
    TASKDESC* const task = StartTurnAt(2300);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 1000);
    EXPECT_EQ(DescribeSide(1), "deck:" + Cards("102", 8) + "; hand: 102 102; rule: 103+102");
    EXPECT_TRUE(SideIsConsistent(1));
}

// Ten cards in hand and a limit of seven: three go to the discard pile.
TEST_F(CpuTurnTest, DiscardsOneAtATimeDownToTheLimit)
{
    BuildSide(1, "hand: 103 102 102 102 102 102 102 102 102 104; deck:" + Cards("102", 3));
    TASKDESC* const task = StartTurnAt(2400);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 1000);
    EXPECT_EQ(BlGetDeck(1)->nMyCardCount, 7);
    EXPECT_EQ(BlGetDeck(1)->dust.nCount, 3);
    EXPECT_TRUE(SideIsConsistent(1));
}

TEST_F(CpuTurnTest, APhaseWhoseThreadCannotStartIsSkipped)
{
    // Takes up the thread slots with bodies that suspend for ever, so that the phases have none
    // left to start on.
    for (int i = 0; i < kSyncThSlots; ++i)
        ASSERT_GE(SyncThCreate(NullProc, NullProc, [](int) {
            for (;;) SyncThSuspend();
        }, "busy"), 0);
    BuildSide(1, "hand: 103; deck:" + Cards("102", 3));
    TASKDESC* const task = StartTurnAt(2200);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 1000);
    EXPECT_EQ(DescribeSide(1), "deck:" + Cards("102", 3) + "; hand: 103") << "neither phase ran";
}

// The break adds one damage to the human's 9, which makes 10 and ends the match inside the main
// phase. The phase must still report that it has ended.
TEST_F(CpuTurnTest, ABreakThatFillsTheHumansDamageZoneEndsTheMatch)
{
    CpuTestSpParam({106});
    BuildSide(0, "rule: 105; deck:" + Cards("104", 3) + "; damage:" + Cards("104", 9));
    BuildSide(1, "hand: 106; deck:" + Cards("102", 5));
    TASKDESC* const task = StartTurnAt(2200);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 910);
    EXPECT_EQ(BlGetDamageCount(0), 10);
    EXPECT_EQ(DescribeSide(1), "deck:" + Cards("102", 5) + "; rule: 106") << "the break card took the rule area";
    EXPECT_EQ(CpuBlIsPhaseEnd(), 1);
}

// Both attackers have attack 1, so two unguarded attacks give 2 damage. The run clicks because
// guide lines wait for the player.
TEST_F(CpuTurnTest, AggressiveInfluenceCharactersAttackTheCpuInAreaOrder)
{
    BuildSide(1, "infl0: 107; infl2: 107; deck:" + Cards("104", 6));
    TASKDESC* const task = StartTurnAt(2100);
    ASSERT_GT(RunClicking([task] { return task->progno >= 2200; }), 0);
    EXPECT_EQ(g_Questions, (std::vector<int>{VSMSG_CPU_GUARD, VSMSG_CPU_GUARD})) << "nobody can guard";
    EXPECT_EQ(BlGetDamageCount(1), 2);
}

TEST_F(CpuTurnTest, StalemateAttackWithTheAceThatCannotWin)
{
    CpuTestSpParam({101});
    BuildSide(0, "rule: 101+102; deck:" + Cards("104", 5));
    BuildSide(1, "rule: 101+102; deck:" + Cards("102", 5));
    TASKDESC* const task = StartTurnAt(2200);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 1000);
    EXPECT_EQ(BlGetDamageCount(0), 3) << "one unguarded attack of 3";
    EXPECT_EQ(BlGetRulePowerCount(1, 0), 0);
}

TEST_F(CpuTurnTest, RuleFourteenReversedNeitherAttacksNorSets)
{
    static const char kWeights[] = "CPUMAIN_MAIN_RANDOM_BEFORE_ATKSQ,0\r\n";
    // The length leaves out the string's closing zero byte, which is not part of the table's text.
    // The weight of 0 percent is what makes the rule's outcome certain.
    ASSERT_EQ(g_CpuBlData.CpuBlWeightTable.LoadFromMem(kWeights, int(sizeof kWeights - 1), 1), 1);
    CpuTestSpParam({101});
    BuildSide(0, "deck:" + Cards("104", 5));
    BuildSide(1, "rule: 101+102; hand: 103 102 102; deck:" + Cards("102", 5));
    TASKDESC* const task = StartTurnAt(2200);
    // Stops at step 2300, before the power phase could put a hand card down and blur what the main
    // phase did.
    ASSERT_GT(stepper->StepUntil([task] { return task->progno >= 2300; }, 600), 0);
    EXPECT_EQ(BlGetDamageCount(0), 0);
    EXPECT_EQ(DescribeSide(1), "deck:" + Cards("102", 5) + "; hand: 103 102 102; rule: 101+102");
}

TEST_F(CpuTurnTest, AFailingPhaseBodyStillSaysItHasEnded)
{
    // Without a battle task the body cannot carry out any choice.
    BuildSide(1, "hand: 103; deck:" + Cards("102", 3));
    ASSERT_EQ(CpuBlMainPhaseStart(1), 1);
    // Starting the phase does not run its body: that happens in the next frame, hence not ended
    // before the step and ended after it.
    EXPECT_EQ(CpuBlIsPhaseEnd(), 0);
    stepper->Step();
    EXPECT_EQ(CpuBlIsPhaseEnd(), 1);
    EXPECT_EQ(DescribeSide(1), "deck:" + Cards("102", 3) + "; hand: 103");
}

// One card in hand leaves nothing to discard, so the empty deck alone decides, with the same step
// 900 as a draw that cannot be made.
TEST_F(CpuTurnTest, AnEmptyDeckAtTheEndOfTheTurnLoses)
{
    BuildSide(1, "hand: 102");
    TASKDESC* const task = StartTurnAt(2400);
    ASSERT_GT(RunTurn(task), 0);
    EXPECT_EQ(task->progno, 900);
}

}  // namespace
