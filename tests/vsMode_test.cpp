// The battle task on the board fixture: who goes first, the deal, the decks
// a match starts with, the cursors' pulse, and the end screens with the cards
// won, the save file, the story flags and the hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "EvScript.h"
#include "Gloabel.h"
#include "boardAction.h"
#include "boardState.h"
#include "board_fixture.h"
#include "cardGet.h"
#include "cpu_standin.h"
#include "csvTool.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "inter_msn.h"
#include "memory.h"
#include "random.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

// Drives the battle task by creating it, in many tests writing a step number straight into progno
// to enter the phase wanted, and then feeding it frames, clicks or keys. What comes of it is read
// back from the work area, the sprites, the two decks, the save file and the script flags. The
// task, its work area and the flags are all global state, so a test that plays several matches has
// the last one gone before it starts the next.
const DECKENTRY kHumanDeck[] = {{7, 1, 40}, {0, 0, 0}};
// The third number is the count of copies: forty of one card, so that a hand of seven leaves 33 in
// the pile. With a single card number on each side, the order of the pile cannot change what is
// drawn.
const DECKENTRY kCpuDeck[] = {{8, 1, 40}, {0, 0, 0}};

class VsModeTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // the form task; TearDown still runs.
        ASSERT_NE(CreateFormTask(), nullptr);
        // These globals outlive a test in the same process. The end tests compare them with exact
        // values, so a flag left at 1 by a win would spoil a later check for 0.
        g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 0);
        g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 0);
        g_iIntmNpcNo = 0;
        g_iIntmNextTaskID = 0;
    }
    void TearDown() override
    {
        // Goes before the base teardown, the reverse of the set-up order.
        CardGetRelease();
        BoardFixture::TearDown();
    }
    // Answers null if the task could not be created. The descriptor lies inside the task's list
    // node, so the pointer must not be used once the task is deleted or has handed over; tests ask
    // TaskScan from then on.
    TASKDESC* Start(const DECKENTRY* human = kHumanDeck, const DECKENTRY* cpu = kCpuDeck)
    {
        TASKNODE* node = CreateVsMode(human, cpu);
        return node ? &node->desc : nullptr;
    }
    // Needs a live match: VsGetWork answers null once the task is deleted.
    static SPRITEDRAW& Spr(int i) { return VsGetWork()->pSprites[i]; }
    void ClickSprite(int i)
    {
        const SPRITEDRAW& s = Spr(i);
        // The position is read at the moment of the click and the rectangle gives only the size: a
        // sprite at x 100 with a rectangle from 0 to 80 is clicked at x 140.
        stepper->Click(s.x + (s.rcSize.right - s.rcSize.left) / 2, s.y + (s.rcSize.bottom - s.rcSize.top) / 2);
    }
    // A main cursor whose next byte gives this remainder of 3.
    static int CursorFor(int remainder)
    {
        // The cursor moves on before the byte is read, so the byte tested is the one after i; the
        // mask wraps cursor 255 round to entry 0.
        for (int i = 0; i < 256; ++i)
            if (RandTable[(i + 1) & 255] % 3 == remainder) return i;
        return -1;
    }
    bool GuideShows(const char* text) const
    {
        // Looks only at what has been recorded as drawn and compares whole strings, so a frame
        // must be stepped after a change before its guide can be found.
        const std::vector<std::string> texts = TextsOf(stepper->Records());
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    static std::map<int, int> DeckCards(int player)
    {
        std::map<int, int> count;
        // Counts the pile alone, not the hand, so the sum is the full deck only before the deal.
        const CardPile& pile = BlGetDeck(player)->deck;
        for (int i = 0; i < pile.nCount; ++i) ++count[pile.pCard[i]->pCard->cardNo];
        return count;
    }
    bool SaveExists() const { return std::filesystem::exists(folder.File("save.dat")); }
};

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

