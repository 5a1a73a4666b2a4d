// The opponent's reactions on the frame stepper: a balloon form and a battle
// form with its face panel given as text, face pictures of one colour each,
// a battle task of id 259 whose step the test sets, and the reaction's sync
// thread timed on the replaced clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bcbGameObj.h"
#include "boardAction.h"
#include "cpuBlThink.h"
#include "EvScript.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "inter_msn.h"
#include "log.h"
#include "objIdTable.h"
#include "syncThread.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

// Builds eight 16x16 panels named prefix plus number, such as PNL_frame_balloonA_0; number 4 is
// skipped, so nothing may look up a piece 4.
std::string Pieces(const char* prefix)
{
    std::string out;
    for (int n : {0, 1, 2, 3, 5, 6, 7, 8})
        out += DfmObject(std::string("PNL_frame_") + prefix + "_" + std::to_string(n), "TGrPanel", 0, 0, 16, 16,
                         " NameGr = 'p16.bmp'\n");
    return out;
}

// The size given here is only the starting one: a reaction resizes the balloon, so the tests
// expect a height of 48 and not the 100 loaded. The top of 216 is kept. ANM_card has to be in the
// form so that a test can find it and see that a reaction leaves it hidden.
std::string BalloonForm()
{
    return DfmObject("Form_chrMsg", "TForm_chrMsg", 250, 216, 300, 100, " Position = poDesigned\n",
                     DfmObject("TXT_msg", "TSimpleLabel", 22, 12, 256, 56,
                               " FontSize = s20\n FontType = FChrMsg\n Caption = 'loaded'\n") +
                         DfmObject("ANM_card", "TGrAnim", 272, 64, 20, 28,
                                   " NameGr = 'p16.bmp'\n GrCount = 1\n TimingAnim.Strings = (\n  '150')\n") +
                         Pieces("balloonA") + Pieces("balloonB"));
}

// The panel covers x 664 to 791 and y 164 to 291; FacePixel samples inside that area, so the two
// must move together.
std::string BattleForm()
{
    return DfmObject("form_battle", "TForm", 0, 0, 800, 600, " Position = poDesigned\n",
                     DfmObject("PNL_face", "TGrPanel", 664, 164, 128, 128, " NameGr = 'frame.bmp'\n"));
}

// Face f of opponent n is all of one colour.
uint32_t FaceColour(int npc, int face) { return 0x203040u + uint32_t(npc) * 0x100000u + uint32_t(face) * 0x20u; }

// Both numbers are padded to two digits: opponent 5 with face 1 gives kaomado05_01.bmp.
std::string FaceName(int npc, int face)
{
    char name[32];
    snprintf(name, sizeof name, "kaomado%02d_%02d.bmp", npc, face);
    return name;
}

// Does nothing, so the battle task's progno stays at whatever a test writes into it.
int StepExec(TASKDESC*) { return 0; }

// A reaction row of the test's own.
const char* const kWide[] = {"ああああああああああああああああああああああああああああああああああ", nullptr};
const char* const kBadKind[] = {"はい", nullptr};
// The arrays below run parallel to a text list, one entry per line of text. Only the text list
// ends with a null pointer, so each of them needs at least as many entries as there are lines.
const int32_t kFace[] = {2};
const int32_t kKind0[] = {0};
const int32_t kKind2[] = {2};
const int32_t kTime[] = {500};

// Gives up its turn forever, so a thread running it holds its slot until the slots are released.
void Idle(int)
{
    for (;;) SyncThSuspend();
}

