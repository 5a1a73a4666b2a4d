// The screen actions and the battle, on the real board and message-window
// tasks under the frame stepper, with the battle's questions answered by the
// stand-in battle task.
#include <gtest/gtest.h>

#include <cmath>

#include "boardAction.h"
#include "boardState.h"
#include "boardCards.h"
#include "board_fixture.h"
#include "deckTask.h"
#include "drawList.h"
#include "formWindow.h"
#include "plat_text.h"
#include "startup.h"

namespace {

std::vector<std::string> g_reactions;
// Stores the event number, followed by the card number if there is a card: "3 20" is event 3 for
// card 20. The battle table compares these strings in order.
void RecordReaction(int event, BattleCard* card, int)
{
    g_reactions.push_back(std::to_string(event) + (card ? " " + std::to_string(card->pCard->cardNo) : ""));
}

// Starts the board for each test and logs card reactions. The battle table builds on this fixture
// too.
class ScreenActionTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        StartBoard();
        g_reactions.clear();
        BlSetReactionProc(RecordReaction);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, so the proc is removed before the board
        // goes away.
        BlSetReactionProc(nullptr);
        BoardFixture::TearDown();
    }
    // Battle cards: 20 attack 3 endurance 2; 21 attack 2 endurance 3; 22
    // attack 1 endurance 1; 23 attack 0; 24 and 25 named, attack 2 endurance 2.
    std::vector<TestCard> Cards() const override
    {
        std::vector<TestCard> cards = BoardTestCards();
        // nameId stays 0 for the plain fighters. Cards 24 and 25 get different ones, and the last
        // battle shows the effect: destroyed named cards go to the damage pile instead of dust.
        const auto fighter = [&](uint16_t no, uint8_t attack, uint8_t endurance, const char* name, uint16_t nameId = 0) {
            TestCard c{no};
            c.mental = 2;
            c.attack = attack;
            c.endurance = endurance;
            c.name = name;
            c.nameId = nameId;
            cards.push_back(c);
        };
        fighter(20, 3, 2, "Attacker");
        fighter(21, 2, 3, "Guard");
        fighter(22, 1, 1, "Weak");
        fighter(23, 0, 1, "Zero");
        fighter(24, 2, 2, "Twin", 30);
        fighter(25, 2, 2, "Other", 31);
        return cards;
    }
    // The frame count returned is compared with exact animation lengths, so these tests pin timing
    // as well as outcome.
    int Steps(const std::function<bool()>& done, int limit = 600) { return stepper->StepUntil(done, limit); }
};

// Panel sprite 0 is the panel itself, so the lamp of phase 0 is sprite 1 and that of phase 5 is
// sprite 6.
SPRITEDRAW* Lamp(int player, int phase) { return DeckGetPanelSprite(player, 1 + phase); }
bool Hidden(const SPRITEDRAW* s) { return (s->flags & DRAWFLAG_HIDE) != 0; }

