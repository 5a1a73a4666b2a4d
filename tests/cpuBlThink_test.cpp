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
    void SetUp() override
    {
        InstallTestBoardLinks();
        CpuTestSpParam();
        CpuBlClearGuardList();
    }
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
    static const CARDDATA* Card(uint16_t no) { return GlobalFindCard(no, 1); }
};

// ---------------------------------------------------------------------------
// Weights
// ---------------------------------------------------------------------------

const char kAtkKey[] = "CPUMAIN_MAIN_RANDOM_BEFORE_ATKSQ";

std::string Row(const char* key, const char* percent) { return std::string(key) + "," + percent; }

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
        ASSERT_TRUE(SetNextByte(c.byte));
        EXPECT_EQ(CpuBlJudgeReverse(c.d, c.rule), c.answer);
        EXPECT_EQ(!NextByteIs(c.byte), c.drawn);
    }
}

TEST_F(CpuThinkTest, WithoutAFileEveryRuleKeepsItsDefault)
{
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
    EXPECT_FALSE(CpuBlIsAce(3, 0));
    EXPECT_FALSE(CpuBlIsAce(4, 1));

    // A full list has no terminator: the search must stop after 40 entries.
    std::vector<int32_t> numbers(CPUBL_LIST_NUM + 1, 5);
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
    EXPECT_FALSE(CpuBlIsAce(-1, -1));
}

TEST_F(CpuThinkTest, DeckRestIsTheDeckAfterTheNextDraw)
{
    Cards({CpuChara(1, 0, 1, 1, 1)});
    BuildSide(1, "deck: 1 1");
    BlGetDeck(1)->nDrawCount = 3;
    EXPECT_EQ(CpuBlGetDeckRest(1), -1);
}

// ---------------------------------------------------------------------------
// Thinking toolkit
// ---------------------------------------------------------------------------

TEST_F(CpuThinkTest, ClashResults)
{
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
    Board("rule: 2", "infl0: 1+3; rule: 1 | 1+2 | 2");
    CpuBlRuleList list;
    EXPECT_EQ(CpuBlListUpField(1, &list, nullptr), 1);
    EXPECT_EQ(list.e[0].ix, 1);
    EXPECT_EQ(CpuBlListUpRule(1, &list, nullptr), 3);
    // Nobody on the human's side can guard: any card wins against all of them.
    EXPECT_EQ(CpuBlACardWinAllEnemy(Card(2), 0, 1), 1);
    EXPECT_EQ(CpuBlACardWinAllEnemy(Card(2), 0, 0), 0);
}

TEST_F(CpuThinkTest, MarksLeftByTheHumansMenusDoNotHideGuards)
{
    Cards({CpuChara(1, 0, 1, 3, 3), CpuChara(2, 0, 1, 1, 1)});
    Board("rule: 1+2", "rule: 1+2");
    BlMarkAttackChara(0, 1, 1.0f);  // the human's attack menu dims the CPU's side
    CpuBlRuleList list;
    EXPECT_EQ(CpuBlListUpField(1, &list, nullptr), 1);
    EXPECT_EQ(BlGetRuleStack(1, 0)->pTop->marks, 0u);
}

TEST_F(CpuThinkTest, AllWinSkipsNonAcesWhenAskedForAces)
{
    Cards({CpuChara(1, 0, 1, 5, 5), CpuChara(2, 0, 1, 1, 1), CpuChara(3, 0, 1, 1, 4)});
    CpuTestSpParam({2});
    Board("rule: 3+2", "rule: 2+2 | 1+2");
    CpuBlRuleList own;
    CpuBlRuleList opp;
    int out = 7;
    EXPECT_EQ(CpuBlChkMyChrAllWin(1, &own, &opp, &out, 0, 1, 1), 1);
    EXPECT_EQ(out, 1);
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
    CpuTestSpParam({2, 1});
    BuildSide(1, "rule: 1 | 3 | 1 | 2 | 2");
    int out = 0;
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, -1, -1), 1);
    EXPECT_EQ(out, 3);  // the better ace at its lowest index, though a worse one stands earlier
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, 1, 1), 1);
    EXPECT_EQ(out, 2);  // the highest index of exactly that card
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, 3, 1), 0);
    EXPECT_EQ(out, -1);
    CpuTestSpParam();
    EXPECT_EQ(CpuBlGetAceOnRule(1, &out, -1, -1), 0);
}

TEST_F(CpuThinkTest, RankingKeepsListOrderOnTies)
{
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
    Cards({CpuChara(1, 1, 0, 2, 1), CpuChara(2, 1, 2, 1, 1), CpuChara(3, 1, 1, 3, 1), CpuBreak(9, 0, 5, 5)});
    CpuTestSpParam({}, 0, 0);
    const char* const orders[] = {"infl1: 1; infl2: 2; infl3: 3", "infl1: 2; infl2: 3; infl3: 1",
                                  "infl1: 3; infl2: 1; infl3: 2"};
    const char* const want[] = {"2 1 3", "3 2 1", "1 3 2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(orders[k]);
        Board(orders[k], "hand: 9");
        CpuBlHandList cards;
        CpuBlListUpBreakable(1, &cards, nullptr);
        CpuBlBreakList list;
        ASSERT_EQ(CpuBlMkListBroken(1, &list, &cards), 1);
        std::string got;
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

}  // namespace