// Each test starts with opponent 5, the battle task at step 1200, a hidden balloon and no sync
// thread running. A reaction can therefore start at once, and a test changes only the condition it
// is about.
class CpuReactionTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("cpureact");
        std::vector<PackFixtureEntry> pictures = {
            {"p16.bmp", MakePicture(16, 16, 32, [](int, int) { return 0x7fd3ffu; })},
            {"frame.bmp", MakePicture(128, 128, 128, [](int, int) { return 0x101010u; })},
        };
        // Four faces, 0 to 3, for each opponent. Opponent 5 with face 1 becomes 0x703060, so one
        // pixel tells both who is shown and which face.
        for (int npc = 0; npc < CPUBL_NPC_NUM; ++npc)
            for (int face = 0; face < 4; ++face) {
                const uint32_t colour = FaceColour(npc, face);
                pictures.push_back({FaceName(npc, face), MakePicture(128, 128, 128, [colour](int, int) { return colour; })});
            }
        forms->UsePictures(pictures);
        balloon = dynamic_cast<CBcbChrMsgForm*>(forms->Load("chrMsg", BalloonForm()));
        ASSERT_NE(balloon, nullptr);
        balloon->AfterLoadDFM();
        balloon->Show(false);
        ASSERT_NE(forms->Load("battle", BattleForm()), nullptr);
        // Released before the init so that threads left by an earlier test cannot occupy slots
        // here.
        SyncThRelease();
        ASSERT_EQ(SyncThInit(), 1);
        stepper = std::make_unique<FrameStepper>();
        forms->RunDesktopTask();
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "VsMode");
        desc.id = VSMODE_TASK_ID;
        desc.exec = StepExec;
        battle = TaskCreate(&desc);
        // A step at which reactions are accepted; tests that need a refusal overwrite it.
        battle->desc.progno = 1200;
        g_iIntmNpcNo = 5;
        g_CpuBlData.react = CpuBlReactRow{};
        // Has to come after the balloon form is loaded, because it also places the balloon's text
        // label.
        CpuBlReactionInit1Game();
        CpuBlReactionInit1Turn();
    }
    void TearDown() override
    {
        // The threads go first, while the balloon and the battle task that a running reaction
        // works with still exist.
        SyncThRelease();
        // Null when a test has already deleted the task itself.
        if (battle) TaskDelete(battle);
        stepper.reset();
        forms.reset();
        // The opponent number and the reaction row are globals, so they would otherwise carry over
        // into the next test.
        g_iIntmNpcNo = 0;
        g_CpuBlData.react = CpuBlReactRow{};
        DisplayTest::TearDown();
    }
    // The text the balloon drew in the last frame, empty when none.
    std::string Shown() const
    {
        if (!balloon->IsVisible()) return "";
        const std::vector<std::string> texts = TextsOf(stepper->Records());
        // The last text record is taken as the balloon's, which relies on nothing with text being
        // drawn after it.
        return texts.empty() ? "" : texts.back();
    }
    // Steps until the balloon shows something else; answers the tick it changed at.
    uint32_t StepToChange(int maxFrames = 400)
    {
        const std::string before = Shown();
        // A timeout is reported without stopping the test, and the tick is still returned; the
        // message names the text that failed to change.
        EXPECT_GT(stepper->StepUntil([&] { return Shown() != before; }, maxFrames), 0) << before;
        return FrameStepper::Tick();
    }
    // Below where the balloon may reach.
    uint32_t FacePixel() { return Pixel(728, 280) & 0xFFFFFF; }

    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
    CBcbChrMsgForm* balloon = nullptr;
    TASKNODE* battle = nullptr;
};