TEST_F(VsModeTest, WhoGoesFirstByBothChoices)
{
    // Indexed by the outcome, so the order must follow the values of VSRPS_FIRST, VSRPS_SECOND and
    // VSRPS_AGAIN.
    const char* const guides[] = {"先攻です。", "後攻です。", "もう一度。"};
    TASKDESC* task = Start();
    ASSERT_NE(task, nullptr);
    stepper->Step();  // a new task sits out its first pass
    for (int human = 0; human < 3; ++human) {
        for (int cpu = 0; cpu < 3; ++cpu) {
            SCOPED_TRACE(testing::Message() << "human " << human << ", cpu " << cpu);
            // One task serves all nine pairs: writing the step back restarts the choosing, even
            // after a decided round has moved on to the deal.
            task->progno = VSPROG_RPS;
            stepper->Step();
            ASSERT_EQ(task->progno, 4);
            // Set right before the click, so that the CPU's choice takes the very next byte; a
            // random byte drawn in between would shift it.
            RandSetCursors(CursorFor(cpu), 0);
            ClickSprite(VSSPR_RPS + human);
            ASSERT_EQ(task->progno, 6);
            // Choice 0 beats 1, 1 beats 2, 2 beats 0; the winner goes first.
            const int outcome = human == cpu ? VSRPS_AGAIN : (human + 1) % 3 == cpu ? VSRPS_FIRST : VSRPS_SECOND;
            EXPECT_EQ(VsGetWork()->nCpuSelect, cpu);
            // Human 0 against CPU 1: (0 + 1) % 3 is 1, the CPU's choice, so the human goes first.
            // Human 0 against CPU 2 is neither equal nor a match for 1, so the human goes second.
            EXPECT_EQ(VsGetWork()->nOutcome, outcome);
            stepper->Step();
            EXPECT_TRUE(GuideShows(guides[outcome]));
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(Spr(VSSPR_RPS + i).alpha, i == human ? 1.0f : 0.5f);
                EXPECT_FLOAT_EQ(Spr(VSSPR_CPU_RPS + i).alpha, i == cpu ? 1.0f : 0.5f);
            }
            stepper->Click(400, 300);
            EXPECT_EQ(task->progno, outcome == VSRPS_AGAIN ? 4 : VSPROG_DEAL + 1) << "the click ends the result";
        }
    }
}

TEST_F(VsModeTest, ChoosingShowsTheChoicesAndNeedsAPressOnOne)
{
    TASKDESC* task = Start();
    task->progno = VSPROG_RPS;
    stepper->Step(2);
    EXPECT_TRUE(GuideShows("先攻後攻を決めます。"));
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(Spr(VSSPR_RPS + i).flags & DRAWFLAG_HIDE);
        EXPECT_FLOAT_EQ(Spr(VSSPR_RPS + i).alpha, 1.0f);
    }
    EXPECT_EQ(VsGetWork()->nSelect, -1);
    stepper->Click(20, 20);
    EXPECT_EQ(task->progno, 4) << "a press beside the choices chooses nothing";
    int x = 0, y = 0;
    VsRpsChoicePos(1, &x, &y);
    // One pixel inside the choice's corner, with no button pressed: pointing alone must select it.
    stepper->PointAt(x + 1, y + 1);
    stepper->Step();
    EXPECT_EQ(VsGetWork()->nSelect, 1);
    EXPECT_TRUE(Spr(VSSPR_KEY_CURSOR).flags & DRAWFLAG_HIDE) << "the mouse needs no key cursor";
}

TEST_F(VsModeTest, KeysPreselectTheFirstChoiceAndWrap)
{
    TASKDESC* task = Start();
    task->progno = VSPROG_RPS;
    stepper->Step(2);
    // The rows are one sequence, each starting from the selection the last one left. The first key
    // counts from choice 0, so up wraps to 2; down and right go forward, up and left go back.
    const struct {
        PlatKey key;
        int select;
    } presses[] = {{PLATKEY_UP, 2}, {PLATKEY_DOWN, 0}, {PLATKEY_LEFT, 2}, {PLATKEY_RIGHT, 0}, {PLATKEY_RIGHT, 1}};
    for (const auto& press : presses) {
        stepper->PressKey(press.key);
        EXPECT_EQ(VsGetWork()->nSelect, press.select);
        int x = 0, y = 0;
        VsRpsChoicePos(press.select, &x, &y);
        EXPECT_FALSE(Spr(VSSPR_KEY_CURSOR).flags & DRAWFLAG_HIDE);
        EXPECT_EQ(Spr(VSSPR_KEY_CURSOR).x, x + 11);
        EXPECT_EQ(Spr(VSSPR_KEY_CURSOR).y, y + 26);
    }
    stepper->PressKey(PLATKEY_SPACE);
    EXPECT_EQ(task->progno, 6);
    EXPECT_TRUE(Spr(VSSPR_KEY_CURSOR).flags & DRAWFLAG_HIDE);
    // The last row above left choice 1 selected, so that is the one Space takes and the one that
    // must stay undimmed.
    EXPECT_FLOAT_EQ(Spr(VSSPR_RPS + 1).alpha, 1.0f);
}