TEST_F(ScreenActionTest, TheDealLaysTwentyCardsASideEveryFifteenFramesAndAShortDeckOnlyWhatItHolds)
{
    BuildSide(0, "deck: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    BuildSide(1, "deck: 7 8 9 7 8");
    // Blank sprites make a null texture mean "not dealt yet", whatever BuildSide gave the cards.
    for (int player = 0; player < 2; ++player)
        for (int k = 0; k < BlGetDeck(player)->deck.nCount; ++k) BlGetDeck(player)->deck.pCard[k]->sprite = SPRITEDRAW{};
    ActQueueDeal();
    const CardPile& human = BlGetDeck(0)->deck;
    const CardPile& cpu = BlGetDeck(1)->deck;
    // Fifteen frames pass before anything is laid, and frame 16 lays slots 0 to 19. Slots 20 to 39
    // follow by frame 32, and the deal reports its end by frame 48, after one more wait.
    stepper->Step(15);
    EXPECT_EQ(human.pCard[0]->sprite.pTexture, nullptr) << "the first 15 frames wait";
    stepper->Step();
    EXPECT_EQ(human.pCard[19]->sprite.pTexture, g_pCardBackTex);
    EXPECT_EQ(human.pCard[20]->sprite.pTexture, nullptr);
    // The short deck has five cards, so the first round has to stop at slot 4 rather than run on
    // to slot 19.
    EXPECT_EQ(cpu.pCard[4]->sprite.pTexture, g_pCardBackTex);
    EXPECT_FALSE(DeckIsDealFinished());
    stepper->Step(16);
    EXPECT_EQ(human.pCard[39]->sprite.pTexture, g_pCardBackTex);
    EXPECT_FALSE(DeckIsDealFinished());
    stepper->Step(16);
    EXPECT_TRUE(DeckIsDealFinished());
    EXPECT_EQ(DescribeSide(1), "deck: 7 8 9 7 8") << "the short deck laid only its own slots";
    // Slot k lies half k pixels further along its pile.
    const struct {
        const BattleCard* card;
        int x, y;
        float rotZ;
    } slots[] = {{human.pCard[0], 710, 405, 3 * 3.14159265f / 2}, {human.pCard[39], 691, 386, 3 * 3.14159265f / 2},
                 {cpu.pCard[0], 20, 95, 3.14159265f / 2}, {cpu.pCard[4], 22, 97, 3.14159265f / 2}};
    // Half pixels are dropped: slot 39 lies 19 further along, at 710 - 19 = 691 and 405 - 19 =
    // 386. The other side's pile grows the opposite way, so its slot 4 is at 20 + 2 = 22.
    for (const auto& s : slots) {
        EXPECT_EQ(s.card->sprite.x, s.x);
        EXPECT_EQ(s.card->sprite.y, s.y);
        EXPECT_FLOAT_EQ(s.card->sprite.rotZ, s.rotZ);
        EXPECT_FLOAT_EQ(s.card->sprite.scale, 0.25f);
        EXPECT_EQ(s.card->sprite.priority, 650);
        EXPECT_EQ(s.card->sprite.flags, SPRFLAG_TRANSFORM);
    }
}

TEST_F(ScreenActionTest, HandsOpenAndCloseOverTenFramesFadingTheRuleAreaUnderThem)
{
    const struct {
        // Player 2 stands for both hands at once. The second value of fromY and toY belongs to
        // side 1 and matters just in that case.
        int player;
        int open;
        int fromY[2], toY[2];
        int mode;
        int x0;  // of hand card 0: laid out for five cards around the index, else as built
    } cases[] = {
        {0, 1, {580, 0}, {440, 0}, 2, 228},
        {0, 0, {440, 0}, {580, 0}, 1, 298},
        {2, 1, {580, -80}, {440, 60}, 2, 298},
    };
    for (const auto& c : cases) {
        BuildSide(0, "hand: 1 7; rule: 8");
        BuildSide(1, "hand: 9; rule: 1");
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < BlGetDeck(p)->nMyCardCount; ++i) BlGetDeck(p)->pHand[i]->sprite.y = c.fromY[p];
        SetActHandOpen(c.player, c.open, 5);
        std::vector<int> ys;
        // The height is sampled inside the stop condition, which gives one sample per frame.
        // Between 580 and 440 the fifth sample must be 510.
        const int frames = Steps([&] {
            ys.push_back(BlGetDeck(0)->pHand[1]->sprite.y);
            return IsActHandOpenEnd();
        });
        EXPECT_EQ(frames, 10) << c.player << c.open;
        for (int p = 0; p < 2; ++p) {
            // A hand that wasn't asked to move isn't checked.
            if (c.player != 2 && c.player != p) continue;
            EXPECT_EQ(BlGetDeck(p)->pHand[0]->sprite.y, c.toY[p]);
            EXPECT_EQ(BlGetDeck(p)->nScrollMode, c.mode);
            // An open hand covers the rule area, so the cards there fade to 0 and come back to 1
            // when it closes.
            EXPECT_FLOAT_EQ(BlGetDeck(p)->pRule[0]->pTop->sprite.alpha, c.open ? 0.0f : 1.0f);
        }
        EXPECT_EQ(ys[4], (c.fromY[0] + c.toY[0]) / 2) << "halfway after five frames";
        EXPECT_EQ(BlGetDeck(0)->nHandFirst, 0) << "both hands ignore the index";
        EXPECT_EQ(BlGetDeck(0)->pHand[0]->sprite.x, c.x0) << c.player << c.open;
    }
}

