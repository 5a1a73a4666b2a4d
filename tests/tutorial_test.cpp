#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "boardAction.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "memory.h"
#include "setting.h"
#include "sound.h"
#include "startup.h"
#include "sample_game.h"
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

// The open hand lies over the human's rule area, which fades out under it;
// once the hand is put away the rule area's characters show again, whatever
// a lesson clears or marks meanwhile.
TEST_F(TutorialTest, TheRuleAreaShowsWhileTheHandIsPutAway)
{
    Start();
    TutorialPlayer player(*stepper);
    std::set<int> hiddenAt;
    player.onFrame = [&](int step) {
        const PlayerDeck* deck = BlGetDeck(0);
        constexpr int kHandPutAway = 1;
        if (deck->nScrollMode != kHandPutAway) return true;
        for (int i = 0; i < deck->nRuleCount; ++i) {
            const SPRITEDRAW& s = deck->pRule[i]->pTop->sprite;
            if ((s.flags & SPRFLAG_ALPHA) && s.alpha <= 0.0f) hiddenAt.insert(step);
        }
        return true;
    };
    ASSERT_EQ(player.Run(kFrameCap), 1) << "stuck at step " << TutorialStep();
    EXPECT_EQ(hiddenAt, std::set<int>{});
}

// A lesson line that wraps leaves no full stop or comma alone at the start
// of the next line, as a reader of the lesson windows would see it.
TEST_F(TutorialTest, NoLessonLineBeginsWithAStopOrAComma)
{
    Start();
    TutorialPlayer player(*stepper);
    std::set<int> badSteps;
    player.onFrame = [&](int step) {
        const FormWindow* w = TutorialGetWindow();
        if (!w) return true;
        for (int i = 1; i < w->nRuns; ++i) {
            const TEXTDRAW& run = w->runs[i];
            const bool lineStart = run.x == w->runs[0].x && run.y > w->runs[0].y;
            if (lineStart && (strncmp(run.text, "。", 2) == 0 || strncmp(run.text, "、", 2) == 0)) badSteps.insert(step);
        }
        return true;
    };
    ASSERT_EQ(player.Run(kFrameCap), 1) << "stuck at step " << TutorialStep();
    EXPECT_EQ(badSteps, std::set<int>{});
}