// The deal: a pair of draws every second frame, then 30 frames with the
// hands open, then the turn of whoever goes first.
TEST_F(VsModeTest, SevenCardsEachThenTheFirstTurn)
{
    for (int outcome : {VSRPS_FIRST, VSRPS_SECOND}) {
        SCOPED_TRACE(outcome);
        TASKDESC* task = Start();
        // Writing the outcome by hand skips the choosing, so no random byte decides who starts.
        VsGetWork()->nOutcome = outcome;
        task->progno = VSPROG_DEAL;
        std::vector<int> pairFrames;
        int lastPairs = 0, at15 = -1, at16 = -1;
        // The cap ends the loop if the deal gets stuck; the checks below then fail instead of the
        // test hanging.
        for (int frame = 1; frame <= 400 && task->progno < VSPROG_PLY; ++frame) {
            stepper->Step();
            // The counter is watched only up to step 13, which keeps any later change to it out of
            // the list of pairs.
            if (VsGetWork()->nCounter[0] != lastPairs && task->progno <= 13) {
                lastPairs = VsGetWork()->nCounter[0];
                pairFrames.push_back(frame);
            }
            if (task->progno == 15 && at15 < 0) at15 = frame;
            if (task->progno == 16 && at16 < 0) at16 = frame;
        }
        // The first pair falls on frame 3 and the seventh on 3 + 6 * 2 = 15.
        EXPECT_EQ(pairFrames, (std::vector<int>{3, 5, 7, 9, 11, 13, 15}));
        EXPECT_EQ(at16 - at15, 30);
        EXPECT_EQ(task->progno, outcome == VSRPS_FIRST ? VSPROG_PLY : VSPROG_CPU);
        EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 7);
        EXPECT_EQ(BlGetDeck(1)->nMyCardCount, 7);
        EXPECT_EQ(BlGetDeck(0)->deck.nCount, 33);
        EXPECT_TRUE(SideIsConsistent(0));
        EXPECT_TRUE(SideIsConsistent(1));
        TaskDeleteById(VSMODE_TASK_ID);
        stepper->Step();
    }
}

TEST_F(VsModeTest, AFiveCardDeckDealsWhatItHas)
{
    const DECKENTRY shortDeck[] = {{7, 1, 5}, {0, 0, 0}};
    TASKDESC* task = Start(shortDeck);
    VsGetWork()->nOutcome = VSRPS_FIRST;
    task->progno = VSPROG_DEAL;
    // StepUntil answers the frames it took, above 0 only if the condition was met within the cap.
    ASSERT_GT(stepper->StepUntil([task] { return task->progno >= VSPROG_PLY; }, 400), 0);
    EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 5);
    EXPECT_EQ(BlGetDeck(0)->deck.nCount, 0);
    // The side that runs out must not stop the other: the CPU still draws its sixth and seventh
    // card.
    EXPECT_EQ(BlGetDeck(1)->nMyCardCount, 7);
}

TEST_F(VsModeTest, CtrlAndShiftChangeTheDecksEachWithItsOwnLength)
{
    // The human's list is read to its first entry only, the CPU's to both.
    const DECKENTRY human[] = {{7, 1, 30}, {9, 1, 10}, {0, 0, 0}};
    const DECKENTRY cpu[] = {{8, 1, 20}, {9, 1, 20}, {0, 0, 0}};
    const std::map<int, int> humanCards = {{7, 30}}, cpuCards = {{8, 20}, {9, 20}};
    // Ctrl swaps the two lists, and Shift then gives player 1 the same list as player 0; with both
    // held, each side has the CPU's.
    const struct {
        bool ctrl, shift;
        std::map<int, int> player0, player1;
    } cases[] = {
        {false, false, humanCards, cpuCards},
        {true, false, cpuCards, humanCards},
        {false, true, humanCards, humanCards},
        {true, true, cpuCards, cpuCards},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << ", shift " << c.shift);
        // The keys are set before the task is created, because the decks are checked straight
        // after creation with no frame between.
        stepper->Input().keys[PLATKEY_CTRL] = c.ctrl;
        stepper->Input().keys[PLATKEY_SHIFT] = c.shift;
        // The lengths 1 and 2 must travel with their lists. Were they tied to the seats, Ctrl
        // would give player 0 only the 20 copies of card 8, and player 1 the ten copies of card 9
        // as well.
        ASSERT_NE(CreateVsMode(human, cpu, 1, 2), nullptr);
        EXPECT_EQ(DeckCards(0), c.player0);
        EXPECT_EQ(DeckCards(1), c.player1);
        TaskDeleteById(VSMODE_TASK_ID);
    }
}

