/*
 * Checks the questions the board rules answer, such as which cards may be played, targeted or paid
 * with, and the marks they put on the cards. A test builds both sides from short texts, calls a
 * rule function and compares its answer, the sides described with their marks, or the log of
 * refresh calls. Board, card table and log are global, so the fixture sets up the table before any
 * side is built and releases the decks before the table. Most tables run with each player in the
 * acting role, to show that the rules do not depend on the side.
 */
#include <gtest/gtest.h>

#include <functional>

#include "boardBuilder.h"
#include "boardCards.h"
#include "boardRules.h"
#include "boardState.h"

namespace {

class BoardRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestCardTableSetup(BoardTestCards());
        InstallTestBoardLinks();
    }
    void TearDown() override
    {
        // The decks go first, while the links and the card table that their cards refer to are
        // still in place.
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        RemoveTestBoardLinks();
        CardTableRelease();
    }
    // Builds "own" on player's side and "other" on the opponent's.
    static void Build(int player, const char* own, const char* other)
    {
        BuildSide(player, own);
        // The xor turns player 0 into 1 and 1 into 0, so one case text serves both seatings.
        BuildSide(player ^ 1, other);
        // Drops whatever building the sides may have logged, so a test sees only the calls made by
        // the function it checks.
        BoardLinkLog().clear();
    }
};

// The star is on the cards that are ruled out, not on the candidates: "hand: 1 3* 4* 6" means that
// 1 and 6 can be played. The answer is 1 when at least one candidate remains and 0 when there is
// none.
struct MarkCase {
    const char* name;
    std::function<int(int player, int show)> mark;
    const char* own;
    const char* other;
    int answer;
    const char* ownMarked;  // with marks shown
    const char* otherMarked;
};

// These wrappers fix the factor at 1 and give the mark functions one common signature, so a single
// table can hold them all.
const auto kHandChara = [](int p, int show) { return BlMarkHandChara(p, show, 1.0f); };
const auto kHandBreak = [](int p, int show) { return BlMarkHandBreak(p, show, 1.0f); };
const auto kPowerTarget = [](int p, int show) { return BlMarkPowerTarget(p, show, 1.0f); };
const auto kPay = [](int p, int show) { return BlMarkPayChara(p, show, 1.0f); };
const auto kAttack = [](int p, int show) { return BlMarkAttackChara(p, show, 1.0f); };
const auto kGuard = [](int p, int show) { return BlMarkGuardChara(p, show, 1.0f); };
const auto kInfl = [](int p, int show) { return BlMarkInflChara(p, show, 1.0f); };

// Cards a function does not consider stay unmarked. In the power target row card 6 gets a star as
// the top of infl2, but none as a lower member of infl0.
const MarkCase kMarks[] = {
    {"hand characters that the name rule lets through", kHandChara, "hand: 1 3 4 6; infl1: 2", "rule: 7", 1,
     "hand: 1 3* 4* 6; infl1: 2", "rule: 7"},
    {"a name on a lower ring member bars the character", kHandChara, "hand: 3 4", "infl0: 1 | 2", 0,
     "hand: 3* 4*", "infl0: 1 | 2"},
    {"break cards with cost, factor, name and a target", kHandBreak, "hand: 4 5 11 12 1; infl0: 9; rule: 7+8",
     "infl0: 6", 1, "hand: 4 5 11* 12* 1*; infl0: 9; rule: 7+8", "infl0: 6"},
    {"no break card has a target", kHandBreak, "hand: 4; rule: 3", "rule: 2", 0, "hand: 4*; rule: 3", "rule: 2"},
    {"power targets: tops below their mental power", kPowerTarget,
     "infl0: 1+7 | 6; infl1: 2+8; infl2: 6; rule: 3+9 | 13+7+8", "infl0: 1; rule: 2", 1,
     "infl0: 1+7 | 6; infl1: 2*+8; infl2: 6*; rule: 3+9 | 13*+7+8", "infl0: 1*; rule: 2*"},
    {"payers hold power cards", kPay, "infl0: 1; rule: 3+9 | 13", "infl0: 6; rule: 2+7", 1,
     "infl0: 1*; rule: 3+9 | 13*", "infl0: 6*; rule: 2*+7"},
    {"attackers hold power cards", kAttack, "infl0: 1; rule: 3+9 | 13", "infl0: 6; rule: 2+7", 1,
     "infl0: 1*; rule: 3+9 | 13*", "infl0: 6*; rule: 2*+7"},
    {"guards hold power cards", kGuard, "infl0: 1; rule: 3+9 | 13", "infl0: 6; rule: 2+7", 1,
     "infl0: 1*; rule: 3+9 | 13*", "infl0: 6*; rule: 2*+7"},
    {"no guard without power cards", kGuard, "infl0: 1+7; rule: 13", "", 0, "infl0: 1*+7; rule: 13*", ""},
    {"influence characters", kInfl, "infl0: 1; rule: 3+9", "rule: 2", 1, "infl0: 1; rule: 3*+9", "rule: 2*"},
    {"no influence character", kInfl, "rule: 3", "infl2: 6", 0, "rule: 3*", "infl2: 6*"},
};