TEST_F(TutorialTest, ARunFromFirstPageToTheEnd)
{
    Start();
    TutorialPlayer player(*stepper);
    // Where every card lies as each stretch begins (the first step seen in it:
    // a click may run past single steps). The lesson cards here are all of
    // faction 0 but 82, 156 and 209, so both flipped characters land in the
    // CPU's area 0.
    const struct {
        int from, to;
        const char *human, *cpu;
    } stretches[] = {
        // The first turn: 82 with a power card and 156 in the rule area.
        {160, 206,
         "deck: 82 82 156 156 156 159 159 159 179 179 179 181 181 181 112 112 112 208 208 208 209 209 210 210 210 210 "
         "222 222 222 179 112 181; hand: 82 159 208 222 209; rule: 82+209 | 156",
         "deck: 19 19 20 20 20 20 26 26 131 131 131 131 139 139 42 42 42 44 44 44 55 55 145 145 145 149 149 149 19 139 "
         "149 139 55; hand: 19 26 26 42 44 55 145"},
        // The second: 209 broke 156, paid with 82's power card, and took two more.
        {310, 367,
         "deck: 82 82 156 156 156 159 159 159 179 179 179 181 181 181 112 112 112 208 208 208 209 209 210 210 210 210 "
         "222 222 222 179 112; hand: 159 222; dust: 209; rule: 82+208 | 209/156+82+181",
         "deck: 19 19 20 20 20 20 26 26 131 131 131 131 139 139 42 42 42 44 44 44 55 55 145 145 145 149 149 149 19 139 "
         "149 139; hand: 19 26 42 44 145 55; rule: 26+55"},
        // The CPU's turn moved two stacks to its rule area, one with a broken character.
        {370, 374,
         "deck: 82 82 156 156 156 159 159 159 179 179 179 181 181 181 112 112 112 208 208 208 209 209 210 210 210 210 "
         "222 222 222 179 112; hand: 159 222; dust: 209; rule: 82+208 | 209/156+82+181",
         "deck: 19 19 20 20 20 20 26 26 131 131 131 131 139 139 42 42 42 44 44 44 55 55 145 145 145 149 149 149 19 139 "
         "149; hand: 44 145 55; rule: 26+55 | 42/19 | 139+26"},
        // After the last flip: two draws, two attacks paid, the guard gone, one damage.
        {428, 443,
         "deck: 82 82 156 156 156 159 159 159 179 179 179 181 181 181 112 112 112 208 208 208 209 209 210 210 210 210 "
         "222 222 222; hand: 159 222 112 179; dust: 209 181 82; rule: 82+208 | 209/156",
         "deck: 19 19 20 20 20 20 26 26 131 131 131 131 139 139 42 42 42 44 44 44 55 55 145 145 145 149 149 149; "
         "hand: 44 145 55; dust: 55 26; damage: 149; infl0: 19 | 139; rule: 42/19 | 139+26"},
    };
    std::map<int, std::pair<std::string, std::string>> sides;
    bool consistent = true;
    int drawCountAt374 = -1;
    std::vector<int> wrongClicks;
    player.onFrame = [&](int step) {
        consistent = consistent && SideIsConsistent(0) && SideIsConsistent(1);
        // The first step seen in each stretch: a click may run past single steps.
        for (const auto& st : stretches)
            if (step >= st.from && step <= st.to && !sides.count(st.from)) sides[st.from] = {DescribeSide(0), DescribeSide(1)};
        if (step == 450 && drawCountAt374 < 0) drawCountAt374 = BlGetDrawCount(0);
        return true;
    };
    std::vector<int> framesBesideTheirCard;
    player.onFrameClick = [&](int step, int x, int y) {
        const int hit = TutorialHitFrame(x, y) || TutorialHitFrameTurned(x, y) || TutorialHitDeck(x, y);
        if (!hit) wrongClicks.push_back(step);
        // An upright frame on the row of the hand and the rule area marks the
        // card that lies exactly there.
        const SPRITEDRAW& frame = TutorialGetSprites()[TUTSPR_FRAME];
        if (frame.y != 440 || frame.rotZ != 0.0f) return;
        const PlayerDeck* deck = BlGetDeck(0);
        bool under = false;
        for (int i = 0; i < deck->nMyCardCount; ++i)
            under = under || (deck->pHand[i]->sprite.x == frame.x && deck->pHand[i]->sprite.y == frame.y);
        for (int i = 0; i < deck->nRuleCount; ++i)
            under = under || (deck->pRule[i]->pTop->sprite.x == frame.x && deck->pRule[i]->pTop->sprite.y == frame.y);
        if (!under) framesBesideTheirCard.push_back(step);
    };
    ASSERT_EQ(player.Run(kFrameCap), 1) << "stuck at step " << TutorialStep();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(wrongClicks.empty());
    EXPECT_EQ(framesBesideTheirCard, std::vector<int>{});
    EXPECT_EQ(player.FrameClicks(), 21);
    EXPECT_EQ(drawCountAt374, 2);
    EXPECT_EQ(g_bTutorialClear, 1);
    EXPECT_EQ(TaskScan(DECK_TASK_ID), nullptr);
    EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
    EXPECT_EQ(faces->Outstanding(), 0);
    for (const auto& st : stretches) {
        ASSERT_TRUE(sides.count(st.from)) << st.from;
        EXPECT_EQ(sides[st.from].first, st.human) << st.from;
        EXPECT_EQ(sides[st.from].second, st.cpu) << st.from;
    }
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

// The game itself, as a player starts it on the sample data, the title at start-up.
class TutorialGameTest : public SampleGameTest {
protected:
    void Start() { StartStepped(10, 10); }
    void Quit()
    {
        stepper.reset();
        game->End();
    }
    // Steps until the title takes input (the opening runs first at start-up);
    // then whether it draws its story button.
    bool TitleShowsStory()
    {
        constexpr int kMenuStep = 6;
        const auto menuTakesInput = [] { return TaskScan(MENU_TASK_ID) && TaskScan(MENU_TASK_ID)->desc.progno == kMenuStep; };
        EXPECT_GT(stepper->StepUntil(menuTakesInput, 3000), 0) << "the title never took input";
        stepper->Step();
        const SPRITEDRAW* spr = MenuGetSprites();
        if (!spr) return false;
        for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE))
            for (const int i : {2 + 2 * MENU_BTN_STORY, 3 + 2 * MENU_BTN_STORY})
                if (r.sprite.pTexture == spr[i].pTexture && r.sprite.x == spr[i].x && r.sprite.y == spr[i].y) return true;
        return false;
    }
    void ClickTutorialButton()
    {
        const SPRITEDRAW& button = MenuGetSprites()[2 + 2 * MENU_BTN_TUTORIAL];
        stepper->Click(button.x + 200, button.y + 20);
        ASSERT_GT(stepper->StepUntil([] { return TutorialTask() != nullptr; }, 300), 0);
    }
    // No holder of the card's board picture is left but the one this takes.
    static bool Uncached(uint16_t cardNo)
    {
        GlobalGetCardTex(cardNo, 1, 0);
        return GlobalReleaseCardTex(cardNo, 1, 0) == 0;
    }
    std::vector<uint8_t> File(const char* name) const { return ReadBytes((game->Dir() / name).string()); }
    std::string Ini() const
    {
        const std::vector<uint8_t> bytes = File("Lumbrook.ini");
        return std::string(bytes.begin(), bytes.end());
    }

};

