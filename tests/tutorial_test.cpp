#include <gtest/gtest.h>

#include <set>

#include "boardAction.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "memory.h"
#include "setting.h"
#include "support/board_fixture.h"
#include "support/tutorial_player.h"
#include "taskList.h"
#include "tutorial.h"

namespace {

constexpr int kFrameCap = 30000;

// The tutorial's cards as the lessons need them: 82 and 156 go to the rule
// area, 209 breaks 156 paid from 82, the CPU's 26 guards and falls.
std::vector<TestCard> TutorialCards(const std::set<int>& missing = {})
{
    std::vector<TestCard> c;
    const auto add = [&](uint16_t no, uint8_t kind, uint8_t faction, uint8_t mental, uint8_t attack, uint8_t endurance) {
        if (missing.count(no)) return static_cast<TestCard*>(nullptr);
        c.push_back(TestCard{no});
        TestCard& t = c.back();
        t.kind = kind;
        t.faction = faction;
        t.mental = mental;
        t.attack = attack;
        t.endurance = endurance;
        return &t;
    };
    add(1, CARD_KIND_CHARACTER, 0, 1, 1, 1);
    add(82, CARD_KIND_CHARACTER, 1, 1, 2, 2);
    if (TestCard* t = add(156, CARD_KIND_CHARACTER, 3, 0, 1, 1)) t->nameId = 30;
    if (TestCard* t = add(209, CARD_KIND_BREAK, 1, 2, 3, 3)) {
        t->nameId = 30;
        t->cost = 1;
        t->factor = 1;
        t->drawBonus = 1;
    }
    for (uint16_t no : {159, 179, 181, 112, 222, 20, 131, 44, 145, 55, 19, 139}) add(no, CARD_KIND_CHARACTER, 0, 0, 1, 1);
    add(208, CARD_KIND_BREAK, 0, 1, 1, 1);
    add(210, CARD_KIND_BREAK, 0, 1, 1, 1);
    add(26, CARD_KIND_CHARACTER, 0, 1, 2, 2);
    add(42, CARD_KIND_BREAK, 0, 1, 2, 2);
    add(149, CARD_KIND_BREAK, 0, 1, 1, 1);
    return c;
}

class TutorialTest : public BoardFixture {
protected:
    std::vector<TestCard> Cards() const override { return TutorialCards(Missing()); }
    virtual std::set<int> Missing() const { return {}; }