TEST_F(VsModeTest, TheCursorsPulseBetweenThreeQuartersAndFull)
{
    Start();
    // The alpha moves by 0.025 a frame: ten frames from 0.75 reach 1.0, and the next one already
    // goes down.
    const float expected[] = {0.75f, 0.775f, 0.8f, 0.825f, 0.85f, 0.875f, 0.9f, 0.925f, 0.95f, 0.975f, 1.0f, 0.975f, 0.95f};
    stepper->Step();  // a new task sits out its first pass
    for (size_t frame = 0; frame < std::size(expected); ++frame) {
        stepper->Step();
        SCOPED_TRACE(frame);
        EXPECT_NEAR(Spr(VSSPR_CARD_CURSOR).alpha, expected[frame], 1e-5);
        EXPECT_NEAR(Spr(VSSPR_KEY_CURSOR).alpha, expected[frame], 1e-5);
    }
}

// The CPU opponent is reached only through its table: the face at creation,
// its turn's steps, its guard question; an empty table leaves them alone.
TEST_F(VsModeTest, TheCpuIsReachedThroughItsTable)
{
    TASKDESC* task = Start();
    stepper->Step();
    task->progno = VSPROG_CPU;
    stepper->Step();
    EXPECT_EQ(task->progno, VSPROG_CPU) << "no CPU installed: its turn waits";
    ActBattleBlock block = {};
    // The message answers 1 with or without a CPU, so only nAnswer tells the two cases apart.
    EXPECT_EQ(TaskSendMsg(VSMODE_TASK_ID, VSMSG_CPU_GUARD, &block, 0, nullptr), 1);
    EXPECT_EQ(block.nAnswer, ACT_ANSWER_NONE);
    TaskDeleteById(VSMODE_TASK_ID);

    // Installed before the new Start, since the face is asked for at creation; the match above was
    // made without a CPU and is deleted first.
    CpuStandIn& cpu = CpuStandInInstall();
    task = Start();
    EXPECT_EQ(cpu.faces, (std::vector<std::pair<int, int>>{{-1, 1}}));
    stepper->Step();
    task->progno = VSPROG_CPU;
    stepper->Step();
    EXPECT_EQ(task->progno, VSPROG_PLY);
    EXPECT_EQ(cpu.turns, 1);
    EXPECT_EQ(TaskSendMsg(VSMODE_TASK_ID, VSMSG_CPU_GUARD, &block, 0, nullptr), 1);
    EXPECT_EQ(block.nAnswer, ACT_ANSWER_NO_GUARD);
    CpuStandInRemove();
}

// ---------------------------------------------------------------------------
// End
// ---------------------------------------------------------------------------

// Common cards 1 to 9, uncommon 11 to 15, rare 16 and 17, all for opponent 0.
std::string AcquisitionTable()
{
    std::string csv;
    for (int no : {1, 2, 3, 4, 6, 7, 8, 9}) csv += "0c,LB" + std::to_string(no) + "\r\n";
    for (int no : {11, 12, 13, 14, 15}) csv += "1u,LB" + std::to_string(no) + "\r\n";
    for (int no : {16, 17}) csv += "2r,LB" + std::to_string(no) + "\r\n";
    return csv;
}

int Lines(const char* text)
{
    // Each "$n" is a line break within the text, so there is one line more than there are marks:
    // "a$nb" counts 2, and a text without a mark counts 1.
    int n = 1;
    for (const char* p = text; (p = strstr(p, "$n")); p += 2) ++n;
    return n;
}