TEST_F(CpuReactionTest, LinesFollowOneAnotherEachForItsTimeAtTheRightOfTheFaceThenTheBalloonGoes)
{
    // Opponent 5, type 2: two lines, faces 1 and 1, kinds 0 and 1, 2 s each.
    const CpuBlReactRow& row = CpuBlReactTable[5 * 3 + 2];
    CpuBlReactionSet(5, nullptr, 0);
    // Busy from the call itself, before any frame has run, although the balloon appears only once
    // the stepper moves on.
    EXPECT_EQ(CpuBlIsReactionBusy(), 1);
    const uint32_t first = StepToChange();
    EXPECT_EQ(Shown(), row.text[0]);
    EXPECT_EQ(balloon->m_dwFillColor, 0xFFFFFFFFu);
    EXPECT_EQ(balloon->GetZ(), 4335);
    EXPECT_EQ(balloon->GetMsgCB(), nullptr);
    // The balloon is 76 wider than its text and its right edge is fixed at 620, short of the face
    // panel at 664. A text 200 wide gives a width of 276 and a left edge of 344.
    const double width = balloon->GetStrWidth(row.text[0]) + 76;
    EXPECT_EQ(balloon->GetRect().left, 620 - int(width));
    EXPECT_EQ(balloon->GetRect().top, 216);
    EXPECT_EQ(balloon->GetWidth(), int(width));
    EXPECT_EQ(balloon->GetHeight(), 48);
    EXPECT_EQ(FacePixel(), FaceColour(5, 1));
    const CBcbWin* anim = balloon->GetObjByID(CHRMSG_ID_ANIM);
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->IsVisible());

    const uint32_t second = StepToChange();
    EXPECT_EQ(Shown(), row.text[1]);
    EXPECT_GE(second - first, 2000u);
    EXPECT_LT(second - first, 2000u + 34u) << "one frame late at most";
    // The second line may have another width, yet only the left edge moves.
    EXPECT_EQ(balloon->GetRect().right, 620);

    const uint32_t end = StepToChange();
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(balloon->IsVisible());
    // The thread ends at the pass after its last wait: a frame more.
    EXPECT_GE(end - second, 2000u);
    EXPECT_LT(end - second, 2000u + 67u);
    EXPECT_EQ(CpuBlIsReactionBusy(), 0);
    // A finished reaction must give its slot back, or later ones would run out of slots.
    for (int i = 0; i < kSyncThSlots; ++i) EXPECT_EQ(SyncThGetObject(i)->hResume, nullptr) << i;
}

TEST_F(CpuReactionTest, AnEventWhileOneIsShownIsIgnoredAndCountsNothing)
{
    CpuBlReactionSet(5, nullptr, 0);
    stepper->Step();
    const CpuBlReactRow shown = g_CpuBlData.react;
    // Break card events are counted per turn, but the busy check comes before the counting, so
    // these three leave the counter at 0.
    for (int i = 0; i < 3; ++i) CpuBlReactionSet(2, nullptr, 0);
    EXPECT_EQ(g_CpuBlData.reactTurn[0], 0);
    EXPECT_EQ(g_CpuBlData.react.text, shown.text);
    // Once it is over the second break card of the turn answers again.
    ASSERT_GT(stepper->StepUntil([] { return !CpuBlIsReactionBusy(); }, 300), 0);
    // The first break card that counts brings no reaction; it takes the second one below.
    CpuBlReactionSet(2, nullptr, 0);
    EXPECT_EQ(CpuBlIsReactionBusy(), 0);
    CpuBlReactionSet(2, nullptr, 0);
    EXPECT_EQ(g_CpuBlData.react.text, CpuBlReactTable[5 * 3 + 2].text);
}

