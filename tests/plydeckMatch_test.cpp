// The human's turn in a whole match on the sample data: the real battle task,
// its cursors and menus, a position laid through the match fixture's seam.
// With ORV_TEST_SHOTS set, the menu, the dust box and the guard question are
// saved as pictures (the build folder's "shots"), to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Gloabel.h"
#include "boardBuilder.h"
#include "boardState.h"
#include "deckTask.h"
#include "drawList.h"
#include "formWindow.h"
#include "frame_stepper.h"
#include "match_fixture.h"
#include "plydeck.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

// The first unnamed character of mental power 1 in the sample's cards.
const CARDDATA* PlainCharacter()
{
    // Searching by properties keeps the tests independent of card numbers; null means the sample
    // has no such card, and the tests assert against that.
    for (int i = 0; i < GlobalGetCardNum(); ++i) {
        const CARDDATA* c = GlobalGetCardByIx(uint32_t(i));
        if (c && c->category == 1 && c->kind == CARD_KIND_CHARACTER && c->nameId == 0 && c->mental == 1) return c;
    }
    return nullptr;
}

// Plays a sample match up to the human's first turn before each test. The session holds the match
// and lays positions, the stepper runs frames and feeds clicks and keys, and the tests wait on the
// battle task's step number.
class PlyMatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        session = std::make_unique<MatchSession>();
        // The skip leaves SetUp at once, with no stepper made; TearDown still runs and resets the
        // empty pointer without effect.
        if (!session->Start(&why)) GTEST_SKIP() << why;
        stepper = std::make_unique<FrameStepper>();
        // The checks read sprites and the board: only pictures need the frames drawn.
        DrawListSetDiscardAll(getenv("ORV_TEST_SHOTS") ? 0 : 1);
        stepper->PointAt(300, 175);
        // Past the deal: the first turn begins once who goes first is settled.
        for (int k = 0; k < 20 && Step() < VSPROG_PLY; ++k) {
            // Stops at whichever comes first, the choice at VSPROG_RPS + 1 or the turn itself. The
            // choice can come up again, hence the surrounding loop of at most 20 rounds.
            stepper->StepUntil([&] { return Step() == VSPROG_RPS + 1 || Step() >= VSPROG_PLY; }, 600);
            if (Step() == VSPROG_RPS + 1) {
                const SPRITEDRAW& s = VsGetWork()->pSprites[VSSPR_RPS];
                stepper->Click(s.x + 30, s.y + 30);
                stepper->Step(2);
                stepper->Click(300, 175);
            }
        }
        ASSERT_GE(Step(), VSPROG_PLY);
    }
    void TearDown() override
    {
        DrawListSetDiscardAll(0);
        stepper.reset();
        session.reset();
    }
    // Without a battle task the answer is -1, which matches no awaited step.
    int Step() const { return session->Battle() ? session->Battle()->progno : -1; }
    int Until(int step, int limit = 600) { return stepper->StepUntil([&] { return Step() == step; }, limit); }
    static SPRITEDRAW& Spr(int i) { return VsGetWork()->pSprites[i]; }
    static bool Shown(const SPRITEDRAW& s) { return !(s.flags & DRAWFLAG_HIDE); }
    // A sprite's position is its upper left corner; 35 right and 50 down is the middle of the
    // card.
    void ClickCard(const BattleCard* c) { stepper->Click(c->sprite.x + 35, c->sprite.y + 50); }
    static void Shot(const char* name)
    {
        if (getenv("ORV_TEST_SHOTS")) {
            EXPECT_TRUE(FrameStepper::SaveFrame(name));
        }
    }

    std::unique_ptr<MatchSession> session;
    std::unique_ptr<FrameStepper> stepper;
};