// Deletes the tasks the hand-over started, keeping the input and window tasks.
void DeleteWhatFollowed()
{
    for (TASKNODE* node = g_pTaskHead; node;) {
        // Taken before the delete, after which the node may no longer be read.
        TASKNODE* next = node->next;
        if (node->desc.id != INPUTDEV_TASK_ID && node->desc.id != FORM_TASK_ID) TaskDelete(node);
        node = next;
    }
}

// Runs to the hand-over, clicking at the wait.
void RunToTheEnd(FrameStepper& stepper)
{
    // Each click is counted as two frames, so this gives up after 100 clicks without reporting a
    // failure; callers check for themselves what was reached.
    for (int frame = 0; frame < 200 && TaskScan(VSMODE_TASK_ID); frame += 2) stepper.Click(400, 300);
}

TEST_F(VsModeTest, AWinShowsTheCardsWonInPagesOfFiveThenSavesOnce)
{
    const std::string csv = AcquisitionTable();
    ASSERT_EQ(g_CardGetCsv.LoadFromMem(csv.c_str(), int(csv.size()), 1), 1);
    TASKDESC* task = Start();
    BuildSide(1, "damage: 1 1 1 1 1 1");
    uint8_t* own = GlobalGetOwnCardTbl();
    // Even indexes start at 3 and odd ones at 9, so the same win shows both the count going up to
    // 4 and the limit of 9 holding.
    for (int ix = 0; ix < GlobalGetCardNum(); ++ix) own[ix] = ix % 2 ? 9 : 3;
    stepper->Step();
    task->progno = VSPROG_WIN;
    stepper->Step(3);
    // Twelve cards are won and -1 ends the list; the copy is kept to check the owned counts after
    // the pages are gone.
    std::vector<int> won(VsGetWork()->cardGet, VsGetWork()->cardGet + 12);
    EXPECT_EQ(VsGetWork()->cardGet[12], -1);
    EXPECT_TRUE(std::none_of(won.begin(), won.end(), [](int ix) { return ix < 0; }));
    EXPECT_FALSE(Spr(VSSPR_RESULT_CPU).flags & DRAWFLAG_HIDE);
    EXPECT_EQ(Spr(VSSPR_RESULT_PLY).pTexture, TexTblGetTex(VsGetWork()->texTbl, VS_ROW_WINNER));
    EXPECT_EQ(Spr(VSSPR_RESULT_CPU).pTexture, TexTblGetTex(VsGetWork()->texTbl, VS_ROW_LOSER));
    EXPECT_TRUE(g_Fade.m_bVeil);
    EXPECT_EQ(g_Fade.m_iVeilArea, FADE_VEIL_UPPER);

    std::vector<int> pages;
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(task->progno, 902);
        ASSERT_NE(g_FormList, nullptr);
        EXPECT_EQ(g_FormList->nKind, FORMTYPE_PAGE);
        EXPECT_EQ(g_FormList->wOwner, VSMODE_TASK_ID);
        pages.push_back(Lines(g_FormList->pText));
        // Nothing may be written while a page is still open; the file is expected only after the
        // last one is clicked away.
        EXPECT_FALSE(SaveExists()) << "page " << page;
        stepper->Click(400, 500);
        stepper->Step();
    }
    EXPECT_EQ(pages, (std::vector<int>{5, 5, 2}));
    EXPECT_TRUE(SaveExists());
    for (int ix : won) EXPECT_EQ(own[ix], ix % 2 ? 9 : 4) << "card-table index " << ix;
    // With the first file removed, a second save during the hand-over would show as a new file.
    std::filesystem::remove(folder.File("save.dat"));
    RunToTheEnd(*stepper);
    EXPECT_FALSE(SaveExists()) << "saved once";
    EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_SYS_WIN), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_SYS_AFTER_BATTLE), 1);
}

TEST_F(VsModeTest, APageNamesEachCardByItsNumberAndSkipsIndexesBeyondTheTable)
{
    TASKDESC* task = Start();
    VSWORK& w = *VsGetWork();
    const int ash = int(GlobalGetCardIx(1, 1)), two = int(GlobalGetCardIx(2, 1));
    // Between two real cards stand the first index past the table and one far beyond it; -1 ends
    // the list.
    const int list[] = {ash, GlobalGetCardNum(), two, 5000, -1};
    std::copy(std::begin(list), std::end(list), w.cardGet);
    w.nCardGetPos = 0;
    stepper->Step();
    // Entering at 901 shows the list written above instead of one drawn for a win.
    task->progno = 901;
    stepper->Step();
    ASSERT_EQ(task->progno, 902);
    ASSERT_NE(g_FormList, nullptr);
    EXPECT_STREQ(g_FormList->pText, "LB001　Ashを手に入れた！$nLB002　を手に入れた！");
    // Skipped entries are used up as well: the position passes all four and stops on the -1, while
    // the page has only two lines.
    EXPECT_EQ(w.nCardGetPos, 4);
}