// A silent call still marks the ruled-out cards but does not dim them, and the description shows
// that as ! instead of *. So "hand: 1 3* 4* 6" is expected as "hand: 1 3! 4! 6".
std::string WithoutDim(std::string text)
{
    for (char& c : text) {
        if (c == '*') c = '!';
    }
    return text;
}

}  // namespace

TEST_F(BoardRulesTest, CandidateMarksForBothPlayers)
{
    for (const MarkCase& c : kMarks) {
        for (int show = 0; show <= 1; ++show) {
            for (int player = 0; player < BL_PLAYER_NUM; ++player) {
                SCOPED_TRACE(testing::Message() << "player " << player);
                SCOPED_TRACE(testing::Message() << c.name << (show ? ", marks shown" : ", silent"));
                // Both sides are rebuilt for each combination, because marks left by the previous
                // call would otherwise show up in the next description.
                Build(player, c.own, c.other);
                // The answer must not depend on whether the marks are shown.
                EXPECT_EQ(c.mark(player, show), c.answer);
                EXPECT_EQ(DescribeSide(player, true), show ? c.ownMarked : WithoutDim(c.ownMarked));
                EXPECT_EQ(DescribeSide(player ^ 1, true), show ? c.otherMarked : WithoutDim(c.otherMarked));
                // Marks never move a card.
                EXPECT_EQ(DescribeSide(player), c.own);
                EXPECT_EQ(DescribeSide(player ^ 1), c.other);
            }
        }
    }
}

TEST_F(BoardRulesTest, ShownMarksRefreshWithTheHumansRuleAreaFactor)
{
    Build(0, "hand: 1; rule: 3+9", "");
    BlMarkAttackChara(0, 0, 0.0f);
    // A silent call must not ask for a refresh, even though it marks cards.
    EXPECT_TRUE(BoardLinkLog().empty());
    BlMarkAttackChara(0, 1, 0.0f);
    BlMarkHandChara(0, 1, 1.0f);
    BlMarkFieldAll(1, 0.5f);
    // The third number is the factor handed to the call, 0, 1 and 0.5 in this order. There is one
    // refresh for each call that shows its marks.
    EXPECT_EQ(BoardLinkLog(), (std::vector<std::string>{"refresh 2 1 0 1 1", "refresh 2 1 1 1 1", "refresh 2 1 0.5 1 1"}));
}

TEST_F(BoardRulesTest, MarkFieldAllMarksEveryStackOfBothFields)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        SCOPED_TRACE(testing::Message() << "player " << player);
        Build(player, "hand: 1; infl0: 1 | 6; rule: 3", "infl4: 7 | 8 | 9; rule: 2 | 13");
        BlMarkFieldAll(1, 1.0f);
        // Lower ring members get the mark as well as tops, but the hand is left out.
        EXPECT_EQ(DescribeSide(player, true), "hand: 1; infl0: 1* | 6*; rule: 3*");
        EXPECT_EQ(DescribeSide(player ^ 1, true), "infl4: 7* | 8* | 9*; rule: 2* | 13*");
        // A silent call on top of shown marks neither removes them nor turns their stars into !.
        BlMarkFieldAll(0, 1.0f);
        EXPECT_EQ(DescribeSide(player, true), "hand: 1; infl0: 1* | 6*; rule: 3*");
    }
}