TEST_F(ScreenActionTest, ALampBlinksDarkOnFramesSevenToThirteenAndTwentyOneToTwentySeven)
{
    SetActPhaseLamp(0, 1, 2);
    std::string dark;
    // One character is added per frame: 6 lit, 7 dark, 7 lit, 7 dark and 3 lit make up the 30. The
    // other five lamps must stay hidden throughout.
    for (int frame = 1; frame <= 30; ++frame) {
        stepper->Step();
        dark += Hidden(Lamp(0, 2)) ? 'x' : '.';
        for (int phase : {0, 1, 3, 4, 5}) EXPECT_TRUE(Hidden(Lamp(0, phase)));
    }
    EXPECT_EQ(dark, "......xxxxxxx.......xxxxxxx...");
    EXPECT_TRUE(IsActPhaseEnd());
    EXPECT_FALSE(Hidden(Lamp(0, 2))) << "left lit";
}

TEST_F(ScreenActionTest, PanelsSlideInThenBlinkAndSlideOutExactly)
{
    SetActPhasePanel(1, 1, 4);
    // Ten frames of sliding come first, then the 30 frames of lamp blinking. Sliding out takes
    // just the ten.
    EXPECT_EQ(Steps(IsActPhaseEnd), 10 + 30);
    const SPRITEDRAW* panel = DeckGetPanelSprite(1, 0);
    EXPECT_EQ(panel->x, 524);
    EXPECT_EQ(panel->y, 23);
    EXPECT_EQ(panel->priority, 3646);
    EXPECT_EQ(panel->flags & SPRFLAG_TRANSFORM, 0u);
    // The lamp's priority is one above the panel's 3646, and the pair must keep that step.
    EXPECT_EQ(Lamp(1, 4)->priority, 3647);
    EXPECT_FALSE(Hidden(Lamp(1, 4)));
    SetActPhasePanel(1, 0, 5);
    EXPECT_EQ(Steps(IsActPhaseEnd), 10);
    EXPECT_EQ(panel->x, 656);
    EXPECT_FLOAT_EQ(panel->scale, 0.5f);
    EXPECT_EQ(panel->priority, 641);
    EXPECT_EQ(Lamp(1, 0)->x, 673);
    EXPECT_EQ(Lamp(1, 0)->y, 129);
}

// What the player saw at each click of a battle: the guide and the veil.
struct Seen {
    std::string guide;
    int veil;
    int veilArea;
    // Lets whole lists of Seen be compared with a single EXPECT_EQ.
    bool operator==(const Seen&) const = default;
};
// Used by the test library when a comparison fails. The guide is Shift-JIS, so it is converted to
// UTF-8 to be readable in the output.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << PlatSjisToUtf8(s.guide) << ", " << s.veil << s.veilArea << "}";
}

// One battle from set-up to outcome: both sides before and after, the arguments of SetActBattle,
// the scripted answers, and the logs expected. A guardIndex of -1 appears when the target is an
// influence pile's top card.
struct BattleCase {
    const char* name;
    const char* side0;
    const char* side1;
    int attacker, area, index, defender, guardArea, guardIndex;
    std::vector<GuardAnswer> script;
    int result;
    const char* after0;
    const char* after1;
    std::vector<std::string> reactions;
    std::vector<int> questions;
    std::vector<Seen> seen;
};

class BattleTable : public ScreenActionTest, public testing::WithParamInterface<BattleCase> {};