TEST_F(CpuReactionTest, OnlyOpponentsTwoToFiveAndOnlyTheMainPhasesReact)
{
    // Steps 1200 and 2250 are accepted, while the hundreds on both sides, 1100 and 1300, 2100 and
    // 2300, are refused. Opponents just outside 2 to 5 are tried at an accepted step, so only
    // their number can be the cause.
    const struct {
        int npc;
        int step;
        bool shown;
    } cases[] = {
        {0, 1200, false}, {1, 1200, false}, {6, 1200, false}, {-1, 1200, false},
        {2, 1200, true},  {3, 2250, true},  {4, 999, false},  {4, 1100, false},
        {4, 1300, false}, {4, 2100, false}, {4, 2300, false}, {4, 931, false},
    };
    for (const auto& c : cases) {
        g_iIntmNpcNo = c.npc;
        battle->desc.progno = uint16_t(c.step);
        CpuBlReactionSet(5, nullptr, 0);
        stepper->Step();
        EXPECT_EQ(balloon->IsVisible(), c.shown) << c.npc << " at " << c.step;
        EXPECT_EQ(CpuBlIsReactionBusy(), c.shown ? 1 : 0) << c.npc << " at " << c.step;
        // Cuts a running reaction off instead of waiting for its lines to end. The destruct is
        // called by hand so that the next case starts idle and with the balloon hidden.
        SyncThRelease();
        SyncThInit();
        CpuBlReactionDestruct();
    }
    TaskDelete(battle);
    battle = nullptr;
    // Opponent 2 did react at 1200 above, so the missing task is the only reason left for a
    // refusal.
    g_iIntmNpcNo = 2;
    CpuBlReactionSet(5, nullptr, 0);
    EXPECT_EQ(CpuBlIsReactionBusy(), 0) << "no battle task";
}

// Once the result pictures are up, a balloon still shown would stand over
// the opponent's one (the balloon is drawn above them, in the same band).
TEST_F(CpuReactionTest, TheMatchEndingOrLeavingCutsTheReactionShort)
{
    // Stands for removing the task and is no real step. It has to be last in the list, since no
    // later round could start a reaction without the task.
    const int deleted = -1;
    for (const int step : {int(VSPROG_WIN), 902, int(VSPROG_LOSE), int(VSPROG_DRAW), int(VSPROG_WAIT),
                           int(VSPROG_LEAVE), deleted}) {
        CpuBlReactionSet(5, nullptr, 0);
        stepper->Step(3);
        ASSERT_TRUE(balloon->IsVisible()) << step;
        if (step == deleted) {
            TaskDelete(battle);
            battle = nullptr;
        } else {
            battle->desc.progno = uint16_t(step);
        }
        // Far less than the 2 s of a line, so the reaction must have been cut and cannot have run
        // out.
        stepper->Step(2);
        EXPECT_FALSE(balloon->IsVisible()) << step;
        EXPECT_EQ(CpuBlIsReactionBusy(), 0) << step;
        // Back to an accepted step, or the next round's reaction would be refused.
        if (battle) battle->desc.progno = 1200;
    }
}

TEST_F(CpuReactionTest, AWideLineSitsAtTheLeftEdgeAndABadBalloonKindShowsNothing)
{
    // The row is filled in before the thread is created, because the thread takes its lines from
    // this global. Starting the thread directly bypasses the event rules and the table.
    g_CpuBlData.react = CpuBlReactRow{kWide, kFace, kKind0, kTime};
    ASSERT_GE(SyncThCreate(NullProc, CpuBlReactionDestruct, CpuBlReactionProc, "test"), 0);
    stepper->Step();
    // Makes sure the text really is too wide: 620 minus the width would be negative, and the left
    // edge is held at 0 instead.
    EXPECT_GT(balloon->GetStrWidth(kWide[0]) + 76, 620.0);
    EXPECT_EQ(balloon->GetRect().left, 0);
    EXPECT_EQ(FacePixel(), FaceColour(5, 2));
    ASSERT_GT(stepper->StepUntil([] { return !CpuBlIsReactionBusy(); }, 100), 0);

    g_CpuBlData.react = CpuBlReactRow{kBadKind, kFace, kKind2, kTime};
    ASSERT_GE(SyncThCreate(NullProc, CpuBlReactionDestruct, CpuBlReactionProc, "test"), 0);
    // Two frames are well below the line's time of 500, so the reaction ends at once instead of
    // waiting with nothing shown.
    stepper->Step(2);
    EXPECT_FALSE(balloon->IsVisible());
    EXPECT_EQ(CpuBlIsReactionBusy(), 0);
}