TEST_F(BoardRulesTest, ClearingRemovesMarksAndRefreshesAsAsked)
{
    // The hand holds only break cards, so marking hand characters rules out both of them. Together
    // with the field marks no card of the side stays unmarked, and anything a clear function
    // misses is visible.
    const char* const side = "hand: 4 11; infl0: 1 | 6; rule: 13";
    const char* const marked = "hand: 4* 11*; infl0: 1* | 6*; rule: 13*";
    // The row that clears one player has to stay last, because the check after the loop reads
    // player 1's side as that row left it.
    const struct {
        const char* name;
        std::function<void()> clear;
        const char* ownAfter;
        std::vector<std::string> log;
    } cases[] = {
        {"all with hands", [] { BlClearMarkAll(1); }, side, {"refresh 2 1 1 1 1"}},
        {"all without hands", [] { BlClearMarkAll(0); }, "hand: 4* 11*; infl0: 1 | 6; rule: 13", {"refresh 2 1 1 1 0"}},
        {"both without refresh", [] { BlClearMarkBoth(1); }, side, {}},
        {"all, hiding the human's rule area", [] { BlClearMarkAllRefresh(); }, side, {"refresh 2 1 0 1 1"}},
        {"one player", [] { BlClearMark(0, 1); }, side, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(0, side, side);
        BlMarkHandChara(0, 1, 1.0f);
        BlMarkHandChara(1, 1, 1.0f);
        BlMarkFieldAll(1, 1.0f);
        ASSERT_EQ(DescribeSide(0, true), marked);
        // The marking calls above were shown and logged refreshes of their own, which must not
        // count towards the clear function.
        BoardLinkLog().clear();
        c.clear();
        EXPECT_EQ(DescribeSide(0, true), c.ownAfter);
        EXPECT_EQ(BoardLinkLog(), c.log);
    }
    // Clearing one player leaves the other's marks.
    EXPECT_EQ(DescribeSide(1, true), marked);
}

TEST_F(BoardRulesTest, NameRuleOnBothFields)
{
    // A name anywhere on either field, lower ring members included, bars another character of that
    // name. A break card of the name is let through if the name is on one of its own tops or on an
    // opponent's top without power cards, but not if that top has power or the name lies lower in
    // a ring. A covered card's name does not count.
    const struct {
        const char* name;
        const char* own;
        const char* other;
        uint16_t card;
        int barred;
    } cases[] = {
        {"unnamed character", "hand: 1; infl0: 1", "rule: 1", 1, 0},
        {"name on the opponent's lower ring member", "hand: 3", "infl0: 1 | 2", 3, 1},
        {"name on the own rule area", "hand: 3; rule: 2", "", 3, 1},
        {"name nowhere", "hand: 3", "rule: 1", 3, 0},
        {"break card on the own influence top of its name", "hand: 5; infl1: 2", "", 5, 0},
        {"break card on the own rule character of its name", "hand: 5; rule: 2+7", "", 5, 0},
        {"break card on the opponent's unpowered top of its name", "hand: 5", "rule: 2", 5, 0},
        {"break card against a powered opponent of its name", "hand: 5", "rule: 2+7", 5, 1},
        {"break card whose name lies under another stack", "hand: 5; infl0: 1 | 2", "", 5, 1},
        {"a covered name is not on the field", "hand: 5; rule: 4/2", "", 5, 0},
    };
    for (const auto& c : cases) {
        for (int player = 0; player < BL_PLAYER_NUM; ++player) {
            SCOPED_TRACE(testing::Message() << "player " << player);
            SCOPED_TRACE(c.name);
            Build(player, c.own, c.other);
            EXPECT_EQ(BlIsNameBarred(player, SideCard(player, c.card)), c.barred);
        }
    }
}

TEST_F(BoardRulesTest, NameQueriesSeeRingsAndTopsAsSpecified)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        SCOPED_TRACE(testing::Message() << "player " << player);
        Build(player, "hand: 3; infl0: 1 | 2; rule: 14+7", "deck: 6");
        // Name 10 belongs to card 2, which is only a lower member of infl0 here: it is on the
        // field but not on a top. Card 3 in the hand shares the name, so the query by card finds
        // it too.
        EXPECT_TRUE(BlIsNameOnField(player, 10));
        EXPECT_FALSE(BlIsNameOnTop(player, 10, 0));
        EXPECT_FALSE(BlIsNameOnField(player ^ 1, 10));
        EXPECT_TRUE(BlIsCardNameOnField(SideCard(player, 3)));
        EXPECT_FALSE(BlIsCardNameOnField(SideCard(player, 1)));
        BuildSide(player, "infl0: 2+7");
        EXPECT_TRUE(BlIsNameOnTop(player, 10, 0));
        // With the last argument set, a top that holds power cards no longer counts; card 2 has 7
        // under it here.
        EXPECT_FALSE(BlIsNameOnTop(player, 10, 1));
    }
}

