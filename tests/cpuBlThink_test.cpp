/*
 * Tests the CPU player's decisions by dealing small boards from text, calling one decision
 * function and comparing its answer. A test first installs its card table; a case then sets the
 * aces and weight rules it needs, builds the sides and lets the list functions collect candidates
 * for the choosers. Weights, aces and the guard plan live in the global g_CpuBlData and the board
 * in global decks, so a case sets again whatever it depends on. Where chance can decide,
 * SetNextByte comes before the call under test, because an earlier draw would use the byte up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boardBuilder.h"
#include "boardRules.h"
#include "boardState.h"
#include "cpuBlThink.h"
#include "cpu_fixture.h"
#include "random.h"

namespace {

class CpuThinkTest : public testing::Test {
protected:
    // The special parameters and the guard plan are globals that outlive a test, so both are reset
    // here. CpuTestSpParam without arguments leaves the CPU with no aces; tests that need some
    // call it again with a list.
    void SetUp() override
    {
        InstallTestBoardLinks();
        CpuTestSpParam();
        CpuBlClearGuardList();
    }
    // Both decks go before the card table, because the battle cards in them refer to card data
    // through pCard. The weight table is emptied too, so that no percentage reaches the next test.
    void TearDown() override
    {
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        RemoveTestBoardLinks();
        CardTableRelease();
        g_CpuBlData.CpuBlWeightTable.Clear();
    }
    static void Cards(const std::vector<TestCard>& cards) { TestCardTableSetup(cards); }
    // The human's side, then the CPU's.
    static void Board(const char* human, const char* cpu)
    {
        BuildSide(0, human);
        BuildSide(1, cpu);
    }
    // The category is fixed at 1, the one in which the test tables put their cards.
    static const CARDDATA* Card(uint16_t no) { return GlobalFindCard(no, 1); }
};

// ---------------------------------------------------------------------------
// Weights
// ---------------------------------------------------------------------------

const char kAtkKey[] = "CPUMAIN_MAIN_RANDOM_BEFORE_ATKSQ";

std::string Row(const char* key, const char* percent) { return std::string(key) + "," + percent; }

// One call of CpuBlJudgeReverse. The rule number must belong to the key in lines: 14 goes with
// kAtkKey and 1 with CPUINFL_CHK_CPU_DECK_REST. d is the default answer, byte the next random
// byte, and drawn tells whether the call may use that byte up. With file false there is no weight
// file at all, which is not the same as a file without a matching row.
struct WeightCase {
    const char* name;
    std::vector<std::string> lines;
    bool file;
    int rule;
    int d;
    int byte;
    int answer;
    bool drawn;
};

// The percentage is the chance that the default is kept. At 20 percent byte 50 keeps and byte 51
// reverses, which fits a limit of 20 percent of 255 = 51; at 50 percent the limit falls between
// 126 and 128. Reversing turns 1 into 0 and 0 into 1. At 100 percent, or without a row, no byte is
// drawn, so the random sequence does not move; 0 percent still draws.
const WeightCase kWeights[] = {
    {"20 percent keeps below byte 51", {Row(kAtkKey, "20")}, true, 14, 1, 50, 1, true},
    {"20 percent reverses at byte 51", {Row(kAtkKey, "20")}, true, 14, 1, 51, 0, true},
    {"50 percent keeps at byte 126", {Row(kAtkKey, "50")}, true, 14, 1, 126, 1, true},
    {"50 percent reverses at byte 128", {Row(kAtkKey, "50")}, true, 14, 1, 128, 0, true},
    {"99 percent keeps at byte 251", {Row(kAtkKey, "99")}, true, 14, 1, 251, 1, true},
    {"99 percent reverses at byte 255", {Row(kAtkKey, "99")}, true, 14, 1, 255, 0, true},
    {"0 percent always reverses", {Row(kAtkKey, "0")}, true, 14, 1, 0, 0, true},
    {"a reversed default 0 answers 1", {Row("CPUINFL_CHK_CPU_DECK_REST", "0")}, true, 1, 0, 0, 1, true},
    {"100 percent draws nothing", {Row(kAtkKey, "100")}, true, 14, 1, 0, 1, false},
    {"a huge percent is clamped, not wrapped", {Row(kAtkKey, "99999999999999999999")}, true, 14, 1, 0, 1, false},
    {"a negative percent reverses", {Row(kAtkKey, "-5")}, true, 14, 1, 255, 0, true},
    {"no file draws nothing", {}, false, 14, 1, 0, 1, false},
    {"no row for the key draws nothing", {Row("CPUINFL_EXIST_GUARD", "0")}, true, 14, 1, 0, 1, false},
    {"only the first of two rows counts", {Row(kAtkKey, "100"), Row(kAtkKey, "0")}, true, 14, 1, 0, 1, false},
    {"a key is compared exactly", {Row("cpumain_main_random_before_atksq", "0")}, true, 14, 1, 0, 1, false},
    {"a non-numeric cell reads 0", {Row(kAtkKey, "lots")}, true, 14, 1, 126, 0, true},
    {"a row without a percent cell reads 0", {kAtkKey}, true, 14, 1, 126, 0, true},
};

TEST_F(CpuThinkTest, WeightDrawsTheByteAndAnswers)
{
    for (const WeightCase& c : kWeights) {
        SCOPED_TRACE(c.name);
        CpuWeights weights(c.lines, c.file);
        EXPECT_EQ(weights.initAnswer, c.file ? 1 : 0);
        // If the random source cannot be brought to the wanted byte, the answer would mean
        // nothing, hence ASSERT and not EXPECT.
        ASSERT_TRUE(SetNextByte(c.byte));
        EXPECT_EQ(CpuBlJudgeReverse(c.d, c.rule), c.answer);
        // The byte still being next after the call shows that nothing was drawn.
        EXPECT_EQ(!NextByteIs(c.byte), c.drawn);
    }
}

TEST_F(CpuThinkTest, WithoutAFileEveryRuleKeepsItsDefault)
{
    // No rows and no file. The loops then try both defaults for each rule number, and besides the
    // unchanged answer they require that byte 0 is still waiting, so an absent file costs no draw.
    CpuWeights weights({}, false);
    for (int rule = 0; rule < CPUBL_WEIGHT_NUM; ++rule) {
        for (int d = 0; d < 2; ++d) {
            ASSERT_TRUE(SetNextByte(0));
            EXPECT_EQ(CpuBlJudgeReverse(d, rule), d) << rule;
            EXPECT_TRUE(NextByteIs(0)) << rule;
        }
    }
}

TEST_F(CpuThinkTest, AceListStopsAtItsCount)
{
    Cards({});
    CpuTestSpParam({7, 3, 9}, 2, 4);
    EXPECT_EQ(g_CpuBlData.spParam.aceCount, 3);
    EXPECT_EQ(g_CpuBlData.spParam.mainFaction, 2);
    EXPECT_EQ(g_CpuBlData.spParam.playerMainFaction, 4);
    for (int no : {7, 3, 9}) EXPECT_TRUE(CpuBlIsAce(no, 1)) << no;
    // Card 3 is an ace in category 1 only: number and category must both match.
    EXPECT_FALSE(CpuBlIsAce(3, 0));
    EXPECT_FALSE(CpuBlIsAce(4, 1));

    // A full list has no terminator: the search must stop after 40 entries.
    std::vector<int32_t> numbers(CPUBL_LIST_NUM + 1, 5);
    // The sources have 41 entries: 6 stands in the last slot that fits, index 39, and a further 5
    // behind it. The count must be cut to 40, yet the search must still reach index 39 to find 6.
    numbers[CPUBL_LIST_NUM - 1] = 6;
    std::vector<int32_t> categories(CPUBL_LIST_NUM + 1, 1);
    CpuBlSetSpParam(numbers.data(), categories.data(), 0, 0);
    EXPECT_EQ(g_CpuBlData.spParam.aceCount, CPUBL_LIST_NUM);
    EXPECT_TRUE(CpuBlIsAce(6, 1));

    // Cleared parameters: count -1, factions -1, and no ace at all.
    CpuBlClearSpParam();
    EXPECT_EQ(g_CpuBlData.spParam.aceCount, -1);
    EXPECT_EQ(g_CpuBlData.spParam.mainFaction, -1);
    EXPECT_FALSE(CpuBlIsAce(5, 1));
    // Looking for -1, -1 must fail as well, so the value that marks cleared parameters cannot pass
    // for a card.
    EXPECT_FALSE(CpuBlIsAce(-1, -1));
}

TEST_F(CpuThinkTest, DeckRestIsTheDeckAfterTheNextDraw)
{
    Cards({CpuChara(1, 0, 1, 1, 1)});
    BuildSide(1, "deck: 1 1");
    // Two cards in the deck less a draw count of 3 gives -1. The result is not raised to 0, so
    // callers have to expect negative numbers.
    BlGetDeck(1)->nDrawCount = 3;
    EXPECT_EQ(CpuBlGetDeckRest(1), -1);
}

// ---------------------------------------------------------------------------
// Thinking toolkit
// ---------------------------------------------------------------------------

TEST_F(CpuThinkTest, ClashResults)
{
    // Each side's attack is held against the other's endurance, and reaching it is enough to
    // destroy. 3/3 against 2/3: 3 reaches 3 but 2 does not, so the first wins. 3/3 against 3/3
    // destroys both. 2/5 against 1/9 destroys neither, since 2 is below 9 and 1 below 5.
    const struct {
        int atkA, endA, atkB, endB, result;
    } cases[] = {{3, 3, 2, 3, CPUBL_CLASH_FIRST_WIN},
                 {3, 3, 3, 3, CPUBL_CLASH_BOTH},
                 {2, 5, 1, 9, CPUBL_CLASH_NONE},
                 {1, 1, 5, 5, CPUBL_CLASH_SECOND_WIN}};
    for (const auto& c : cases) {
        CARDDATA a;
        CARDDATA b;
        a.attack = uint8_t(c.atkA);
        a.endurance = uint8_t(c.endA);
        b.attack = uint8_t(c.atkB);
        b.endurance = uint8_t(c.endB);
        EXPECT_EQ(CpuBlClashResult(&a, &b), c.result) << c.atkA << "/" << c.endA << " " << c.atkB << "/" << c.endB;
    }
}

TEST_F(CpuThinkTest, ActiveCharactersAreRuleStacksWithPower)
{
    Cards({CpuChara(1, 0, 1, 3, 3), CpuChara(2, 0, 1, 1, 1), CpuChara(3, 0, 1, 1, 1)});
    // In the board text a bar separates stacks and a plus adds a power card under the character.
    // The CPU has three rule stacks but only the middle one, 1+2, holds a power card, so the field
    // list has one entry with index 1. The influence stack 1+3 has power too and is still left
    // out.
    Board("rule: 2", "infl0: 1+3; rule: 1 | 1+2 | 2");
    CpuBlRuleList list;
    EXPECT_EQ(CpuBlListUpField(1, &list, nullptr), 1);
    EXPECT_EQ(list.e[0].ix, 1);
    EXPECT_EQ(CpuBlListUpRule(1, &list, nullptr), 3);
    // Nobody on the human's side can guard: any card wins against all of them.
    EXPECT_EQ(CpuBlACardWinAllEnemy(Card(2), 0, 1), 1);
    // With the last argument 0 the human's powerless 1/1 counts as an opponent. Card 2 is 1/1 as
    // well, so both would be destroyed, and that is no win.
    EXPECT_EQ(CpuBlACardWinAllEnemy(Card(2), 0, 0), 0);
}

TEST_F(CpuThinkTest, MarksLeftByTheHumansMenusDoNotHideGuards)
{
    Cards({CpuChara(1, 0, 1, 3, 3), CpuChara(2, 0, 1, 1, 1)});
    Board("rule: 1+2", "rule: 1+2");
    // The marks must be set after Board, which builds the cards they sit on. Listing the CPU's
    // field must still find its one stack with power, and the top card's marks are expected to be
    // 0 afterwards.
    BlMarkAttackChara(0, 1, 1.0f);  // the human's attack menu dims the CPU's side
    CpuBlRuleList list;
    EXPECT_EQ(CpuBlListUpField(1, &list, nullptr), 1);
    EXPECT_EQ(BlGetRuleStack(1, 0)->pTop->marks, 0u);
}

TEST_F(CpuThinkTest, AllWinSkipsNonAcesWhenAskedForAces)
{
    Cards({CpuChara(1, 0, 1, 5, 5), CpuChara(2, 0, 1, 1, 1), CpuChara(3, 0, 1, 1, 4)});
    CpuTestSpParam({2});
    // The human's guard is a 1/4. The CPU's ace at index 0 is a 1/1 and cannot reach endurance 4,
    // while the 5/5 at index 1 wins but is no ace.
    Board("rule: 3+2", "rule: 2+2 | 1+2");
    CpuBlRuleList own;
    CpuBlRuleList opp;
    int out = 7;
    // The trailing 1, 1 makes this call fill own and opp from the board. The later calls pass 0, 0
    // and take the lists as they stand, so this one has to come first, and setting opp.ct to 0
    // below really leaves no opponents.
    EXPECT_EQ(CpuBlChkMyChrAllWin(1, &own, &opp, &out, 0, 1, 1), 1);
    EXPECT_EQ(out, 1);
    // Asked for aces only, the search skips the winning 5/5 and the ace itself does not win, so
    // the answer is 0 and out is set to -1 instead of keeping the earlier index.
    EXPECT_EQ(CpuBlChkMyChrAllWin(1, &own, &opp, &out, 1, 0, 0), 0);
    EXPECT_EQ(out, -1);
    // Against nobody the first candidate wins.
    opp.ct = 0;
    EXPECT_EQ(CpuBlChkMyChrAllWin(1, &own, &opp, &out, 0, 0, 0), 1);
    EXPECT_EQ(out, 0);
}

TEST_F(CpuThinkTest, ListsRefuseTheFortyFirstEntry)
{
    CpuBlRuleList list;
    CpuBlInitRuleList(&list);
    CardStack stack{};
    for (int i = 0; i < CPUBL_LIST_NUM; ++i) EXPECT_EQ(CpuBlAddRuleCardList(&list, i, &stack), 1);
    // A full list answers 0 and leaves ct at 40, so a caller that ignores the answer loses the
    // entry but does not write past the array.
    EXPECT_EQ(CpuBlAddRuleCardList(&list, 40, &stack), 0);
    EXPECT_EQ(list.ct, CPUBL_LIST_NUM);
    CpuBlHandList hand;
    CpuBlInitHandList(&hand);
    for (int i = 0; i < CPUBL_LIST_NUM; ++i) CpuBlAddHandList(&hand, nullptr, 0, i);
    EXPECT_EQ(CpuBlAddHandList(&hand, nullptr, 0, 40), 0);
    EXPECT_EQ(hand.ct, CPUBL_LIST_NUM);
}

TEST_F(CpuThinkTest, AceOnRuleByListPositionOrByCard)
{
    Cards({CpuChara(1, 0, 1, 1, 1), CpuChara(2, 0, 1, 1, 1), CpuChara(3, 0, 1, 1, 1)});
    // The order of the aces is their rank: 2 is the better one and 1 the worse, whatever their
    // numbers.
    CpuTestSpParam({2, 1});
    BuildSide(1, "rule: 1 | 3 | 1 | 2 | 2");
    int out = 0;
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, -1, -1), 1);
    EXPECT_EQ(out, 3);  // the better ace at its lowest index, though a worse one stands earlier
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, 1, 1), 1);
    EXPECT_EQ(out, 2);  // the highest index of exactly that card
    // Card 3 does stand on the rule area, at index 1, but it is not in the ace list. Naming a card
    // does not get round that test, and out becomes -1.
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, 3, 1), 0);
    EXPECT_EQ(out, -1);
    CpuTestSpParam();
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, -1, -1), 0);
}

TEST_F(CpuThinkTest, RankingKeepsListOrderOnTies)
{
    // The sort moves pointers, so equal values can still be told apart by address. The two 1s must
    // stay in the order of index 1 then 4 and the two 3s in the order 0 then 2; an unstable sort
    // could swap them.
    int values[] = {3, 1, 3, 2, 1};
    int* items[5];
    for (int i = 0; i < 5; ++i) items[i] = &values[i];
    CpuBlSort(items, 5, [](const int* a, const int* b) { return *a - *b; });
    const std::vector<int*> want = {&values[1], &values[4], &values[3], &values[0], &values[2]};
    EXPECT_EQ(std::vector<int*>(items, items + 5), want);
}

// Three targets in the human's influence areas whose order is a cycle under
// the influence key: lower mental power when both have some, else lower attack.
TEST_F(CpuThinkTest, CyclicTargetKeySortsReproducibly)
{
    // Going by the key, 2 comes before 1 (card 1 has no mental power, so attack 1 against 2
    // decides), 1 before 3 (attack 2 against 3) and 3 before 2 (mental power 1 against 2). That is
    // a cycle, so no order satisfies all three pairs, and std::sort may not be given such a
    // comparison.
    Cards({CpuChara(1, 1, 0, 2, 1), CpuChara(2, 1, 2, 1, 1), CpuChara(3, 1, 1, 3, 1), CpuBreak(9, 0, 5, 5)});
    CpuTestSpParam({}, 0, 0);
    const char* const orders[] = {"infl1: 1; infl2: 2; infl3: 3", "infl1: 2; infl2: 3; infl3: 1",
                                  "infl1: 3; infl2: 1; infl3: 2"};
    // The results are those of inserting each target from the back of the sorted part. For 2, 3,
    // 1: 3 goes before 2, then 1 stays behind 2, which gives 3 2 1. Another sorting method could
    // give other orders and change which target the CPU takes.
    const char* const want[] = {"2 1 3", "3 2 1", "1 3 2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(orders[k]);
        Board(orders[k], "hand: 9");
        CpuBlHandList cards;
        CpuBlListUpBreakable(1, &cards, nullptr);
        CpuBlBreakList list;
        ASSERT_EQ(CpuBlMkListBroken(1, &list, &cards), 1);
        std::string got;
        // The same list is ranked twice. The second text is compared with the first, so the
        // ranking must not depend on anything the first run left behind.
        for (int run = 0; run < 2; ++run) {
            CpuBlBrokenTarget* sorted[CPUBL_LIST_NUM];
            ASSERT_EQ(CpuBlBreakSetSqSelBroken(1, &list.e[0], sorted), 3);
            std::string text;
            for (int i = 0; i < 3; ++i) text += (i ? " " : "") + std::to_string(sorted[i]->pCard->pCard->cardNo);
            if (run == 1) {
                EXPECT_EQ(text, got);
            }
            got = text;
        }
        EXPECT_EQ(got, want[k]);
    }
}

// ---------------------------------------------------------------------------
// Main phase
// ---------------------------------------------------------------------------

TestCard Named(TestCard card, uint16_t nameId)
{
    card.nameId = nameId;
    return card;
}

// 1 a strong character, 2 a weak one, 3 the ace, 4 and 5 equal attackers
// (5 named), 6 a wall nothing breaks through.
const std::vector<TestCard> kMainCards = {CpuChara(1, 0, 1, 5, 5), CpuChara(2, 0, 1, 1, 1), CpuChara(3, 0, 1, 5, 5),
                                          CpuChara(4, 0, 1, 4, 4), Named(CpuChara(5, 0, 1, 4, 4), 50),
                                          CpuChara(6, 0, 1, 1, 9)};

// One board for CpuBlMainPassChoice: the two sides as text, the aces from best to worst, optional
// rows for the weight file, and the step the CPU should choose.
struct PassCase {
    const char* name;
    const char* human;
    const char* cpu;
    std::vector<int32_t> aces;
    std::vector<std::string> weights;
    int choice;
};

// Card 6 has endurance 9, which attack 5 does not reach, so it takes away every winner. The
// reversed rule 13 alone would lead to an attack, as the fifth case shows; in the third, the same
// row with an ace in hand still leads to the set step, so it is the ace that makes the CPU wait.
// When that ace stands on the human's side, waiting is pointless and the attack returns.
const PassCase kPasses[] = {
    {"an ace that wins attacks", "rule: 2+2", "rule: 3+2", {3}, {}, CPUBL_MAIN_ATTACK},
    {"nobody can guard: any winner, an ace among them", "", "rule: 1+2 | 3+2", {3}, {}, CPUBL_MAIN_ATTACK},
    {"a winner that is no ace waits for a settable ace", "rule: 2+2", "rule: 1+2; hand: 3", {3}, {"CPUMAIN_MAIN_RANDOM_TO_BRKSQ040902,0"},
     CPUBL_MAIN_SET},
    {"a winner that is no ace sets first by default", "rule: 2+2", "rule: 1+2", {}, {}, CPUBL_MAIN_SET},
    {"the reversed rule 13 attacks with it", "rule: 2+2", "rule: 1+2", {}, {"CPUMAIN_MAIN_RANDOM_TO_BRKSQ040902,0"},
     CPUBL_MAIN_ATTACK},
    {"an ace standing on the human's side cannot be set", "rule: 2+2 | 3", "rule: 1+2; hand: 3", {3},
     {"CPUMAIN_MAIN_RANDOM_TO_BRKSQ040902,0"}, CPUBL_MAIN_ATTACK},
    {"no winner but an ace on the rule area: stalemate", "rule: 6+2", "rule: 3+2", {3}, {}, CPUBL_MAIN_STALEMATE},
    {"no winner and no ace: the set step", "rule: 6+2", "rule: 3+2", {}, {}, CPUBL_MAIN_SET},
};

TEST_F(CpuThinkTest, MainPassChoice)
{
    Cards(kMainCards);
    for (const PassCase& c : kPasses) {
        SCOPED_TRACE(c.name);
        // A case without rows runs without a weight file, which leaves the rules at their
        // defaults. The object has to live until the choice has been made.
        CpuWeights weights(c.weights, !c.weights.empty());
        CpuTestSpParam(c.aces);
        Board(c.human, c.cpu);
        CpuBlRuleList M;
        CpuBlRuleList E;
        CpuBlListUpField(1, &M, nullptr);
        CpuBlListUpField(0, &E, nullptr);
        // Byte 255 reverses even a 99 percent rule, so a rule that keeps its default here does so
        // because nothing was drawn for it.
        ASSERT_TRUE(SetNextByte(255));
        EXPECT_EQ(CpuBlMainPassChoice(1, &M, &E), c.choice);
    }
}

TEST_F(CpuThinkTest, StalemateAttackerIsTheWeakestOrARandomEqual)
{
    // The first three cases have three equal attackers, and the byte modulo 3 names the index. In
    // the others one candidate leads alone, so the byte must make no difference: attack 1 beats
    // attack 4, then the unnamed card 4 goes before the named 5, then one power card goes before
    // two.
    Cards(kMainCards);
    const struct {
        const char* cpu;
        int byte;
        int attacker;
    } cases[] = {
        {"rule: 4+2 | 4+2 | 4+2", 1, 1},
        {"rule: 4+2 | 4+2 | 4+2", 2, 2},
        {"rule: 4+2 | 4+2 | 4+2", 0, 0},
        {"rule: 5+2 | 2+2 | 4+2", 1, 1},  // lowest attack first
        {"rule: 5+2 | 4+2", 1, 1},        // then unnamed before named
        {"rule: 4+2+2 | 4+2", 0, 1},      // then fewer power cards
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Board("", c.cpu);
        CpuBlRuleList M;
        CpuBlListUpField(1, &M, nullptr);
        ASSERT_TRUE(SetNextByte(c.byte));
        EXPECT_EQ(CpuBlAgglSelAttacker(&M), c.attacker);
    }
}

// ---------------------------------------------------------------------------
// Break sequence
// ---------------------------------------------------------------------------

// Breaks: 10 and 11 plain of faction 1, 12 the ace, 13 of the main faction
// with cost 2, 14 named 60. Characters: 20 and 21 of the main faction (2/2,
// 4/4), 22 of faction 1, 23 named 61, 27 named 62, 28 named 60.
const std::vector<TestCard> kBreakCards = {
    CpuBreak(10, 1, 3, 3), CpuBreak(11, 1, 3, 3), CpuBreak(12, 1, 3, 3),
    [] {
        // The cost of 2 is why the boards that play card 13 give the CPU the stack 21+22+22: its
        // two power cards can pay.
        TestCard c = CpuBreak(13, 0, 3, 3);
        c.cost = 2;
        return c;
    }(),
    Named(CpuBreak(14, 1, 3, 3), 60), CpuChara(20, 0, 1, 2, 2), CpuChara(21, 0, 1, 4, 4), CpuChara(22, 1, 1, 2, 2),
    Named(CpuChara(23, 0, 1, 1, 1), 61), Named(CpuChara(27, 0, 1, 1, 1), 62), Named(CpuChara(28, 0, 1, 1, 1), 60),
};

// Writes a target as card:kind/pos/depth. 20:3/0/2 is card 20 in the CPU's influence area 0, two
// cards below the top. In the cases kind 1 is a hand character with pos as its hand index, 2 the
// CPU's rule area, 3 its influence areas and 4 the human's rule area.
std::string TargetText(const CpuBlBrokenTarget& t)
{
    return std::to_string(t.pCard->pCard->cardNo) + ":" + std::to_string(t.kind) + "/" + std::to_string(t.pos) + "/" +
           std::to_string(t.depth);
}

// When played is 0 the plan must hold handIx -1, and target is not compared, so an empty string
// there only fills the field.
struct BreakCase {
    const char* name;
    const char* human;
    const char* cpu;
    std::vector<int32_t> aces;
    int played;
    int handIx;
    const char* target;
};

// Each break card here is 3/3, so the 4/4 character 21 is no target, while 20 and 22 with 2/2 are.
// The last two cases share one board and differ only in the order of the aces: with 12 first the
// influence target leads, with 21 first, an ace that stands on the rule area, the rule target
// does.
const BreakCase kBreaks[] = {
    {"a stronger own character is no target", "", "rule: 21+22; hand: 10", {10}, 0, -1, ""},
    {"an ace is always worth it", "rule: 20", "hand: 12", {12}, 1, 0, "20:4/0/0"},
    {"a plain card of another faction is not", "rule: 20", "hand: 10", {}, 0, -1, ""},
    {"a main-faction card against another faction", "rule: 22", "rule: 21+22+22; hand: 13", {}, 1, 0, "22:4/0/0"},
    {"a main-faction card against its own faction is not", "rule: 20", "rule: 21+22+22; hand: 13", {}, 0, -1, ""},
    {"the covered main character of the CPU's own influence area first", "", "infl0: 20 | 22 | 20; hand: 12", {12}, 1, 0,
     "20:3/0/2"},
    {"a card playable only on a hand character", "", "hand: 12 20", {12}, 1, 0, "20:1/1/0"},
    {"left chart: influence, hand, then rule", "", "rule: 20 | 21; infl0: 20; hand: 12 20", {12, 21}, 1, 0, "20:3/0/0"},
    {"right chart: the first ace stands on the rule area", "", "rule: 20 | 21; infl0: 20; hand: 12 20", {21, 12}, 1, 0,
     "20:2/0/0"},
};

TEST_F(CpuThinkTest, BreakChoice)
{
    Cards(kBreakCards);
    for (const BreakCase& c : kBreaks) {
        SCOPED_TRACE(c.name);
        CpuTestSpParam(c.aces);
        Board(c.human, c.cpu);
        CpuBlBreakPlan plan;
        EXPECT_EQ(CpuBlBreakChoose(1, &plan), c.played);
        EXPECT_EQ(plan.handIx, c.handIx);
        if (c.played) {
            EXPECT_EQ(TargetText(plan.target), c.target);
        }
    }
}

TEST_F(CpuThinkTest, BothChartsRankTheSameTargets)
{
    Cards(kBreakCards);
    // The full ranking behind the two chart cases. Three copies of card 20 are targets, in the
    // influence area, the hand and the rule area; 21 is too strong and never enters. With 21 as
    // the first ace the rule target moves from last to first and the other two keep their order.
    const struct {
        std::vector<int32_t> aces;
        const char* order;
    } charts[] = {{{12}, "20:3/0/0 20:1/1/0 20:2/0/0"}, {{21, 12}, "20:2/0/0 20:3/0/0 20:1/1/0"}};
    for (const auto& chart : charts) {
        SCOPED_TRACE(chart.order);
        CpuTestSpParam(chart.aces);
        Board("", "rule: 20 | 21; infl0: 20; hand: 12 20");
        CpuBlHandList cards;
        CpuBlListUpBreakable(1, &cards, nullptr);
        CpuBlBreakList list;
        ASSERT_EQ(CpuBlMkListBroken(1, &list, &cards), 1);
        CpuBlBrokenTarget* sorted[CPUBL_LIST_NUM];
        ASSERT_EQ(CpuBlBreakSetSqSelBroken(1, &list.e[0], sorted), 3);
        std::string text;
        for (int i = 0; i < 3; ++i) text += (i ? " " : "") + TargetText(*sorted[i]);
        EXPECT_EQ(text, chart.order);
    }
}

TEST_F(CpuThinkTest, EqualPlainBreakCardsArePickedAtRandom)
{
    Cards(kBreakCards);
    for (int byte : {0, 1}) {
        Board("rule: 22", "hand: 10 11");
        CpuBlHandList cards;
        CpuBlListUpBreakable(1, &cards, nullptr);
        CpuBlBreakList list;
        ASSERT_EQ(CpuBlMkListBroken(1, &list, &cards), 2);
        ASSERT_TRUE(SetNextByte(byte));
        // The chooser returns a position in the list, and ix there is the hand index. Cards 10 and
        // 11 are equal, so byte 0 takes hand card 0 and byte 1 takes hand card 1.
        EXPECT_EQ(list.e[CpuBlBreakSelCard(&list)].ix, byte % 2);
    }
    // A dearer or weaker last card keeps the first.
    Board("rule: 22", "rule: 21+22+22; hand: 10 13");
    CpuBlHandList cards;
    CpuBlListUpBreakable(1, &cards, nullptr);
    CpuBlBreakList list;
    ASSERT_EQ(CpuBlMkListBroken(1, &list, &cards), 2);
    ASSERT_TRUE(SetNextByte(1));
    // Hand index 1 is card 13, of the main faction. It is chosen without a draw, which the unused
    // byte on the next line proves; the random choice is for equal cards only.
    EXPECT_EQ(list.e[CpuBlBreakSelCard(&list)].ix, 1);
    EXPECT_TRUE(NextByteIs(1));
}

TEST_F(CpuThinkTest, BreakCostComesFromOtherStacksFirst)
{
    Cards(kBreakCards);
    // Stack 0 carries the target and two power cards, stacks 1 and 2 one each. The first payer is
    // stack 1, because its 2/2 is weaker than the 4/4 on stack 2. Once both others are empty the
    // target's own stack pays, and when that is empty too the answer is -1.
    Board("", "rule: 20+22+22 | 20+22 | 21+22");
    CpuBlBrokenTarget target{BlGetRuleStack(1, 0)->pTop, CPUBL_TGT_MY_RULE, 0, 0};
    EXPECT_EQ(CpuBlBreakSelPayer(1, &target), 1);  // the weaker of the two others
    BlRulePowerToDust(1, 1, nullptr);
    EXPECT_EQ(CpuBlBreakSelPayer(1, &target), 2);
    BlRulePowerToDust(1, 2, nullptr);
    EXPECT_EQ(CpuBlBreakSelPayer(1, &target), 0);
    // Twice, because stack 0 started with two power cards; after one call it could still pay.
    BlRulePowerToDust(1, 0, nullptr);
    BlRulePowerToDust(1, 0, nullptr);
    EXPECT_EQ(CpuBlBreakSelPayer(1, &target), -1);
}

TEST_F(CpuThinkTest, BreakOnAHandCharacterKeepsTheRulesOfTheField)
{
    Cards(kBreakCards);
    const struct {
        const char* name;
        const char* human;
        const char* cpuHand;  // break card, then the character
        int fits;
    } cases[] = {
        {"an unnamed character", "", "hand: 10 20", 1},
        {"a character of the break card's name", "", "hand: 14 28", 1},
        {"a character of another name", "", "hand: 14 23", 0},
        {"a character whose name stands on the field", "rule: 27", "hand: 10 27", 0},
        {"a named break card whose name stands on the field", "rule: 28", "hand: 14 20", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board(c.human, c.cpuHand);
        // The character is hand card 1 and the break card hand card 0, so the order in the board
        // text matters. Cards 14 and 28 share name 60 and fit; 14 and 23 have names 60 and 61 and
        // do not. A name that already stands on either side's field may not come out a second
        // time, and the human's card alone is enough to block it.
        EXPECT_EQ(CpuBlChkBreakHandChara(1, 1, BlGetDeck(1)->pHand[0]), c.fits);
    }
}

// ---------------------------------------------------------------------------
// Character set
// ---------------------------------------------------------------------------

// Main faction 0. 30 a plain main character, 31 and 32 equal ones of mental
// power 2, 33 the same with more attack, 34 of faction 1, 35 named 70, 36 a
// break card that fills hands and decks, 38 of faction 1 with mental power 2.
const std::vector<TestCard> kSetCards = {CpuChara(30, 0, 1, 2, 2), CpuChara(31, 0, 2, 3, 3), CpuChara(32, 0, 2, 3, 3),
                                         CpuChara(33, 0, 2, 4, 3), CpuChara(34, 1, 1, 2, 2),
                                         Named(CpuChara(35, 0, 1, 2, 2), 70), CpuBreak(36, 2, 0, 0),
                                         CpuChara(38, 1, 2, 1, 1)};

// Ten break cards, added to each of the set cases so that the deck's size is the same in all of
// them and cannot be what separates two results.
const char kDeck[] = "deck: 36 36 36 36 36 36 36 36 36 36";

// Both indexes count the hand as it is at that moment. With hand 30 34 36 36 36 the first choice
// is 0; once 30 has left, 34 moves up to index 0, so second is 0 again. An answer of -1 means that
// no character is set, and where goOn is 0 second is not looked at.
struct SetCase {
    const char* name;
    const char* human;
    std::string cpu;
    std::vector<std::string> weights;
    int byte;
    int first;   // hand index of the main-faction character
    int goOn;
    int second;  // after the first was set
};

// The pairs around rules 8 and 11 use one board twice: the default stops, and a row of 0 percent
// reverses it and lets the CPU go on. goOn can be 1 although first is -1, as in the budget case:
// no main character is set, but the second step is still asked. For the equal cards 31 and 32 the
// byte picks the index, while 33 wins with attack 4 against 3 whatever the byte is.
const SetCase kSets[] = {
    {"main area empty, five cards: a main character, then another", "", std::string("rule: 30 | 30 | 30; hand: 30 34 36 36 36; ") + kDeck,
     {}, 0, 0, 1, 0},
    {"three cards: the main character only", "", std::string("rule: 30; hand: 30 34 36; ") + kDeck, {}, 0, 0, 1, -1},
    {"four main characters on the rule area: nothing", "", std::string("rule: 30 | 30 | 30 | 30; hand: 30 34 36 36 36; ") + kDeck,
     {}, 0, -1, 0, -1},
    {"the main area occupied: nothing by default", "", std::string("infl0: 30; hand: 30 34 36 36 36; ") + kDeck, {}, 0, -1, 0, -1},
    {"the main area occupied, rule 8 reversed: goes on", "", std::string("infl0: 30; hand: 30 34 36 36 36; ") + kDeck,
     {"CPUMAIN_CSQ_MAIN_INFL_EXIST,0"}, 0, 0, 1, 0},
    {"another area occupied: no second one by default", "", std::string("infl2: 38; hand: 30 34 36 36 36 36; ") + kDeck,
     {}, 0, 0, 1, -1},
    {"another area occupied, rule 11 reversed: a second one", "", std::string("infl2: 38; hand: 30 34 36 36 36 36; ") + kDeck,
     {"CPUMAIN_CSQ_NOT_MAIN_IS_INFL,0"}, 0, 0, 1, 0},
    {"budget: four power cards, influence mental power 2", "", std::string("infl1: 38; hand: 31 36 36 36; ") + kDeck,
     {"CPUMAIN_CSQ_NOT_MAIN_IS_INFL,100"}, 0, -1, 1, -1},
    {"a name on the human's field is never chosen", "rule: 35", std::string("hand: 35 30 36 36; ") + kDeck, {}, 0, 1, 1, -1},
    {"equal candidates: random, byte 0", "", std::string("hand: 31 32 36 36 36 36; ") + kDeck, {}, 0, 0, 1, -1},
    {"equal candidates: random, byte 1", "", std::string("hand: 31 32 36 36 36 36; ") + kDeck, {}, 1, 1, 1, -1},
    {"the higher attack wins", "", std::string("hand: 31 33 36 36 36 36; ") + kDeck, {}, 1, 1, 1, -1},
};

TEST_F(CpuThinkTest, CharacterSet)
{
    Cards(kSetCards);
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.name);
        CpuWeights weights(c.weights, !c.weights.empty());
        Board(c.human, c.cpu.c_str());
        ASSERT_TRUE(SetNextByte(c.byte));
        int goOn = -1;
        const int first = CpuBlCharaSetFirst(1, &goOn);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(goOn, c.goOn);
        if (!goOn) continue;
        // The chosen character is really moved to the area of its faction, because the second
        // choice has to see the shorter hand and the newly occupied area. Nothing is moved when no
        // first character was chosen.
        if (first >= 0) {
            BlSetHoldCard(1, first);
            BlHoldToInfl(1, BL_AREA_INFL + BlGetHoldCard(1)->pCard->faction);
        }
        EXPECT_EQ(CpuBlCharaSetSecond(1), c.second);
    }
}

// ---------------------------------------------------------------------------
// Power-card phase
// ---------------------------------------------------------------------------

// Aces 40 (named 80, attack 2), 41 (a required factor), 42 (cost 1), 43
// (named 81, attack 3), 44 (plain); 45 a plain 1/1 character, 46 a break
// card with a draw bonus, 47 a 9/9 character; 50 to 52 receivers of mental
// power 2 (endurance 3, 6, 1).
const std::vector<TestCard> kPowCards = [] {
    std::vector<TestCard> c = {Named(CpuChara(40, 0, 1, 2, 2), 80), CpuChara(41, 0, 1, 1, 1), CpuChara(42, 0, 1, 1, 1),
                               Named(CpuChara(43, 0, 1, 3, 3), 81), CpuChara(44, 0, 1, 1, 1), CpuChara(45, 0, 1, 1, 1),
                               CpuBreak(46, 0, 1, 1), CpuChara(47, 0, 1, 9, 9), CpuChara(50, 0, 2, 1, 3),
                               CpuChara(51, 0, 2, 1, 6), CpuChara(52, 0, 2, 1, 1), CpuChara(53, 7, 0, 1, 1)};
    // These are positions in c, not card numbers: c[1] is 41, c[2] is 42 and c[6] is 46. A card
    // added further up would silently give the properties to its neighbours.
    c[1].factor = 1;
    c[2].cost = 1;
    c[6].drawBonus = 1;
    return c;
}();

std::string HandIndexes(const CpuBlHandList& list)
{
    std::string text;
    for (int i = 0; i < list.ct; ++i) text += (i ? " " : "") + std::to_string(list.e[i].ix);
    return text;
}

TEST_F(CpuThinkTest, PowerList)
{
    Cards(kPowCards);
    // What counts is the deck less the draw count: 2 - 1 leaves one card and nothing may be spent,
    // 4 - 1 leaves three and only the ace at index 3 goes, 6 - 1 leaves five. In the last case the
    // 9/9 card 47 already wins on the rule area, so one of the two named aces is released: 40 with
    // attack 2 and not 43 with attack 3.
    const struct {
        const char* name;
        const char* human;
        const char* cpu;
        int drawCount;
        const char* list;
    } cases[] = {
        {"one card left: nothing", "", "deck: 45 45; hand: 45 45", 1, ""},
        {"three left: only the best ace", "", "deck: 45 45 45 45; hand: 45 41 42 44", 1, "3"},
        {"plenty left: a named ace stays, its second copy goes", "", "deck: 45 45 45 45 45 45; hand: 40 40 45", 1, "1 2"},
        {"a break card with a draw bonus stays", "", "deck: 45 45 45 45 45 45; hand: 46 45", 1, "1"},
        {"a winner on the rule area spends the weaker of two kept aces", "rule: 45+45",
         "rule: 47+45; deck: 45 45 45 45 45 45; hand: 43 40", 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpuTestSpParam({40, 41, 42, 43, 44});
        Board(c.human, c.cpu);
        // Set after Board, because Board builds the deck this count belongs to.
        BlGetDeck(1)->nDrawCount = c.drawCount;
        CpuBlHandList list;
        CpuBlMkListPowCard(1, &list);
        EXPECT_EQ(HandIndexes(list), c.list);
    }
}

// The log of PlaceAtOnce. It is shared by the whole run and has to be cleared before each
// placement.
std::vector<std::string> g_Placed;

// Stands in for the placing step that CpuBlPowPlaceAll takes as a callback. It moves the card at
// once, so the next decision sees it on the board. The card has to be held before it can be put
// down. receiverIx is an area number counted from 0 when infl is set, otherwise a rule stack
// index.
int PlaceAtOnce(int player, int handIx, int receiverIx, int infl)
{
    BlSetHoldCard(player, handIx);
    if (infl)
        BlHoldToInflPower(player, BL_AREA_INFL + receiverIx);
    else
        BlHoldToRulePower(player, receiverIx);
    g_Placed.push_back(std::string(infl ? "infl" : "rule") + std::to_string(receiverIx));
    return 1;
}

std::string Placed()
{
    std::string text;
    for (size_t i = 0; i < g_Placed.size(); ++i) text += (i ? " " : "") + g_Placed[i];
    return text;
}

TEST_F(CpuThinkTest, PowerPlacementByStrategy)
{
    Cards(kPowCards);
    // A receiver takes as many power cards as its mental power. Under damage 5 the endurance 6 of
    // card 51 comes first, with one card, before influence gets its two. In the last case ace 40
    // takes one and 51 two; then there is no room, so three cards are placed and the fourth stays
    // in hand.
    const struct {
        const char* name;
        const char* cpu;
        std::vector<int32_t> aces;
        const char* placed;
    } cases[] = {
        {"hard pressed: the toughest rule character first, then influence", "rule: 50 | 51; infl0: 52; damage: 45 45 45 45 45",
         {}, "rule1 infl0 infl0 rule0"},
        {"otherwise influence first", "rule: 50 | 51; infl0: 52", {}, "infl0 infl0 rule0 rule1"},
        {"an ace that wins: filled first", "rule: 51 | 40", {40}, "rule1 rule0 rule0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpuTestSpParam(c.aces);
        Board("", (std::string(c.cpu) + "; deck: 45 45 45 45 45 45 45 45; hand: 45 45 45 45").c_str());
        CpuBlHandList list;
        CpuBlMkListPowCard(1, &list);
        g_Placed.clear();
        CpuBlPowPlaceAll(1, &list, PlaceAtOnce);
        // The order in which cards were placed is compared, not just where they ended up, since it
        // shows which receiver the strategy prefers. SideIsConsistent then checks the side after
        // the hand has changed during the loop.
        EXPECT_EQ(Placed(), c.placed);
        EXPECT_TRUE(SideIsConsistent(1));
    }
}

TEST_F(CpuThinkTest, FullInfluenceCharactersHighestAreaFirst)
{
    Cards(kPowCards);
    // Cards 50 and 52 have mental power 2 and two power cards each, so they are full; 51 has one
    // of two and is not. Card 53 needs none but is of faction 7, which has no influence area.
    // Cards 50 and 52 are both of faction 0, so both answers name area 0 although the cards lie in
    // areas 1 and 3.
    Board("", "infl1: 50+45+45; infl2: 53; infl3: 52+45+45; infl4: 51+45");
    int areas[BL_INFL_NUM];
    ASSERT_EQ(CpuBlPowFullInfl(1, areas), 2);  // a card of faction 7 has no area to go from
    EXPECT_EQ(areas[0], BL_AREA_INFL + 0);     // the top's own faction names the area
    EXPECT_EQ(areas[1], BL_AREA_INFL + 0);
}

TEST_F(CpuThinkTest, RandomPickAmongLeadersNeverDividesByZero)
{
    Cards({CpuChara(1, 0, 2, 5, 1), CpuChara(2, 0, 2, 3, 1)});
    // Card 1 at index 1 leads alone with attack 5 against 3. The byte is taken modulo the number
    // of leaders, here 1, so each of the three bytes must give index 1.
    Board("", "rule: 2 | 1 | 2");
    CardStack* stacks[BL_CARD_NUM];
    const int n = CpuBlPowStacks(1, 0, stacks);
    for (int byte : {0, 1, 2}) {
        ASSERT_TRUE(SetNextByte(byte));
        CpuBlRuleList out;
        ASSERT_EQ(CpuBlPowPickTarget(stacks, n, CpuBlSortPowAttack, &out, 1), 1);
        EXPECT_EQ(out.e[0].ix, 1);  // one leader: k is 1
    }
    // Card 1 now has the two power cards its mental power allows, so its attack of 5 no longer
    // counts. The two copies of card 2 are left as equal leaders, and the byte picks between index
    // 0 and 1.
    Board("", "rule: 2 | 2 | 1+1+1");
    for (int byte : {0, 1}) {
        ASSERT_TRUE(SetNextByte(byte));
        CpuBlRuleList out;
        // The inner call fills stacks before the pick reads it, because arguments are evaluated
        // before the function runs. It has to be filled again, as the earlier pointers belong to
        // the board that was replaced.
        CpuBlPowPickTarget(stacks, CpuBlPowStacks(1, 0, stacks), CpuBlSortPowAttack, &out, 1);
        EXPECT_EQ(out.e[0].ix, byte);
    }
}

// ---------------------------------------------------------------------------
// Guards
// ---------------------------------------------------------------------------

// Human attackers 60 (3/3), 61 (5/5), 62 (1/1), 64 (4/4), 65 (2/2); CPU
// guards 70 (4/4), 71 (3/3), 72 (1/9), 73 (1/1), 74 (2/2), 75 (4/4, draw
// bonus), 77 (4/4 of faction 1); 66 an aggressive 3/3.
const std::vector<TestCard> kGuardCards = [] {
    std::vector<TestCard> c = {CpuChara(60, 0, 1, 3, 3), CpuChara(61, 0, 1, 5, 5), CpuChara(62, 0, 1, 1, 1),
                               CpuChara(64, 0, 1, 4, 4), CpuChara(65, 0, 1, 2, 2), CpuChara(70, 0, 1, 4, 4),
                               CpuChara(71, 0, 1, 3, 3), CpuChara(72, 0, 1, 1, 9), CpuChara(73, 0, 1, 1, 1),
                               CpuChara(74, 0, 1, 2, 2), CpuChara(75, 0, 1, 4, 4), CpuChara(66, 0, 1, 3, 3),
                               CpuChara(77, 1, 1, 4, 4)};
    // Positions again, not card numbers: c[10] is 75 and c[11] is 66.
    c[10].drawBonus = 1;
    c[11].flags = CARD_FLAG_AGGRESSIVE;
    return c;
}();

// Writes the plan in its stored order as attacker>guard, by card id. An attacker that is to be
// blocked twice shows up twice.
std::string PlanText()
{
    std::string text;
    const CpuBlGuardPlan& plan = g_CpuBlData.CpuBlGuardList;
    for (int i = 0; i < plan.ct; ++i)
        text += (i ? " " : "") + std::to_string(plan.pair[i].atkId) + ">" + std::to_string(plan.pair[i].guardId);
    return text;
}

TEST_F(CpuThinkTest, GuardPlanMeetsEveryClashResult)
{
    Cards(kGuardCards);
    // The human's ids start at 0 and the CPU's at 40, and each stack numbers its top card first
    // and then its power cards. In rule: 71+73 | 71+73 the tops are therefore 40 and 42. 60 is
    // 3/3: against 70 only the attacker falls, against 71 both fall, and against the 1/9 card 72
    // neither does, so that guard can block once for each of its two power cards.
    const struct {
        const char* name;
        const char* human;
        const char* cpu;
        int drawCount;
        const char* plan;  // attacker id > guard id
    } cases[] = {
        {"a one-sided winner takes the attacker once", "rule: 60+62+62", "rule: 70+73", 1, "0>40"},
        {"both destroyed: each pair once", "rule: 60+62 | 60+62", "rule: 71+73 | 71+73", 1, "0>42 2>40"},
        {"neither destroyed: the guard blocks again", "rule: 60+62+62", "rule: 72+73+73", 1, "0>40 0>40"},
        {"a strong attacker takes the last guard", "rule: 61+62", "rule: 74+73 | 73+73", 1, "0>42"},
        {"a weak attacker takes the guard in turn", "rule: 60+62", "rule: 73+73", 1, "0>40"},
        {"attack 1 with one power card is left out", "rule: 62+62", "rule: 70+73", 1, ""},
        {"a draw-bonus guard waits", "rule: 60+62", "rule: 75+73", 1, ""},
        {"a draw-bonus guard with a draw count above 3", "rule: 60+62", "rule: 75+73", 4, "0>40"},
        {"no guard at all", "rule: 60+62", "rule: 70", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board(c.human, c.cpu);
        // Guard 75 with its draw bonus is held back at a draw count of 1 and used at 4. Like the
        // deck itself, the count has to be set after Board and before the plan is made.
        BlGetDeck(1)->nDrawCount = c.drawCount;
        // The answer is 1 even when no pair was found, so it does not tell whether a plan exists;
        // the list has to be looked at for that.
        EXPECT_EQ(CpuBlEnemyMainMkListGuard(1, "test"), 1);
        EXPECT_EQ(PlanText(), c.plan);
    }
}

// Returns n times card 73, each with a space in front, so the text can directly follow damage: or
// deck: in a board string.
std::string Cards36(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += " 73";
    return text;
}

TEST_F(CpuThinkTest, GuardAgainstTheHumansAttack)
{
    Cards(kGuardCards);
    // The tenth damage ends the match, so damage 3 plus attack 4 = 7 is let through and damage 8
    // plus attack 2 = 10 is guarded. A deck of 3 against attack 4 also calls for a guard. The
    // planned guard against 65 is the 4/4 card 70, not the 1/1. Attacker 62 with one power card is
    // left out of the plan, and the weaker 73 is then spent on it.
    const struct {
        const char* name;
        const char* human;
        std::string cpu;
        std::vector<std::string> weights;
        bool dropGuardPower;
        int answer;
    } cases[] = {
        {"plenty of deck and damage 3 against attack 4: no guard", "rule: 64+62",
         "rule: 70+73; damage:" + Cards36(3) + "; deck:" + Cards36(20), {}, false, -1},
        {"damage 8 against attack 2: the planned guard", "rule: 65+62",
         "rule: 73+73 | 70+73; damage:" + Cards36(8) + "; deck:" + Cards36(10), {}, false, 1},
        {"the planned guard, rule 17 reversed: none", "rule: 65+62",
         "rule: 73+73 | 70+73; damage:" + Cards36(8) + "; deck:" + Cards36(10),
         {"CPUENMAIN_ATK_RANDOM_FROM_GUARDCHK,0"}, false, -1},
        {"the deck would run out", "rule: 64+62", "rule: 70+73; deck:" + Cards36(3), {}, false, 0},
        {"a planned guard without power cards is no guard", "rule: 65+62",
         "rule: 70+73 | 73+73; damage:" + Cards36(8) + "; deck:" + Cards36(10), {}, true, 1},
        {"an unplanned attacker meets the least guard", "rule: 62+62",
         "rule: 70+73 | 73+73; damage:" + Cards36(9) + "; deck:" + Cards36(10), {}, false, 1},
        {"nobody can guard", "rule: 62+62", "rule: 70; damage:" + Cards36(9) + "; deck:" + Cards36(10), {}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpuWeights weights(c.weights, !c.weights.empty());
        Board(c.human, c.cpu.c_str());
        CpuBlEnemyMainMkListGuard(1, "test");
        // This comes between plan and question, so the plan still names card 70 although it can no
        // longer pay for a guard. The answer has to fall to the other stack, index 1.
        if (c.dropGuardPower) BlRulePowerToDust(1, 0, nullptr);
        EXPECT_EQ(CpuBlEnemyMainGetPosOfGuard(1, BlGetRuleStack(0, 0)->pTop->id), c.answer);
    }
    EXPECT_EQ(CpuBlEnemyMainGetPosOfGuard(1, 39), -1);  // no such attacker
}

TEST_F(CpuThinkTest, GuardAgainstTheCpusOwnAggressiveCharacter)
{
    Cards(kGuardCards);
    const struct {
        // The attacker is 66 with attack 3. A deck of two cards cannot stand it, and neither can
        // damage 9. With ten cards and no damage it is let through. When 70 and 77 are both able
        // to win, 77 of the other faction is spent to keep the main-faction card; if both are aces
        // that ordering does not apply and index 0 is taken.
        const char* name;
        std::string cpu;
        std::vector<int32_t> aces;
        int answer;
    } cases[] = {
        {"the deck would run out: guard", "rule: 70+73; infl0: 66; deck: 73 73", {}, 0},
        {"plenty of deck and little damage: no guard", "rule: 70+73; infl0: 66; deck:" + Cards36(10), {}, -1},
        {"no candidate", "rule: 70; infl0: 66; deck: 73", {}, -1},
        {"heavy damage, main ordering: the other faction first",
         "rule: 70+73 | 77+73; infl0: 66; damage:" + Cards36(9) + "; deck:" + Cards36(10), {}, 1},
        {"heavy damage, every winner an ace: the win ordering",
         "rule: 70+73 | 77+73; infl0: 66; damage:" + Cards36(9) + "; deck:" + Cards36(10), {70, 77}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpuTestSpParam(c.aces);
        Board("", c.cpu.c_str());
        EXPECT_EQ(CpuBlInflGuardPos(1, BlGetInflTop(1, BL_AREA_INFL)->pTop), c.answer);
    }
}

// ---------------------------------------------------------------------------
// Discard
// ---------------------------------------------------------------------------

// Named breaks 80 (name 90, faction 1), 81 (name 91, the main faction), 85
// (name 93, cost 2), 89 (name 94, two factors); plain breaks 82 and 88;
// characters 83 (named 92), 84 (main, plain), 86 (named 93, cost 0), 87
// (named 93, cost 3), 95 (named 94).
const std::vector<TestCard> kDiscardCards = [] {
    std::vector<TestCard> c = {Named(CpuBreak(80, 1, 1, 1), 90), Named(CpuBreak(81, 0, 1, 1), 91), CpuBreak(82, 1, 1, 1),
                               Named(CpuChara(83, 1, 1, 1, 1), 92), CpuChara(84, 0, 1, 1, 1),
                               Named(CpuBreak(85, 1, 1, 1), 93), Named(CpuChara(86, 0, 1, 1, 1), 93),
                               Named(CpuChara(87, 0, 1, 1, 1), 93), CpuBreak(88, 1, 1, 1),
                               Named(CpuBreak(89, 1, 1, 1), 94), Named(CpuChara(95, 0, 1, 1, 1), 94)};
    // c[5] is 85, c[7] is 87 and c[9] is 89. The costs are chosen around card 85: 86 with the same
    // name costs less than its 2 and 87 costs more, which decides whether the CPU's own card
    // counts.
    c[5].cost = 2;
    c[7].cost = 3;
    c[9].factor = 2;
    return c;
}();

TEST_F(CpuThinkTest, DiscardRules)
{
    Cards(kDiscardCards);
    // The answers are hand indexes. In the first case 80 and 81 are both held twice, and 80 goes
    // because it is not of the main faction. Names are compared and not numbers: 86 on the human's
    // side blocks 85, as both carry name 93. In the fifth case 82 and 88 differ only in the deck
    // list, one copy against three, and the one with more copies is given up.
    const struct {
        const char* name;
        const char* human;
        const char* cpu;
        std::vector<DECKENTRY> deckList;
        int answer;
    } cases[] = {
        {"two pairs of named breaks: the other faction's first copy", "", "hand: 81 80 81 80 84 84 84 84", {}, 1},
        {"a named break whose name stands on the human's rule area", "rule: 86", "hand: 84 85 84 84 84 84 84 84", {}, 1},
        {"the CPU's own cheaper card of the name does not count", "", "rule: 86; hand: 84 85 82 84", {}, 2},
        {"the CPU's own dearer card of the name counts", "", "rule: 87; hand: 84 85 82 84", {}, 1},
        {"last rule: the other faction, the unnamed, the more copies", "", "hand: 84 83 82 88",
         {{82, 1, 1}, {88, 1, 3}}, 3},
        {"names on the field: the required factors decide", "rule: 86 | 95", "hand: 84 85 89", {{85, 1, 3}}, 2},
        {"named characters in pairs are no break cards", "", "hand: 84 83 83 82", {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board(c.human, c.cpu);
        // Most cases leave the deck list alone. Where copies decide, it is set after Board so that
        // building the side cannot replace it.
        if (!c.deckList.empty()) SetSideDeckList(1, c.deckList);
        EXPECT_EQ(CpuBlDiscardSelect(1), c.answer);
    }
}

// ---------------------------------------------------------------------------
// Reactions
// ---------------------------------------------------------------------------

TEST_F(CpuThinkTest, ReactionTableHasTheLinesEachOpponentSays)
{
    // One row for each opponent and one column for each reaction type, holding how many lines are
    // expected. The first two opponents say nothing.
    const int lines[CPUBL_NPC_NUM][CPUBL_REACT_TYPE_NUM] = {{0, 0, 0}, {0, 0, 0}, {2, 1, 1}, {1, 1, 1}, {1, 2, 1}, {2, 1, 2}};
    for (int npc = 0; npc < CPUBL_NPC_NUM; ++npc) {
        for (int type = 0; type < CPUBL_REACT_TYPE_NUM; ++type) {
            // The table is flat, with all types of one opponent side by side: opponent 2, type 1
            // is entry 2 * CPUBL_REACT_TYPE_NUM + 1.
            const CpuBlReactRow& row = CpuBlReactTable[npc * CPUBL_REACT_TYPE_NUM + type];
            int n = 0;
            // text may be null for an opponent without lines, so it is tested before the entries.
            // A null entry ends the list, and face, balloon and timeMs are read at the same index.
            while (row.text && row.text[n]) {
                SCOPED_TRACE(row.text[n]);
                // 20 full-width characters keep the balloon's right edge at x 620.
                EXPECT_LE(strlen(row.text[n]), 40u);
                EXPECT_GE(row.face[n], 0);
                EXPECT_LE(row.face[n], 3);
                EXPECT_TRUE(row.balloon[n] == 0 || row.balloon[n] == 1);
                EXPECT_GT(row.timeMs[n], 0);
                ++n;
            }
            EXPECT_EQ(n, lines[npc][type]) << npc << " " << type;
        }
    }
}

TestCard Breaker(uint16_t no, uint8_t attack, uint8_t endurance) { return CpuBreak(no, 0, attack, endurance); }

TEST_F(CpuThinkTest, ReactionTypeByEventStepAndBoard)
{
    // 1 a weak character, 2 a break card stronger than the human's deck list,
    // 3 the CPU's ace, 4 a 3/3 character.
    Cards({CpuChara(1, 0, 1, 2, 2), Breaker(2, 6, 5), CpuChara(3, 0, 1, 4, 4), CpuChara(4, 0, 1, 3, 3)});
    CpuTestSpParam({3});
    // Seven is the damage from which the reactions to a hit or a break start; the second case,
    // with six, stays silent.
    const char* const seven = "damage: 1 1 1 1 1 1 1";
    // Steps 1200 to 1299 are used for the human's phase and 2200 to 2299 for the CPU's. types
    // holds the expected answers of repeated calls within one turn, -1 meaning no reaction. With
    // -1, 2, -1 the first event is only counted, the second one triggers, and the third stays
    // silent again.
    const struct {
        const char* name;
        const char* human;
        const char* cpu;
        int step, event, card, argument;
        std::vector<int> types;  // one call each
    } cases[] = {
        {"human's phase, damage dealt, the CPU at 7", "", seven, 1200, 0, 1, 0, {0}},
        {"human's phase, damage dealt, the CPU at 6", "", "damage: 1 1 1 1 1 1", 1250, 0, 1, 0, {-1}},
        {"human's phase, a break destroyed, the CPU at 7", "", seven, 1299, 1, 0, 0, {0}},
        {"the second break of a turn by the human", "", "", 1200, 2, 0, 0, {-1, 2, -1}},
        {"breaks in the CPU's influence areas do not count", "", "", 1200, 2, 0, 1, {-1, -1, -1}},
        {"the second unanswerable break-card attack", "rule: 4 | 1", "rule: 4", 1200, 3, 2, 0, {-1, 0, -1}},
        {"a character attack is no such event", "rule: 4", "rule: 4", 1200, 3, 4, 0, {-1, -1}},
        {"guard and attacker destroyed each other", "", "", 1200, 5, 4, 0, {2}},
        {"an unguarded attack in the human's phase", "", "", 1200, 4, 1, 0, {-1}},
        {"CPU's phase: far ahead in damage", "damage: 1 1 1 1 1 1", "", 2200, 0, 1, 0, {1}},
        {"CPU's phase: the second unanswered ace", "rule: 1", "", 2200, 0, 3, 0, {-1, 1, -1}},
        {"an ace that the human's side answers", "rule: 4 | 3", "", 2200, 6, 3, 0, {-1, -1}},
        {"CPU's phase: the human at 7 after a break", seven, "", 2299, 1, 0, 0, {1}},
        {"CPU's phase: a weak attack not guarded", "", "", 2200, 4, 1, 0, {2}},
        {"CPU's phase: a break card's weak attack", "", "", 2200, 4, 2, 0, {-1}},
        {"the influence phase starts nothing", "", "", 2100, 5, 4, 0, {-1}},
        {"the power-card phase starts nothing", "", "", 2300, 5, 4, 0, {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board(c.human, c.cpu);
        // Both resets are needed before each case, since the reactions count events across calls.
        // With counts left over from the case before, a first event could already pass for the
        // second.
        CpuBlReactionClearCounters();
        CpuBlReactionInit1Turn();
        for (size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(CpuBlReactionType(c.event, c.card ? Card(uint16_t(c.card)) : nullptr, c.argument, c.step), c.types[i])
                << "call " << i;
    }
}

TEST_F(CpuThinkTest, GuardQuestionsOnlyInTheirPhases)
{
    Cards(kGuardCards);
    const std::string cpu = "rule: 70+73; infl0: 66; damage:" + Cards36(8) + "; deck: 73 73";
    // The human's attack is answered from step 1200 to 1999 and the CPU's own aggressive character
    // from 2100 to 2199. At the other steps the answer is 2 and no position is offered, although
    // guard 70 could block each time.
    const struct {
        int step;
        bool cpuAttacks;
        int answer;
        int pos;
    } cases[] = {
        {1200, false, 1, 0}, {1999, false, 1, 0}, {2100, true, 1, 0}, {2199, true, 1, 0},
        {1000, false, 2, -1}, {2000, true, 2, -1}, {2200, false, 2, -1}, {2400, true, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Board("rule: 65+62", cpu.c_str());
        CpuBlEnemyMainMkListGuard(1, "test");
        // The last answer does not outlive the next question.
        ASSERT_EQ(CpuBlGuardQuestion(1200, BlGetRuleStack(0, 0)->pTop), 1);
        const BattleCard* const attacker = c.cpuAttacks ? BlGetInflTop(1, BL_AREA_INFL)->pTop : BlGetRuleStack(0, 0)->pTop;
        EXPECT_EQ(CpuBlGuardQuestion(c.step, attacker), c.answer);
        EXPECT_EQ(CpuBlGuardChoicePos(), c.pos);
    }
}

TEST_F(CpuThinkTest, DamageZonesEndTheMatchAfterABreak)
{
    Cards({CpuChara(1, 0, 1, 1, 1)});
    const std::string ten = "damage: 1 1 1 1 1 1 1 1 1 1";
    const struct {
        // Ten damage is the limit. Nine goes on with 0, the human at ten gives 910, the CPU at ten
        // gives 900, and both at ten give a step of their own, 920, so neither side is tested
        // first and preferred.
        std::string human, cpu;
        int step;
    } cases[] = {{"damage: 1 1 1", "damage: 1 1 1 1 1 1 1 1 1", 0},
                 {ten, "damage: 1", 910},
                 {"damage: 1", ten, 900},
                 {ten, ten, 920}};
    for (const auto& c : cases) {
        Board(c.human.c_str(), c.cpu.c_str());
        EXPECT_EQ(CpuBlDamageEndStep(), c.step) << c.human << " / " << c.cpu;
    }
}

TEST_F(CpuThinkTest, DiscardIndexAlwaysNamesAHandCard)
{
    Cards(kDiscardCards);
    Board("", "");
    // An empty hand gives -1, so a caller has to test the index before using it. With cards in
    // hand the result is the choice of CpuBlDiscardSelect.
    EXPECT_EQ(CpuBlDiscardIndex(1), -1);
    Board("", "hand: 84 83 82 88");
    EXPECT_EQ(CpuBlDiscardIndex(1), CpuBlDiscardSelect(1));
}

}  // namespace