TEST_F(VsModeTest, LossDrawAndLeavingSaveNothingAndHandOver)
{
    const struct {
        int step;
        int veil;
        int winnerRow, loserRow;  // the CPU's sprite, the human's
    } cases[] = {
        {VSPROG_LOSE, FADE_VEIL_LOWER, VS_ROW_WINNER, VS_ROW_LOSER},
        {VSPROG_DRAW, -1, VS_ROW_DRAWN, VS_ROW_DRAWN},
        {VSPROG_LEAVE, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The hand-over of the round before set this flag to 1, so without the reset the check
        // below would prove nothing.
        g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 0);
        g_iIntmNpcNo = 3;
        TASKDESC* task = Start();
        stepper->Step();
        task->progno = uint16_t(c.step);
        stepper->Step();
        // Leaving shows no result, which the -1 rows stand for, so there are no sprites to
        // compare.
        if (c.winnerRow >= 0) {
            EXPECT_EQ(task->progno, VSPROG_WAIT);
            EXPECT_EQ(Spr(VSSPR_RESULT_CPU).pTexture, TexTblGetTex(VsGetWork()->texTbl, c.winnerRow));
            EXPECT_EQ(Spr(VSSPR_RESULT_PLY).pTexture, TexTblGetTex(VsGetWork()->texTbl, c.loserRow));
        }
        EXPECT_EQ(g_Fade.m_bVeil != 0, c.veil >= 0);
        if (c.veil >= 0) {
            EXPECT_EQ(g_Fade.m_iVeilArea, c.veil);
        }
        RunToTheEnd(*stepper);
        EXPECT_EQ(TaskScan(VSMODE_TASK_ID), nullptr);
        EXPECT_FALSE(SaveExists());
        EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_SYS_WIN), 0);
        EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_SYS_AFTER_BATTLE), 1);
        EXPECT_EQ(g_iIntmNextTaskID, 261) << "character select follows the intermission";
        EXPECT_EQ(g_iIntmNpcNo, 3);
        EXPECT_FALSE(g_Fade.m_bVeil);
        // The tasks started by the hand-over would otherwise run on into the next round; the input
        // and window tasks stay because SetUp does not run again between rounds.
        DeleteWhatFollowed();
        g_Fade.Reset();
    }
}

TEST_F(VsModeTest, ReleaseLeavesNothingOfTheMatch)
{
    // Three moments to be cut off at: in the middle of the deal, in play, and with a page of cards
    // won open.
    for (int step : {12, int(VSPROG_PLY), 902}) {
        SCOPED_TRACE(step);
        TASKDESC* task = Start();
        VsGetWork()->nOutcome = VSRPS_FIRST;
        task->progno = VSPROG_DEAL;
        stepper->StepUntil([task, step] { return task->progno >= step; }, 400);
        if (step == 902) {
            // The page needs at least one card, so index 0 is put in the list before step 901 is
            // entered by hand.
            VsGetWork()->cardGet[0] = 0;
            task->progno = 901;
            stepper->Step();
        }
        // Makes sure there is something to release, as the check for 0 below would otherwise pass
        // on a match that never loaded a face.
        EXPECT_GT(faces->Outstanding(), 0) << "the first hand's faces";
        TaskDeleteById(VSMODE_TASK_ID);
        // Checked with no frame stepped since the delete, so the release must happen within
        // TaskDeleteById and not in a later pass.
        EXPECT_EQ(VsGetWork(), nullptr);
        EXPECT_EQ(TaskScan(DECK_TASK_ID), nullptr);
        EXPECT_EQ(g_Memory.CountTagged("KORV"), 0u);
        EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
        EXPECT_EQ(faces->Outstanding(), 0);
        stepper->Step();
    }
}

}  // namespace