TEST_F(BoardRulesTest, BreakCostCountsRuleAreaPowerAndFactors)
{
    // The cost counts power cards in the own rule area over all stacks, whatever their faction:
    // 13+8 | 9+1+6 gives 1 + 2 = 3. The factor counts characters of the card's faction there,
    // which 13 and 2 belong to and 1 does not.
    const struct {
        const char* name;
        const char* own;
        uint16_t card;
        int met;
    } cases[] = {
        {"cost 3 with two power cards", "hand: 11; rule: 7+8 | 9+1", 11, 0},
        {"cost 3 with three over stacks of two factions", "hand: 11; rule: 13+8 | 9+1+6", 11, 1},
        {"influence power does not pay", "hand: 11; infl0: 1+7+8+9", 11, 0},
        {"factor 2 with one character of the faction", "hand: 12; rule: 13 | 1", 12, 0},
        {"factor 2 with two characters of the faction", "hand: 12; rule: 13 | 2", 12, 1},
        {"no cost and no factor", "hand: 4", 4, 1},
        {"a character is no break card", "hand: 1; rule: 7+8+9", 1, 0},
    };
    for (const auto& c : cases) {
        for (int player = 0; player < BL_PLAYER_NUM; ++player) {
            SCOPED_TRACE(testing::Message() << "player " << player);
            SCOPED_TRACE(c.name);
            // The opponent gets two power cards and two characters of the faction on purpose. If
            // they counted, the first row would reach 2 + 2 = 4 and meet its cost of 3, and the
            // row with a single matching character would meet its factor.
            Build(player, c.own, "rule: 13+7+8 | 2");
            EXPECT_EQ(BlChkBreakCost(player, SideCard(player, c.card)), c.met);
        }
    }
}

TEST_F(BoardRulesTest, BreakTargetsMarkBothSides)
{
    // The stars again mark what cannot be hit. Own characters stay targets with power cards on
    // them, the opponent's only without. The last row has no stars at all: for a card that is no
    // break card the answer is 0 and nothing gets marked.
    const struct {
        const char* name;
        const char* own;
        const char* other;
        uint16_t card;
        int answer;
        const char* ownMarked;
        const char* otherMarked;
    } cases[] = {
        {"powered opponents and foreign icons are no targets", "hand: 4; infl0: 1+7; rule: 15", "infl0: 6+8; rule: 1 | 17", 4, 1,
         "hand: 4; infl0: 1+7; rule: 15*", "infl0: 6*+8; rule: 1 | 17*"},
        {"the second class icon", "hand: 16; rule: 17 | 1", "", 16, 1, "hand: 16; rule: 17 | 1*", ""},
        {"a name on the field takes only its own name", "hand: 5; infl0: 1; rule: 3", "rule: 2 | 7", 5, 1,
         "hand: 5; infl0: 1*; rule: 3", "rule: 2 | 7*"},
        {"a name off the field takes unnamed characters", "hand: 5; infl0: 1", "rule: 7", 5, 1, "hand: 5; infl0: 1",
         "rule: 7"},
        {"an unnamed break card takes no named character", "hand: 4; rule: 3", "rule: 2", 4, 0, "hand: 4; rule: 3*",
         "rule: 2*"},
        {"lower ring members are tested too", "hand: 4; infl0: 15 | 1", "", 4, 1, "hand: 4; infl0: 15* | 1", ""},
        {"a character breaks nothing", "hand: 1; rule: 7", "rule: 8", 1, 0, "hand: 1; rule: 7", "rule: 8"},
    };
    for (const auto& c : cases) {
        for (int player = 0; player < BL_PLAYER_NUM; ++player) {
            SCOPED_TRACE(testing::Message() << "player " << player);
            SCOPED_TRACE(c.name);
            Build(player, c.own, c.other);
            EXPECT_EQ(BlChkBreakTarget(player, SideCard(player, c.card), 1, 1.0f), c.answer);
            EXPECT_EQ(DescribeSide(player, true), c.ownMarked);
            EXPECT_EQ(DescribeSide(player ^ 1, true), c.otherMarked);
        }
    }
}

TEST_F(BoardRulesTest, DrawCountAggressionAndRulePower)
{
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        SCOPED_TRACE(testing::Message() << "player " << player);
        Build(player, "infl1: 13; infl3: 14; infl0: 1 | 14", "rule: 2 | 13+7 | 1");
        BlUpdateDrawCount();
        // The draw count here is one plus the number of stacks in the rule area: none gives 1,
        // three give 4, and the single stack built below gives 2. Influence areas add nothing.
        EXPECT_EQ(BlGetDrawCount(player), 1);
        EXPECT_EQ(BlGetDrawCount(player ^ 1), 4);
        // Positions count from 3, so 6 is infl3 with 14 on top. Position 3 is infl0, where 14 is
        // only a lower member under 1 and does not count, and position 7 is an empty area.
        EXPECT_TRUE(BlIsInflAggressive(player, 6));
        EXPECT_FALSE(BlIsInflAggressive(player, 3));
        EXPECT_FALSE(BlIsInflAggressive(player, 7));
        EXPECT_FALSE(BlHasRulePower(player));
        EXPECT_TRUE(BlHasRulePower(player ^ 1));
        BuildSide(player ^ 1, "rule: 2");
        // Recomputes a single player after the board has changed, where the update above covered
        // both.
        BlCalcDrawCount(player ^ 1);
        EXPECT_EQ(BlGetDrawCount(player ^ 1), 2);
    }
}