TEST_F(PlyMatchTest, ACharacterSetThroughTheMenuAndTheCardCursorTakesAPowerCardAndJoinsTheRuleArea)
{
    const CARDDATA* chara = PlainCharacter();
    ASSERT_NE(chara, nullptr);
    const std::string c = std::to_string(chara->cardNo);
    // Influence areas are numbered from BL_AREA_INFL by faction, so the character's own faction
    // decides where it may be set.
    const int area = BL_AREA_INFL + chara->faction;
    // Starting in the main phase skips the draws, so the deck must still hold three cards at the
    // end. It may not be empty, because a turn that ends on an empty deck is lost.
    session->SetPosition("deck: " + c + " " + c + " " + c + "; hand: " + c + " " + c, "deck: " + c + " " + c + " " + c,
                         PLYPROG_MAIN_IDLE);
    ASSERT_GE(Until(1205), 0);
    stepper->RightClick(300, 175);
    ASSERT_EQ(Step(), PLYPROG_MAIN_MENU);
    ASSERT_NE(g_FormList, nullptr);
    stepper->Step(10);
    Shot("match_main_menu");
    // This is the middle of the menu's first row, which sets a character.
    stepper->Click(g_FormList->inner.left + 20, g_FormList->inner.top + 10);
    ASSERT_GE(Until(1222), 0);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1225), 0);
    // Being a reference to the live sprite, this also shows further down that the cursor is hidden
    // once the card is set.
    const SPRITEDRAW& cursor = Spr(VSSPR_CARD_CURSOR);
    const DECKPOS at = DeckGetAreaPos(0, area);
    EXPECT_TRUE(Shown(cursor));
    EXPECT_EQ(cursor.x, at.x);
    EXPECT_EQ(cursor.y, at.y);
    stepper->Click(cursor.x + 35, cursor.y + 50);
    ASSERT_GE(Until(1205), 0);
    EXPECT_FALSE(Shown(cursor));
    CardStack* set = BlGetInflTop(0, area);
    ASSERT_NE(set, nullptr);

    // A key puts the key cursor on the set card, 11 right and 26 down.
    stepper->PressKey(PLATKEY_DOWN);
    const SPRITEDRAW& key = Spr(VSSPR_KEY_CURSOR);
    EXPECT_TRUE(Shown(key));
    EXPECT_EQ(key.x, set->pTop->sprite.x + 11);
    EXPECT_EQ(key.y, set->pTop->sprite.y + 26);

    stepper->PointAt(300, 175);
    stepper->Step();
    // The deck pile lies here: clicking it leaves the main phase for the power phase, which waits
    // for input at 1305.
    stepper->Click(60, 500);
    ASSERT_GE(Until(1305, 300), 0);
    // A click on the hand strip opens the choice of a power card.
    stepper->Click(400, 590);
    ASSERT_GE(Until(1322, 120), 0);
    // The first copy left the hand when it was set, so index 0 is now the second copy.
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1326, 120), 0);
    ClickCard(set->pTop);
    ASSERT_GE(Until(1305, 300), 0);
    // One power card equals the character's mental power of 1, so the stack is full and leaves for
    // the rule area when the power phase ends.
    EXPECT_EQ(BlGetInflPowerCount(0, area), 1);
    stepper->Click(60, 500);
    ASSERT_GE(stepper->StepUntil([&] { return Step() >= PLYPROG_CPU || Step() == PLYPROG_END; }, 900), 0);
    EXPECT_EQ(DescribeSide(0), "deck: " + c + " " + c + " " + c + "; rule: " + c + "+" + c)
        << "its power full, the character joined the rule area";
}

