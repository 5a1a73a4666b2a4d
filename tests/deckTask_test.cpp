// The board task: its layout windows and counters, what a frame of a small
// position queues (and in which buckets), its hit tests, and the links it
// installs and puts back.
#include <gtest/gtest.h>

#include "boardAction.h"
#include "boardState.h"
#include "board_fixture.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "memory.h"
#include "startup.h"
#include "taskList.h"

namespace {

// Runs each test on a started board: the base fixture sets up first, then StartBoard. The task
// under DECK_TASK_ID is already running when a test body begins, which is why two tests can delete
// it straight away.
class DeckTaskTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        StartBoard();
    }
    // The shown stacks of the rule area, by their top card's number.
    static std::vector<int> ShownRule(int player)
    {
        // Both values start at 0, so the loop adds nothing unless DeckRuleVisible reports a
        // window. Each stack inside that window must have a top card, because pTop is followed
        // unchecked.
        int first = 0, shown = 0;
        DeckRuleVisible(player, &first, &shown);
        std::vector<int> out;
        for (int i = first; i < first + shown; ++i) out.push_back(BlGetRuleStack(player, i)->pTop->pCard->cardNo);
        return out;
    }
};

TEST_F(DeckTaskTest, RuleAndHandWindows)
{
    // The window holds five stacks and starts at the count less five, but not below 0. With n of
    // -1 the stacks present are counted, so 6 gives 1. An n of 8 gives 3, and an n of 3 gives 0
    // with only three stacks laid.
    const struct {
        int count, first, n;
        int wantFirst, laid;
    } rule[] = {
        {6, 3, -1, 1, 5},  // pulled back so that the window is full
        {8, 0, 8, 3, 5},   // the window ends at n
        {8, 2, 3, 0, 3},
    };
    for (const auto& c : rule) {
        std::string text = "rule:";
        for (int i = 0; i < c.count; ++i) text += i ? " | 1+7" : " 1+7";
        BuildSide(0, text);
        // An x of -1 marks a stack as untouched. The checks below can then tell a stack the layout
        // skipped from one it placed.
        for (int i = 0; i < c.count; ++i) BlGetRuleStack(0, i)->pTop->sprite.x = -1;
        BlGetDeck(0)->nRuleFirst = c.first;
        DeckLayoutRule(0, c.n);
        EXPECT_EQ(BlGetDeck(0)->nRuleFirst, c.wantFirst) << c.n;
        // The gaps between slots alternate between 104 and 105 pixels, so the positions are listed
        // instead of being computed from one step.
        const int slots[5] = {156, 260, 365, 470, 574};
        for (int i = 0; i < c.count; ++i) {
            const CardStack* stack = BlGetRuleStack(0, i);
            const bool laid = i >= c.wantFirst && i < c.wantFirst + c.laid;
            EXPECT_EQ(stack->pTop->sprite.x, laid ? slots[i - c.wantFirst] : -1) << c.n << " stack " << i;
            if (laid) {
                // The power card sits 15 pixels right of its character, at y 475. Checking it
                // shows that the layout moves the whole stack and not just the top card.
                EXPECT_EQ(stack->pPower[0]->sprite.x, slots[i - c.wantFirst] + 15) << "beside its character";
                EXPECT_EQ(stack->pPower[0]->sprite.y, 440 - 15 + 50);
            }
        }
    }
    BuildSide(1, "hand: 1 7 8 9 1 7 8 9 1 7 8 9");
    // Ten is too far along for twelve cards and a window of nine. The layout pulls the start back
    // to 12 - 9 = 3, which leaves cards 3 to 11 shown.
    BlGetDeck(1)->nHandFirst = 10;
    DeckLayoutHand(1, -1);
    int first = 0, shown = 0;
    DeckHandVisible(1, &first, &shown);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(shown, 9);
    // The hand of player 1 runs from right to left in steps of 70: the first shown card is at 638
    // and the ninth at 78.
    EXPECT_EQ(BlGetDeck(1)->pHand[3]->sprite.x, 638);
    EXPECT_EQ(BlGetDeck(1)->pHand[11]->sprite.x, 638 - 8 * 70);
    // Arrows are needed because twelve cards exceed nine places. A start of 3 is not the
    // beginning, and 3 + 9 = 12 reaches the end.
    EXPECT_TRUE(DeckHandNeedsArrows(1));
    EXPECT_FALSE(DeckHandAtStart(1));
    EXPECT_TRUE(DeckHandAtEnd(1));

    // Laid out around the count after a draw of one: the seven in hand make
    // room for the eighth, which lands right of them.
    BuildSide(0, "hand: 1 7 8 9 1 7 8");
    // The count passed is one more than the cards held. Card i lies at 88 + 70 * i, so the seventh
    // is at 508 and the next place would be 578. Only the seven existing cards are read.
    DeckLayoutHand(0, 8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(BlGetDeck(0)->pHand[i]->sprite.x, 88 + 70 * i) << i;
}

TEST_F(DeckTaskTest, PowerCountsShowTwoDigitsOneOrNone)
{
    // The number shown is the count of power cards under the character. Ten of them need two
    // digits, seven need one, and a character without power shows no digit at all.
    const struct {
        const char* side;
        int player;
        int digits;
    } cases[] = {
        {"infl0: 1+7+7+7+7+7+7+7+7+7+7", 0, 2},
        {"infl0: 1+7+7+7+7+7+7+7", 0, 1},
        {"infl0: 1", 0, 0},
        {"infl0: 1+7+7+7+7+7+7+7+7+7+7", 1, 2},
    };
    for (const auto& c : cases) {
        // Both sides are rebuilt from empty text before each row, because the rows switch between
        // players and digits must come only from the side under test.
        BuildSide(0, "");
        BuildSide(1, "");
        BuildSide(c.player, c.side);
        stepper->Step();
        const CardStack* stack = BlGetInflTop(c.player, 3);
        // Records are recognised by the address of their source and kept in queue order, so the
        // tens digit comes before the units when both are present.
        std::vector<DrawRecord> digits;
        for (const DrawRecord& r : stepper->Records())
            if (r.source == &stack->digit[0] || r.source == &stack->digit[1]) digits.push_back(r);
        // This has to be an assertion that stops the test, since the code below indexes into
        // digits by the expected count.
        ASSERT_EQ(int(digits.size()), c.digits) << c.side;
        const SPRITEDRAW& top = stack->pTop->sprite;
        for (const DrawRecord& r : digits) {
            EXPECT_EQ(r.bucket, 3344);
            // The counter lies 95 pixels below the top of the card for player 0 and 19 above it
            // for player 1. Setting both flips turns the digits by half a turn to match.
            EXPECT_EQ(r.sprite.y, top.y + (c.player ? -19 : 95));
            EXPECT_EQ(r.sprite.flags & (SPRFLAG_FLIPX | SPRFLAG_FLIPY), c.player ? SPRFLAG_FLIPX | SPRFLAG_FLIPY : 0u);
        }
        if (c.digits == 2) {
            // Tens, then units; player 1 reads them upside down, so they swap sides.
            EXPECT_EQ(digits[0].sprite.pTexture, FormGetTex(1));
            EXPECT_EQ(digits[1].sprite.pTexture, FormGetTex(0));
            // For player 0 the tens are at x + 74 and the units at x + 86. For player 1 the tens
            // are at x - 17 and the units at x - 29.
            EXPECT_EQ(digits[0].sprite.x, top.x + (c.player ? -29 + 12 : 74));
            EXPECT_EQ(digits[1].sprite.x, top.x + (c.player ? -29 : 74 + 12));
        }
        if (c.digits == 1) {
            EXPECT_EQ(digits[0].sprite.pTexture, FormGetTex(7));
        }
    }
}

TEST_F(DeckTaskTest, ASmallPositionQueuesItsRecordsInTheirBuckets)
{
    BuildSide(0, "deck: 7 8; dust: 9; hand: 1; infl0: 7+8; rule: 1+9");
    BuildSide(1, "deck: 7; damage: 4; hand: 9");
    ShowFaces(0);
    ShowFaces(1);
    FormSetGuide(4);
    stepper->Step();
    // Finds the bucket of the first record queued from this address. The result -1 means that the
    // last step queued nothing from it.
    const auto bucketOf = [&](const void* record) {
        for (const DrawRecord& r : stepper->Records())
            if (r.source == record) return r.bucket;
        return -1;
    };
    const PlayerDeck* human = BlGetDeck(0);
    const PlayerDeck* cpu = BlGetDeck(1);
    // Higher buckets are drawn later and so lie on top: power cards in 690 go under their
    // character in 692, hand cards in 3142 cover both, and the guide text at 3647 covers every
    // other entry here.
    const struct {
        const char* what;
        const void* record;
        int bucket;
    } cases[] = {
        {"board background", DeckGetBoardSprite(14), 640},
        {"phase panel out", DeckGetBoardSprite(0), 641},
        {"leave button", DeckGetBoardSprite(18), 641},
        {"deck card", &human->deck.pCard[1]->sprite, 650},
        {"human dust box", &human->dust.pCard[0]->sprite, 647},
        {"dust count", &human->dust.digit[1], 3344},
        {"cpu damage zone", &cpu->damage.pCard[0]->sprite, 647},
        {"hand card", &human->pHand[0]->sprite, 3142},
        {"influence top", &BlGetInflTop(0, 3)->pTop->sprite, 692},
        {"power card", &BlGetInflTop(0, 3)->pPower[0]->sprite, 690},
        {"rule top", &BlGetRuleStack(0, 0)->pTop->sprite, 692},
        {"guide text", &g_FormGuide->runs[0], 601 * 5 + 642},
    };
    for (const auto& c : cases) EXPECT_EQ(bucketOf(c.record), c.bucket) << c.what;
    EXPECT_EQ(bucketOf(&human->deck.digit[1]), -1) << "no deck counter before the deal";
    EXPECT_EQ(bucketOf(DeckGetBoardSprite(16)), -1) << "never shown";
    EXPECT_EQ(bucketOf(DeckGetBoardSprite(19)), -1) << "the hover picture waits for the pointer";
    // The counter is queued only by a step made after this call. The deck holds two cards, so
    // digit[1] carries the units and digit[0] stays out.
    DeckSetDealFinished(1);
    stepper->Step();
    EXPECT_EQ(bucketOf(&human->deck.digit[1]), 3344);
    EXPECT_EQ(bucketOf(&human->deck.digit[0]), -1) << "2 has no tens digit";
    // Records go first-in first-drawn: the board before both sides, player 0 before player 1.
    std::vector<const void*> order;
    for (const DrawRecord& r : stepper->Records())
        if (r.bucket == 3142) order.push_back(r.source);
    EXPECT_EQ(order, (std::vector<const void*>{&human->pHand[0]->sprite, &cpu->pHand[0]->sprite}));
}

TEST_F(DeckTaskTest, HitTestsAreHalfOpen)
{
    // The panel covers x 12 to 143 and y 456 to 576, the leave button x 32 to 111 and y 375 to
    // 398. The rows probe the last pixel inside and the first one outside on each side, and a
    // point inside without a click.
    const struct {
        int x, y;
        bool pushed;
        int panel;
        int leave;
    } cases[] = {
        {12, 456, true, 1, 0},   {143, 576, true, 1, 0}, {144, 500, true, 0, 0}, {50, 577, true, 0, 0},
        {11, 500, true, 0, 0},   {50, 455, true, 0, 0},  {50, 500, false, 0, 0}, {32, 375, true, 0, 1},
        {111, 398, true, 0, 1},  {112, 398, true, 0, 0}, {40, 399, true, 0, 0},  {40, 380, false, 0, 0},
    };
    for (const auto& c : cases) {
        INPUTSTATE in = {};
        in.nX = c.x;
        in.nY = c.y;
        in.wPush = c.pushed ? INPUT_LCLICK : 0;
        EXPECT_EQ(DeckPanelClick(&in), c.panel) << c.x << "," << c.y;
        EXPECT_EQ(DeckLeaveBtnClick(&in), c.leave) << c.x << "," << c.y;
        // The hover picture follows the pointer.
        const bool inside = c.x >= 32 && c.x < 112 && c.y >= 375 && c.y < 399;
        // Pictures 18 and 19 take turns: exactly one of them is visible. Hovering does not need a
        // click, as the last row shows with its point inside the button and nothing pushed.
        EXPECT_EQ((DeckGetBoardSprite(19)->flags & DRAWFLAG_HIDE) == 0, inside) << c.x << "," << c.y;
        EXPECT_EQ((DeckGetBoardSprite(18)->flags & DRAWFLAG_HIDE) == 0, !inside) << c.x << "," << c.y;
    }
    // The last row left the pointer over the button, so picture 18 is hidden at this point and the
    // reset has to bring it back.
    DeckLeaveBtnReset();
    EXPECT_EQ(DeckGetBoardSprite(18)->flags & DRAWFLAG_HIDE, 0u);
}

TEST_F(DeckTaskTest, WithoutTheLeaveButtonNeitherPictureShowsNorAnswers)
{
    // The running task is removed first, so the one created with 0 is the only board task. The
    // click below is inside the button's rectangle, and its answer of 0 comes from the missing
    // button.
    TaskDeleteById(DECK_TASK_ID);
    ASSERT_NE(DeckTaskCreate(0), nullptr);
    INPUTSTATE in = {};
    in.nX = 40;
    in.nY = 380;
    in.wPush = INPUT_LCLICK;
    EXPECT_EQ(DeckLeaveBtnClick(&in), 0);
    EXPECT_NE(DeckGetBoardSprite(18)->flags & DRAWFLAG_HIDE, 0u);
    EXPECT_NE(DeckGetBoardSprite(19)->flags & DRAWFLAG_HIDE, 0u);
}

TEST_F(DeckTaskTest, TheTaskInstallsItsLinksAndPutsTheOthersBack)
{
    const BLBOARDLINKS& running = BlGetBoardLinks();
    EXPECT_EQ(running.pfnLayoutRule, &DeckLayoutRule);
    EXPECT_EQ(running.pfnLayoutHand, &DeckLayoutHand);
    EXPECT_EQ(running.pfnRefreshMarks, &DeckRefreshMarks);
    // The pointer is copied before the task is deleted, so the later comparison uses the value
    // from while the task was running.
    const auto face = running.pfnGetFace;
    // A held card, a started action and a guide give the deletion something to clean up. Without
    // them the checks for zero actions and a null guide would prove nothing.
    BuildSide(0, "hand: 7");
    BlSetHoldCard(0, 0);
    SetActHoldToDustBox(0);
    FormSetGuide(3);
    TaskDeleteById(DECK_TASK_ID);
    const BLBOARDLINKS& after = BlGetBoardLinks();
    EXPECT_EQ(after.pfnLayoutRule, nullptr);
    EXPECT_EQ(after.pfnLayoutHand, nullptr);
    EXPECT_EQ(after.pfnRefreshMarks, nullptr);
    EXPECT_EQ(after.pfnGetFace, face) << "the faces are not the board task's";
    EXPECT_EQ(ActGetCount(), 0);
    EXPECT_EQ(ActDoneFlags[ACTDONE_HOLD_TO_DUST], 0u) << "released, not finished";
    EXPECT_EQ(g_FormGuide, nullptr);
    EXPECT_EQ(g_Memory.CountTagged("KORV"), 0u);
}

TEST_F(DeckTaskTest, MarksDimCardsThroughTheRefresh)
{
    BuildSide(0, "hand: 1; infl0: 7+8; rule: 9");
    // Only the top card is marked, yet its power card is expected at 0.75 too: the refresh applies
    // the mark to the whole stack.
    BlGetInflTop(0, 3)->pTop->marks = BL_MARK_DIM;
    DeckRefreshMarks(2, 1.0f, 0.0f, 1, 1);
    EXPECT_FLOAT_EQ(BlGetInflTop(0, 3)->pTop->sprite.alpha, 0.75f);
    EXPECT_FLOAT_EQ(BlGetInflTop(0, 3)->pPower[0]->sprite.alpha, 0.75f);
    EXPECT_FLOAT_EQ(BlGetRuleStack(0, 0)->pTop->sprite.alpha, 0.0f) << "the open hand hides the human's rule area";
    EXPECT_FLOAT_EQ(BlGetDeck(0)->pHand[0]->sprite.alpha, 1.0f);
    // The alpha flag is set even where the alpha is 1, so the flag alone does not tell that a card
    // is dimmed.
    EXPECT_NE(BlGetDeck(0)->pHand[0]->sprite.flags & SPRFLAG_ALPHA, 0u);
}

}  // namespace