TEST_F(TutorialGameTest, FromTheTitleThroughTheLessonsAndBackWithTheStoryKept)
{
    Start();
    const std::vector<uint8_t> save = File("save.dat");
    ASSERT_FALSE(save.empty()) << "a first start writes the save file";
    EXPECT_FALSE(TitleShowsStory());

    // Closed mid-lesson: the setting stays as it was.
    ClickTutorialButton();
    TutorialPlayer early(*stepper);
    early.onFrame = [](int step) { return step < 100; };
    early.Run(kFrameCap);
    ASSERT_NE(TutorialTask(), nullptr);
    Quit();
    EXPECT_NE(Ini().find("002=0"), std::string::npos) << Ini();

    Start();
    EXPECT_FALSE(TitleShowsStory());
    ClickTutorialButton();
    // With ORV_TEST_SHOTS set, the first frame of every step and the frame
    // each click on the highlight lands on are saved to be looked at.
    const bool shots = getenv("ORV_TEST_SHOTS") != nullptr;
    TutorialPlayer player(*stepper);
    int skipped = 0, lastStep = -1;
    bool effectsLoaded = true, illustrationGone = true, pastStep11 = false;
    player.onFrame = [&](int step) {
        skipped = std::max(skipped, TutorialSkippedPicks());
        effectsLoaded = effectsLoaded && g_SoundMng.FindSlot(1) >= 0 && g_SoundMng.FindSlot(2) >= 0;
        // Step 11 gives the deck lesson's pictures back; card 210 shows nowhere after it.
        if (pastStep11 && step != 11) illustrationGone = illustrationGone && Uncached(210);
        pastStep11 = pastStep11 || step == 11;
        if (shots && step != lastStep) stepper->SaveFrame(("tutorial_" + std::to_string(step)).c_str());
        lastStep = step;
        return true;
    };
    player.onFrameClick = [&](int step, int, int) {
        if (shots) stepper->SaveFrame(("tutorial_" + std::to_string(step) + "_click").c_str());
    };
    ASSERT_EQ(player.Run(kFrameCap), 1) << "stuck at step " << TutorialStep();
    EXPECT_EQ(skipped, 0) << "the sample data fits every lesson";
    EXPECT_TRUE(effectsLoaded);
    EXPECT_TRUE(illustrationGone);
    EXPECT_EQ(g_SoundMng.FindSlot(1), -1);
    EXPECT_EQ(g_SoundMng.FindSlot(2), -1);
    EXPECT_EQ(g_bTutorialClear, 1);
    EXPECT_TRUE(TitleShowsStory());
    if (shots) stepper->SaveFrame("tutorial_title");
    EXPECT_NE(Ini().find("002=0"), std::string::npos) << "written at exit only: " << Ini();
    Quit();
    EXPECT_NE(Ini().find("002=1"), std::string::npos) << Ini();
    EXPECT_EQ(File("save.dat"), save);

    Start();
    EXPECT_TRUE(TitleShowsStory());
}

}  // namespace