TEST_F(PlyMatchTest, AHandOfEightIsCutToSevenOverTheDustBoxAndTheTurnHandsOver)
{
    const CARDDATA* chara = PlainCharacter();
    ASSERT_NE(chara, nullptr);
    const std::string c = std::to_string(chara->cardNo);
    std::string hand;
    // Each card brings its own leading blank, which is why the position text below has none after
    // "hand:".
    for (int i = 0; i < 8; ++i) hand += " " + c;
    session->SetPosition("deck: " + c + " " + c + "; hand:" + hand, "deck: " + c + " " + c + " " + c,
                         PLYPROG_DISCARD + 4);
    ASSERT_GE(Until(1407), 0);
    ClickCard(BlGetDeck(0)->pHand[0]);
    ASSERT_GE(Until(1410), 0);
    // The card cursor lies sideways over the dust box, as the card will.
    const SPRITEDRAW& cursor = Spr(VSSPR_CARD_CURSOR);
    const DECKPOS dust = DeckGetAreaPos(0, BL_AREA_DUST);
    EXPECT_TRUE(Shown(cursor));
    // A card of 70 by 100 turned about its middle covers 100 by 70. The offset puts that middle at
    // 15 + 35 = 50 right and -15 + 50 = 35 down, the very point clicked below.
    EXPECT_EQ(cursor.x, dust.x + 15);
    EXPECT_EQ(cursor.y, dust.y - 15);
    EXPECT_FLOAT_EQ(cursor.rotZ, 3 * 3.14159265f / 2);
    stepper->Step(10);
    Shot("match_discard_dust_box");
    stepper->Click(dust.x + 50, dust.y + 35);
    ASSERT_GE(stepper->StepUntil([&] { return Step() >= PLYPROG_CPU; }, 900), 0);
    EXPECT_FALSE(Shown(cursor));
    // Eight cards need one discard to reach seven, so the question is not asked again.
    EXPECT_EQ(BlGetDeck(0)->nMyCardCount, 7);
    EXPECT_EQ(BlGetDeck(0)->dust.nCount, 1);
}

TEST_F(PlyMatchTest, TheComputersAttackAsksTheGuardQuestionAndTheChosenGuardMeetsIt)
{
    const CARDDATA* chara = PlainCharacter();
    ASSERT_NE(chara, nullptr);
    const std::string c = std::to_string(chara->cardNo);
    // The computer's choice has to be in place before the position below starts its turn.
    session->Cpu().attacks = {0};
    // In a position "|" separates stacks and "+" adds a power card, so the human has one stack
    // with power and one without.
    session->SetPosition("deck: " + c + " " + c + " " + c + "; rule: " + c + "+" + c + " | " + c,
                         "deck: " + c + " " + c + " " + c + "; rule: " + c + "+" + c + "+" + c, PLYPROG_CPU);
    ASSERT_GE(Until(PLYPROG_GUARD_MENU, 900), 0);
    ASSERT_NE(g_FormList, nullptr);
    stepper->Step(10);
    Shot("match_guard_question");
    EXPECT_EQ(g_FormList->outer.left, 383);
    EXPECT_EQ(g_FormList->outer.top, 402);
    EXPECT_EQ(PlyMenuFlags.guard[0], 1);
    // The question replaces the computer's step and keeps the old one here. Its exact value does
    // not matter to the test, only that the same one comes back after the choice.
    const uint16_t borrowed = PlyGuardSave.step;
    EXPECT_GE(borrowed, PLYPROG_CPU);
    stepper->Click(g_FormList->inner.left + 20, g_FormList->inner.top + 10);
    ASSERT_GE(Until(1621, 300), 0);
    // The star follows a card that is marked as not selectable, here the stack without power.
    EXPECT_NE(DescribeSide(0, true).find(c + "+" + c + " | " + c + "*"), std::string::npos)
        << "only the stack holding power may guard: " << DescribeSide(0, true);
    ClickCard(BlGetRuleStack(0, 0)->pTop);
    ASSERT_GE(Until(borrowed, 60), 0) << "the computer's step is given back";
    ASSERT_NE(PlyGuardSave.block, nullptr);
    // Clicks on an empty spot move the battle along; the loop ends once the step drops below
    // PLYPROG_CPU, back in the human's range, or after 60 rounds.
    for (int k = 0; k < 60 && Step() >= PLYPROG_CPU; ++k) {
        stepper->Click(300, 175);
        stepper->Step(10);
    }
    EXPECT_TRUE(Step() >= PLYPROG_DRAW && Step() < PLYPROG_CPU) << Step();
    EXPECT_EQ(BlGetDeck(0)->deck.nCount, 3) << "guarded: no card flipped";
}

}  // namespace