TEST_F(CpuReactionTest, AReactionWhoseThreadCannotStartLeavesTheCpuFreeToReactLater)
{
    // Takes all the slots, so that the reaction's own SyncThCreate has none left.
    for (int i = 0; i < kSyncThSlots; ++i) ASSERT_GE(SyncThCreate(NullProc, NullProc, Idle, "full"), 0);
    CpuBlReactionSet(5, nullptr, 0);
    // If it stayed busy with no thread to end it, later events would be ignored.
    EXPECT_EQ(CpuBlIsReactionBusy(), 0);
    stepper->Step();
    EXPECT_FALSE(balloon->IsVisible());
}

TEST_F(CpuReactionTest, TheFaceIsTheCurrentOpponentsOrTheOneNamed)
{
    g_iIntmNpcNo = 3;
    // -1 stands for the current opponent, here 3; a number from 0 up names one directly, even one
    // that never reacts, such as 0 below.
    EXPECT_NE(CpuBlReactionSetFace(-1, 1), 0);
    stepper->Step();
    EXPECT_EQ(FacePixel(), FaceColour(3, 1));
    EXPECT_NE(CpuBlReactionSetFace(0, 2), 0);
    stepper->Step();
    EXPECT_EQ(FacePixel(), FaceColour(0, 2));
    EXPECT_EQ(CpuBlReactionSetFace(3, 9), 0) << "no such picture";
    DelDFM_Node(GetObjIdByName("form_battle_form_battle"));
    EXPECT_EQ(CpuBlReactionSetFace(3, 1), 0) << "no face panel";
}

TEST_F(CpuReactionTest, EachMatchPlacesTheTextAndStartsItsCountersAgain)
{
    // Set to nonzero values so that the zeros checked below can only come from the init.
    g_CpuBlData.reactGame[0] = 1;
    g_CpuBlData.reactGame[1] = 1;
    // Undoes the placing done in SetUp, so the label position below shows that the init places it
    // again.
    balloon->ResetTextPos();
    CpuBlReactionInit1Game();
    EXPECT_EQ(g_CpuBlData.reactGame[0], 0);
    EXPECT_EQ(g_CpuBlData.reactGame[1], 0);
    balloon->SetWindowPos(100, 216, 300, 48);
    const CBcbWin* label = balloon->GetObjByID(CHRMSG_ID_TXT);
    ASSERT_NE(label, nullptr);
    // Relative to the balloon, whose own left edge is at 100. The form gave the label 22 and 12,
    // so 32 and 16 come from the init.
    EXPECT_EQ(label->GetRect().left, 32);
    EXPECT_EQ(label->GetRect().top, 16);
}

}  // namespace

namespace {

TEST_F(CpuReactionTest, TheBoardsEventsReachTheCpuOnceItsStartUpStepRan)
{
    // With an empty table the board's event goes nowhere, which shows that the board reaches the
    // CPU only through these pointers.
    VsSetCpuProcs(VSCPUPROCS{});
    BlReactionSet(5, nullptr, 0);
    EXPECT_EQ(CpuBlIsReactionBusy(), 0);
    CpuBlInit();
    BlReactionSet(5, nullptr, 0);
    EXPECT_EQ(CpuBlIsReactionBusy(), 1);
    const VSCPUPROCS& procs = VsGetCpuProcs();
    EXPECT_EQ(procs.pfnTurn, &CpuBlTurnProc);
    EXPECT_EQ(procs.pfnGuardQuery, &CpuBlGuardQueryCB);
    EXPECT_EQ(procs.pfnPlanGuards, &CpuBlEnemyMainMkListGuard);
    EXPECT_EQ(procs.pfnReactionInit1Turn, &CpuBlReactionInit1Turn);
    EXPECT_EQ(procs.pfnSetFace, &CpuBlReactionSetFace);
    // The table is global, so it is emptied again for the tests that follow.
    VsSetCpuProcs(VSCPUPROCS{});
}

}  // namespace