TEST_P(BattleTable, PlaysOutToItsResult)
{
    const BattleCase& c = GetParam();
    BuildSide(0, c.side0);
    BuildSide(1, c.side1);
    ShowFaces(0);
    ShowFaces(1);
    StandInBattleTaskCreate(c.script);
    SetActBattle(c.attacker, c.area, c.index, c.defender, c.guardArea, c.guardIndex);
    EXPECT_EQ(GetActBattleResult(), 0);
    std::vector<Seen> seen;
    std::string last;
    // A result of 0 means the battle is still running. The 1500-frame limit turns a stuck battle
    // into a failed check instead of an endless loop.
    for (int frame = 0; frame < 1500 && GetActBattleResult() == 0; ++frame) {
        stepper->Step();
        const std::string guide = g_FormGuide ? g_FormGuide->pText : "";
        // A guide is recorded and clicked once, when its text first appears. Since last is also
        // updated on empty frames, the same text shown again after a gap counts as new.
        if (!guide.empty() && guide != last) {
            seen.push_back({guide, g_Fade.m_bVeil, g_Fade.m_iVeilArea});
            stepper->Click(400, 300);
        }
        last = guide;
    }
    EXPECT_EQ(GetActBattleResult(), c.result);
    // The result can be set while actions are still queued, so the piles are compared after those
    // have had up to 200 frames to finish.
    stepper->StepUntil([] { return ActGetCount() == 0; }, 200);
    EXPECT_EQ(DescribeSide(0), c.after0);
    EXPECT_EQ(DescribeSide(1), c.after1);
    EXPECT_EQ(g_reactions, c.reactions);
    EXPECT_EQ(StandInBattleQuestions(), c.questions);
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(g_Fade.m_bVeil) << "the veil is off when the battle ends";
    EXPECT_EQ(g_FormGuide, nullptr);
    EXPECT_TRUE(Hidden(DeckGetBattleSprite(0)));
}

// The fields are the question, the answer, and the area and index of the chosen guard. Questions 7
// and 9 go to the CPU, for whether to guard and with which card; 6 and 8 are the same pair for the
// human.
const GuardAnswer kCpuNoGuard = {7, ACT_ANSWER_NO_GUARD, 0, 0};
const GuardAnswer kCpuGuard = {7, ACT_ANSWER_GUARD, 0, 0};
const GuardAnswer kHumanNoGuard = {6, ACT_ANSWER_NO_GUARD, 0, 0};
const GuardAnswer kHumanGuard = {6, ACT_ANSWER_GUARD, 0, 0};