    void Start()
    {
        g_bTutorialClear = 0;
        ASSERT_NE(CreateFormTask(), nullptr);
        ASSERT_NE(CreateTutorial(), nullptr);
        stepper->Step();
    }
    // Plays until the step is reached; fails when it never is.
    void PlayTo(int step)
    {
        TutorialPlayer player(*stepper);
        player.onFrame = [step](int now) { return now != step; };
        player.Run(kFrameCap);
        ASSERT_EQ(TutorialStep(), step);
    }
};

TEST_F(TutorialTest, HitTestsTakeTheFrameWithoutItsRightAndBottomEdges)
{
    Start();
    SPRITEDRAW& frame = TutorialGetSprites()[TUTSPR_FRAME];
    frame.x = 88;
    frame.y = 440;
    const struct {
        int x, y, upright;
    } upright[] = {{88, 440, 1}, {157, 539, 1}, {158, 440, 0}, {88, 540, 0}, {87, 440, 0}, {88, 439, 0}};
    for (const auto& c : upright) EXPECT_EQ(TutorialHitFrame(c.x, c.y), c.upright) << c.x << "," << c.y;
    // Sideways at the turned place of (156, 490): 100 by 70 from there.
    const DECKPOS turned = CardTurnedPos(156, 490, 70, 100);
    frame.x = turned.x;
    frame.y = turned.y;
    const struct {
        int x, y, hit;
    } sideways[] = {{156, 490, 1}, {255, 559, 1}, {256, 490, 0}, {156, 560, 0}, {155, 500, 0}, {200, 489, 0}};
    for (const auto& c : sideways) EXPECT_EQ(TutorialHitFrameTurned(c.x, c.y), c.hit) << c.x << "," << c.y;
    // The deck: 40 cards pull the pile 19 pixels up and left.
    const DECKPOS deck = DeckGetAreaPos(0, BL_AREA_DECK);
    ASSERT_EQ(BlGetDeck(0)->deck.nCount, 40);
    const struct {
        int dx, dy, hit;
    } pile[] = {{-19, -19, 1}, {80, 50, 1}, {81, 50, 0}, {80, 51, 0}, {-20, 0, 0}, {0, -20, 0}};
    for (const auto& c : pile) EXPECT_EQ(TutorialHitDeck(deck.x + c.dx, deck.y + c.dy), c.hit) << c.dx << "," << c.dy;
}

TEST_F(TutorialTest, PressesAwayFromTheHighlightChangeNothing)
{
    Start();
    PlayTo(81);  // the frame on hand card 0
    stepper->Step(2);
    const std::string human = DescribeSide(0), cpu = DescribeSide(1);
    const int queued = ActGetCount();
    stepper->Click(700, 100);
    stepper->PointAt(700, 100);
    stepper->PressKey(PLATKEY_SPACE);
    EXPECT_EQ(TutorialStep(), 81);
    EXPECT_EQ(DescribeSide(0), human);
    EXPECT_EQ(DescribeSide(1), cpu);
    EXPECT_EQ(ActGetCount(), queued);
    EXPECT_EQ(BlGetDeck(0)->nHoldIndex, -1);
}

TEST_F(TutorialTest, ThePressThatClosesAPageDoesNotAlsoHitTheFrameBehindIt)
{
    Start();
    PlayTo(79);
    // The pointer on hand card 0, where the next step puts the frame.
    stepper->Click(88 + 35, 440 + 50);
    stepper->Step(3);
    EXPECT_EQ(TutorialStep(), 81);
    EXPECT_EQ(BlGetDeck(0)->nHoldIndex, -1);
}

TEST_F(TutorialTest, ACloseRequestAtAnUnlistedStepKeepsTheStep)
{
    Start();
    PlayTo(81);
    int32_t answer = -1;
    ASSERT_EQ(TaskSendMsg(TUTORIAL_TASK_ID, FORM_MSG_CLOSE, nullptr, 0, &answer), 1);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(TutorialStep(), 81);
}

TEST_F(TutorialTest, KeptPagesOnlyChangeTheirText)
{
    Start();
    PlayTo(18);
    FormWindow* window = TutorialGetWindow();
    ASSERT_NE(window, nullptr);
    TutorialPlayer player(*stepper);
    for (int step : {20, 20, 20}) {
        const std::string before = window->runs[0].text;
        player.Move();
        stepper->Step();
        EXPECT_EQ(TutorialStep(), step);
        EXPECT_EQ(TutorialGetWindow(), window);
        EXPECT_EQ(g_FormList, window);
        EXPECT_NE(std::string(window->runs[0].text), before);
    }
}

TEST_F(TutorialTest, PointerBlinksAndFramePulses)
{
    Start();
    PlayTo(20);
    const SPRITEDRAW& pointer = TutorialGetSprites()[TUTSPR_POINTER];
    const SPRITEDRAW& frame = TutorialGetSprites()[TUTSPR_FRAME];
    std::vector<float> alphas, pulse;
    for (int i = 0; i < 48; ++i) {
        stepper->Step();
        alphas.push_back(pointer.alpha);
        pulse.push_back(frame.alpha);
    }
    // Six frames on, six off, three times over, then it stays on.
    for (int i = 0; i < 36; ++i) EXPECT_EQ(alphas[size_t(i)], (i + 1) / 6 % 2 ? 0.0f : 1.0f) << i;
    EXPECT_EQ(alphas.back(), 1.0f);
    for (float a : pulse) {
        EXPECT_GE(a, 0.75f);
        EXPECT_LE(a, 1.0f);
    }
}

TEST_F(TutorialTest, ARunFromFirstPageToTheEnd)
{
    Start();
    TutorialPlayer player(*stepper);
    std::map<int, std::string> sides;
    bool consistent = true;
    int drawCountAt374 = -1;
    std::vector<int> wrongClicks;
    player.onFrame = [&](int step) {
        consistent = consistent && SideIsConsistent(0) && SideIsConsistent(1);
        // The first step seen in each stretch: a click may run past single steps.
        for (const auto& [from, to] : {std::pair{160, 206}, std::pair{310, 367}, std::pair{450, 457}})
            if (step >= from && step <= to && !sides.count(from)) sides[from] = DescribeSide(0) + " || " + DescribeSide(1);
        if (step == 450 && drawCountAt374 < 0) drawCountAt374 = BlGetDrawCount(0);
        return true;
    };
    player.onFrameClick = [&](int step, int x, int y) {
        const int hit = TutorialHitFrame(x, y) || TutorialHitFrameTurned(x, y) || TutorialHitDeck(x, y);
        if (!hit) wrongClicks.push_back(step);
    };
    ASSERT_EQ(player.Run(kFrameCap), 1) << "stuck at step " << TutorialStep();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(wrongClicks.empty());
    EXPECT_EQ(player.FrameClicks(), 21);
    EXPECT_EQ(drawCountAt374, 2);
    EXPECT_EQ(g_bTutorialClear, 1);
    EXPECT_EQ(TaskScan(DECK_TASK_ID), nullptr);
    EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
    EXPECT_EQ(faces->Outstanding(), 0);
    for (const auto& [step, side] : sides) RecordProperty("side" + std::to_string(step), side);
    EXPECT_EQ(sides.size(), 3u);
}

TEST_F(TutorialTest, LeavingMidLessonFreesEverythingAndKeepsTheSetting)
{
    for (int step : {5, 12, 504, 398}) {
        SCOPED_TRACE(step);
        Start();
        PlayTo(step);
        TaskDeleteById(TUTORIAL_TASK_ID);
        stepper->Step();
        EXPECT_EQ(TaskScan(DECK_TASK_ID), nullptr);
        EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
        EXPECT_EQ(g_Memory.CountTagged("KORV"), 0u);
        EXPECT_EQ(faces->Outstanding(), 0);
        EXPECT_EQ(g_bTutorialClear, 0);
        EXPECT_EQ(g_FormList, nullptr);
        TaskDeleteById(FORM_TASK_ID);
        g_Fade.Reset();
    }
}

class TutorialShortDataTest : public TutorialTest {
protected:
    // Each deck keeps two kinds of card: eight cards, under a first hand and its draws.
    std::set<int> Missing() const override { return {82, 156, 159, 179, 181, 112, 209, 222, 19, 20, 26, 131, 139, 42, 44, 55}; }
};

TEST_F(TutorialShortDataTest, MissingCardsSkipTheirPicksAndTheLessonEnds)
{
    Start();
    EXPECT_LT(BlGetDeck(0)->deck.nCount, 11);
    EXPECT_LT(BlGetDeck(1)->deck.nCount, 11);
    TutorialPlayer player(*stepper);
    int skipped = 0;
    player.onFrame = [&](int) {
        skipped = std::max(skipped, TutorialSkippedPicks());
        return true;
    };
    ASSERT_EQ(player.Run(kFrameCap), 1) << "stuck at step " << TutorialStep();
    EXPECT_GT(skipped, 0);
    EXPECT_EQ(g_bTutorialClear, 1);
}

}  // namespace