// Unguarded attacks flip as many deck cards as the attack value: attack 3 on 7 damage gives 10 and
// wins, while attack 2 gives 9 and play goes on. Guarded, a card falls when the other's attack
// reaches its endurance, so 20 (3/2) and 21 (2/3) destroy each other. In the last case both named
// cards join 9 damage, so both sides reach 10 and it is a draw.
const BattleCase kBattles[] = {
    {"UnguardedAttackEmptiesTheDeckAndWins", "rule: 20", "deck: 4 4; damage: 4 4 4 4 4 4 4 4", 0, 8, 0, 1, 8, 0,
     {kCpuNoGuard}, VSRES_WIN, "rule: 20", "damage: 4 4 4 4 4 4 4 4 4 4", {"3 20", "4 20"}, {7},
     {{"「Attacker」の攻撃／相手はガードしませんでした。", 1, 0}}},
    {"NineDamageGoesOn", "rule: 24", "deck: 4 4; damage: 4 4 4 4 4 4 4", 0, 8, 0, 1, 8, 0, {kCpuNoGuard}, VSRES_GOON,
     "rule: 24", "damage: 4 4 4 4 4 4 4 4 4", {"3 24", "4 24", "0 24"}, {7},
     {{"「Twin」の攻撃／相手はガードしませんでした。", 1, 0}}},
    {"TenDamageAfterTheLastFlipLoses", "rule: 20", "deck: 4 4 4 4; damage: 4 4 4 4 4 4 4", 0, 8, 0, 1, 8, 0,
     {kCpuNoGuard}, VSRES_WIN, "rule: 20", "deck: 4; damage: 4 4 4 4 4 4 4 4 4 4", {"3 20", "4 20"}, {7},
     {{"「Attacker」の攻撃／相手はガードしませんでした。", 1, 0}}},
    {"TheCpusAttackOnTheHumanNeedsNoClick", "deck: 4", "rule: 22", 1, 8, 0, 0, 8, 0, {kHumanNoGuard}, VSRES_GOON,
     "damage: 4", "rule: 22", {"4 22", "0 22"}, {6}, {}},
    {"AttackZeroFlipsNothing", "rule: 23", "deck: 4 4", 0, 8, 0, 1, 8, 0, {kCpuNoGuard}, VSRES_GOON, "rule: 23",
     "deck: 4 4", {"3 23", "4 23"}, {7}, {{"「Zero」の攻撃／相手はガードしませんでした。", 1, 0}}},
    {"GuardEqualToTheEnduranceDestroysBoth", "rule: 20+7", "rule: 21+8", 0, 8, 0, 1, 8, 0,
     {kCpuGuard, {9, ACT_ANSWER_GUARD, 8, 0}}, VSRES_GOON, "dust: 7 20", "dust: 8 21",
     {"3 20", "5 20"}, {7, 9},
     {{"「Attacker」の攻撃", 1, 0}, {"「Guard」でガードしました。", 1, 0}, {"引き分けです。", 1, 0}}},
    {"HumanCancelsThenGuardsAndWins", "rule: 21+7", "rule: 22", 1, 8, 0, 0, 8, 0,
     {kHumanGuard, {8, ACT_ANSWER_CANCEL, 0, 0}, kHumanGuard, {8, ACT_ANSWER_GUARD, 8, 0}}, VSRES_GOON, "dust: 7; rule: 21",
     "dust: 22", {"6 22"}, {6, 8, 6, 8}, {{"「Guard」でガードしました。", 1, 0}, {"「Guard」の勝利です。", 1, 0}}},
    {"ABadGuardIndexIsNoGuard", "rule: 22", "deck: 4; rule: 21+8", 0, 8, 0, 1, 8, 0,
     {kCpuGuard, {9, ACT_ANSWER_GUARD, 8, 5}}, VSRES_GOON, "rule: 22", "damage: 4; rule: 21+8",
     {"3 22", "4 22", "0 22"}, {7, 9},
     {{"「Weak」の攻撃", 1, 0}, {"「Weak」の攻撃／相手はガードしませんでした。", 1, 0}}},
    {"AnAttackOnTheOwnInfluenceTop", "infl0: 22; rule: 20", "", 0, 8, 0, 0, 3, -1, {}, VSRES_GOON, "dust: 22; rule: 20",
     "", {"6 20"}, {}, {{"「Attacker」の攻撃", 1, 0}, {"「Attacker」の勝利です。", 1, 0}}},
    {"BothNamedCardsToTenDamageIsADraw", "damage: 4 4 4 4 4 4 4 4 4; rule: 24+7", "damage: 4 4 4 4 4 4 4 4 4; rule: 25+8",
     0, 8, 0, 1, 8, 0, {kCpuGuard, {9, ACT_ANSWER_GUARD, 8, 0}}, VSRES_DRAW,
     "dust: 7; damage: 4 4 4 4 4 4 4 4 4 24", "dust: 8; damage: 4 4 4 4 4 4 4 4 4 25", {"3 24", "5 24"}, {7, 9},
     {{"「Twin」の攻撃", 1, 0}, {"「Other」でガードしました。", 1, 0}, {"引き分けです。", 1, 0}}},
};

// The test library needs unique names made of letters, digits and underscores, so a case's name
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Battles, BattleTable, testing::ValuesIn(kBattles),
                         [](const testing::TestParamInfo<BattleCase>& info) { return info.param.name; });

TEST_F(ScreenActionTest, TheHumansGuardChoiceLiesUnderAVeilOverTheUpperHalf)
{
    BuildSide(0, "rule: 21+7");
    BuildSide(1, "rule: 22");
    // The script answers just question 6. Question 8 stays open, which holds the battle at the
    // guard choice so that the veil can be examined.
    StandInBattleTaskCreate({kHumanGuard});
    SetActBattle(1, 8, 0, 0, 8, 0);
    ASSERT_GT(Steps([] { return StandInBattleQuestions().size() == 2; }), 0);
    stepper->Step();
    EXPECT_EQ(StandInBattleQuestions(), (std::vector<int>{6, 8}));
    EXPECT_TRUE(g_Fade.m_bVeil);
    EXPECT_EQ(g_Fade.m_iVeilArea, FADE_VEIL_UPPER);
    EXPECT_TRUE(Hidden(DeckGetBattleSprite(0)));
    EXPECT_EQ(GetActBattleResult(), 0) << "the battle waits for the human";
    // The choice arrives on a later frame.
    stepper->Step(5);
    // Without an answer the battle has to keep waiting, however many frames pass.
    EXPECT_EQ(GetActBattleResult(), 0);
}

}  // namespace
